// corvanet-trig-table EXPECTED: hashes the table (trig_table.h), prints the
// hash, and fails unless it is EXPECTED (16 hex digits).
#include <cinttypes>
#include <cstdio>
#include <cstdlib>

#include "trig/trig_table.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s EXPECTED_HASH\n", argv[0]);
    return 2;
  }
  const trigtable::Table table = trigtable::HashTable();
  const std::uint64_t expected = std::strtoull(argv[1], nullptr, 16);
  std::printf("%016" PRIx64 " over %lld arguments\n", table.hash, table.arguments);
  if (table.hash != expected) {
    std::printf("expected %016" PRIx64 ": this build's Sin, Cos or Atan2 differ\n", expected);
    return 1;
  }
  return 0;
}
