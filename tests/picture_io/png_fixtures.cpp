// PNG files written by hand: rows packed, filtered and deflated here, so that every bit depth
// and colour type is covered whatever an encoder would choose.

#include "fixture_levels.h"
#include "picture_fixtures.h"

#include <QBuffer>
#include <QImageWriter>

#include <zlib.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

namespace {

// Appends the value as four bytes, most significant first, which is how PNG stores every length,
// CRC and IHDR size; for example 13 becomes 00 00 00 0D.
void PutU32be(QByteArray& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.append(static_cast<char>((value >> shift) & 0xFF));
    }
}

// Gives the number of samples stored per pixel for a PNG colour type: RGB (2) has 3, grey with
// alpha (4) has 2, and RGBA (6) has 4. Grey (0), palette (3) and any other value fall to the
// default of 1; for a palette that one sample is the index.
int Channels(int colourType) {
    switch (colourType) {
    case 2:
        return 3;
    case 4:
        return 2;
    case 6:
        return 4;
    default:
        return 1;
    }
}

// Adam7 passes: start and step in x and y. Pass 7 is the whole picture, not interlaced.
constexpr std::array<int, 8> kX{0, 4, 0, 2, 0, 1, 0, 0};
constexpr std::array<int, 8> kY{0, 0, 4, 0, 2, 0, 1, 0};
constexpr std::array<int, 8> kDx{8, 8, 4, 4, 2, 2, 1, 1};
constexpr std::array<int, 8> kDy{8, 8, 8, 4, 4, 2, 2, 1};

// The row of pixels x = x0, x0 + dx, ... of picture row y, packed.
QByteArray PackRow(const PngPicture& p, int y, int x0, int dx) {
    const int channels = Channels(p.colourType);
    QByteArray row;
    int bitPos = 0;
    std::uint8_t partial = 0;
    for (int x = x0; x < p.width; x += dx) {
        for (int c = 0; c < channels; ++c) {
            const std::uint16_t v =
                p.samples[(static_cast<std::size_t>(y) * p.width + x) * channels + c];
            // Sixteen-bit samples are written high byte first. Eight-bit samples take one byte
            // each, and smaller depths share bytes.
            if (p.bitDepth == 16) {
                row.append(static_cast<char>(v >> 8));
                row.append(static_cast<char>(v & 0xFF));
            } else if (p.bitDepth == 8) {
                row.append(static_cast<char>(v));
            } else {
                // Sub-byte samples fill each byte from its top bit down. At depth 2 the shifts are
                // 6, 4, 2 and 0, so a value of 3 at bitPos 2 contributes 3 << 4 = 0x30.
                partial |= static_cast<std::uint8_t>(v << (8 - p.bitDepth - bitPos));
                bitPos += p.bitDepth;
                if (bitPos == 8) {
                    row.append(static_cast<char>(partial));
                    partial = 0;
                    bitPos = 0;
                }
            }
        }
    }
    // A row whose bit count is not a multiple of 8 is closed with zero low bits. For example, 19
    // pixels at 1 bit need 3 bytes, and the last 5 bits are padding.
    if (bitPos != 0) {
        row.append(static_cast<char>(partial));
    }
    return row;
}

// Returns whichever of left (a), above (b) or upper-left (c) lies nearest to a + b - c, preferring
// a and then b on ties. With a = 10, b = 20 and c = 15, p is 15 and pc is 0, so c is returned.
int Paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a);
    const int pb = std::abs(p - b);
    const int pc = std::abs(p - c);
    return (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
}

// The row filtered by `type` against the row above (`prior`, zeros for the first).
QByteArray Filter(const QByteArray& raw, const QByteArray& prior, int type, int bpp) {
    // Every filtered row starts with its filter type byte, followed by one byte for each raw byte.
    QByteArray out(1, static_cast<char>(type));
    // A negative index yields 0, so bytes to the left of the row start and the first row's prior
    // both predict from zero.
    const auto at = [](const QByteArray& row, int i) {
        return i < 0 ? 0 : static_cast<int>(static_cast<std::uint8_t>(row[i]));
    };
    for (int i = 0; i < raw.size(); ++i) {
        const int x = at(raw, i);
        // a lies bpp bytes back: the same channel of the previous pixel, or simply the previous
        // byte at depths below 8.
        const int a = at(raw, i - bpp);
        const int b = at(prior, i);
        const int c = at(prior, i - bpp);
        const int predicted = type == 1   ? a
                              : type == 2 ? b
                              : type == 3 ? (a + b) / 2
                              : type == 4 ? Paeth(a, b, c)
                                          : 0;
        // The difference wraps modulo 256; for example, x = 5 with a prediction of 200 stores 61.
        out.append(static_cast<char>((x - predicted) & 0xFF));
    }
    return out;
}

