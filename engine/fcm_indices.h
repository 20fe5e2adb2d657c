#pragma once

// The standard validity indices of a fuzzy partition, gathered from the output sweep.

#include "colour_histogram.h"
#include "fcm_kernel.h"
#include "options.h"
#include "pixel_buffer.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// Over every pixel k (a distinct colour counts as often as it occurs) and cluster j, with U the
// memberships the run defuzzifies, v its final centres, m its exponent and d its distance in the
// geometric sense (Euclidean root of the squares, city block, chess board):
struct FcmIndices {
    double pc = 0.0;          // partition coefficient (1/N) sum U^2
    double pe = 0.0;          // partition entropy -(1/N) sum U ln U, 0 ln 0 = 0
    double jm = 0.0;          // objective sum U^m d(x, v)^2
    std::optional<double> xb; // Xie-Beni jm / (N min d(v_i, v_j)^2); none for c = 1 or a
                              // coinciding pair of centres
};

// d(a, b)^2 in the geometric sense of `distance`.
double GeometricDistanceSquared(DistanceKind distance, const Centre& a, const Centre& b);

// The smallest d(v_i, v_j)^2 over pairs of different clusters; nullopt for one centre.
std::optional<double> SmallestCentreSeparation(DistanceKind distance,
                                               const ClusterCentres& centres);

// Gathers the sums of the indices from the output sweep. The sums of each tile of the sweep are
// kept apart and added in sample order at the end, so the indices are the same bits for any
// number of threads.
class IndexSums final : public MembershipSink {
  public:
    // `samples` and `centres` (the final ones) must outlive the sums.
    IndexSums(const SampleView& samples, const ClusterCentres& centres, DistanceKind distance,
              std::uint8_t exponent);
    void Take(std::size_t first, std::size_t count, const double* memberships,
              std::size_t stride) override;
    // The indices of a picture of `pixels` pixels.
    FcmIndices Indices(std::int64_t pixels) const;

  private:
    SampleView m_samples;
    const ClusterCentres& m_centres;
    DistanceKind m_distance;
    std::uint8_t m_exponent;
    std::vector<double> m_tiles; // per tile of the sweep: sum w U^2, sum w U ln U, sum w U^m d^2
};
