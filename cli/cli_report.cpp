#include "cli_report.h"

#include <charconv>
#include <cmath>

namespace {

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

std::string CliJson(const CliReport& report) {
    std::string json = "{\"centres\":[";
    for (std::size_t i = 0; i < report.centres.size(); ++i) {
        json += (i == 0 ? "" : ",") + Rgb(report.centres[i]);
    }
    json += "],\"passes\":" + std::to_string(report.passes);
    json += ",\"width\":" + std::to_string(report.width);
    json += ",\"height\":" + std::to_string(report.height);
    json += ",\"samples\":" + std::to_string(report.samples);
    json += ",\"elapsed_ms\":" + std::to_string(report.elapsedMs);
    if (report.validity) {
        json += ",\"validity\":" + Number(*report.validity);
    }
    return json + "}\n";
}

std::string CliSummary(const CliReport& report, const char* method) {
    std::string text =
        std::string(method) + ": " + std::to_string(report.width) + " x " +
        std::to_string(report.height) + " pixels, " + std::to_string(report.samples) +
        " samples, " + std::to_string(report.centres.size()) + " clusters, " +
        std::to_string(report.passes) + " passes, " + std::to_string(report.elapsedMs) + " ms\n";
    if (report.validity) {
        text += "validity " + Number(*report.validity) + "\n";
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
    if (text.size() < length) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) {
            return 0;
        }
        code = code << 6 | (byte(i) & 0x3Fu);
    }
    const char32_t smallest[] = {0, 0, 0xA0, 0x800, 0x10000};
    const bool valid =
        code >= smallest[length] && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF);
    return valid ? length : 0;
}

} // namespace

std::string EscapeControlCharacters(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        const auto byte = static_cast<unsigned char>(text.front());
        if (byte >= 0x20 && byte < 0x7F) {
            if (byte == '\\') {
                out += '\\';
            }
            out += static_cast<char>(byte);
            text.remove_prefix(1);
            continue;
        }
        if (const std::size_t length = byte >= 0x80 ? PrintableSequence(text) : 0; length > 0) {
            out.append(text.substr(0, length));
            text.remove_prefix(length);
            continue;
        }
        static constexpr std::string_view kLetters = "abtnvfr"; // \a is 7, \r is 13
        if (byte >= 7 && byte <= 13) {
            out += '\\';
            out += kLetters[byte - 7];
        } else {
            const char octal[] = {'\\', static_cast<char>('0' + (byte >> 6)),
                                  static_cast<char>('0' + ((byte >> 3) & 7)),
                                  static_cast<char>('0' + (byte & 7))};
            out.append(octal, sizeof octal);
        }
        text.remove_prefix(1);
    }
    return out;
}
