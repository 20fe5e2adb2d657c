/*
 * Turns a picture into the engine's inputs and outputs. It reads and checks the bitmap, collapses
 * it into distinct colours with counts and a per-pixel sample map, paints each pixel with its
 * cluster centre, and writes one layer file per cluster. Layer building uses the work box, the
 * layer folder, the thread request and the random source held in the EngineContext. Layer names
 * are drawn from that source even when the folder keeps nothing. Pixel sweeps split into fixed
 * blocks run through ParallelFor.
 */
#include "sample_set.h"

#include "colour_histogram.h"
#include "parallel.h"

#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <unordered_set>

namespace {

// BlockCount rounds up: 65537 pixels make 2 blocks, the second holding a single pixel.
constexpr std::size_t kPixelsPerBlock = 1 << 16;

std::size_t BlockCount(std::size_t pixels) {
    return (pixels + kPixelsPerBlock - 1) / kPixelsPerBlock;
}

} // namespace

PixelBuffer ReadPixelBuffer(const Picture& picture) {
    PixelBuffer pixels = picture.ReadPixels();
    // Rejects negative sizes and any byte count other than 4 x W x H (2 x 3 with 20 bytes instead
    // of 24 throws), so later code can take 4 bytes per raster number.
    if (pixels.width < 0 || pixels.height < 0 || pixels.bytes.size() != pixels.PixelCount() * 4) {
        throw std::runtime_error("picture of " + std::to_string(pixels.width) + " x " +
                                 std::to_string(pixels.height) + " pixels came with " +
                                 std::to_string(pixels.bytes.size()) + " bytes");
    }
    return pixels;
}

PixelBuffer ReadPixelsToCluster(const Picture& picture) {
    PixelBuffer pixels = ReadPixelBuffer(picture);
    // A 0 x H or W x 0 picture passes ReadPixelBuffer but has nothing to cluster, so it is refused
    // here.
    if (pixels.PixelCount() == 0) {
        throw std::invalid_argument("picture of " + std::to_string(pixels.width) + " x " +
                                    std::to_string(pixels.height) +
                                    " pixels has nothing to cluster");
    }
    return pixels;
}

SampleSet BuildSampleSet(const PixelBuffer& pixels) {
    ColourHistogram histogram = *BuildColourHistogram(pixels);
    SampleSet set;
    set.colours.resize(histogram.Size());
    for (std::size_t s = 0; s < histogram.Size(); ++s) {
        // Histogram colours are packed 4 bytes per sample in B, G, R order; only the first three
        // bytes go into each Centre.
        const std::uint8_t* colour = histogram.colours.data() + 4 * s;
        set.colours[s] = Centre{colour[0], colour[1], colour[2]};
    }
    // The counts and pixel map are moved out; the local histogram is not used after this.
    set.counts = std::move(histogram.counts);
    set.pixelMap = std::move(histogram.pixelMap);
    return set;
}

void PaintClusters(PixelBuffer& pixels, const std::vector<std::uint8_t>& labels,
                   const ClusterCentres& centres) {
    const std::size_t n = pixels.PixelCount();
    if (labels.size() != n) {
        throw std::invalid_argument("cluster labels: " + std::to_string(labels.size()) + " for " +
                                    std::to_string(n) + " pixels");
    }
    for (std::size_t k = 0; k < n; ++k) {
        const std::uint8_t label = labels[k];
        // Each label is checked as it is reached. Label 0, or one above centres.size(), throws and
        // names the pixel; the pixels before it are already painted.
        if (label == 0 || label > centres.size()) {
            throw std::invalid_argument("cluster label " + std::to_string(label) + " of pixel " +
                                        std::to_string(k) + " is not in 1.." +
                                        std::to_string(centres.size()));
        }
        const Centre& centre = centres[label - 1];
        std::uint8_t* pixel = pixels.Pixel(k);
        // Only the low byte of each channel is stored, as the bitmap takes it.
        pixel[0] = static_cast<std::uint8_t>(centre.blue);
        pixel[1] = static_cast<std::uint8_t>(centre.green);
        pixel[2] = static_cast<std::uint8_t>(centre.red);
    }
}

