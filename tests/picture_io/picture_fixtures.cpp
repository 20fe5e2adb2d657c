/*
 * Builds BMP, GIF and JPEG files in memory, each paired with the pixels a correct decoder should
 * produce from them. Each builder in the anonymous namespace makes an index or colour pattern,
 * encodes it through the public helpers (BmpHeaders, PackIndexRows, EncodeRle8/4, GifFile,
 * JpegFile), and builds the expected PixelBuffer from the same pattern with MakePixels, so file
 * and expectation cannot drift apart. The byte helpers write little-endian values. BmpHeaders
 * writes file size and data offset as zero and patches them once the palette is in place.
 * BmpFixtures, GifFixtures and JpegFixtures gather the cases, and AllPictureFixtures joins them
 * with the PNG, TIFF and WebP lists.
 */
#include "picture_fixtures.h"

#include <QBuffer>
#include <QImageWriter>

#include <array>
#include <map>
#include <stdexcept>
#include <utility>

namespace {

// Appends the low byte first and drops everything above bit 15, so 0x1234 becomes the bytes 34 12.
void Put16(QByteArray& out, std::uint32_t value) {
    out.append(static_cast<char>(value & 0xFF));
    out.append(static_cast<char>((value >> 8) & 0xFF));
}

// Writes the low half first, so 0x11223344 becomes the bytes 44 33 22 11.
void Put32(QByteArray& out, std::uint32_t value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

// Overwrites four bytes in place, in the same order as Put32. `out` must already hold pos + 4
// bytes, which is why it only patches fields that were first written as zero.
void Set32(QByteArray& out, int pos, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        out[pos + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

// Counts from `rowStart`, so only the current row's length matters. A 27-byte row gets one zero
// byte; a 36-byte row gets none.
void PadToFour(QByteArray& out, qsizetype rowStart) {
    while ((out.size() - rowStart) % 4 != 0) {
        out.append('\0');
    }
}

// The raster index of the pixel that the file's `fileRow`-th row holds.
int SourceRow(int fileRow, int height, bool topDown) {
    // Bottom-up files store the last raster row first: with height 6, file row 0 holds raster row
    // 5.
    return topDown ? fileRow : height - 1 - fileRow;
}

// Indices with long runs on the left (for RLE's encoded mode) and a varied right part (for its
// literal mode).
std::vector<int> PatternIndices(int width, int height, int colours) {
    // Every value is taken modulo `colours`, so it lies in [0, colours). With 16 colours on row 0,
    // x = 7 gives 49 % 16 = 1 and x = 8 gives 56 % 16 = 8, while x = 0..6 all give 0.
    std::vector<int> indices(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            indices[static_cast<std::size_t>(y) * width + x] =
                x < 7 ? y % colours : (x * 7 + y * 3 + x * y) % colours;
        }
    }
    return indices;
}

// Each index must be below palette.size(), since it is used directly as a palette position.
PixelBuffer IndexedPixels(const std::vector<int>& indices, int width, int height,
                          const std::vector<Rgb>& palette) {
    return MakePixels(width, height, [&](int x, int y) {
        return palette[static_cast<std::size_t>(indices[static_cast<std::size_t>(y) * width + x])];
    });
}

// A width of 19 makes 1- and 4-bit rows end mid-byte and need padding. At 4 bits, 19 pixels fill
// 10 bytes, padded to 12; at 1 bit, 3 bytes padded to 4. The negative header height and the
// `topDown` flag given to PackIndexRows must agree, or the file's row order and the expected
// pixels would differ.
PictureFixture PaletteBmp(const std::string& name, int bits, int colours, bool topDown) {
    const int width = 19;
    const int height = 6;
    const std::vector<Rgb> palette = FixturePalette(colours);
    const std::vector<int> indices = PatternIndices(width, height, colours);
    const QByteArray data = PackIndexRows(indices, width, height, bits, topDown);
    QByteArray file = BmpHeaders(40, width, topDown ? -height : height, bits, 0, palette,
                                 static_cast<std::uint32_t>(data.size()));
    file.append(data);
    return {name, file, IndexedPixels(indices, width, height, palette)};
}

// Compression 1 marks RLE8 and 2 marks RLE4. The height stays positive because EncodeRle always
// writes rows bottom first. For RLE4, every index must fit in four bits, since the encoder packs
// two of them per byte.
PictureFixture RleBmp(const std::string& name, int bits, int colours) {
    const int width = 19;
    const int height = 6;
    const std::vector<Rgb> palette = FixturePalette(colours);
    const std::vector<int> indices = PatternIndices(width, height, colours);
    const QByteArray data =
        bits == 8 ? EncodeRle8(indices, width, height) : EncodeRle4(indices, width, height);
    QByteArray file = BmpHeaders(40, width, height, bits, bits == 8 ? 1 : 2, palette,
                                 static_cast<std::uint32_t>(data.size()));
    file.append(data);
    return {name, file, IndexedPixels(indices, width, height, palette)};
}

// RLE8 that moves with the delta escape and ends early: every pixel it does not reach is black.
PictureFixture RleSkippingBmp() {
    const std::vector<Rgb> palette = FixturePalette(4);
    // Rows bottom first: row y = 3 gets 3 pixels of colour 1, then a move of one right and one
    // up lands at (4, 2), which gets 2 pixels of colour 2; the end of that line leads to row 1,
    // which gets the literal pixels 3, 0, 1; then the bitmap ends, leaving row 0 untouched.
    const QByteArray data("\x03\x01"
                          "\x00\x02\x01\x01"
                          "\x02\x02"
                          "\x00\x00"
                          "\x00\x03\x03\x00\x01\x00"
                          "\x00\x01",
                          18);
    // A 6 x 4 picture at 8 bits with compression 1, so the 18 bytes above are read as RLE8 with a
    // four-entry palette.
    QByteArray file = BmpHeaders(40, 6, 4, 8, 1, palette, static_cast<std::uint32_t>(data.size()));
    file.append(data);
    // Pixels the stream never writes are expected to come out black, not as palette entry 0.
    const Rgb black{0, 0, 0};
    const PixelBuffer expected = MakePixels(6, 4, [&](int x, int y) {
        if (y == 3 && x < 3) {
            return palette[1];
        }
        if (y == 2 && x >= 4) {
            return palette[2];
        }
        if (y == 1 && x < 3) {
            return palette[static_cast<std::size_t>(x == 0 ? 3 : x == 1 ? 0 : 1)];
        }
        return black;
    });
    return {"bmp-rle8-delta-and-early-end", file, expected};
}

// Each channel uses its own multipliers modulo 256, so (0, 0) gives (0, 5, 9) and (1, 0) gives
// (29, 118, 16). A swapped channel or a flipped row order therefore changes the decoded colours.
Rgb TrueColour(int x, int y) {
    return {static_cast<std::uint8_t>((x * 29 + y * 71) % 256),
            static_cast<std::uint8_t>((x * 113 + y * 17 + 5) % 256),
            static_cast<std::uint8_t>((x * 7 + y * 131 + 9) % 256)};
}

// A bit-field channel: its mask and the stored values used, each with the 8-bit value it must
// give. The values are those whose widening is the same by every usual rule (v * 255 / max,
// rounded or not, and bit replication), so the expectation does not depend on the decoder.
struct Field {
    // The bits of the stored pixel that hold this channel. FieldOf treats them as one contiguous
    // run.
    std::uint32_t mask;
    // Each pair holds a raw value already shifted into the mask's position, and the 8-bit value it
    // must decode to.
    std::vector<std::pair<std::uint32_t, std::uint8_t>> levels;
};

// `shift` is the number of zero bits below the mask, and `max` is the mask moved down to bit 0.
// Each level is the value shifted up plus the truncated value * 255 / max. For mask 0x07E0: shift
// is 5 and max is 63, so the value 21 is stored as 0x2A0 and expected as 85.
Field FieldOf(std::uint32_t mask, std::vector<std::uint32_t> values) {
    Field field{mask, {}};
    int shift = 0;
    while (((mask >> shift) & 1) == 0) {
        ++shift;
    }
    const std::uint32_t max = mask >> shift;
    for (const std::uint32_t value : values) {
        field.levels.push_back({value << shift, static_cast<std::uint8_t>(value * 255 / max)});
    }
    return field;
}

const std::vector<std::uint32_t> kFiveBit = {0, 1, 2, 5, 6, 9, 10, 11, 14, 15, 18, 19, 23, 27, 31};
const std::vector<std::uint32_t> kSixBit = {0, 1, 2, 5, 8, 10, 21, 24, 27, 31, 42, 45, 47, 63};
// This list holds every four-bit value, because 255 / 15 = 17 makes each widening exact (the same
// as bit replication v << 4 | v).
const std::vector<std::uint32_t> kFourBit = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
const std::vector<std::uint32_t> kTenBit = {0, 341, 682, 1023}; // 0, 85, 170, 255

// `compression` 0 leaves the masks implied (5-5-5 for 16 bits); 3 writes them.
PictureFixture BitFieldBmp(const std::string& name, int bits, int compression, const Field& red,
                           const Field& green, const Field& blue) {
    const int width = 9; // 18 bytes a row at 16 bits: padding needed
    const int height = 5;
    // Indexing modulo the level count lets one short list fill a picture of any size.
    auto pick = [](const Field& field, int i) {
        return field.levels[static_cast<std::size_t>(i) % field.levels.size()];
    };
    // Each channel draws its level with its own formula in x and y, so the three channels vary
    // independently of each other.
    auto at = [&](int x, int y) {
        return std::array<std::pair<std::uint32_t, std::uint8_t>, 3>{
            pick(red, x + 2 * y), pick(green, 3 * x + y), pick(blue, x * y + 1)};
    };
    QByteArray data;
    for (int row = 0; row < height; ++row) {
        const qsizetype start = data.size();
        const int y = SourceRow(row, height, false);
        for (int x = 0; x < width; ++x) {
            const auto channels = at(x, y);
            // The masks must not overlap, or OR-ing the shifted values would merge channels.
            const std::uint32_t pixel = channels[0].first | channels[1].first | channels[2].first;
            if (bits == 16) {
                Put16(data, pixel);
            } else {
                Put32(data, pixel);
            }
        }
        PadToFour(data, start);
    }
    // The masks are always passed in. BmpHeaders writes them only for compression 3, so with
    // compression 0 they only shape the expectation and must match the implied 5-5-5 layout.
    QByteArray file =
        BmpHeaders(40, width, height, bits, compression, {},
                   static_cast<std::uint32_t>(data.size()), {red.mask, green.mask, blue.mask});
    file.append(data);
    // The expected pixels reuse `at`, taking the 8-bit half of each pair.
    const PixelBuffer expected = MakePixels(width, height, [&](int x, int y) {
        const auto channels = at(x, y);
        return Rgb{channels[0].second, channels[1].second, channels[2].second};
    });
    return {name, file, expected};
}

// `headerSize` selects the header variant: 12 (old core header), 40, or 108 (V4 with colour-space
// fields). The pixel bytes are the same in every case.
PictureFixture Bmp24(const std::string& name, bool topDown, int headerSize) {
    const int width = 9; // 27 bytes a row: one byte of padding
    const int height = 5;
    const PixelBuffer expected = MakePixels(width, height, TrueColour);
    QByteArray data;
    for (int row = 0; row < height; ++row) {
        const qsizetype start = data.size();
        const int y = SourceRow(row, height, topDown);
        for (int x = 0; x < width; ++x) {
            const Rgb c = TrueColour(x, y);
            // 24-bit BMP stores each pixel as blue, green, red.
            data.append(static_cast<char>(c.blue));
            data.append(static_cast<char>(c.green));
            data.append(static_cast<char>(c.red));
        }
        PadToFour(data, start);
    }
    // A negative height marks rows stored top first, matching the order in which SourceRow
    // produced them.
    QByteArray file = BmpHeaders(headerSize, width, topDown ? -height : height, 24, 0, {},
                                 static_cast<std::uint32_t>(data.size()));
    file.append(data);
    return {name, file, expected};
}

// Plain is uncompressed 32-bit with a noise byte on top. ReversedMasks puts red in the low byte
// and declares that with masks. Alpha uses a 124-byte header whose fourth mask covers the top
// byte.
enum class Layout32 { Plain, ReversedMasks, Alpha };

// A width of 7 gives 28-byte rows, already a multiple of four, so no PadToFour call is needed.
PictureFixture Bmp32(const std::string& name, Layout32 layout, bool topDown) {
    const int width = 7;
    const int height = 4;
    const PixelBuffer expected = MakePixels(width, height, TrueColour);
    QByteArray data;
    for (int row = 0; row < height; ++row) {
        const int y = SourceRow(row, height, topDown);
        for (int x = 0; x < width; ++x) {
            const Rgb c = TrueColour(x, y);
            // The fourth byte is unused in the plain layout (filled with noise a reader must
            // ignore) and alpha in the last; colours count as stored whatever their alpha.
            const std::uint32_t extra = static_cast<std::uint32_t>((x * 50 + y * 90) % 256);
            switch (layout) {
            case Layout32::Plain:
            case Layout32::Alpha:
                Put32(data, extra << 24 | static_cast<std::uint32_t>(c.red) << 16 |
                                static_cast<std::uint32_t>(c.green) << 8 | c.blue);
                break;
            case Layout32::ReversedMasks:
                // The top byte stays zero here, and the masks written below say where each channel
                // sits.
                Put32(data, static_cast<std::uint32_t>(c.blue) << 16 |
                                static_cast<std::uint32_t>(c.green) << 8 | c.red);
                break;
            }
        }
    }
    QByteArray file;
    const auto size = static_cast<std::uint32_t>(data.size());
    const std::int32_t h = topDown ? -height : height;
    switch (layout) {
    case Layout32::Plain:
        file = BmpHeaders(40, width, h, 32, 0, {}, size);
        break;
    case Layout32::ReversedMasks:
        // The masks are listed red, green, blue, matching the bytes packed above: red in bits 0 to
        // 7 and blue in bits 16 to 23.
        file = BmpHeaders(40, width, h, 32, 3, {}, size, {0x000000FF, 0x0000FF00, 0x00FF0000});
        break;
    case Layout32::Alpha:
        // The 124-byte header writes all four masks, followed by the colour-space fields and the
        // rendering intent.
        file = BmpHeaders(124, width, h, 32, 3, {}, size,
                          {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000});
        break;
    }
    file.append(data);
    return {name, file, expected};
}

// The 12-byte core header makes BmpHeaders store three-byte palette entries and 16-bit dimensions.
// The 11 index bytes of a row are padded to 12.
PictureFixture OldHeaderBmp8() {
    const int width = 11;
    const int height = 3;
    const std::vector<Rgb> palette = FixturePalette(256);
    const std::vector<int> indices = PatternIndices(width, height, 256);
    const QByteArray data = PackIndexRows(indices, width, height, 8, false);
    QByteArray file =
        BmpHeaders(12, width, height, 8, 0, palette, static_cast<std::uint32_t>(data.size()));
    file.append(data);
    return {"bmp-8bit-old-header", file, IndexedPixels(indices, width, height, palette)};
}

// --- LZW for GIF ---

class BitWriter {
  public:
    // Codes are packed least significant bit first, as GIF's LZW requires. Each new code goes
    // above the bits still pending, and whole bytes leave from the bottom. Fewer than 8 pending
    // bits plus a code of at most 12 bits always fits in 32 bits. For example, writing 4 and then
    // 5 at 3 bits leaves 0b101100 pending with no byte yet.
    void Write(int code, int size) {
        m_accumulator |= static_cast<std::uint32_t>(code) << m_bits;
        m_bits += size;
        while (m_bits >= 8) {
            m_bytes.append(static_cast<char>(m_accumulator & 0xFF));
            m_accumulator >>= 8;
            m_bits -= 8;
        }
    }
    // Flushes the last partial byte with its unused high bits at zero. Call this once, after the
    // last Write.
    QByteArray Finish() {
        if (m_bits > 0) {
            m_bytes.append(static_cast<char>(m_accumulator & 0xFF));
        }
        return m_bytes;
    }

  private:
    QByteArray m_bytes;
    // Holds the bits that are not yet written; only the low `m_bits` of them count.
    std::uint32_t m_accumulator = 0;
    // Always below 8 between calls, because Write empties whole bytes.
    int m_bits = 0;
};

// Standard GIF LZW encoding: `prefix` is the code for the longest string matched so far. A known
// (prefix, index) pair extends that string. Otherwise the prefix is written, the pair gets the
// next free code, and matching restarts at the single index, whose code is the index itself.
// `indices` must be non-empty, since front() is read, and every index must be below `clear`.
QByteArray LzwCodes(const std::vector<int>& indices, int minimumCodeSize) {
    // With minimumCodeSize 2: clear is 4, end is 5, the first new code is 6, and codes start 3
    // bits wide.
    const int clear = 1 << minimumCodeSize;
    const int end = clear + 1;
    int codeSize = minimumCodeSize + 1;
    int next = end + 1;
    std::map<std::pair<int, int>, int> table; // (prefix code, index) -> code
    BitWriter out;
    out.Write(clear, codeSize);
    int prefix = indices.front();
    for (std::size_t i = 1; i < indices.size(); ++i) {
        const int index = indices[i];
        if (const auto found = table.find({prefix, index}); found != table.end()) {
            prefix = found->second;
            continue;
        }
        out.Write(prefix, codeSize);
        // 4096 codes is the limit for 12-bit codes.
        if (next < 4096) {
            table[{prefix, index}] = next++;
            // The decoder learns each code one step later, so the width grows once the code
            // after the widest one of the current size has been given out.
            if (next > (1 << codeSize) && codeSize < 12) {
                ++codeSize;
            }
        } else {
            // Once the table is full, the prefix just written is followed by a clear code at the
            // current width (12 bits). The table, the width and `next` then reset, and the
            // unmatched index starts a new string without being added.
            out.Write(clear, codeSize);
            table.clear();
            codeSize = minimumCodeSize + 1;
            next = end + 1;
        }
        prefix = index;
    }
    // Writes the code for the string still pending, then the end code, both at the final width.
    out.Write(prefix, codeSize);
    out.Write(end, codeSize);
    return out.Finish();
}

// Returns the smallest count of at least 1 whose power of two covers `colours`: 2 gives 1, 8 gives
// 3, 9 gives 4, 40 gives 6 and 256 gives 8. Zero or one colour also gives 1.
int PaletteBits(std::size_t colours) {
    int bits = 1;
    while ((std::size_t{1} << bits) < colours) {
        ++bits;
    }
    return bits;
}

// Writes exactly 2^bits RGB triples, because a GIF table size is stored as bits - 1. Entries
// beyond the palette are filled with a default Rgb{}.
void PutPalette(QByteArray& out, const std::vector<Rgb>& palette, int bits) {
    for (std::size_t i = 0; i < (std::size_t{1} << bits); ++i) {
        const Rgb c = i < palette.size() ? palette[i] : Rgb{};
        out.append(static_cast<char>(c.red));
        out.append(static_cast<char>(c.green));
        out.append(static_cast<char>(c.blue));
    }
}

// Rearranges rows into the four GIF interlace passes. Height 11 gives rows 0, 8, 4, 2, 6, 10, 1,
// 3, 5, 7, 9. Each row appears once, so the output is as long as the input.
std::vector<int> InterlacedOrder(const std::vector<int>& indices, int width, int height) {
    std::vector<int> out;
    const int starts[] = {0, 4, 2, 1};
    const int steps[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass) {
        for (int y = starts[pass]; y < height; y += steps[pass]) {
            out.insert(out.end(), indices.begin() + static_cast<std::ptrdiff_t>(y) * width,
                       indices.begin() + static_cast<std::ptrdiff_t>(y + 1) * width);
        }
    }
    return out;
}

// The first three columns of a row share the index y % colours, which gives the encoder runs; the
// rest mixes x and y. The colours come from the first `colours` entries of the 256-entry fixture
// palette. The expectation always describes the first frame only.
PictureFixture GifFixture(const std::string& name, int width, int height, int colours,
                          bool interlaced, bool localPalette, bool animated) {
    const std::vector<Rgb> palette = FixturePalette(256);
    std::vector<Rgb> used(palette.begin(), palette.begin() + colours);
    std::vector<int> indices(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            indices[static_cast<std::size_t>(y) * width + x] =
                (x < 3 ? y : x * 5 + y * 11 + (x * y) % 7) % colours;
        }
    }
    // Indices stay in raster order here; GifFile reorders them when `interlaced` is set.
    GifFrame first{0, 0, width, height, indices, interlaced, {}};
    std::vector<Rgb> global = used;
    if (localPalette) {
        // The global table is a decoy: only the frame's own table gives the right colours.
        first.localPalette = used;
        // The reversed copy maps most indices to different colours, so a decoder that falls back
        // to the global table is caught.
        global.assign(used.rbegin(), used.rend());
    }
    std::vector<GifFrame> frames{first};
    if (animated) {
        GifFrame second = first;
        // Shifting every index by one modulo `colours` makes each pixel of the second frame differ
        // from the first, so showing the wrong frame fails.
        for (int& index : second.indices) {
            index = (index + 1) % colours;
        }
        // The second frame is never interlaced, so "gif-animated-interlaced" mixes both row orders
        // in one file.
        second.interlaced = false;
        frames.push_back(second);
    }
    return {name, GifFile(width, height, global, frames),
            IndexedPixels(indices, width, height, used)};
}

// What a frame does not draw shows the background colour of the global table.
std::vector<PictureFixture> PartialGifs() {
    // The global table has 8 entries, so its size field is 3 bits.
    const std::vector<Rgb> global = FixturePalette(8);
    const std::vector<Rgb> local = FixturePalette(40);
    std::vector<PictureFixture> fixtures;

    // A 4 x 3 frame with its own table at (2, 1) on a 9 x 7 screen whose background is entry 5.
    GifFrame inside{2, 1, 4, 3, {}, false, {local.begin() + 24, local.end()}};
    for (int i = 0; i < 12; ++i) {
        inside.indices.push_back((i * 5) % 16);
    }
    fixtures.push_back(
        {"gif-frame-inside-larger-screen", GifFile(9, 7, global, {inside}, 5),
         MakePixels(9, 7, [&](int x, int y) {
             const bool in = x >= 2 && x < 6 && y >= 1 && y < 4;
             // The screen pixel (x, y) is frame pixel (y - 1) * 4 + (x - 2). For (3, 2) that is
             // pixel 5, index 25 % 16 = 9, which is local[33].
             return in ? local[24 + static_cast<std::size_t>(((y - 1) * 4 + x - 2) * 5 % 16)]
                       : global[5];
         })});

    // The data of a 6 x 4 frame ends after 10 pixels.
    GifFrame cut{0, 0, 6, 4, {}, false, {}};
    for (int i = 0; i < 10; ++i) {
        // The values run from 1 to 7 and never 0, so no drawn pixel matches the background.
        cut.indices.push_back(i % 7 + 1);
    }
    fixtures.push_back({"gif-data-ends-early", GifFile(6, 4, global, {cut}, 0),
                        MakePixels(6, 4, [&](int x, int y) {
                            const int i = y * 6 + x;
                            return i < 10 ? global[static_cast<std::size_t>(i % 7 + 1)] : global[0];
                        })});

    // Without a screen size the picture is the frame, wherever the frame says it lies.
    GifFrame alone{3, 3, 5, 2, {0, 1, 2, 3, 4, 5, 6, 7, 0, 1}, true, {}};
    fixtures.push_back({"gif-without-screen-size", GifFile(0, 0, global, {alone}, 3),
                        MakePixels(5, 2, [&](int x, int y) {
                            return global[static_cast<std::size_t>((y * 5 + x) % 8)];
                        })});
    return fixtures;
}

PictureFixture JpegFixture(const std::string& name, bool grey, bool progressive) {
    // The expectation is the source image converted to RGB32, so a greyscale source is expected as
    // equal red, green and blue.
    const QImage image = FlatBlocks(grey);
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    const PixelBuffer expected = MakePixels(rgb.width(), rgb.height(), [&](int x, int y) {
        const QRgb c = rgb.pixel(x, y);
        return Rgb{static_cast<std::uint8_t>(qRed(c)), static_cast<std::uint8_t>(qGreen(c)),
                   static_cast<std::uint8_t>(qBlue(c))};
    });
    // Encoded at quality 100. The last two fields are passed through unchanged.
    return {name, JpegFile(image, progressive, 100), expected, 4, 2};
}

} // namespace

// Builds a 48 x 32 image as a 3 x 2 grid of 16 x 16 blocks. The greyscale version writes each
// block's green value straight into the 8-bit scan line.
QImage FlatBlocks(bool grey) {
    // 16 x 16 flat blocks: with 2 x 2 chroma subsampling every coded block is flat, so only
    // pixels near a block edge (where chroma is interpolated) differ from the block colour.
    const Rgb colours[6] = {{200, 30, 40},  {20, 180, 60}, {30, 50, 210},
                            {240, 240, 20}, {10, 10, 10},  {250, 250, 250}};
    QImage image(48, 32, grey ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 48; ++x) {
            // (20, 17) lies in block row 1 and block column 1, so it takes colour 4, {10, 10, 10}.
            const Rgb c = colours[(y / 16) * 3 + x / 16];
            if (grey) {
                image.scanLine(y)[x] = c.green;
            } else {
                image.setPixel(x, y, qRgb(c.red, c.green, c.blue));
            }
        }
    }
    return image;
}

