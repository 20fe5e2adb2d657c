/*
 * Turns a run's CliReport into one-line JSON or lines for people, picks a sweep's cluster count,
 * escapes file names for a terminal or for JSON, and formats progress lines. CliJson and
 * CliSummary each print a sweep by going through its per-count reports. The batch functions wrap
 * them: CliBatchJson splices its input and output keys into CliJson's object, and CliBatchSummary
 * indents CliSummary's lines. Both escapers share CopyPrintable, which keeps printable ASCII and
 * well-formed UTF-8 from U+00A0 up and hands every other byte to a per-format escape callback.
 */
#include "cli_report.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace {

// to_chars with no format gives the shortest text that reads back to the same double, and that
// fits in 32 characters; JSON has no inf or nan, so those become null.
std::string Number(double value) {
    if (!std::isfinite(value)) {
        return "null";
    }
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

std::string Rgb(const Centre& centre) {
    return "[" + std::to_string(centre.red) + "," + std::to_string(centre.green) + "," +
           std::to_string(centre.blue) + "]";
}

} // namespace

namespace {

// The run's keys after the opening brace, without the closing one.
std::string RunJsonBody(const CliReport& report) {
    // A comma goes before every centre but the first, so the list never has a leading or trailing
    // comma.
    std::string json = "\"centres\":[";
    for (std::size_t i = 0; i < report.centres.size(); ++i) {
        json += (i == 0 ? "" : ",") + Rgb(report.centres[i]);
    }
    json += "],\"passes\":" + std::to_string(report.passes);
    json += ",\"width\":" + std::to_string(report.width);
    json += ",\"height\":" + std::to_string(report.height);
    json += ",\"samples\":" + std::to_string(report.samples);
    json += ",\"elapsed_ms\":" + std::to_string(report.elapsedMs);
    // Validity and indices exist only after fcm; within indices xb may be undefined and is then
    // written as null.
    if (report.validity) {
        json += ",\"validity\":" + Number(*report.validity);
    }
    if (report.indices) {
        const FcmIndices& indices = *report.indices;
        json += ",\"indices\":{\"pc\":" + Number(indices.pc) + ",\"pe\":" + Number(indices.pe) +
                ",\"jm\":" + Number(indices.jm) +
                ",\"xb\":" + (indices.xb ? Number(*indices.xb) : std::string("null")) + "}";
    }
    return json;
}

// For people: six significant digits, "none" for an undefined value.
std::string Short(std::optional<double> value) {
    if (!value) {
        return "none";
    }
    char text[32];
    // %.6g keeps six significant digits, so 0.123456789 shows as "0.123457".
    std::snprintf(text, sizeof text, "%.6g", *value);
    return text;
}

} // namespace

std::size_t PickSweepRun(const std::vector<CliReport>& runs, CliPick pick) {
    std::optional<std::size_t> best;
    double bestValue = 0.0;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        if (!runs[i].indices) {
            continue;
        }
        const FcmIndices& indices = *runs[i].indices;
        std::optional<double> value;
        switch (pick) {
        case CliPick::Xb:
            value = indices.xb;
            break;
        case CliPick::Pc:
            value = -indices.pc; // the largest pc is the smallest -pc
            break;
        case CliPick::Pe:
            value = indices.pe;
            break;
        }
        if (value && !std::isnan(*value) && (!best || *value < bestValue)) {
            best = i;
            bestValue = *value;
        }
    }
    return best.value_or(0);
}

const char* PickName(CliPick pick) {
    switch (pick) {
    case CliPick::Xb:
        return "xb";
    case CliPick::Pc:
        return "pc";
    case CliPick::Pe:
        return "pe";
    }
    // Reached only for a value outside the three enumerators.
    return "";
}

std::string CliJson(const CliReport& report) {
    if (report.sweep.empty()) {
        return "{" + RunJsonBody(report) + "}\n";
    }
    // Each sweep entry starts with "clusters", its own centre count, before its run keys; the
    // sweep's overall sizes and time are not written, only "picked".
    std::string json = "{\"sweep\":[";
    for (std::size_t i = 0; i < report.sweep.size(); ++i) {
        json += (i == 0 ? "{" : ",{") + std::string("\"clusters\":") +
                std::to_string(report.sweep[i].centres.size()) + "," +
                RunJsonBody(report.sweep[i]) + "}";
    }
    return json + "],\"picked\":" + std::to_string(report.picked) + "}\n";
}

