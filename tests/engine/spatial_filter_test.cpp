// The spatial filter: pictures worked out by hand (corners and edges with fewer neighbours,
// pictures one pixel wide or high, exact halves), and every pixel of random pictures against the
// same fraction rounded in whole numbers.

#include "fakes.h"
#include "spatial_filter.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace {

// A grey picture: every channel of pixel k is values[k].
PixelBuffer Grey(std::int32_t width, std::int32_t height, const std::vector<int>& values) {
    return MakePixels(width, height, [&](int x, int y) {
        const int v = values[static_cast<std::size_t>(y * width + x)];
        return Rgb{v, v, v};
    });
}

std::vector<int> Channel(const PixelBuffer& pixels, int channel) {
    std::vector<int> values;
    for (std::size_t k = 0; k < pixels.PixelCount(); ++k) {
        values.push_back(pixels.Pixel(k)[channel]);
    }
    return values;
}

struct HandCase {
    const char* name;
    std::int32_t width;
    std::int32_t height;
    std::vector<int> grey;
    SpatialWeight alpha;
    std::vector<int> expected;
};

void PrintTo(const HandCase& c, std::ostream* out) { *out << c.name; }

class SpatialFilterByHand : public ::testing::TestWithParam<HandCase> {};

TEST_P(SpatialFilterByHand, GivesTheWorkedOutPixels) {
    const HandCase& c = GetParam();
    const PixelBuffer filtered = SpatialFilter(Grey(c.width, c.height, c.grey), c.alpha, 1);
    ASSERT_EQ(filtered.width, c.width);
    ASSERT_EQ(filtered.height, c.height);
    for (int ch = 0; ch < 3; ++ch) {
        EXPECT_EQ(Channel(filtered, ch), c.expected) << "channel " << ch;
    }
}

// ξ = (n q x + p S) / (n (q + p)) for α = p / q, n neighbours summing to S.
INSTANTIATE_TEST_SUITE_P(
    Pictures, SpatialFilterByHand,
    ::testing::Values(
        // α = 2, one bright centre. Centre: n 8, S 0: 8 x 90 / 24 = 30. Corner: n 3, S 90:
        // 2 x 90 / 9 = 20. Edge: n 5, S 90: 180 / 15 = 12.
        HandCase{"3x3 centre, alpha 2",
                 3,
                 3,
                 {0, 0, 0, 0, 90, 0, 0, 0, 0},
                 {2, 1},
                 {20, 12, 20, 12, 30, 12, 20, 12, 20}},
        // α = 100. Centre: 720 / 808 = 0.89 -> 1. Corner: 9000 / 303 = 29.70 -> 30. Edge:
        // 9000 / 505 = 17.82 -> 18.
        HandCase{"3x3 centre, alpha 100",
                 3,
                 3,
                 {0, 0, 0, 0, 90, 0, 0, 0, 0},
                 {100, 1},
                 {30, 18, 30, 18, 1, 18, 30, 18, 30}},
        // One row, α = 1. Ends: n 1: (10 + 0) / 2 = 5 and (255 + 0) / 2 = 127.5 -> 128 (even).
        // Middle: n 2: (2 x 0 + 265) / 4 = 66.25 -> 66.
        HandCase{"3x1, alpha 1", 3, 1, {10, 0, 255}, {1, 1}, {5, 66, 128}},
        // The same as one column.
        HandCase{"1x3, alpha 1", 1, 3, {10, 0, 255}, {1, 1}, {5, 66, 128}},
        // Halves both ways: (0 + 5) / 2 = 2.5 -> 2; (0 + 7) / 2 = 3.5 -> 4.
        HandCase{"2x1 half down", 2, 1, {0, 5}, {1, 1}, {2, 2}},
        HandCase{"1x2 half up", 1, 2, {7, 0}, {1, 1}, {4, 4}},
        // α = 0.6 = 3 / 5, which no double holds: (5 x 1 + 3 x 5) / 8 = 2.5 -> 2 and
        // (5 x 5 + 3 x 1) / 8 = 3.5 -> 4, exactly.
        HandCase{"2x1 halves, alpha 0.6", 2, 1, {1, 5}, {6, 10}, {2, 4}},
        // A pixel without neighbours keeps its colour.
        HandCase{"1x1", 1, 1, {77}, {2, 1}, {77}},
        // 4 x 2, α = 1 / 2, so ξ = (2 n x + S) / (3 n), every pixel with n 5 or 3.
        // Top row: (0 + 10 + 40 + 50) / 9 = 11.1 -> 11; (100 + 0 + 20 + 40 + 50 + 60) / 15 = 18;
        // (200 + 10 + 30 + 50 + 60 + 70) / 15 = 28; (180 + 20 + 60 + 70) / 9 = 36.7 -> 37.
        // Bottom row: (240 + 0 + 10 + 50) / 9 = 33.3 -> 33; (500 + 0 + 10 + 20 + 40 + 60) / 15
        // = 42; (600 + 10 + 20 + 30 + 50 + 70) / 15 = 52; (420 + 20 + 30 + 60) / 9 = 58.9 -> 59.
        HandCase{"4x2 edges and corners, alpha 0.5",
                 4,
                 2,
                 {0, 10, 20, 30, 40, 50, 60, 70},
                 {1, 2},
                 {11, 18, 28, 37, 33, 42, 52, 59}}),
    [](const ::testing::TestParamInfo<HandCase>& info) {
        std::string name = info.param.name;
        for (char& ch : name) {
            if (!std::isalnum(static_cast<unsigned char>(ch))) {
                ch = '_';
            }
        }
        return name;
    });

