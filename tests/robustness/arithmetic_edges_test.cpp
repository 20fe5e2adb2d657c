// The engine at the edges of its arithmetic: pass limits at both ends of the 32-bit range, the
// stop rule's c x min-distance product wrapping as 32-bit arithmetic does, distances from
// centres far outside 0..255 computed exactly, enumeration values far outside their range
// refused before any work, and thread counts far beyond the cores.

#include "fcm.h"
#include "fcm_kernel.h"
#include "hcm.h"
#include "parallel.h"
#include "picture.h"
#include "random_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

// 16 x 16 pixels over the colour cube: enough colours that centres keep moving for a while.
PixelBuffer Gradient() {
    PixelBuffer pixels(16, 16);
    for (std::int32_t y = 0; y < 16; ++y) {
        for (std::int32_t x = 0; x < 16; ++x) {
            std::uint8_t* p = pixels.Pixel(static_cast<std::size_t>(y * 16 + x));
            p[0] = static_cast<std::uint8_t>(x * 17);
            p[1] = static_cast<std::uint8_t>(y * 17);
            p[2] = static_cast<std::uint8_t>((x * y) % 256);
        }
    }
    return pixels;
}

struct Run {
    std::int32_t passes = 0;
    ClusterCentres centres;
};

Run Fcm(std::uint8_t c, std::int32_t maxIterations, std::int32_t minDistance) {
    RandomSource random(11);
    MemoryPictureBox display, workBox;
    DiscardLayers layers;
    EngineContext context{random, workBox, layers, 1};
    const FcmResult result =
        RunFcm(MemoryPicture(Gradient()), c, display, 2, maxIterations, minDistance, false,
               DistanceKind::Euclidean, Defuzzification::MaxMembership, CentreInit::RandomColours,
               context);
    return {result.passes, result.centres};
}

Run Hcm(std::uint8_t c, std::int32_t maxIterations, std::int32_t minDistance) {
    RandomSource random(11);
    MemoryPictureBox display, workBox;
    DiscardLayers layers;
    EngineContext context{random, workBox, layers, 1};
    const HcmResult result =
        RunHcm(MemoryPicture(Gradient()), c, display, maxIterations, minDistance, false, context);
    return {result.passes, result.centres};
}

// ---- pass limits and the stop rule ----------------------------------------------------------

constexpr int kEveryPass = -1;  // the stop rule never holds: every allowed pass runs
constexpr int kUntilStill = -2; // c x d is 0: FCM ends after the first pass that moves no centre
constexpr int kEndsEarly = -3;  // a huge limit, ended by the distance after a few passes

struct StopCase {
    const char* name;
    int c;
    std::int32_t maxIterations;
    std::int32_t minDistance;
    int hcmPasses;
    int fcmPasses;
};

class StopRuleTest : public ::testing::TestWithParam<StopCase> {};

// What a fuzzy run whose c x d is 0 gives, worked out from runs that never stop early: with
// d = -1 the product is negative, and no shift (a sum of squares) is at most that. Such a run
// limited to k passes ends with the centres after pass k, so the runs limited to k - 1 and k
// passes give the centres before and after pass k. Pass 1's shift would need the initial
// centres; but a pass depends on the centres alone, so when pass 2 moves a centre, pass 1 moved
// one too.
void ExpectFcmUntilStill(const Run& run, std::uint8_t c, std::int32_t maxIterations) {
    ClusterCentres before = Fcm(c, 1, -1).centres;
    ClusterCentres after = Fcm(c, 2, -1).centres;
    ASSERT_NE(after, before) << "pass 2 moves no centre: pass 1 may have stopped the run";
    std::int32_t passes = 2;
    while (passes < maxIterations && after != before) {
        ++passes;
        before = after;
        after = Fcm(c, passes, -1).centres;
    }
    EXPECT_EQ(run.passes, passes);
    EXPECT_EQ(run.centres, after);
}

void ExpectPasses(const Run& run, const StopCase& p, int expected) {
    switch (expected) {
    case kUntilStill:
        ExpectFcmUntilStill(run, static_cast<std::uint8_t>(p.c), p.maxIterations);
        break;
    case kEveryPass:
        EXPECT_EQ(run.passes, p.maxIterations);
        break;
    case kEndsEarly:
        EXPECT_GE(run.passes, 1);
        EXPECT_LT(run.passes, 1000);
        break;
    default:
        EXPECT_EQ(run.passes, expected);
    }
    EXPECT_EQ(run.centres.size(), static_cast<std::size_t>(p.c));
}

TEST_P(StopRuleTest, HardCMeans) {
    const StopCase& p = GetParam();
    ExpectPasses(Hcm(static_cast<std::uint8_t>(p.c), p.maxIterations, p.minDistance), p,
                 p.hcmPasses);
}

TEST_P(StopRuleTest, FuzzyCMeans) {
    const StopCase& p = GetParam();
    ExpectPasses(Fcm(static_cast<std::uint8_t>(p.c), p.maxIterations, p.minDistance), p,
                 p.fcmPasses);
}

