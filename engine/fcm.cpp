#include "fcm.h"

#include "argument_checks.h"
#include "colour_histogram.h"
#include "fcm_init.h"
#include "fcm_kernel.h"
#include "parallel.h"
#include "rounding.h"
#include "sample_set.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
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

FcmResult RunFcm(const Picture& source, std::uint8_t clusters, PictureBox& display,
                 std::uint8_t exponent, std::int32_t maxIterations, std::int32_t minDistance,
                 bool distinctColours, DistanceKind distance, Defuzzification defuzzification,
                 CentreInit init, EngineContext& context, const ClusterCentres* initialCentres) {
    CheckFcmArguments(clusters, distance, defuzzification, init, initialCentres);
    const std::int32_t passLimit = std::max<std::int32_t>(1, maxIterations);
    ReportProgress(context, EngineStage::Reading, 0, passLimit, 0.0);
    PixelBuffer pixels = ReadPixelBuffer(source);
    const std::size_t n = pixels.PixelCount();
    if (n == 0) {
        throw std::invalid_argument("picture of " + std::to_string(pixels.width) + " x " +
                                    std::to_string(pixels.height) +
                                    " pixels has nothing to cluster");
    }
    const std::size_t c = clusters;
    const unsigned threads = WorkerCount(context.threads);

    ReportProgress(context, EngineStage::Initialising, 0, passLimit, 0.0);
    context.random.Reseed();
    const MembershipRule rule = MakeMembershipRule(distance, exponent);

    // In every-pixel mode the pixels of one colour share every membership, so the distinct
    // colours weighted by their counts give the same sums (up to the order of addition) at the
    // cost of the colours: used when they are at most half the pixels.
    const std::optional<ColourHistogram> histogram =
        distinctColours                ? BuildColourHistogram(pixels, n, threads)
        : HistogramLikelyToPay(pixels) ? BuildColourHistogram(pixels, n / 2, threads)
                                       : std::nullopt;
    const SampleView samples = histogram ? HistogramSamples(*histogram) : PixelSamples(pixels);

    ClusterCentres current =
        initialCentres ? *initialCentres
                       : InitialCentres(init, clusters, source, pixels,
                                        distinctColours ? &*histogram : nullptr,
                                        histogram ? &*histogram : nullptr, display, context);

    // The passes. `passStart` keeps the centres the last pass computed its memberships from, so
    // the output sweep can recompute exactly those memberships instead of storing N x c of them.
    ReportProgress(context, EngineStage::Iterating, 0, passLimit, 0.0);
    const double threshold = WrappingProduct32(static_cast<std::int32_t>(c), minDistance);
    PowerTable table;
    ClusterCentres passStart;
    std::int32_t passes = 0;
    for (;;) {
        ++passes;
        passStart = current;
        table.Prepare(rule, current, samples.size);
        const std::vector<double> sums = FcmPassSums(samples, current, rule, table, threads);
        double shift = 0.0;
        for (std::size_t j = 0; j < c; ++j) {
            const Centre next = UpdatedCentre(sums.data() + 4 * j, current[j]);
            shift += Square(std::int64_t{current[j].red} - next.red) +
                     Square(std::int64_t{current[j].green} - next.green) +
                     Square(std::int64_t{current[j].blue} - next.blue);
            current[j] = next;
        }
        ReportProgress(context, EngineStage::Iterating, passes, passLimit,
                       static_cast<double>(passes) / passLimit);
        if (passes >= maxIterations || threshold >= shift) {
            break;
        }
    }
    ReportProgress(context, EngineStage::Output, passes, passLimit, 0.0);

    FcmSweep sweep =
        FcmOutputSweep(samples, passStart, rule, table, defuzzification, !distinctColours, threads);
    std::vector<std::uint8_t> labels;
    if (histogram) {
        labels.resize(n);
        for (std::size_t k = 0; k < n; ++k) {
            labels[k] = sweep.labels[static_cast<std::size_t>(histogram->pixelMap[k])];
        }
    } else {
        labels = std::move(sweep.labels);
    }
    PaintClusters(pixels, labels, current);
    SaveClusterLayers(pixels, source, current, context);

    // Validity P - M over the N rows of the memberships. In distinct-colour mode each colour's
    // row counts once and the rows past p are 0; the division is still by N. A cluster with
    // no membership at all (only m = 1 leaves one) adds nothing to M rather than 0 / 0.
    double total = 0.0;
    for (std::size_t j = 0; j < c; ++j) {
        if (sweep.sums[j] > 0.0) {
            total += sweep.squares[j] / sweep.sums[j];
        }
    }
    const double m = total / static_cast<double>(c);
    const double p = sweep.allSquares / static_cast<double>(n);

    ShowPixelBuffer(pixels, display);
    FcmResult result;
    result.validity = p - m;
    result.centres = current;
    result.passes = passes;
    result.samples = static_cast<std::int64_t>(distinctColours ? histogram->Size() : n);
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
