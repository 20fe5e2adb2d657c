#pragma once

// Picture files written byte by byte, with the pixels each must load as. The writers follow
// the published layouts of BMP, GIF89a (with a real LZW coder), PNG (with zlib), TIFF (with LZW,
// PackBits and zlib coders) and WebP's container and lossless bitstream; for JPEG and lossy
// WebP, Qt's encoders.

#include "engine_fakes.h"
#include "pixel_buffer.h"

#include <QByteArray>
#include <QImage>

#include <cstdint>
#include <string>
#include <utility>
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

// 48 x 32 pixels in six flat 16 x 16 blocks of strong colours (grey levels when `grey`): a lossy
// coder keeps each block's colour away from its edges.
QImage FlatBlocks(bool grey);

QByteArray JpegFile(const QImage& image, bool progressive, int quality);

// The JPEG with its last scan (the segments after the scan before it, and its data) repeated
// until the file holds `scans` scans; the scan count of `jpeg` when it already holds as many.
// A progressive file stays decodable: a repeated refinement only refines again.
QByteArray JpegWithScans(const QByteArray& jpeg, int scans);

// The number of start-of-scan markers in a JPEG's marker structure.
int JpegScanCount(const QByteArray& jpeg);

// --- PNG ---------------------------------------------------------------------------------

// A picture as a PNG stores it: samples (channels a pixel by colour type: grey 1, RGB 3,
// palette 1, grey and alpha 2, RGB and alpha 4), top row first.
struct PngPicture {
    int width = 0;
    int height = 0;
    int bitDepth = 8;   // 1, 2, 4, 8 or 16
    int colourType = 2; // 0 grey, 2 RGB, 3 palette, 4 grey and alpha, 6 RGB and alpha
    std::vector<std::uint16_t> samples;
    std::vector<Rgb> palette; // colour type 3
    bool interlaced = false;  // Adam7
};

// A chunk with its length and CRC.
QByteArray PngChunk(const char* type, const QByteArray& data);

// The complete file: IHDR, `extra` (whole chunks), PLTE for a palette, `late` (after PLTE:
// tRNS), the image data filtered row by row with every one of the five filter types in turn,
// deflated and split into `idatPieces` IDAT chunks, IEND.
QByteArray PngFile(const PngPicture& picture, const QByteArray& extra = {},
                   const QByteArray& late = {}, int idatPieces = 1);

// The image data before it is deflated: each row (pass by pass when interlaced) its filter type
// and its filtered bytes.
QByteArray PngRows(const PngPicture& picture);

// zlib's stream of `data`; unfinished: flushed but without its end (no final block, no
// checksum).
QByteArray ZlibStream(const QByteArray& data, bool finished = true);

// IHDR of `picture` (its samples unused), its palette, one IDAT holding `stream`, IEND.
QByteArray PngFileOfStream(const PngPicture& picture, const QByteArray& stream);

// The samples of `picture`'s kind, `width` x `height`: levels over the whole range of the bit
// depth, and for 16 bits the values either side of each rounding step to 8 bits.
PngPicture PngPattern(int width, int height, int bitDepth, int colourType,
                      const std::vector<Rgb>& palette = {});

// The pixels a PNG of these samples must load as: alpha dropped, grey as R = G = B, fewer
// than 8 bits scaled by 255 / (2^bits - 1), 16 bits rounded from v / 257, palette indices
// beyond the palette black.
PixelBuffer PngExpected(const PngPicture& picture);

// --- TIFF --------------------------------------------------------------------------------

