#include "sim/events.h"

#include "platform/colour.h"

namespace sim {
namespace {

using headless::Call;
using headless::Op;
using nlohmann::ordered_json;

ordered_json ColourParts(int packed) {
  const auto parts = SplitColour(static_cast<Colour>(packed));
  return ordered_json::array({parts.red, parts.green, parts.blue});
}

// The handle's file, and its tile when it is one tile of a sheet.
void AddPicture(const Call& call, ordered_json& out) {
  out.push_back(call.file);
  if (call.tile >= 0) out.push_back(call.tile);
}

void AddInts(const Call& call, int count, ordered_json& out) {
  for (int i = 0; i < count; ++i) out.push_back(call.ints[i]);
}

}  // namespace

ordered_json CallToJson(const Call& call) {
  ordered_json out = ordered_json::array({headless::OpName(call.op)});
  switch (call.op) {
    // Calls without arguments, or whose arguments the record leaves out.
    case Op::InitPlatform:
    case Op::ShutdownPlatform:
    case Op::SelectBackBuffer:
    case Op::ClearBackBuffer:
    case Op::PresentFrame:
    case Op::StopTune:
      break;

    case Op::SetWindowedMode:
    case Op::ReadPadBits:
    case Op::PumpMessages: AddInts(call, 1, out); break;
    case Op::IsKeyDown:
    case Op::SetBlendAlpha: AddInts(call, 2, out); break;
    case Op::SetTint: AddInts(call, 3, out); break;

    case Op::SetWindowCaption:
    case Op::LoadPicture:
    case Op::PlayEffect: out.push_back(call.file); break;
    case Op::LoadPictureGrid:
      out.push_back(call.file);
      AddInts(call, 5, out);
      break;
    case Op::LoadEffectSound:
      out.push_back(call.file);
      AddInts(call, 1, out);
      break;
    case Op::SetEffectVolume:
      AddInts(call, 1, out);
      out.push_back(call.file);
      break;
    case Op::PlayTune:
      out.push_back(call.file);
      out.push_back(call.ints[0] == 0 ? "loop" : "once");
      break;

    case Op::DrawPicture:
      AddInts(call, 2, out);
      AddPicture(call, out);
      break;
    case Op::DrawPictureRotated:
      AddInts(call, 2, out);
      out.push_back(call.real);
      AddPicture(call, out);
      break;
    case Op::FillBox:
      AddInts(call, 4, out);
      out.push_back(ColourParts(call.ints[4]));
      break;
    case Op::FillDisc:
      AddInts(call, 3, out);
      out.push_back(ColourParts(call.ints[3]));
      break;
  }
  return out;
}

ordered_json FrameEvent(std::int64_t frame, const std::vector<Call>& calls) {
  ordered_json event = ordered_json::object();
  event["frame"] = frame;
  ordered_json list = ordered_json::array();
  for (const Call& call : calls) list.push_back(CallToJson(call));
  event["calls"] = std::move(list);
  return event;
}

}  // namespace sim