// Entry 0 is (11, 7, 200) and entry 1 is (48, 98, 253). Counts above 256 repeat the colours.
std::vector<Rgb> FixturePalette(int count) {
    std::vector<Rgb> palette;
    for (int i = 0; i < count; ++i) {
        // 37 is odd, so red alone already tells the 256 entries apart.
        palette.push_back({static_cast<std::uint8_t>((i * 37 + 11) % 256),
                           static_cast<std::uint8_t>((i * 91 + 7) % 256),
                           static_cast<std::uint8_t>((i * 53 + 200) % 256)});
    }
    return palette;
}

// Writes the 14-byte file header, the info header, any 40-byte-header masks and the palette, but
// not the pixel data. The bytes written agree with `headerSize` for 12, 40, 108 and 124. A 12-byte
// header keeps only 16-bit width, height, planes and bit count.
QByteArray BmpHeaders(int headerSize, std::int32_t width, std::int32_t height, int bits,
                      int compression, const std::vector<Rgb>& palette, std::uint32_t dataSize,
                      const std::vector<std::uint32_t>& masks) {
    QByteArray out("BM");
    Put32(out, 0); // file size, set below
    Put32(out, 0);
    Put32(out, 0); // pixel data offset, set below
    Put32(out, static_cast<std::uint32_t>(headerSize));
    if (headerSize == 12) {
        Put16(out, static_cast<std::uint32_t>(width));
        Put16(out, static_cast<std::uint32_t>(height));
        Put16(out, 1);
        Put16(out, static_cast<std::uint32_t>(bits));
    } else {
        Put32(out, static_cast<std::uint32_t>(width));
        Put32(out, static_cast<std::uint32_t>(height));
        Put16(out, 1);
        Put16(out, static_cast<std::uint32_t>(bits));
        Put32(out, static_cast<std::uint32_t>(compression));
        Put32(out, dataSize);
        Put32(out, 2835);
        Put32(out, 2835);
        // The number of palette colours used; zero when there is no palette.
        Put32(out, static_cast<std::uint32_t>(palette.size()));
        Put32(out, 0);
        // The V4 and V5 headers always carry four mask slots. Missing masks are written as zero,
        // so Bmp24 with a 108-byte header declares all zero.
        if (headerSize >= 108) {
            for (int i = 0; i < 4; ++i) {
                Put32(out,
                      i < static_cast<int>(masks.size()) ? masks[static_cast<std::size_t>(i)] : 0);
            }
            Put32(out, 0x73524742);                // 'sRGB'
            out.append(QByteArray(36 + 12, '\0')); // end points, gamma
            if (headerSize == 124) {
                Put32(out, 4); // rendering intent: perceptual
                out.append(QByteArray(12, '\0'));
            }
        } else if (compression == 3) {
            for (const std::uint32_t mask : masks) {
                Put32(out, mask);
            }
        }
    }
    for (const Rgb& c : palette) {
        out.append(static_cast<char>(c.blue));
        out.append(static_cast<char>(c.green));
        out.append(static_cast<char>(c.red));
        // The core header uses three-byte palette entries; all others add a zero fourth byte.
        if (headerSize != 12) {
            out.append('\0');
        }
    }
    // The offset is the length so far, because the pixel data is appended directly after this. For
    // a 40-byte header and no palette, that is 14 + 40 = 54.
    Set32(out, 2, static_cast<std::uint32_t>(out.size()) + dataSize);
    Set32(out, 10, static_cast<std::uint32_t>(out.size()));
    return out;
}