// A TIFF's first page as stored, and how the file is written.
struct TiffPicture {
    int width = 0;
    int height = 0;
    int photometric = 2;                  // 0 grey (white 0), 1 grey (black 0), 2 RGB, 3 palette
    int bits = 8;                         // a sample
    int samples = 3;                      // a pixel, extra samples included
    std::vector<std::uint32_t> values;    // width x height x samples, top row first
    std::vector<std::uint16_t> colourMap; // palette: red, green, blue, 2^bits entries each
    int extraSamples = 2; // the ExtraSamples value: 0 unspecified, 1 associated, 2 unassociated
    bool planar = false;
    bool bigEndian = false;
    int compression = 1;  // 1 none, 5 LZW, 8 Deflate, 32773 PackBits
    int predictor = 1;    // 2: horizontal differencing
    int rowsPerStrip = 0; // 0: the whole picture in one strip
    int tileWidth = 0;    // 0: strips
    int tileHeight = 0;
    bool shortOffsets = false; // offsets and byte counts as SHORT (small files), not LONG
    std::vector<std::pair<int, std::vector<std::uint32_t>>> extraTags; // tag, LONG values
};

// The complete file, its first directory after the image data; `morePages` adds that many
// copies of the page as further directories.
QByteArray TiffFile(const TiffPicture& picture, int morePages = 0);

// The samples of a picture of this kind: levels over the whole range of the bit depth, and for
// 16 bits the values either side of each rounding step to 8 bits.
TiffPicture TiffPattern(int width, int height, int photometric, int bits, int samples);

// The pixels a TIFF of these samples must load as: grey as R = G = B (inverted when white is
// 0), fewer than 8 bits scaled by 255 / (2^bits - 1), 16-bit samples and colour-map entries
// rounded from v / 257, extra samples dropped.
PixelBuffer TiffExpected(const TiffPicture& picture);

// A little-endian TIFF with the first value of `tag` in its first directory set to `value`
// (the tag's entry must be there).
QByteArray TiffWithValue(const QByteArray& tiff, int tag, std::uint32_t value);

// LZW as TIFF codes it (most significant bit first, code width growing one code early).
QByteArray TiffLzw(const QByteArray& data);
QByteArray PackBits(const QByteArray& data);

// --- WebP --------------------------------------------------------------------------------

// A lossless WebP of `width` x `height` pixels all of colour `argb`, written bit by bit (one
// single-symbol code for each channel, so the pixels take no bits at all): any size up to
// 16384 x 16384 in a few bytes.
QByteArray WebpSolid(int width, int height, QRgb argb);

// The WebP Qt's encoder writes (quality 100: lossless).
QByteArray WebpFile(const QImage& image, int quality);

// A RIFF WebP of the given chunks (each whole, with header and padding).
QByteArray WebpChunk(const char* type, const QByteArray& payload);
QByteArray WebpContainer(const QByteArray& chunks);

// The chunks after the RIFF header of a WebP.
QByteArray WebpChunks(const QByteArray& webp);

// --- Tables ------------------------------------------------------------------------------

// Every BMP variant: 1/4/8-bit palettes, RLE8/RLE4, 16 (5-5-5 and 5-6-5), 24 and 32-bit
// (plain, bit fields, alpha), bottom-up and top-down, the old 12-byte header.
std::vector<PictureFixture> BmpFixtures();
// Plain, interlaced, local palette, animated (first frame counts), a frame smaller than the
// screen, data ending early, no screen size.
std::vector<PictureFixture> GifFixtures();
// Baseline, progressive and greyscale; needs the JPEG image plug-in.
std::vector<PictureFixture> JpegFixtures();
// Every colour type and bit depth, palettes short of their indices, transparency, Adam7,
// colour chunks that must change nothing, split image data, a damaged ancillary chunk, Qt's
// own encoder.
std::vector<PictureFixture> PngFixtures();
// Grey (both ways round), palette, RGB chunky and planar, with alpha, of 1 to 16 bits;
// uncompressed, LZW, Deflate and PackBits, with and without the predictor; strips and tiles;
// both byte orders; orientation and further pages that must change nothing; Qt's own encoder.
std::vector<PictureFixture> TiffFixtures();
// Lossless, lossy, with alpha, extended, animated (first frame on the canvas); needs the WebP
// plug-in.
std::vector<PictureFixture> WebpFixtures();
std::vector<PictureFixture> AllPictureFixtures();
