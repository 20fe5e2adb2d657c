/*
 * Test helpers: seeded random pictures, conversions from stored blue-green-red bytes to Rgb and
 * Centre values, a layer folder that fails after a set number of saves, and gtest printers.
 */
#include "fakes.h"

#include <algorithm>
#include <random>
#include <stdexcept>

PixelBuffer RandomPixels(std::int32_t width, std::int32_t height, std::uint32_t seed, int palette) {
    // One engine serves both the palette and every pixel, so the picture depends on seed, palette
    // and the order MakePixels visits pixels.
    std::mt19937 engine(seed);
    std::vector<Rgb> colours;
    for (int i = 0; i < palette; ++i) {
        colours.push_back(Rgb{static_cast<int>(engine() % 256), static_cast<int>(engine() % 256),
                              static_cast<int>(engine() % 256)});
    }
    return MakePixels(width, height, [&](int, int) {
        if (palette > 0) {
            // With a palette, each pixel costs one draw, an index modulo palette; otherwise three
            // fresh channel draws.
            return colours[engine() % static_cast<std::uint32_t>(palette)];
        }
        return Rgb{static_cast<int>(engine() % 256), static_cast<int>(engine() % 256),
                   static_cast<int>(engine() % 256)};
    });
}

Rgb ColourOf(const PixelBuffer& pixels, std::size_t raster) {
    const std::uint8_t* p = pixels.Pixel(raster);
    // Pixel bytes are stored blue, green, red, so the order is reversed.
    return Rgb{p[2], p[1], p[0]};
}

Centre CentreOf(Rgb rgb) { return Centre{rgb.blue, rgb.green, rgb.red}; }

void FailingLayers::SaveLayer(const PictureBox& box, const std::string& fileName) {
    // Counts saves already recorded: with allowed 1 the first save succeeds and the second throws
    // before recording anything.
    if (static_cast<int>(names.size()) >= m_allowed) {
        throw std::runtime_error(fileName + ": permission denied");
    }
    RecordingLayers::SaveLayer(box, fileName);
}

std::vector<float> Draws(std::uint64_t seed, std::size_t count) {
    RandomSource source(seed);
    std::vector<float> draws;
    for (std::size_t i = 0; i < count; ++i) {
        draws.push_back(source.Draw());
    }
    return draws;
}

void PrintTo(const Centre& centre, std::ostream* out) {
    *out << "(R " << centre.red << ", G " << centre.green << ", B " << centre.blue << ")";
}

void PrintTo(const PixelBuffer& pixels, std::ostream* out) {
    *out << pixels.width << " x " << pixels.height << " pixels, B G R X:";
    // Shows at most eight pixels as their raw four bytes, then an ellipsis.
    for (std::size_t k = 0; k < std::min<std::size_t>(pixels.PixelCount(), 8); ++k) {
        const std::uint8_t* p = pixels.Pixel(k);
        *out << " [" << int(p[0]) << ' ' << int(p[1]) << ' ' << int(p[2]) << ' ' << int(p[3])
             << ']';
    }
    if (pixels.PixelCount() > 8) {
        *out << " ...";
    }
}
