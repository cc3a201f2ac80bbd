// The few functions of real numbers the sound synthesiser needs, built from
// nothing but additions, multiplications and divisions. Those are rounded the
// same way on every IEEE machine, while the C library's sin, exp and log may
// differ in the last bit between versions, and one such bit can flip a 16-bit
// sample: the committed WAV files must come out the same wherever they are
// rebuilt.
#pragma once

namespace assetgen::sound {

// sin(2 pi turns), to about 1e-11.
double SineOfTurns(double turns);

// 2 to the power x, relative error about 1e-15, for |x| up to about 1000.
double Exp2(double x);

// The base-2 logarithm of x > 0.
double Log2(double x);

// A level in decibels as a linear factor.
double DecibelsToGain(double decibels);

}  // namespace assetgen::sound
