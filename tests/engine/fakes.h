#pragma once

// The engine tests' own helpers, over the shared pictures and layer folder.

#include "engine_context.h"
#include "engine_fakes.h"
#include "picture.h"
#include "pixel_buffer.h"
#include "random_source.h"

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

// A width x height picture of random colours from a fixed seed, drawn from `palette` colours
// (0: any colour).
PixelBuffer RandomPixels(std::int32_t width, std::int32_t height, std::uint32_t seed,
                         int palette = 0);

// Readable failure messages.
void PrintTo(const Centre& centre, std::ostream* out);
void PrintTo(const PixelBuffer& pixels, std::ostream* out);

Rgb ColourOf(const PixelBuffer& pixels, std::size_t raster);
Centre CentreOf(Rgb rgb);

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
