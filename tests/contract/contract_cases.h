// The cases every backend of the platform headers must pass, written once and
// run against each through a small adapter that says how to drive and
// observe it: the headless backend through its recorded calls, the SDL one
// through pixels read back and its mixer, the page's one in a browser through
// its back buffer and Web Audio. Plain C++, so that the browser build runs
// the same cases without a test framework.
#pragma once

#include <sstream>
#include <type_traits>
#include <string>
#include <vector>

#include "platform/program.h"

namespace contract {

struct Rgb {
  int red, green, blue;
  bool operator==(const Rgb&) const = default;
};

// A key the cases press and let go through the backend's own devices.
enum class Key { kZ, kLeft, kEscape };

// What a voice observation can say besides the voice itself.
constexpr int kNoVoice = -1;    // no effect started
constexpr int kSomeVoice = -2;  // an effect started; the backend does not show which voice

class Backend {
 public:
  virtual ~Backend() = default;

  // What this backend has to observe; a case needing what it lacks is skipped
  // and says why.
  virtual bool HasPixels() const = 0;     // reads drawn pixels back
  virtual bool LoadsFiles() const = 0;    // reads the files it loads (headless loads none)
  virtual bool HasDevices() const = 0;    // a keyboard the cases can press
  virtual bool HasMixer() const = 0;      // voices and mixer levels to look at

  // A fresh platform, opened: back buffer selected and cleared, nothing held
  // or scripted, every frame shown, the game's own sound levels, no data folder.
  virtual void Open() = 0;
  virtual void Close() = 0;
  // A folder the cases may write files into for the backend to load.
  virtual std::string Scratch() = 0;

  // The back buffer's pixel, with HasPixels.
  virtual Rgb Pixel(int x, int y) = 0;
  // Every picture drawn since Open as the calls recorded it: the path it was
  // loaded from, and where. For a backend that records calls.
  struct Drawn {
    std::string path;
    int x, y;
  };
  virtual std::vector<Drawn> DrawnPictures() = 0;

  // The voice the last PlayEffect of `sound` started, kNoVoice, or kSomeVoice.
  // Asked after each PlayEffect.
  virtual int VoiceJustStarted(SoundHandle sound) = 0;
  // The linear level (0..128) the sound's voices play at, with HasMixer.
  virtual int EffectLevel(SoundHandle sound) = 0;

  // Presses or lets go of a key as the player would, with HasDevices.
  virtual void PressKey(Key key, bool down) = 0;
};

// Gathers what a case found wrong; the runner reports it.
class Check {
 public:
  void That(bool ok, const std::string& what) {
    if (!ok) failures.push_back(what);
  }
  template <typename A, typename E>
  void Equal(const A& actual, const E& expected, const std::string& what) {
    if (actual == expected) return;
    std::ostringstream text;
    text << what << ": got " << Shown(actual) << ", expected " << Shown(expected);
    failures.push_back(text.str());
  }
  void Skip(const std::string& why) { skipped = why; }

  std::vector<std::string> failures;
  std::string skipped;

 private:
  template <typename T>
  static std::string Shown(const T& value) {
    std::ostringstream text;
    if constexpr (std::is_same_v<T, Rgb>) {
      text << "(" << value.red << ", " << value.green << ", " << value.blue << ")";
    } else if constexpr (std::is_same_v<T, SoundLevels>) {
      text << "{" << value.music << ", " << value.effects << ", " << value.mute << "}";
    } else if constexpr (std::is_same_v<T, std::vector<int>>) {
      for (const int v : value) text << v << " ";
    } else {
      text << value;
    }
    return text.str();
  }
};

struct Case {
  const char* name;
  void (*run)(Backend& backend, Check& check);
};

// Every case, in one table.
const std::vector<Case>& Cases();

}  // namespace contract
