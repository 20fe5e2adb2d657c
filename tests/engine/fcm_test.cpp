// Fuzzy c-means: the whole run against a literal re-statement, and the edge cases of the
// initialisation, the passes, defuzzification, validity and output.
#include "colour_histogram.h"
#include "fakes.h"
#include "fcm.h"
#include "fcm_init.h"
#include "fcm_kernel.h"
#include "reference_fcm.h"
#include "sample_set.h"
#include "thumbnail.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <stdexcept>
#include <tuple>
#include <utility>

namespace {

struct Outcome {
    FcmResult result;
    PixelBuffer display;
    std::vector<std::string> layerNames;
    std::vector<PixelBuffer> layers;
};

Outcome RunOn(const PixelBuffer& pixels, int c, int m, int maxIterations, int minDistance,
              bool distinct, DistanceKind distance, Defuzzification defuzzification,
              CentreInit init, const ClusterCentres* start = nullptr, unsigned threads = 1,
              std::uint64_t seed = 7) {
    TestContext test(seed, threads);
    MemoryPictureBox display;
    Outcome run;
    run.result = RunFcm(MemoryPicture(pixels), static_cast<std::uint8_t>(c), display,
                        static_cast<std::uint8_t>(m), maxIterations, minDistance, distinct,
                        distance, defuzzification, init, test.context, start);
    run.display = display.Image();
    run.layerNames = test.layers.names;
    run.layers = test.layers.images;
    return run;
}

// ---- against the reference run ------------------------------------------------------------

using LiteralParam = std::tuple<DistanceKind, Defuzzification, bool, int, int>;

class FcmLiteralTest : public ::testing::TestWithParam<LiteralParam> {};

// Mean +- sigma centres need no randomness, so centres, passes, validity and every painted
// pixel can be compared with the slow reference run: a picture of a few colours (clustered
// through its histogram) and one of nearly all-distinct colours (clustered pixel by pixel).
TEST_P(FcmLiteralTest, MatchesTheReferenceRun) {
    const auto [distance, defuzzification, distinct, m, palette] = GetParam();
    const PixelBuffer pixels =
        RandomPixels(23, 17, 41 + static_cast<std::uint32_t>(palette), palette);
    const int c = 4;
    const ReferenceRun expected = ReferenceFcm(pixels, c, m, 12, 0, distinct, distance,
                                               defuzzification, ReferenceMeanStd(pixels, c));
    const Outcome actual =
        RunOn(pixels, c, m, 12, 0, distinct, distance, defuzzification, CentreInit::MeanStdSpread);
    EXPECT_EQ(actual.result.centres, expected.centres);
    EXPECT_EQ(actual.result.passes, expected.passes);
    EXPECT_NEAR(actual.result.validity, expected.validity, 1e-12);
    EXPECT_EQ(actual.display, expected.painted);
    ASSERT_EQ(actual.layers.size(), static_cast<std::size_t>(c));
}

INSTANTIATE_TEST_SUITE_P(
    AllOptions, FcmLiteralTest,
    ::testing::Combine(::testing::Values(DistanceKind::Euclidean, DistanceKind::CityBlock,
                                         DistanceKind::ChessBoard),
                       ::testing::Values(Defuzzification::MaxMembership,
                                         Defuzzification::HalfCumulative,
                                         Defuzzification::WeightedIndex),
                       ::testing::Bool(), ::testing::Values(0, 2, 3, 7), ::testing::Values(9, 0)),
    [](const auto& info) {
        const LiteralParam& p = info.param;
        return "Distance" + std::to_string(static_cast<int>(std::get<0>(p))) + "Defuzzify" +
               std::to_string(static_cast<int>(std::get<1>(p))) +
               (std::get<2>(p) ? "Colours" : "Pixels") + "M" + std::to_string(std::get<3>(p)) +
               (std::get<4>(p) != 0 ? "FewColours" : "AllColours");
    });

// Centres below 0 and above 255 from mean +- sigma: a dark picture with a few bright pixels.
TEST(FcmLiteral, AcceptsCentresOutsideTheChannelRange) {
    const PixelBuffer pixels = MakePixels(10, 6, [](int x, int y) {
        return (x + y) % 9 == 0 ? Rgb{255, 250, 240} : Rgb{x * 2, y, 3};
    });
    const ClusterCentres start = ReferenceMeanStd(pixels, 5);
    ASSERT_LT(start[0].red, 0);
    for (const auto distance :
         {DistanceKind::Euclidean, DistanceKind::CityBlock, DistanceKind::ChessBoard}) {
        const ReferenceRun expected = ReferenceFcm(pixels, 5, 2, 20, 1, false, distance,
                                                   Defuzzification::MaxMembership, start);
        const Outcome actual = RunOn(pixels, 5, 2, 20, 1, false, distance,
                                     Defuzzification::MaxMembership, CentreInit::MeanStdSpread);
        EXPECT_EQ(actual.result.centres, expected.centres);
        EXPECT_EQ(actual.result.passes, expected.passes);
        EXPECT_NEAR(actual.result.validity, expected.validity, 1e-12);
        EXPECT_EQ(actual.display, expected.painted);
    }
}

// ---- initialisation -------------------------------------------------------------------------

TEST(MeanStdSpread, WorkedExample) {
    // Nine black pixels and one grey 255: mean 25.5 rounds to 26; squares 9 x 26^2 + 229^2 =
    // 58525, sigma = sqrt(5852.5) = 76.50; centres 26 -+ sigma / 2 = -12.25 and 64.25.
    const PixelBuffer pixels = MakePixels(5, 2, [](int x, int y) {
        return x == 4 && y == 1 ? Rgb{255, 255, 255} : Rgb{0, 0, 0};
    });
    EXPECT_EQ(MeanStdSpreadCentres(pixels, nullptr, 2),
              (ClusterCentres{Centre{-12, -12, -12}, Centre{64, 64, 64}}));
    const auto histogram = BuildColourHistogram(pixels);
    EXPECT_EQ(MeanStdSpreadCentres(pixels, &*histogram, 2),
              MeanStdSpreadCentres(pixels, nullptr, 2));
    // One cluster: the rounded mean colour; one colour: c copies of it.
    EXPECT_EQ(MeanStdSpreadCentres(pixels, nullptr, 1), (ClusterCentres{Centre{26, 26, 26}}));
    const PixelBuffer flat = MakePixels(3, 3, [](int, int) { return Rgb{7, 8, 9}; });
    EXPECT_EQ(MeanStdSpreadCentres(flat, nullptr, 3), ClusterCentres(3, Centre{9, 8, 7}));
}

// Channel sums of 9 million pixels pass the 32-bit range; the mean and sigma stay exact.
TEST(MeanStdSpread, LargePictureKeepsExactSums) {
    const PixelBuffer pixels = MakePixels(3000, 3000, [](int x, int) {
        return Rgb{255, x % 2 == 0 ? 255 : 253, 7};
    });
    // Green: mean 254, sigma 1, so the two centres sit at 254 -+ 0.5 -> 253.5 and 254.5, both
    // rounding to the even 254.
    EXPECT_EQ(MeanStdSpreadCentres(pixels, nullptr, 2),
              (ClusterCentres{Centre{7, 254, 255}, Centre{7, 254, 255}}));
    const auto histogram = BuildColourHistogram(pixels, SIZE_MAX, 2);
    EXPECT_EQ(MeanStdSpreadCentres(pixels, &*histogram, 3),
              MeanStdSpreadCentres(pixels, nullptr, 3));
}

class InitTest : public ::testing::Test {
  protected:
    // Every pixel's colour tells its position: red = 10 x + y, green = red + 1, blue = red + 2.
    const PixelBuffer pixels = MakePixels(7, 5, [](int x, int y) {
        return Rgb{10 * x + y, 10 * x + y + 1, 10 * x + y + 2};
    });
    const MemoryPicture picture{pixels};
    TestContext test{21};
    MemoryPictureBox display;

