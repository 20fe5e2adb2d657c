// Hard c-means: the passes, the stop rule, painting and layers, checked against a literal
// re-statement of the algorithm.
#include "fakes.h"
#include "hcm.h"
#include "rounding.h"
#include "sample_set.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

namespace {

// One red-only pixel row, for cases worked out by hand.
PixelBuffer RedRow(std::initializer_list<int> reds) {
    std::vector<Rgb> colours;
    for (const int red : reds) {
        colours.push_back(Rgb{red, 0, 0});
    }
    return MakePixels(static_cast<std::int32_t>(colours.size()), 1,
                      [&](int x, int) { return colours[static_cast<std::size_t>(x)]; });
}

ClusterCentres RedCentres(std::initializer_list<int> reds) {
    ClusterCentres centres;
    for (const int red : reds) {
        centres.push_back(Centre{0, 0, red});
    }
    return centres;
}

// A plain, unoptimised hard c-means: every pixel, 32-bit squared distances, 64-bit sums. `painted`
// receives the pixels painted with the last pass's labels.
HcmResult LiteralHcm(const PixelBuffer& pixels, int c, ClusterCentres current, int maxIterations,
                     int minDistance, PixelBuffer* painted = nullptr) {
    ClusterCentres next(static_cast<std::size_t>(c));
    std::vector<std::uint8_t> labels(pixels.PixelCount());
    int t = 0;
    for (;;) {
        ++t;
        std::vector<long long> sums(static_cast<std::size_t>(c) * 3, 0), counts(c, 0);
        for (std::size_t k = 0; k < pixels.PixelCount(); ++k) {
            const Rgb x = ColourOf(pixels, k);
            int best = 1000000000, label = 0;
            for (int m = 0; m < c; ++m) {
                const Centre& v = current[static_cast<std::size_t>(m)];
                const int d = (x.blue - v.blue) * (x.blue - v.blue) +
                              (x.green - v.green) * (x.green - v.green) +
                              (x.red - v.red) * (x.red - v.red);
                if (d < best) {
                    best = d;
                    label = m;
                }
            }
            labels[k] = static_cast<std::uint8_t>(label + 1);
            sums[label * 3] += x.blue;
            sums[label * 3 + 1] += x.green;
            sums[label * 3 + 2] += x.red;
            ++counts[label];
        }
        double total = 0;
        for (int k = 0; k < c; ++k) {
            Centre& n = next[static_cast<std::size_t>(k)];
            if (counts[k] != 0) {
                n = Centre{static_cast<int>(sums[k * 3] / counts[k]),
                           static_cast<int>(sums[k * 3 + 1] / counts[k]),
                           static_cast<int>(sums[k * 3 + 2] / counts[k])};
            }
            Centre& v = current[static_cast<std::size_t>(k)];
            total = std::nearbyint(total + std::pow(double(v.red - n.red), 2) +
                                   std::pow(double(v.green - n.green), 2) +
                                   std::pow(double(v.blue - n.blue), 2));
            v = n;
        }
        if (static_cast<long long>(total) < WrappingProduct32(c, minDistance) ||
            t >= maxIterations) {
            if (painted != nullptr) {
                *painted = pixels;
                PaintClusters(*painted, labels, next);
            }
            return HcmResult{next, t};
        }
    }
}

ClusterCentres DrawnCentres(std::uint64_t seed, int c) {
    const std::vector<float> draws = Draws(seed, static_cast<std::size_t>(3 * c));
    ClusterCentres centres;
    for (int i = 0; i < c; ++i) {
        // Red, green, blue: the order of the draws.
        centres.push_back(Centre{RoundHalfEven(draws[3 * i + 2] * 255.0),
                                 RoundHalfEven(draws[3 * i + 1] * 255.0),
                                 RoundHalfEven(draws[3 * i] * 255.0)});
    }
    return centres;
}

struct LiteralCase {
    const char* name;
    std::int32_t width;
    std::int32_t height;
    int palette; // colours in the picture; 0: (nearly) all distinct
    int clusters;
    int maxIterations;
    int minDistance;
    std::uint64_t seed;
};

class HcmLiteralTest : public ::testing::TestWithParam<LiteralCase> {};

// The random start, the passes (through the distinct colours when there are few, every pixel
// otherwise), the stop rule and the layer names all match the plain run.
TEST_P(HcmLiteralTest, MatchesThePlainRun) {
    const auto& p = GetParam();
    const PixelBuffer pixels = RandomPixels(p.width, p.height, 11, p.palette);
    const MemoryPicture picture(pixels);
    PixelBuffer painted;
    const HcmResult expected = LiteralHcm(pixels, p.clusters, DrawnCentres(p.seed, p.clusters),
                                          p.maxIterations, p.minDistance, &painted);
    for (const unsigned threads : {1u, 2u}) {
        TestContext test(p.seed, threads);
        MemoryPictureBox display;
        const HcmResult result = RunHcm(picture, static_cast<std::uint8_t>(p.clusters), display,
                                        p.maxIterations, p.minDistance, false, test.context);
        EXPECT_EQ(result.centres, expected.centres) << threads << " threads";
        EXPECT_EQ(result.passes, expected.passes) << threads << " threads";
        // Layer names continue the draws after the 3c of the start.
        const std::vector<float> draws = Draws(p.seed, static_cast<std::size_t>(4 * p.clusters));
        ASSERT_EQ(test.layers.names.size(), static_cast<std::size_t>(p.clusters));
        for (int j = 0; j < p.clusters; ++j) {
            EXPECT_EQ(test.layers.names[static_cast<std::size_t>(j)],
                      LayerFileName(draws[static_cast<std::size_t>(3 * p.clusters + j)]));
        }
        EXPECT_EQ(display.Image(), painted) << threads << " threads";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, HcmLiteralTest,
    ::testing::Values(LiteralCase{"FewColoursThreeClusters", 120, 90, 12, 3, 20, 0, 1},
                      LiteralCase{"FewColoursConverges", 120, 90, 40, 5, 50, 2, 2},
                      LiteralCase{"AllDistinct", 160, 100, 0, 4, 8, 1, 3},
                      LiteralCase{"AllDistinctManyClusters", 80, 60, 0, 17, 6, 0, 4},
                      LiteralCase{"OneCluster", 50, 40, 0, 1, 9, 0, 5}),
    [](const auto& info) { return std::string(info.param.name); });

struct HandCase {
    const char* name;
    PixelBuffer pixels;
    ClusterCentres start;
    int maxIterations;
    int minDistance;
    ClusterCentres centres;
    int passes;
};

class HcmByHandTest : public ::testing::TestWithParam<HandCase> {};

TEST_P(HcmByHandTest, GivesTheWorkedOutCentres) {
    const auto& p = GetParam();
    TestContext test;
    MemoryPictureBox display;
    const HcmResult result =
        RunHcm(MemoryPicture(p.pixels), static_cast<std::uint8_t>(p.start.size()), display,
               p.maxIterations, p.minDistance, false, test.context, &p.start);
    EXPECT_EQ(result.centres, p.centres);
    EXPECT_EQ(result.passes, p.passes);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HcmByHandTest,
    ::testing::Values(
        // c = 1: red (10 + 11 + 13) / 3 = 11, green 1 / 3 = 0, blue 763 / 3 = 254, remainders
        // dropped; the second pass moves it by D = 0 < 1 x 1.
        HandCase{"OneClusterIntegerMean",
                 MakePixels(3, 1, {Rgb{10, 0, 255}, Rgb{11, 0, 254}, Rgb{13, 1, 254}}),
                 {Centre{0, 0, 0}},
                 20,
                 1,
                 {Centre{254, 0, 11}},
                 2},
        // Minimum distance 0 (or less) is never beaten: all 20 passes run.
        HandCase{"ZeroDistanceRunsAllPasses",
                 MakePixels(3, 1, {Rgb{10, 0, 255}, Rgb{11, 0, 254}, Rgb{13, 1, 254}}),
                 {Centre{0, 0, 0}},
                 20,
                 0,
                 {Centre{254, 0, 11}},
                 20},
        HandCase{"NegativeDistanceRunsAllPasses",
                 RedRow({10, 20}),
                 {Centre{}},
                 7,
                 -5,
                 RedCentres({15}),
                 7},
        HandCase{"ZeroIterationsOnePass", RedRow({10, 20}), {Centre{}}, 0, 0, RedCentres({15}), 1},
        HandCase{
            "NegativeIterationsOnePass", RedRow({10, 20}), {Centre{}}, -3, 0, RedCentres({15}), 1},
        // 4 x 2^30 wraps to 0 in 32 bits, which D = 0 never undercuts; 1 x 2^30 does stop.
        HandCase{"WrappedThresholdNeverStops", RedRow({10, 20}), RedCentres({0, 0, 0, 0}), 6,
                 1 << 30, RedCentres({15, 0, 0, 0}), 6},
        HandCase{"LargeThresholdStops", RedRow({10, 20}), RedCentres({0}), 6, 1 << 30,
                 RedCentres({15}), 1},
        // Equal centres: the lower number takes every pixel, the other has none and jumps to
        // black in the first pass.
        HandCase{"EmptyClusterJumpsToBlack", RedRow({100, 110}), RedCentres({90, 90}), 1, 0,
                 RedCentres({105, 0}), 1},
        // Pass 1 (centres 0, 40, 80): 20 is as near 0 as 40 and goes to cluster 1; 60 is as
        // near 40 as 80 and goes to cluster 2; 24 to 2; 70 to 3. Centres 20, 42, 70, D = 504.
        // Pass 2: 24 and 20s go to 1, 60 and 70 to 3; cluster 2 is empty and keeps 42.
        // Centres 84 / 4 = 21, 42, 65, D = 26. Pass 3 moves nothing: D = 0 < 3 x 1.
        HandCase{"EmptyClusterKeepsItsLastMean", RedRow({20, 20, 20, 24, 60, 70}),
                 RedCentres({0, 40, 80}), 20, 1, RedCentres({21, 42, 65}), 3}),
    [](const auto& info) { return std::string(info.param.name); });

// 9 million pixels of 255 sum to 2,295,000,000, past the 32-bit range: the means stay exact.
TEST(HcmLarge, SumsPastThirtyTwoBitsKeepTheMean) {
    const PixelBuffer pixels = MakePixels(3000, 3000, [](int x, int) {
        return Rgb{255, x == 0 ? 254 : 255, 250};
    });
    TestContext test;
    DiscardLayers discard;
    EngineContext context{test.random, test.workBox, discard, 2};
    MemoryPictureBox display;
    const ClusterCentres start{Centre{0, 0, 0}};
    const HcmResult result = RunHcm(MemoryPicture(pixels), 1, display, 3, 1, true, context, &start);
    // Green: (8,997,000 x 255 + 3000 x 254) / 9,000,000 = 254.9997, truncated to 254.
    EXPECT_EQ(result.centres, (ClusterCentres{Centre{250, 254, 255}}));
}

class HcmOutputTest : public ::testing::Test {
  protected:
    const PixelBuffer pixels =
        MakePixels(2, 2, {Rgb{250, 0, 0}, Rgb{0, 0, 250}, Rgb{250, 0, 0}, Rgb{0, 0, 240}}, 0x5A);
    const MemoryPicture picture{pixels};
    const ClusterCentres start{Centre{0, 0, 255}, Centre{255, 0, 0}};
    TestContext test;
    MemoryPictureBox display;
};

TEST_F(HcmOutputTest, PaintsTheDisplayKeepingTheFourthByte) {
    const HcmResult result = RunHcm(picture, 2, display, 5, 1, false, test.context, &start);
    EXPECT_EQ(result.centres, (ClusterCentres{Centre{0, 0, 250}, Centre{245, 0, 0}}));
    EXPECT_EQ(
        display.Image(),
        MakePixels(2, 2, {Rgb{250, 0, 0}, Rgb{0, 0, 245}, Rgb{250, 0, 0}, Rgb{0, 0, 245}}, 0x5A));
    // Layers compare with the painted colours and show the source's own.
    ASSERT_EQ(test.layers.images.size(), 2u);
    EXPECT_EQ(
        test.layers.images[1],
        MakePixels(2, 2, {Rgb{255, 255, 255}, Rgb{0, 0, 250}, Rgb{255, 255, 255}, Rgb{0, 0, 240}}));
}

TEST_F(HcmOutputTest, SuppressedPaintingLeavesTheDisplayAndStillWritesLayers) {
    HcmSegment(picture, 2, display, 5, 1, -1, test.context);
    EXPECT_EQ(display.RefreshCount(), 0);
    EXPECT_EQ(display.Image(), PixelBuffer{});
    ASSERT_EQ(test.layers.images.size(), 2u);
    // Unpainted, the working pixels equal a centre only where the pixel's own colour does.
    RunHcm(picture, 2, display, 5, 1, true, test.context, &start);
    ASSERT_EQ(test.layers.images.size(), 4u);
    EXPECT_EQ(test.layers.images[2], MakePixels(2, 2, [&](int x, int y) {
                  return x == 0 ? Rgb{250, 0, 0} : Rgb{255, 255, 255};
                  (void)y;
              }));
    EXPECT_EQ(test.layers.images[3], MakePixels(2, 2, [](int, int) { return Rgb{255, 255, 255}; }));
}

TEST_F(HcmOutputTest, FailingSaveEndsTheCallAfterPaintingAndEarlierFiles) {
    FailingLayers failing(1);
    EngineContext context{test.random, test.workBox, failing, 1};
    EXPECT_THROW(RunHcm(picture, 2, display, 5, 1, false, context, &start), std::runtime_error);
    EXPECT_EQ(failing.names.size(), 1u);
    EXPECT_EQ(display.RefreshCount(), 1);
}

TEST_F(HcmOutputTest, RefusesWhatCannotBeClustered) {
    EXPECT_THROW(HcmSegment(picture, 0, display, 5, 1, 0, test.context), std::invalid_argument);
    const ClusterCentres three(3);
    EXPECT_THROW(RunHcm(picture, 2, display, 5, 1, false, test.context, &three),
                 std::invalid_argument);
    const ClusterCentres outside{Centre{0, 0, 0}, Centre{0, 256, 0}};
    EXPECT_THROW(RunHcm(picture, 2, display, 5, 1, false, test.context, &outside),
                 std::invalid_argument);
    EXPECT_THROW(HcmSegment(MemoryPicture(PixelBuffer(0, 3)), 2, display, 5, 1, 0, test.context),
                 std::invalid_argument);
    EXPECT_TRUE(test.layers.names.empty());
}

} // namespace
