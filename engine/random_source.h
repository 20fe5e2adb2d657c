#pragma once

#include <cstdint>
#include <optional>
#include <random>

// The engine's uniform random source. Each routine reseeds it when it starts: from a
// high-resolution clock, or from the fixed seed given at construction (tests, CLI --seed).
class RandomSource {
  public:
    RandomSource(); // reseeds from the clock
    explicit RandomSource(std::uint64_t fixedSeed);

    void Reseed();
    // Uniform in [0, 1) with 24 random bits; never 1.0.
    float Draw();

  private:
    std::optional<std::uint64_t> m_fixedSeed;
    std::mt19937 m_engine;
};
