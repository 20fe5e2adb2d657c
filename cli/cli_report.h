#pragma once

#include "cli_options.h"
#include "engine_context.h"
#include "fcm_indices.h"
#include "pixel_buffer.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What one run of clustrova-cli tells.
struct CliReport {
    ClusterCentres centres; // cluster 1 first
    std::int32_t passes = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int64_t samples = 0; // pixels, or distinct colours with --samples colours
    std::int64_t elapsedMs = 0;
    std::optional<double> validity;    // fcm only
    std::optional<FcmIndices> indices; // fcm only
    // A sweep: one report per cluster count, in order, and the count picked; the sizes,
    // samples and time above are then the sweep's.
    std::vector<CliReport> sweep;
    std::int32_t picked = 0;
};

// Which run of a sweep `pick` chooses: the smallest xb (runs without one left out), the largest
// pc or the smallest pe; the first such run on a tie, and the first run when no run has an xb.
std::size_t PickSweepRun(const std::vector<CliReport>& runs, CliPick pick);

// "xb", "pc" or "pe".
const char* PickName(CliPick pick);

// One JSON object on one line: centres as [R,G,B] lists, passes, width, height, samples,
// elapsed_ms and, after fcm, validity and "indices": {"pc", "pe", "jm", "xb"}, each number in the
// shortest form that reads back to the same double (null if it is not a finite number, and xb
// null when it is undefined). A sweep: {"sweep": [one such object per count, each starting with
// "clusters"], "picked": C}.
std::string CliJson(const CliReport& report);

// A few lines for people: sizes, passes, time, validity, indices, one line per centre. A sweep:
// a line for the sweep, a table with a line per count (passes, validity, pc, pe, xb), the pick
// marked, then the picked run's own lines.
std::string CliSummary(const CliReport& report, const char* method);

// `text` made safe to print on one line, as `ls --quoting-style=escape` shows a file name:
// \a \b \t \n \v \f \r and \\ as in C, other control characters (C1 included) and bytes that
// are not UTF-8 as three octal digits (\033, \377); all other UTF-8 text unchanged.
std::string EscapeControlCharacters(std::string_view text);

// `text` as a JSON string, quotes included: '"' and '\\' escaped, control characters (C1
// included) as \u00XX or their short escapes, so the decoded string holds the same characters;
// bytes that are not UTF-8 cannot be held by JSON and become U+FFFD.
std::string JsonString(std::string_view text);

// A batch's line for one picture: {"input":..,"output":.., then CliJson's keys}.
std::string CliBatchJson(std::string_view input, std::string_view output, const CliReport& report);
// A batch's line for a picture that failed: {"input":..,"error":"<file>: <reason>"}.
std::string CliBatchFailureJson(std::string_view input, std::string_view error);
// A batch's summary of one picture: "<input>:" on a line of its own, then CliSummary's lines
// indented by two spaces. `input` is shown escaped.
std::string CliBatchSummary(std::string_view input, const CliReport& report, const char* method);

// Where one run stands, as its progress line shows it: "reading", "initialising",
// "pass 3 of 20", "output  40%".
std::string RunStageText(EngineStage stage, std::int32_t pass, std::int32_t maxPasses,
                         double fraction);

// "1:05", or "1:02:03" from an hour up; whole seconds, rounded down.
std::string ClockText(double seconds);

// A batch's progress line: "3 of 64 pictures, 0:05 elapsed, 0:42 left", the time left estimated
// from the pictures done so far (left out before the first is done and after the last), then
// "; <stage>" when `stage` is not empty.
std::string BatchProgressLine(std::size_t done, std::size_t total, double elapsedSeconds,
                              const std::string& stage);