std::string CliSummary(const CliReport& report, const char* method) {
    if (!report.sweep.empty()) {
        const std::vector<CliReport>& runs = report.sweep;
        std::string text = std::string(method) + ": " + std::to_string(report.width) + " x " +
                           std::to_string(report.height) + " pixels, " +
                           std::to_string(runs.front().centres.size()) + " to " +
                           std::to_string(runs.back().centres.size()) + " clusters, " +
                           std::to_string(report.elapsedMs) + " ms\n";
        // 160 bytes leave room for the six padded columns and the pick marker.
        char line[160];
        std::snprintf(line, sizeof line, "%8s %7s %12s %12s %12s %12s\n", "clusters", "passes",
                      "validity", "pc", "pe", "xb");
        text += line;
        // The first run stands in for the pick until a run's count matches it.
        const CliReport* picked = &runs.front();
        for (const CliReport& run : runs) {
            const auto c = static_cast<std::int32_t>(run.centres.size());
            // report.picked holds a cluster count, so runs are matched by their number of centres,
            // not by position.
            const bool isPicked = c == report.picked;
            picked = isPicked ? &run : picked;
            const std::optional<FcmIndices>& indices = run.indices;
            std::snprintf(line, sizeof line, "%8d %7d %12s %12s %12s %12s%s\n", static_cast<int>(c),
                          static_cast<int>(run.passes), Short(run.validity).c_str(),
                          Short(indices ? std::optional(indices->pc) : std::nullopt).c_str(),
                          Short(indices ? std::optional(indices->pe) : std::nullopt).c_str(),
                          Short(indices ? indices->xb : std::nullopt).c_str(),
                          isPicked ? "  <- picked" : "");
            text += line;
        }
        // The picked run's own summary follows the table, through a recursive call on its report.
        return text + "picked " + std::to_string(report.picked) + " clusters\n" +
               CliSummary(*picked, method);
    }
    std::string text =
        std::string(method) + ": " + std::to_string(report.width) + " x " +
        std::to_string(report.height) + " pixels, " + std::to_string(report.samples) +
        " samples, " + std::to_string(report.centres.size()) + " clusters, " +
        std::to_string(report.passes) + " passes, " + std::to_string(report.elapsedMs) + " ms\n";
    if (report.validity) {
        // Validity is written in full precision, while the indices use six significant digits.
        text += "validity " + Number(*report.validity) + "\n";
    }
    if (report.indices) {
        const FcmIndices& indices = *report.indices;
        text += "indices pc " + Short(indices.pc) + ", pe " + Short(indices.pe) + ", jm " +
                Short(indices.jm) + ", xb " + Short(indices.xb) + "\n";
    }
    for (std::size_t i = 0; i < report.centres.size(); ++i) {
        const Centre& centre = report.centres[i];
        text += "centre " + std::to_string(i + 1) + ": R " + std::to_string(centre.red) + ", G " +
                std::to_string(centre.green) + ", B " + std::to_string(centre.blue) + "\n";
    }
    return text;
}

namespace {

// The length of the UTF-8 sequence starting at `text[0]` that encodes a character from U+00A0
// up (no C1 control, no overlong form, no surrogate), or 0.
std::size_t PrintableSequence(std::string_view text) {
    // Lead bytes C2..DF start two bytes, E0..EF three, F0..F4 four; C0, C1 and F5 up can only
    // start overlong or out-of-range forms, and continuation bytes cannot lead.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    char32_t code = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07u;
    } else {
        return 0;
    }
    // A sequence cut short by the end of the text is not printable; the caller then escapes its
    // lead byte.
    if (text.size() < length) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) {
            return 0;
        }
        // Each continuation byte adds six bits: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
        code = code << 6 | (byte(i) & 0x3Fu);
    }
    // Indexed by length: a two-byte form below 0xA0 is a C1 control or overlong, a three-byte form
    // below 0x800 or a four-byte one below 0x10000 is overlong; above 0x10FFFF and the surrogates
    // are not characters.
    const char32_t smallest[] = {0, 0, 0xA0, 0x800, 0x10000};
    const bool valid =
        code >= smallest[length] && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF);
    return valid ? length : 0;
}

// Copies printable ASCII (with a backslash before each character of `backslashed`) and printable
// UTF-8 sequences as they stand; any other byte goes to `escape`, which appends its escaped form
// for the text starting there and returns how many bytes that took.
template <typename Escape>
std::string CopyPrintable(std::string_view text, std::string_view backslashed, Escape escape) {
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        const auto byte = static_cast<unsigned char>(text.front());
        std::size_t taken = 0;
        // Only 0x20 to 0x7E is printable ASCII; control bytes and DEL go to the escape.
        if (byte >= 0x20 && byte < 0x7F) {
            if (backslashed.find(static_cast<char>(byte)) != std::string_view::npos) {
                out += '\\';
            }
            out += static_cast<char>(byte);
            taken = 1;
        } else if (const std::size_t length = byte >= 0x80 ? PrintableSequence(text) : 0;
                   length > 0) {
            out.append(text.substr(0, length));
            taken = length;
        } else {
            // The escape must consume at least one byte or the loop would not advance; both
            // escapers here take one or two.
            taken = escape(text, out);
        }
        text.remove_prefix(taken);
    }
    return out;
}

