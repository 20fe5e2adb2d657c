#pragma once

#include "colour_histogram.h"
#include "engine_context.h"
#include "fcm_indices.h"
#include "fcm_kernel.h"
#include "options.h"
#include "picture.h"
#include "pixel_buffer.h"

#include <cstdint>
#include <optional>

struct FcmResult {
    double validity = 0.0;
    ClusterCentres centres;
    std::int32_t passes = 0;
    std::int64_t samples = 0;          // what was clustered: p distinct colours, or N pixels
    std::optional<FcmIndices> indices; // when the context asked for them
};

// Clusters the colours of `source`, paints the result into `display`, writes one layer per
// cluster through `context`, and returns the validity value. With `context.memberships` the run
// also saves one membership map per cluster, after the validity sums and before the layers.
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

// ---- The steps of a run, each for a test to call on its own ------------------------------------

// One pass, the step the run repeats: the memberships of every sample in the clusters of
// `centres`, then every centre moved to the membership-weighted mean of the samples, each channel
// rounded half to even. `table` is made ready for `centres`, and stays so for an output sweep from
// them.
struct FcmPassResult {
    ClusterCentres centres; // the new centres
    double shift = 0.0;     // the sum over the clusters of the squared move, in whole channel units
};
FcmPassResult FcmPass(const SampleView& samples, const ClusterCentres& centres,
                      const MembershipRule& rule, PowerTable& table, unsigned threads);

// Whether the passes end after pass number `passes` moved the centres by `shift`: at
// `maxIterations` passes (at least one runs), or once c x `minDistance`, a 32-bit product, is at
// least the shift.
bool FcmPassesEnd(std::int32_t passes, double shift, std::size_t clusters,
                  std::int32_t maxIterations, std::int32_t minDistance);

// The validity value P - M from an output sweep's sums over `rows` rows (N, the pixel count).
double FcmValidity(const FcmSweep& sweep, std::size_t rows);
