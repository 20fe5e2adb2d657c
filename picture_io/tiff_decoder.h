#pragma once

#include "library_messages.h"
#include "picture_header_check.h"
#include "qt_image_reading.h"

#include <cstdint>
#include <span>

// Decodes the first picture of a TIFF that CheckPictureData accepted, through Qt's reader, into
// a Format_RGB32 image: grey as R = G = B (white stays white in a picture that stores white as
// 0), grey of fewer than 8 bits as v * 255 / (2^bits - 1), palette indices through the colour
// map, 16-bit samples and colour-map entries as round(v / 257), alpha and other extra samples
// dropped with the colour channels as stored; no orientation, colour profile or EXIF applied.
//
// Qt's reader is handed a directory of our own instead of the file's: the tags decoding needs,
// as checked, and nothing else (no orientation, no further pages). That also steers it to the
// ways of reading that keep every sample as stored, and its results are mapped here by the
// rules above. Its own mappings differ: it takes the high byte of 16-bit colour-map entries
// and of 16-bit grey that stores white as 0, premultiplies colours by an unassociated alpha,
// reads 16-bit samples in planes as if interleaved, and refuses a picture smaller than one of
// its tiles. So grey and palette pictures are read as grey that stores black as 0, colours are
// mapped here; planes are read one at a time as grey; extra samples are declared of no stated
// meaning, which libtiff passes through untouched; a picture smaller than a tile is declared
// as large as the tile, and cut back.
QtDecoded DecodeTiff(std::span<const std::uint8_t> data, const PictureHeader& header,
                     const LibraryMessageCapture& messages);
