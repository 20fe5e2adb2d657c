#pragma once

// The fuzzy passes: memberships, the weighted sums of a pass, and the output sweep that
// recomputes the last pass's memberships for defuzzification and the validity value.

#include "colour_histogram.h"
#include "options.h"
#include "pixel_buffer.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Which arithmetic turns a distance d into the term d^(-q).
enum class PowerPath {
    Square,        // q = 2 (m = 2): 1 / d^2
    Linear,        // q = 1 (m = 3): 1 / d
    InverseSquare, // q = -2 (m = 0): d^2
    InverseRoot,   // q = 0.5 (m = 5): 1 / sqrt(d)
    General,       // pow(d, -q), from a table of whole distances when that is cheaper
    Crisp,         // m = 1: q is infinite; the limit of the memberships is 0 or 1
};

// The compiled forms of the tile loops. Both do the same operations in the same order and give
// the same bits; the AVX2 one is faster on a processor that has AVX2.
enum class KernelClone { Baseline, Avx2 };

// Whether this processor can run `clone` (AVX2 also needs a build for x86-64 with GCC).
bool KernelCloneRuns(KernelClone clone);

// The fastest clone this processor runs.
KernelClone FastestKernelClone();

struct MembershipRule {
    DistanceKind distance = DistanceKind::Euclidean;
    std::uint8_t exponent = 2; // m: weights are U^m
    double q = 2.0;            // 2 / (m - 1), m - 1 as a signed 16-bit value
    PowerPath path = PowerPath::Square;
    // The loops that compute the rule; one this processor cannot run is replaced by the baseline.
    KernelClone clone = KernelClone::Baseline;
};

// The rule for `distance` and `exponent`, computed by the fastest clone.
MembershipRule MakeMembershipRule(DistanceKind distance, std::uint8_t exponent);

// pow(d, -q) for whole distances 0..n-1 (entry 0 holds 0), grown as the centres require. The
// entries are the same values the direct path computes, so using the table changes no result.
class PowerTable {
  public:
    // Makes the table cover every distance a sample in 0..255 can have from `centres`, when that
    // is cheaper than computing the powers directly for `samples` samples; otherwise empties it.
    void Prepare(const MembershipRule& rule, const ClusterCentres& centres, std::size_t samples);
    const std::vector<double>& Entries() const { return m_entries; }

  private:
    std::vector<double> m_entries;
};

// The largest distance a sample with channels in 0..255 can have from any of `centres`.
double LargestDistance(DistanceKind distance, const ClusterCentres& centres);

// One pass: per cluster the weighted channel sums and the weight total, c x 4 values (blue,
// green, red, T), summed over fixed blocks of samples and combined in block order, so the result
// does not depend on `threads`.
std::vector<double> FcmPassSums(const SampleView& samples, const ClusterCentres& centres,
                                const MembershipRule& rule, const PowerTable& table,
                                unsigned threads);

struct FcmSweep {
    std::vector<std::uint8_t> labels; // per sample, the chosen cluster 1..c
    std::vector<double> squares;      // per cluster, sum over rows of U^2
    std::vector<double> sums;         // per cluster, sum over rows of U
    double allSquares = 0.0;          // sum over rows and clusters of U^2
};

// Samples per tile of the output sweep: a sink's `first` is a multiple of it, `count` at most it.
inline constexpr std::size_t kSweepTile = 64;

// Takes the memberships the output sweep computes, a tile of samples at a time, so a caller can
// keep what it needs of them (a map per cluster, a sum) without an N x c matrix. Called from the
// sweep's threads, at the same time for different samples; every sample comes exactly once.
class MembershipSink {
  public:
    virtual ~MembershipSink() = default;
    // Samples first .. first + count - 1: the membership of sample first + i in cluster j + 1 is
    // memberships[j * stride + i].
    virtual void Take(std::size_t first, std::size_t count, const double* memberships,
                      std::size_t stride) = 0;
};

// Recomputes the memberships from `centres` (those the last pass started from), chooses every
// sample's cluster and gathers the validity sums; `sink`, when given, takes the memberships too.
// With `rowsPerPixel` a sample stands for as many rows as its weight (every-pixel mode through
// the histogram); otherwise for one row.
FcmSweep FcmOutputSweep(const SampleView& samples, const ClusterCentres& centres,
                        const MembershipRule& rule, const PowerTable& table,
                        Defuzzification defuzzification, bool rowsPerPixel, unsigned threads,
                        MembershipSink* sink = nullptr);

// The memberships of one sample in clusters 1..c (into `memberships`), for tests and tools.
void SampleMemberships(const std::uint8_t* bgr, const ClusterCentres& centres,
                       const MembershipRule& rule, double* memberships);

// The cluster (1..c) that a row of memberships chooses.
std::uint8_t Defuzzify(const double* memberships, std::size_t c, Defuzzification defuzzification);
