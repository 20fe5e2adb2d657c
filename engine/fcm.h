#pragma once

#include "engine_context.h"
#include "options.h"
#include "picture.h"
#include "pixel_buffer.h"

#include <cstdint>

struct FcmResult {
    double validity = 0.0;
    ClusterCentres centres;
    std::int32_t passes = 0;
    std::int64_t samples = 0; // what was clustered: p distinct colours, or N pixels
};

// Clusters the colours of `source`, paints the result into `display`, writes one layer per
// cluster through `context`, and returns the validity value.
double FcmSegment(const Picture& source, std::uint8_t clusters, PictureBox& display,
                  std::uint8_t exponent, std::int32_t maxIterations, std::int32_t minDistance,
                  bool distinctColours, DistanceKind distance, Defuzzification defuzzification,
                  CentreInit init, EngineContext& context);

// The same run, telling more; `initialCentres`, when given, replace the initialisation method.
FcmResult RunFcm(const Picture& source, std::uint8_t clusters, PictureBox& display,
                 std::uint8_t exponent, std::int32_t maxIterations, std::int32_t minDistance,
                 bool distinctColours, DistanceKind distance, Defuzzification defuzzification,
                 CentreInit init, EngineContext& context,
                 const ClusterCentres* initialCentres = nullptr);
