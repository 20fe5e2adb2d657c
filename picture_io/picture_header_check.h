#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

// The largest picture the program accepts: 2^26 pixels (for example 8192 x 8192), which take
// 256 MiB as 32-bit pixels. Checked against the file's header before anything is decoded.
inline constexpr std::int64_t kMaxPicturePixels = std::int64_t{1} << 26;
inline constexpr std::int64_t kMaxPictureBytes = kMaxPicturePixels * 4;
// The largest picture file read into memory. An uncompressed BMP at the pixel limit needs
// 256 MiB and a little; twice that leaves room for odd but honest files.
inline constexpr std::int64_t kMaxPictureFileBytes = std::int64_t{512} << 20;

// The most scans a JPEG may hold. Each scan of a progressive JPEG makes the decoder pass over
// every block of the picture again, so a small file of thousands of scans costs minutes.
// Encoders write about 10 (libjpeg's progressive script: 10 for colour, 6 for grey); 256 is
// each of the 64 coefficients of each of 4 components in a scan of its own, the finest spectral
// split there is.
inline constexpr std::int64_t kMaxJpegScans = 256;

enum class PictureFormat { Bmp, Gif, Jpeg, Png, Tiff, Webp };

// The reason given for bytes that start like none of the formats read.
inline constexpr const char* kNotAPicture = "not a BMP, JPG, GIF, PNG, TIFF or WebP picture";

// Where a checked BMP keeps what its decoder needs; every offset lies inside the file and the
// pixel data (uncompressed: every row, padding included) is all there.
struct BmpLayout {
    std::uint32_t bits = 0;        // 1, 4, 8, 16, 24 or 32
    std::uint32_t compression = 0; // 0 none, 1 RLE8, 2 RLE4, 3 bit fields
    bool topDown = false;
    std::uint64_t paletteStart = 0;
    std::uint32_t paletteEntries = 0;   // bits <= 8 only; at most 256
    std::uint32_t paletteEntrySize = 4; // 3 in the old 12-byte header
    std::uint32_t redMask = 0;          // 16 and 32 bits: given, or implied by compression 0
    std::uint32_t greenMask = 0;
    std::uint32_t blueMask = 0;
    std::uint64_t dataStart = 0;
};

// Where a checked GIF keeps its first picture; tables and data lie inside the file and the
// data sub-blocks run complete to their terminator.
struct GifLayout {
    std::int64_t screenWidth = 0; // 0 in either direction: the picture is the frame itself
    std::int64_t screenHeight = 0;
    std::uint64_t globalTable = 0;   // offset of the global colour table
    std::uint32_t globalColours = 0; // 0: none
    std::uint32_t background = 0;    // index into the global table
    std::int64_t left = 0;           // the first frame, in screen pixels
    std::int64_t top = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;
    bool interlaced = false;
    std::uint64_t localTable = 0;
    std::uint32_t localColours = 0;    // 0: the frame uses the global table
    std::uint32_t minimumCodeSize = 0; // 1..8
    std::uint64_t dataStart = 0;       // the first sub-block's length byte
};

// A checked PNG: its chunks run complete from IHDR to IEND with the CRC of every critical chunk
// right, a palette picture has its palette before the image data, and the image data inflates
// to every row of the picture, each with a known filter type. Qt's reader decodes it.
struct PngLayout {
    std::uint32_t bitDepth = 0;   // 1, 2, 4, 8 or 16
    std::uint32_t colourType = 0; // 0 grey, 2 RGB, 3 palette, 4 grey and alpha, 6 RGB and alpha
    bool interlaced = false;      // Adam7
};

// Where a TIFF keeps the strip or tile offsets or byte counts: a SHORT or LONG array in the
// file (inside its directory entry when it fits the entry's 4 bytes).
struct TiffArray {
    std::uint64_t position = 0; // of the first value
    std::uint32_t type = 0;     // 3 SHORT, 4 LONG
    std::uint64_t count = 0;
};

// A checked TIFF's first directory, reduced to what decoding needs: a variant the decoder reads,
// every strip or tile there and inside the file (uncompressed: with all its bytes), the colour
// map there for a palette. Orientation, colour profiles and further pages are not looked at.
struct TiffLayout {
    bool bigEndian = false;           // "MM": fields and 16-bit samples most significant byte first
    std::uint32_t photometric = 0;    // 0 grey, white is 0; 1 grey, black is 0; 2 RGB; 3 palette
    std::uint32_t bits = 0;           // a sample: 1, 2, 4, 8 or 16
    std::uint32_t samples = 0;        // a pixel, extra samples (alpha) included
    bool planar = false;              // each sample in blocks of its own, not interleaved
    std::uint32_t compression = 0;    // 1 none, 5 LZW, 8 or 32946 Deflate, 32773 PackBits
    std::uint32_t predictor = 1;      // 1 none, 2 horizontal differencing
    bool tiled = false;               // tiles; otherwise strips
    std::uint32_t blockWidth = 0;     // tile width; the picture's width for strips
    std::uint32_t blockHeight = 0;    // tile length; rows a strip (at most the picture's height)
    std::uint64_t blocksPerPlane = 0; // strips or tiles of one sample plane (all, when chunky)
    TiffArray offsets;
    TiffArray byteCounts;
    std::uint64_t colourMap = 0; // palette: red, then green, then blue, 2^bits 16-bit each
};

// A checked WebP: the RIFF chunks lie inside the file, the picture (lossy or lossless, or the
// first frame of an animation) has its size within the limit and its data chunk complete.
struct WebpLayout {
    bool animated = false;
    std::uint32_t background = 0; // animation: the canvas colour as stored, B, G, R, A
    std::int64_t left = 0;        // the first frame within the canvas, in pixels
    std::int64_t top = 0;
    std::int64_t frameWidth = 0;
    std::int64_t frameHeight = 0;
    std::uint64_t alphaChunk = 0; // the frame's ALPH chunk (its header), 0: none
    std::uint64_t alphaSize = 0;  // the chunk with header and padding
    std::uint64_t imageChunk = 0; // the frame's VP8 or VP8L chunk (its header)
    std::uint64_t imageSize = 0;  // the chunk with header and padding
};

struct PictureHeader {
    PictureFormat format = PictureFormat::Bmp;
    std::int64_t width = 0;  // pixels
    std::int64_t height = 0; // pixels; positive also for a top-down BMP
    BmpLayout bmp;           // BMP only
    GifLayout gif;           // GIF only
    PngLayout png;           // PNG only
    TiffLayout tiff;         // TIFF only
    WebpLayout webp;         // WebP only
};

// The header of a picture file, or why the bytes cannot hold a whole picture we accept.
struct PictureHeaderCheck {
    std::optional<PictureHeader> header;
    std::string error; // set when header is empty; lower case, no file name
};

// Decides the format from the content (never from a file name) and checks the header fields
// against the data actually present: dimensions within kMaxPicturePixels, offsets and palette
// inside the file, pixel data (BMP: every row with its padding; RLE commands to their end),
// blocks (GIF), segments (JPEG, at most kMaxJpegScans scans), chunks (PNG, WebP) and
// directories (TIFF, the whole chain, without loops) complete up to the end of the first
// picture. Reads nothing outside `data`; allocates nothing in proportion to the dimensions it
// finds.
PictureHeaderCheck CheckPictureData(std::span<const std::uint8_t> data);

// "BMP", "GIF", "JPEG", "PNG", "TIFF" or "WebP"
const char* PictureFormatName(PictureFormat format);
