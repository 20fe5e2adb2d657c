// Benchmarks of the engine's passes through its public functions, on pictures generated in memory
// with fixed seeds, so that every run clusters the same pixels from the same start.
//
// Each FCM or HCM case runs a whole call (read, initialisation, passes, output sweep, painting and
// layers into a box that keeps nothing). The counter "sample_passes" is a rate: samples times
// passes per second, the figure that should stay flat as the picture grows. The cost of one pass
// is (time of the 9-pass case - time of the 1-pass case) / (its "passes" counter - 1): a run stops
// early when the centres stop moving exactly. Both are registered for the main configurations.

#include "engine_context.h"
#include "fcm.h"
#include "hcm.h"
#include "options.h"
#include "picture.h"
#include "pixel_buffer.h"
#include "random_source.h"
#include "sample_set.h"
#include "spatial_filter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <tuple>

namespace {

constexpr std::uint64_t kSeed = 20261213;

enum class PictureKind : int {
    PhotoLike = 0,   // smooth shapes, shading and sensor noise: a few % of the pixels are distinct
    AllDistinct = 1, // no colour repeats: the histogram cannot help
};

const char* KindName(PictureKind kind) {
    return kind == PictureKind::PhotoLike ? "photo" : "distinct";
}

// A picture that clusters like a photograph: a sky-like vertical gradient, a few soft blobs of
// other hues, a horizontal shading ramp and small noise, so its colours form a handful of broad
// clumps rather than a uniform cloud.
PixelBuffer MakePhotoLike(std::int32_t width, std::int32_t height) {
    PixelBuffer pixels(width, height);
    std::mt19937 random(kSeed);
    std::normal_distribution<double> noise(0.0, 2.0);
    struct Blob {
        double x, y, radius, blue, green, red;
    };
    const Blob blobs[] = {{0.25, 0.70, 0.20, 40, 120, 60},
                          {0.70, 0.65, 0.25, 30, 90, 170},
                          {0.55, 0.30, 0.12, 200, 200, 230},
                          {0.85, 0.85, 0.15, 20, 40, 60},
                          {0.10, 0.20, 0.10, 150, 60, 200}};
    for (std::int32_t y = 0; y < height; ++y) {
        for (std::int32_t x = 0; x < width; ++x) {
            const double u = (x + 0.5) / width;
            const double v = (y + 0.5) / height;
            double blue = 230 - 120 * v;
            double green = 190 - 110 * v;
            double red = 140 - 60 * v;
            for (const Blob& blob : blobs) {
                const double d2 = ((u - blob.x) * (u - blob.x) + (v - blob.y) * (v - blob.y)) /
                                  (blob.radius * blob.radius);
                const double weight = std::exp(-d2 * d2);
                blue += weight * (blob.blue - blue);
                green += weight * (blob.green - green);
                red += weight * (blob.red - red);
            }
            const double shade = 0.85 + 0.3 * u;
            const auto channel = [&](double value) {
                return static_cast<std::uint8_t>(
                    std::lround(std::clamp(value * shade + noise(random), 0.0, 255.0)));
            };
            std::uint8_t* pixel = pixels.Pixel(static_cast<std::size_t>(y) * width + x);
            pixel[0] = channel(blue);
            pixel[1] = channel(green);
            pixel[2] = channel(red);
        }
    }
    return pixels;
}

// Every pixel a different colour: raster number k gets colour (k x an odd constant) mod 2^24, a
// bijection of the colour cube, so up to 16,777,216 pixels never repeat and neighbours differ.
PixelBuffer MakeAllDistinct(std::int32_t width, std::int32_t height) {
    PixelBuffer pixels(width, height);
    for (std::size_t k = 0; k < pixels.PixelCount(); ++k) {
        const std::uint32_t colour = static_cast<std::uint32_t>(k * 2654435761u) & 0xFFFFFFu;
        std::uint8_t* pixel = pixels.Pixel(k);
        pixel[0] = static_cast<std::uint8_t>(colour);
        pixel[1] = static_cast<std::uint8_t>(colour >> 8);
        pixel[2] = static_cast<std::uint8_t>(colour >> 16);
    }
    return pixels;
}

// Pictures are made once per kind and size and shared by every case that uses them.
const MemoryPicture& PictureOf(PictureKind kind, std::int32_t side) {
    static std::map<std::tuple<int, int>, MemoryPicture> pictures;
    const auto key = std::make_tuple(static_cast<int>(kind), side);
    auto found = pictures.find(key);
    if (found == pictures.end()) {
        PixelBuffer pixels = kind == PictureKind::PhotoLike ? MakePhotoLike(side, side)
                                                            : MakeAllDistinct(side, side);
        found = pictures.emplace(key, MemoryPicture(std::move(pixels))).first;
    }
    return found->second;
}

// A display or work box that keeps nothing: the benchmarks time the engine, not buffer copies
// into a box.
class DiscardBox final : public PictureBox {
  public:
    void SetSize(float, float) override {}
    void ShowPixels(const PixelBuffer& pixels) override { benchmark::DoNotOptimize(pixels); }
    PixelBuffer ImagePixels() const override { return {}; }
};

constexpr std::int32_t kSide = 512; // 262,144 pixels

// Arguments: picture kind, clusters, exponent m, distance kind, distinct-colour mode, passes,
// threads (0: all cores).
void BM_Fcm(benchmark::State& state) {
    const auto kind = static_cast<PictureKind>(state.range(0));
    const auto clusters = static_cast<std::uint8_t>(state.range(1));
    const auto exponent = static_cast<std::uint8_t>(state.range(2));
    const auto distance = static_cast<DistanceKind>(state.range(3));
    const bool distinctColours = state.range(4) != 0;
    const auto passes = static_cast<std::int32_t>(state.range(5));
    const auto threads = static_cast<unsigned>(state.range(6));
    const MemoryPicture& picture = PictureOf(kind, kSide);
    const double samples = distinctColours
                               ? static_cast<double>(BuildSampleSet(picture.Pixels()).Size())
                               : static_cast<double>(picture.Pixels().PixelCount());

    RandomSource random(kSeed);
    DiscardBox display;
    DiscardBox workBox;
    DiscardLayers layers;
    EngineContext context{random, workBox, layers, threads};
    std::int32_t passesRun = 0;
    for (auto _ : state) {
        // Minimum distance 0: the run stops early only if the centres stop moving exactly.
        const FcmResult result =
            RunFcm(picture, clusters, display, exponent, passes, 0, distinctColours, distance,
                   Defuzzification::MaxMembership, CentreInit::MeanStdSpread, context);
        benchmark::DoNotOptimize(result.validity);
        passesRun = result.passes;
    }
    state.counters["passes"] = passesRun;
    state.counters["samples"] = samples;
    state.counters["sample_passes"] =
        benchmark::Counter(samples * passesRun, benchmark::Counter::kIsIterationInvariantRate);
    state.SetLabel(std::string(KindName(kind)) + (distinctColours ? " colours" : " pixels"));
}

// Arguments: picture kind, clusters, passes, threads.
void BM_Hcm(benchmark::State& state) {
    const auto kind = static_cast<PictureKind>(state.range(0));
    const auto clusters = static_cast<std::uint8_t>(state.range(1));
    const auto passes = static_cast<std::int32_t>(state.range(2));
    const auto threads = static_cast<unsigned>(state.range(3));
    const MemoryPicture& picture = PictureOf(kind, kSide);
    const double samples = static_cast<double>(picture.Pixels().PixelCount());

    RandomSource random(kSeed); // reseeded by each call: every iteration starts alike
    DiscardBox display;
    DiscardBox workBox;
    DiscardLayers layers;
    EngineContext context{random, workBox, layers, threads};
    std::int32_t passesRun = 0;
    for (auto _ : state) {
        const HcmResult result = RunHcm(picture, clusters, display, passes, 0, false, context);
        benchmark::DoNotOptimize(result.centres.data());
        passesRun = result.passes;
    }
    state.counters["passes"] = passesRun;
    state.counters["sample_passes"] =
        benchmark::Counter(samples * passesRun, benchmark::Counter::kIsIterationInvariantRate);
    state.SetLabel(KindName(kind));
}

// Arguments: picture kind, side.
void BM_BuildSampleSet(benchmark::State& state) {
    const auto kind = static_cast<PictureKind>(state.range(0));
    const MemoryPicture& picture = PictureOf(kind, static_cast<std::int32_t>(state.range(1)));
    std::size_t size = 0;
    for (auto _ : state) {
        const SampleSet set = BuildSampleSet(picture.Pixels());
        size = set.Size();
        benchmark::DoNotOptimize(set.pixelMap.data());
    }
    state.counters["distinct"] = static_cast<double>(size);
    state.SetItemsProcessed(state.iterations() *
                            static_cast<std::int64_t>(picture.Pixels().PixelCount()));
    state.SetLabel(KindName(kind));
}

constexpr int kPhoto = static_cast<int>(PictureKind::PhotoLike);
constexpr int kDistinct = static_cast<int>(PictureKind::AllDistinct);
constexpr int kEuclidean = static_cast<int>(DistanceKind::Euclidean);
constexpr int kCityBlock = static_cast<int>(DistanceKind::CityBlock);
constexpr int kChessBoard = static_cast<int>(DistanceKind::ChessBoard);

void FcmCases(benchmark::internal::Benchmark* b) {
    b->ArgNames({"kind", "c", "m", "dist", "colours", "passes", "threads"});
    // m = 2 (squared powers) and m = 4 (the general power path), both sample modes, c = 4 and
    // 32, on both pictures; 1-pass twins give the fixed cost of a call.
    for (int kind : {kPhoto, kDistinct}) {
        for (int colours : {0, 1}) {
            for (int c : {4, 32}) {
                for (int m : {2, 4}) {
                    b->Args({kind, c, m, kEuclidean, colours, 9, 0});
                }
                b->Args({kind, c, 2, kEuclidean, colours, 1, 0});
            }
        }
    }
    // The other distance kinds, every pixel of the photo-like picture.
    for (int distance : {kCityBlock, kChessBoard}) {
        for (int c : {4, 32}) {
            b->Args({kPhoto, c, 2, distance, 0, 9, 0});
        }
    }
    // One thread against all cores on the heaviest common case.
    b->Args({kDistinct, 4, 2, kEuclidean, 0, 9, 1});
    b->Args({kDistinct, 32, 2, kEuclidean, 0, 9, 1});
}

void HcmCases(benchmark::internal::Benchmark* b) {
    b->ArgNames({"kind", "c", "passes", "threads"});
    for (int kind : {kPhoto, kDistinct}) {
        b->Args({kind, 8, 10, 0});
        b->Args({kind, 8, 1, 0});
    }
    b->Args({kDistinct, 8, 10, 1});
}

void SampleSetCases(benchmark::internal::Benchmark* b) {
    b->ArgNames({"kind", "side"});
    for (int kind : {kPhoto, kDistinct}) {
        for (int side : {512, 2048}) {
            b->Args({kind, side});
        }
    }
}

// The spatial filter alone (--spatial 2) on the photo-like picture, side x side, with the threads
// given (0: all cores): what a spatial run adds before its method reads the filtered picture.
void BM_SpatialFilter(benchmark::State& state) {
    const auto side = static_cast<std::int32_t>(state.range(0));
    const auto threads = static_cast<unsigned>(state.range(1));
    const PixelBuffer& pixels = PictureOf(PictureKind::PhotoLike, side).Pixels();
    for (auto _ : state) {
        const PixelBuffer filtered = SpatialFilter(pixels, SpatialWeight{2, 1}, threads);
        benchmark::DoNotOptimize(filtered.bytes.data());
    }
    state.counters["pixels"] = benchmark::Counter(static_cast<double>(pixels.PixelCount()),
                                                  benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(BM_Fcm)->Apply(FcmCases)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Hcm)->Apply(HcmCases)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BuildSampleSet)->Apply(SampleSetCases)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SpatialFilter)
    ->ArgNames({"side", "threads"})
    ->ArgsProduct({{512, 2048}, {1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
