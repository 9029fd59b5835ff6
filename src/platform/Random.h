// The process-wide random stream of the scene: the classic C runtime generator
// (state * 214013 + 2531011, results 0 to 32767). glibc's rand() has another
// range and another sequence, so everything the scene draws comes from here.
#pragma once
#include <cstdint>

constexpr int RandMax = 32767;

// The stream's state: one per process, set by SRand and advanced by Rand.
struct RandomStreamRecord {
  uint32_t state = 1;
};
extern RandomStreamRecord RandomStream;

// Seeds the stream.
void SRand(uint32_t seed);

// Next value of the stream, 0 to RandMax.
int Rand();

// Next value of the stream scaled into [0, 1]: Rand() / RandMax as a float
// (one rounding, so the value is the same as the double quotient rounded to
// float).
float RandUnit();
