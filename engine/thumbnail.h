#pragma once

#include "pixel_buffer.h"

#include <cstdint>

// The thumbnail size for a W x H picture: round(W / 4) x round(H / 4), halves to even, and at
// least 1 x 1 so that pictures narrower or lower than 4 pixels still have one.
std::int32_t ThumbnailSide(std::int32_t side);

// The whole picture scaled down to ThumbnailSide(W) x ThumbnailSide(H) by area averaging: each
// thumbnail pixel is the mean of the source area it covers, partly covered pixels counting by
// the part covered, rounded half to even. Fourth bytes are 0.
PixelBuffer ScaleToThumbnail(const PixelBuffer& source);