TEST(SpatialFilter, ChannelsAreFilteredApartAndTheFourthByteIsKept) {
    // 2 x 1, α = 1: each channel is the mean of the two, rounded half to even.
    const PixelBuffer pixels = MakePixels(2, 1, {Rgb{10, 0, 255}, Rgb{20, 3, 0}}, 0xAB);
    const PixelBuffer filtered = SpatialFilter(pixels, {1, 1}, 1);
    // Red 15, 15; green 1.5 -> 2 both; blue 127.5 -> 128 both.
    for (std::size_t k = 0; k < 2; ++k) {
        EXPECT_EQ(ColourOf(filtered, k).red, 15);
        EXPECT_EQ(ColourOf(filtered, k).green, 2);
        EXPECT_EQ(ColourOf(filtered, k).blue, 128);
        EXPECT_EQ(filtered.Pixel(k)[3], 0xAB);
    }
}

TEST(SpatialFilter, WeightZeroReturnsThePixelsUnchanged) {
    PixelBuffer pixels = RandomPixels(13, 9, 5);
    pixels.Pixel(4)[3] = 99;
    EXPECT_EQ(SpatialFilter(pixels, {0, 1}, 1), pixels);
    EXPECT_EQ(SpatialFilter(pixels, {0, 1000000}, 3), pixels);
    EXPECT_EQ(SpatialFilter(PixelBuffer(), {2, 1}, 1), PixelBuffer());
}

// ξ by whole numbers alone: the quotient of n q x + p S by n (q + p), its remainder decides.
PixelBuffer ExactFilter(const PixelBuffer& pixels, SpatialWeight alpha, std::int64_t& halves) {
    PixelBuffer out = pixels;
    const std::int64_t p = alpha.numerator;
    const std::int64_t q = alpha.denominator;
    for (std::int32_t y = 0; y < pixels.height; ++y) {
        for (std::int32_t x = 0; x < pixels.width; ++x) {
            const std::size_t k = static_cast<std::size_t>(y) * pixels.width + x;
            std::array<std::int64_t, 3> sums{};
            std::int64_t n = 0;
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = x + dx;
                    const int ny = y + dy;
                    if ((dx == 0 && dy == 0) || nx < 0 || ny < 0 || nx >= pixels.width ||
                        ny >= pixels.height) {
                        continue;
                    }
                    ++n;
                    for (int ch = 0; ch < 3; ++ch) {
                        sums[ch] +=
                            pixels.Pixel(static_cast<std::size_t>(ny) * pixels.width + nx)[ch];
                    }
                }
            }
            if (n == 0) {
                continue;
            }
            for (int ch = 0; ch < 3; ++ch) {
                const std::int64_t num = n * q * pixels.Pixel(k)[ch] + p * sums[ch];
                const std::int64_t den = n * (q + p);
                std::int64_t whole = num / den;
                const std::int64_t twice = 2 * (num % den);
                halves += twice == den ? 1 : 0;
                if (twice > den || (twice == den && whole % 2 == 1)) {
                    ++whole;
                }
                out.Pixel(k)[ch] = static_cast<std::uint8_t>(whole);
            }
        }
    }
    return out;
}

