// The page's backend as the contract sees it, in a browser: pixels from its
// back buffer, voices and levels from what Web Audio was told (the backend's
// log and gain nodes), keys as the page's window receives them. main runs
// every case and leaves the results in Module.contractResults for the test.
#include <emscripten.h>

#include <cstdint>
#include <string>
#include <vector>

#include "contract_cases.h"
#include "platform/web/web_internal.h"

namespace {

class WebBackend : public contract::Backend {
 public:
  bool HasPixels() const override { return true; }
  bool LoadsFiles() const override { return true; }
  bool HasDevices() const override { return true; }
  bool HasMixer() const override { return EM_ASM_INT({ return Module.corvanetWeb.audio ? 1 : 0; }) != 0; }

  void Open() override {
    SetWindowedMode(true);
    SetWindowCaption("Corvanet contract");
    InitPlatform();
    SelectBackBuffer();
    ClearBackBuffer();
    effectsSeen_ = EffectsLogged();
  }
  void Close() override {
    ShutdownPlatform();
    SetSoundLevels({});
    SetFrameOutput(FrameOutput::kShown);
    ReleasePadBits();
    EndScriptedInput();
    SetDataFolder(nullptr);
  }
  // The page's memory file system; the backend reads absolute paths as they are.
  std::string Scratch() override {
    EM_ASM({ try { FS.mkdir('/contract'); } catch (e) {} });
    return "/contract";
  }

  contract::Rgb Pixel(int x, int y) override {
    const std::uint32_t value = web_backend::BackBufferPixels()[y * kScreenWidth + x];
    return {static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
            static_cast<int>((value >> 16) & 0xFF)};
  }
  std::vector<Drawn> DrawnPictures() override { return {}; }

  int VoiceJustStarted(SoundHandle) override {
    const int logged = EffectsLogged();
    if (logged == effectsSeen_) return contract::kNoVoice;
    effectsSeen_ = logged;
    return EM_ASM_INT({
      var effects = Module.corvanetWeb.log.effects;
      return effects[effects.length - 1].voice;
    });
  }
  int EffectLevel(SoundHandle sound) override {
    return EM_ASM_INT({ return Math.round(Module.corvanetWeb.audio.effects[$0].gain.gain.value * 128); },
                      sound);
  }

  void PressKey(contract::Key key, bool down) override {
    const char* code = key == contract::Key::kZ ? "KeyZ" : key == contract::Key::kLeft ? "ArrowLeft" : "Escape";
    EM_ASM({ window.dispatchEvent(new KeyboardEvent($1 ? 'keydown' : 'keyup', {code: UTF8ToString($0)})); },
           code, down ? 1 : 0);
  }

 private:
  static int EffectsLogged() { return EM_ASM_INT({ return Module.corvanetWeb.log.effects.length; }); }

  int effectsSeen_ = 0;
};

// Text as a JSON string: the messages name paths and numbers, but a quote or
// a backslash must not break the results.
std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

}  // namespace

int main() {
  WebBackend backend;
  // The page's key handlers are set up by the first reading.
  ReadPadBits();
  std::string results = "[";
  for (const contract::Case& c : contract::Cases()) {
    contract::Check check;
    backend.Open();
    c.run(backend, check);
    backend.Close();
    if (results.size() > 1) results += ",";
    results += "{\"name\":" + Quoted(c.name) + ",\"skipped\":" + Quoted(check.skipped) + ",\"failures\":[";
    for (std::size_t i = 0; i < check.failures.size(); ++i) {
      if (i > 0) results += ",";
      results += Quoted(check.failures[i]);
    }
    results += "]}";
  }
  results += "]";
  EM_ASM({ Module.contractResults = JSON.parse(UTF8ToString($0)); }, results.c_str());
  return 0;
}
