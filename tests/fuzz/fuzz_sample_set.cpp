// BuildSampleSet and the colour histogram behind it, on pictures made of the input bytes.
//
// Input: one byte choosing the width (1 to 256), one byte giving a bound (0 to 255) for the
// "give up above this many colours" form of the histogram, then 4 bytes a pixel (B, G, R,
// fourth byte), as many whole rows as there are; an incomplete last row is left out.
//
// Checked against the definition, not against the code: samples numbered in order of first
// occurrence, no colour twice, counts adding up to N, every pixel mapped to the sample of its
// own colour; the fourth bytes change nothing; the bounded histogram gives up exactly when the
// picture has more colours than the bound, and agrees with the full set otherwise.

#include "colour_histogram.h"
#include "sample_set.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <tuple>

namespace {

void Require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

std::tuple<int, int, int> Bgr(const std::uint8_t* pixel) { return {pixel[0], pixel[1], pixel[2]}; }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    const std::int32_t width = data[0] + 1;
    const std::size_t bound = data[1];
    data += 2;
    size -= 2;
    const auto height = static_cast<std::int32_t>(size / (4 * static_cast<std::size_t>(width)));
    PixelBuffer pixels(width, height);
    std::copy(data, data + pixels.bytes.size(), pixels.bytes.begin());
    const std::size_t n = pixels.PixelCount();

    const SampleSet set = BuildSampleSet(pixels);
    const std::size_t p = set.Size();
    Require(set.counts.size() == p && set.pixelMap.size() == n);
    Require((n == 0) == (p == 0) && p <= n);

    // Walking the pixels in raster order, every colour not seen before must be the next sample.
    std::size_t seen = 0;
    std::int64_t total = 0;
    std::set<std::tuple<int, int, int>> colours;
    for (std::size_t k = 0; k < n; ++k) {
        const std::int32_t s = set.pixelMap[k];
        Require(s >= 0 && static_cast<std::size_t>(s) <= seen && static_cast<std::size_t>(s) < p);
        if (static_cast<std::size_t>(s) == seen) {
            ++seen;
        }
        const Centre& colour = set.colours[static_cast<std::size_t>(s)];
        Require(std::make_tuple(colour.blue, colour.green, colour.red) == Bgr(pixels.Pixel(k)));
        colours.insert(Bgr(pixels.Pixel(k)));
    }
    Require(seen == p && colours.size() == p);
    for (std::size_t s = 0; s < p; ++s) {
        Require(set.counts[s] >= 1);
        total += set.counts[s];
    }
    Require(total == static_cast<std::int64_t>(n));
    std::vector<std::int32_t> counted(p, 0);
    for (std::size_t k = 0; k < n; ++k) {
        ++counted[static_cast<std::size_t>(set.pixelMap[k])];
    }
    Require(counted == set.counts);

    PixelBuffer plain = pixels;
    for (std::size_t k = 0; k < n; ++k) {
        plain.Pixel(k)[3] = 0;
    }
    const SampleSet plainSet = BuildSampleSet(plain);
    Require(plainSet.colours == set.colours && plainSet.counts == set.counts &&
            plainSet.pixelMap == set.pixelMap);

    const std::optional<ColourHistogram> bounded = BuildColourHistogram(pixels, bound);
    Require(bounded.has_value() == (p <= bound));
    if (bounded) {
        Require(bounded->counts == set.counts && bounded->pixelMap == set.pixelMap);
        for (std::size_t s = 0; s < p; ++s) {
            const std::uint8_t* colour = bounded->colours.data() + 4 * s;
            const Centre& expected = set.colours[s];
            Require(colour[0] == expected.blue && colour[1] == expected.green &&
                    colour[2] == expected.red && colour[3] == 0);
        }
    }
    return 0;
}
