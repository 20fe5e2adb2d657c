// The named steps of the fuzzy and hard c-means runs, each on its own: the block sums, the labels
// of the pixels, one pass, the stop rules and the memberships the output sweep hands out.
#include "colour_histogram.h"
#include "fakes.h"
#include "fcm.h"
#include "fcm_kernel.h"
#include "hcm.h"
#include "parallel.h"
#include "sample_set.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// ---- shared by both routines ------------------------------------------------------------------

TEST(SumOverBlocks, AddsEveryItemOnceInBlockOrderOnAnyThreads) {
    // 10 items in blocks of 3: [0, 3), [3, 6), [6, 9), [9, 10). The values are chosen so that
    // adding them in another order gives other bits: 1e16 + 1 + 1 loses both ones one at a time.
    const std::vector<double> values{1e16, 1.0, 1.0, -1e16, 1.0, 1.0, 0.5, 0.25, 0.125, 3.0};
    // Block sums as each block adds its items, then totals in block order.
    const double blockSums[] = {(1e16 + 1.0) + 1.0, (-1e16 + 1.0) + 1.0, (0.5 + 0.25) + 0.125, 3.0};
    const double expected = ((blockSums[0] + blockSums[1]) + blockSums[2]) + blockSums[3];
    for (const unsigned threads : {1u, 2u, 4u}) {
        std::vector<std::size_t> ends(4, 0);
        const std::vector<double> totals = SumOverBlocks<double>(
            values.size(), 3, 2, threads, [&](std::size_t first, std::size_t end, double* sums) {
                ends[first / 3] = end;
                for (std::size_t k = first; k < end; ++k) {
                    sums[0] += values[k];
                    sums[1] += 1.0;
                }
            });
        EXPECT_EQ(ends, (std::vector<std::size_t>{3, 6, 9, 10})) << threads;
        EXPECT_EQ(totals, (std::vector<double>{expected, 10.0})) << threads;
    }
    EXPECT_EQ(SumOverBlocks<std::int64_t>(0, 3, 2, 2,
                                          [](std::size_t, std::size_t, std::int64_t*) { FAIL(); }),
              (std::vector<std::int64_t>{0, 0}));
}

TEST(RunSamples, PixelLabelsFollowThePixelMap) {
    // Samples in order of first occurrence: B (sample 0), A (1), C (2).
    const Rgb a{10, 20, 30}, b{40, 50, 60}, c{70, 80, 90};
    const PixelBuffer pixels = MakePixels(3, 2, {b, a, b, c, a, b});
    const RunSamples colours = ChooseSamples(pixels, true, 1);
    ASSERT_NE(colours.Histogram(), nullptr);
    EXPECT_EQ(colours.View().size, 3u);
    EXPECT_EQ(colours.PixelLabels({7, 8, 9}), (std::vector<std::uint8_t>{7, 8, 7, 9, 8, 7}));
    // Without a histogram the samples are the pixels: their labels are the pixels' own.
    const RunSamples each{&pixels, std::nullopt};
    EXPECT_EQ(each.View().size, 6u);
    EXPECT_EQ(each.PixelLabels({1, 2, 3, 4, 5, 6}), (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6}));
}

TEST(ReadPixelsToCluster, RefusesAPictureWithoutPixels) {
    EXPECT_THROW(ReadPixelsToCluster(MemoryPicture(PixelBuffer(0, 7))), std::invalid_argument);
    EXPECT_THROW(ReadPixelsToCluster(MemoryPicture(PixelBuffer(5, 0))), std::invalid_argument);
    EXPECT_EQ(ReadPixelsToCluster(MemoryPicture(PixelBuffer(1, 1))).PixelCount(), 1u);
}

// ---- one pass -----------------------------------------------------------------------------------

TEST(FcmPass, MovesEachCentreToTheRoundedWeightedMean) {
    // Two pixels, blue/green/red (0, 0, 0) and (3, 5, 7). One cluster: both memberships are 1, the
    // mean (1.5, 2.5, 3.5) rounds half to even to (2, 2, 4); shift 2^2 + 2^2 + 4^2 = 24.
    const PixelBuffer pixels = MakePixels(2, 1, {Rgb{0, 0, 0}, Rgb{7, 5, 3}});
    PowerTable table;
    const FcmPassResult one = FcmPass(PixelSamples(pixels), {Centre{0, 0, 0}},
                                      MakeMembershipRule(DistanceKind::Euclidean, 2), table, 1);
    EXPECT_EQ(one.centres, (ClusterCentres{Centre{2, 2, 4}}));
    EXPECT_EQ(one.shift, 24.0);
    // m = 1: each pixel belongs wholly to its nearest centre, so the far centre has weight total
    // 0 and stays where it is.
    const FcmPassResult crisp =
        FcmPass(PixelSamples(pixels), {Centre{0, 0, 0}, Centre{200, 200, 200}},
                MakeMembershipRule(DistanceKind::CityBlock, 1), table, 2);
    EXPECT_EQ(crisp.centres, (ClusterCentres{Centre{2, 2, 4}, Centre{200, 200, 200}}));
    EXPECT_EQ(crisp.shift, 24.0);
}