TEST(SpatialFilter, EveryPixelIsTheExactFractionRoundedHalfToEven) {
    // Weights of every scale, decimals that no double holds, and ones whose denominators make
    // exact halves common. Grey-ish pictures with few values give many halves.
    const SpatialWeight weights[] = {{1, 1},     {2, 1},         {100, 1},
                                     {1, 2},     {6, 10},        {3, 10},
                                     {275, 100}, {1, 1000000},   {99999999, 1000000},
                                     {5, 4},     {123457, 10000}};
    std::int64_t halves = 0;
    for (const SpatialWeight alpha : weights) {
        for (const int palette : {0, 3}) {
            const PixelBuffer pixels = RandomPixels(
                37, 23, static_cast<std::uint32_t>(alpha.numerator + palette), palette);
            const PixelBuffer expected = ExactFilter(pixels, alpha, halves);
            EXPECT_EQ(SpatialFilter(pixels, alpha, 1), expected)
                << alpha.numerator << " / " << alpha.denominator << ", palette " << palette;
        }
    }
    EXPECT_GT(halves, 100); // the halves were really there to round
}

TEST(SpatialFilter, ALargePictureGivesTheExactFractionsToo) {
    // 600 x 300 pixels: enough pixels with 8 neighbours that the filter takes their values from
    // a table rather than computing each.
    std::int64_t halves = 0;
    for (const SpatialWeight alpha :
         {SpatialWeight{2, 1}, SpatialWeight{6, 10}, SpatialWeight{99999999, 1000000}}) {
        const PixelBuffer pixels =
            RandomPixels(600, 300, static_cast<std::uint32_t>(alpha.denominator), 4);
        EXPECT_EQ(SpatialFilter(pixels, alpha, 2), ExactFilter(pixels, alpha, halves))
            << alpha.numerator << " / " << alpha.denominator;
    }
    EXPECT_GT(halves, 1000);
}

TEST(SpatialFilter, TheResultDoesNotDependOnTheThreadCount) {
    // 61 rows: several row groups of unequal size.
    const PixelBuffer pixels = RandomPixels(45, 61, 11);
    const PixelBuffer one = SpatialFilter(pixels, {7, 4}, 1);
    EXPECT_NE(one, pixels);
    for (const unsigned threads : {2u, 3u, 8u, 0u}) {
        EXPECT_EQ(SpatialFilter(pixels, {7, 4}, threads), one) << threads << " threads";
    }
    // And with the table of a large picture.
    const PixelBuffer large = RandomPixels(700, 301, 12);
    const PixelBuffer single = SpatialFilter(large, {7, 4}, 1);
    for (const unsigned threads : {2u, 5u, 0u}) {
        EXPECT_EQ(SpatialFilter(large, {7, 4}, threads), single) << threads << " threads";
    }
}

TEST(SpatialFilter, RefusesAWeightOutOfRange) {
    const PixelBuffer pixels = RandomPixels(3, 3, 1);
    const struct {
        SpatialWeight alpha;
        const char* message;
    } cases[] = {
        {{-1, 1}, "spatial weight -1/1 is not from 0 to 100"},
        {{101, 1}, "spatial weight 101/1 is not from 0 to 100"},
        {{100000001, 1000000}, "spatial weight 100000001/1000000 is not from 0 to 100"},
        {{1, 0}, "spatial weight denominator 0 is not from 1 to 1000000"},
        {{1, 10000000}, "spatial weight denominator 10000000 is not from 1 to 1000000"},
    };
    for (const auto& c : cases) {
        try {
            SpatialFilter(pixels, c.alpha, 1);
            ADD_FAILURE() << c.message << ": accepted";
        } catch (const std::invalid_argument& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
    EXPECT_NO_THROW(SpatialFilter(pixels, {100000000, 1000000}, 1)); // 100 exactly
}

} // namespace
