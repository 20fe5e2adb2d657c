#include "fcm.h"

#include "argument_checks.h"
#include "fcm_init.h"
#include "membership_maps.h"
#include "parallel.h"
#include "rounding.h"
#include "sample_set.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>

namespace {

// An option value the enumeration has no name for: `name value is not <choices>`.
template <typename Option>
void CheckOption(Option option, Option last, const char* name, const char* choices) {
    const auto value = static_cast<std::int32_t>(option);
    if (value < 0 || value > static_cast<std::int32_t>(last)) {
        throw std::invalid_argument(std::string(name) + " " + std::to_string(value) + " is not " +
                                    choices);
    }
}

void CheckFcmArguments(std::uint8_t clusters, DistanceKind distance,
                       Defuzzification defuzzification, CentreInit init,
                       const ClusterCentres* initialCentres) {
    CheckClusterCount(clusters);
    CheckOption(distance, kLastDistanceKind, "distance definition",
                "0 (Euclidean), 1 (city block) or 2 (chess board)");
    CheckOption(defuzzification, kLastDefuzzification, "defuzzification",
                "0 (largest membership), 1 (half cumulative) or 2 (weighted index)");
    CheckOption(init, kLastCentreInit, "centre initialisation", "one of 0 to 4");
    CheckFcmInitialCentres(clusters, initialCentres);
}

// Means smaller than this in magnitude round into a 32-bit channel.
constexpr double kLargestCentreMean = std::numeric_limits<std::int32_t>::max();

double Square(std::int64_t v) {
    const auto d = static_cast<double>(v);
    return d * d;
}

// The new centre of a cluster from its pass sums (blue, green, red, T). A weight total of 0
// (every weight underflowed, or m = 1 left the cluster without samples) or a quotient that is
// not a usable number keeps the previous centre.
Centre UpdatedCentre(const double* sums, const Centre& previous) {
    const double total = sums[3];
    if (!(total > 0.0)) {
        return previous;
    }
    double value[3];
    for (int ch = 0; ch < 3; ++ch) {
        value[ch] = sums[ch] / total;
        if (!(std::abs(value[ch]) < kLargestCentreMean)) {
            return previous;
        }
    }
    return Centre{RoundHalfEven(value[0]), RoundHalfEven(value[1]), RoundHalfEven(value[2])};
}

} // namespace

FcmPassResult FcmPass(const SampleView& samples, const ClusterCentres& centres,
                      const MembershipRule& rule, PowerTable& table, unsigned threads) {
    table.Prepare(rule, centres, samples.size);
    const std::vector<double> sums = FcmPassSums(samples, centres, rule, table, threads);
    FcmPassResult result;
    result.centres.resize(centres.size());
    for (std::size_t j = 0; j < centres.size(); ++j) {
        const Centre& now = centres[j];
        const Centre next = UpdatedCentre(sums.data() + 4 * j, now);
        result.shift += Square(std::int64_t{now.red} - next.red) +
                        Square(std::int64_t{now.green} - next.green) +
                        Square(std::int64_t{now.blue} - next.blue);
        result.centres[j] = next;
    }
    return result;
}

bool FcmPassesEnd(std::int32_t passes, double shift, std::size_t clusters,
                  std::int32_t maxIterations, std::int32_t minDistance) {
    const double threshold = WrappingProduct32(static_cast<std::int32_t>(clusters), minDistance);
    return passes >= maxIterations || threshold >= shift;
}

double FcmValidity(const FcmSweep& sweep, std::size_t rows) {
    // M from the clusters' sums. In distinct-colour mode each colour's row counts once and the
    // rows past p are 0; the division is still by N. A cluster with no membership at all (only
    // m = 1 leaves one) adds nothing to M rather than 0 / 0.
    const std::size_t c = sweep.sums.size();
    double total = 0.0;
    for (std::size_t j = 0; j < c; ++j) {
        if (sweep.sums[j] > 0.0) {
            total += sweep.squares[j] / sweep.sums[j];
        }
    }
    const double m = total / static_cast<double>(c);
    const double p = sweep.allSquares / static_cast<double>(rows);
    return p - m;
}

