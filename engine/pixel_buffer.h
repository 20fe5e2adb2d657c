#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The pixels of a picture's bitmap: W x H pixels of 4 bytes, B, G, R, unused; top row first,
// each row left to right. Pixel (x, y) has the raster number y * W + x.
struct PixelBuffer {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> bytes; // B, G, R, unused; top row first

    PixelBuffer() = default;
    // All bytes 0.
    PixelBuffer(std::int32_t w, std::int32_t h);

    std::size_t PixelCount() const {
        return static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    }
    std::uint8_t* Pixel(std::size_t raster) { return bytes.data() + raster * 4; }
    const std::uint8_t* Pixel(std::size_t raster) const { return bytes.data() + raster * 4; }

    bool operator==(const PixelBuffer&) const = default;
};

// A colour or a cluster centre, channels as 32-bit signed integers. Sample colours lie in 0..255;
// centres may leave that range (mean - sigma initialisation) and every stage accepts them.
struct Centre {
    std::int32_t blue = 0;
    std::int32_t green = 0;
    std::int32_t red = 0;

    bool operator==(const Centre&) const = default;
};

// Centres of clusters 1..c; cluster j lives at index j - 1. A new array holds 0, 0, 0.
using ClusterCentres = std::vector<Centre>;
