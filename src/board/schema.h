// The store's schema, one version after another, each step's SQL for both
// dialects side by side: a step is written once for SQLite and once for
// PostgreSQL in the same entry, so the two stores cannot grow apart.
#pragma once

#include <span>

struct Migration {
  const char* sqlite;
  const char* postgres;
  // The boards are made again from the verified runs once this step is in.
  bool rebuildsBoards = false;
};

// Entry N moves a store from version N to N + 1. Never edit an entry: add the next one.
std::span<const Migration> Migrations();
