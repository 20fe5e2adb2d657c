#include "fcm_kernel.h"

#include "parallel.h"
#include "rounding.h"
#include "vector_clones.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Samples per block of the pass and sweep sums (SumOverBlocks, which keeps a result
// bit-identical for any number of threads).
constexpr std::size_t kSamplesPerBlock = 1 << 13;
// Samples handled together, cluster by cluster, so the inner loops run over arrays.
constexpr std::size_t kTile = kSweepTile;
static_assert(kSamplesPerBlock % kTile == 0); // every tile starts at a multiple of kTile
// Stands in for the ratio term of a centre that coincides with the sample.
constexpr double kCoincident = 100000.0;
// Whole distances covered by a power table at most (16 MiB); Euclidean distances of centres in
// 0..255 need 195076 entries.
constexpr double kLargestTable = 1 << 21;

struct CentreColumns {
    std::vector<double> blue, green, red;
};

CentreColumns Columns(const ClusterCentres& centres) {
    CentreColumns columns;
    for (const Centre& centre : centres) {
        columns.blue.push_back(centre.blue);
        columns.green.push_back(centre.green);
        columns.red.push_back(centre.red);
    }
    return columns;
}

// A tile of samples and its per-cluster arrays, cluster-major ([j * kTile + i]). Entries past
// `count` are black samples of weight 0 that keep the loops at a fixed length; no result reads
// them.
struct Tile {
    explicit Tile(std::size_t clusters)
        : c(clusters), distance(clusters * kTile), term(clusters * kTile),
          membership(clusters * kTile) {}

    void Load(const SampleView& samples, std::size_t first, std::size_t n) {
        count = n;
        const std::uint8_t* colour = samples.bgrx + 4 * first;
        for (std::size_t i = 0; i < kTile; ++i) {
            const bool inside = i < n;
            const std::size_t at = inside ? 4 * i : 0;
            blue[i] = inside ? colour[at] : 0.0;
            green[i] = inside ? colour[at + 1] : 0.0;
            red[i] = inside ? colour[at + 2] : 0.0;
        }
        if (samples.counts == nullptr) {
            for (std::size_t i = 0; i < kTile; ++i) {
                weight[i] = i < n ? 1.0 : 0.0;
            }
        } else {
            for (std::size_t i = 0; i < kTile; ++i) {
                weight[i] =
                    i < n ? static_cast<double>(samples.counts[first + (i < n ? i : 0)]) : 0.0;
            }
        }
        for (std::size_t i = 0; i < kTile; ++i) {
            channels[4 * i] = blue[i];
            channels[4 * i + 1] = green[i];
            channels[4 * i + 2] = red[i];
            channels[4 * i + 3] = 1.0;
        }
    }

    std::size_t c;
    std::size_t count = 0;
    double blue[kTile], green[kTile], red[kTile], weight[kTile];
    double channels[4 * kTile]; // blue, green, red, 1 per sample: one row of the pass sums
    double termSum[kTile], zeros[kTile], inverse[kTile];
    double nearest[kTile];      // the nearest distance, 1 where it is 0
    double equalToFirst[kTile]; // how many distances equal the first centre's
    std::vector<double> distance, term, membership;
};

// Differences are whole numbers, exact in double, so every distance is exact.
ALWAYS_INLINE void Distances(Tile& tile, const CentreColumns& centres, DistanceKind kind) {
    for (std::size_t j = 0; j < tile.c; ++j) {
        const double cb = centres.blue[j], cg = centres.green[j], cr = centres.red[j];
        double* d = tile.distance.data() + j * kTile;
        switch (kind) {
        case DistanceKind::Euclidean:
            for (std::size_t i = 0; i < kTile; ++i) {
                const double db = tile.blue[i] - cb, dg = tile.green[i] - cg, dr = tile.red[i] - cr;
                d[i] = dr * dr + dg * dg + db * db;
            }
            break;
        case DistanceKind::CityBlock:
            for (std::size_t i = 0; i < kTile; ++i) {
                d[i] = std::abs(tile.red[i] - cr) + std::abs(tile.green[i] - cg) +
                       std::abs(tile.blue[i] - cb);
            }
            break;
        case DistanceKind::ChessBoard:
            for (std::size_t i = 0; i < kTile; ++i) {
                d[i] = std::max(std::max(std::abs(tile.red[i] - cr), std::abs(tile.green[i] - cg)),
                                std::abs(tile.blue[i] - cb));
            }
            break;
        }
    }
}

