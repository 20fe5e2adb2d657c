#include "hcm.h"

#include "argument_checks.h"
#include "membership_maps.h"
#include "parallel.h"
#include "rounding.h"
#include "sample_set.h"
#include "vector_clones.h"

#include <algorithm>
#include <utility>

namespace {

// Samples per block of the pass sums (SumOverBlocks), and per tile of the assignment loops.
constexpr std::size_t kSamplesPerBlock = 1 << 14;
constexpr std::size_t kTile = 256;

// Labels samples [first, end) with their nearest centre and adds them to `sums` (c x 4).
VECTOR_CLONES void AssignBlock(const SampleView& samples, std::size_t first, std::size_t end,
                               const ClusterCentres& centres, std::uint8_t* labels,
                               std::int64_t* sums) {
    const std::size_t c = centres.size();
    std::int32_t blue[kTile], green[kTile], red[kTile], best[kTile], label[kTile];
    for (std::size_t start = first; start < end; start += kTile) {
        const std::size_t n = std::min(kTile, end - start);
        for (std::size_t s = 0; s < n; ++s) {
            const std::uint8_t* colour = samples.bgrx + 4 * (start + s);
            blue[s] = colour[0];
            green[s] = colour[1];
            red[s] = colour[2];
            // Above the largest squared distance, 3 x 255^2, so centre 1 always sets the label.
            best[s] = 1000000000;
            label[s] = 0;
        }
        for (std::size_t m = 0; m < c; ++m) {
            const std::int32_t cb = centres[m].blue;
            const std::int32_t cg = centres[m].green;
            const std::int32_t cr = centres[m].red;
            const auto index = static_cast<std::int32_t>(m);
            for (std::size_t s = 0; s < n; ++s) {
                const std::int32_t db = blue[s] - cb;
                const std::int32_t dg = green[s] - cg;
                const std::int32_t dr = red[s] - cr;
                const std::int32_t d = db * db + dg * dg + dr * dr;
                // Strictly nearer only: among equally near centres the lowest number stays.
                const bool nearer = d < best[s];
                best[s] = nearer ? d : best[s];
                label[s] = nearer ? index : label[s];
            }
        }
        for (std::size_t s = 0; s < n; ++s) {
            const std::size_t k = start + s;
            labels[k] = static_cast<std::uint8_t>(label[s] + 1);
            const std::int64_t weight = samples.Weight(k);
            std::int64_t* sum = sums + 4 * static_cast<std::size_t>(label[s]);
            sum[0] += weight * blue[s];
            sum[1] += weight * green[s];
            sum[2] += weight * red[s];
            sum[3] += weight;
        }
    }
}

// Per cluster: blue, green and red sums and the pixel count, in 64 bits: 32-bit sums overflow
// once a cluster holds about 8.4 million pixels.
std::vector<std::int64_t> AssignAll(const SampleView& samples, const ClusterCentres& centres,
                                    std::vector<std::uint8_t>& labels, unsigned threads) {
    const auto assignBlock = [&](std::size_t first, std::size_t end, std::int64_t* sums) {
        AssignBlock(samples, first, end, centres, labels.data(), sums);
    };
    return SumOverBlocks<std::int64_t>(samples.size, kSamplesPerBlock, centres.size() * 4, threads,
                                       assignBlock);
}

std::int64_t Square(std::int64_t v) { return v * v; }

} // namespace

ClusterCentres RandomColourCentres(std::uint8_t clusters, RandomSource& random) {
    ClusterCentres centres(clusters);
    for (Centre& centre : centres) {
        centre.red = RoundHalfEven(static_cast<double>(random.Draw()) * 255.0);
        centre.green = RoundHalfEven(static_cast<double>(random.Draw()) * 255.0);
        centre.blue = RoundHalfEven(static_cast<double>(random.Draw()) * 255.0);
    }
    return centres;
}

