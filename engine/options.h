#pragma once

#include <cstdint>

// Each value equals the index of its option button in the window.
enum class CentreInit : std::int32_t {
    RandomColours = 0,
    RandomSamples = 1,
    MeanStdSpread = 2,
    ThumbnailHcm = 3,
    FullHcm = 4,
};

enum class DistanceKind : std::int32_t {
    Euclidean = 0, // sum of squares, no root
    CityBlock = 1,
    ChessBoard = 2,
};

enum class Defuzzification : std::int32_t {
    MaxMembership = 0,
    HalfCumulative = 1,
    WeightedIndex = 2,
};
