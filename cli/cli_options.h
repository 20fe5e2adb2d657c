#pragma once

#include "options.h"
#include "pixel_buffer.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

enum class CliMethod { Fcm, Hcm, None };

// The file type a batch writes its results in.
enum class CliFormat { Png, Bmp };

// One run of clustrova-cli. Defaults are the window's start values.
struct CliOptions {
    std::string input;               // the first input
    std::vector<std::string> inputs; // every input as given, in order (files or folders)
    CliMethod method = CliMethod::Fcm;
    std::uint8_t clusters = 2; // 1..255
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
    // each picture's layers go to "<layers>/<stem>/". Empty: one input, written to `output`.
    std::string outputDir;
    CliFormat format = CliFormat::Png;
    unsigned jobs = 0; // pictures at once; 0: one per core
};

struct CliParse {
    enum class Outcome { Run, Help, Version, UsageError };
    Outcome outcome = Outcome::UsageError;
    CliOptions options; // when Run
    std::string error;  // when UsageError: one line, no trailing newline
};

// Parses the arguments after the program name. Options take their value as the next argument
// or after "="; each may be given once. Whole numbers only, in decimal.
CliParse ParseCliArguments(const std::vector<std::string>& arguments);

// The --help text.
std::string CliUsage();

// "r,g,b;r,g,b;..." in R, G, B order, channels 32-bit signed; nullopt when malformed.
std::optional<ClusterCentres> ParseCentres(const std::string& text);

// The file name of `path` without its last suffix, which names a batch's results: "photos/a.b.jpg"
// gives "a.b"; ".hidden" stays ".hidden".
std::string FileStem(const std::string& path);
