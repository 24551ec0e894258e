#pragma once
// The process-wide pseudo-random generator: a 32-bit linear congruential generator,
// seed := seed * 134775813 + 1 (mod 2^32), value := seed * 2^-32, in [0, 1).
#include <cstdint>

namespace pelmora {

uint32_t RandomSeed();
void SetRandomSeed(uint32_t seed);
// Seeds from the low 32 bits of the high-resolution clock.
void RandomizeFromClock();
// The next uniform value in [0, 1).
double RandomValue();

}  // namespace pelmora