QByteArray FilteredRows(const PngPicture& p) {
    // bpp is the number of bytes in one whole pixel, rounded down but never below 1. One-bit grey
    // gives 1, and 16-bit RGB gives 6.
    const int bitsPerPixel = Channels(p.colourType) * p.bitDepth;
    const int bpp = std::max(1, bitsPerPixel / 8);
    QByteArray data;
    int rowNumber = 0;
    // A picture that is not interlaced runs only pass index 7, which covers the whole picture. An
    // interlaced picture runs Adam7 passes 0 to 6.
    for (int pass = p.interlaced ? 0 : 7; pass < (p.interlaced ? 7 : 8); ++pass) {
        // A pass whose first pixel falls outside the picture emits nothing. A 2x1 picture keeps
        // only passes 0 and 5.
        if (p.width <= kX[pass] || p.height <= kY[pass]) {
            continue; // a pass without pixels has no rows
        }
        // Each pass is a separate sub-image, so its first row is filtered against a zero row of
        // its own width.
        QByteArray prior;
        for (int y = kY[pass]; y < p.height; y += kDy[pass]) {
            const QByteArray raw = PackRow(p, y, kX[pass], kDx[pass]);
            if (prior.isEmpty()) {
                prior = QByteArray(raw.size(), '\0');
            }
            // rowNumber keeps counting across passes, so the filter types 0 to 4 are applied in
            // turn and every one of them appears in any picture with at least five rows in total.
            data.append(Filter(raw, prior, rowNumber++ % 5, bpp));
            prior = raw;
        }
    }
    return data;
}

QByteArray Deflated(const QByteArray& data) { return ZlibStream(data); }

// The expected pixels come from the same picture, so any extra chunks, late chunks or IDAT
// splitting never change what a decoder is expected to produce.
PictureFixture Fixture(const std::string& name, const PngPicture& picture,
                       const QByteArray& extra = {}, const QByteArray& late = {},
                       int idatPieces = 1) {
    return {name, PngFile(picture, extra, late, idatPieces), PngExpected(picture)};
}

// A palette picture gets 1 << bits entries, one for each possible index (2, 4, 16 or 256). Other
// colour types get an empty palette, so no PLTE chunk is written.
PictureFixture Pattern(const std::string& name, int width, int height, int bits, int type,
                       bool interlaced = false) {
    PngPicture picture = PngPattern(width, height, bits, type,
                                    type == 3 ? FixturePalette(1 << bits) : std::vector<Rgb>{});
    picture.interlaced = interlaced;
    return Fixture(name, picture);
}

// Each value becomes two bytes, high byte first, which is the layout tRNS uses for grey and RGB
// levels.
QByteArray U16be(std::initializer_list<int> values) {
    QByteArray out;
    for (const int v : values) {
        out.append(static_cast<char>(v >> 8));
        out.append(static_cast<char>(v & 0xFF));
    }
    return out;
}

// Alpha 0 on some pixels and a middle alpha on others: the colours must stay as stored.
PictureFixture WithAlpha(const std::string& name, int bits, int type) {
    // The last sample of each pixel is the alpha. Pixels are numbered k in row order and cycle
    // through 0, half and full alpha; at 8 bits that gives 0, 127 and 255.
    PngPicture picture = PngPattern(9, 5, bits, type);
    const int channels = Channels(type);
    const std::uint16_t top = bits == 16 ? 65535 : 255;
    for (std::size_t k = 0; k < picture.samples.size() / channels; ++k) {
        picture.samples[k * channels + channels - 1] = k % 3 == 0 ? 0
                                                       : k % 3 == 1
                                                           ? static_cast<std::uint16_t>(top / 2)
                                                           : top;
    }
    return Fixture(name, picture);
}

