// What a fuzzy run gives beyond its painted picture: a membership map per cluster and the
// standard indices (partition coefficient and entropy, objective, Xie-Beni), on pictures small
// enough to work out by hand, and against an extended-precision evaluation of the definitions.
#include "colour_histogram.h"
#include "fakes.h"
#include "fcm.h"
#include "fcm_indices.h"
#include "hcm.h"
#include "membership_maps.h"
#include "reference_fcm.h"
#include "sample_set.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <vector>

namespace {

struct MembershipMap {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> grey;
};

// Keeps every map it is given, reading the rows in bands of three (the last one shorter).
class RecordingMaps final : public MembershipMapFolder {
  public:
    void SaveMaps(const MembershipMapSource& source) override {
        const std::size_t c = source.Clusters();
        const auto w = static_cast<std::size_t>(source.Width());
        for (std::size_t j = 0; j < c; ++j) {
            clusters.push_back(j + 1);
            maps.push_back({source.Width(), source.Height(), {}});
        }
        for (std::int32_t y = 0; y < source.Height(); y += 3) {
            const std::int32_t rows = std::min(3, source.Height() - y);
            std::vector<std::uint8_t> band(c * static_cast<std::size_t>(rows) * w, 7);
            source.Rows(y, rows, band.data());
            for (std::size_t j = 0; j < c; ++j) {
                const auto start = band.begin() + static_cast<std::ptrdiff_t>(j * rows * w);
                maps[maps.size() - c + j].grey.insert(maps[maps.size() - c + j].grey.end(), start,
                                                      start +
                                                          static_cast<std::ptrdiff_t>(rows * w));
            }
        }
    }
    std::vector<std::size_t> clusters;
    std::vector<MembershipMap> maps;
};

struct OutputRun {
    FcmResult result;
    RecordingMaps maps;
    PixelBuffer display;
};

// One fuzzy run from `start` with maps and indices asked for.
OutputRun RunFcmWithOutputs(const PixelBuffer& pixels, const ClusterCentres& start, int m,
                            DistanceKind distance, bool distinct, int iterations = 1,
                            unsigned threads = 1, int minDistance = 0) {
    OutputRun run;
    TestContext test(7, threads);
    test.context.memberships = &run.maps;
    test.context.indices = true;
    MemoryPictureBox display;
    run.result =
        RunFcm(MemoryPicture(pixels), static_cast<std::uint8_t>(start.size()), display,
               static_cast<std::uint8_t>(m), iterations, minDistance, distinct, distance,
               Defuzzification::MaxMembership, CentreInit::RandomColours, test.context, &start);
    run.display = display.Image();
    return run;
}

// A picture one row high whose pixels have only a red channel.
PixelBuffer RedRow(std::initializer_list<int> reds) {
    return MakePixels(static_cast<std::int32_t>(reds.size()), 1, [&](int x, int) {
        return Rgb{*(reds.begin() + x), 0, 0};
    });
}

Centre Red(int red) { return Centre{0, 0, red}; }

std::vector<std::uint8_t> MapColumn(const RecordingMaps& maps, std::size_t pixel) {
    std::vector<std::uint8_t> column;
    for (const MembershipMap& map : maps.maps) {
        column.push_back(map.grey.at(pixel));
    }
    return column;
}

} // namespace

// ---- one membership as a byte ---------------------------------------------------------------

TEST(MembershipByteTest, RoundsHalfToEvenAndClamps) {
    struct Case {
        double u;
        int byte;
    };
    const Case cases[] = {
        {0.0, 0},
        {1.0, 255},
        {0.5, 128},  // 127.5: the even neighbour is 128
        {0.25, 64},  // 63.75
        {0.75, 191}, // 191.25
        {1.0 / 255.0, 1},
        {-0.25, 0},
        {1.5, 255},
        {std::numeric_limits<double>::quiet_NaN(), 0},
        {0.5 / 255.0 * 0.999, 0}, // just under a half
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MembershipByte(c.u), c.byte) << "u = " << c.u;
    }
}

