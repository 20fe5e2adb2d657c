#include "cli_report.h"

#include <charconv>
#include <cmath>
#include <vector>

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

std::int64_t CountDistinctColours(const PixelBuffer& pixels) {
    std::vector<std::uint64_t> seen((std::size_t{1} << 24) / 64, 0); // one bit per colour
    std::int64_t count = 0;
    for (std::size_t k = 0; k < pixels.PixelCount(); ++k) {
        const std::uint8_t* pixel = pixels.Pixel(k);
        const std::uint32_t colour = pixel[0] | pixel[1] << 8 | pixel[2] << 16;
        std::uint64_t& word = seen[colour >> 6];
        const std::uint64_t bit = std::uint64_t{1} << (colour & 63);
        if ((word & bit) == 0) {
            word |= bit;
            ++count;
        }
    }
    return count;
}
