# How the game's arithmetic is compiled, everywhere it is built: the
# desktop, the simulator, the board, the tests and the page. The rules must
# give the same bits on every machine, so a * b + c is never fused into one
# rounding (GCC and Clang fuse it by default wherever the target has FMA,
# aarch64 among them), and nothing like -ffast-math is ever added.
# The one-table tests (tests/trig/) compile with these flags too, for Clang
# and aarch64 and the browser.
set(CORVANET_ARITHMETIC_FLAGS -ffp-contract=off)
