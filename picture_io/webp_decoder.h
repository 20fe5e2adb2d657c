#pragma once

#include "library_messages.h"
#include "picture_header_check.h"
#include "qt_image_reading.h"

#include <cstdint>
#include <span>

// Decodes a WebP that CheckPictureData accepted, through Qt's reader, into a Format_RGB32 image
// of the colours as stored (alpha dropped, see StoredColours). Of an animation, the first frame
// on the canvas: where the frame does not reach, the canvas shows the animation's background
// colour (its alpha dropped); the frame's own pixels replace the canvas, without blending.
//
// Qt's reader is not given an animation: it paints the first frame over a canvas it leaves
// uninitialised when the file claims no alpha, and blends by alpha. It is given the first frame
// alone as a still picture.
QtDecoded DecodeWebp(std::span<const std::uint8_t> data, const PictureHeader& header,
                     const LibraryMessageCapture& messages);