// Each sample's nearest distance, or 1 when that is 0: a sample on a centre takes memberships
// from the coincidence rule, which the common factor of its terms does not change. Four samples
// at a time in registers: written over arrays, the running minimum becomes a masked store behind
// a branch that the random order of the distances mispredicts.
ALWAYS_INLINE void NearestDistances(Tile& tile) {
    const double* d = tile.distance.data();
#if defined(__GNUC__)
    using Lanes = double __attribute__((vector_size(32)));
    constexpr std::size_t kLanes = sizeof(Lanes) / sizeof(double);
    static_assert(kTile % kLanes == 0);
    for (std::size_t i = 0; i < kTile; i += kLanes) {
        Lanes nearest;
        std::memcpy(&nearest, d + i, sizeof nearest);
        for (std::size_t j = 1; j < tile.c; ++j) {
            Lanes dk;
            std::memcpy(&dk, d + j * kTile + i, sizeof dk);
            nearest = dk < nearest ? dk : nearest;
        }
        nearest = nearest > 0.0 ? nearest : 1.0;
        std::memcpy(tile.nearest + i, &nearest, sizeof nearest);
    }
#else
    for (std::size_t i = 0; i < kTile; ++i) {
        double nearest = d[i];
        for (std::size_t j = 1; j < tile.c; ++j) {
            nearest = d[j * kTile + i] < nearest ? d[j * kTile + i] : nearest;
        }
        tile.nearest[i] = nearest > 0.0 ? nearest : 1.0;
    }
#endif
}

// For terms that need no division: each sample's sum of terms, number of zero distances and
// number of distances equal to the first, four samples at a time in registers (memory
// accumulators would make the loop wait on its stores).
ALWAYS_INLINE void SumsZerosAndTies(Tile& tile) {
    const double* d = tile.distance.data();
    const double* t = tile.term.data();
#if defined(__GNUC__)
    using Lanes = double __attribute__((vector_size(32)));
    constexpr std::size_t kLanes = sizeof(Lanes) / sizeof(double);
    for (std::size_t i = 0; i < kTile; i += kLanes) {
        Lanes first;
        std::memcpy(&first, d + i, sizeof first);
        Lanes sum = {}, zeros = {}, equal = {};
        for (std::size_t j = 0; j < tile.c; ++j) {
            Lanes dk, tk;
            std::memcpy(&dk, d + j * kTile + i, sizeof dk);
            std::memcpy(&tk, t + j * kTile + i, sizeof tk);
            sum += tk;
            zeros += dk == 0.0 ? 1.0 : 0.0;
            equal += dk == first ? 1.0 : 0.0;
        }
        std::memcpy(tile.termSum + i, &sum, sizeof sum);
        std::memcpy(tile.zeros + i, &zeros, sizeof zeros);
        std::memcpy(tile.equalToFirst + i, &equal, sizeof equal);
    }
#else
    for (std::size_t i = 0; i < kTile; ++i) {
        double sum = 0.0, zeros = 0.0, equal = 0.0;
        for (std::size_t j = 0; j < tile.c; ++j) {
            const double dk = d[j * kTile + i];
            sum += t[j * kTile + i];
            zeros += dk == 0.0 ? 1.0 : 0.0;
            equal += dk == d[i] ? 1.0 : 0.0;
        }
        tile.termSum[i] = sum;
        tile.zeros[i] = zeros;
        tile.equalToFirst[i] = equal;
    }
#endif
}

