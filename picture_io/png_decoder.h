#pragma once

#include "library_messages.h"
#include "picture_header_check.h"
#include "qt_image_reading.h"

#include <cstdint>
#include <span>

// Decodes a PNG that CheckPictureData accepted, through Qt's reader, into a Format_RGB32 image
// of the colours as stored (see StoredColours): no gamma, colour profile or EXIF orientation is
// applied, alpha (an alpha channel or a tRNS chunk) is dropped, 16-bit samples become
// round(v / 257), grey of fewer than 8 bits v * 255 / (2^bits - 1), and palette indices beyond
// the palette are black.
//
// Qt's reader sees the file without its tRNS chunk, since it would otherwise turn a grey level
// named transparent into transparent black, and with the palette filled up with black to every
// index the bit depth allows, since it would otherwise show an index beyond it as the first
// colour.
QtDecoded DecodePng(std::span<const std::uint8_t> data, const PictureHeader& header,
                    const LibraryMessageCapture& messages);
