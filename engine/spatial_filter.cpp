#include "spatial_filter.h"

#include "parallel.h"
#include "rounding.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Rows one task filters: enough to amortise the task, few enough to share a small picture out.
constexpr std::size_t kRowsPerTask = 16;

// The largest neighbour sum of one channel: 8 neighbours of 255.
constexpr int kMaxInteriorSum = 8 * 255;

// With α = p / q and n neighbours of channel sum S, ξ = (n q x + p S) / (n (q + p)), a quotient
// of two whole numbers below 2^53 (n <= 8, x <= 255, S <= 2040, p <= 10^8, q <= 10^6), so both
// are exact doubles and the division rounds once. The denominator D is below 2^30, so a quotient
// that is not a whole number plus a half lies at least 1 / (2 D) > 2^-31 from one, far beyond
// the double's spacing below 256 (2^-45): the computed quotient is on the same side of every half
// as the exact one, and an exact half comes out exact. RoundHalfEven of the double is therefore
// the half-to-even rounding of the exact fraction.
class SpatialArithmetic {
  public:
    explicit SpatialArithmetic(SpatialWeight alpha) {
        for (int n = 0; n <= 8; ++n) {
            m_ownFactor[n] = static_cast<double>(n * alpha.denominator);
            m_denominator[n] = static_cast<double>(n * (alpha.denominator + alpha.numerator));
        }
        m_neighbourFactor = static_cast<double>(alpha.numerator);
    }

    // ξ of one channel: `own` with `n` >= 1 neighbours that add up to `sum`.
    std::uint8_t Xi(int n, int own, int sum) const {
        const double numerator = m_ownFactor[n] * own + m_neighbourFactor * sum;
        return static_cast<std::uint8_t>(RoundHalfEven(numerator / m_denominator[n]));
    }

  private:
    double m_ownFactor[9];    // n q, by neighbour count n
    double m_denominator[9];  // n (q + p)
    double m_neighbourFactor; // p
};

// ξ of every pixel with 8 neighbours, by neighbour sum and own value: entry S x 256 + x. In a
// large picture most pixels are such, and taking ξ from the table costs less than a division and
// a rounding; the entries are Xi's own, so the result is the same either way.
using InteriorTable = std::vector<std::uint8_t>;
constexpr std::size_t kInteriorTableSize = (kMaxInteriorSum + 1) * 256;

InteriorTable MakeInteriorTable(const SpatialArithmetic& arithmetic, unsigned threads) {
    InteriorTable table(kInteriorTableSize);
    ParallelFor(kMaxInteriorSum + 1, threads, [&](std::size_t sum) {
        for (int own = 0; own < 256; ++own) {
            table[sum * 256 + static_cast<std::size_t>(own)] =
                arithmetic.Xi(8, own, static_cast<int>(sum));
        }
    });
    return table;
}

