#pragma once

#include "picture_header_check.h"

#include <QImage>

#include <cstdint>
#include <span>

// Decodes a BMP that CheckPictureData accepted, into a Format_RGB32 image. Bit-field channels
// of any width are scaled to 0..255 (a 5-bit 31 gives 255); palette indices beyond the palette
// and pixels that RLE data skips or leaves out are black. A null image means no memory.
//
// Qt's own BMP reader is not used: it widens 5-bit channels by a plain shift (white becomes
// 248), and leaves pixels that RLE data skips, or rows it finds cut short, uninitialised.
QImage DecodeBmp(std::span<const std::uint8_t> data, const PictureHeader& header);