// The pixels written by Qt's own PNG encoder: 8-bit RGB, and 16-bit RGBX.
PictureFixture QtWritten(bool sixteen) {
    // The QImage is filled from the same pattern samples that supply the expected pixels, so the
    // encoder's output is checked against the very values it was given.
    QImage image(13, 7, sixteen ? QImage::Format_RGBX64 : QImage::Format_RGB32);
    PngPicture picture = PngPattern(13, 7, sixteen ? 16 : 8, 2);
    for (int y = 0; y < 7; ++y) {
        for (int x = 0; x < 13; ++x) {
            const std::uint16_t* s = &picture.samples[(static_cast<std::size_t>(y) * 13 + x) * 3];
            if (sixteen) {
                // The three 16-bit samples are passed unscaled as 16-bit components.
                image.setPixelColor(x, y, QColor::fromRgba64(s[0], s[1], s[2]));
            } else {
                // qRgb takes 8-bit components, matching the 8-bit pattern.
                image.setPixel(x, y, qRgb(s[0], s[1], s[2]));
            }
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(image)) {
        throw std::runtime_error("PNG encoder: " + writer.errorString().toStdString());
    }
    return {sixteen ? "png-qt-written-16bit" : "png-qt-written", bytes, PngExpected(picture)};
}

} // namespace

// The length field counts only the data. The CRC covers the four type bytes plus the data,
// starting from zlib's initial value of 0. type must point to at least four characters.
QByteArray PngChunk(const char* type, const QByteArray& data) {
    QByteArray typed(type, 4);
    typed.append(data);
    QByteArray out;
    PutU32be(out, static_cast<std::uint32_t>(data.size()));
    out.append(typed);
    PutU32be(out,
             static_cast<std::uint32_t>(crc32(0L, reinterpret_cast<const Bytef*>(typed.constData()),
                                              static_cast<uInt>(typed.size()))));
    return out;
}

namespace {

// Signature, IHDR, `extra`, PLTE for a palette, `late`: all before the image data.
QByteArray PngHead(const PngPicture& p, const QByteArray& extra, const QByteArray& late) {
    // IHDR data is 13 bytes: width, height, bit depth, colour type, compression, filter method and
    // interlace flag.
    QByteArray header;
    PutU32be(header, static_cast<std::uint32_t>(p.width));
    PutU32be(header, static_cast<std::uint32_t>(p.height));
    header.append(static_cast<char>(p.bitDepth));
    header.append(static_cast<char>(p.colourType));
    header.append('\0'); // deflate
    header.append('\0'); // adaptive filtering
    header.append(static_cast<char>(p.interlaced ? 1 : 0));
    QByteArray out("\x89PNG\r\n\x1A\n", 8);
    out.append(PngChunk("IHDR", header));
    // extra goes between IHDR and PLTE, while late goes after PLTE. This lets a fixture place a
    // chunk such as a palette tRNS after the palette, where PNG requires it.
    out.append(extra);
    // PLTE is written whenever the palette is non-empty, whatever the colour type.
    if (!p.palette.empty()) {
        QByteArray palette;
        for (const Rgb& c : p.palette) {
            palette.append(static_cast<char>(c.red));
            palette.append(static_cast<char>(c.green));
            palette.append(static_cast<char>(c.blue));
        }
        out.append(PngChunk("PLTE", palette));
    }
    out.append(late);
    return out;
}

} // namespace

QByteArray PngFile(const PngPicture& p, const QByteArray& extra, const QByteArray& late,
                   int idatPieces) {
    QByteArray out = PngHead(p, extra, late);
    const QByteArray data = Deflated(PngRows(p));
    // The piece size is rounded up. For example, 100 bytes split into 9 pieces gives pieces of 12,
    // so eight chunks of 12 and a final chunk of 4.
    const qsizetype piece = (data.size() + idatPieces - 1) / idatPieces;
    for (qsizetype pos = 0; pos < data.size(); pos += piece) {
        out.append(PngChunk("IDAT", data.mid(pos, piece)));
    }
    out.append(PngChunk("IEND", {}));
    return out;
}

