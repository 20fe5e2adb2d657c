#pragma once

#include "engine_context.h"
#include "picture.h"
#include "pixel_buffer.h"
#include "random_source.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <ostream>
#include <set>
#include <string>
#include <vector>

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
// A width x height picture of random colours from a fixed seed, drawn from `palette` colours
// (0: any colour).
PixelBuffer RandomPixels(std::int32_t width, std::int32_t height, std::uint32_t seed,
                         int palette = 0);

// Readable failure messages.
void PrintTo(const Centre& centre, std::ostream* out);
void PrintTo(const PixelBuffer& pixels, std::ostream* out);

Rgb ColourOf(const PixelBuffer& pixels, std::size_t raster);
Centre CentreOf(Rgb rgb);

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

// Saves `allowed` layers, then fails like a folder that cannot be written.
class FailingLayers final : public RecordingLayers {
  public:
    explicit FailingLayers(int allowed) : m_allowed(allowed) {}
    void SaveLayer(const PictureBox& box, const std::string& fileName) override;

  private:
    int m_allowed;
};

// A context with a fixed-seed random source, an in-memory work box and recorded layers.
struct TestContext {
    explicit TestContext(std::uint64_t seed = 7, unsigned threads = 1)
        : random(seed), context{random, workBox, layers, threads} {}

    RandomSource random;
    MemoryPictureBox workBox;
    RecordingLayers layers;
    EngineContext context;
};

// The draws a fresh source with `seed` gives after its reseed.
std::vector<float> Draws(std::uint64_t seed, std::size_t count);
