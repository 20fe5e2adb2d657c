/*
 * Builds test pictures from colours, given either as a list in row order or as a function of
 * position. Each pixel is written as blue, green, red and then the given fourth byte; the list
 * form checks its count and hands over to the function form. RecordingLayers keeps each saved name
 * and a copy of the box's pixels in parallel vectors. It reports a name as held when it was saved
 * or was preset in `held`.
 */
#include "engine_fakes.h"

#include <algorithm>
#include <stdexcept>

PixelBuffer MakePixels(std::int32_t width, std::int32_t height, std::initializer_list<Rgb> rgb,
                       std::uint8_t fourth) {
    // The product is taken in size_t so it cannot overflow int; for example, 3 x 2 needs exactly
    // six colours.
    if (rgb.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
        throw std::logic_error("MakePixels: wrong number of colours");
    }
    const std::vector<Rgb> colours(rgb);
    return MakePixels(
        width, height,
        [&](int x, int y) { return colours[static_cast<std::size_t>(y * width + x)]; }, fourth);
}

PixelBuffer MakePixels(std::int32_t width, std::int32_t height,
                       const std::function<Rgb(int, int)>& colourAt, std::uint8_t fourth) {
    PixelBuffer pixels(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Rgb c = colourAt(x, y);
            // Bytes go in the order blue, green, red, fourth, and each int channel is narrowed to
            // its low byte.
            std::uint8_t* p = pixels.Pixel(static_cast<std::size_t>(y) * width + x);
            p[0] = static_cast<std::uint8_t>(c.blue);
            p[1] = static_cast<std::uint8_t>(c.green);
            p[2] = static_cast<std::uint8_t>(c.red);
            p[3] = fourth;
        }
    }
    return pixels;
}

void RecordingLayers::SaveLayer(const PictureBox& box, const std::string& fileName) {
    names.push_back(fileName);
    images.push_back(box.ImagePixels());
}

bool RecordingLayers::Holds(const std::string& fileName) const {
    // A name counts as present when it was preset in `held` or has been saved at least once.
    return held.count(fileName) != 0 ||
           std::find(names.begin(), names.end(), fileName) != names.end();
}