// The terms t_l, 0 for a zero distance, their sum S and the number of zero distances per sample.
// A zero distance is replaced by 1 before the power so the loops compute nothing that could
// trap, then masked. Each loop adds the terms up and counts the zeros, cluster by cluster, while
// it waits for its divisions.
//
// For q = 2, 1, 1/2 and -2, t_l = (n / d_l)^q with n the sample's nearest distance. A
// membership is a quotient of terms, so the common factor n^q changes none of them, but it makes
// the term of every centre as near as the nearest exactly 1 and, for distances in whole ratios,
// the others exact too (1/4 for a centre twice as far with q = 2): tied memberships and their sums
// then come out as the ratio form (d_j / d_l)^q gives them (0.5 for two equal distances, 0.25 for
// four, 1/2 + 1/4 + 1/4 for distances d, 2d, 2d with q = 1).
//
// For other q, t_l = d_l^(-q), from the table when there is one. Powers of whole ratios are then
// irrational, so the only tie the ratio form gives exactly is every distance equal; Memberships
// settles that one with the count of distances equal to the first.
ALWAYS_INLINE void Terms(Tile& tile, const MembershipRule& rule, const std::vector<double>& table) {
    const std::size_t c = tile.c;
    const double* d = tile.distance.data();
    const double* n = tile.nearest;
    double* t = tile.term.data();
    double* sum = tile.termSum;
    double square[kTile]; // n^2
    for (std::size_t i = 0; i < kTile; ++i) {
        sum[i] = 0.0;
    }
    if (rule.path == PowerPath::General) {
        if (!table.empty()) {
            // A table covers whole distances below 2^21 (kLargestTable): a 32-bit index needs
            // no branch to convert.
            const double* entries = table.data();
            for (std::size_t k = 0; k < c * kTile; ++k) {
                t[k] = entries[static_cast<std::int32_t>(d[k])];
            }
        } else {
            for (std::size_t k = 0; k < c * kTile; ++k) {
                t[k] = d[k] > 0.0 ? std::pow(d[k], -rule.q) : 0.0;
            }
        }
        SumsZerosAndTies(tile);
        return;
    }
    NearestDistances(tile);
    double* zeros = tile.zeros;
    for (std::size_t i = 0; i < kTile; ++i) {
        zeros[i] = 0.0;
    }
    switch (rule.path) {
    case PowerPath::Square:
        for (std::size_t i = 0; i < kTile; ++i) {
            square[i] = n[i] * n[i];
        }
        for (std::size_t j = 0; j < c; ++j) {
            for (std::size_t i = 0; i < kTile; ++i) {
                const std::size_t k = j * kTile + i;
                const double safe = d[k] > 0.0 ? d[k] : 1.0;
                const double value = square[i] / (safe * safe);
                t[k] = d[k] > 0.0 ? value : 0.0;
                sum[i] += t[k];
                zeros[i] += d[k] == 0.0 ? 1.0 : 0.0;
            }
        }
        break;
    case PowerPath::Linear:
        for (std::size_t j = 0; j < c; ++j) {
            for (std::size_t i = 0; i < kTile; ++i) {
                const std::size_t k = j * kTile + i;
                const double safe = d[k] > 0.0 ? d[k] : 1.0;
                const double value = n[i] / safe;
                t[k] = d[k] > 0.0 ? value : 0.0;
                sum[i] += t[k];
                zeros[i] += d[k] == 0.0 ? 1.0 : 0.0;
            }
        }
        break;
    case PowerPath::InverseSquare:
        for (std::size_t i = 0; i < kTile; ++i) {
            square[i] = n[i] * n[i];
        }
        for (std::size_t j = 0; j < c; ++j) {
            for (std::size_t i = 0; i < kTile; ++i) {
                const std::size_t k = j * kTile + i;
                t[k] = (d[k] * d[k]) / square[i];
                sum[i] += t[k];
                zeros[i] += d[k] == 0.0 ? 1.0 : 0.0;
            }
        }
        break;
    case PowerPath::InverseRoot:
        for (std::size_t j = 0; j < c; ++j) {
            for (std::size_t i = 0; i < kTile; ++i) {
                const std::size_t k = j * kTile + i;
                const double safe = d[k] > 0.0 ? d[k] : 1.0;
                const double value = std::sqrt(n[i] / safe);
                t[k] = d[k] > 0.0 ? value : 0.0;
                sum[i] += t[k];
                zeros[i] += d[k] == 0.0 ? 1.0 : 0.0;
            }
        }
        break;
    case PowerPath::General:
    case PowerPath::Crisp:
        break;
    }
}

