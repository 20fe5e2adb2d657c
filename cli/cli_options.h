#pragma once

#include "options.h"
#include "pixel_buffer.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

enum class CliMethod { Fcm, Hcm, None };

// One run of clustrova-cli. Defaults are the window's start values.
struct CliOptions {
    std::string input;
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
