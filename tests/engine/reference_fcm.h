#pragma once

// A slow, independent fuzzy c-means run for checking the engine: c x c ratio
// terms per sample in extended precision, the full membership matrix, nothing shared with the
// engine's own arithmetic.

#include "options.h"
#include "pixel_buffer.h"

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

// P - M from a membership matrix of N rows (rows past the samples are 0).
double ReferenceValidity(const std::vector<std::vector<double>>& memberships, int c);
