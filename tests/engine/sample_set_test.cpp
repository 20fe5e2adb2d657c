// Reading, the distinct-colour samples, painting and the layer files.
#include "colour_histogram.h"
#include "fakes.h"
#include "rounding.h"
#include "sample_set.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

const Rgb kRed{255, 0, 0};
const Rgb kGreen{0, 255, 0};
const Rgb kBlue{0, 0, 255};

// ---- rounding helpers -----------------------------------------------------------------------

struct RoundCase {
    double value;
    std::int32_t expected;
};

class RoundHalfEvenTest : public ::testing::TestWithParam<RoundCase> {};

TEST_P(RoundHalfEvenTest, RoundsHalvesToEven) {
    EXPECT_EQ(RoundHalfEven(GetParam().value), GetParam().expected) << GetParam().value;
}

INSTANTIATE_TEST_SUITE_P(Values, RoundHalfEvenTest,
                         ::testing::Values(RoundCase{2.5, 2}, RoundCase{3.5, 4}, RoundCase{0.5, 0},
                                           RoundCase{1.5, 2}, RoundCase{-0.5, 0},
                                           RoundCase{-1.5, -2}, RoundCase{-2.5, -2},
                                           RoundCase{2.4999999999999996, 2},
                                           RoundCase{2.5000000000000004, 3}, RoundCase{-7.25, -7},
                                           RoundCase{254.75, 255},
                                           RoundCase{2147483647.0, 2147483647}));

TEST(WrappingProduct32, WrapsLikeThirtyTwoBitArithmetic) {
    EXPECT_EQ(WrappingProduct32(4, 3), 12);
    EXPECT_EQ(WrappingProduct32(255, -3), -765);
    // 255 x (2^31 - 1) = 255 x 2^31 - 255; modulo 2^32 that is 2^31 - 255.
    EXPECT_EQ(WrappingProduct32(255, std::numeric_limits<std::int32_t>::max()), 2147483393);
    EXPECT_EQ(WrappingProduct32(4, 1 << 30), 0);
    EXPECT_EQ(WrappingProduct32(3, 1 << 30), -1073741824);
}

// ---- BuildSampleSet -------------------------------------------------------------------------

struct SampleSetCase {
    const char* name;
    PixelBuffer pixels;
    std::vector<Centre> colours;
    std::vector<std::int32_t> counts;
    std::vector<std::int32_t> pixelMap;
};

class BuildSampleSetTest : public ::testing::TestWithParam<SampleSetCase> {};

TEST_P(BuildSampleSetTest, NumbersColoursByFirstOccurrence) {
    const SampleSet set = BuildSampleSet(GetParam().pixels);
    EXPECT_EQ(set.colours, GetParam().colours);
    EXPECT_EQ(set.counts, GetParam().counts);
    EXPECT_EQ(set.pixelMap, GetParam().pixelMap);
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, BuildSampleSetTest,
    ::testing::Values(
        SampleSetCase{"RedGreenGreenRed",
                      MakePixels(2, 2, {kRed, kGreen, kGreen, kRed}),
                      {CentreOf(kRed), CentreOf(kGreen)},
                      {2, 2},
                      {0, 1, 1, 0}},
        SampleSetCase{"OneColour",
                      MakePixels(3, 2,
                                 [](int, int) {
                                     return Rgb{10, 20, 30};
                                 }),
                      {Centre{30, 20, 10}},
                      {6},
                      {0, 0, 0, 0, 0, 0}},
        // Colours that differ only in green share the blue-red pair yet stay two samples; the
        // fourth byte plays no part in telling colours apart.
        SampleSetCase{"GreenOnlyDiffers",
                      MakePixels(3, 1, {Rgb{5, 1, 9}, Rgb{5, 2, 9}, Rgb{5, 1, 9}}, 77),
                      {Centre{9, 1, 5}, Centre{9, 2, 5}},
                      {2, 1},
                      {0, 1, 0}},
        SampleSetCase{"AllDistinct",
                      MakePixels(2, 2, {kBlue, kRed, Rgb{0, 0, 0}, Rgb{255, 255, 255}}),
                      {CentreOf(kBlue), CentreOf(kRed), Centre{0, 0, 0}, Centre{255, 255, 255}},
                      {1, 1, 1, 1},
                      {0, 1, 2, 3}}),
    [](const auto& info) { return std::string(info.param.name); });

