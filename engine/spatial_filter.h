#pragma once

#include "pixel_buffer.h"

#include <cstdint>

// α, the weight of a pixel's neighbourhood in the spatial filter, as the exact fraction
// numerator / denominator. A decimal such as 0.25 is 25 / 100, so the filter's rounding sees
// exactly the value the user typed, never its nearest double.
struct SpatialWeight {
    std::int64_t numerator = 0;   // 0 (the filter is off) .. kMaxSpatialWeight x denominator
    std::int64_t denominator = 1; // 1 .. kMaxSpatialDenominator

    bool IsOff() const { return numerator == 0; }
    bool operator==(const SpatialWeight&) const = default;
};

// The largest α: beyond it a pixel's own colour counts for less than 1 % and the filter is a
// plain 8-neighbour mean.
inline constexpr std::int64_t kMaxSpatialWeight = 100;
// The finest α: six decimal places. The bound keeps every quotient the filter rounds far enough
// from a half for a double to tell which side it lies on (see SpatialFilter).
inline constexpr std::int64_t kMaxSpatialDenominator = 1000000;

// Throws std::invalid_argument naming the bad value when `alpha` is outside the bounds above.
void CheckSpatialWeight(SpatialWeight alpha);

// The picture a spatial run clusters: every pixel's colour replaced, channel by channel, by
//   ξ = (x + α × m) / (1 + α),
// x the pixel's own channel and m the mean of that channel over its 8 neighbours, those outside
// the picture left out (5 at an edge, 3 at a corner, 1 or 2 in a picture one pixel wide or high).
// A pixel without neighbours (a 1 x 1 picture) keeps its colour. ξ is rounded half to even, so a
// convex mean of bytes stays a byte; the fourth byte of every pixel is kept. α = 0 returns the
// pixels unchanged. Rows are shared out to up to `threads` threads; every pixel depends on the
// source alone, so the result is the same for any count.
PixelBuffer SpatialFilter(const PixelBuffer& pixels, SpatialWeight alpha, unsigned threads);
