#pragma once

#include "engine_context.h"
#include "picture.h"
#include "pixel_buffer.h"

#include <cstdint>
#include <string>
#include <vector>

// The distinct colours of a picture, numbered 0..p-1 in order of first occurrence in raster
// order, each with its pixel count, and the sample number of every pixel.
struct SampleSet {
    std::vector<Centre> colours;        // channels 0..255
    std::vector<std::int32_t> counts;   // each >= 1; they add up to N
    std::vector<std::int32_t> pixelMap; // raster number -> sample number

    std::size_t Size() const { return colours.size(); }
};

// A new buffer holding the picture's bitmap.
PixelBuffer ReadPixelBuffer(const Picture& picture);

// The same, for a routine that clusters it: throws std::invalid_argument when the picture has no
// pixel.
PixelBuffer ReadPixelsToCluster(const Picture& picture);

SampleSet BuildSampleSet(const PixelBuffer& pixels);

// Paints every pixel with the centre of its cluster: labels hold 1..c per raster number. Stores
// the low byte of each centre channel; the fourth byte keeps its value.
void PaintClusters(PixelBuffer& pixels, const std::vector<std::uint8_t>& labels,
                   const ClusterCentres& centres);

void ShowPixelBuffer(const PixelBuffer& pixels, PictureBox& box);

// Writes one layer per cluster, in cluster order: the source's pixels where the working pixel
// equals the centre exactly, white elsewhere; fourth bytes 0. Each layer passes through the work
// box and is saved under a name drawn from the random source ("<0..9999999>.BMP"); a name this
// call already gave, or one the folder holds, is drawn again, so no layer replaces a file.
// Throws std::runtime_error when kMaxLayerNameDraws draws in a row find no free name.
void SaveClusterLayers(const PixelBuffer& working, const Picture& source,
                       const ClusterCentres& centres, EngineContext& context);

// "<integer part of draw x 10000000>.BMP"
std::string LayerFileName(float draw);

// Draws in a row that may find only taken names before a layer gives up: a folder that full
// holds millions of files.
inline constexpr int kMaxLayerNameDraws = 100000;