FcmResult RunFcm(const Picture& source, std::uint8_t clusters, PictureBox& display,
                 std::uint8_t exponent, std::int32_t maxIterations, std::int32_t minDistance,
                 bool distinctColours, DistanceKind distance, Defuzzification defuzzification,
                 CentreInit init, EngineContext& context, const ClusterCentres* initialCentres) {
    CheckFcmArguments(clusters, distance, defuzzification, init, initialCentres);
    const std::int32_t passLimit = std::max<std::int32_t>(1, maxIterations);
    ReportProgress(context, EngineStage::Reading, 0, passLimit, 0.0);
    PixelBuffer pixels = ReadPixelsToCluster(source);
    const unsigned threads = WorkerCount(context.threads);

    ReportProgress(context, EngineStage::Initialising, 0, passLimit, 0.0);
    context.random.Reseed();
    const MembershipRule rule = MakeMembershipRule(distance, exponent);
    // In every-pixel mode the pixels of one colour share every membership, so the distinct
    // colours weighted by their counts give the same sums (up to the order of addition) at the
    // cost of the colours: used when they are at most half the pixels.
    const RunSamples samples = ChooseSamples(pixels, distinctColours, threads);
    const SampleView view = samples.View();
    ClusterCentres centres = initialCentres
                                 ? *initialCentres
                                 : InitialCentres(init, clusters, source, pixels,
                                                  distinctColours ? samples.Histogram() : nullptr,
                                                  samples.Histogram(), display, context);

    // `passStart` keeps the centres the last pass computed its memberships from, so the output
    // sweep can recompute exactly those memberships instead of storing N x c of them.
    ReportProgress(context, EngineStage::Iterating, 0, passLimit, 0.0);
    PowerTable table;
    ClusterCentres passStart;
    std::int32_t passes = 0;
    double shift = 0.0;
    do {
        ++passes;
        passStart = centres;
        FcmPassResult pass = FcmPass(view, passStart, rule, table, threads);
        centres = std::move(pass.centres);
        shift = pass.shift;
        ReportProgress(context, EngineStage::Iterating, passes, passLimit,
                       static_cast<double>(passes) / passLimit);
    } while (!FcmPassesEnd(passes, shift, clusters, maxIterations, minDistance));

    ReportProgress(context, EngineStage::Output, passes, passLimit, 0.0);
    // The maps keep a byte per sample and cluster, the indices a few sums per tile: both take
    // the memberships as the sweep computes them.
    std::optional<MembershipBytes> mapBytes;
    std::optional<IndexSums> indexSums;
    if (context.memberships != nullptr) {
        mapBytes.emplace(view.size, clusters);
    }
    if (context.indices) {
        indexSums.emplace(view, centres, distance, exponent);
    }
    SinkPair both(mapBytes ? &*mapBytes : nullptr, indexSums ? &*indexSums : nullptr);
    MembershipSink* sink = mapBytes && indexSums ? &both
                           : mapBytes            ? static_cast<MembershipSink*>(&*mapBytes)
                                                 : (indexSums ? &*indexSums : nullptr);
    FcmSweep sweep = FcmOutputSweep(view, passStart, rule, table, defuzzification, !distinctColours,
                                    threads, sink);
    if (mapBytes) {
        const ColourHistogram* histogram = samples.Histogram();
        SaveMembershipMaps(
            MembershipMapSource::Fuzzy(clusters, pixels.width, pixels.height, mapBytes->Data(),
                                       histogram ? histogram->pixelMap.data() : nullptr, threads),
            passes, passLimit, context);
        mapBytes.reset();
    }
    PaintClusters(pixels, samples.PixelLabels(std::move(sweep.labels)), centres);
    SaveClusterLayers(pixels, source, centres, context);
    ShowPixelBuffer(pixels, display);

    FcmResult result;
    result.validity = FcmValidity(sweep, pixels.PixelCount());
    if (indexSums) {
        result.indices = indexSums->Indices(static_cast<std::int64_t>(pixels.PixelCount()));
    }
    result.centres = std::move(centres);
    result.passes = passes;
    result.samples = static_cast<std::int64_t>(distinctColours ? view.size : pixels.PixelCount());
    return result;
}

double FcmSegment(const Picture& source, std::uint8_t clusters, PictureBox& display,
                  std::uint8_t exponent, std::int32_t maxIterations, std::int32_t minDistance,
                  bool distinctColours, DistanceKind distance, Defuzzification defuzzification,
                  CentreInit init, EngineContext& context) {
    return RunFcm(source, clusters, display, exponent, maxIterations, minDistance, distinctColours,
                  distance, defuzzification, init, context)
        .validity;
}
