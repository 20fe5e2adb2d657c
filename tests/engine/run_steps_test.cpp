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

} // namespace
