// A probe loaded into the real game with LD_PRELOAD, so the figures come from
// the unchanged binary. It stands in front of SDL_RenderPresent: every frame
// the game shows passes there once, so its count is the count of steps and its
// clock the pace. When asked, it also holds keys the way a player would, by
// putting key-down and key-up events in SDL's queue after each frame, as the
// keyboard itself does (the game reads its keys from the queue).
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
//   CORVANET_PROBE_TRANSITIONS  1: instead, the moments a tune starts or stops:
//                            a game started from the title, quit from its
//                            pause, started again at rank 2000 and left to be
//                            lost (the jingle), and the game-over screen left;
//                            reports the longest frame around each and over
//                            the whole run after the first second, then ends
#include <sys/stat.h>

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

struct Probe {
  bool ready = false;
  const char* out = nullptr;
  double launch = 0;  // seconds of the real-time clock; 0 if not given
  double seconds = 0;
  long warmup = 60;
  bool play = false;
  bool transitions = false;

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
  const char* transitions = std::getenv("CORVANET_PROBE_TRANSITIONS");
  probe.transitions = transitions != nullptr && std::strcmp(transitions, "1") == 0;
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

// The transitions run, by frame shown. Each moment is a frame at which keys
// go down; the frames from it to 30 after it are its frames.
struct Moment {
  const char* name;
  long frame;          // -1 until it happens
  double longestGap;   // seconds
  double mostCpu;      // seconds of the game thread's CPU in one frame
};
enum MomentIndex { kStart, kQuit, kRestart, kLost, kLeave, kMomentCount };
Moment moments[kMomentCount] = {{"start_from_title", 120, 0, 0}, {"quit_from_pause", 420, 0, 0},
                                {"start_at_rank_2000", 540, 0, 0}, {"game_over_jingle", -1, 0, 0},
                                {"leave_game_over", -1, 0, 0}};
constexpr long kMomentFrames = 30;
double transitionsLongestGap = 0;
long transitionsLongestAt = 0;
double elsewhereLongestGap = 0;  // frames of no moment: the machine's own noise
double elsewhereMostCpu = 0;
double lastThreadCpu = 0;
long recordTimeAtRestart = -1;
// The record file appears when the last life goes; the jingle starts then.
constexpr char kRecordFile[] = "\xE3\x83\xAC\xE3\x82\xB3\xE3\x83\xBC\xE3\x83\x89.txt";

void WriteMoments() {
  for (const Moment& m : moments) {
    if (probe.out == nullptr) return;
    if (FILE* file = std::fopen(probe.out, "a")) {
      std::fprintf(file, "longest_frame_ms_%s %.2f\n", m.name, m.longestGap * 1e3);
      std::fprintf(file, "most_cpu_ms_%s %.2f\n", m.name, m.mostCpu * 1e3);
      std::fclose(file);
    }
  }
  Write("longest_frame_ms_after_first_second %.2f", transitionsLongestGap * 1e3);
  Write("longest_frame_ms_elsewhere %.2f", elsewhereLongestGap * 1e3);
  Write("most_cpu_ms_elsewhere %.2f", elsewhereMostCpu * 1e3);
  Write("longest_frame_at %.0f", static_cast<double>(transitionsLongestAt));
  for (const Moment& m : moments) {
    if (FILE* file = probe.out != nullptr ? std::fopen(probe.out, "a") : nullptr) {
      std::fprintf(file, "frame_%s %ld\n", m.name, m.frame);
      std::fclose(file);
    }
  }
}

// The game thread's CPU between two presents is the frame's own work, which
// other programs on a busy machine cannot stretch as they stretch its wall
// time; a wait on a lock shows in the wall time only.
void CountTransitionFrame(double gap) {
  const long frame = probe.presents;
  const double threadCpu = Clock(CLOCK_THREAD_CPUTIME_ID);
  const double cpu = threadCpu - lastThreadCpu;
  lastThreadCpu = threadCpu;
  if (frame > 60 && gap > transitionsLongestGap) {
    transitionsLongestGap = gap;
    transitionsLongestAt = frame;
  }
  // A quit may leave a record too, so it is its change that counts.
  struct stat info{};
  const long recordTime =
      stat(kRecordFile, &info) == 0 ? info.st_mtim.tv_sec * 1000000000L + info.st_mtim.tv_nsec : 0;
  if (frame == moments[kRestart].frame) recordTimeAtRestart = recordTime;
  if (moments[kLost].frame < 0 && frame > moments[kRestart].frame && recordTime != recordTimeAtRestart) {
    // The record is written in the frame the last life goes, the one just
    // shown; that frame is the jingle's, so the moment opens with it.
    moments[kLost].frame = frame - 1;
    moments[kLeave].frame = frame + 300;  // after the fall and the jingle
  }
  bool inMoment = false;
  for (Moment& m : moments) {
    if (m.frame >= 0 && frame > m.frame && frame <= m.frame + kMomentFrames) {
      inMoment = true;
      if (gap > m.longestGap) m.longestGap = gap;
      if (cpu > m.mostCpu) m.mostCpu = cpu;
    }
  }
  if (frame > 60 && !inMoment && gap > elsewhereLongestGap) elsewhereLongestGap = gap;
  if (frame > 60 && !inMoment && cpu > elsewhereMostCpu) elsewhereMostCpu = cpu;
  if (moments[kLeave].frame >= 0 && frame > moments[kLeave].frame + 60) {
    WriteMoments();
    Finish();
  }
  if (frame > 60 * 150) Finish();  // the angel was never brought down
}

// Z on the title starts a game; X pauses it and Q quits to the title; Up
// with Z starts at rank 2000 where the waves fire from the first seconds, and
// Z stays held (so the angel never shoots) until the last life goes; Z then
// leaves the game-over screen.
void HoldTransitionKeys(Uint8* keys) {
  const long frame = probe.presents;
  const auto at = [&](long from, long frames) { return from >= 0 && frame >= from && frame < from + frames; };
  if (at(moments[kStart].frame, 3)) keys[SDL_SCANCODE_Z] = 1;
  if (at(moments[kQuit].frame - 20, 3)) keys[SDL_SCANCODE_X] = 1;
  if (at(moments[kQuit].frame, 3)) keys[SDL_SCANCODE_Q] = 1;
  if (at(moments[kRestart].frame, 40)) keys[SDL_SCANCODE_UP] = 1;
  if (frame >= moments[kRestart].frame && moments[kLost].frame < 0) keys[SDL_SCANCODE_Z] = 1;
  if (at(moments[kLeave].frame, 3)) keys[SDL_SCANCODE_Z] = 1;
}

// Called after each present has returned, with the monotonic time.
void CountPresent(SDL_Renderer* renderer, double now) {
  ++probe.presents;
  if (probe.presents == 1) {
    probe.firstPresent = now;
    WriteRenderer(renderer);
    if (probe.launch > 0) Write("startup_ms %.1f", (Clock(CLOCK_REALTIME) - probe.launch) * 1e3);
    Write("startup_rss_kb %.0f", static_cast<double>(PeakRssKb()));
    if (probe.seconds <= 0 && !probe.transitions) Finish();
  } else if (probe.transitions) {
    CountTransitionFrame(now - probe.lastPresent);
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

// The keys the hands hold for the next frame, told to the game as the
// changes since the last frame, each a key event in SDL's queue.
void PressKeys() {
  if (!probe.play && !probe.transitions) return;
  static Uint8 wasHeld[SDL_NUM_SCANCODES];
  Uint8 held[SDL_NUM_SCANCODES] = {};
  if (probe.transitions) {
    HoldTransitionKeys(held);
  } else {
    HoldKeys(held);
  }
  for (int code = 0; code < SDL_NUM_SCANCODES; ++code) {
    if (held[code] == wasHeld[code]) continue;
    SDL_Event event{};
    event.type = held[code] != 0 ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = held[code] != 0 ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = static_cast<SDL_Scancode>(code);
    event.key.keysym.sym = SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(code));
    SDL_PushEvent(&event);
  }
  std::memcpy(wasHeld, held, sizeof held);
}

}  // namespace

extern "C" void SDL_RenderPresent(SDL_Renderer* renderer) {
  static const auto real = reinterpret_cast<PresentFn>(dlsym(RTLD_NEXT, "SDL_RenderPresent"));
  if (!probe.ready) Setup();
  real(renderer);
  if (!probe.done) {
    CountPresent(renderer, Clock(CLOCK_MONOTONIC));
    PressKeys();
  }
}