// Memberships U(j) of the tile's samples.
//
// In the ratio form, U(j) = 1 / u with u = 1 + sum over l != j of (d_j / d_l)^q, and 100000 in
// place of the term of a centre at distance 0; U(j) = 1 when d_j = 0 itself. With t_l = d_l^(-q)
// times any one factor per sample (see Terms), z the number of zero distances and S the sum of t_l
// over the non-zero ones, that sum is 100000 z + (S - t_j) / t_j, so U(j) = t_j / (100000 z t_j +
// S): the same quantity with c powers per sample instead of c x c, and t_j x (1 / S) when no centre
// coincides with the sample.
//
// m = 1 makes q infinite. Its limit is crisp: membership 1 in the nearest centre (the lowest
// number among equally near ones), 0 in the others, which is hard c-means with rounded means.
ALWAYS_INLINE void Memberships(Tile& tile, const MembershipRule& rule,
                               const std::vector<double>& table) {
    const std::size_t c = tile.c;
    double* u = tile.membership.data();
    const double* d = tile.distance.data();
    if (rule.path == PowerPath::Crisp) {
        std::size_t nearest[kTile];
        for (std::size_t i = 0; i < kTile; ++i) {
            nearest[i] = 0;
            for (std::size_t j = 1; j < c; ++j) {
                if (d[j * kTile + i] < d[nearest[i] * kTile + i]) {
                    nearest[i] = j;
                }
            }
        }
        for (std::size_t j = 0; j < c; ++j) {
            for (std::size_t i = 0; i < kTile; ++i) {
                u[j * kTile + i] = nearest[i] == j ? 1.0 : 0.0;
            }
        }
        return;
    }
    Terms(tile, rule, table);
    const double* t = tile.term.data();
    for (std::size_t i = 0; i < kTile; ++i) {
        // S is 0 only when every distance is 0, and then no quotient is used.
        tile.inverse[i] = 1.0 / (tile.termSum[i] > 0.0 ? tile.termSum[i] : 1.0);
    }
    int anyZero = 0;
    for (std::size_t i = 0; i < kTile; ++i) {
        anyZero |= tile.zeros[i] != 0.0 ? 1 : 0;
    }
    // t_j x (1 / S) is exactly t_j / S where t_j is 1 or a power of two, so for the ties that
    // Terms makes exact.
    if (anyZero == 0) {
        for (std::size_t j = 0; j < c; ++j) {
            for (std::size_t i = 0; i < kTile; ++i) {
                u[j * kTile + i] = t[j * kTile + i] * tile.inverse[i];
            }
        }
    } else {
        for (std::size_t j = 0; j < c; ++j) {
            for (std::size_t i = 0; i < kTile; ++i) {
                const std::size_t k = j * kTile + i;
                const double denominator = kCoincident * tile.zeros[i] * t[k] + tile.termSum[i];
                const double near = t[k] / (denominator > 0.0 ? denominator : 1.0);
                const double value = tile.zeros[i] != 0.0 ? near : t[k] * tile.inverse[i];
                u[k] = d[k] == 0.0 ? 1.0 : value;
            }
        }
    }
    if (rule.path != PowerPath::General) {
        return;
    }
    // Every distance equal and none 0: the ratio form gives 1 / (1 + 1 + ... + 1). Rare, so the
    // tile is searched for one before any row is rewritten.
    const auto allEqual = static_cast<double>(c);
    int anyAllEqual = 0;
    for (std::size_t i = 0; i < kTile; ++i) {
        anyAllEqual |= tile.equalToFirst[i] == allEqual && tile.zeros[i] == 0.0 ? 1 : 0;
    }
    if (anyAllEqual == 0) {
        return;
    }
    const double share = 1.0 / allEqual;
    for (std::size_t i = 0; i < kTile; ++i) {
        if (tile.equalToFirst[i] == allEqual && tile.zeros[i] == 0.0) {
            for (std::size_t j = 0; j < c; ++j) {
                u[j * kTile + i] = share;
            }
        }
    }
}