// Packs indices most significant bits first. `bits` must divide 8, because a byte is only emitted
// when exactly 8 bits are used. At 4 bits, the indices 3, 10, 5 give 0x3A and then 0x50, since the
// last partial byte is shifted to the top.
QByteArray PackIndexRows(const std::vector<int>& indices, int width, int height, int bits,
                         bool topDown) {
    QByteArray out;
    for (int row = 0; row < height; ++row) {
        const qsizetype start = out.size();
        const int y = SourceRow(row, height, topDown);
        int accumulator = 0;
        int used = 0;
        for (int x = 0; x < width; ++x) {
            accumulator = accumulator << bits | indices[static_cast<std::size_t>(y) * width + x];
            used += bits;
            if (used == 8) {
                out.append(static_cast<char>(accumulator));
                accumulator = 0;
                used = 0;
            }
        }
        if (used > 0) {
            out.append(static_cast<char>(accumulator << (8 - used)));
        }
        PadToFour(out, start);
    }
    return out;
}

namespace {

// Shared by RLE8 and RLE4: runs of two or more equal pixels in encoded mode, stretches of three
// or more differing pixels in literal mode, single pixels otherwise; rows bottom first.
QByteArray EncodeRle(const std::vector<int>& indices, int width, int height, bool fourBit) {
    QByteArray out;
    for (int row = 0; row < height; ++row) {
        // Row `row` of the stream comes from raster row height - 1 - row, so the output is bottom
        // first.
        const int* line = indices.data() + static_cast<std::size_t>(height - 1 - row) * width;
        int x = 0;
        while (x < width) {
            int run = 1;
            // A run is capped at 255 because its count is stored in one byte.
            while (x + run < width && run < 255 && line[x + run] == line[x]) {
                ++run;
            }
            int literal = 0;
            // A literal stretch stops before any pixel that equals the next one. For 1, 2, 3, 3,
            // the stretch from x = 0 is 1, 2 (length 2), so pixel 1 is sent as a run of 1. Literal
            // mode needs at least 3 pixels, because the counts 0 to 2 after a zero byte are
            // escapes.
            if (run == 1) {
                while (x + literal < width && literal < 255 &&
                       !(x + literal + 1 < width && line[x + literal + 1] == line[x + literal])) {
                    ++literal;
                }
            }
            if (literal >= 3) {
                out.append('\0');
                out.append(static_cast<char>(literal));
                const qsizetype start = out.size();
                // RLE4 packs two pixels per byte, high nibble first. An odd count leaves the last
                // low nibble zero.
                for (int i = 0; i < literal; i += fourBit ? 2 : 1) {
                    if (fourBit) {
                        const int second = i + 1 < literal ? line[x + i + 1] : 0;
                        out.append(static_cast<char>(line[x + i] << 4 | second));
                    } else {
                        out.append(static_cast<char>(line[x + i]));
                    }
                }
                // Literal data must end on a two-byte boundary. An RLE8 literal of 5 takes 5 bytes
                // plus 1 pad; an RLE4 literal of 5 takes 3 bytes plus 1 pad.
                if ((out.size() - start) % 2 != 0) {
                    out.append('\0');
                }
                x += literal;
            } else {
                out.append(static_cast<char>(run));
                // In RLE4 the colour byte holds the index in both nibbles, so the whole run
                // repeats that one index.
                out.append(static_cast<char>(fourBit ? (line[x] << 4 | line[x]) : line[x]));
                x += run;
            }
        }
        out.append('\0');
        out.append(row + 1 < height ? '\0' : '\1'); // end of line; end of bitmap after the last
    }
    return out;
}

} // namespace

