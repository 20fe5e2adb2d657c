/*
 * A plain fuzzy c-means for comparison. Samples are either every pixel or each distinct colour
 * with its count. Each pass computes every sample's memberships, weights them by u^m and the
 * sample count, and moves each centre to the rounded weighted mean. Passes stop on the pass limit
 * or once the total shift is small enough. Each pixel is then painted with the centre that its
 * sample's membership row picks, and a validity figure is taken from the rows. The membership,
 * choice and mean-and-deviation helpers are also exposed for direct checks.
 */
#include "reference_fcm.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>

namespace {

long long Nearest(long double x) { return static_cast<long long>(std::nearbyint(x)); }

struct Sample {
    long long blue, green, red;
    long long count;
};

// Euclidean is the squared distance with no root taken; the exponent q is applied to ratios of
// these values as they stand.
long double Distance(const Sample& x, const Centre& v, DistanceKind kind) {
    const long long db = x.blue - v.blue, dg = x.green - v.green, dr = x.red - v.red;
    switch (kind) {
    case DistanceKind::Euclidean:
        return static_cast<long double>(dr * dr + dg * dg + db * db);
    case DistanceKind::CityBlock:
        return static_cast<long double>(std::llabs(dr) + std::llabs(dg) + std::llabs(db));
    case DistanceKind::ChessBoard:
        return static_cast<long double>(
            std::max(std::max(std::llabs(dr), std::llabs(dg)), std::llabs(db)));
    }
    // Reached only for a kind outside the three handled cases.
    return 0;
}

// U(j) of sample `x`: 1 on centre j itself, else 1 / (1 + the sum over l != j of (d_j / d_l)^q),
// 100000 standing for the term of a centre on the sample.
double Membership(const Sample& x, const ClusterCentres& centres, std::size_t j, double q,
                  DistanceKind distance) {
    const long double dj = Distance(x, centres[j], distance);
    // A sample lying on centre j belongs wholly to it, which also avoids the division dj / dl.
    if (dj == 0) {
        return 1;
    }
    long double sum = 1;
    for (std::size_t l = 0; l < centres.size(); ++l) {
        if (l == j) {
            continue;
        }
        const long double dl = Distance(x, centres[l], distance);
        // (dj / dl)^q is taken through exp and log; a centre at distance 0 adds 100000, so j's
        // membership drops to under 1e-5.
        sum += dl == 0 ? 100000.0L : std::exp(q * std::log(dj / dl));
    }
    return static_cast<double>(1 / sum);
}

// m = 2 gives q = 2.0 and m = 3 gives 1.0; m - 1 is narrowed to 16 bits before the division.
double Exponent(int m) { return 2.0 / static_cast<std::int16_t>(m - 1); }

} // namespace

std::vector<double> ReferenceMemberships(const std::uint8_t* bgr, const ClusterCentres& centres,
                                         int m, DistanceKind distance) {
    // Bytes are read as blue, green, red, and the sample counts once.
    const Sample x{bgr[0], bgr[1], bgr[2], 1};
    std::vector<double> row(centres.size());
    for (std::size_t j = 0; j < centres.size(); ++j) {
        row[j] = Membership(x, centres, j, Exponent(m), distance);
    }
    return row;
}

// Returns a 1-based cluster number. For u = {0.2, 0.3, 0.5}: max membership picks 3;
// half-cumulative reaches 0.5 at 2; the weighted index 0.2 + 0.6 + 1.5 = 2.3 rounds to 2.
int ReferenceChoice(const std::vector<double>& u, Defuzzification defuzzification) {
    const int c = static_cast<int>(u.size());
    int chosen = 1;
    if (defuzzification == Defuzzification::MaxMembership) {
        for (int j = 2; j <= c; ++j) {
            // Strict comparison: on a tie, the lower-numbered cluster keeps the choice.
            if (u[j - 1] > u[chosen - 1]) {
                chosen = j;
            }
        }
    } else if (defuzzification == Defuzzification::HalfCumulative) {
        long double sum = 0;
        // If rounding keeps the running sum below 0.5, the last cluster is chosen.
        chosen = c;
        for (int j = 1; j <= c; ++j) {
            sum += u[j - 1];
            if (sum >= 0.5L) {
                chosen = j;
                break;
            }
        }
    } else {
        double sum = 0;
        for (int j = 1; j <= c; ++j) {
            sum += j * u[j - 1];
        }
        // The rounded index is clamped into 1..c.
        chosen = static_cast<int>(std::min<long long>(std::max<long long>(Nearest(sum), 1), c));
    }
    return chosen;
}

// Per channel, the centres are spread evenly over mean ± sigma, using the rounded mean and the
// population deviation. For c = 2, mean 100 and sigma 20: 0.5 × 40 / 2 + 80 = 90 and 1.5 × 40 / 2
// + 80 = 110.
ClusterCentres ReferenceMeanStd(const PixelBuffer& pixels, int c) {
    const std::size_t n = pixels.PixelCount();
    ClusterCentres centres(static_cast<std::size_t>(c));
    for (int ch = 0; ch < 3; ++ch) {
        long long sum = 0;
        for (std::size_t k = 0; k < n; ++k) {
            sum += pixels.Pixel(k)[ch];
        }
        const long long mean = Nearest(static_cast<double>(sum) / static_cast<double>(n));
        double squares = 0;
        for (std::size_t k = 0; k < n; ++k) {
            const long long d = pixels.Pixel(k)[ch] - mean;
            squares += static_cast<double>(d * d);
        }
        const double sigma = std::pow(squares / static_cast<double>(n), 0.5);
        for (int i = 1; i <= c; ++i) {
            const auto value = static_cast<std::int32_t>(
                Nearest((i - 0.5) * 2 * sigma / c + (static_cast<double>(mean) - sigma)));
            Centre& centre = centres[static_cast<std::size_t>(i - 1)];
            (ch == 0 ? centre.blue : ch == 1 ? centre.green : centre.red) = value;
        }
    }
    return centres;
}

