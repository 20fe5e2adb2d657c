// The engine's inner kernels on their own: one fuzzy pass, the output sweep, the hard c-means
// assignment through a whole run of one pass, and the colour histogram, each on N generated
// samples. Time per pass should grow linearly with c (the literal algorithm grows with c^2), and
// shrink with threads.

#include "colour_histogram.h"
#include "fcm_kernel.h"
#include "pixel_buffer.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>

namespace {

// 2048 x 1024 pixels of colours drawn from the whole cube: every sample distinct.
const PixelBuffer& DistinctPixels() {
    static const PixelBuffer pixels = [] {
        PixelBuffer p(2048, 1024);
        std::mt19937 random(7);
        for (std::size_t k = 0; k < p.PixelCount(); ++k) {
            const std::uint32_t v = random();
            p.Pixel(k)[0] = static_cast<std::uint8_t>(v);
            p.Pixel(k)[1] = static_cast<std::uint8_t>(v >> 8);
            p.Pixel(k)[2] = static_cast<std::uint8_t>(v >> 16);
        }
        return p;
    }();
    return pixels;
}

ClusterCentres SpreadCentres(int c) {
    ClusterCentres centres;
    for (int i = 0; i < c; ++i) {
        const int v = (255 * i + 127) / c;
        centres.push_back(Centre{v, 255 - v, (v * 7) % 256});
    }
    return centres;
}

// Arguments: c, m, threads.
void BM_FcmPass(benchmark::State& state) {
    const auto c = static_cast<int>(state.range(0));
    const auto m = static_cast<std::uint8_t>(state.range(1));
    const auto threads = static_cast<unsigned>(state.range(2));
    const SampleView samples = PixelSamples(DistinctPixels());
    const ClusterCentres centres = SpreadCentres(c);
    const MembershipRule rule = MakeMembershipRule(DistanceKind::Euclidean, m);
    PowerTable table;
    table.Prepare(rule, centres, samples.size);
    for (auto _ : state) {
        benchmark::DoNotOptimize(FcmPassSums(samples, centres, rule, table, threads));
    }
    state.counters["sample_clusters"] = benchmark::Counter(
        static_cast<double>(samples.size) * c, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_FcmSweep(benchmark::State& state) {
    const auto c = static_cast<int>(state.range(0));
    const auto threads = static_cast<unsigned>(state.range(1));
    const SampleView samples = PixelSamples(DistinctPixels());
    const ClusterCentres centres = SpreadCentres(c);
    const MembershipRule rule = MakeMembershipRule(DistanceKind::Euclidean, 2);
    PowerTable table;
    for (auto _ : state) {
        benchmark::DoNotOptimize(FcmOutputSweep(samples, centres, rule, table,
                                                Defuzzification::MaxMembership, true, threads));
    }
}

void BM_ColourHistogram(benchmark::State& state) {
    const auto threads = static_cast<unsigned>(state.range(0));
    // 2048 x 1024 pixels of 40,000 colours, in runs as along the rows of a photograph.
    static const PixelBuffer pixels = [] {
        PixelBuffer p(2048, 1024);
        std::mt19937 random(11);
        std::uint32_t colour = 0;
        for (std::size_t k = 0; k < p.PixelCount(); ++k) {
            if (random() % 3 == 0) {
                colour = (random() % 40000) * 419u;
            }
            p.Pixel(k)[0] = static_cast<std::uint8_t>(colour);
            p.Pixel(k)[1] = static_cast<std::uint8_t>(colour >> 8);
            p.Pixel(k)[2] = static_cast<std::uint8_t>(colour >> 16);
        }
        return p;
    }();
    for (auto _ : state) {
        benchmark::DoNotOptimize(BuildColourHistogram(pixels, SIZE_MAX, threads));
    }
}

} // namespace

BENCHMARK(BM_FcmPass)
    ->ArgsProduct({{4, 8, 16, 32}, {2, 4}, {1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_FcmSweep)
    ->ArgsProduct({{4, 32}, {1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_ColourHistogram)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