// JSON's escape of the control or broken byte starting `rest`; see CopyPrintable.
std::size_t JsonEscape(std::string_view rest, std::string& out) {
    const auto byte = static_cast<unsigned char>(rest.front());
    char escaped[8];
    // A C1 control arrives as two bytes of UTF-8: it is escaped as the one character it is.
    if (byte == 0xC2 && rest.size() >= 2 && static_cast<unsigned char>(rest[1]) >= 0x80 &&
        static_cast<unsigned char>(rest[1]) < 0xA0) {
        std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned char>(rest[1]));
        out += escaped;
        return 2;
    }
    if (byte >= 0x80) {
        // Each stray byte becomes its own replacement, so a broken three-byte sequence yields up
        // to three.
        out += "\\ufffd"; // not UTF-8
        return 1;
    }
    static constexpr std::string_view kShort[] = {"\\b", "\\t", "\\n", "", "\\f", "\\r"};
    if (byte >= '\b' && byte <= '\r' && !kShort[byte - '\b'].empty()) {
        out += kShort[byte - '\b'];
        return 1;
    }
    std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
    out += escaped;
    return 1;
}

} // namespace

std::string EscapeControlCharacters(std::string_view text) {
    return CopyPrintable(text, "\\", [](std::string_view rest, std::string& out) {
        const auto byte = static_cast<unsigned char>(rest.front());
        // Index 0 is \a (7), through index 6, \r (13).
        static constexpr std::string_view kLetters = "abtnvfr"; // \a is 7, \r is 13
        if (byte >= 7 && byte <= 13) {
            out += '\\';
            out += kLetters[byte - 7];
        } else {
            // Three octal digits of the byte, high bits first: 0x1B gives \033, 0x7F gives \177,
            // 0xFF gives \377.
            const char octal[] = {'\\', static_cast<char>('0' + (byte >> 6)),
                                  static_cast<char>('0' + ((byte >> 3) & 7)),
                                  static_cast<char>('0' + (byte & 7))};
            out.append(octal, sizeof octal);
        }
        return std::size_t{1};
    });
}

std::string JsonString(std::string_view text) {
    // JSON needs both the quote and the backslash escaped inside a string.
    return "\"" + CopyPrintable(text, "\"\\", JsonEscape) + "\"";
}

std::string CliBatchJson(std::string_view input, std::string_view output, const CliReport& report) {
    // substr(1) drops CliJson's opening brace so its keys continue this object; its closing brace
    // and newline end the line.
    return "{\"input\":" + JsonString(input) + ",\"output\":" + JsonString(output) + "," +
           CliJson(report).substr(1);
}

std::string CliBatchFailureJson(std::string_view input, std::string_view error) {
    return "{\"input\":" + JsonString(input) + ",\"error\":" + JsonString(error) + "}\n";
}

std::string CliBatchSummary(std::string_view input, const CliReport& report, const char* method) {
    std::string text = EscapeControlCharacters(input) + ":\n";
    const std::string summary = CliSummary(report, method);
    // Each piece runs through its newline, so every line of the summary gets the two-space indent.
    for (std::size_t start = 0; start < summary.size();) {
        const std::size_t end = summary.find('\n', start);
        text += "  " + summary.substr(start, end - start + 1);
        start = end + 1;
    }
    return text;
}

std::string RunStageText(EngineStage stage, std::int32_t pass, std::int32_t maxPasses,
                         double fraction) {
    char text[64];
    switch (stage) {
    case EngineStage::Reading:
        return "reading";
    case EngineStage::Initialising:
        return "initialising";
    case EngineStage::Iterating:
        std::snprintf(text, sizeof text, "pass %d of %d", static_cast<int>(pass),
                      static_cast<int>(maxPasses));
        return text;
    case EngineStage::Output:
        // %3.0f pads to three places: 0.4 gives "output  40%".
        std::snprintf(text, sizeof text, "output %3.0f%%", fraction * 100.0);
        return text;
    }
    return {};
}

std::string ClockText(double seconds) {
    // Negative times count as zero and fractions are dropped: 3723.9 s gives "1:02:03", 65 s gives
    // "1:05".
    const auto whole = static_cast<long long>(std::max(0.0, std::floor(seconds)));
    char text[48];
    if (whole >= 3600) {
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60,
                      whole % 60);
    } else {
        std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
    }
    return text;
}

std::string BatchProgressLine(std::size_t done, std::size_t total, double elapsedSeconds,
                              const std::string& stage) {
    std::string line = std::to_string(done) + " of " + std::to_string(total) + " pictures, " +
                       ClockText(elapsedSeconds) + " elapsed";
    // Before the first picture there is no average to divide by, and after the last nothing is
    // left.
    if (done > 0 && done < total) {
        // The average time per picture so far, times the pictures left: 6 s for 3 of 10 gives 2 ×
        // 7 = 14 s, "0:14 left".
        const double left =
            elapsedSeconds / static_cast<double>(done) * static_cast<double>(total - done);
        line += ", " + ClockText(left) + " left";
    }
    if (!stage.empty()) {
        line += "; " + stage;
    }
    return line;
}
