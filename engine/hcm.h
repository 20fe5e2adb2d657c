#pragma once

#include "colour_histogram.h"
#include "engine_context.h"
#include "picture.h"
#include "pixel_buffer.h"
#include "random_source.h"

#include <cstdint>
#include <vector>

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

// ---- The steps of a run, each for a test to call on its own ------------------------------------

// Hard c-means' initial centres, and fuzzy c-means' by random colours: each channel
// round(draw x 255), one fresh draw each, red, green, then blue.
ClusterCentres RandomColourCentres(std::uint8_t clusters, RandomSource& random);

// One pass, the step the run repeats: every sample labelled (1..c, into `labels`) with its nearest
// of `current`, then each cluster's entry of `next` set to the mean colour of its samples, each
// channel rounded down; a cluster without samples keeps its entry. Returns the sum over the
// clusters of the squared move from `current` to `next`.
std::int64_t HcmPass(const SampleView& samples, const ClusterCentres& current, ClusterCentres& next,
                     std::vector<std::uint8_t>& labels, unsigned threads);

// Whether the passes end after pass number `passes` moved the centres by `shift`: once the shift
// is below c x `minDistance`, a 32-bit product, or at `maxIterations` passes (at least one runs).
bool HcmPassesEnd(std::int32_t passes, std::int64_t shift, std::size_t clusters,
                  std::int32_t maxIterations, std::int32_t minDistance);