QByteArray EncodeRle8(const std::vector<int>& indices, int width, int height) {
    return EncodeRle(indices, width, height, false);
}

QByteArray EncodeRle4(const std::vector<int>& indices, int width, int height) {
    return EncodeRle(indices, width, height, true);
}

// Writes a bottom-up 24-bit BMP. `line` starts at raster row height - 1 - row. From each four-byte
// pixel, the first three bytes are copied in stored order as the file's blue, green and red.
QByteArray Bmp24(const PixelBuffer& pixels) {
    QByteArray data;
    for (int row = 0; row < pixels.height; ++row) {
        const qsizetype start = data.size();
        const std::uint8_t* line =
            pixels.Pixel(static_cast<std::size_t>(pixels.height - 1 - row) * pixels.width);
        for (int x = 0; x < pixels.width; ++x) {
            data.append(reinterpret_cast<const char*>(line + 4 * x), 3);
        }
        PadToFour(data, start);
    }
    QByteArray file = BmpHeaders(40, pixels.width, pixels.height, 24, 0, {},
                                 static_cast<std::uint32_t>(data.size()));
    file.append(data);
    return file;
}

// Writes the minimum code size byte, then the LZW codes in sub-blocks of at most 255 bytes, each
// preceded by its length, then a zero-length block. 600 code bytes become blocks of 255, 255 and
// 90.
QByteArray GifImageData(const std::vector<int>& indices, int minimumCodeSize) {
    const QByteArray codes = LzwCodes(indices, minimumCodeSize);
    QByteArray out;
    out.append(static_cast<char>(minimumCodeSize));
    for (qsizetype pos = 0; pos < codes.size(); pos += 255) {
        const qsizetype length = std::min<qsizetype>(255, codes.size() - pos);
        out.append(static_cast<char>(length));
        out.append(codes.mid(pos, length));
    }
    out.append('\0');
    return out;
}