TEST(HcmPass, AnEmptyClusterKeepsItsNewCentre) {
    // Both pixels are nearest centre 1: its mean (15.5, 15.5, 15.5) is rounded down to 15; centre
    // 2 has no pixel and keeps the new centre's value, black before any pass set it.
    const PixelBuffer pixels = MakePixels(2, 1, {Rgb{10, 10, 10}, Rgb{21, 21, 21}});
    ClusterCentres next(2);
    std::vector<std::uint8_t> labels(2);
    const std::int64_t shift =
        HcmPass(PixelSamples(pixels), {Centre{10, 10, 10}, Centre{250, 250, 250}}, next, labels, 1);
    EXPECT_EQ(next, (ClusterCentres{Centre{15, 15, 15}, Centre{0, 0, 0}}));
    EXPECT_EQ(labels, (std::vector<std::uint8_t>{1, 1}));
    EXPECT_EQ(shift, 3 * 5 * 5 + 3 * 250 * 250);
}

// ---- the stop rules -----------------------------------------------------------------------------

struct StopCase {
    const char* name;
    std::int32_t passes;
    double shift;
    std::size_t clusters;
    std::int32_t maxIterations;
    std::int32_t minDistance;
    bool fcmEnds; // c x distance >= shift, or the pass limit
    bool hcmEnds; // shift < c x distance, or the pass limit
};

class StopRuleTest : public ::testing::TestWithParam<StopCase> {};

TEST_P(StopRuleTest, EndsThePassesWhereTheRuleSays) {
    const StopCase& p = GetParam();
    EXPECT_EQ(FcmPassesEnd(p.passes, p.shift, p.clusters, p.maxIterations, p.minDistance),
              p.fcmEnds);
    EXPECT_EQ(HcmPassesEnd(p.passes, static_cast<std::int64_t>(p.shift), p.clusters,
                           p.maxIterations, p.minDistance),
              p.hcmEnds);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StopRuleTest,
    ::testing::Values(
        // 3 x 4 = 12 against the shift: the fuzzy rule ends on equality, the hard one only below.
        StopCase{"ShiftBelow", 1, 11, 3, 10, 4, true, true},
        StopCase{"ShiftEqual", 1, 12, 3, 10, 4, true, false},
        StopCase{"ShiftAbove", 1, 13, 3, 10, 4, false, false},
        // Distance 0: a fuzzy run ends once nothing moves, a hard one only at the limit.
        StopCase{"NothingMoves", 2, 0, 3, 10, 0, true, false},
        StopCase{"AtTheLimit", 10, 1e6, 3, 10, 0, true, true},
        StopCase{"PastALimitOfZero", 1, 1e6, 3, 0, 0, true, true},
        StopCase{"BeforeTheLimit", 9, 1e6, 3, 10, 0, false, false},
        // 2 x 2^30 wraps to -2^31 in 32 bits: no shift reaches it.
        StopCase{"WrappedThreshold", 1, 0, 2, 10, 1 << 30, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the memberships the output sweep hands out ---------------------------------------------

// Keeps every sample's row of memberships and how often the sample came.
class RecordingSink final : public MembershipSink {
  public:
    RecordingSink(std::size_t samples, std::size_t clusters)
        : c(clusters), rows(samples * clusters), seen(samples) {}
    void Take(std::size_t first, std::size_t count, const double* memberships,
              std::size_t stride) override {
        for (std::size_t i = 0; i < count; ++i) {
            ++seen[first + i];
            for (std::size_t j = 0; j < c; ++j) {
                rows[(first + i) * c + j] = memberships[j * stride + i];
            }
        }
    }

    std::size_t c;
    std::vector<double> rows;
    std::vector<std::atomic<int>> seen;
};

TEST(FcmOutputSweep, HandsEverySampleItsMembershipsOnce) {
    // More samples than one block holds, on two threads, in both sample forms.
    const PixelBuffer pixels = RandomPixels(150, 70, 31);
    const auto histogram = BuildColourHistogram(RandomPixels(150, 70, 32, 40));
    const ClusterCentres centres{Centre{10, 200, 30}, Centre{120, 130, 140}, Centre{-5, 300, 90},
                                 Centre{120, 130, 140}};
    for (const SampleView samples : {PixelSamples(pixels), HistogramSamples(*histogram)}) {
        for (const int m : {0, 2, 4}) {
            SCOPED_TRACE("samples " + std::to_string(samples.size) + ", m " + std::to_string(m));
            const MembershipRule rule =
                MakeMembershipRule(DistanceKind::Euclidean, static_cast<std::uint8_t>(m));
            PowerTable table;
            table.Prepare(rule, centres, samples.size);
            RecordingSink sink(samples.size, centres.size());
            const FcmSweep with = FcmOutputSweep(samples, centres, rule, table,
                                                 Defuzzification::MaxMembership, true, 2, &sink);
            const FcmSweep without = FcmOutputSweep(samples, centres, rule, table,
                                                    Defuzzification::MaxMembership, true, 2);
            EXPECT_EQ(with.labels, without.labels);
            EXPECT_EQ(with.squares, without.squares);
            EXPECT_EQ(with.sums, without.sums);
            EXPECT_EQ(with.allSquares, without.allSquares);
            std::vector<double> expected(centres.size());
            for (std::size_t k = 0; k < samples.size; ++k) {
                ASSERT_EQ(sink.seen[k].load(), 1) << "sample " << k;
                SampleMemberships(samples.bgrx + 4 * k, centres, rule, expected.data());
                for (std::size_t j = 0; j < centres.size(); ++j) {
                    ASSERT_EQ(sink.rows[k * centres.size() + j], expected[j])
                        << "sample " << k << ", cluster " << j + 1;
                }
                ASSERT_EQ(Defuzzify(sink.rows.data() + k * centres.size(), centres.size(),
                                    Defuzzification::MaxMembership),
                          with.labels[k]);
            }
        }
    }
}

} // namespace