// ---- maps on pictures worked out by hand ----------------------------------------------------

// Pixels red 0, 15, 30 and 10, and one of red 0 and green 10; centres red 10 and red 20, one pass,
// so the maps show the memberships in the centres the run started from. The run's distance for
// Euclidean is the sum of squares; U_j = 1 / sum over l of (D_j / D_l)^q, q = 2 / (m - 1).
struct MapCase {
    const char* name;
    DistanceKind distance;
    int m;
    std::vector<std::vector<int>> bytes; // per pixel, clusters 1 and 2
};

class MembershipMapTest : public ::testing::TestWithParam<std::tuple<MapCase, bool>> {};

TEST_P(MembershipMapTest, ShowsTheMembershipsOfTheLastPass) {
    const auto& [expected, distinct] = GetParam();
    const PixelBuffer pixels =
        MakePixels(5, 1, {{0, 0, 0}, {15, 0, 0}, {30, 0, 0}, {10, 0, 0}, {0, 10, 0}});
    const OutputRun run =
        RunFcmWithOutputs(pixels, {Red(10), Red(20)}, expected.m, expected.distance, distinct);
    ASSERT_EQ(run.maps.clusters, (std::vector<std::size_t>{1, 2}));
    for (const MembershipMap& map : run.maps.maps) {
        EXPECT_EQ(map.width, 5);
        EXPECT_EQ(map.height, 1);
    }
    for (std::size_t k = 0; k < 5; ++k) {
        const std::vector<std::uint8_t> column = MapColumn(run.maps, k);
        EXPECT_EQ(std::vector<int>(column.begin(), column.end()), expected.bytes[k])
            << expected.name << ", pixel " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(
    ByHand, MembershipMapTest,
    ::testing::Combine(
        ::testing::Values(
            // m = 2, Euclidean: red 0 has D 100 and 400, U = 1 / (1 + 1/16) = 16/17 -> 240 and
            // 1/17 -> 15; red 15 ties (0.5 -> 128 each); red 10 lies on centre 1: U 1 there and
            // 1 / (1 + 100000) in the other; (0, 10, 0) has D 200 and 500: 25/29 -> 219.8 ->
            // 220 and 4/29 -> 35.2 -> 35.
            MapCase{"euclidean m2",
                    DistanceKind::Euclidean,
                    2,
                    {{240, 15}, {128, 128}, {15, 240}, {255, 0}, {220, 35}}},
            // City block: red 0 has D 10 and 20: 1 / (1 + 1/4) = 4/5 -> 204, 1/5 -> 51;
            // (0, 10, 0) has D 20 and 30: 9/13 -> 176.5 -> 177, 4/13 -> 78.5 -> 78.
            MapCase{"cityblock m2",
                    DistanceKind::CityBlock,
                    2,
                    {{204, 51}, {128, 128}, {51, 204}, {255, 0}, {177, 78}}},
            // Chess board: (0, 10, 0) has D 10 and 20 like red 0.
            MapCase{"chessboard m2",
                    DistanceKind::ChessBoard,
                    2,
                    {{204, 51}, {128, 128}, {51, 204}, {255, 0}, {204, 51}}},
            // m = 3, q = 1: red 0 gives 1 / (1 + 100/400) = 4/5; (0, 10, 0) 1 / (1 + 2/5) = 5/7
            // -> 182.1 -> 182 and 2/7 -> 72.9 -> 73.
            MapCase{"euclidean m3",
                    DistanceKind::Euclidean,
                    3,
                    {{204, 51}, {128, 128}, {51, 204}, {255, 0}, {182, 73}}},
            // m = 0, q = -2: U_j = D_j^2 / sum D_l^2, the far centre the larger: red 0 gives
            // 1/17 and 16/17; (0, 10, 0) 4/29 and 25/29. On a centre U is still 1 there.
            MapCase{"euclidean m0",
                    DistanceKind::Euclidean,
                    0,
                    {{15, 240}, {128, 128}, {240, 15}, {255, 0}, {35, 220}}},
            // m = 1: crisp, the nearest centre 1 and the others 0; the tie goes to cluster 1.
            MapCase{"euclidean m1",
                    DistanceKind::Euclidean,
                    1,
                    {{255, 0}, {255, 0}, {0, 255}, {255, 0}, {255, 0}}}),
        ::testing::Bool()),
    [](const auto& info) {
        std::string name = std::get<0>(info.param).name;
        for (char& ch : name) {
            ch = ch == ' ' ? '_' : ch;
        }
        return name + (std::get<1>(info.param) ? "_colours" : "_pixels");
    });

// The brightest map at a pixel is the cluster the pixel was painted with (largest membership).
TEST(MembershipMapTest, BrightestMapIsThePaintedCluster) {
    const PixelBuffer pixels = RandomPixels(31, 17, 5, 40);
    const OutputRun run =
        RunFcmWithOutputs(pixels, {Red(40), Centre{200, 30, 90}, Centre{20, 220, 120}}, 2,
                          DistanceKind::Euclidean, false, 8);
    ASSERT_EQ(run.maps.maps.size(), 3u);
    for (std::size_t k = 0; k < pixels.PixelCount(); ++k) {
        const std::vector<std::uint8_t> column = MapColumn(run.maps, k);
        std::size_t brightest = 0;
        for (std::size_t j = 1; j < column.size(); ++j) {
            brightest = column[j] > column[brightest] ? j : brightest;
        }
        const Centre& centre = run.result.centres[brightest];
        const std::uint8_t* painted = run.display.Pixel(k);
        // A byte tie between two clusters may round a slightly smaller membership up to it.
        const bool tie = std::count(column.begin(), column.end(), column[brightest]) > 1;
        if (!tie) {
            EXPECT_EQ((Centre{painted[0], painted[1], painted[2]}), centre) << "pixel " << k;
        }
    }
}

// Hard c-means: 255 in the pixel's cluster, 0 in the others.
TEST(MembershipMapTest, HardRunMapsAreItsClusters) {
    const PixelBuffer pixels = RedRow({0, 30, 12, 18, 250});
    RecordingMaps maps;
    TestContext test;
    test.context.memberships = &maps;
    MemoryPictureBox display;
    const ClusterCentres start{Red(10), Red(20), Red(240)};
    RunHcm(MemoryPicture(pixels), 3, display, 1, 0, false, test.context, &start);
    ASSERT_EQ(maps.clusters, (std::vector<std::size_t>{1, 2, 3}));
    // Nearest of 10, 20, 240: red 0, 12 -> 1; 30, 18 -> 2; 250 -> 3.
    const std::vector<std::vector<int>> expected = {
        {255, 0, 0}, {0, 255, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    for (std::size_t k = 0; k < 5; ++k) {
        const std::vector<std::uint8_t> column = MapColumn(maps, k);
        EXPECT_EQ(std::vector<int>(column.begin(), column.end()), expected[k]) << "pixel " << k;
    }
}

// An initialisation by hard c-means runs it inside the fuzzy run: its maps are not the run's.
TEST(MembershipMapTest, InnerHardRunWritesNoMaps) {
    const PixelBuffer pixels = RandomPixels(12, 9, 3, 6);
    RecordingMaps maps;
    TestContext test;
    test.context.memberships = &maps;
    MemoryPictureBox display;
    RunFcm(MemoryPicture(pixels), 3, display, 2, 5, 0, false, DistanceKind::Euclidean,
           Defuzzification::MaxMembership, CentreInit::FullHcm, test.context);
    EXPECT_EQ(maps.clusters, (std::vector<std::size_t>{1, 2, 3}));
}

// Asks the run to stop once it reports its output stage.
class StopAtOutput final : public EngineProgress {
  public:
    void Report(EngineStage stage, std::int32_t, std::int32_t, double) override {
        stop = stop || stage == EngineStage::Output;
    }
    bool CancelRequested() const override { return stop; }
    bool stop = false;
};

// A stop asked when the output begins comes before any map, in both methods.
TEST(MembershipMapTest, RunStopsBeforeItsMaps) {
    const PixelBuffer pixels = RandomPixels(20, 10, 9, 12);
    for (const bool hard : {false, true}) {
        RecordingMaps maps;
        StopAtOutput stop;
        TestContext test;
        test.context.memberships = &maps;
        test.context.progress = &stop;
        MemoryPictureBox display;
        const auto run = [&] {
            if (hard) {
                RunHcm(MemoryPicture(pixels), 3, display, 5, 0, false, test.context);
            } else {
                RunFcm(MemoryPicture(pixels), 3, display, 2, 5, 0, false, DistanceKind::Euclidean,
                       Defuzzification::MaxMembership, CentreInit::RandomColours, test.context);
            }
        };
        EXPECT_THROW(run(), RunCancelled);
        EXPECT_TRUE(maps.clusters.empty());
        EXPECT_TRUE(test.layers.names.empty());
    }
}

// Asking for maps and indices changes nothing else of the run.
TEST(MembershipMapTest, OutputsLeaveTheRunAsItWas) {
    const PixelBuffer pixels = RandomPixels(40, 30, 11, 60);
    for (const bool distinct : {false, true}) {
        TestContext plain;
        MemoryPictureBox display;
        const FcmResult without =
            RunFcm(MemoryPicture(pixels), 4, display, 2, 10, 1, distinct, DistanceKind::Euclidean,
                   Defuzzification::MaxMembership, CentreInit::MeanStdSpread, plain.context);
        TestContext asked;
        RecordingMaps maps;
        asked.context.memberships = &maps;
        asked.context.indices = true;
        MemoryPictureBox display2;
        const FcmResult with =
            RunFcm(MemoryPicture(pixels), 4, display2, 2, 10, 1, distinct, DistanceKind::Euclidean,
                   Defuzzification::MaxMembership, CentreInit::MeanStdSpread, asked.context);
        EXPECT_EQ(with.centres, without.centres);
        EXPECT_EQ(with.passes, without.passes);
        EXPECT_EQ(with.validity, without.validity);
        EXPECT_EQ(display2.Image(), display.Image());
        EXPECT_EQ(asked.layers.images, plain.layers.images);
        EXPECT_FALSE(without.indices.has_value());
        EXPECT_TRUE(with.indices.has_value());
    }
}

// ---- indices on pictures worked out by hand -------------------------------------------------

// Pixels red 0 and 30 (in every-pixel mode also as 0, 30, 30, 30 and in colour mode alike), one
// pass from the given centres: U as the maps above, v the centres the pass moved to.
struct IndexCase {
    const char* name;
    DistanceKind distance;
    int m;
    ClusterCentres start;
    ClusterCentres final;
    double pc, pe, jm;
    std::optional<double> xb;
};

class IndexTest : public ::testing::TestWithParam<std::tuple<IndexCase, bool>> {};

TEST_P(IndexTest, MatchesTheDefinitions) {
    const auto& [expected, distinct] = GetParam();
    const OutputRun run =
        RunFcmWithOutputs(RedRow({0, 30}), expected.start, expected.m, expected.distance, distinct);
    EXPECT_EQ(run.result.centres, expected.final);
    ASSERT_TRUE(run.result.indices.has_value());
    const FcmIndices& got = *run.result.indices;
    EXPECT_NEAR(got.pc, expected.pc, 1e-12 * std::abs(expected.pc)) << expected.name;
    EXPECT_NEAR(got.pe, expected.pe, 1e-12 * std::abs(expected.pe) + 1e-300) << expected.name;
    EXPECT_NEAR(got.jm, expected.jm, 1e-12 * std::abs(expected.jm)) << expected.name;
    ASSERT_EQ(got.xb.has_value(), expected.xb.has_value()) << expected.name;
    if (expected.xb) {
        EXPECT_NEAR(*got.xb, *expected.xb, 1e-12 * std::abs(*expected.xb)) << expected.name;
    }
}

// Entropy terms -u ln u.
double H(double u) { return u > 0 ? -u * std::log(u) : 0.0; }

INSTANTIATE_TEST_SUITE_P(
    ByHand, IndexTest,
    ::testing::Combine(
        ::testing::Values(
            // U = (16/17, 1/17) and (1/17, 16/17). Centre 1 moves to round(30/257) = 0, centre 2
            // to round(30 x 256/257) = 30. pc = (256 + 1)/289; jm = 2 x (1/17)^2 x 30^2 =
            // 1800/289; the centres are 30 apart, so xb = jm / (2 x 900) = 1/289.
            IndexCase{"euclidean m2",
                      DistanceKind::Euclidean,
                      2,
                      {Red(10), Red(20)},
                      {Red(0), Red(30)},
                      257.0 / 289.0,
                      H(16.0 / 17) + H(1.0 / 17),
                      1800.0 / 289.0,
                      1.0 / 289.0},
            // U = (4/5, 1/5) and (1/5, 4/5); weights 16/25 and 1/25: centre 1 moves to
            // round(30/17) = 2, centre 2 to round(480/17) = 28. jm = 2 x (16/25 x 2^2 + 1/25 x
            // 28^2) = 2 x 848/25; xb = jm / (2 x 26^2).
            IndexCase{"cityblock m2",
                      DistanceKind::CityBlock,
                      2,
                      {Red(10), Red(20)},
                      {Red(2), Red(28)},
                      17.0 / 25.0,
                      H(0.8) + H(0.2),
                      2 * 848.0 / 25.0,
                      848.0 / 25.0 / 676.0},
            // Chess board on one channel: as city block.
            IndexCase{"chessboard m2",
                      DistanceKind::ChessBoard,
                      2,
                      {Red(10), Red(20)},
                      {Red(2), Red(28)},
                      17.0 / 25.0,
                      H(0.8) + H(0.2),
                      2 * 848.0 / 25.0,
                      848.0 / 25.0 / 676.0},
            // m = 0: U = (1/17, 16/17) and (16/17, 1/17), but every weight U^0 is 1, so both
            // centres move to the mean, 15, and coincide: no xb. jm = 4 x 15^2.
            IndexCase{"euclidean m0",
                      DistanceKind::Euclidean,
                      0,
                      {Red(10), Red(20)},
                      {Red(15), Red(15)},
                      257.0 / 289.0,
                      H(16.0 / 17) + H(1.0 / 17),
                      900.0,
                      std::nullopt},
            // m = 1: crisp memberships, the centres land on the pixels: pc 1, pe 0, jm 0, xb 0.
            IndexCase{"euclidean m1",
                      DistanceKind::Euclidean,
                      1,
                      {Red(10), Red(20)},
                      {Red(0), Red(30)},
                      1.0,
                      0.0,
                      0.0,
                      0.0},
            // c = 1: U = 1 everywhere; the centre moves to 15; jm = 2 x 15^2; no xb.
            IndexCase{"one cluster",
                      DistanceKind::Euclidean,
                      2,
                      {Red(10)},
                      {Red(15)},
                      1.0,
                      0.0,
                      450.0,
                      std::nullopt},
            // Two centres on one colour: U = 1/2 everywhere (a tie), both move to 15: pc 1/2,
            // pe ln 2, jm = 4 x 1/4 x 15^2, no xb.
            IndexCase{"coinciding centres",
                      DistanceKind::Euclidean,
                      2,
                      {Red(10), Red(10)},
                      {Red(15), Red(15)},
                      0.5,
                      std::log(2.0),
                      225.0,
                      std::nullopt}),
        ::testing::Bool()),
    [](const auto& info) {
        std::string name = std::get<0>(info.param).name;
        for (char& ch : name) {
            ch = ch == ' ' ? '_' : ch;
        }
        return name + (std::get<1>(info.param) ? "_colours" : "_pixels");
    });

// A colour counts as often as it occurs, in both sample modes: red 0 once and red 30 three
// times, m = 2, Euclidean. Centre 1 moves to round(90/259) = 0 (weights 256/289 at 0 and 3/289
// at 30), centre 2 to round(30 x 768/769) = 30.
TEST(IndexTest, ColoursCountAsOftenAsTheyOccur) {
    const double pc = (257.0 + 3 * 257.0) / 289.0 / 4;
    const double pe = (H(16.0 / 17) + H(1.0 / 17));
    const double jm = 4 * 900.0 / 289.0;
    for (const bool distinct : {false, true}) {
        const OutputRun run = RunFcmWithOutputs(RedRow({0, 30, 30, 30}), {Red(10), Red(20)}, 2,
                                                DistanceKind::Euclidean, distinct);
        ASSERT_EQ(run.result.centres, (ClusterCentres{Red(0), Red(30)}));
        const FcmIndices& got = *run.result.indices;
        EXPECT_NEAR(got.pc, pc, 1e-12);
        EXPECT_NEAR(got.pe, pe, 1e-12);
        EXPECT_NEAR(got.jm, jm, 1e-12 * jm);
        EXPECT_NEAR(*got.xb, jm / (4 * 900.0), 1e-15);
    }
}

// ---- against an extended-precision evaluation -----------------------------------------------

// The indices by their definitions in long double, over every pixel, from the reference run's
// memberships (each row is a sample's: the pixel's own, or its colour's).
FcmIndices ExactIndices(const PixelBuffer& pixels, const ReferenceRun& run, bool distinct, int m,
                        DistanceKind distance) {
    const std::size_t n = pixels.PixelCount();
    std::vector<std::size_t> row(n);
    std::map<std::uint32_t, std::size_t> seen;
    for (std::size_t k = 0; k < n; ++k) {
        const std::uint8_t* p = pixels.Pixel(k);
        row[k] =
            distinct ? seen.emplace(p[0] << 16 | p[1] << 8 | p[2], seen.size()).first->second : k;
    }
    long double pc = 0, pe = 0, jm = 0;
    for (std::size_t k = 0; k < n; ++k) {
        const std::uint8_t* p = pixels.Pixel(k);
        for (std::size_t j = 0; j < run.centres.size(); ++j) {
            const long double u = run.memberships[row[k]][j];
            const Centre& v = run.centres[j];
            const long double db = p[0] - v.blue, dg = p[1] - v.green, dr = p[2] - v.red;
            long double d2 = 0;
            switch (distance) {
            case DistanceKind::Euclidean:
                d2 = db * db + dg * dg + dr * dr;
                break;
            case DistanceKind::CityBlock:
                d2 = std::pow(std::fabs(db) + std::fabs(dg) + std::fabs(dr), 2.0L);
                break;
            case DistanceKind::ChessBoard:
                d2 = std::pow(std::max({std::fabs(db), std::fabs(dg), std::fabs(dr)}), 2.0L);
                break;
            }
            pc += u * u;
            pe -= u > 0 ? u * std::log(u) : 0;
            jm += std::pow(u, static_cast<long double>(m)) * d2;
        }
    }
    long double separation = std::numeric_limits<long double>::infinity();
    for (std::size_t i = 0; i < run.centres.size(); ++i) {
        for (std::size_t j = i + 1; j < run.centres.size(); ++j) {
            separation = std::min<long double>(
                separation, GeometricDistanceSquared(distance, run.centres[i], run.centres[j]));
        }
    }
    FcmIndices exact;
    exact.pc = static_cast<double>(pc / n);
    exact.pe = static_cast<double>(pe / n);
    exact.jm = static_cast<double>(jm);
    if (separation > 0) {
        exact.xb = static_cast<double>(jm / (n * separation));
    }
    return exact;
}

using ExactParam = std::tuple<DistanceKind, bool, int>;
class IndexPrecisionTest : public ::testing::TestWithParam<ExactParam> {};

TEST_P(IndexPrecisionTest, WithinOneInABillionOfTheExactValues) {
    const auto [distance, distinct, m] = GetParam();
    const PixelBuffer pixels = RandomPixels(37, 23, 19, 50);
    const ClusterCentres start = ReferenceMeanStd(pixels, 4);
    const ReferenceRun reference =
        ReferenceFcm(pixels, 4, m, 6, 0, distinct, distance, Defuzzification::MaxMembership, start);
    const OutputRun run = RunFcmWithOutputs(pixels, start, m, distance, distinct, 6, 2);
    ASSERT_EQ(run.result.centres, reference.centres);
    ASSERT_EQ(run.result.passes, reference.passes);
    const FcmIndices exact = ExactIndices(pixels, reference, distinct, m, distance);
    const FcmIndices& got = *run.result.indices;
    const auto relative = [](double a, double b) { return std::abs(a - b) / std::abs(b); };
    EXPECT_LE(relative(got.pc, exact.pc), 1e-9);
    EXPECT_LE(relative(got.pe, exact.pe), 1e-9);
    EXPECT_LE(relative(got.jm, exact.jm), 1e-9);
    // With m = 0 every weight is 1 and every centre moves to the mean: they coincide.
    ASSERT_EQ(got.xb.has_value(), m != 0);
    ASSERT_EQ(exact.xb.has_value(), m != 0);
    if (got.xb) {
        EXPECT_LE(relative(*got.xb, *exact.xb), 1e-9);
    }
}

INSTANTIATE_TEST_SUITE_P(AllDistances, IndexPrecisionTest,
                         ::testing::Combine(::testing::Values(DistanceKind::Euclidean,
                                                              DistanceKind::CityBlock,
                                                              DistanceKind::ChessBoard),
                                            ::testing::Bool(), ::testing::Values(0, 2, 3, 6)),
                         [](const auto& info) {
                             return "Distance" +
                                    std::to_string(static_cast<int>(std::get<0>(info.param))) +
                                    (std::get<1>(info.param) ? "Colours" : "Pixels") + "M" +
                                    std::to_string(std::get<2>(info.param));
                         });

// Maps and indices are the same bits on any number of threads, in every sample path (a picture
// of many colours goes pixel by pixel).
TEST(IndexTest, SameBitsOnAnyNumberOfThreads) {
    for (const int palette : {0, 30}) {
        const PixelBuffer pixels = RandomPixels(301, 97, 23, palette);
        const ClusterCentres start{Red(30), Centre{100, 200, 50}, Centre{220, 20, 180}};
        const OutputRun one =
            RunFcmWithOutputs(pixels, start, 2, DistanceKind::CityBlock, false, 5, 1);
        const OutputRun two =
            RunFcmWithOutputs(pixels, start, 2, DistanceKind::CityBlock, false, 5, 2);
        EXPECT_EQ(one.result.indices->pc, two.result.indices->pc);
        EXPECT_EQ(one.result.indices->pe, two.result.indices->pe);
        EXPECT_EQ(one.result.indices->jm, two.result.indices->jm);
        EXPECT_EQ(one.result.indices->xb, two.result.indices->xb);
        ASSERT_EQ(one.maps.maps.size(), two.maps.maps.size());
        for (std::size_t j = 0; j < one.maps.maps.size(); ++j) {
            EXPECT_EQ(one.maps.maps[j].grey, two.maps.maps[j].grey);
        }
    }
}
