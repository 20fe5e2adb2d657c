#pragma once

#include "engine_context.h"
#include "picture.h"
#include "pixel_buffer.h"

#include <cstdint>

struct HcmResult {
    ClusterCentres centres;
    std::int32_t passes = 0;
};

// Hard c-means over every pixel of `source`. Paints the display unless `suppressPainting` is
// non-zero (true is -1), writes one layer file per cluster and returns the final centres.
ClusterCentres HcmSegment(const Picture& source, std::uint8_t clusters, PictureBox& display,
                          std::int32_t maxIterations, std::int32_t minDistance,
                          std::int16_t suppressPainting, EngineContext& context);

// The same run, telling more; `initialCentres`, when given, replace the random start.
HcmResult RunHcm(const Picture& source, std::uint8_t clusters, PictureBox& display,
                 std::int32_t maxIterations, std::int32_t minDistance, bool suppressPainting,
                 EngineContext& context, const ClusterCentres* initialCentres = nullptr);
