/*
 * Seeds a Mersenne Twister from the fixed seed or from the clock, and turns its output into floats
 * in [0, 1).
 */
#include "random_source.h"

#include <chrono>

namespace {
std::uint64_t ClockSeed() {
    return static_cast<std::uint64_t>(
        std::chrono::high_resolution_clock::now().time_since_epoch().count());
}
} // namespace

RandomSource::RandomSource() { Reseed(); }

RandomSource::RandomSource(std::uint64_t fixedSeed) : m_fixedSeed(fixedSeed) { Reseed(); }

void RandomSource::Reseed() {
    // A fixed seed of 0 is still used, because the optional tells "no seed" apart from 0.
    const std::uint64_t seed = m_fixedSeed ? *m_fixedSeed : ClockSeed();
    // Both 32-bit halves of the seed go into the sequence, so seeds that differ only in the high
    // half give different streams.
    std::seed_seq sequence{static_cast<std::uint32_t>(seed),
                           static_cast<std::uint32_t>(seed >> 32)};
    m_engine.seed(sequence);
}

float RandomSource::Draw() {
    // 24 bits fill a float's mantissa exactly, so the largest value is 1 - 2^-24, never 1.0.
    return static_cast<float>(m_engine() >> 8) * (1.0f / 16777216.0f);
}