    ClusterCentres Init(CentreInit init, int c, const ColourHistogram* distinct = nullptr) {
        test.random.Reseed();
        return InitialCentres(init, static_cast<std::uint8_t>(c), picture, pixels, distinct,
                              distinct, display, test.context);
    }
};

TEST_F(InitTest, RandomColoursDrawRedGreenBlue) {
    const std::vector<float> draws = Draws(21, 6);
    auto channel = [&](int k) { return static_cast<int>(std::nearbyint(draws[k] * 255.0)); };
    EXPECT_EQ(Init(CentreInit::RandomColours, 2),
              (ClusterCentres{Centre{channel(2), channel(1), channel(0)},
                              Centre{channel(5), channel(4), channel(3)}}));
}

TEST_F(InitTest, RandomSamplesDrawRowThenColumnPerChannel) {
    const std::vector<float> draws = Draws(21, 24);
    // A draw rounding to H or W (one past the end) takes the last row or column.
    auto position = [&](int k, int size) {
        return std::min(static_cast<int>(std::nearbyint(draws[k] * double(size))), size - 1);
    };
    ClusterCentres expected;
    for (int i = 0; i < 4; ++i) {
        int channel[3];
        for (int ch = 0; ch < 3; ++ch) { // red, green, blue
            const int row = position(6 * i + 2 * ch, 5);
            const int column = position(6 * i + 2 * ch + 1, 7);
            channel[ch] = 10 * column + row + ch;
        }
        expected.push_back(Centre{channel[2], channel[1], channel[0]});
    }
    EXPECT_EQ(Init(CentreInit::RandomSamples, 4), expected);
}

TEST_F(InitTest, RandomSamplesNeverReachPastTheLastSample) {
    // Half of all draws round to 1 on a 1 x 1 picture, and to 2 with two distinct colours.
    const PixelBuffer one = MakePixels(1, 1, {Rgb{1, 2, 3}});
    const PixelBuffer two = MakePixels(2, 1, {Rgb{1, 2, 3}, Rgb{4, 5, 6}});
    const auto histogram = BuildColourHistogram(two);
    for (std::uint64_t seed = 1; seed <= 20; ++seed) {
        TestContext t(seed);
        const ClusterCentres fromOne =
            InitialCentres(CentreInit::RandomSamples, 8, MemoryPicture(one), one, nullptr, nullptr,
                           display, t.context);
        EXPECT_EQ(fromOne, ClusterCentres(8, Centre{3, 2, 1}));
        const ClusterCentres fromTwo =
            InitialCentres(CentreInit::RandomSamples, 8, MemoryPicture(two), two, &*histogram,
                           &*histogram, display, t.context);
        for (const Centre& centre : fromTwo) {
            EXPECT_TRUE(centre.red == 1 || centre.red == 4) << centre.red;
            EXPECT_TRUE(centre.blue == 3 || centre.blue == 6) << centre.blue;
        }
    }
}

struct ThumbnailCase {
    std::int32_t side;
    std::int32_t thumbnail;
};

class ThumbnailSideTest : public ::testing::TestWithParam<ThumbnailCase> {};

TEST_P(ThumbnailSideTest, IsAQuarterRoundedHalfToEvenAndAtLeastOne) {
    EXPECT_EQ(ThumbnailSide(GetParam().side), GetParam().thumbnail);
}

INSTANTIATE_TEST_SUITE_P(Sides, ThumbnailSideTest,
                         ::testing::Values(ThumbnailCase{1, 1}, ThumbnailCase{2, 1},
                                           ThumbnailCase{3, 1}, ThumbnailCase{6, 2},
                                           ThumbnailCase{10, 2}, ThumbnailCase{14, 4},
                                           ThumbnailCase{18, 4}, ThumbnailCase{4000, 1000}));

TEST(ScaleToThumbnail, AveragesTheAreaEachPixelCovers) {
    // 7 x 4 -> 2 x 1, 3.5 source columns per thumbnail column: (0 + 10 + 20 + 30 / 2) / 3.5 =
    // 12.86 -> 13 and (30 / 2 + 40 + 50 + 60) / 3.5 = 47.14 -> 47; every row alike.
    const PixelBuffer pixels = MakePixels(
        7, 4,
        [](int x, int) {
            return Rgb{10 * x, 255 - 10 * x, 100};
        },
        0xEE);
    const PixelBuffer thumbnail = ScaleToThumbnail(pixels);
    EXPECT_EQ(thumbnail, MakePixels(2, 1, {Rgb{13, 242, 100}, Rgb{47, 208, 100}}));
    // Rows average too: 8 x 8 with a bright bottom half.
    const PixelBuffer halves = MakePixels(8, 8, [](int, int y) {
        return y < 4 ? Rgb{0, 0, 0} : Rgb{200, 100, 50};
    });
    EXPECT_EQ(ScaleToThumbnail(halves),
              MakePixels(2, 2, {Rgb{0, 0, 0}, Rgb{0, 0, 0}, Rgb{200, 100, 50}, Rgb{200, 100, 50}}));
    // Narrower than 4 pixels: one pixel, the mean of all.
    EXPECT_EQ(ScaleToThumbnail(MakePixels(3, 1, {Rgb{0, 0, 0}, Rgb{3, 3, 3}, Rgb{9, 9, 9}})),
              MakePixels(1, 1, {Rgb{4, 4, 4}}));
}

struct HcmInitCase {
    CentreInit init;
    std::int32_t hcmLayerWidth;
    std::int32_t hcmLayerHeight;
};

class HcmInitTest : public ::testing::TestWithParam<HcmInitCase> {};

// The hard c-means layers come first (their names drawn after its own reseed and 3c centre
// draws), then the fuzzy run's, all from one random sequence.
TEST_P(HcmInitTest, HardLayersComeFirst) {
    const PixelBuffer pixels = RandomPixels(22, 13, 3, 6);
    const int c = 3;
    const Outcome run = RunOn(pixels, c, 2, 10, 0, false, DistanceKind::Euclidean,
                              Defuzzification::MaxMembership, GetParam().init);
    const std::vector<float> draws = Draws(7, 5 * c);
    ASSERT_EQ(run.layerNames.size(), static_cast<std::size_t>(2 * c));
    for (int j = 0; j < 2 * c; ++j) {
        EXPECT_EQ(run.layerNames[static_cast<std::size_t>(j)],
                  LayerFileName(draws[static_cast<std::size_t>(3 * c + j)]));
        const PixelBuffer& layer = run.layers[static_cast<std::size_t>(j)];
        EXPECT_EQ(layer.width, j < c ? GetParam().hcmLayerWidth : 22);
        EXPECT_EQ(layer.height, j < c ? GetParam().hcmLayerHeight : 13);
    }
    // The display shows the fuzzy result only.
    for (std::size_t k = 0; k < pixels.PixelCount(); ++k) {
        EXPECT_NE(std::find(run.result.centres.begin(), run.result.centres.end(),
                            CentreOf(ColourOf(run.display, k))),
                  run.result.centres.end());
    }
}

INSTANTIATE_TEST_SUITE_P(Methods, HcmInitTest,
                         ::testing::Values(HcmInitCase{CentreInit::ThumbnailHcm, 6, 3},
                                           HcmInitCase{CentreInit::FullHcm, 22, 13}));

TEST(HcmInit, TinyPictureGetsAOnePixelThumbnail) {
    const PixelBuffer pixels = MakePixels(3, 2, [](int x, int y) { return Rgb{x * 50, y, 0}; });
    const Outcome run = RunOn(pixels, 2, 2, 5, 0, false, DistanceKind::Euclidean,
                              Defuzzification::MaxMembership, CentreInit::ThumbnailHcm);
    ASSERT_EQ(run.layers.size(), 4u);
    EXPECT_EQ(run.layers[0].width, 1);
    EXPECT_EQ(run.layers[0].height, 1);
}

// ---- the passes -----------------------------------------------------------------------------

const PixelBuffer& Mixed() {
    static const PixelBuffer pixels =
        MakePixels(4, 3,
                   {Rgb{200, 10, 10}, Rgb{190, 20, 5}, Rgb{10, 200, 30}, Rgb{0, 210, 20},
                    Rgb{20, 30, 220}, Rgb{15, 25, 200}, Rgb{200, 10, 10}, Rgb{128, 128, 128},
                    Rgb{100, 90, 68}, Rgb{0, 210, 20}, Rgb{255, 255, 255}, Rgb{0, 0, 0}});
    return pixels;
}

TEST(FcmPasses, OneClusterHasMembershipOneEverywhere) {
    const ClusterCentres start{Centre{0, 0, 0}};
    const Outcome pixels = RunOn(Mixed(), 1, 2, 20, 0, false, DistanceKind::Euclidean,
                                 Defuzzification::MaxMembership, CentreInit::RandomColours, &start);
    // The weighted mean after the first pass; the second moves it by 0 and ends the run.
    EXPECT_EQ(pixels.result.passes, 2);
    EXPECT_EQ(pixels.result.validity, 0.0); // P = 1, M = 1
    const Outcome colours =
        RunOn(Mixed(), 1, 2, 20, 0, true, DistanceKind::Euclidean, Defuzzification::MaxMembership,
              CentreInit::RandomColours, &start);
    EXPECT_EQ(colours.result.centres, pixels.result.centres);
    EXPECT_DOUBLE_EQ(colours.result.validity, 10.0 / 12.0 - 1.0); // p / N - 1, p = 10
    // The one layer holds the whole picture, fourth bytes 0.
    PixelBuffer whole = Mixed();
    for (std::size_t k = 0; k < whole.PixelCount(); ++k) {
        whole.Pixel(k)[3] = 0;
    }
    EXPECT_EQ(pixels.layers[0], whole);
    EXPECT_EQ(colours.layers[0], whole);
}

TEST(FcmPasses, OneColourGivesCMinusOne) {
    const PixelBuffer flat = MakePixels(5, 4, [](int, int) { return Rgb{60, 70, 80}; });
    for (const auto defuzzification :
         {Defuzzification::MaxMembership, Defuzzification::HalfCumulative,
          Defuzzification::WeightedIndex}) {
        const Outcome run = RunOn(flat, 3, 2, 20, 0, false, DistanceKind::CityBlock,
                                  defuzzification, CentreInit::MeanStdSpread);
        EXPECT_EQ(run.result.centres, ClusterCentres(3, Centre{80, 70, 60}));
        EXPECT_EQ(run.result.passes, 1);
        EXPECT_DOUBLE_EQ(run.result.validity, 2.0); // P = 3, M = 1
        EXPECT_EQ(run.display, flat);
    }
}

TEST(FcmPasses, IdenticalCentresStayIdentical) {
    const ClusterCentres start{Centre{50, 50, 50}, Centre{50, 50, 50}, Centre{200, 10, 10}};
    const Outcome run = RunOn(Mixed(), 3, 2, 15, 0, false, DistanceKind::Euclidean,
                              Defuzzification::MaxMembership, CentreInit::RandomColours, &start);
    EXPECT_EQ(run.result.centres[0], run.result.centres[1]);
    EXPECT_NE(run.result.centres[0], run.result.centres[2]);
    EXPECT_EQ(run.layers[0], run.layers[1]);
}

TEST(FcmPasses, ExponentZeroGivesTheMeanInOnePass) {
    const ClusterCentres start{Centre{0, 0, 0}, Centre{255, 0, 0}, Centre{0, 0, 255}};
    const Outcome run = RunOn(Mixed(), 3, 0, 1, 0, false, DistanceKind::ChessBoard,
                              Defuzzification::MaxMembership, CentreInit::RandomColours, &start);
    // Channel sums over the 12 pixels: red 1118, green 1188, blue 966; / 12 = 93.17, 99 and
    // 80.5, which goes to the even 80.
    EXPECT_EQ(run.result.centres, ClusterCentres(3, Centre{80, 99, 93}));
}

struct PassLimitCase {
    int maxIterations;
    int minDistance;
    int passes;
};

class PassLimitTest : public ::testing::TestWithParam<PassLimitCase> {};

TEST_P(PassLimitTest, StopsByTheRule) {
    const ClusterCentres start{Centre{0, 0, 0}, Centre{255, 255, 255}};
    const Outcome run = RunOn(Mixed(), 2, 2, GetParam().maxIterations, GetParam().minDistance,
                              false, DistanceKind::Euclidean, Defuzzification::MaxMembership,
                              CentreInit::RandomColours, &start);
    EXPECT_EQ(run.result.passes, GetParam().passes);
}

INSTANTIATE_TEST_SUITE_P(
    Limits, PassLimitTest,
    ::testing::Values(PassLimitCase{0, 0, 1}, PassLimitCase{-4, 0, 1}, PassLimitCase{1, 0, 1},
                      // Larger than any possible shift: one pass.
                      PassLimitCase{50, 1000000, 1},
                      // 2 x 2^31-1 wraps to -2 in 32 bits: never reached, all passes run.
                      PassLimitCase{9, 2147483647, 9}));

TEST(FcmPasses, PixelsAndColoursGiveTheSameCentres) {
    const PixelBuffer pixels = RandomPixels(40, 30, 8, 25);
    const ClusterCentres start{Centre{10, 10, 10}, Centre{100, 120, 140}, Centre{250, 200, 20}};
    for (const int m : {2, 3, 4}) {
        const Outcome a = RunOn(pixels, 3, m, 30, 0, false, DistanceKind::Euclidean,
                                Defuzzification::MaxMembership, CentreInit::RandomColours, &start);
        const Outcome b = RunOn(pixels, 3, m, 30, 0, true, DistanceKind::Euclidean,
                                Defuzzification::MaxMembership, CentreInit::RandomColours, &start);
        EXPECT_EQ(a.result.centres, b.result.centres) << m;
        EXPECT_EQ(a.result.passes, b.result.passes) << m;
        EXPECT_EQ(a.display, b.display) << m;
    }
}

// What a run clustered: the distinct colours, told apart by blue, green and red alone, or
// every pixel.
TEST(FcmPasses, SampleCountIgnoresTheFourthByte) {
    PixelBuffer pixels(3, 2);
    const std::uint8_t colours[6][4] = {{1, 2, 3, 0}, {1, 2, 3, 9},       {1, 2, 4, 0},
                                        {2, 1, 3, 0}, {255, 255, 255, 0}, {1, 2, 4, 255}};
    std::memcpy(pixels.bytes.data(), colours, sizeof colours);
    for (const bool distinct : {true, false}) {
        const Outcome run = RunOn(pixels, 2, 2, 3, 0, distinct, DistanceKind::Euclidean,
                                  Defuzzification::MaxMembership, CentreInit::RandomColours);
        EXPECT_EQ(run.result.samples, distinct ? 4 : 6) << distinct;
    }
}

// m = 1 is taken as its limit: crisp memberships, weighted means rounded.
TEST(FcmPasses, ExponentOneIsCrisp) {
    const PixelBuffer pixels =
        MakePixels(4, 1, {Rgb{10, 0, 0}, Rgb{20, 0, 0}, Rgb{200, 0, 0}, Rgb{210, 0, 0}});
    const ClusterCentres start{Centre{0, 0, 0}, Centre{0, 0, 100}, Centre{0, 0, 255}};
    // 10 and 20 go to centre 1, 200 and 210 to centre 3 (55 from 255 against 100 from 100);
    // centre 2 has no weight and keeps its place. Pass 2 moves nothing.
    const Outcome run = RunOn(pixels, 3, 1, 20, 0, false, DistanceKind::Euclidean,
                              Defuzzification::WeightedIndex, CentreInit::RandomColours, &start);
    EXPECT_EQ(run.result.centres,
              (ClusterCentres{Centre{0, 0, 15}, Centre{0, 0, 100}, Centre{0, 0, 205}}));
    EXPECT_EQ(run.result.passes, 2);
    // P = 1; M = (1 + 1) / 3 with the empty cluster adding nothing.
    EXPECT_DOUBLE_EQ(run.result.validity, 1.0 - 2.0 / 3.0);
    EXPECT_EQ(run.display,
              MakePixels(4, 1, {Rgb{15, 0, 0}, Rgb{15, 0, 0}, Rgb{205, 0, 0}, Rgb{205, 0, 0}}));
}

// With large m the weights of samples lying on other centres underflow to 0: a cluster whose
// every sample sits on another centre ends with weight total 0 and keeps its centre.
TEST(FcmPasses, UnderflowingWeightsKeepTheCentre) {
    const PixelBuffer pixels = MakePixels(
        2, 2, {Rgb{10, 10, 10}, Rgb{200, 200, 200}, Rgb{10, 10, 10}, Rgb{200, 200, 200}});
    const ClusterCentres start{Centre{10, 10, 10}, Centre{200, 200, 200}, Centre{90, 90, 90}};
    for (const int m : {100, 255}) {
        const Outcome run =
            RunOn(pixels, 3, m, 5, 0, false, DistanceKind::Euclidean,
                  Defuzzification::MaxMembership, CentreInit::RandomColours, &start);
        EXPECT_EQ(run.result.centres, start) << m;
        EXPECT_TRUE(std::isfinite(run.result.validity)) << m;
        EXPECT_EQ(run.display, pixels);
    }
}

// Every-pixel mode through the histogram: the distinct colours weighted by their counts give the
// pass sums, memberships and validity sums of the pixels themselves, up to the order of addition.
TEST(FcmPasses, HistogramStandsForThePixels) {
    const PixelBuffer pixels = RandomPixels(150, 120, 23, 700);
    const auto histogram = BuildColourHistogram(pixels);
    ASSERT_TRUE(histogram.has_value());
    const ClusterCentres centres{Centre{-20, 40, 60}, Centre{120, 130, 140}, Centre{250, 10, 90},
                                 Centre{120, 130, 140}};
    for (const int m : {0, 2, 3, 6}) {
        const MembershipRule rule =
            MakeMembershipRule(DistanceKind::Euclidean, static_cast<std::uint8_t>(m));
        PowerTable table;
        table.Prepare(rule, centres, 100000000); // as for a large picture: general m tabulates
        EXPECT_EQ(table.Entries().empty(), rule.path != PowerPath::General) << m;
        const std::vector<double> byPixel =
            FcmPassSums(PixelSamples(pixels), centres, rule, table, 1);
        const std::vector<double> byColour =
            FcmPassSums(HistogramSamples(*histogram), centres, rule, table, 1);
        ASSERT_EQ(byPixel.size(), byColour.size());
        for (std::size_t k = 0; k < byPixel.size(); ++k) {
            EXPECT_NEAR(byColour[k], byPixel[k], 1e-9 * std::abs(byPixel[k])) << m << " " << k;
        }
        const FcmSweep pixelSweep = FcmOutputSweep(PixelSamples(pixels), centres, rule, table,
                                                   Defuzzification::HalfCumulative, true, 1);
        const FcmSweep colourSweep =
            FcmOutputSweep(HistogramSamples(*histogram), centres, rule, table,
                           Defuzzification::HalfCumulative, true, 1);
        for (std::size_t k = 0; k < pixels.PixelCount(); ++k) {
            ASSERT_EQ(pixelSweep.labels[k],
                      colourSweep.labels[static_cast<std::size_t>(histogram->pixelMap[k])]);
        }
        EXPECT_NEAR(colourSweep.allSquares, pixelSweep.allSquares, 1e-9 * pixelSweep.allSquares);
        for (std::size_t j = 0; j < centres.size(); ++j) {
            EXPECT_NEAR(colourSweep.sums[j], pixelSweep.sums[j], 1e-9 * pixelSweep.sums[j]);
            EXPECT_NEAR(colourSweep.squares[j], pixelSweep.squares[j],
                        1e-9 * pixelSweep.squares[j]);
        }
        // The table holds the very powers the direct path computes.
        PowerTable none;
        EXPECT_EQ(FcmPassSums(PixelSamples(pixels), centres, rule, none, 2), byPixel) << m;
    }
}

// ---- memberships and defuzzification ----------------------------------------------------

TEST(Memberships, CoincidentCentreGetsOneAndTheOthersTheLargeTerm) {
    // Sample on centre 1; centre 2 at Euclidean distance 4, centre 3 at 16. By the ratio form:
    // U1 = 1; U2 = 1 / (1 + 100000 + (4 / 16)^2); U3 = 1 / (1 + 100000 + (16 / 4)^2).
    const std::uint8_t sample[3] = {0, 0, 10};
    const ClusterCentres centres{Centre{0, 0, 10}, Centre{0, 0, 12}, Centre{0, 0, 14}};
    double u[3];
    SampleMemberships(sample, centres, MakeMembershipRule(DistanceKind::Euclidean, 2), u);
    EXPECT_EQ(u[0], 1.0);
    EXPECT_NEAR(u[1], 1.0 / (100001.0 + 0.0625), 1e-20);
    EXPECT_NEAR(u[2], 1.0 / (100001.0 + 16.0), 1e-20);
    // No coincidence: memberships follow the ratio of distances to the power q and sum to 1.
    const std::uint8_t away[3] = {0, 0, 11};
    SampleMemberships(away, centres, MakeMembershipRule(DistanceKind::CityBlock, 2), u);
    // Distances 1, 1, 3: U1 = 1 / (1 + 1 + 1/9).
    EXPECT_NEAR(u[0], 1.0 / (2.0 + 1.0 / 9.0), 1e-15);
    EXPECT_NEAR(u[0] + u[1] + u[2], 1.0, 1e-15);
}

TEST(Memberships, ExponentSetsQ) {
    EXPECT_EQ(MakeMembershipRule(DistanceKind::Euclidean, 0).q, -2.0);
    EXPECT_EQ(MakeMembershipRule(DistanceKind::Euclidean, 2).q, 2.0);
    EXPECT_EQ(MakeMembershipRule(DistanceKind::Euclidean, 3).q, 1.0);
    EXPECT_EQ(MakeMembershipRule(DistanceKind::Euclidean, 5).q, 0.5);
    EXPECT_EQ(MakeMembershipRule(DistanceKind::Euclidean, 255).q, 2.0 / 254.0);
    EXPECT_EQ(MakeMembershipRule(DistanceKind::Euclidean, 1).path, PowerPath::Crisp);
}

struct DefuzzifyCase {
    const char* name;
    std::vector<double> memberships;
    Defuzzification method;
    int cluster;
};

class DefuzzifyTest : public ::testing::TestWithParam<DefuzzifyCase> {};

TEST_P(DefuzzifyTest, ChoosesTheCluster) {
    const auto& p = GetParam();
    EXPECT_EQ(Defuzzify(p.memberships.data(), p.memberships.size(), p.method), p.cluster);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, DefuzzifyTest,
    ::testing::Values(
        DefuzzifyCase{"WeightedQuarter", {0.25, 0.75}, Defuzzification::WeightedIndex, 2},
        DefuzzifyCase{"WeightedHalfRoundsToEven", {0.5, 0.5}, Defuzzification::WeightedIndex, 2},
        DefuzzifyCase{
            "WeightedSkipsToZeroMembership", {0.6, 0.0, 0.4}, Defuzzification::WeightedIndex, 2},
        DefuzzifyCase{
            "WeightedPastTheLastIsTheLast", {1.0, 1.0, 1.0}, Defuzzification::WeightedIndex, 3},
        DefuzzifyCase{"WeightedBelowOneIsTheFirst", {0.2, 0.0}, Defuzzification::WeightedIndex, 1},
        DefuzzifyCase{"MaxOnAPeak", {0.6, 0.0, 0.4}, Defuzzification::MaxMembership, 1},
        DefuzzifyCase{"MaxTiesGoLow", {0.25, 0.25, 0.25, 0.25}, Defuzzification::MaxMembership, 1},
        DefuzzifyCase{
            "MaxLaterStrictlyGreater", {0.2, 0.4, 0.4}, Defuzzification::MaxMembership, 2},
        DefuzzifyCase{"HalfExactly", {0.25, 0.25, 0.5}, Defuzzification::HalfCumulative, 2},
        DefuzzifyCase{"HalfAtFirst", {0.6, 0.0, 0.4}, Defuzzification::HalfCumulative, 1},
        DefuzzifyCase{"HalfLate", {0.1, 0.2, 0.7}, Defuzzification::HalfCumulative, 3},
        DefuzzifyCase{"HalfNeverReached", {0.1, 0.1}, Defuzzification::HalfCumulative, 2}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- exact ties ------------------------------------------------------------------------------

// A sample and c centres, centre j lying steps[j] base distances from the sample along one
// channel (red, green, blue, then the same the other way), so that equal steps are equal
// distances and the memberships follow the steps to the power q in every distance kind.
struct TieCase {
    const char* name;
    std::vector<int> steps;
    int q;      // 2 or 1
    int m = -1; // when 0 or more, this exponent in every kind instead
};

// The exponent m that makes the memberships follow (step_j / step_l)^q: Euclidean distances
// are squared steps, so they take half the power.
void PrintTo(const TieCase& tie, std::ostream* out) { *out << tie.name; }

int TieExponent(const TieCase& tie, DistanceKind distance) {
    if (tie.m >= 0) {
        return tie.m;
    }
    const int power = distance == DistanceKind::Euclidean ? tie.q : 2 * tie.q;
    return 1 + 4 / power;
}

ClusterCentres TieCentres(Rgb sample, const std::vector<int>& steps, int base) {
    ClusterCentres centres;
    for (std::size_t j = 0; j < steps.size(); ++j) {
        const int offset = (j < 3 ? 1 : -1) * steps[j] * base;
        centres.push_back(Centre{sample.blue + (j % 3 == 2 ? offset : 0),
                                 sample.green + (j % 3 == 1 ? offset : 0),
                                 sample.red + (j % 3 == 0 ? offset : 0)});
    }
    return centres;
}

using TieParam = std::tuple<TieCase, DistanceKind, bool, KernelClone>;

class FcmTieTest : public ::testing::TestWithParam<TieParam> {};

// Equal distances give bit-equal memberships, and every sample of the tied colour takes the
// cluster that the ratio form 1 / sum over l of (d_j / d_l)^q chooses, exactly. The rows put the
// tied sums on the deciding values: 0.5 for the half-cumulative rule and x.5 for the weighted
// index (two equal distances give 0.5 each, which the weighted index rounds to 2; four give 2.5).
TEST_P(FcmTieTest, TiedColoursTakeTheClusterOfTheRatioForm) {
    const auto [tie, distance, distinct, clone] = GetParam();
    if (!KernelCloneRuns(clone)) {
        GTEST_SKIP() << "this processor cannot run the AVX2 clone";
    }
    const int m = TieExponent(tie, distance);
    MembershipRule rule = MakeMembershipRule(distance, static_cast<std::uint8_t>(m));
    rule.clone = clone;
    const Rgb colour{130, 120, 110};
    const std::uint8_t bgr[3] = {110, 120, 130};
    // 70 pixels: more than one tile of samples in every-pixel mode, one colour in the other.
    const PixelBuffer pixels = MakePixels(70, 1, [&](int, int) { return colour; });
    const auto histogram = BuildColourHistogram(pixels);
    const SampleView samples = distinct ? HistogramSamples(*histogram) : PixelSamples(pixels);
    const std::size_t c = tie.steps.size();
    // 54: the tie seen on a photograph; the others have no power of two in their powers.
    for (const int base : {3, 5, 7, 11, 27, 54}) {
        SCOPED_TRACE("base distance " + std::to_string(base));
        const ClusterCentres centres = TieCentres(colour, tie.steps, base);
        const std::vector<double> expected = ReferenceMemberships(bgr, centres, m, distance);
        std::vector<double> u(c);
        SampleMemberships(bgr, centres, rule, u.data());
        for (std::size_t j = 0; j < c; ++j) {
            // Whole ratios of distances: the ratio form's memberships are the nearest doubles to
            // exact quotients, and so are the engine's.
            EXPECT_EQ(u[j], expected[j]) << "cluster " << j + 1;
            for (std::size_t l = 0; l < c; ++l) {
                if (tie.steps[j] == tie.steps[l]) {
                    EXPECT_EQ(u[j], u[l]) << "clusters " << j + 1 << " and " << l + 1;
                }
            }
        }
        // Powers computed directly, and looked up as for a large picture.
        for (const std::size_t planned : {samples.size, std::size_t{100000000}}) {
            PowerTable table;
            table.Prepare(rule, centres, planned);
            for (const auto defuzzification :
                 {Defuzzification::MaxMembership, Defuzzification::HalfCumulative,
                  Defuzzification::WeightedIndex}) {
                const int chosen = ReferenceChoice(expected, defuzzification);
                const FcmSweep sweep =
                    FcmOutputSweep(samples, centres, rule, table, defuzzification, !distinct, 1);
                ASSERT_EQ(sweep.labels.size(), samples.size);
                for (const std::uint8_t label : sweep.labels) {
                    ASSERT_EQ(label, chosen)
                        << "defuzzification " << static_cast<int>(defuzzification)
                        << (table.Entries().empty() ? "" : ", tabulated powers");
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, FcmTieTest,
    ::testing::Combine(
        ::testing::Values(
            // U = 1/2, 1/2: half-cumulative 1, weighted index 1.5 -> 2.
            TieCase{"TwoEqual", {1, 1}, 2}, TieCase{"TwoEqualLinear", {1, 1}, 1},
            TieCase{"TwoEqualGeneralPower", {1, 1}, 0, 4}, TieCase{"ThreeEqual", {1, 1, 1}, 2},
            TieCase{"ThreeEqualGeneralPower", {1, 1, 1}, 0, 4},
            // U = 1/2, 1/4, 1/4: the first alone reaches 0.5.
            TieCase{"NearestAloneIsHalf", {1, 2, 2}, 1},
            // U = 1/4, 1/4, 1/2: the tied pair reaches 0.5.
            TieCase{"FarPairIsHalf", {2, 2, 1}, 1},
            // U = 4/9, 4/9, 1/9: nothing on a deciding value.
            TieCase{"NearPair", {1, 1, 2}, 2},
            // U = 1/4 each: 0.5 after cluster 2, weighted index 2.5 -> 2.
            TieCase{"FourEqual", {1, 1, 1, 1}, 2}, TieCase{"FourEqualLinear", {1, 1, 1, 1}, 1},
            TieCase{"FourEqualGeneralPower", {1, 1, 1, 1}, 0, 7},
            // m = 0: the memberships follow the distances themselves, squared (U = 1/9, 4/9,
            // 4/9 for steps 1, 2, 2 in city-block distance).
            TieCase{"FourEqualInverse", {1, 1, 1, 1}, 0, 0},
            TieCase{"NearestAloneInverse", {1, 2, 2}, 0, 0},
            // U = 1/8, 1/8, 1/4, 1/2: 0.5 after cluster 3.
            TieCase{"HalvingFour", {4, 4, 2, 1}, 1},
            // U = 1/4, 1/8, 1/2, 1/8: weighted index 2.5 -> 2.
            TieCase{"OuterPairOfFour", {2, 4, 1, 4}, 1},
            // Two tied pairs, U = 1/3, 1/6, 1/6, 1/3 and 0.4, 0.1, 0.1, 0.4: each
            // rounded as the ratio form rounds 1 / 3, 1 / 6, 1 / 2.5 and 1 / 10,
            // so the half-cumulative sum after cluster 2 (0.5 without rounding)
            // falls on the same side of 0.5.
            TieCase{"TwoPairsLinear", {1, 2, 2, 1}, 1}, TieCase{"TwoPairs", {1, 2, 2, 1}, 2}),
        ::testing::Values(DistanceKind::Euclidean, DistanceKind::CityBlock,
                          DistanceKind::ChessBoard),
        ::testing::Bool(), ::testing::Values(KernelClone::Baseline, KernelClone::Avx2)),
    [](const auto& info) {
        const TieParam& p = info.param;
        return std::string(std::get<0>(p).name) + "Distance" +
               std::to_string(static_cast<int>(std::get<1>(p))) +
               (std::get<2>(p) ? "Colours" : "Pixels") +
               (std::get<3>(p) == KernelClone::Avx2 ? "Avx2" : "Baseline");
    });

// The two clones of the tile loops give the same bits on every power path and distance kind,
// with centres inside and outside the channel range and samples on a centre.
TEST(KernelClones, GiveTheSameBits) {
    if (!KernelCloneRuns(KernelClone::Avx2)) {
        GTEST_SKIP() << "this processor cannot run the AVX2 clone";
    }
    const PixelBuffer pixels = RandomPixels(150, 90, 5);
    const auto histogram = BuildColourHistogram(pixels);
    const ClusterCentres centres{
        Centre{ColourOf(pixels, 7).blue, ColourOf(pixels, 7).green, ColourOf(pixels, 7).red},
        Centre{-30, 128, 300}, Centre{10, 20, 30}, Centre{255, 255, 255}, Centre{10, 20, 30}};
    for (const int m : {0, 1, 2, 3, 4, 5, 9}) {
        for (const auto distance :
             {DistanceKind::Euclidean, DistanceKind::CityBlock, DistanceKind::ChessBoard}) {
            SCOPED_TRACE("m " + std::to_string(m) + ", distance " +
                         std::to_string(static_cast<int>(distance)));
            MembershipRule baseline = MakeMembershipRule(distance, static_cast<std::uint8_t>(m));
            baseline.clone = KernelClone::Baseline;
            MembershipRule avx2 = baseline;
            avx2.clone = KernelClone::Avx2;
            for (const std::size_t planned : {std::size_t{1}, std::size_t{100000000}}) {
                PowerTable table;
                table.Prepare(baseline, centres, planned);
                for (const SampleView samples :
                     {PixelSamples(pixels), HistogramSamples(*histogram)}) {
                    EXPECT_EQ(FcmPassSums(samples, centres, baseline, table, 1),
                              FcmPassSums(samples, centres, avx2, table, 1));
                    const FcmSweep a = FcmOutputSweep(samples, centres, baseline, table,
                                                      Defuzzification::WeightedIndex, true, 1);
                    const FcmSweep b = FcmOutputSweep(samples, centres, avx2, table,
                                                      Defuzzification::WeightedIndex, true, 1);
                    EXPECT_EQ(a.labels, b.labels);
                    EXPECT_EQ(a.squares, b.squares);
                    EXPECT_EQ(a.sums, b.sums);
                    EXPECT_EQ(a.allSquares, b.allSquares);
                }
            }
        }
    }
}

// The tie seen on a photograph: chess-board distance, 2 clusters, 1 pass, a colour 54 away from
// both start centres. The whole run paints it as the ratio form chooses: with the weighted index
// 1 x 0.5 + 2 x 0.5 = 1.5 rounds to centre 2, the half-cumulative rule stops at centre 1.
TEST(FcmTies, WholeRunPaintsATiedColourAsTheRatioFormChooses) {
    const PixelBuffer pixels = MakePixels(
        4, 1, {Rgb{100, 100, 100}, Rgb{154, 100, 100}, Rgb{100, 46, 100}, Rgb{154, 100, 100}});
    const ClusterCentres start{Centre{100, 100, 154}, Centre{100, 46, 100}};
    for (const bool distinct : {false, true}) {
        for (const auto& [defuzzification, centre] :
             {std::pair{Defuzzification::MaxMembership, 1},
              std::pair{Defuzzification::HalfCumulative, 1},
              std::pair{Defuzzification::WeightedIndex, 2}}) {
            const ReferenceRun expected = ReferenceFcm(
                pixels, 2, 2, 1, 0, distinct, DistanceKind::ChessBoard, defuzzification, start);
            const Outcome actual = RunOn(pixels, 2, 2, 1, 0, distinct, DistanceKind::ChessBoard,
                                         defuzzification, CentreInit::RandomColours, &start);
            ASSERT_NE(actual.result.centres[0], actual.result.centres[1]);
            EXPECT_EQ(CentreOf(ColourOf(actual.display, 0)),
                      actual.result.centres[static_cast<std::size_t>(centre - 1)])
                << static_cast<int>(defuzzification) << (distinct ? " colours" : " pixels");
            EXPECT_EQ(actual.display, expected.painted);
        }
    }
}

// ---- output ---------------------------------------------------------------------------------

TEST(FcmOutput, FailingSaveLeavesTheDisplayAlone) {
    TestContext test;
    FailingLayers failing(1);
    EngineContext context{test.random, test.workBox, failing, 1};
    MemoryPictureBox display;
    EXPECT_THROW(FcmSegment(MemoryPicture(Mixed()), 3, display, 2, 5, 0, false,
                            DistanceKind::Euclidean, Defuzzification::MaxMembership,
                            CentreInit::MeanStdSpread, context),
                 std::runtime_error);
    EXPECT_EQ(failing.names.size(), 1u);
    EXPECT_EQ(display.RefreshCount(), 0);
}

struct RefusedCase {
    const char* name;
    int clusters;
    int distance;
    int defuzzification;
    int init;
};

class FcmRefusedTest : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(FcmRefusedTest, RefusesBeforeAnyWork) {
    const auto& p = GetParam();
    TestContext test;
    MemoryPictureBox display;
    EXPECT_THROW(FcmSegment(MemoryPicture(Mixed()), static_cast<std::uint8_t>(p.clusters), display,
                            2, 5, 0, false, static_cast<DistanceKind>(p.distance),
                            static_cast<Defuzzification>(p.defuzzification),
                            static_cast<CentreInit>(p.init), test.context),
                 std::invalid_argument);
    EXPECT_TRUE(test.layers.names.empty());
    EXPECT_EQ(display.RefreshCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Arguments, FcmRefusedTest,
                         ::testing::Values(RefusedCase{"NoClusters", 0, 0, 0, 0},
                                           RefusedCase{"Distance3", 2, 3, 0, 0},
                                           RefusedCase{"DistanceMinus1", 2, -1, 0, 0},
                                           RefusedCase{"Defuzzify3", 2, 0, 3, 0},
                                           RefusedCase{"Init5", 2, 0, 0, 5},
                                           RefusedCase{"InitMinus1", 2, 0, 0, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- threads ----------------------------------------------------------------------------------

struct ThreadCase {
    const char* name;
    int palette;
    bool distinct;
    int m;
    DistanceKind distance;
};

class FcmThreadsTest : public ::testing::TestWithParam<ThreadCase> {};

// Several blocks of samples, through the histogram and pixel by pixel: one thread and two give
// bit-identical centres, validity, pictures and layers.
TEST_P(FcmThreadsTest, ResultsDoNotDependOnTheThreadCount) {
    const auto& p = GetParam();
    const PixelBuffer pixels = RandomPixels(300, 200, 17, p.palette);
    auto run = [&](unsigned threads) {
        return RunOn(pixels, 5, p.m, 6, 0, p.distinct, p.distance, Defuzzification::HalfCumulative,
                     CentreInit::RandomSamples, nullptr, threads, 99);
    };
    const Outcome one = run(1);
    const Outcome two = run(2);
    EXPECT_EQ(one.result.centres, two.result.centres);
    EXPECT_EQ(one.result.passes, two.result.passes);
    EXPECT_EQ(std::memcmp(&one.result.validity, &two.result.validity, sizeof(double)), 0);
    EXPECT_EQ(one.display, two.display);
    EXPECT_EQ(one.layers, two.layers);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FcmThreadsTest,
    ::testing::Values(ThreadCase{"AllColoursSquare", 0, false, 2, DistanceKind::Euclidean},
                      ThreadCase{"AllColoursGeneral", 0, false, 4, DistanceKind::CityBlock},
                      ThreadCase{"FewColoursPixels", 20000, false, 3, DistanceKind::ChessBoard},
                      ThreadCase{"FewColoursDistinct", 20000, true, 7, DistanceKind::Euclidean},
                      ThreadCase{"AllColoursDistinctM0", 0, true, 0, DistanceKind::Euclidean},
                      ThreadCase{"AllColoursCrisp", 0, false, 1, DistanceKind::Euclidean}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
