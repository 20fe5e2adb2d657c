#pragma once

#include "pixel_buffer.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

// The distinct colours of a picture in order of first occurrence in raster order, the numbering
// of the distinct-colour samples, kept compact for the passes.
struct ColourHistogram {
    std::vector<std::uint8_t> colours;  // 4 bytes per colour: B, G, R, 0
    std::vector<std::int32_t> counts;   // pixels of each colour, each >= 1
    std::vector<std::int32_t> pixelMap; // raster number -> colour number

    std::size_t Size() const { return counts.size(); }
};

// Gives up (nullopt) when the picture holds more than `maxColours` distinct colours, stopping
// early where it can, so a caller that only wants a small histogram pays little for a picture of
// many colours. `threads` share the work; the result is the same for any number of them.
std::optional<ColourHistogram>
BuildColourHistogram(const PixelBuffer& pixels,
                     std::size_t maxColours = std::numeric_limits<std::size_t>::max(),
                     unsigned threads = 1);

// Whether clustering the distinct colours of `pixels` by their counts, instead of every pixel,
// is likely to pay: false when a fixed spread of 65,536 pixels is nearly all distinct colours, as
// in a picture with about as many colours as pixels. It depends on the pixels alone, so a run
// takes the same path, and gives the same bits, on any number of threads.
bool HistogramLikelyToPay(const PixelBuffer& pixels);

// What a pass clusters: samples of 4 bytes (B, G, R, unused) with a weight each.
struct SampleView {
    const std::uint8_t* bgrx = nullptr;
    const std::int32_t* counts = nullptr; // nullptr: every weight is 1
    std::size_t size = 0;

    std::int64_t Weight(std::size_t k) const { return counts ? counts[k] : 1; }
};

inline SampleView PixelSamples(const PixelBuffer& pixels) {
    return {pixels.bytes.data(), nullptr, pixels.PixelCount()};
}

inline SampleView HistogramSamples(const ColourHistogram& histogram) {
    return {histogram.colours.data(), histogram.counts.data(), histogram.Size()};
}

// What a run clusters: every pixel of a picture with weight 1, or its distinct colours weighted by
// their pixel counts.
struct RunSamples {
    const PixelBuffer* pixels = nullptr;      // the picture's pixels
    std::optional<ColourHistogram> histogram; // the colours, when they are the samples

    SampleView View() const {
        return histogram ? HistogramSamples(*histogram) : PixelSamples(*pixels);
    }
    const ColourHistogram* Histogram() const { return histogram ? &*histogram : nullptr; }
    // Every pixel's label, in raster order, from the labels of the samples.
    std::vector<std::uint8_t> PixelLabels(std::vector<std::uint8_t> sampleLabels) const;
};

// The distinct colours in distinct-colour mode; otherwise the pixels, or their colours when
// HistogramLikelyToPay and they are at most half the pixels. `pixels` must outlive the result.
RunSamples ChooseSamples(const PixelBuffer& pixels, bool distinctColours, unsigned threads);
