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

enum class PictureFormat { Bmp, Gif, Jpeg };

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

struct PictureHeader {
    PictureFormat format = PictureFormat::Bmp;
    std::int64_t width = 0;  // pixels
    std::int64_t height = 0; // pixels; positive also for a top-down BMP
    BmpLayout bmp;           // BMP only
    GifLayout gif;           // GIF only
};

// The header of a picture file, or why the bytes cannot hold a whole picture we accept.
struct PictureHeaderCheck {
    std::optional<PictureHeader> header;
    std::string error; // set when header is empty; lower case, no file name
};

// Decides the format from the content (never from a file name) and checks the header fields
// against the data actually present: dimensions within kMaxPicturePixels, offsets and palette
// inside the file, pixel data (BMP: every row with its padding; RLE commands to their end),
// blocks (GIF) and segments (JPEG, at most kMaxJpegScans scans) complete up to the end of the
// first picture. Reads nothing
// outside `data`; allocates nothing in proportion to the dimensions it finds.
PictureHeaderCheck CheckPictureData(std::span<const std::uint8_t> data);

// "BMP", "GIF" or "JPEG"
const char* PictureFormatName(PictureFormat format);