// The mean over rows of Σu² minus the average over clusters of Σu² / Σu.
double ReferenceValidity(const std::vector<std::vector<double>>& memberships, int c) {
    long double total = 0;
    for (int j = 0; j < c; ++j) {
        long double a = 0, b = 0;
        for (const auto& row : memberships) {
            a += static_cast<long double>(row[j]) * row[j];
            b += row[j];
        }
        total += a / b;
    }
    long double all = 0;
    for (const auto& row : memberships) {
        for (int j = 0; j < c; ++j) {
            all += static_cast<long double>(row[j]) * row[j];
        }
    }
    return static_cast<double>(all / memberships.size() - total / c);
}

ReferenceRun ReferenceFcm(const PixelBuffer& pixels, int c, int m, int maxIterations,
                          int minDistance, bool distinctColours, DistanceKind distance,
                          Defuzzification defuzzification, ClusterCentres initial) {
    const std::size_t n = pixels.PixelCount();
    // Samples: every pixel, or the distinct colours in order of first occurrence.
    std::vector<Sample> samples;
    // row maps each pixel to the index of its sample's membership row.
    std::vector<std::size_t> row(n);
    std::map<std::uint32_t, std::size_t> seen;
    for (std::size_t k = 0; k < n; ++k) {
        const std::uint8_t* p = pixels.Pixel(k);
        if (!distinctColours) {
            samples.push_back(Sample{p[0], p[1], p[2], 1});
            row[k] = k;
            continue;
        }
        // The three colour bytes are packed into one key, so equal colours share a sample; the
        // count starts at 0 and is raised below.
        const std::uint32_t key = p[0] << 16 | p[1] << 8 | p[2];
        auto it = seen.find(key);
        if (it == seen.end()) {
            it = seen.emplace(key, samples.size()).first;
            samples.push_back(Sample{p[0], p[1], p[2], 0});
        }
        ++samples[it->second].count;
        row[k] = it->second;
    }
    ReferenceRun run;
    run.memberships.assign(n, std::vector<double>(static_cast<std::size_t>(c), 0.0));
    const double q = Exponent(m);
    ClusterCentres current = std::move(initial);
    for (int i = 1;; ++i) {
        // s holds red, green, blue per cluster, unlike the blue-first order of Sample; t holds the
        // total weight.
        std::vector<double> s(static_cast<std::size_t>(c) * 3, 0.0), t(c, 0.0);
        for (int j = 0; j < c; ++j) {
            for (std::size_t k = 0; k < samples.size(); ++k) {
                const Sample& x = samples[k];
                const double u = Membership(x, current, static_cast<std::size_t>(j), q, distance);
                run.memberships[k][static_cast<std::size_t>(j)] = u;
                const long double w = u == 1 ? 1.0L : std::exp(m * std::log((long double)u));
                const long double nw = x.count * w;
                // The long double product is folded back into double at each addition.
                s[j * 3] = static_cast<double>(s[j * 3] + nw * x.red);
                s[j * 3 + 1] = static_cast<double>(s[j * 3 + 1] + nw * x.green);
                s[j * 3 + 2] = static_cast<double>(s[j * 3 + 2] + nw * x.blue);
                t[j] = static_cast<double>(t[j] + nw);
            }
        }
        double g = 0;
        for (int j = 0; j < c; ++j) {
            Centre next;
            next.red = static_cast<std::int32_t>(Nearest(s[j * 3] / t[j]));
            next.green = static_cast<std::int32_t>(Nearest(s[j * 3 + 1] / t[j]));
            next.blue = static_cast<std::int32_t>(Nearest(s[j * 3 + 2] / t[j]));
            Centre& v = current[static_cast<std::size_t>(j)];
            // g sums the squared shifts of all centres without rounding.
            g += std::pow(static_cast<double>(v.red - next.red), 2) +
                 std::pow(static_cast<double>(v.green - next.green), 2) +
                 std::pow(static_cast<double>(v.blue - next.blue), 2);
            v = next;
        }
        run.passes = i;
        // The threshold is formed in 64 bits and compared with >=, so g equal to c × minDistance
        // stops the run. At least one pass runs even when maxIterations is 0 or less.
        if (i >= maxIterations || static_cast<long long>(c) * minDistance >= g) {
            break;
        }
    }
    run.centres = current;
    // Painting starts from a copy of the source, so only the first three bytes of each pixel are
    // replaced.
    run.painted = pixels;
    for (std::size_t k = 0; k < n; ++k) {
        const int chosen = ReferenceChoice(run.memberships[row[k]], defuzzification);
        const Centre& v = run.centres[static_cast<std::size_t>(chosen - 1)];
        std::uint8_t* p = run.painted.Pixel(k);
        p[0] = static_cast<std::uint8_t>(v.blue);
        p[1] = static_cast<std::uint8_t>(v.green);
        p[2] = static_cast<std::uint8_t>(v.red);
    }
    run.validity = ReferenceValidity(run.memberships, c);
    return run;
}