std::int64_t HcmPass(const SampleView& samples, const ClusterCentres& current, ClusterCentres& next,
                     std::vector<std::uint8_t>& labels, unsigned threads) {
    const std::vector<std::int64_t> sums = AssignAll(samples, current, labels, threads);
    std::int64_t shift = 0; // at most 255 x 3 x 255^2: exact
    for (std::size_t k = 0; k < current.size(); ++k) {
        const std::int64_t* sum = sums.data() + 4 * k;
        if (sum[3] != 0) {
            // Channel sums are never negative, so integer division truncates toward zero: the
            // mean is rounded down, not to nearest.
            next[k].blue = static_cast<std::int32_t>(sum[0] / sum[3]);
            next[k].green = static_cast<std::int32_t>(sum[1] / sum[3]);
            next[k].red = static_cast<std::int32_t>(sum[2] / sum[3]);
        }
        shift += Square(current[k].red - next[k].red) + Square(current[k].green - next[k].green) +
                 Square(current[k].blue - next[k].blue);
    }
    return shift;
}

bool HcmPassesEnd(std::int32_t passes, std::int64_t shift, std::size_t clusters,
                  std::int32_t maxIterations, std::int32_t minDistance) {
    return shift < WrappingProduct32(static_cast<std::int32_t>(clusters), minDistance) ||
           passes >= maxIterations;
}

HcmResult RunHcm(const Picture& source, std::uint8_t clusters, PictureBox& display,
                 std::int32_t maxIterations, std::int32_t minDistance, bool suppressPainting,
                 EngineContext& context, const ClusterCentres* initialCentres) {
    CheckClusterCount(clusters);
    CheckHcmInitialCentres(clusters, initialCentres);
    const std::int32_t passLimit = std::max<std::int32_t>(1, maxIterations);
    ReportProgress(context, EngineStage::Reading, 0, passLimit, 0.0);
    PixelBuffer pixels = ReadPixelsToCluster(source);

    ReportProgress(context, EngineStage::Initialising, 0, passLimit, 0.0);
    context.random.Reseed();
    ClusterCentres current =
        initialCentres ? *initialCentres : RandomColourCentres(clusters, context.random);
    ClusterCentres next(clusters); // keeps its value for a cluster that loses all its pixels
    // Pixels of one colour always share their nearest centre, so clustering the distinct colours
    // weighted by their counts gives exactly the same integer sums, labels and centres, at the
    // cost of the colours rather than the pixels.
    const unsigned threads = WorkerCount(context.threads);
    const RunSamples samples = ChooseSamples(pixels, false, threads);
    const SampleView view = samples.View();
    std::vector<std::uint8_t> labels(view.size);

    ReportProgress(context, EngineStage::Iterating, 0, passLimit, 0.0);
    std::int32_t passes = 0;
    std::int64_t shift = 0;
    do {
        ++passes;
        shift = HcmPass(view, current, next, labels, threads);
        current = next;
        ReportProgress(context, EngineStage::Iterating, passes, passLimit,
                       static_cast<double>(passes) / passLimit);
    } while (!HcmPassesEnd(passes, shift, clusters, maxIterations, minDistance));

    ReportProgress(context, EngineStage::Output, passes, passLimit, 0.0);
    if (context.memberships != nullptr) {
        const ColourHistogram* histogram = samples.Histogram();
        SaveMembershipMaps(
            MembershipMapSource::Hard(clusters, pixels.width, pixels.height, labels.data(),
                                      histogram ? histogram->pixelMap.data() : nullptr, threads),
            passes, passLimit, context);
    }
    if (!suppressPainting) {
        PaintClusters(pixels, samples.PixelLabels(std::move(labels)), next);
        ShowPixelBuffer(pixels, display);
    }
    SaveClusterLayers(pixels, source, next, context);
    return HcmResult{next, passes};
}

ClusterCentres HcmSegment(const Picture& source, std::uint8_t clusters, PictureBox& display,
                          std::int32_t maxIterations, std::int32_t minDistance,
                          std::int16_t suppressPainting, EngineContext& context) {
    return RunHcm(source, clusters, display, maxIterations, minDistance, suppressPainting != 0,
                  context)
        .centres;
}