// Weights U^m into tile.term: the memberships themselves for m = 1, 1 for m = 0 (also for
// U = 1), otherwise by repeated squaring; the per-element steps are those of a scalar loop.
ALWAYS_INLINE void Weights(Tile& tile, const MembershipRule& rule) {
    const std::size_t size = tile.c * kTile;
    const double* u = tile.membership.data();
    double* w = tile.term.data();
    double* base = tile.distance.data(); // distances are no longer needed
    if (rule.path == PowerPath::Crisp || rule.exponent == 1) {
        std::copy(u, u + size, w);
        return;
    }
    if (rule.exponent == 0) {
        std::fill(w, w + size, 1.0);
        return;
    }
    if (rule.exponent == 2) {
        for (std::size_t k = 0; k < size; ++k) {
            w[k] = u[k] * u[k];
        }
        return;
    }
    std::fill(w, w + size, 1.0);
    std::copy(u, u + size, base);
    for (unsigned e = rule.exponent; e != 0; e >>= 1) {
        if ((e & 1) != 0) {
            for (std::size_t k = 0; k < size; ++k) {
                w[k] *= base[k];
            }
        }
        if (e > 1) {
            for (std::size_t k = 0; k < size; ++k) {
                base[k] *= base[k];
            }
        }
    }
}

// sum[0..3] += nw x (blue, green, red, 1): four independent sums in one vector operation, each
// lane rounding exactly as a scalar would.
ALWAYS_INLINE void AddRow(double* sum, const double* x, double nw) {
#if defined(__GNUC__)
    using Lanes = double __attribute__((vector_size(32)));
    Lanes s, v;
    std::memcpy(&s, sum, sizeof s);
    std::memcpy(&v, x, sizeof v);
    s += nw * v;
    std::memcpy(sum, &s, sizeof s);
#else
    for (std::size_t ch = 0; ch < 4; ++ch) {
        sum[ch] += nw * x[ch];
    }
#endif
}

// One tile's part of a pass: per cluster, n w x added to blue, green and red and n w to T.
ALWAYS_INLINE void PassTileBody(Tile& tile, const CentreColumns& centres,
                                const MembershipRule& rule, const std::vector<double>& table,
                                double* sums) {
    // With m = 0 every weight is U^0 = 1, whatever the memberships: the pass needs none.
    if (rule.exponent != 0) {
        Distances(tile, centres, rule.distance);
        Memberships(tile, rule, table);
    }
    Weights(tile, rule);
    const double* w = tile.term.data();
    const std::size_t c = tile.c;
    for (std::size_t i = 0; i < tile.count; ++i) {
        for (std::size_t j = 0; j < c; ++j) {
            AddRow(sums + 4 * j, tile.channels + 4 * i, tile.weight[i] * w[j * kTile + i]);
        }
    }
}

ALWAYS_INLINE void SweepTileBody(Tile& tile, const CentreColumns& centres,
                                 const MembershipRule& rule, const std::vector<double>& table) {
    Distances(tile, centres, rule.distance);
    Memberships(tile, rule, table);
}

// Each tile body compiled once per clone; the caller chooses by the rule's clone.
[[gnu::noinline]] void PassTileBaseline(Tile& tile, const CentreColumns& centres,
                                        const MembershipRule& rule,
                                        const std::vector<double>& table, double* sums) {
    PassTileBody(tile, centres, rule, table, sums);
}

[[gnu::noinline]] void SweepTileBaseline(Tile& tile, const CentreColumns& centres,
                                         const MembershipRule& rule,
                                         const std::vector<double>& table) {
    SweepTileBody(tile, centres, rule, table);
}

#if HAS_AVX2_CLONE
[[gnu::noinline]] AVX2_CLONE void PassTileAvx2(Tile& tile, const CentreColumns& centres,
                                               const MembershipRule& rule,
                                               const std::vector<double>& table, double* sums) {
    PassTileBody(tile, centres, rule, table, sums);
}

[[gnu::noinline]] AVX2_CLONE void SweepTileAvx2(Tile& tile, const CentreColumns& centres,
                                                const MembershipRule& rule,
                                                const std::vector<double>& table) {
    SweepTileBody(tile, centres, rule, table);
}
#endif

bool RunsAvx2() {
#if HAS_AVX2_CLONE
    static const bool runs = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return runs;
#else
    return false;
#endif
}

bool UseAvx2(const MembershipRule& rule) { return rule.clone == KernelClone::Avx2 && RunsAvx2(); }

void PassTile(bool avx2, Tile& tile, const CentreColumns& centres, const MembershipRule& rule,
              const std::vector<double>& table, double* sums) {
#if HAS_AVX2_CLONE
    if (avx2) {
        PassTileAvx2(tile, centres, rule, table, sums);
        return;
    }
#endif
    (void)avx2;
    PassTileBaseline(tile, centres, rule, table, sums);
}

