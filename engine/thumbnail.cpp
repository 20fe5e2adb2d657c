/*
 * Shrinks a picture to about a quarter of each side by area averaging. Spans works out, once per
 * axis, which source pixels each target column or row covers and what fraction of each.
 * ScaleToThumbnail weights each source pixel of a target pixel's rectangle by its row weight times
 * its column weight. It sums three channels in double for one whole target row at a time, then
 * rounds that row into the thumbnail.
 */
#include "thumbnail.h"

#include "rounding.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The source pixels one target pixel covers along an axis, and how much of each.
struct Span {
    std::int32_t first = 0;
    std::vector<double> weights; // add up to 1
};

// Target pixel o covers [o × scale, (o + 1) × scale). Each source pixel in that range weighs its
// overlap divided by scale. For example, source 7 and target 2 give scale 3.5, so o = 0 covers [0,
// 3.5): pixels 0, 1 and 2 weigh 1/3.5 each and pixel 3 weighs 0.5/3.5.
std::vector<Span> Spans(std::int32_t source, std::int32_t target) {
    const double scale = static_cast<double>(source) / target;
    std::vector<Span> spans(static_cast<std::size_t>(target));
    for (std::int32_t o = 0; o < target; ++o) {
        const double start = o * scale;
        // The last end is pinned to `source` so that rounding in (o + 1) × scale cannot leave the
        // final source pixel out.
        const double end = o + 1 == target ? source : (o + 1) * scale;
        Span& span = spans[static_cast<std::size_t>(o)];
        span.first = static_cast<std::int32_t>(std::floor(start));
        // When end is whole, ceil(end) − 1 stops before pixel `end`; the min keeps the index
        // inside the source.
        const auto last = std::min(source - 1, static_cast<std::int32_t>(std::ceil(end)) - 1);
        for (std::int32_t x = span.first; x <= last; ++x) {
            const double covered = std::min(end, x + 1.0) - std::max(start, static_cast<double>(x));
            // A tiny negative overlap from floating error is counted as 0.
            span.weights.push_back(std::max(0.0, covered) / scale);
        }
    }
    return spans;
}

} // namespace

std::int32_t ThumbnailSide(std::int32_t side) {
    // For example, side 10 gives 2.5, which rounds to 2, and side 6 gives 1.5, which rounds to 2.
    // Side 1 rounds to 0 and is raised to 1.
    return std::max(1, RoundHalfEven(static_cast<double>(side) / 4.0));
}

PixelBuffer ScaleToThumbnail(const PixelBuffer& source) {
    const std::int32_t width = ThumbnailSide(source.width);
    const std::int32_t height = ThumbnailSide(source.height);
    PixelBuffer thumbnail(width, height);
    const std::vector<Span> columns = Spans(source.width, width);
    const std::vector<Span> rows = Spans(source.height, height);
    // Three sums per target column for the current target row; they are zeroed at the start of
    // each row.
    std::vector<double> sums(static_cast<std::size_t>(width) * 3);
    for (std::int32_t oy = 0; oy < height; ++oy) {
        std::fill(sums.begin(), sums.end(), 0.0);
        const Span& rowSpan = rows[static_cast<std::size_t>(oy)];
        for (std::size_t r = 0; r < rowSpan.weights.size(); ++r) {
            const std::size_t y = static_cast<std::size_t>(rowSpan.first) + r;
            for (std::int32_t ox = 0; ox < width; ++ox) {
                const Span& columnSpan = columns[static_cast<std::size_t>(ox)];
                double* sum = sums.data() + 3 * static_cast<std::size_t>(ox);
                for (std::size_t k = 0; k < columnSpan.weights.size(); ++k) {
                    const std::size_t x = static_cast<std::size_t>(columnSpan.first) + k;
                    const double weight = rowSpan.weights[r] * columnSpan.weights[k];
                    const std::uint8_t* pixel = source.Pixel(y * source.width + x);
                    sum[0] += weight * pixel[0];
                    sum[1] += weight * pixel[1];
                    sum[2] += weight * pixel[2];
                }
            }
        }
        for (std::int32_t ox = 0; ox < width; ++ox) {
            std::uint8_t* out = thumbnail.Pixel(static_cast<std::size_t>(oy) * width + ox);
            for (int channel = 0; channel < 3; ++channel) {
                const double value = sums[3 * static_cast<std::size_t>(ox) + channel];
                // The clamp keeps a sum that floating error nudges past 255 or below 0 inside a
                // byte.
                out[channel] = static_cast<std::uint8_t>(std::clamp(RoundHalfEven(value), 0, 255));
            }
        }
    }
    return thumbnail;
}
