#pragma once

// Picture files written byte by byte, with the pixels each must load as. The writers follow
// the published layouts of BMP, GIF89a (with a real LZW coder) and, for JPEG, Qt's encoder.

#include "engine_fakes.h"
#include "pixel_buffer.h"

#include <QByteArray>
#include <QImage>

#include <cstdint>
#include <string>
#include <vector>

struct PictureFixture {
    std::string name;
    QByteArray bytes;
    PixelBuffer expected; // B, G, R, 0; top row first
    int tolerance = 0;    // largest channel difference allowed (lossy JPEG only)
    int margin = 0;       // pixels this close to a colour edge are not compared (JPEG only)
};

// 256 distinct colours in a fixed order.
std::vector<Rgb> FixturePalette(int count);

// --- BMP ---------------------------------------------------------------------------------

// File header, info header of `headerSize` bytes (12, 40, 108 or 124), the masks after a
// 40-byte header when compression is 3, and the palette; bfOffBits points right after them.
// `height` negative: top row first. `dataSize` is what follows (for bfSize and biSizeImage).
QByteArray BmpHeaders(int headerSize, std::int32_t width, std::int32_t height, int bits,
                      int compression, const std::vector<Rgb>& palette, std::uint32_t dataSize,
                      const std::vector<std::uint32_t>& masks = {});

// Palette indices packed 1, 4 or 8 bits a pixel, rows padded to 4 bytes, in file row order.
QByteArray PackIndexRows(const std::vector<int>& indices, int width, int height, int bits,
                         bool topDown);
QByteArray EncodeRle8(const std::vector<int>& indices, int width, int height);
QByteArray EncodeRle4(const std::vector<int>& indices, int width, int height);

// A complete uncompressed 24-bit bottom-up BMP of the pixels.
QByteArray Bmp24(const PixelBuffer& pixels);

// --- GIF ---------------------------------------------------------------------------------

struct GifFrame {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    std::vector<int> indices; // width x height, top row first (fewer: the data ends early)
    bool interlaced = false;
    std::vector<Rgb> localPalette; // empty: the global one
};

QByteArray GifFile(int screenWidth, int screenHeight, const std::vector<Rgb>& globalPalette,
                   const std::vector<GifFrame>& frames, int background = 0);

// The LZW-coded data of a GIF image, as sub-blocks, preceded by the minimum code size.
QByteArray GifImageData(const std::vector<int>& indices, int minimumCodeSize);

// --- JPEG --------------------------------------------------------------------------------

QByteArray JpegFile(const QImage& image, bool progressive, int quality);

// The JPEG with its last scan (the segments after the scan before it, and its data) repeated
// until the file holds `scans` scans; the scan count of `jpeg` when it already holds as many.
// A progressive file stays decodable: a repeated refinement only refines again.
QByteArray JpegWithScans(const QByteArray& jpeg, int scans);

// The number of start-of-scan markers in a JPEG's marker structure.
int JpegScanCount(const QByteArray& jpeg);

// --- Tables ------------------------------------------------------------------------------

// Every BMP variant: 1/4/8-bit palettes, RLE8/RLE4, 16 (5-5-5 and 5-6-5), 24 and 32-bit
// (plain, bit fields, alpha), bottom-up and top-down, the old 12-byte header.
std::vector<PictureFixture> BmpFixtures();
// Plain, interlaced, local palette, animated (first frame counts), a frame smaller than the
// screen, data ending early, no screen size.
std::vector<PictureFixture> GifFixtures();
// Baseline, progressive and greyscale; needs the JPEG image plug-in.
std::vector<PictureFixture> JpegFixtures();
std::vector<PictureFixture> AllPictureFixtures();