void SweepTile(bool avx2, Tile& tile, const CentreColumns& centres, const MembershipRule& rule,
               const std::vector<double>& table) {
#if HAS_AVX2_CLONE
    if (avx2) {
        SweepTileAvx2(tile, centres, rule, table);
        return;
    }
#endif
    (void)avx2;
    SweepTileBaseline(tile, centres, rule, table);
}

// Loads the samples [first, end) of one block into `tile` a tile at a time and calls
// body(first sample of the tile) for each.
template <typename TileBody>
void ForEachTile(const SampleView& samples, std::size_t first, std::size_t end, Tile& tile,
                 TileBody&& body) {
    for (std::size_t start = first; start < end; start += kTile) {
        tile.Load(samples, start, std::min(kTile, end - start));
        body(start);
    }
}

} // namespace

bool KernelCloneRuns(KernelClone clone) { return clone == KernelClone::Baseline || RunsAvx2(); }

KernelClone FastestKernelClone() { return RunsAvx2() ? KernelClone::Avx2 : KernelClone::Baseline; }

MembershipRule MakeMembershipRule(DistanceKind distance, std::uint8_t exponent) {
    MembershipRule rule;
    rule.clone = FastestKernelClone();
    rule.distance = distance;
    rule.exponent = exponent;
    // m - 1 as a signed 16-bit value: m = 0 gives -1 and so q = -2.
    const auto mMinusOne = static_cast<std::int16_t>(static_cast<std::int16_t>(exponent) - 1);
    if (mMinusOne == 0) {
        rule.q = std::numeric_limits<double>::infinity();
        rule.path = PowerPath::Crisp;
        return rule;
    }
    rule.q = 2.0 / mMinusOne;
    if (rule.q == 2.0) {
        rule.path = PowerPath::Square;
    } else if (rule.q == 1.0) {
        rule.path = PowerPath::Linear;
    } else if (rule.q == -2.0) {
        rule.path = PowerPath::InverseSquare;
    } else if (rule.q == 0.5) {
        rule.path = PowerPath::InverseRoot;
    } else {
        rule.path = PowerPath::General;
    }
    return rule;
}

double LargestDistance(DistanceKind distance, const ClusterCentres& centres) {
    double largest = 0.0;
    for (const Centre& centre : centres) {
        double sum = 0.0, squares = 0.0, most = 0.0;
        for (const std::int32_t v : {centre.blue, centre.green, centre.red}) {
            const double far = std::max(std::abs(static_cast<double>(v)),
                                        std::abs(255.0 - static_cast<double>(v)));
            sum += far;
            squares += far * far;
            most = std::max(most, far);
        }
        const double d = distance == DistanceKind::Euclidean   ? squares
                         : distance == DistanceKind::CityBlock ? sum
                                                               : most;
        largest = std::max(largest, d);
    }
    return largest;
}

void PowerTable::Prepare(const MembershipRule& rule, const ClusterCentres& centres,
                         std::size_t samples) {
    const double largest = LargestDistance(rule.distance, centres);
    // A table pays when the samples need more powers than it has entries.
    const double powers = static_cast<double>(samples) * static_cast<double>(centres.size());
    if (rule.path != PowerPath::General || largest >= kLargestTable || powers < largest) {
        m_entries.clear();
        return;
    }
    const auto needed = static_cast<std::size_t>(largest) + 1;
    if (m_entries.empty()) {
        m_entries.push_back(0.0);
    }
    while (m_entries.size() < needed) {
        m_entries.push_back(std::pow(static_cast<double>(m_entries.size()), -rule.q));
    }
}

std::vector<double> FcmPassSums(const SampleView& samples, const ClusterCentres& centres,
                                const MembershipRule& rule, const PowerTable& table,
                                unsigned threads) {
    const std::size_t c = centres.size();
    const CentreColumns columns = Columns(centres);
    const bool avx2 = UseAvx2(rule);
    const auto passBlock = [&](std::size_t first, std::size_t end, double* sums) {
        Tile tile(c);
        ForEachTile(samples, first, end, tile, [&](std::size_t) {
            PassTile(avx2, tile, columns, rule, table.Entries(), sums);
        });
    };
    return SumOverBlocks<double>(samples.size, kSamplesPerBlock, c * 4, threads, passBlock);
}

