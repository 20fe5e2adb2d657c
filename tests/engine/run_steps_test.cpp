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
