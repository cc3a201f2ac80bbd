// The headless backend as the contract sees it: it loads no file and has no
// devices or mixer, so what it drew and sounded is read from its recorded calls.
#include <string>
#include <vector>

#include "contract_cases.h"
#include "platform/headless/headless.h"
#include "support/temp_dir.h"

namespace {

class HeadlessBackend : public contract::Backend {
 public:
  bool HasPixels() const override { return false; }
  bool LoadsFiles() const override { return false; }
  bool HasDevices() const override { return false; }
  bool HasMixer() const override { return false; }

  void Open() override {
    headless::Reset();
    headless::RecordGroups({headless::OpGroup::kDraw, headless::OpGroup::kSound});
    InitPlatform();
    SelectBackBuffer();
    ClearBackBuffer();
    calls_.clear();
    soundsSeen_ = 0;
  }
  void Close() override {
    ShutdownPlatform();
    headless::Reset();
  }
  std::string Scratch() override { return scratch_.path().string(); }

  contract::Rgb Pixel(int, int) override { return {}; }

  // A call recorded with no file is one whose handle draws nothing.
  std::vector<Drawn> DrawnPictures() override {
    Gather();
    std::vector<Drawn> drawn;
    for (const headless::Call& call : calls_) {
      const bool picture = call.op == headless::Op::DrawPicture || call.op == headless::Op::DrawPictureRotated;
      if (picture && !call.file.empty()) drawn.push_back({call.file, call.ints[0], call.ints[1]});
    }
    return drawn;
  }

  int VoiceJustStarted(SoundHandle) override {
    Gather();
    int started = contract::kNoVoice;
    for (; soundsSeen_ < calls_.size(); ++soundsSeen_) {
      const headless::Call& call = calls_[soundsSeen_];
      if (call.op == headless::Op::PlayEffect && !call.file.empty()) started = contract::kSomeVoice;
    }
    return started;
  }
  int EffectLevel(SoundHandle) override { return 0; }
  void PressKey(contract::Key, bool) override {}

 private:
  void Gather() {
    for (headless::Call& call : headless::TakeCalls()) calls_.push_back(std::move(call));
  }

  testsupport::TempDir scratch_;
  std::vector<headless::Call> calls_;
  std::size_t soundsSeen_ = 0;
};

}  // namespace

contract::Backend& BackendUnderTest() {
  static HeadlessBackend backend;
  return backend;
}
