// Numbers in the simulator's texts (options, scripts, replay headers).
#pragma once

#include <charconv>
#include <string_view>
#include <system_error>


// Plain decimal digits only: no sign, no spaces, no base prefix, so a typo
// never passes as some other number. False too when the value does not fit T.
template <typename T>
bool ParseDecimal(std::string_view text, T& value) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size();
}

