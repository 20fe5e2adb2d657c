#pragma once

// A slow, independent fuzzy c-means run for checking the engine: c x c ratio
// terms per sample in extended precision, the full membership matrix, nothing shared with the
// engine's own arithmetic.

#include "options.h"
#include "pixel_buffer.h"

#include <cstdint>
#include <vector>

struct ReferenceRun {
    ClusterCentres centres;
    int passes = 0;
    double validity = 0.0;
    PixelBuffer painted;
    std::vector<std::vector<double>> memberships; // N rows of c, as the last pass left them
};

// The mean +- sigma centres, directly: 64-bit sums, rounded mean, sigma about it.
ClusterCentres ReferenceMeanStd(const PixelBuffer& pixels, int c);

// The passes, defuzzification, painting and validity from `initial`. m must not be 1.
ReferenceRun ReferenceFcm(const PixelBuffer& pixels, int c, int m, int maxIterations,
                          int minDistance, bool distinctColours, DistanceKind distance,
                          Defuzzification defuzzification, ClusterCentres initial);

// One sample's memberships in clusters 1..c by the ratio form U_j = 1 / sum over l of
// (d_j / d_l)^q, q = 2 / (m - 1), each term in extended precision; 1 in a centre on the sample,
// whose term counts 100000 in the others. m must not be 1.
std::vector<double> ReferenceMemberships(const std::uint8_t* bgr, const ClusterCentres& centres,
                                         int m, DistanceKind distance);

// The cluster (1..c) that a row of memberships chooses.
int ReferenceChoice(const std::vector<double>& row, Defuzzification defuzzification);

// P - M from a membership matrix of N rows (rows past the samples are 0).
double ReferenceValidity(const std::vector<std::vector<double>>& memberships, int c);
