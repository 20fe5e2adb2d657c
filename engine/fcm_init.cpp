#include "fcm_init.h"

#include "hcm.h"
#include "rounding.h"
#include "sample_set.h"
#include "thumbnail.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// The initialisations that run hard c-means give it 10 passes and a threshold of 3.
constexpr std::int32_t kHcmIterations = 10;
constexpr std::int32_t kHcmMinDistance = 3;
constexpr std::int16_t kSuppressPainting = -1;

// A draw times `size`, rounded: it reaches `size` itself (one past the last position) for draws
// from 1 - 0.5 / size on. Such a draw takes the last position, the nearest valid one.
std::size_t DrawPosition(RandomSource& random, std::size_t size) {
    const std::int32_t position =
        RoundHalfEven(static_cast<double>(random.Draw()) * static_cast<double>(size));
    return std::min(static_cast<std::size_t>(position), size - 1);
}

ClusterCentres RandomSampleCentres(std::uint8_t clusters, const PixelBuffer& pixels,
                                   const ColourHistogram* distinct, RandomSource& random) {
    ClusterCentres centres(clusters);
    // Each channel from a sample drawn afresh; channel offsets in a pixel: B 0, G 1, R 2.
    auto drawChannel = [&](int offset) -> std::int32_t {
        if (distinct != nullptr) {
            const std::size_t index = DrawPosition(random, distinct->Size());
            return distinct->colours[4 * index + static_cast<std::size_t>(offset)];
        }
        const std::size_t row = DrawPosition(random, static_cast<std::size_t>(pixels.height));
        const std::size_t column = DrawPosition(random, static_cast<std::size_t>(pixels.width));
        return pixels.Pixel(row * static_cast<std::size_t>(pixels.width) + column)[offset];
    };
    for (Centre& centre : centres) {
        centre.red = drawChannel(2);
        centre.green = drawChannel(1);
        centre.blue = drawChannel(0);
    }
    return centres;
}

} // namespace

ClusterCentres MeanStdSpreadCentres(const PixelBuffer& pixels, const ColourHistogram* histogram,
                                    std::uint8_t clusters) {
    // Walks the colours with their counts, or every pixel once; the integer sums are the same.
    const std::size_t count = histogram ? histogram->Size() : pixels.PixelCount();
    const std::uint8_t* colours = histogram ? histogram->colours.data() : pixels.bytes.data();
    auto weight = [&](std::size_t k) -> std::int64_t {
        return histogram ? histogram->counts[k] : 1;
    };
    const auto n = static_cast<double>(pixels.PixelCount());
    // 64-bit sums: 32 bits overflow past about 8.4 million pixels.
    std::int64_t sums[3] = {0, 0, 0};
    for (std::size_t k = 0; k < count; ++k) {
        for (int ch = 0; ch < 3; ++ch) {
            sums[ch] += weight(k) * colours[4 * k + static_cast<std::size_t>(ch)];
        }
    }
    std::int32_t mean[3];
    for (int ch = 0; ch < 3; ++ch) {
        mean[ch] = RoundHalfEven(static_cast<double>(sums[ch]) / n);
    }
    // Whole squares added exactly; the sum stays far below 2^53, so it equals the double sum.
    std::int64_t squares[3] = {0, 0, 0};
    for (std::size_t k = 0; k < count; ++k) {
        for (int ch = 0; ch < 3; ++ch) {
            const std::int64_t d = colours[4 * k + static_cast<std::size_t>(ch)] - mean[ch];
            squares[ch] += weight(k) * d * d;
        }
    }
    double sigma[3];
    for (int ch = 0; ch < 3; ++ch) {
        sigma[ch] = std::pow(static_cast<double>(squares[ch]) / n, 0.5);
    }
    ClusterCentres centres(clusters);
    for (std::size_t i = 1; i <= clusters; ++i) {
        std::int32_t value[3];
        for (int ch = 0; ch < 3; ++ch) {
            value[ch] = RoundHalfEven((static_cast<double>(i) - 0.5) * 2.0 * sigma[ch] / clusters +
                                      (mean[ch] - sigma[ch]));
        }
        centres[i - 1] = Centre{value[0], value[1], value[2]};
    }
    return centres;
}

namespace {

// An inner hard c-means run is part of the fuzzy run's initialisation: its stages and passes are
// reported as that, and a cancel still ends it between its passes.
class InitialisationProgress final : public EngineProgress {
  public:
    explicit InitialisationProgress(EngineProgress& outer) : m_outer(outer) {}
    void Report(EngineStage, std::int32_t pass, std::int32_t maxPasses, double fraction) override {
        m_outer.Report(EngineStage::Initialising, pass, maxPasses, fraction);
    }
    bool CancelRequested() const override { return m_outer.CancelRequested(); }

  private:
    EngineProgress& m_outer;
};

ClusterCentres InnerHcm(const Picture& picture, std::uint8_t clusters, PictureBox& display,
                        EngineContext& context) {
    // The inner run writes its layers, but the maps and indices are the fuzzy run's own.
    std::optional<InitialisationProgress> progress;
    if (context.progress != nullptr) {
        progress.emplace(*context.progress);
    }
    EngineContext inner{context.random, context.workBox, context.layers, context.threads,
                        progress ? &*progress : nullptr};
    return HcmSegment(picture, clusters, display, kHcmIterations, kHcmMinDistance,
                      kSuppressPainting, inner);
}

} // namespace

ClusterCentres InitialCentres(CentreInit init, std::uint8_t clusters, const Picture& source,
                              const PixelBuffer& pixels, const ColourHistogram* distinct,
                              const ColourHistogram* histogram, PictureBox& display,
                              EngineContext& context) {
    switch (init) {
    case CentreInit::RandomColours:
        return RandomColourCentres(clusters, context.random);
    case CentreInit::RandomSamples:
        return RandomSampleCentres(clusters, pixels, distinct, context.random);
    case CentreInit::MeanStdSpread:
        return MeanStdSpreadCentres(pixels, histogram, clusters);
    case CentreInit::ThumbnailHcm: {
        // The whole picture at a quarter of its width and height, shown in the work box, from
        // which it is clustered like any picture.
        const PixelBuffer thumbnail = ScaleToThumbnail(pixels);
        context.workBox.SetSize(static_cast<float>(thumbnail.width),
                                static_cast<float>(thumbnail.height));
        ShowPixelBuffer(thumbnail, context.workBox);
        return InnerHcm(MemoryPicture(thumbnail), clusters, display, context);
    }
    case CentreInit::FullHcm:
        return InnerHcm(source, clusters, display, context);
    }
    return ClusterCentres(clusters);
}