// A plain reference numbering, for pictures too large to write out.
SampleSet NumberByMap(const PixelBuffer& pixels) {
    SampleSet set;
    std::unordered_map<std::uint32_t, std::int32_t> seen;
    for (std::size_t k = 0; k < pixels.PixelCount(); ++k) {
        const std::uint8_t* p = pixels.Pixel(k);
        const std::uint32_t key = p[0] | p[1] << 8 | p[2] << 16;
        auto [it, added] = seen.emplace(key, static_cast<std::int32_t>(set.colours.size()));
        if (added) {
            set.colours.push_back(Centre{p[0], p[1], p[2]});
            set.counts.push_back(0);
        }
        ++set.counts[static_cast<std::size_t>(it->second)];
        set.pixelMap.push_back(it->second);
    }
    return set;
}

struct LargeCase {
    const char* name;
    std::int32_t width;
    std::int32_t height;
    int palette; // 0: colours drawn from all 2^24
};

class LargeSampleSetTest : public ::testing::TestWithParam<LargeCase> {};

// Covers the growing hash table and, past a million colours, the switch to the direct table.
TEST_P(LargeSampleSetTest, MatchesReferenceNumbering) {
    const auto& param = GetParam();
    const PixelBuffer pixels = RandomPixels(param.width, param.height, 99, param.palette);
    const SampleSet expected = NumberByMap(pixels);
    const SampleSet actual = BuildSampleSet(pixels);
    EXPECT_EQ(actual.colours, expected.colours);
    EXPECT_EQ(actual.counts, expected.counts);
    EXPECT_EQ(actual.pixelMap, expected.pixelMap);
    // Parts numbered on several threads and merged give the same numbering.
    for (const unsigned threads : {2u}) {
        const auto histogram = BuildColourHistogram(pixels, SIZE_MAX, threads);
        ASSERT_TRUE(histogram.has_value());
        EXPECT_EQ(histogram->counts, expected.counts) << threads;
        EXPECT_EQ(histogram->pixelMap, expected.pixelMap) << threads;
        ASSERT_EQ(histogram->Size(), expected.colours.size());
        for (std::size_t s = 0; s < histogram->Size(); s += 101) {
            const std::uint8_t* c = histogram->colours.data() + 4 * s;
            EXPECT_EQ((Centre{c[0], c[1], c[2]}), expected.colours[s]);
        }
        // One colour fewer than the picture holds is refused, whatever the threads.
        if (pixels.PixelCount() < 500000) {
            EXPECT_FALSE(BuildColourHistogram(pixels, expected.colours.size() - 1, threads));
            EXPECT_TRUE(BuildColourHistogram(pixels, expected.colours.size(), threads));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Pictures, LargeSampleSetTest,
                         ::testing::Values(LargeCase{"FewColours", 300, 200, 37},
                                           LargeCase{"ManyColours", 400, 300, 0},
                                           LargeCase{"SharedAcrossParts", 700, 400, 5000},
                                           LargeCase{"PastTheHashTable", 1200, 1000, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Pictures made to trip a colour table up, each numbered on 1 to 8 threads against the plain
// reference: every colour a different one (the table's whole range in use); one colour; colours
// that differ from each other in a single bit (a look-up that loses or mixes a bit merges two of
// them), with a fourth byte that varies and must not count; and a small palette spread so that
// every part of the picture meets every colour, in a different order in each part (later parts
// number colours that earlier parts then take over).
struct AdversarialCase {
    const char* name;
    std::function<std::uint32_t(std::size_t)> colourAt; // B | G << 8 | R << 16 | fourth << 24
};

class AdversarialHistogramTest : public ::testing::TestWithParam<AdversarialCase> {};

TEST_P(AdversarialHistogramTest, MatchesReferenceOnAnyThreads) {
    constexpr std::int32_t kWidth = 1024, kHeight = 520; // more than 8 parts of 2^16 pixels
    PixelBuffer pixels(kWidth, kHeight);
    for (std::size_t k = 0; k < pixels.PixelCount(); ++k) {
        const std::uint32_t word = GetParam().colourAt(k);
        for (int b = 0; b < 4; ++b) {
            pixels.Pixel(k)[b] = static_cast<std::uint8_t>(word >> (8 * b));
        }
    }
    const SampleSet expected = NumberByMap(pixels);
    for (const unsigned threads : {1u, 2u, 3u, 8u}) {
        const auto histogram = BuildColourHistogram(pixels, SIZE_MAX, threads);
        ASSERT_TRUE(histogram.has_value()) << threads;
        ASSERT_EQ(histogram->Size(), expected.colours.size()) << threads;
        EXPECT_EQ(histogram->counts, expected.counts) << threads;
        EXPECT_EQ(histogram->pixelMap, expected.pixelMap) << threads;
        bool sameColours = true;
        for (std::size_t s = 0; s < histogram->Size(); ++s) {
            const std::uint8_t* c = histogram->colours.data() + 4 * s;
            sameColours = sameColours && Centre{c[0], c[1], c[2]} == expected.colours[s] &&
                          c[3] == 0 && histogram->table.Number(c) == static_cast<std::int32_t>(s);
        }
        EXPECT_TRUE(sameColours) << threads;
        // Without the pixel map the run's samples are the same; painting through the table
        // gives what painting through the map gives, fourth bytes kept.
        const RunSamples samples = ChooseSamples(pixels, true, threads);
        ASSERT_NE(samples.Histogram(), nullptr);
        EXPECT_TRUE(samples.Histogram()->pixelMap.empty());
        EXPECT_EQ(samples.Histogram()->counts, expected.counts) << threads;
        std::vector<std::uint8_t> labels(samples.View().size);
        for (std::size_t s = 0; s < labels.size(); ++s) {
            labels[s] = static_cast<std::uint8_t>(1 + (s * 7 + s / 3) % 5);
        }
        const ClusterCentres centres{Centre{1, 2, 3}, Centre{-1, 256, 300}, Centre{40, 50, 60},
                                     Centre{255, 0, 255}, Centre{9, 8, 7}};
        PixelBuffer throughMap = pixels;
        PaintClusters(throughMap, samples.PixelLabels(labels), centres);
        PixelBuffer throughTable = pixels;
        PaintSampleClusters(throughTable, samples, labels, centres, threads);
        EXPECT_TRUE(throughTable == throughMap) << threads;
        // One colour fewer than the picture holds is refused, however the parts split them.
        EXPECT_FALSE(BuildColourHistogram(pixels, expected.colours.size() - 1, threads));
        EXPECT_TRUE(BuildColourHistogram(pixels, expected.colours.size(), threads));
    }
}

std::uint32_t Mix(std::uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    return x ^ (x >> 16);
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, AdversarialHistogramTest,
    ::testing::Values(
        // An odd multiplier permutes the 2^24 colours: no two pixels share one.
        AdversarialCase{
            "AllDistinct",
            [](std::size_t k) { return static_cast<std::uint32_t>(k * 2654435761u) & 0xFFFFFFu; }},
        AdversarialCase{"OneColour", [](std::size_t) { return 0x00ABCDEFu; }},
        AdversarialCase{"SingleBitNeighbours",
                        [](std::size_t k) {
                            const std::uint32_t base = Mix(static_cast<std::uint32_t>(k / 25 % 97));
                            const auto bit = static_cast<std::uint32_t>(k % 25);
                            const std::uint32_t colour =
                                bit == 24 ? base : base ^ (std::uint32_t{1} << bit);
                            return (colour & 0xFFFFFFu) |
                                   (Mix(static_cast<std::uint32_t>(k)) << 24);
                        }},
        AdversarialCase{"EveryPartMeetsEveryColour",
                        [](std::size_t k) {
                            const auto part = static_cast<std::uint32_t>(k >> 16);
                            const std::uint32_t index =
                                Mix(static_cast<std::uint32_t>(k) * 31u + part) % 3001u;
                            return Mix(index) & 0xFFFFFFu;
                        }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ColourHistogram, GivesUpPastTheLimit) {
    const PixelBuffer pixels = MakePixels(4, 1, {kRed, kGreen, kRed, kBlue});
    EXPECT_FALSE(BuildColourHistogram(pixels, 2).has_value());
    const auto histogram = BuildColourHistogram(pixels, 3);
    ASSERT_TRUE(histogram.has_value());
    EXPECT_EQ(histogram->counts, (std::vector<std::int32_t>{2, 1, 1}));
    EXPECT_EQ(histogram->colours,
              (std::vector<std::uint8_t>{0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0}));
}

TEST(ColourHistogram, ProbeTellsManyColoursFromFew) {
    EXPECT_FALSE(HistogramLikelyToPay(RandomPixels(600, 500, 4)));
    EXPECT_TRUE(HistogramLikelyToPay(RandomPixels(600, 500, 4, 40000)));
    EXPECT_TRUE(HistogramLikelyToPay(RandomPixels(300, 200, 4))); // small: always worth a try
}

// ---- ReadPixelBuffer and PaintClusters --------------------------------------------------

class BrokenPicture final : public Picture {
  public:
    PixelBuffer ReadPixels() const override {
        PixelBuffer pixels(2, 2);
        pixels.bytes.resize(12);
        return pixels;
    }
};

TEST(ReadPixelBuffer, RefusesABufferThatDoesNotMatchItsSize) {
    EXPECT_THROW(ReadPixelBuffer(BrokenPicture{}), std::runtime_error);
    const PixelBuffer pixels = MakePixels(2, 1, {kRed, kBlue});
    EXPECT_EQ(ReadPixelBuffer(MemoryPicture(pixels)), pixels);
}

TEST(PaintClusters, StoresLowBytesAndKeepsTheFourthByte) {
    PixelBuffer pixels = MakePixels(3, 1, {kRed, kGreen, kBlue}, 0xAB);
    const ClusterCentres centres{Centre{1, 2, 3}, Centre{-1, 256, 300}};
    PaintClusters(pixels, {2, 1, 2}, centres);
    // -1, 256 and 300 keep their low bytes 255, 0 and 44.
    EXPECT_EQ(pixels.bytes,
              (std::vector<std::uint8_t>{255, 0, 44, 0xAB, 1, 2, 3, 0xAB, 255, 0, 44, 0xAB}));
}

TEST(PaintClusters, RefusesLabelsOutsideTheCentres) {
    PixelBuffer pixels = MakePixels(2, 1, {kRed, kGreen});
    const ClusterCentres centres{Centre{1, 2, 3}};
    EXPECT_THROW(PaintClusters(pixels, {1, 2}, centres), std::invalid_argument);
    EXPECT_THROW(PaintClusters(pixels, {0, 1}, centres), std::invalid_argument);
    EXPECT_THROW(PaintClusters(pixels, {1}, centres), std::invalid_argument);
}

// ---- layer files ----------------------------------------------------------------------------

struct NameCase {
    float draw;
    const char* name;
};

class LayerFileNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(LayerFileNameTest, IsTheIntegerPartOfTheDrawTimesTenMillion) {
    EXPECT_EQ(LayerFileName(GetParam().draw), GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(
    Draws, LayerFileNameTest,
    ::testing::Values(NameCase{0.0f, "0.BMP"}, NameCase{0.5f, "5000000.BMP"},
                      NameCase{1.0f - 1.0f / 16777216.0f, "9999999.BMP"},
                      // 2^-24 x 10^7 = 0.596...: the integer part, not a rounding.
                      NameCase{1.0f / 16777216.0f, "0.BMP"}, NameCase{3.0f / 16777216.0f, "1.BMP"},
                      NameCase{0.0078125f, "78125.BMP"}));

class SaveClusterLayersTest : public ::testing::Test {
  protected:
    // Top row red, green; bottom row blue, red; fourth bytes 9.
    const PixelBuffer source = MakePixels(2, 2, {kRed, kGreen, kBlue, kRed}, 9);
    const MemoryPicture picture{source};
    TestContext test;
};

TEST_F(SaveClusterLayersTest, WritesOneLayerPerClusterInOrder) {
    // The working buffer as painted: pixels 0 and 3 with centre 1, pixel 1 with centre 2,
    // pixel 2 with centre 3; centre 4 has no pixel.
    const ClusterCentres centres{Centre{1, 1, 1}, Centre{2, 2, 2}, Centre{3, 3, 3},
                                 Centre{4, 4, 4}};
    PixelBuffer working = source;
    PaintClusters(working, {1, 2, 3, 1}, centres);
    SaveClusterLayers(working, picture, centres, test.context);

    const std::vector<float> draws = Draws(7, 4);
    ASSERT_EQ(test.layers.names.size(), 4u);
    for (std::size_t j = 0; j < 4; ++j) {
        EXPECT_EQ(test.layers.names[j], LayerFileName(draws[j]));
    }
    const std::uint8_t w = 255;
    EXPECT_EQ(test.layers.images[0].bytes,
              (std::vector<std::uint8_t>{0, 0, 255, 0, w, w, w, 0, w, w, w, 0, 0, 0, 255, 0}));
    EXPECT_EQ(test.layers.images[1].bytes,
              (std::vector<std::uint8_t>{w, w, w, 0, 0, 255, 0, 0, w, w, w, 0, w, w, w, 0}));
    EXPECT_EQ(test.layers.images[2].bytes,
              (std::vector<std::uint8_t>{w, w, w, 0, w, w, w, 0, 255, 0, 0, 0, w, w, w, 0}));
    EXPECT_EQ(test.layers.images[3].bytes,
              (std::vector<std::uint8_t>{w, w, w, 0, w, w, w, 0, w, w, w, 0, w, w, w, 0}));
    // The work box is left sized to the picture, holding the last layer.
    EXPECT_EQ(test.workBox.Image(), test.layers.images[3]);
    EXPECT_EQ(test.workBox.RefreshCount(), 4);
}

TEST_F(SaveClusterLayersTest, EqualCentresGiveIdenticalLayersAndOddCentresWhiteOnes) {
    const ClusterCentres centres{Centre{5, 5, 5}, Centre{5, 5, 5}, Centre{-1, 5, 5},
                                 Centre{5, 256, 5}};
    PixelBuffer working = source;
    PaintClusters(working, {1, 2, 1, 2}, {Centre{5, 5, 5}, Centre{5, 5, 5}});
    SaveClusterLayers(working, picture, centres, test.context);
    ASSERT_EQ(test.layers.images.size(), 4u);
    EXPECT_EQ(test.layers.images[0], test.layers.images[1]);
    EXPECT_EQ(test.layers.images[0].bytes[0], 0); // the source's own blue of red
    EXPECT_EQ(test.layers.images[0].bytes[2], 255);
    // -1 and 256 paint as 255 and 0, but a centre outside 0..255 matches no byte.
    const PixelBuffer white = MakePixels(2, 2, [](int, int) { return Rgb{255, 255, 255}; });
    EXPECT_EQ(test.layers.images[2], white);
    EXPECT_EQ(test.layers.images[3], white);
}

TEST_F(SaveClusterLayersTest, FailingSaveEndsTheCallAfterTheFilesWritten) {
    FailingLayers failing(2);
    EngineContext context{test.random, test.workBox, failing, 1};
    const ClusterCentres centres{Centre{1, 1, 1}, Centre{2, 2, 2}, Centre{3, 3, 3}};
    EXPECT_THROW(SaveClusterLayers(source, picture, centres, context), std::runtime_error);
    EXPECT_EQ(failing.names.size(), 2u);
}

TEST_F(SaveClusterLayersTest, NamesTheFolderHoldsAreDrawnAgain) {
    // The folder holds the first and third names drawn: the first layer takes the second draw,
    // the second layer the fourth, the third layer the fifth; no other draw is spent.
    const std::vector<float> draws = Draws(7, 6);
    test.layers.held = {LayerFileName(draws[0]), LayerFileName(draws[2])};
    const ClusterCentres centres{Centre{1, 1, 1}, Centre{2, 2, 2}, Centre{3, 3, 3}};
    SaveClusterLayers(source, picture, centres, test.context);
    EXPECT_EQ(test.layers.names,
              (std::vector<std::string>{LayerFileName(draws[1]), LayerFileName(draws[3]),
                                        LayerFileName(draws[4])}));
    EXPECT_EQ(test.random.Draw(), draws[5]);
}

TEST_F(SaveClusterLayersTest, ANameDrawnTwiceInOneCallIsDrawnAgain) {
    // Seed 2537 draws one name twice among its first 54 draws (the 54th repeats an earlier one):
    // 60 layers take 60 different names, the draws in order with the repeat left out.
    constexpr std::size_t kLayers = 60;
    const std::vector<float> draws = Draws(2537, kLayers + 2);
    std::vector<std::string> expected;
    std::size_t repeats = 0;
    for (std::size_t i = 0; expected.size() < kLayers; ++i) {
        const std::string name = LayerFileName(draws[i]);
        if (std::find(expected.begin(), expected.end(), name) != expected.end()) {
            ++repeats;
            continue;
        }
        expected.push_back(name);
    }
    ASSERT_EQ(repeats, 1u); // the seed does what the test needs

    // A folder that does not report what it holds: only the call's own memory prevents the
    // repeat, whether the layers are kept or not.
    struct Forgetful final : LayerFolder {
        void SaveLayer(const PictureBox&, const std::string& fileName) override {
            names.push_back(fileName);
        }
        std::vector<std::string> names;
    } forgetful;
    TestContext kept(2537);
    EngineContext context{kept.random, kept.workBox, forgetful, 1};
    const ClusterCentres centres(kLayers, Centre{1, 2, 3});
    SaveClusterLayers(source, picture, centres, context);
    EXPECT_EQ(forgetful.names, expected);
    EXPECT_EQ(kept.random.Draw(), draws[kLayers + 1]); // 61 draws spent

    TestContext discarded(2537);
    DiscardLayers discard;
    EngineContext discarding{discarded.random, discarded.workBox, discard, 1};
    SaveClusterLayers(source, picture, centres, discarding);
    EXPECT_EQ(discarded.random.Draw(), draws[kLayers + 1]); // the same draws
}

TEST_F(SaveClusterLayersTest, AFolderWithNoFreeNameEndsTheCall) {
    struct Full final : LayerFolder {
        void SaveLayer(const PictureBox&, const std::string&) override { ++saved; }
        bool Holds(const std::string&) const override { return true; }
        int saved = 0;
    } full;
    EngineContext context{test.random, test.workBox, full, 1};
    EXPECT_THROW(SaveClusterLayers(source, picture, {Centre{1, 1, 1}}, context),
                 std::runtime_error);
    EXPECT_EQ(full.saved, 0);
}

TEST_F(SaveClusterLayersTest, DiscardedLayersStillDrawTheirNames) {
    DiscardLayers discard;
    EngineContext context{test.random, test.workBox, discard, 1};
    const ClusterCentres centres{Centre{1, 1, 1}, Centre{2, 2, 2}, Centre{3, 3, 3}};
    SaveClusterLayers(source, picture, centres, context);
    EXPECT_EQ(test.random.Draw(), Draws(7, 4)[3]);
    EXPECT_EQ(test.workBox.Image().width, 2);
}

TEST_F(SaveClusterLayersTest, ThreadCountDoesNotChangeTheLayers) {
    const PixelBuffer big = RandomPixels(700, 300, 5, 3);
    const MemoryPicture bigPicture{big};
    const SampleSet set = BuildSampleSet(big);
    ClusterCentres centres = set.colours;
    TestContext one(3, 1);
    TestContext two(3, 2);
    SaveClusterLayers(big, bigPicture, centres, one.context);
    SaveClusterLayers(big, bigPicture, centres, two.context);
    EXPECT_EQ(one.layers.images, two.layers.images);
    EXPECT_EQ(one.layers.names, two.layers.names);
}

} // namespace
