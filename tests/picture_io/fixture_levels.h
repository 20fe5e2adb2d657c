#pragma once

// Sample levels the PNG and TIFF fixtures share: what a stored level of `bits` bits reads as in
// 8 bits, and a pattern of levels that crosses every step of the 16-bit rounding.

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

// v × 255 / (2^bits − 1) for fewer than 16 bits, round(v / 257) for 16.
inline std::uint8_t Level(std::uint32_t v, int bits) {
    if (bits == 16) {
        return static_cast<std::uint8_t>(std::lround(v / 257.0));
    }
    return static_cast<std::uint8_t>(v * 255 / ((1u << bits) - 1));
}

// 16-bit levels either side of the steps of round(v / 257), and the ends.
inline constexpr std::array<std::uint16_t, 14> kEdges16{
    0, 128, 129, 385, 386, 32767, 32896, 32897, 65149, 65150, 65406, 65407, 65534, 65535};

// The level of channel `c` at (x, y): at 16 bits every other pixel one of kEdges16.
inline std::uint16_t PatternLevel(int bits, int x, int y, int c) {
    if (bits == 16) {
        return (x + y) % 2 == 0
                   ? kEdges16[static_cast<std::size_t>(x + 3 * y + 5 * c) % kEdges16.size()]
                   : static_cast<std::uint16_t>((x * 2749 + y * 6151 + c * 977) % 65536);
    }
    return static_cast<std::uint16_t>((x * 3 + y * 5 + c * 7 + x * y) % (1 << bits));
}
