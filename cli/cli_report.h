#pragma once

#include "pixel_buffer.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// What one run of clustrova-cli tells.
struct CliReport {
    ClusterCentres centres; // cluster 1 first
    std::int32_t passes = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int64_t samples = 0; // pixels, or distinct colours with --samples colours
    std::int64_t elapsedMs = 0;
    std::optional<double> validity; // fcm only
};

// One JSON object on one line: centres as [R,G,B] lists, passes, width, height, samples,
// elapsed_ms and, after fcm, validity in the shortest form that reads back to the same double
// (null if it is not a finite number).
std::string CliJson(const CliReport& report);

// A few lines for people: sizes, passes, time, validity, one line per centre.
std::string CliSummary(const CliReport& report, const char* method);

// `text` made safe to print on one line, as `ls --quoting-style=escape` shows a file name:
// \a \b \t \n \v \f \r and \\ as in C, other control characters (C1 included) and bytes that
// are not UTF-8 as three octal digits (\033, \377); all other UTF-8 text unchanged.
std::string EscapeControlCharacters(std::string_view text);