void ShowPixelBuffer(const PixelBuffer& pixels, PictureBox& box) { box.ShowPixels(pixels); }

std::string LayerFileName(float draw) {
    // Computed in double: the float draw times 10^7 is exact there, so the name is the draw's own.
    const auto number = static_cast<long long>(static_cast<double>(draw) * 10000000.0);
    return std::to_string(number) + ".BMP";
}

namespace {

// The next name drawn that is neither in `given` nor held by the folder; added to `given`.
std::string FreeLayerName(EngineContext& context, std::unordered_set<std::string>& given) {
    // Each try uses one draw. A name already given in this call, or already held by the folder, is
    // passed over.
    for (int draw = 0; draw < kMaxLayerNameDraws; ++draw) {
        std::string name = LayerFileName(context.random.Draw());
        if (given.count(name) == 0 && !context.layers.Holds(name)) {
            given.insert(name);
            return name;
        }
    }
    throw std::runtime_error("no free layer file name in " + std::to_string(kMaxLayerNameDraws) +
                             " draws");
}

} // namespace

void SaveClusterLayers(const PixelBuffer& working, const Picture& source,
                       const ClusterCentres& centres, EngineContext& context) {
    // The work box is sized even when no layer is kept, so it ends at the working size in both
    // cases.
    context.workBox.SetSize(static_cast<float>(working.width), static_cast<float>(working.height));
    std::unordered_set<std::string> given;
    if (!context.layers.KeepsLayers()) {
        // Nobody looks at the layers, but the names are still drawn so that the random source
        // leaves the call in the same state either way.
        for (std::size_t j = 0; j < centres.size(); ++j) {
            (void)FreeLayerName(context, given);
        }
        return;
    }
    // The source is read again so each layer can copy the original colours. A size that no longer
    // matches would make raster numbers disagree between the two buffers.
    const PixelBuffer original = ReadPixelBuffer(source);
    if (original.width != working.width || original.height != working.height) {
        throw std::runtime_error("the picture changed size while it was segmented");
    }
    const std::size_t n = working.PixelCount();
    const unsigned threads = WorkerCount(context.threads);
    // One layer buffer serves every cluster: each pass writes all of its bytes.
    PixelBuffer layer(working.width, working.height);
    for (std::size_t j = 0; j < centres.size(); ++j) {
        const Centre& centre = centres[j];
        // Progress for cluster j of c is j / c: 4 clusters report 0, 0.25, 0.5 and 0.75 before
        // their layers.
        ReportProgress(context, EngineStage::Output, static_cast<std::int32_t>(j),
                       static_cast<std::int32_t>(centres.size()),
                       static_cast<double>(j) / static_cast<double>(centres.size()));
        // Each block writes only its own raster range of the shared layer, as ParallelFor
        // requires. working and original are only read.
        ParallelFor(BlockCount(n), threads, [&](std::size_t block) {
            const std::size_t end = std::min(n, (block + 1) * kPixelsPerBlock);
            for (std::size_t k = block * kPixelsPerBlock; k < end; ++k) {
                const std::uint8_t* pixel = working.Pixel(k);
                std::uint8_t* out = layer.Pixel(k);
                // A centre channel outside 0..255 never equals a byte: such a layer is white.
                if (pixel[0] == centre.blue && pixel[1] == centre.green && pixel[2] == centre.red) {
                    const std::uint8_t* in = original.Pixel(k);
                    out[0] = in[0];
                    out[1] = in[1];
                    out[2] = in[2];
                } else {
                    out[0] = out[1] = out[2] = 255;
                }
                // The fourth byte is written as 0 for every pixel of every layer, whatever the
                // source held there.
                out[3] = 0;
            }
        });
        // The name is drawn only after the layer's pixels are built and shown, one name per
        // cluster, in cluster order.
        ShowPixelBuffer(layer, context.workBox);
        context.layers.SaveLayer(context.workBox, FreeLayerName(context, given));
    }
}