// HCM stops when D < c x d, FCM when c x d >= g; the product is taken modulo 2^32 as a signed
// value. A product of 0 stops HCM never and FCM only once the centres stand still.
INSTANTIATE_TEST_SUITE_P(
    Limits, StopRuleTest,
    ::testing::Values(
        // 1 or less: exactly one pass, whatever the distance.
        StopCase{"IterationsMinimum", 3, kMin, -1, 1, 1},
        StopCase{"IterationsMinusOne", 3, -1, kMin, 1, 1},
        StopCase{"IterationsZero", 3, 0, 0, 1, 1},
        // The largest limit with a distance that ends the run: it must end, early.
        StopCase{"IterationsMaximumDistance3", 3, kMax, 3, kEndsEarly, kEndsEarly},
        // 3 x 715827882 = 2147483646: larger than any shift, so one pass.
        StopCase{"IterationsMaximumHugeDistance", 3, kMax, 715827882, 1, 1},
        // 1 x (2^31 - 1): no overflow, one pass.
        StopCase{"OneClusterLargestDistance", 1, 7, kMax, 1, 1},
        // 2 x (2^31 - 1) = 2^32 - 2, which is -2: never reached.
        StopCase{"TwoClustersLargestDistance", 2, 7, kMax, kEveryPass, kEveryPass},
        // 3 x 2^30 = 3 x 2^30 - 2^32 = -2^30.
        StopCase{"ProductWrapsNegative", 3, 6, 1 << 30, kEveryPass, kEveryPass},
        // 4 x 2^30 = 2^32, which is 0.
        StopCase{"ProductWrapsToZero", 4, 6, 1 << 30, kEveryPass, kUntilStill},
        // 5 x 2^30 = 2^32 + 2^30, which is 2^30: positive again, one pass.
        StopCase{"ProductWrapsPositive", 5, 6, 1 << 30, 1, 1},
        // 255 x -2^31 = -2^31 (255 is odd); 2 x -2^31 = 0.
        StopCase{"SmallestDistance255Clusters", 255, 4, kMin, kEveryPass, kEveryPass},
        StopCase{"SmallestDistanceTwoClusters", 2, 6, kMin, kEveryPass, kUntilStill},
        // The same products of 0 with room to run: FCM's centres come to rest well before the
        // limit, and that pass ends the run.
        StopCase{"ProductWrapsToZeroUntilStill", 4, 300, 1 << 30, kEveryPass, kUntilStill},
        StopCase{"SmallestDistanceUntilStill", 2, 300, kMin, kEveryPass, kUntilStill}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- distances from centres outside 0..255 --------------------------------------------------

struct FarCase {
    const char* name;
    DistanceKind kind;
    std::uint8_t m;
    std::int32_t sample[3]; // B, G, R
    ClusterCentres centres;
};

// d(x, v) as defined, in 64-bit integers.
double Distance(DistanceKind kind, const std::int32_t* x, const Centre& v) {
    const std::int64_t d[3] = {std::int64_t{x[0]} - v.blue, std::int64_t{x[1]} - v.green,
                               std::int64_t{x[2]} - v.red};
    switch (kind) {
    case DistanceKind::Euclidean:
        return static_cast<double>(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    case DistanceKind::CityBlock:
        return static_cast<double>(std::llabs(d[0]) + std::llabs(d[1]) + std::llabs(d[2]));
    case DistanceKind::ChessBoard:
        return static_cast<double>(
            std::max({std::llabs(d[0]), std::llabs(d[1]), std::llabs(d[2])}));
    }
    return 0.0;
}

class FarCentreTest : public ::testing::TestWithParam<FarCase> {};

// U(j) = 1 / (1 + sum over l != j of (d_j / d_l)^q), q = 2 / (m - 1), no distance 0 here.
TEST_P(FarCentreTest, MembershipsUseTheExactDistances) {
    const FarCase& p = GetParam();
    const std::size_t c = p.centres.size();
    const double q = 2.0 / (static_cast<int>(p.m) - 1);
    const std::uint8_t bgr[3] = {static_cast<std::uint8_t>(p.sample[0]),
                                 static_cast<std::uint8_t>(p.sample[1]),
                                 static_cast<std::uint8_t>(p.sample[2])};
    std::vector<double> actual(c);
    SampleMemberships(bgr, p.centres, MakeMembershipRule(p.kind, p.m), actual.data());
    for (std::size_t j = 0; j < c; ++j) {
        const double dj = Distance(p.kind, p.sample, p.centres[j]);
        double u = 1.0;
        for (std::size_t l = 0; l < c; ++l) {
            if (l != j) {
                u += std::pow(dj / Distance(p.kind, p.sample, p.centres[l]), q);
            }
        }
        EXPECT_NEAR(actual[j], 1.0 / u, 1e-12 / u) << "cluster " << j + 1;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Centres, FarCentreTest,
    ::testing::Values(
        // Worked out: city block 300 and 150, ratio 2, q = 2: U = 1/5 and 4/5.
        FarCase{"CityBlockBelowZero",
                DistanceKind::CityBlock,
                2,
                {0, 0, 0},
                {Centre{-100, -100, -100}, Centre{50, 50, 50}}},
        // Chess board 100 and 50: the same 1/5 and 4/5.
        FarCase{"ChessBoardBelowZero",
                DistanceKind::ChessBoard,
                2,
                {0, 0, 0},
                {Centre{-100, -100, -100}, Centre{50, 50, 50}}},
        // Squared 30000 and 7500, ratio 4: U = 1/17 and 16/17.
        FarCase{"EuclideanBelowZero",
                DistanceKind::Euclidean,
                2,
                {0, 0, 0},
                {Centre{-100, -100, -100}, Centre{50, 50, 50}}},
        // Differences past any table of -255..255: 2^20 - 255 and more.
        FarCase{"CityBlockFarAbove",
                DistanceKind::CityBlock,
                3,
                {255, 255, 255},
                {Centre{1 << 20, 255, 255}, Centre{255, 255, 0}, Centre{-(1 << 20), 0, 7}}},
        FarCase{"ChessBoardFarAbove",
                DistanceKind::ChessBoard,
                2,
                {255, 0, 128},
                {Centre{1 << 20, 255, 255}, Centre{300, 0, -400}, Centre{255, 1, 128}}},
        FarCase{"EuclideanFarBothWays",
                DistanceKind::Euclidean,
                0,
                {9, 200, 31},
                {Centre{-(1 << 20), 1 << 20, 0}, Centre{9, 200, 30}, Centre{600, -600, 600}}}),
    [](const auto& info) { return std::string(info.param.name); });

// A whole run from centres at the bound the engine accepts, in every distance: it completes,
// the validity is a number and the centres come back to the colours' range after a pass.
TEST(FarCentres, RunFromTheOutermostCentresComesBackIntoRange) {
    const std::int32_t far = 1 << 20;
    const ClusterCentres start{Centre{-far, -far, -far}, Centre{far, far, far},
                               Centre{far, -far, 128}};
    for (const DistanceKind kind :
         {DistanceKind::Euclidean, DistanceKind::CityBlock, DistanceKind::ChessBoard}) {
        RandomSource random(3);
        MemoryPictureBox display, workBox;
        DiscardLayers layers;
        EngineContext context{random, workBox, layers, 1};
        const FcmResult result =
            RunFcm(MemoryPicture(Gradient()), 3, display, 2, 5, 0, false, kind,
                   Defuzzification::WeightedIndex, CentreInit::RandomColours, context, &start);
        EXPECT_TRUE(std::isfinite(result.validity));
        for (const Centre& centre : result.centres) {
            for (const std::int32_t channel : {centre.blue, centre.green, centre.red}) {
                EXPECT_GE(channel, 0);
                EXPECT_LE(channel, 255);
            }
        }
    }
}

// ---- enumeration values at the ends of the 32-bit range ---------------------------------------

TEST(Enumerations, ValuesAtTheEndsOfTheRangeAreRefusedBeforeAnyWork) {
    struct Case {
        std::int32_t distance, defuzzification, init;
    };
    for (const Case& p : {Case{kMin, 0, 0}, Case{kMax, 0, 0}, Case{0, kMin, 0}, Case{0, kMax, 0},
                          Case{0, 0, kMin}, Case{0, 0, kMax}}) {
        RandomSource random(1);
        MemoryPictureBox display, workBox;
        struct Counting final : LayerFolder {
            void SaveLayer(const PictureBox&, const std::string&) override { ++saved; }
            int saved = 0;
        } layers;
        EngineContext context{random, workBox, layers, 1};
        try {
            FcmSegment(MemoryPicture(Gradient()), 2, display, 2, 3, 0, false,
                       static_cast<DistanceKind>(p.distance),
                       static_cast<Defuzzification>(p.defuzzification),
                       static_cast<CentreInit>(p.init), context);
            ADD_FAILURE() << "accepted " << p.distance << ", " << p.defuzzification << ", "
                          << p.init;
        } catch (const std::invalid_argument& refusal) {
            // The message names the value refused.
            const std::string value = std::to_string(p.distance != 0          ? p.distance
                                                     : p.defuzzification != 0 ? p.defuzzification
                                                                              : p.init);
            EXPECT_NE(std::string(refusal.what()).find(value), std::string::npos) << refusal.what();
        }
        EXPECT_EQ(layers.saved, 0);
        EXPECT_EQ(display.RefreshCount(), 0);
        EXPECT_EQ(workBox.RefreshCount(), 0);
    }
}

} // namespace

namespace {

// Any request, up to the largest the tool accepts, gets at most one worker per core, as a
// request of 0 does: more would only add stacks and buffers, so a run asking for 1024 threads
// needs the memory of one asking for 0.
TEST(ThreadCount, NeverMoreWorkersThanCores) {
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    EXPECT_EQ(WorkerCount(0), cores);
    EXPECT_EQ(WorkerCount(1), 1u);
    EXPECT_EQ(WorkerCount(cores), cores);
    for (const unsigned requested : {cores + 1, 2 * cores, 1024u, 1u << 31}) {
        EXPECT_EQ(WorkerCount(requested), cores) << requested;
    }
}

} // namespace
