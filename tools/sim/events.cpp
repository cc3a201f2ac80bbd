/*
 * Turns recorded headless calls into JSON for the event lines. FrameEvent wraps one frame's calls
 * in an object. CallToJson reads each call's layout string from headless to decide how its stored
 * ints, file, real value and tile become array elements.
 */
#include "sim/events.h"

#include "platform/colour.h"

namespace sim {
namespace {

using headless::Call;
using nlohmann::ordered_json;

ordered_json ColourParts(int packed) {
  const auto parts = SplitColour(static_cast<Colour>(packed));
  return ordered_json::array({parts.red, parts.green, parts.blue});
}

}  // namespace

ordered_json CallToJson(const Call& call) {
  ordered_json out = ordered_json::array({headless::OpName(call.op)});
  int nextInt = 0;
  // Each 'i', 'c' or 'l' takes the next int in order. For example, a layout of "iip" with ints 10
  // and 20, a file and tile 7 gives [name, 10, 20, file, 7].
  for (const char* part = headless::LayoutOf(call.op); *part != '\0'; ++part) {
    switch (*part) {
      case 'i': out.push_back(call.ints[nextInt++]); break;
      case 'c': out.push_back(ColourParts(call.ints[nextInt++])); break;
      // 0 is shown as loop, and every other value as once.
      case 'l': out.push_back(call.ints[nextInt++] == 0 ? "loop" : "once"); break;
      case 'f': out.push_back(call.file); break;
      case 'r': out.push_back(call.real); break;
      case 'p':
        out.push_back(call.file);
        if (call.tile >= 0) out.push_back(call.tile);
        break;
      default: break;
    }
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
