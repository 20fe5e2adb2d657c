#pragma once

#include <cstdint>

// Each value equals the index of its option button in the window; values run from 0 to the
// kLast... one beside each enumeration, which checks of a number from outside use.
enum class CentreInit : std::int32_t {
    RandomColours = 0,
    RandomSamples = 1,
    MeanStdSpread = 2,
    ThumbnailHcm = 3,
    FullHcm = 4,
};
inline constexpr CentreInit kLastCentreInit = CentreInit::FullHcm;

enum class DistanceKind : std::int32_t {
    Euclidean = 0, // sum of squares, no root
    CityBlock = 1,
    ChessBoard = 2,
};
inline constexpr DistanceKind kLastDistanceKind = DistanceKind::ChessBoard;

enum class Defuzzification : std::int32_t {
    MaxMembership = 0,
    HalfCumulative = 1,
    WeightedIndex = 2,
};
inline constexpr Defuzzification kLastDefuzzification = Defuzzification::WeightedIndex;
