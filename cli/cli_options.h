#pragma once

#include "options.h"
#include "pixel_buffer.h"
#include "spatial_filter.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class CliMethod { Fcm, Hcm, None };

// The file type a batch writes its results in.
enum class CliFormat { Png, Bmp };

// Which index chooses the cluster count of a sweep: the smallest Xie-Beni index, the largest
// partition coefficient or the smallest partition entropy.
enum class CliPick { Xb, Pc, Pe };

// A sweep's cluster counts, first to last, both included: 1 <= first <= last <= 255.
struct ClusterRange {
    std::uint8_t first = 2;
    std::uint8_t last = 2;
};

// One run of clustrova-cli. Defaults are the window's start values.
struct CliOptions {
    std::string input;               // the first input
    std::vector<std::string> inputs; // every input as given, in order (files or folders)
    CliMethod method = CliMethod::Fcm;
    std::uint8_t clusters = 2;                // 1..255; a sweep's first count
    std::optional<ClusterRange> clusterRange; // --clusters A-B: a sweep
    CliPick pick = CliPick::Xb;
    std::string plot;        // a sweep's PNG plot of its indices; empty: none
    std::string memberships; // folder of the membership maps; empty: none
    std::int32_t iterations = 20;
    std::int32_t minDistance = 3;
    std::uint8_t exponent = 2;    // fcm only
    bool distinctColours = false; // fcm only
    DistanceKind distance = DistanceKind::Euclidean;
    Defuzzification defuzzification = Defuzzification::MaxMembership;
    CentreInit init = CentreInit::RandomColours;
    std::optional<ClusterCentres> centres; // as many as clusters; replace init
    std::optional<std::uint64_t> seed;
    unsigned threads = 0; // 0: all cores
    std::string output;   // empty: none written
    std::string layers;   // empty: no layer files
    bool json = false;
    // A batch: every input's result goes to "<outputDir>/<stem>.png" (or .bmp); with layers,
    // each picture's layers go to "<layers>/<stem>/" and its membership maps to
    // "<memberships>/<stem>/". Empty: one input, written to `output`.
    std::string outputDir;
    CliFormat format = CliFormat::Png;
    unsigned jobs = 0; // pictures at once; 0: one per core
    // fcm and hcm: the weight of each pixel's neighbourhood; the method clusters the picture
    // SpatialFilter makes. 0: off, the picture as it is.
    SpatialWeight spatial;
};

struct CliParse {
    enum class Outcome { Run, Help, Version, UsageError };
    Outcome outcome = Outcome::UsageError;
    CliOptions options; // when Run
    std::string error;  // when UsageError: one line, no trailing newline
};

// Parses the arguments after the program name. Options take their value as the next argument
// or after "="; each may be given once. Whole numbers only, in decimal, but for --spatial's
// decimal fraction.
CliParse ParseCliArguments(const std::vector<std::string>& arguments);

// The --help text.
std::string CliUsage();

// "A-B" with whole numbers 1 <= A <= B <= 255; nullopt when malformed or out of range.
std::optional<ClusterRange> ParseClusterRange(const std::string& text);

// A decimal from 0 to 100 as an exact fraction: digits, then optionally "." and more digits, at
// most six of them after the point once trailing zeros are dropped ("2", "0.5", "12.250"). No
// sign, exponent, hexadecimal, space, "inf" or "nan"; nullopt for those and for values beyond 100.
std::optional<SpatialWeight> ParseSpatialWeight(std::string_view text);

// "r,g,b;r,g,b;..." in R, G, B order, channels 32-bit signed; nullopt when malformed.
std::optional<ClusterCentres> ParseCentres(const std::string& text);

// The file name of `path` without its last suffix, which names a batch's results: "photos/a.b.jpg"
// gives "a.b"; ".hidden" stays ".hidden".
std::string FileStem(const std::string& path);
