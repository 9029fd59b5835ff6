/*
 * Rand advances the shared state with a wrapping 32-bit linear step and returns bits 16 to 30.
 */
#include "platform/Random.h"

RandomStreamRecord RandomStream;

void SRand(uint32_t seed) { RandomStream.state = seed; }

int Rand() {
  RandomStream.state = RandomStream.state * 214013u + 2531011u;
  return static_cast<int>((RandomStream.state >> 16) & 0x7fff);
}

float RandUnit() { return static_cast<float>(Rand()) / static_cast<float>(RandMax); }