// Filters rows [first, end) of `source` into `target`. `columns` is scratch for one row: the sum
// of each channel over the rows y - 1 .. y + 1 that exist, per column. `interior`, when not
// empty, gives ξ of the pixels with 8 neighbours.
void FilterRows(const PixelBuffer& source, PixelBuffer& target, const SpatialArithmetic& arithmetic,
                const InteriorTable& interior, std::int32_t first, std::int32_t end,
                std::vector<std::int32_t>& columns) {
    const std::int32_t width = source.width;
    const std::size_t stride = static_cast<std::size_t>(width) * 4;
    for (std::int32_t y = first; y < end; ++y) {
        const std::int32_t top = std::max(0, y - 1);
        const std::int32_t bottom = std::min(source.height - 1, y + 1);
        const std::int32_t rows = bottom - top + 1;
        const std::uint8_t* row = source.bytes.data() + static_cast<std::size_t>(y) * stride;
        std::uint8_t* out = target.bytes.data() + static_cast<std::size_t>(y) * stride;
        std::fill(columns.begin(), columns.end(), 0);
        for (std::int32_t r = top; r <= bottom; ++r) {
            const std::uint8_t* p = source.bytes.data() + static_cast<std::size_t>(r) * stride;
            std::int32_t* sums = columns.data();
            for (std::int32_t x = 0; x < width; ++x, p += 4, sums += 3) {
                sums[0] += p[0];
                sums[1] += p[1];
                sums[2] += p[2];
            }
        }
        // Pixels with fewer than 8 neighbours (edges, corners, a picture 1 or 2 wide or high)
        // and, without the table, every pixel.
        const auto filterPixel = [&](std::int32_t x) {
            const std::int32_t left = std::max(0, x - 1);
            const std::int32_t right = std::min(width - 1, x + 1);
            const int n = rows * (right - left + 1) - 1;
            const std::uint8_t* own = row + 4 * x;
            std::uint8_t* into = out + 4 * x;
            into[3] = own[3];
            for (int ch = 0; ch < 3; ++ch) {
                if (n == 0) {
                    into[ch] = own[ch]; // no neighbour: nothing to mix in
                    continue;
                }
                std::int32_t box = 0;
                for (std::int32_t c = left; c <= right; ++c) {
                    box += columns[static_cast<std::size_t>(3 * c + ch)];
                }
                into[ch] = arithmetic.Xi(n, own[ch], box - own[ch]);
            }
        };
        if (interior.empty() || rows < 3 || width < 3) {
            for (std::int32_t x = 0; x < width; ++x) {
                filterPixel(x);
            }
            continue;
        }
        filterPixel(0);
        const std::int32_t* sums = columns.data();
        for (std::int32_t x = 1; x < width - 1; ++x) {
            const std::uint8_t* own = row + 4 * x;
            std::uint8_t* into = out + 4 * x;
            const std::int32_t* around = sums + 3 * (x - 1);
            for (int ch = 0; ch < 3; ++ch) {
                const std::int32_t neighbours =
                    around[ch] + around[ch + 3] + around[ch + 6] - own[ch];
                into[ch] = interior[static_cast<std::size_t>(neighbours) * 256 + own[ch]];
            }
            into[3] = own[3];
        }
        filterPixel(width - 1);
    }
}

} // namespace

void CheckSpatialWeight(SpatialWeight alpha) {
    if (alpha.denominator < 1 || alpha.denominator > kMaxSpatialDenominator) {
        throw std::invalid_argument("spatial weight denominator " +
                                    std::to_string(alpha.denominator) + " is not from 1 to " +
                                    std::to_string(kMaxSpatialDenominator));
    }
    if (alpha.numerator < 0 || alpha.numerator > kMaxSpatialWeight * alpha.denominator) {
        throw std::invalid_argument("spatial weight " + std::to_string(alpha.numerator) + "/" +
                                    std::to_string(alpha.denominator) + " is not from 0 to " +
                                    std::to_string(kMaxSpatialWeight));
    }
}

PixelBuffer SpatialFilter(const PixelBuffer& pixels, SpatialWeight alpha, unsigned threads) {
    CheckSpatialWeight(alpha);
    if (alpha.IsOff() || pixels.PixelCount() == 0) {
        return pixels;
    }
    const SpatialArithmetic arithmetic(alpha);
    // The table pays once the interior channels outnumber its entries.
    const std::size_t interiorPixels = static_cast<std::size_t>(std::max(0, pixels.width - 2)) *
                                       static_cast<std::size_t>(std::max(0, pixels.height - 2));
    const InteriorTable interior = interiorPixels * 3 > kInteriorTableSize
                                       ? MakeInteriorTable(arithmetic, threads)
                                       : InteriorTable();
    PixelBuffer filtered(pixels.width, pixels.height);
    const auto height = static_cast<std::size_t>(pixels.height);
    const std::size_t tasks = (height + kRowsPerTask - 1) / kRowsPerTask;
    ParallelFor(tasks, threads, [&](std::size_t task) {
        std::vector<std::int32_t> columns(static_cast<std::size_t>(pixels.width) * 3);
        const std::size_t first = task * kRowsPerTask;
        FilterRows(pixels, filtered, arithmetic, interior, static_cast<std::int32_t>(first),
                   static_cast<std::int32_t>(std::min(height, first + kRowsPerTask)), columns);
    });
    return filtered;
}
