// Input taken from elsewhere than the devices, kept once for every backend:
// pad bits the program holds (HoldPadBits) and a script's frame input
// (ScriptFrameInput). Each backend's operations forward here, and its
// ReadPadBits, IsKeyDown and PumpMessages ask here before the devices.
#pragma once

#include <cstdint>

namespace platform_common {

void HoldPadBits(std::uint32_t bits);
void ReleasePadBits();
void ScriptFrameInput(std::uint32_t padBits, bool escapeDown, bool closeWindow);
void EndScriptedInput();
// Neither held nor scripted, as a fresh process starts.
void ForgetTakenInput();

// True when ReadPadBits' answer comes from here, written to `bits`: held bits
// first, then the script's. The devices are not to be read then, so that a
// tap waiting in them is not used up.
bool TakenPadBits(std::uint32_t& bits);
// True while a script answers IsKeyDown, written to `down`: Escape as the
// script says, every other key up.
bool TakenKeyDown(int scanCode, int& down);
// A script has closed the window.
bool ScriptClosedWindow();

}  // namespace platform_common
