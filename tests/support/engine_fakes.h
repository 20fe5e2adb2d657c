#pragma once

// Pictures built from colours and a layer folder that keeps what it is given: what the engine
// tests, the picture fixtures and the fuzzers hand the engine. Plain C++, no Qt.

#include "picture.h"
#include "pixel_buffer.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

// A colour by its channels; a pixel takes each channel modulo 256.
struct Rgb {
    int red = 0;
    int green = 0;
    int blue = 0;
};

// A picture from its pixels, top row first; the fourth byte of every pixel is `fourth`.
PixelBuffer MakePixels(std::int32_t width, std::int32_t height, std::initializer_list<Rgb> rgb,
                       std::uint8_t fourth = 0);
// A picture whose pixel (x, y) has the colour colourAt(x, y).
PixelBuffer MakePixels(std::int32_t width, std::int32_t height,
                       const std::function<Rgb(int, int)>& colourAt, std::uint8_t fourth = 0);

// Records every saved layer: its file name and the work box's pixels at that moment. Holds the
// names saved and those in `held`, as a folder holds its files.
class RecordingLayers : public LayerFolder {
  public:
    void SaveLayer(const PictureBox& box, const std::string& fileName) override;
    bool Holds(const std::string& fileName) const override;

    std::vector<std::string> names;
    std::vector<PixelBuffer> images;
    std::set<std::string> held; // entries the folder had before
};