QByteArray GifFile(int screenWidth, int screenHeight, const std::vector<Rgb>& globalPalette,
                   const std::vector<GifFrame>& frames, int background) {
    // Writes the header, the logical screen descriptor and the global table, then per frame a
    // graphic control extension, an image descriptor, an optional local table and the image data,
    // then the trailer byte 0x3B. The fixed application extension is added only when there is more
    // than one frame.
    QByteArray out("GIF89a");
    Put16(out, static_cast<std::uint32_t>(screenWidth));
    Put16(out, static_cast<std::uint32_t>(screenHeight));
    const int globalBits = PaletteBits(globalPalette.size());
    // Sets the global-table flag, all colour-resolution bits and the size field. With 8 colours
    // the size field is 2 and the byte is 0xF2.
    out.append(static_cast<char>(0x80 | 0x70 | (globalBits - 1)));
    out.append(static_cast<char>(background));
    out.append('\0'); // aspect ratio
    PutPalette(out, globalPalette, globalBits);
    if (frames.size() > 1) {
        out.append(QByteArray("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19));
    }
    for (const GifFrame& frame : frames) {
        out.append(QByteArray("\x21\xF9\x04\x04\x0A\x00\x00\x00", 8)); // 0.1 s, keep frame
        out.append('\x2C');
        Put16(out, static_cast<std::uint32_t>(frame.left));
        Put16(out, static_cast<std::uint32_t>(frame.top));
        Put16(out, static_cast<std::uint32_t>(frame.width));
        Put16(out, static_cast<std::uint32_t>(frame.height));
        const bool local = !frame.localPalette.empty();
        // `bits` follows the table the frame actually uses. The LZW minimum code size is raised to
        // at least 2, so a two-colour frame codes with clear code 4.
        const int bits = PaletteBits(local ? frame.localPalette.size() : globalPalette.size());
        out.append(
            static_cast<char>((local ? 0x80 | (bits - 1) : 0) | (frame.interlaced ? 0x40 : 0)));
        if (local) {
            PutPalette(out, frame.localPalette, bits);
        }
        // Frames hold raster-order indices, so interlaced ones are reordered into pass order just
        // before coding.
        const std::vector<int> order =
            frame.interlaced ? InterlacedOrder(frame.indices, frame.width, frame.height)
                             : frame.indices;
        out.append(GifImageData(order, std::max(2, bits)));
    }
    out.append('\x3B');
    return out;
}

// Encodes through Qt's "jpeg" image writer into a memory buffer. A failed write throws
// std::runtime_error carrying the writer's error text.
QByteArray JpegFile(const QImage& image, bool progressive, int quality) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    writer.setProgressiveScanWrite(progressive);
    if (!writer.write(image)) {
        throw std::runtime_error("JPEG encoder: " + writer.errorString().toStdString());
    }
    return bytes;
}

namespace {

// Where each scan of a JPEG ends (the offset of the marker after its entropy-coded data).
std::vector<int> JpegScanEnds(const QByteArray& jpeg) {
    // Walks the marker segments from offset 2, just past the start-of-image marker. Each FF xx
    // marker is followed by a big-endian length that counts its own two bytes. The walk stops at
    // end-of-image, at a byte that is not FF, or near the end of the data.
    std::vector<int> ends;
    const auto at = [&](int i) { return static_cast<std::uint8_t>(jpeg[i]); };
    int pos = 2;
    while (pos + 3 < jpeg.size() && at(pos) == 0xFF && at(pos + 1) != 0xD9) {
        const int marker = at(pos + 1);
        // A segment FF DB 00 43 moves `pos` on by 2 + 0x43 = 69 bytes.
        pos += 2 + (at(pos + 2) << 8 | at(pos + 3));
        if (marker != 0xDA) {
            continue;
        }
        // After a start-of-scan segment, data is skipped up to the next FF whose following byte is
        // neither 00 (a stuffed byte) nor D0 to D7 (a restart marker). That offset is recorded as
        // the scan's end.
        while (pos + 1 < jpeg.size() &&
               !(at(pos) == 0xFF && at(pos + 1) != 0 && (at(pos + 1) & 0xF8) != 0xD0)) {
            ++pos; // entropy-coded data, stuffed bytes and restart markers
        }
        ends.push_back(pos);
    }
    return ends;
}

} // namespace

// `last` runs from the end of the previous scan to the end of the final one, so it includes any
// table segments before the final scan. It is repeated until there are `scans` scans, and the tail
// from `to` onward, including end-of-image, is kept. If `scans` is no more than the current count,
// the bytes come back unchanged.
QByteArray JpegWithScans(const QByteArray& jpeg, int scans) {
    const std::vector<int> ends = JpegScanEnds(jpeg);
    if (ends.size() < 2) {
        throw std::runtime_error("JpegWithScans needs a JPEG of two scans or more");
    }
    const int from = ends[ends.size() - 2];
    const int to = ends.back();
    QByteArray out = jpeg.left(to);
    const QByteArray last = jpeg.mid(from, to - from);
    for (int count = static_cast<int>(ends.size()); count < scans; ++count) {
        out.append(last);
    }
    return out.append(jpeg.mid(to));
}

// Counts the start-of-scan segments that JpegScanEnds reaches.
int JpegScanCount(const QByteArray& jpeg) { return static_cast<int>(JpegScanEnds(jpeg).size()); }

// The 9-colour and 200-colour cases declare palettes shorter than the bit depth allows.
std::vector<PictureFixture> BmpFixtures() {
    return {
        PaletteBmp("bmp-1bit", 1, 2, false),
        PaletteBmp("bmp-4bit", 4, 16, false),
        PaletteBmp("bmp-4bit-9-colours", 4, 9, false),
        PaletteBmp("bmp-8bit", 8, 256, false),
        PaletteBmp("bmp-8bit-top-down", 8, 200, true),
        PaletteBmp("bmp-1bit-top-down", 1, 2, true),
        RleBmp("bmp-rle8", 8, 23),
        RleBmp("bmp-rle4", 4, 16),
        RleSkippingBmp(),
        BitFieldBmp("bmp-16bit-555", 16, 0, FieldOf(0x7C00, kFiveBit), FieldOf(0x03E0, kFiveBit),
                    FieldOf(0x001F, kFiveBit)),
        BitFieldBmp("bmp-16bit-565-bitfields", 16, 3, FieldOf(0xF800, kFiveBit),
                    FieldOf(0x07E0, kSixBit), FieldOf(0x001F, kFiveBit)),
        BitFieldBmp("bmp-16bit-444-bitfields", 16, 3, FieldOf(0x0F00, kFourBit),
                    FieldOf(0x00F0, kFourBit), FieldOf(0x000F, kFourBit)),
        BitFieldBmp("bmp-32bit-10-10-10-bitfields", 32, 3, FieldOf(0x3FF00000, kTenBit),
                    FieldOf(0x000FFC00, kTenBit), FieldOf(0x000003FF, kTenBit)),
        Bmp24("bmp-24bit", false, 40),
        Bmp24("bmp-24bit-top-down", true, 40),
        Bmp24("bmp-24bit-v4-header", false, 108),
        Bmp24("bmp-24bit-old-header", false, 12),
        Bmp32("bmp-32bit", Layout32::Plain, false),
        Bmp32("bmp-32bit-top-down", Layout32::Plain, true),
        Bmp32("bmp-32bit-bitfields-rgb-order", Layout32::ReversedMasks, false),
        Bmp32("bmp-32bit-v5-alpha", Layout32::Alpha, false),
        OldHeaderBmp8(),
    };
}

// The 64 x 64 case has 4096 pixels over 256 colours.
std::vector<PictureFixture> GifFixtures() {
    std::vector<PictureFixture> fixtures = {
        GifFixture("gif-two-colours", 5, 3, 2, false, false, false),
        GifFixture("gif", 7, 11, 8, false, false, false),
        GifFixture("gif-interlaced", 7, 19, 8, true, false, false),
        GifFixture("gif-local-palette", 9, 6, 16, false, true, false),
        GifFixture("gif-animated-first-frame", 7, 11, 8, false, false, true),
        GifFixture("gif-animated-interlaced", 6, 13, 4, true, false, true),
        // Enough codes to fill the 4096-entry table and start over.
        GifFixture("gif-256-colours-full-table", 64, 64, 256, false, false, false),
    };
    // The partial-frame cases are moved in after the plain ones.
    for (PictureFixture& fixture : PartialGifs()) {
        fixtures.push_back(std::move(fixture));
    }
    return fixtures;
}

// Covers the four combinations of colour or greyscale with baseline or progressive encoding.
std::vector<PictureFixture> JpegFixtures() {
    return {
        JpegFixture("jpeg-baseline", false, false),
        JpegFixture("jpeg-progressive", false, true),
        JpegFixture("jpeg-greyscale", true, false),
        JpegFixture("jpeg-greyscale-progressive", true, true),
    };
}

// The BMP cases come first, then the other formats in the order listed. Each list function is
// called once.
std::vector<PictureFixture> AllPictureFixtures() {
    std::vector<PictureFixture> all = BmpFixtures();
    for (auto* more : {&GifFixtures, &JpegFixtures, &PngFixtures, &TiffFixtures, &WebpFixtures}) {
        std::vector<PictureFixture> part = (*more)();
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}
