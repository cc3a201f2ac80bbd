// What the fuzz targets share: a failed expectation that stops the run where
// libFuzzer (or the corpus replayer) sees it, and a scratch folder for the
// targets that need real files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Each target defines this; libFuzzer or fuzz/replay_main.cpp calls it.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace fuzz {

// Prints "fuzz check failed: WHAT" and aborts, so the input is kept as a crash.
[[noreturn]] void Fail(const std::string& what);

inline void Check(bool ok, const char* what) {
  if (!ok) Fail(what);
}

// Makes a fresh folder (under $CORVANET_FUZZ_SCRATCH if set, else in memory
// under /dev/shm when there is one, so that the fsyncs of the record file
// cost nothing) and makes it the working folder, removed again when the
// program exits normally. Aborts when none can be made.
std::string EnterScratchFolder(const char* name);

// Replaces a file's contents with these bytes; aborts on failure.
void WriteFile(const char* path, const std::uint8_t* data, std::size_t size);

// A whole file's bytes; false when it cannot be read.
bool ReadFile(const char* path, std::string& contents);

}  // namespace fuzz
