#pragma once

#include "picture_header_check.h"

#include <QImage>

#include <cstdint>
#include <span>

// Decodes the first picture of a GIF that CheckPictureData accepted, into a Format_RGB32 image
// of the logical screen (or of the frame, when the screen has no size). Every pixel the frame
// does not draw (outside it, or past the end of its data) shows the background colour, black
// when there is no global table; indices beyond the colour table are black. A transparent
// index shows its table colour, as the engine reads colours without alpha. A null image means
// no memory.
//
// Qt's GIF reader is not used: it leaves the screen outside a smaller first frame uninitialised.
QImage DecodeGif(std::span<const std::uint8_t> data, const PictureHeader& header);
