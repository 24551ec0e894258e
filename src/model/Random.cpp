#include "model/Random.h"

#include <chrono>

namespace pelmora {

namespace {
uint32_t& Seed()
{
    static uint32_t seed = 0;
    return seed;
}
}  // namespace

uint32_t RandomSeed() { return Seed(); }
void SetRandomSeed(uint32_t seed) { Seed() = seed; }

void RandomizeFromClock()
{
    const auto ticks = std::chrono::high_resolution_clock::now().time_since_epoch().count();
    Seed() = static_cast<uint32_t>(ticks);
}

double RandomValue()
{
    uint32_t& seed = Seed();
    seed = seed * 134775813u + 1u;
    return double(seed) * (1.0 / 4294967296.0);
}

}  // namespace pelmora
