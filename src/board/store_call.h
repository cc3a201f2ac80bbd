// For the stores' own files: one call made safe. The database libraries
// report by exceptions (libpqxx) or codes the store turns into one
// (SQLite); either stops here, logged once with its cause, and the caller
// gets a failure it cannot take for an answer.
#pragma once

#include <exception>
#include <string>
#include <utility>

#include "board/store.h"

template <typename Call>
auto Guarded(const char* what, Call&& call) -> Stored<decltype(call())> {
  using T = decltype(call());
  try {
    return Stored<T>(call());
  } catch (const std::exception& failure) {
    return Stored<T>::Failed(StoreFailed(std::string(what) + ": " + failure.what()));
  }
}
