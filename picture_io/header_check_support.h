#pragma once

// What the header checks of the several formats share: reading fixed-width fields, the reasons
// they give, and the check of each format that CheckPictureData dispatches to. Internal to
// picture_io.

#include "picture_header_check.h"

#include <cstdint>
#include <span>
#include <string>

namespace header_check {

using Bytes = std::span<const std::uint8_t>;

inline std::uint32_t U16le(Bytes d, std::size_t pos) {
    return static_cast<std::uint32_t>(d[pos]) | static_cast<std::uint32_t>(d[pos + 1]) << 8;
}

inline std::uint32_t U24le(Bytes d, std::size_t pos) {
    return U16le(d, pos) | static_cast<std::uint32_t>(d[pos + 2]) << 16;
}

inline std::uint32_t U32le(Bytes d, std::size_t pos) {
    return U16le(d, pos) | U16le(d, pos + 2) << 16;
}

inline std::int32_t I32le(Bytes d, std::size_t pos) {
    return static_cast<std::int32_t>(U32le(d, pos));
}

inline std::uint32_t U16be(Bytes d, std::size_t pos) {
    return static_cast<std::uint32_t>(d[pos]) << 8 | static_cast<std::uint32_t>(d[pos + 1]);
}

inline std::uint32_t U32be(Bytes d, std::size_t pos) {
    return U16be(d, pos) << 16 | U16be(d, pos + 2);
}

inline PictureHeaderCheck Fail(std::string error) { return {std::nullopt, std::move(error)}; }

inline PictureHeaderCheck Accept(PictureHeader header) { return {std::move(header), {}}; }

inline std::string Size(std::int64_t width, std::int64_t height) {
    return std::to_string(width) + " x " + std::to_string(height);
}

// Empty when width x height may be decoded; otherwise the reason.
inline std::string DimensionError(const char* format, std::int64_t width, std::int64_t height) {
    if (width <= 0 || height <= 0) {
        return std::string(format) + " claims a picture of " + Size(width, height) + " pixels";
    }
    // Either side alone past the limit first: two 32-bit sides multiply past 64 bits.
    if (width > kMaxPicturePixels || height > kMaxPicturePixels ||
        width * height > kMaxPicturePixels) {
        return "picture of " + Size(width, height) + " pixels exceeds the limit of " +
               std::to_string(kMaxPicturePixels) + " pixels (" +
               std::to_string(kMaxPictureBytes >> 20) + " MiB)";
    }
    return {};
}

inline std::string Truncated(const char* what) { return std::string("truncated ") + what; }

// The checks of the formats behind Qt's readers; `d` starts with the format's signature.
PictureHeaderCheck CheckPng(Bytes d);
PictureHeaderCheck CheckTiff(Bytes d);
PictureHeaderCheck CheckWebp(Bytes d);

} // namespace header_check