QByteArray PngRows(const PngPicture& picture) { return FilteredRows(picture); }

QByteArray ZlibStream(const QByteArray& data, bool finished) {
    // Zero-initialising the stream leaves zalloc, zfree and opaque null, so zlib uses its default
    // allocator. Level 9 gives the strongest compression.
    z_stream stream{};
    if (deflateInit(&stream, 9) != Z_OK) {
        throw std::runtime_error("zlib deflateInit failed");
    }
    // The buffer is sized to deflateBound plus a margin so that a single deflate call can hold all
    // of its output.
    QByteArray out(
        static_cast<qsizetype>(deflateBound(&stream, static_cast<uLong>(data.size())) + 64), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    // Z_FINISH closes the stream with its final block and checksum. Z_SYNC_FLUSH emits all input
    // up to a byte boundary but leaves the stream unterminated.
    const int result = deflate(&stream, finished ? Z_FINISH : Z_SYNC_FLUSH);
    // total_out is the number of bytes produced, so the unused tail of the buffer is dropped.
    out.truncate(static_cast<qsizetype>(stream.total_out));
    // deflateEnd runs before the result is checked, so the stream's memory is released on failure
    // too.
    deflateEnd(&stream);
    if (result != (finished ? Z_STREAM_END : Z_OK)) {
        throw std::runtime_error("zlib deflate failed");
    }
    return out;
}

QByteArray PngFileOfStream(const PngPicture& picture, const QByteArray& stream) {
    // The given stream goes into one IDAT chunk exactly as it is, with no extra chunks added.
    return PngHead(picture, {}, {}) + PngChunk("IDAT", stream) + PngChunk("IEND", {});
}

PngPicture PngPattern(int width, int height, int bitDepth, int colourType,
                      const std::vector<Rgb>& palette) {
    // Samples are stored in row order, with Channels(colourType) values per pixel, each taken from
    // PatternLevel; interlacing starts off.
    PngPicture picture{width, height, bitDepth, colourType, {}, palette, false};
    const int channels = Channels(colourType);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < channels; ++c) {
                picture.samples.push_back(PatternLevel(bitDepth, x, y, c));
            }
        }
    }
    return picture;
}

// Every pixel is reduced to an Rgb value. Alpha samples are never read, which is why transparency
// never changes the expected colour.
PixelBuffer PngExpected(const PngPicture& p) {
    const int channels = Channels(p.colourType);
    return MakePixels(p.width, p.height, [&](int x, int y) {
        const std::uint16_t* s = &p.samples[(static_cast<std::size_t>(y) * p.width + x) * channels];
        if (p.colourType == 3) {
            // An index past the end of the palette is expected to come out black.
            return s[0] < p.palette.size() ? p.palette[s[0]] : Rgb{0, 0, 0};
        }
        if (p.colourType == 0 || p.colourType == 4) {
            // Grey, with or without alpha, takes its level from the first sample and repeats it in
            // all three channels.
            const std::uint8_t g = Level(s[0], p.bitDepth);
            return Rgb{g, g, g};
        }
        return Rgb{Level(s[0], p.bitDepth), Level(s[1], p.bitDepth), Level(s[2], p.bitDepth)};
    });
}