std::uint8_t Defuzzify(const double* memberships, std::size_t c, Defuzzification defuzzification) {
    switch (defuzzification) {
    case Defuzzification::MaxMembership: {
        std::size_t best = 0;
        for (std::size_t j = 1; j < c; ++j) {
            if (memberships[j] > memberships[best]) {
                best = j;
            }
        }
        return static_cast<std::uint8_t>(best + 1);
    }
    case Defuzzification::HalfCumulative: {
        long double cumulative = 0.0L;
        for (std::size_t j = 0; j < c; ++j) {
            cumulative += memberships[j];
            if (cumulative >= 0.5L) {
                return static_cast<std::uint8_t>(j + 1);
            }
        }
        // Never reached while the memberships are numbers (they add up to at least 1); the
        // index then lies past the last cluster, whose number is the nearest valid one.
        return static_cast<std::uint8_t>(c);
    }
    case Defuzzification::WeightedIndex: {
        double index = 0.0;
        for (std::size_t j = 0; j < c; ++j) {
            index += static_cast<double>(j + 1) * memberships[j];
        }
        if (!(index >= 0.0)) {
            return 1; // not a number: cannot happen with the memberships computed here
        }
        // Several centres on the sample's colour each give membership 1 and push the index past
        // c; an index rounding to 0 or past c takes the nearest valid cluster.
        const std::int32_t rounded = RoundHalfEven(std::min(index, 65536.0));
        return static_cast<std::uint8_t>(
            std::clamp<std::int32_t>(rounded, 1, static_cast<std::int32_t>(c)));
    }
    }
    return 1;
}

FcmSweep FcmOutputSweep(const SampleView& samples, const ClusterCentres& centres,
                        const MembershipRule& rule, const PowerTable& table,
                        Defuzzification defuzzification, bool rowsPerPixel, unsigned threads,
                        MembershipSink* sink) {
    const std::size_t c = centres.size();
    const CentreColumns columns = Columns(centres);
    const bool avx2 = UseAvx2(rule);
    FcmSweep sweep;
    sweep.labels.resize(samples.size);
    const auto sweepBlock = [&](std::size_t first, std::size_t end, double* sums) {
        Tile tile(c);
        std::vector<double> row(c);
        ForEachTile(samples, first, end, tile, [&](std::size_t start) {
            SweepTile(avx2, tile, columns, rule, table.Entries());
            const double* u = tile.membership.data();
            if (sink != nullptr) {
                sink->Take(start, tile.count, u, kTile);
            }
            for (std::size_t i = 0; i < tile.count; ++i) {
                const double rows = rowsPerPixel ? tile.weight[i] : 1.0;
                double rowSquares = 0.0; // the row's own sum first: one long chain is slow
                for (std::size_t j = 0; j < c; ++j) {
                    const double value = u[j * kTile + i];
                    row[j] = value;
                    const double square = rows * (value * value);
                    sums[j] += square;
                    sums[c + j] += rows * value;
                    rowSquares += square;
                }
                sums[2 * c] += rowSquares;
                sweep.labels[start + i] = Defuzzify(row.data(), c, defuzzification);
            }
        });
    };
    // U^2 sums of the clusters, their U sums, then the U^2 sum of all of them.
    const std::vector<double> totals =
        SumOverBlocks<double>(samples.size, kSamplesPerBlock, 2 * c + 1, threads, sweepBlock);
    sweep.squares.assign(totals.begin(), totals.begin() + static_cast<std::ptrdiff_t>(c));
    sweep.sums.assign(totals.begin() + static_cast<std::ptrdiff_t>(c),
                      totals.begin() + static_cast<std::ptrdiff_t>(2 * c));
    sweep.allSquares = totals[2 * c];
    return sweep;
}

void SampleMemberships(const std::uint8_t* bgr, const ClusterCentres& centres,
                       const MembershipRule& rule, double* memberships) {
    const std::uint8_t colour[4] = {bgr[0], bgr[1], bgr[2], 0};
    const SampleView one{colour, nullptr, 1};
    Tile tile(centres.size());
    tile.Load(one, 0, 1);
    SweepTile(UseAvx2(rule), tile, Columns(centres), rule, {});
    for (std::size_t j = 0; j < centres.size(); ++j) {
        memberships[j] = tile.membership[j * kTile];
    }
}
