// The table's hash for the browser: trig_table.html calls this once the
// module is ready and shows the answer for the test to read.
#include <cinttypes>
#include <cstdio>

#include "trig/trig_table.h"

extern "C" const char* trig_table_hash() {
  static char text[64];
  const trigtable::Table table = trigtable::HashTable();
  std::snprintf(text, sizeof text, "%016" PRIx64 " %lld", table.hash, table.arguments);
  return text;
}
