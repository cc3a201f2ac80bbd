// The two requests no command-line tool here makes: taking the keyboard focus
// away from every window, and a window manager's close message. Kept apart so
// that only one file sees Xlib, whose macros clash with the test framework.
#pragma once

#include <string>

namespace e2e::xrequests {

bool FocusNowhere(const std::string& display);
bool AskToClose(const std::string& display, unsigned long window);

}  // namespace e2e::xrequests
