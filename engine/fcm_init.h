#pragma once

// The first stage of a fuzzy run: the initial centres.

#include "colour_histogram.h"
#include "engine_context.h"
#include "options.h"
#include "picture.h"
#include "pixel_buffer.h"

#include <cstdint>

// Centres spread evenly over mean +- one standard deviation of every pixel, channel by channel.
// `histogram`, when given, is a histogram of `pixels` and only makes the sums cheaper.
ClusterCentres MeanStdSpreadCentres(const PixelBuffer& pixels, const ColourHistogram* histogram,
                                    std::uint8_t clusters);

// The initial centres by `init`. `distinct` is the distinct-colour sample set in that mode and
// nullptr in every-pixel mode; `histogram` is any histogram of the pixels (or nullptr).
ClusterCentres InitialCentres(CentreInit init, std::uint8_t clusters, const Picture& source,
                              const PixelBuffer& pixels, const ColourHistogram* distinct,
                              const ColourHistogram* histogram, PictureBox& display,
                              EngineContext& context);
