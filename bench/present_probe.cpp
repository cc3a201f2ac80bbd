// A probe loaded into the real game with LD_PRELOAD, so the figures come from
// the unchanged binary. It stands in front of two SDL calls:
//   SDL_RenderPresent      every frame the game shows passes here once, so its
//                          count is the count of steps and its clock the pace;
//   SDL_GetKeyboardState   when asked, holds keys the way a player would.
//
// Environment:
//   CORVANET_PROBE_OUT       file the figures are written to, "name value" lines
//   CORVANET_PROBE_LAUNCH    the launcher's $EPOCHREALTIME just before exec;
//                            start-up is timed from there
//   CORVANET_PROBE_SECONDS   time this many seconds of frames, then end the game
//                            (SIGTERM, which SDL turns into a quit); unset: end
//                            it right after the first frame
//   CORVANET_PROBE_WARMUP    frames to let pass before the timed seconds (60);
//                            their longest frame is reported too (with PLAY,
//                            that is the frame that starts the game and its tune)
//   CORVANET_PROBE_PLAY      1: start a game at rank 3000 and keep charging,
//                            firing and moving, so the seconds are of play
#include <SDL.h>
#include <dlfcn.h>
#include <signal.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using PresentFn = void (*)(SDL_Renderer*);
using KeyboardFn = const Uint8* (*)(int*);

struct Probe {
  bool ready = false;
  const char* out = nullptr;
  double launch = 0;  // seconds of the real-time clock; 0 if not given
  double seconds = 0;
  long warmup = 60;
  bool play = false;

  long presents = 0;
  double firstPresent = 0;   // monotonic seconds
  double lastPresent = 0;
  double longestGap = 0;     // longest time between two presents in the window
  double warmupLongestGap = 0;  // the same over the warm-up (a game's start)
  double windowStart = 0;    // monotonic seconds of the present that opened it
  double cpuAtStart = 0;
  long windowFrames = -1;    // -1: the window has not opened
  bool done = false;
};

Probe probe;

double Clock(clockid_t id) {
  timespec now{};
  clock_gettime(id, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

long PeakRssKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

void Setup() {
  probe.ready = true;
  probe.out = std::getenv("CORVANET_PROBE_OUT");
  if (const char* launch = std::getenv("CORVANET_PROBE_LAUNCH")) probe.launch = std::atof(launch);
  if (const char* seconds = std::getenv("CORVANET_PROBE_SECONDS")) probe.seconds = std::atof(seconds);
  if (const char* warmup = std::getenv("CORVANET_PROBE_WARMUP")) probe.warmup = std::atol(warmup);
  const char* play = std::getenv("CORVANET_PROBE_PLAY");
  probe.play = play != nullptr && std::strcmp(play, "1") == 0;
}

void Write(const char* format, double value) {
  if (probe.out == nullptr) return;
  if (FILE* file = std::fopen(probe.out, "a")) {
    std::fprintf(file, format, value);
    std::fputc('\n', file);
    std::fclose(file);
  }
}

void WriteRenderer(SDL_Renderer* renderer) {
  SDL_RendererInfo info;
  if (probe.out == nullptr || SDL_GetRendererInfo(renderer, &info) != 0) return;
  if (FILE* file = std::fopen(probe.out, "a")) {
    std::fprintf(file, "renderer %s\n", info.name);
    std::fclose(file);
  }
}

void Finish() {
  probe.done = true;
  kill(getpid(), SIGTERM);
}

// Called after each present has returned, with the monotonic time.
void CountPresent(SDL_Renderer* renderer, double now) {
  ++probe.presents;
  if (probe.presents == 1) {
    probe.firstPresent = now;
    WriteRenderer(renderer);
    if (probe.launch > 0) Write("startup_ms %.1f", (Clock(CLOCK_REALTIME) - probe.launch) * 1e3);
    Write("startup_rss_kb %.0f", static_cast<double>(PeakRssKb()));
    if (probe.seconds <= 0) Finish();
  } else if (probe.windowFrames >= 0) {
    const double gap = now - probe.lastPresent;
    if (gap > probe.longestGap) probe.longestGap = gap;
    ++probe.windowFrames;
    const double elapsed = now - probe.windowStart;
    if (elapsed >= probe.seconds) {
      const double cpu = CpuSeconds() - probe.cpuAtStart;
      Write("window_seconds %.4f", elapsed);
      Write("window_frames %.0f", static_cast<double>(probe.windowFrames));
      Write("steps_per_second %.3f", static_cast<double>(probe.windowFrames) / elapsed);
      Write("longest_frame_ms %.2f", probe.longestGap * 1e3);
      Write("cpu_seconds %.3f", cpu);
      Write("cpu_per_second_of_play %.4f", cpu / elapsed);
      Write("peak_rss_kb %.0f", static_cast<double>(PeakRssKb()));
      Finish();
    }
  } else if (probe.presents <= probe.warmup) {
    const double gap = now - probe.lastPresent;
    if (gap > probe.warmupLongestGap) probe.warmupLongestGap = gap;
  } else if (probe.presents == probe.warmup + 1) {
    Write("warmup_longest_frame_ms %.2f", probe.warmupLongestGap * 1e3);
    probe.windowStart = now;
    probe.cpuAtStart = CpuSeconds();
    probe.windowFrames = 0;
  }
  probe.lastPresent = now;
}

// The player's hands, by frame shown: Z with right held starts a game at rank
// 3000; then charge for 70 frames and let go for 10 (a fan at a time, a lance
// or the sweeping row as the timing falls), drifting up and down.
void HoldKeys(Uint8* keys) {
  const long frame = probe.presents;
  if (frame >= 29 && frame <= 31) keys[SDL_SCANCODE_RIGHT] = 1;
  if (frame == 30 || frame == 31) keys[SDL_SCANCODE_Z] = 1;
  if (frame < 90) return;
  if (frame % 80 < 70) keys[SDL_SCANCODE_Z] = 1;
  if (frame % 240 < 40) keys[SDL_SCANCODE_UP] = 1;
  if (frame % 240 >= 120 && frame % 240 < 160) keys[SDL_SCANCODE_DOWN] = 1;
}

}  // namespace

extern "C" void SDL_RenderPresent(SDL_Renderer* renderer) {
  static const auto real = reinterpret_cast<PresentFn>(dlsym(RTLD_NEXT, "SDL_RenderPresent"));
  if (!probe.ready) Setup();
  real(renderer);
  if (!probe.done) CountPresent(renderer, Clock(CLOCK_MONOTONIC));
}

extern "C" const Uint8* SDL_GetKeyboardState(int* numkeys) {
  static const auto real = reinterpret_cast<KeyboardFn>(dlsym(RTLD_NEXT, "SDL_GetKeyboardState"));
  if (!probe.ready) Setup();
  const Uint8* keys = real(numkeys);
  if (!probe.play || keys == nullptr) return keys;
  static Uint8 held[SDL_NUM_SCANCODES];
  std::memcpy(held, keys, sizeof held);
  HoldKeys(held);
  return held;
}
