/*
 * Computes the partition coefficient, partition entropy, objective and Xie-Beni index of a fuzzy
 * partition from the memberships that the output sweep hands over. Each Take call covers one tile
 * of consecutive samples. It recomputes the squared distances to the final centres, weights each
 * row's sums by the sample's count, and stores three sums in the slot for that tile. Indices adds
 * the slots in tile order, divides by the pixel count, and uses the smallest squared centre
 * separation for Xie-Beni.
 */
#include "fcm_indices.h"

#include <algorithm>
#include <cmath>

namespace {

// U^m by repeated squaring; U^0 = 1, 0^0 included, as the passes weigh with m = 0.
double PowerOf(double u, unsigned m) {
    double result = 1.0;
    double base = u;
    // Walks the bits of m from the lowest, multiplying in the matching power of u; for m = 5
    // (binary 101) result takes u, base goes to u^2 then u^4, and result ends at u * u^4 = u^5.
    for (; m != 0; m >>= 1) {
        if ((m & 1) != 0) {
            result *= base;
        }
        base *= base;
    }
    return result;
}

// Indices of the three sums of a tile.
constexpr std::size_t kSquares = 0, kEntropy = 1, kObjective = 2, kSums = 3;

} // namespace

double GeometricDistanceSquared(DistanceKind distance, const Centre& a, const Centre& b) {
    // Channel differences of 32-bit values are exact in double.
    const double db = static_cast<double>(a.blue) - b.blue;
    const double dg = static_cast<double>(a.green) - b.green;
    const double dr = static_cast<double>(a.red) - b.red;
    // City block and chess board square their norm, so all three kinds are compared and summed as
    // squared distances.
    switch (distance) {
    case DistanceKind::CityBlock: {
        const double d = std::abs(db) + std::abs(dg) + std::abs(dr);
        return d * d;
    }
    case DistanceKind::ChessBoard: {
        const double d = std::max({std::abs(db), std::abs(dg), std::abs(dr)});
        return d * d;
    }
    case DistanceKind::Euclidean:
        break;
    }
    return db * db + dg * dg + dr * dr;
}

std::optional<double> SmallestCentreSeparation(DistanceKind distance,
                                               const ClusterCentres& centres) {
    std::optional<double> smallest;
    for (std::size_t i = 0; i < centres.size(); ++i) {
        for (std::size_t j = i + 1; j < centres.size(); ++j) {
            const double d = GeometricDistanceSquared(distance, centres[i], centres[j]);
            // The first pair sets the value; with fewer than two centres the loops never run and
            // nullopt is returned.
            smallest = smallest ? std::min(*smallest, d) : d;
        }
    }
    return smallest;
}

IndexSums::IndexSums(const SampleView& samples, const ClusterCentres& centres,
                     DistanceKind distance, std::uint8_t exponent)
    : m_samples(samples), m_centres(centres), m_distance(distance), m_exponent(exponent),
      m_tiles((samples.size + kSweepTile - 1) / kSweepTile * kSums, 0.0) {}

namespace {

// d(x, v)^2 for a sample and every centre, the distance's kind fixed for the loop.
template <DistanceKind Kind>
void SquaredDistances(const std::uint8_t* bgr, const ClusterCentres& centres, double* d2) {
    const double b = bgr[0], g = bgr[1], r = bgr[2];
    for (std::size_t j = 0; j < centres.size(); ++j) {
        const double db = b - centres[j].blue, dg = g - centres[j].green, dr = r - centres[j].red;
        if constexpr (Kind == DistanceKind::Euclidean) {
            d2[j] = db * db + dg * dg + dr * dr;
        } else if constexpr (Kind == DistanceKind::CityBlock) {
            const double d = std::abs(db) + std::abs(dg) + std::abs(dr);
            d2[j] = d * d;
        } else {
            const double d = std::max({std::abs(db), std::abs(dg), std::abs(dr)});
            d2[j] = d * d;
        }
    }
}

} // namespace

void IndexSums::Take(std::size_t first, std::size_t count, const double* memberships,
                     std::size_t stride) {
    double squares = 0.0, entropy = 0.0, objective = 0.0;
    const std::size_t c = m_centres.size();
    // Scratch space for one sample's distances to every centre, refilled for each sample of the
    // tile.
    std::vector<double> d2(c);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t k = first + i;
        const std::uint8_t* bgr = m_samples.bgrx + 4 * k;
        switch (m_distance) {
        case DistanceKind::Euclidean:
            SquaredDistances<DistanceKind::Euclidean>(bgr, m_centres, d2.data());
            break;
        case DistanceKind::CityBlock:
            SquaredDistances<DistanceKind::CityBlock>(bgr, m_centres, d2.data());
            break;
        case DistanceKind::ChessBoard:
            SquaredDistances<DistanceKind::ChessBoard>(bgr, m_centres, d2.data());
            break;
        }
        const auto weight = static_cast<double>(m_samples.Weight(k));
        double rowSquares = 0.0, rowEntropy = 0.0, rowObjective = 0.0;
        for (std::size_t j = 0; j < c; ++j) {
            // Memberships come cluster by cluster, `stride` apart, so sample first + i in cluster
            // j sits at j * stride + i.
            const double u = memberships[j * stride + i];
            const double square = u * u;
            rowSquares += square;
            // A membership of 0 adds nothing, which takes 0 ln 0 as 0 instead of producing NaN.
            rowEntropy += u > 0.0 ? u * std::log(u) : 0.0;
            // Exponents 2 and 1 skip PowerOf; 0 goes through it and weighs every distance by 1.
            const double weighted = m_exponent == 2   ? square
                                    : m_exponent == 1 ? u
                                                      : PowerOf(u, m_exponent);
            rowObjective += weighted * d2[j];
        }
        squares += weight * rowSquares;
        entropy += weight * rowEntropy;
        objective += weight * rowObjective;
    }
    // The slot comes from first / kSweepTile, so a second Take for the same tile replaces the
    // earlier sums instead of adding to them.
    double* tile = m_tiles.data() + first / kSweepTile * kSums;
    tile[kSquares] = squares;
    tile[kEntropy] = entropy;
    tile[kObjective] = objective;
}

FcmIndices IndexSums::Indices(std::int64_t pixels) const {
    double squares = 0.0, entropy = 0.0, objective = 0.0;
    for (std::size_t t = 0; t < m_tiles.size(); t += kSums) {
        squares += m_tiles[t + kSquares];
        entropy += m_tiles[t + kEntropy];
        objective += m_tiles[t + kObjective];
    }
    const auto n = static_cast<double>(pixels);
    FcmIndices indices;
    indices.pc = squares / n;
    // A zero entropy sum gives 0 directly rather than the negative zero that -0.0 / n would give.
    indices.pe = entropy == 0.0 ? 0.0 : -entropy / n;
    indices.jm = objective;
    const std::optional<double> separation = SmallestCentreSeparation(m_distance, m_centres);
    // Xie-Beni stays empty for a single centre or for two coinciding centres, where the divisor
    // would be 0.
    if (separation && *separation > 0.0) {
        indices.xb = objective / (n * *separation);
    }
    return indices;
}