std::vector<PictureFixture> PngFixtures() {
    std::vector<PictureFixture> fixtures;
    for (const int bits : {1, 2, 4, 8, 16}) {
        // A width of 19 is not a multiple of 8, so the sub-byte depths exercise padding; at 1 bit
        // each row is 3 bytes.
        fixtures.push_back(Pattern("png-grey-" + std::to_string(bits) + "bit", 19, 6, bits, 0));
    }
    for (const int bits : {1, 2, 4, 8}) {
        fixtures.push_back(Pattern("png-palette-" + std::to_string(bits) + "bit", 19, 6, bits, 3));
    }
    fixtures.push_back(Pattern("png-rgb-8bit", 11, 7, 8, 2));
    fixtures.push_back(Pattern("png-rgb-16bit", 11, 7, 16, 2));
    fixtures.push_back(WithAlpha("png-grey-alpha-8bit", 8, 4));
    fixtures.push_back(WithAlpha("png-grey-alpha-16bit", 16, 4));
    fixtures.push_back(WithAlpha("png-rgba-8bit", 8, 6));
    fixtures.push_back(WithAlpha("png-rgba-16bit", 16, 6));
    // A palette shorter than the indices: those beyond it are black.
    fixtures.push_back(Fixture("png-palette-short", PngPattern(19, 6, 4, 3, FixturePalette(9))));
    // tRNS names a grey level, a colour and palette entries transparent: colours stay.
    fixtures.push_back(Fixture("png-grey-4bit-transparent-level", PngPattern(19, 6, 4, 0),
                               PngChunk("tRNS", U16be({5}))));
    fixtures.push_back(Fixture("png-grey-8bit-transparent-level", PngPattern(19, 6, 8, 0),
                               PngChunk("tRNS", U16be({13}))));
    fixtures.push_back(Fixture("png-rgb-16bit-transparent-colour", PngPattern(11, 7, 16, 2),
                               PngChunk("tRNS", U16be({0, 128, 129}))));
    // tRNS is passed as late so that it follows PLTE.
    fixtures.push_back(Fixture("png-palette-transparent",
                               PngPattern(19, 6, 8, 3, FixturePalette(256)), {},
                               PngChunk("tRNS", QByteArray("\x00\x80\x00", 3))));
    // Adam7, with passes of no pixels in the smallest pictures.
    fixtures.push_back(Pattern("png-interlaced-rgb-8bit", 11, 7, 8, 2, true));
    fixtures.push_back(Pattern("png-interlaced-grey-2bit", 13, 9, 2, 0, true));
    // At 5x3, passes 0, 1, 3, 4, 5 and 6 have pixels, while pass 2 begins at row 4 and is skipped.
    fixtures.push_back(Pattern("png-interlaced-rgba-16bit", 5, 3, 16, 6, true));
    fixtures.push_back(Pattern("png-interlaced-palette-1x1", 1, 1, 8, 3, true));
    fixtures.push_back(Pattern("png-interlaced-grey-1bit-2x1", 2, 1, 1, 0, true));
    // Gamma 1.0, chromaticities, a colour profile, sRGB, significant bits, an EXIF orientation:
    // none of them changes a pixel.
    QByteArray colourChunks = PngChunk("gAMA", QByteArray("\x00\x01\x86\xA0", 4)); // 1.0
    colourChunks.append(PngChunk("cHRM", QByteArray(32, '\x11')));
    colourChunks.append(PngChunk("sBIT", QByteArray("\x03\x04\x05", 3)));
    // iCCP data is a profile name, its terminating zero, compression method 0 and then a
    // zlib-compressed profile.
    colourChunks.append(
        PngChunk("iCCP", QByteArray("profile\0\0", 9) + Deflated(QByteArray(200, '\x42'))));
    colourChunks.append(
        PngChunk("eXIf", QByteArray("MM\0\x2A\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01\0\x06\0\0"
                                    "\0\0\0\0",
                                    26)));
    fixtures.push_back(Fixture("png-colour-chunks-ignored", PngPattern(11, 7, 8, 2), colourChunks));
    fixtures.push_back(
        Fixture("png-srgb-16bit", PngPattern(11, 7, 16, 2), PngChunk("sRGB", QByteArray(1, '\0'))));
    // Image data in many chunks, and a damaged text chunk (ancillary: libpng only warns).
    fixtures.push_back(Fixture("png-idat-in-9-pieces", PngPattern(11, 7, 8, 2), {}, {}, 9));
    QByteArray text = PngChunk("tEXt", QByteArray("Comment\0damaged", 15));
    // The last byte of the chunk is part of its CRC, so flipping bits there leaves the data intact
    // but makes the checksum wrong.
    text[text.size() - 1] = static_cast<char>(text[text.size() - 1] ^ 0x55);
    fixtures.push_back(Fixture("png-ancillary-crc-error", PngPattern(11, 7, 8, 2), text));
    // Qt's encoder chooses its own filters and layout, unlike the hand-written files above.
    fixtures.push_back(QtWritten(false));
    fixtures.push_back(QtWritten(true));
    return fixtures;
}
