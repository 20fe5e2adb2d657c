// PNG, TIFF and WebP: each damaged file is refused in one line before anything large is
// allocated and without a library's own line on standard error; the limit holds to the pixel;
// the fixtures really are the variants their names say.

#include "picture_fixtures.h"
#include "picture_header_check.h"
#include "picture_loader.h"
#include "standard_error_capture.h"

#include <QtTest>

#include <zlib.h>

#include <cstring>
#include <random>

namespace {

// Builds the whole fixture table on every call and returns the bytes of the first fixture with
// this exact name; an unknown name ends the test program through qFatal, so a mistyped name cannot
// silently yield an empty file.
QByteArray Bytes(const std::string& name) {
    for (const PictureFixture& fixture : AllPictureFixtures()) {
        if (fixture.name == name) {
            return fixture.bytes;
        }
    }
    qFatal("no fixture %s", name.c_str());
}

// Runs the header check over the bytes as a span of unsigned bytes; a fixture the check refuses
// aborts the program, so every caller may assume a complete header.
PictureHeader HeaderOf(const QByteArray& bytes) {
    const PictureHeaderCheck check = CheckPictureData(std::span(
        reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size())));
    if (!check.header) {
        qFatal("fixture refused: %s", check.error.c_str());
    }
    return *check.header;
}

// Reads `bytes` bytes at `pos` as a little-endian number, starting from the highest byte; for
// example, 08 00 00 00 gives 8. `pos + bytes` must stay within `b`.
std::uint32_t Le(const QByteArray& b, qsizetype pos, int bytes) {
    std::uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) {
        value = value << 8 | static_cast<std::uint8_t>(b[pos + i]);
    }
    return value;
}

// Works on its own copy and returns it, lowest byte first; for example, 0x1234 in 2 bytes becomes
// 34 12. Bits above the written bytes are dropped.
QByteArray SetLe(QByteArray b, qsizetype pos, int bytes, std::uint32_t value) {
    for (int i = 0; i < bytes; ++i) {
        b[pos + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    }
    return b;
}

// Same as SetLe but with the highest written byte first, the order PNG uses: 0x80000000 in 4 bytes
// becomes 80 00 00 00.
QByteArray SetBe(QByteArray b, qsizetype pos, int bytes, std::uint32_t value) {
    for (int i = 0; i < bytes; ++i) {
        b[pos + bytes - 1 - i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    }
    return b;
}

// XOR with 0x5A changes four bits, so the byte always differs from before.
QByteArray Flipped(QByteArray b, qsizetype pos) {
    b[pos] = static_cast<char>(b[pos] ^ 0x5A);
    return b;
}

// --- PNG: chunks by type; IHDR rewritten with a right CRC ----------------------------------

qsizetype PngChunkAt(const QByteArray& png, const char* type) { return png.indexOf(type) - 4; }

// Replaces the first chunk, taken to be IHDR at byte 8 and 25 bytes long (4 length, 4 type, 13
// data, 4 CRC, ending at 33). PngChunk writes a matching CRC, so the header fields are the only
// damage.
QByteArray PngWithHeader(const QByteArray& png, std::uint32_t width, std::uint32_t height,
                         int depth, int colourType, int interlace = 0) {
    QByteArray fields;
    // The compression and filter bytes (10 and 11) stay 0; only width, height, depth, colour type
    // and interlace are set.
    fields = SetBe(QByteArray(13, '\0'), 0, 4, width);
    fields = SetBe(fields, 4, 4, height);
    fields[8] = static_cast<char>(depth);
    fields[9] = static_cast<char>(colourType);
    fields[12] = static_cast<char>(interlace);
    return png.left(8) + PngChunk("IHDR", fields) + png.mid(33);
}

// A picture whose rows are made by `rows` from the right ones, deflated anew.
QByteArray PngOfRows(const PngPicture& picture, const QByteArray& rows, bool finished = true) {
    // The rows are deflated anew, so cut or altered rows still form a valid zlib stream. With
    // `finished` false, the stream lacks its end.
    return PngFileOfStream(picture, ZlibStream(rows, finished));
}

// Every whole chunk's CRC made right again, so that damage inside chunks reaches libpng.
QByteArray WithRightCrcs(QByteArray png) {
    // Walks chunk by chunk after the 8-byte signature, each chunk being 12 bytes plus its length.
    // It stops at the first length that would run past the end, leaving later CRCs untouched. For
    // IHDR at 8 with length 13, the CRC covers bytes 12 to 28, goes to 29 to 32, and the next
    // chunk starts at 33.
    for (qsizetype pos = 8; pos + 12 <= png.size();) {
        const qsizetype length = static_cast<qsizetype>(
            static_cast<std::uint32_t>(static_cast<std::uint8_t>(png[pos])) << 24 |
            static_cast<std::uint32_t>(static_cast<std::uint8_t>(png[pos + 1])) << 16 |
            static_cast<std::uint32_t>(static_cast<std::uint8_t>(png[pos + 2])) << 8 |
            static_cast<std::uint32_t>(static_cast<std::uint8_t>(png[pos + 3])));
        if (length < 0 || pos + 12 + length > png.size()) {
            break;
        }
        // The CRC covers the type and the data (length + 4 bytes from pos + 4), not the length
        // field.
        const uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(png.constData() + pos + 4),
                                static_cast<uInt>(length + 4));
        png = SetBe(png, pos + 8 + length, 4, static_cast<std::uint32_t>(crc));
        pos += 12 + length;
    }
    return png;
}

// --- TIFF (little-endian fixtures): entries of the first directory ---------------------------

qsizetype TiffEntry(const QByteArray& tiff, int tag) {
    // Only for little-endian files: the first directory's offset is at byte 4, its 2-byte entry
    // count comes next, then 12-byte entries. Returns the entry's offset, or ends the program when
    // the tag is absent.
    const qsizetype directory = Le(tiff, 4, 4);
    const int count = static_cast<int>(Le(tiff, directory, 2));
    for (int i = 0; i < count; ++i) {
        const qsizetype entry = directory + 2 + 12 * i;
        if (static_cast<int>(Le(tiff, entry, 2)) == tag) {
            return entry;
        }
    }
    qFatal("no tag %d", tag);
}

// Short name for TiffWithValue, which sets the tag's first value.
QByteArray TiffValue(const QByteArray& tiff, int tag, std::uint32_t value) {
    return TiffWithValue(tiff, tag, value);
}

// Only the entry's tag number is overwritten, so the file no longer has `tag`, while the entry and
// its value stay in place under the other number.
QByteArray TiffTagRenamed(const QByteArray& tiff, int tag, int to) {
    return SetLe(tiff, TiffEntry(tiff, tag), 2, static_cast<std::uint32_t>(to));
}

// The link after the directory at `directory`.
qsizetype TiffLink(const QByteArray& tiff, qsizetype directory) {
    // The 4-byte next-directory offset follows the count and the entries. For a directory at 8
    // with 15 entries, it lies at 8 + 2 + 180 = 190.
    return directory + 2 + 12 * Le(tiff, directory, 2);
}

// A chain of `count` empty directories after the first one.
QByteArray TiffWithDirectories(QByteArray tiff, int count) {
    // Each new directory is appended at the end of the file as a 0 entry count and a 0 next
    // offset, and the previous link is pointed at it. Its own link lies 2 bytes in, so the chain
    // grows one directory per round: 65537 rounds give 65538 directories.
    qsizetype link = TiffLink(tiff, Le(tiff, 4, 4));
    for (int i = 0; i < count; ++i) {
        const qsizetype at = tiff.size();
        tiff = SetLe(tiff, link, 4, static_cast<std::uint32_t>(at));
        tiff.append(QByteArray(6, '\0')); // no entries, no next
        link = at + 2;
    }
    return tiff;
}

// 11 x 7, the same size as the PNG pattern the tests use.
TiffPicture TiffOf(int photometric, int bits, int samples) {
    return TiffPattern(11, 7, photometric, bits, samples);
}

// --- WebP ----------------------------------------------------------------------------------

QByteArray Extended(std::uint8_t flags, int width, int height) {
    // The VP8X payload is 10 bytes: a flags byte, 3 reserved bytes, then width - 1 and height - 1
    // in 3 bytes each. A width of 9 is stored as 8, and 1 << 24 as 0xFFFFFF, the largest the field
    // holds.
    QByteArray payload(10, '\0');
    payload[0] = static_cast<char>(flags);
    payload = SetLe(payload, 4, 3, static_cast<std::uint32_t>(width - 1));
    payload = SetLe(payload, 7, 3, static_cast<std::uint32_t>(height - 1));
    return WebpChunk("VP8X", payload);
}

// The ANMF payload stores X / 2 and Y / 2, then width - 1 and height - 1, each in 3 bytes.
// Duration and flags stay 0. An odd left is rounded down, and the frame's own chunks follow.
QByteArray Frame(int left, int top, int width, int height, const QByteArray& chunks) {
    QByteArray payload(16, '\0');
    payload = SetLe(payload, 0, 3, static_cast<std::uint32_t>(left / 2));
    payload = SetLe(payload, 3, 3, static_cast<std::uint32_t>(top / 2));
    payload = SetLe(payload, 6, 3, static_cast<std::uint32_t>(width - 1));
    payload = SetLe(payload, 9, 3, static_cast<std::uint32_t>(height - 1));
    return WebpChunk("ANMF", payload + chunks);
}

// An ANIM chunk with all six payload bytes (background colour and loop count) zero.
const QByteArray kAnim = WebpChunk("ANIM", QByteArray(6, '\0'));

} // namespace

// QTest runs each private slot in turn; a slot ending in _data supplies the rows for the slot of
// the same name.
class PictureFormatsTest : public QObject {
    Q_OBJECT

  private slots:
    void damagedFilesAreRefusedInOneLine_data();
    void damagedFilesAreRefusedInOneLine();
    void decoderMessagesStayOffStandardError();
    void pngDamageBehindRightCrcsStaysOffStandardError();
    void pixelLimitIsExact_data();
    void pixelLimitIsExact();
    void fixturesAreTheVariantsTheyClaim();
    void otherImagesStillLoadAfterAPicture();
};

// Each row is a damaged file and the text the loader's error must begin with; a reason may end
// early where a library's own wording follows.
void PictureFormatsTest::damagedFilesAreRefusedInOneLine_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason"); // the start of the one line

    // PNG.
    const QByteArray png = Bytes("png-rgb-8bit");
    const QByteArray palette = Bytes("png-palette-8bit");
    // The samples behind `rows`; rebuilding the file from them changes only what each row alters.
    const PngPicture rgb = PngPattern(11, 7, 8, 2);
    const QByteArray rows = PngRows(rgb);
    // A filter-type byte plus 11 pixels of 3 bytes: 34 bytes a row.
    const qsizetype rowBytes = 1 + 11 * 3;
    // Adds one row to the table, with the reason as a QString.
    const auto row = [&](const char* name, const QByteArray& bytes, const char* reason) {
        QTest::newRow(name) << bytes << QString::fromUtf8(reason);
    };
    row("png signature cut", png.left(5), "truncated PNG signature");
    // The real signature has CR LF before 1A; this 7-byte one lacks the CR, so the file is one
    // byte shorter than the original.
    row("png line ends changed", QByteArray("\x89PNG\n\x1A\n", 7) + png.mid(8),
        "corrupt PNG signature");
    // Byte 16 lies in IHDR's width, so the stored CRC no longer matches.
    row("png CRC error in IHDR", Flipped(png, 16), "corrupt PNG: CRC error in the IHDR chunk");
    // Skips the chunk's length and type and changes the third byte of the palette.
    row("png CRC error in PLTE", Flipped(palette, PngChunkAt(palette, "PLTE") + 10),
        "corrupt PNG: CRC error in the PLTE chunk");
    row("png CRC error in IDAT", Flipped(png, PngChunkAt(png, "IDAT") + 20),
        "corrupt PNG: CRC error in the IDAT chunk");
    // The last byte is part of IEND's CRC.
    row("png CRC error in IEND", Flipped(png, png.size() - 1),
        "corrupt PNG: CRC error in the IEND chunk");
    // IEND is 12 bytes: length, type and CRC, with no data.
    row("png without IEND", png.left(png.size() - 12), "truncated PNG (no IEND chunk)");
    row("png cut in IDAT", png.left(PngChunkAt(png, "IDAT") + 30), "truncated PNG chunk 'IDAT'");
    // 5 rows of 34 bytes (170 bytes) decompress, so 5 of 7 rows are complete.
    row("png image data ends early", PngOfRows(rgb, rows.left(5 * rowBytes)),
        "truncated PNG image data (5 of 7 rows)");
    // 3 x 34 + 7 = 109 bytes: three whole rows and part of a fourth, which does not count.
    row("png image data ends inside a row", PngOfRows(rgb, rows.left(3 * rowBytes + 7)),
        "truncated PNG image data (3 of 7 rows)");
    // All rows are present, but the zlib stream never ends.
    row("png image data stops after the last row", PngOfRows(rgb, rows, false),
        "truncated PNG image data (the compressed stream does not end)");
    // Byte 68 is row 2's filter type; 5 is just beyond the valid types 0 to 4.
    row("png unknown filter type",
        PngOfRows(rgb, QByteArray(rows).replace(2 * rowBytes, 1, "\x05")),
        "corrupt PNG image data: unknown filter type 5 in row 2");
    row("png filter type 255", PngOfRows(rgb, QByteArray(rows).replace(6 * rowBytes, 1, "\xFF")),
        "corrupt PNG image data: unknown filter type 255 in row 6");
    // A valid zlib header (78 9C) followed by bytes that do not form deflate blocks; the rest of
    // the message is zlib's own.
    row("png corrupt deflate data", PngFileOfStream(rgb, QByteArray("\x78\x9C\xFF\xFF\xFF\xFF", 6)),
        "corrupt PNG image data: ");
    // 0x1234 is not a multiple of 31, so zlib rejects the two header bytes at once.
    row("png not deflate", PngFileOfStream(rgb, QByteArray("\x12\x34\x56\x78", 4)),
        "corrupt PNG image data: incorrect header check");
    {
        // The pattern's palette is cleared, so PngFile writes no PLTE; the rows below pass PLTE
        // chunks through `late` instead.
        PngPicture bare = PngPattern(19, 6, 8, 3, FixturePalette(256));
        bare.palette.clear();
        row("png palette without PLTE", PngFile(bare),
            "the palette PNG has no palette (no PLTE chunk before its image data)");
        // PLTE must hold whole 3-byte entries; 0 bytes and 4 bytes both fail that.
        row("png PLTE of 0 entries", PngFile(bare, {}, PngChunk("PLTE", {})),
            "corrupt PNG: palette of 0 bytes");
        row("png PLTE of 4 bytes", PngFile(bare, {}, PngChunk("PLTE", "abcd")),
            "corrupt PNG: palette of 4 bytes");
    }
    // PngFile writes a 4-entry PLTE, then `late` adds a second one.
    row("png PLTE twice",
        PngFile(PngPattern(19, 6, 8, 3, FixturePalette(4)), {}, PngChunk("PLTE", "abc")),
        "corrupt PNG: a second PLTE chunk");
    // The extra chunk right after IHDR repeats the fixture's own IHDR fields (bytes 16 to 28).
    row("png IHDR twice", PngFile(rgb, PngChunk("IHDR", png.mid(16, 13))),
        "corrupt PNG: a second IHDR chunk");
    // Bytes 0 to 32 are the signature and IHDR, so IEND follows immediately.
    row("png no image data", png.left(33) + PngChunk("IEND", {}),
        "the PNG file holds no image data");
    row("png IEND first", png.left(8) + PngChunk("IEND", {}),
        "corrupt PNG: the first chunk is 'IEND', not IHDR");
    // An upper-case first letter marks a chunk as critical, so an unknown one cannot be skipped.
    row("png unknown critical chunk", PngFile(rgb, PngChunk("ABCD", "data")),
        "unsupported PNG: unknown critical chunk 'ABCD'");
    // `extra` follows IHDR directly, which puts the bad type's chunk at byte 33.
    row("png chunk type of digits", PngFile(rgb, PngChunk("1234", "data")),
        "corrupt PNG: invalid chunk type at byte 33");
    // The length of the chunk after IHDR becomes 2^31, one above the largest PNG allows.
    row("png chunk length 2^31", SetBe(png, 33, 4, 0x80000000u), "corrupt PNG: chunk length");
    row("png chunk longer than the file", SetBe(png, PngChunkAt(png, "IDAT"), 4, 0x7FFFFFFF),
        "truncated PNG chunk 'IDAT'");
    // Keyword "a", its NUL and 7999999 'x' make 8000001 bytes, one above the limit.
    row("png text chunk of 8000001 bytes",
        PngFile(rgb, PngChunk("tEXt", QByteArray("a\0", 2) + QByteArray(7999999, 'x'))),
        "unsupported PNG: chunk 'tEXt' of 8000001 bytes (at most 8000000)");
    // 10^10 pixels against the limit of 8192 x 8192 = 67108864.
    row("png 100000 x 100000", PngWithHeader(png, 100000, 100000, 8, 2),
        "picture of 100000 x 100000 pixels exceeds the limit of 67108864 pixels");
    row("png 2^31 x 1", PngWithHeader(png, 0x80000000u, 1, 8, 2),
        "picture of 2147483648 x 1 pixels exceeds the limit");
    // 1000001 pixels are within the pixel limit; only the side limit refuses the file.
    row("png 1000001 x 1", PngWithHeader(png, 1000001, 1, 8, 2),
        "unsupported PNG of 1000001 x 1 pixels (at most 1000000 a side)");
    row("png width 0", PngWithHeader(png, 0, 7, 8, 2), "PNG claims a picture of 0 x 7 pixels");
    // RGB allows only depths 8 and 16; colour type 5 does not exist, and 2 is not an interlace
    // method.
    row("png 3 bits", PngWithHeader(png, 11, 7, 3, 2),
        "corrupt PNG: bit depth 3 with colour type 2");
    row("png palette of 16 bits", PngWithHeader(palette, 19, 6, 16, 3),
        "corrupt PNG: bit depth 16 with colour type 3");
    row("png colour type 5", PngWithHeader(png, 11, 7, 8, 5),
        "corrupt PNG: bit depth 8 with colour type 5");
    row("png interlace 2", PngWithHeader(png, 11, 7, 8, 2, 2),
        "corrupt PNG: unknown interlace method 2");
    // Claims of up to 8192 x 8192 16-bit pixels (512 MiB decoded) in a few bytes.
    row("png 8192 x 8192 of no rows", PngWithHeader(png, 8192, 8192, 16, 6),
        "truncated PNG image data (0 of 8192 rows)");

    // TIFF.
    const QByteArray tiff = Bytes("tiff-rgb-8bit");
    // Fixtures of 8-bit RGB: one strip, strips of 3 rows, tiles, and LZW.
    const QByteArray strips = Bytes("tiff-rgb-8bit-strips-of-3");
    const QByteArray tiles = Bytes("tiff-rgb-8bit-tiles");
    const QByteArray lzw = Bytes("tiff-rgb-8bit-lzw");
    // Offset of the first directory, for following its next-directory link.
    const qsizetype first = Le(tiff, 4, 4);
    // A TIFF header is 8 bytes: byte order, version and first directory offset.
    row("tiff header cut", tiff.left(6), "truncated TIFF header");
    // Version 43 in place of 42 marks BigTIFF.
    row("tiff BigTIFF", SetLe(tiff, 2, 2, 43), "unsupported TIFF variant (BigTIFF)");
    row("tiff directory beyond the end", SetLe(tiff, 4, 4, 100000),
        "TIFF directory offset 100000 lies beyond the end of the file");
    row("tiff directory inside the header", SetLe(tiff, 4, 4, 2),
        "corrupt TIFF: a directory at offset 2 inside the header");
    // TiffFile puts the directory after the image data, so cutting 10 bytes cuts the directory.
    row("tiff directory cut", tiff.left(tiff.size() - 10), "truncated TIFF directory at offset");
    // The first directory's link points at itself.
    row("tiff chain looping to itself",
        SetLe(tiff, TiffLink(tiff, first), 4, static_cast<std::uint32_t>(first)),
        "corrupt TIFF: the directory chain loops back to offset");
    {
        // Three pages, the last leading back to the second.
        const QByteArray pages = Bytes("tiff-rgb-8bit-three-pages");
        // Follows the links from the first directory to the second and third.
        const qsizetype second = Le(pages, TiffLink(pages, Le(pages, 4, 4)), 4);
        const qsizetype third = Le(pages, TiffLink(pages, second), 4);
        row("tiff chain looping after three pages",
            SetLe(pages, TiffLink(pages, third), 4, static_cast<std::uint32_t>(second)),
            "corrupt TIFF: the directory chain loops back to offset");
        row("tiff second page beyond the end",
            SetLe(pages, TiffLink(pages, Le(pages, 4, 4)), 4, 0x7FFFFFF0u),
            "TIFF directory offset 2147483632 lies beyond the end of the file");
    }
    // 65537 empty directories after the first: 65538 in total.
    row("tiff of 65537 directories", TiffWithDirectories(tiff, 65537),
        "TIFF of more than 65536 directories");
    // 273 is StripOffsets, 279 StripByteCounts and 324 TileOffsets.
    row("tiff strip offsets missing", TiffTagRenamed(tiff, 273, 65000),
        "TIFF strip offsets are missing");
    row("tiff strip byte counts missing", TiffTagRenamed(tiff, 279, 65001),
        "TIFF strip byte counts are missing");
    row("tiff tile offsets missing", TiffTagRenamed(tiles, 324, 65000),
        "TIFF tile offsets are missing");
    // The StripOffsets count field (entry + 4) says 2 while the picture's rows need 3 strips.
    row("tiff too few strip offsets", SetLe(strips, TiffEntry(strips, 273) + 4, 4, 2),
        "TIFF strip offsets missing: 2 given, 3 needed");
    // 11 x 7 pixels x 3 bytes = 231 bytes, placed at 65536 in a much smaller file.
    row("tiff strip past the end", TiffValue(tiff, 273, 0x10000),
        "TIFF strip 0 at offset 65536 (231 bytes) lies beyond the end of the file");
    row("tiff strip offset 0", TiffValue(tiff, 273, 0), "TIFF strip 0 is missing (offset 0, ");
    // The single strip starts at byte 8, right after the header.
    row("tiff strip of 0 bytes", TiffValue(tiff, 279, 0),
        "TIFF strip 0 is missing (offset 8, 0 bytes)");
    // Offset 4 falls inside the 8-byte header.
    row("tiff strip in the header", TiffValue(tiff, 273, 4),
        "corrupt TIFF: strip 0 lies inside the header");
    // Only 200 of the 231 bytes are claimed.
    row("tiff uncompressed strip cut", TiffValue(tiff, 279, 200),
        "truncated TIFF strip 0: 231 bytes needed, 200 present");
    {
        // The tile offsets do not fit in the entry, so its value field holds their offset. Tile
        // 5's slot is 20 bytes further in, and 768 = 16 x 16 x 3.
        const qsizetype offsets = Le(tiles, TiffEntry(tiles, 324) + 8, 4);
        row("tiff tile past the end", SetLe(tiles, offsets + 4 * 5, 4, 0xFFFFFF00u),
            "TIFF tile 5 at offset 4294967040 (768 bytes) lies beyond the end of the file");
    }
    // BitsPerSample of RGB has three 2-byte values, stored outside the entry; moving that offset
    // out of the file is what is checked.
    row("tiff value beyond the end", SetLe(tiff, TiffEntry(tiff, 258) + 8, 4, 0x00FFFFFFu),
        "TIFF tag 258: its value at offset 16777215 lies beyond the end of the file");
    // 256 is ImageWidth and 257 ImageLength.
    row("tiff 100000 x 100000", TiffValue(TiffValue(tiff, 256, 100000), 257, 100000),
        "picture of 100000 x 100000 pixels exceeds the limit");
    row("tiff width 0", TiffValue(tiff, 256, 0), "TIFF claims a picture of 0 x 7 pixels");
    row("tiff 4294967295 x 4294967295",
        TiffValue(TiffValue(tiff, 256, 0xFFFFFFFFu), 257, 0xFFFFFFFFu),
        "picture of 4294967295 x 4294967295 pixels exceeds the limit");
    // 8192 rows a strip make one strip of 8192 x 8192 x 3 = 201326592 bytes. That is at the pixel
    // limit, so the strip size refuses it before anything is decoded.
    row("tiff 8192 x 8192 in a small file",
        TiffValue(TiffValue(TiffValue(tiff, 256, 8192), 257, 8192), 278, 8192),
        "truncated TIFF strip 0: 201326592 bytes needed, 231 present");
    // 262 is PhotometricInterpretation and 259 Compression.
    row("tiff no photometric", TiffTagRenamed(tiff, 262, 65000),
        "corrupt TIFF: no photometric interpretation");
    row("tiff YCbCr", TiffValue(tiff, 262, 6),
        "unsupported TIFF variant (photometric interpretation 6, YCbCr)");
    row("tiff CMYK", TiffValue(tiff, 262, 5),
        "unsupported TIFF variant (photometric interpretation 5, separated (CMYK))");
    row("tiff JPEG", TiffValue(tiff, 259, 7), "unsupported TIFF compression 7, JPEG");
    row("tiff CCITT group 4", TiffValue(Bytes("tiff-grey-1bit-white-is-0"), 259, 4),
        "unsupported TIFF compression 4, CCITT Group 4 fax");
    row("tiff 12 bits", TiffValue(Bytes("tiff-grey-8bit"), 258, 12),
        "unsupported TIFF variant (12 bits a sample)");
    row("tiff RGB of 4 bits", TiffFile(TiffOf(2, 4, 3)),
        "unsupported TIFF variant (RGB of 4 bits a sample)");
    // 339 is SampleFormat: 3 is floating point, 2 signed integer.
    row("tiff floating point", TiffFile([] {
            TiffPicture p = TiffOf(2, 8, 3);
            p.extraTags = {{339, {3, 3, 3}}};
            return p;
        }()),
        "unsupported TIFF variant (floating-point or complex samples)");
    row("tiff signed", TiffFile([] {
            TiffPicture p = TiffOf(1, 8, 1);
            p.extraTags = {{339, {2}}};
            return p;
        }()),
        "unsupported TIFF variant (signed samples)");
    // The second BitsPerSample value, 2 bytes into the values, becomes 16, giving 8, 16, 8.
    row("tiff bits differing by sample",
        SetLe(tiff, Le(tiff, TiffEntry(tiff, 258) + 8, 4) + 2, 2, 16),
        "unsupported TIFF variant (bits differing by sample)");
    // 317 is Predictor; 3 is the floating-point predictor.
    row("tiff floating-point predictor", TiffValue(Bytes("tiff-rgb-8bit-lzw-predictor"), 317, 3),
        "unsupported TIFF variant (floating-point predictor)");
    row("tiff predictor without compression", TiffFile([] {
            TiffPicture p = TiffOf(2, 8, 3);
            p.predictor = 2;
            return p;
        }()),
        "unsupported TIFF variant (horizontal predictor without LZW or Deflate)");
    row("tiff predictor with 4-bit samples", TiffFile([] {
            TiffPicture p = TiffOf(1, 4, 1);
            p.predictor = 2;
            p.compression = 5;
            return p;
        }()),
        "unsupported TIFF variant (horizontal predictor with 4-bit samples)");
    // 320 is ColorMap.
    row("tiff palette without colour map", TiffTagRenamed(Bytes("tiff-palette-8bit"), 320, 65000),
        "the palette TIFF has no colour map");
    // The ColorMap count becomes 45, while 4 bits need 3 x 16 = 48 values.
    row("tiff colour map too short",
        SetLe(Bytes("tiff-palette-4bit"), TiffEntry(Bytes("tiff-palette-4bit"), 320) + 4, 4, 45),
        "corrupt TIFF: colour map of 45 entries, 48 needed");
    row("tiff palette with alpha", TiffFile(TiffOf(3, 8, 2)),
        "unsupported TIFF variant (palette with extra samples)");
    // 277 is SamplesPerPixel.
    row("tiff of 65535 samples a pixel", TiffValue(Bytes("tiff-grey-alpha-8bit"), 277, 65535),
        "unsupported TIFF variant (65535 samples a pixel)");
    row("tiff of 9 samples a pixel", TiffFile(TiffOf(1, 8, 9)),
        "unsupported TIFF variant (9 samples a pixel)");
    // RGB with 5 samples leaves 2 extra.
    row("tiff RGB with 2 extra samples", TiffFile(TiffOf(2, 8, 5)),
        "unsupported TIFF variant (RGB with 2 extra samples a pixel)");
    // 322 is TileWidth and 323 TileLength; TIFF tile sides must be multiples of 16.
    row("tiff tiles 24 wide", TiffValue(tiles, 322, 24),
        "unsupported TIFF tile size 24 x 16 (not multiples of 16)");
    // 65536 x 2048 = 2^27 pixels a tile, twice the limit.
    row("tiff tiles larger than the limit", TiffValue(TiffValue(tiles, 322, 65536), 323, 2048),
        "TIFF tiles of 65536 x 2048 pixels for a picture of 40 x 21 pixels exceed the limit");
    // 266 is FillOrder.
    row("tiff fill order 2", TiffFile([] {
            TiffPicture p = TiffOf(1, 1, 1);
            p.extraTags = {{266, {2}}};
            return p;
        }()),
        "unsupported TIFF variant (fill order 2)");
    // 278 is RowsPerStrip.
    row("tiff 0 rows a strip", TiffValue(tiff, 278, 0), "corrupt TIFF: 0 rows a strip");
    // The structure holds, the data does not: libtiff's own reason, in the one line.
    {
        // The header check passes; the first 8 bytes of the LZW strip become FF, so only decoding
        // fails.
        QByteArray garbage = lzw;
        const qsizetype data = Le(lzw, TiffEntry(lzw, 273) + 8, 4);
        garbage.replace(data, 8, QByteArray(8, '\xFF'));
        row("tiff LZW data garbled", garbage,
            "cannot decode the TIFF picture: Using code not yet in table");
        // Halving the strip's byte count cuts the Deflate stream.
        const QByteArray deflate = Bytes("tiff-rgb-8bit-deflate");
        row("tiff Deflate data cut short",
            TiffValue(deflate, 279, Le(deflate, TiffEntry(deflate, 279) + 8, 4) / 2),
            "cannot decode the TIFF picture: ZIPDecode: ");
    }

    // WebP.
    const QByteArray lossless = Bytes("webp-lossless");
    const QByteArray lossy = Bytes("webp-lossy");
    // A 9 x 5 lossless file written by WebpSolid, whose layout the byte offsets below rely on.
    const QByteArray solid = WebpSolid(9, 5, qRgb(1, 2, 3));
    // The RIFF header is 12 bytes.
    row("webp header cut", lossless.left(10), "truncated WebP header");
    row("webp file shorter than its RIFF", lossless.left(lossless.size() - 3), "truncated WebP: ");
    // A RIFF size of 4 covers only "WEBP", with no chunk after it.
    row("webp RIFF of 4 bytes", SetLe(lossless, 4, 4, 4), "corrupt WebP: RIFF size 4");
    // Byte 16 is the first chunk's size, just after its type.
    row("webp chunk longer than its RIFF", SetLe(lossless, 16, 4, 0x10000),
        "truncated WebP chunk 'VP8L'");
    row("webp unknown first chunk", WebpContainer(WebpChunk("ABCD", "data")),
        "corrupt WebP: unknown first chunk 'ABCD'");
    // Byte 20 opens the VP8L payload with the lossless signature 0x2F; 0x2E replaces it.
    row("webp no lossless signature", SetLe(solid, 20, 1, 0x2E),
        "corrupt WebP: no lossless signature");
    // Byte 24 holds the top bits of the 32-bit size word; bit 29 is the lowest of the 3 version
    // bits, so OR 0x20 gives version 1.
    row("webp lossless version 1", SetLe(solid, 24, 1, Le(solid, 24, 1) | 0x20),
        "corrupt WebP: lossless version 1");
    // Bit 0 of the VP8 frame tag at byte 20 is 0 for a key frame.
    row("webp lossy not a key frame", SetLe(lossy, 20, 1, Le(lossy, 20, 1) | 1),
        "corrupt WebP: the picture is not a key frame");
    // The 3-byte start code follows the 3-byte frame tag, so byte 24 lies within it.
    row("webp lossy without start code", Flipped(lossy, 24), "corrupt WebP: no VP8 start code");
    // The first-partition size fills the upper bits of the 3-byte frame tag; OR 0xFFFF00 makes it
    // far longer than the data.
    row("webp lossy first partition beyond", SetLe(lossy, 20, 3, Le(lossy, 20, 3) | 0xFFFF00),
        "truncated WebP: first partition of");
    // 16384^2 = 2^28 pixels, four times the limit, written in a few bytes.
    row("webp 16384 x 16384", WebpSolid(16384, 16384, qRgb(1, 2, 3)),
        "picture of 16384 x 16384 pixels exceeds the limit");
    row("webp canvas of 2^24 x 2^24",
        WebpContainer(Extended(0, 1 << 24, 1 << 24) + WebpChunks(solid)),
        "picture of 16777216 x 16777216 pixels exceeds the limit");
    // The canvas is one pixel wider than the 9 x 5 picture.
    row("webp picture and canvas differ", WebpContainer(Extended(0, 10, 5) + WebpChunks(solid)),
        "corrupt WebP: a picture of 9 x 5 pixels in a canvas of 10 x 5");
    row("webp extended without picture", WebpContainer(Extended(0, 9, 5)),
        "the WebP file holds no picture");
    // Flag 2 marks an animation, but no ANIM chunk precedes the frame.
    row("webp animation without ANIM",
        WebpContainer(Extended(2, 9, 5) + Frame(0, 0, 9, 5, WebpChunks(solid))),
        "corrupt WebP: an animation frame before the ANIM chunk");
    row("webp animation without frames", WebpContainer(Extended(2, 9, 5) + kAnim),
        "the WebP file holds no picture");
    // At x = 2, a 9-wide frame reaches 11, past the 9-wide canvas.
    row("webp first frame outside the canvas",
        WebpContainer(Extended(2, 9, 5) + kAnim + Frame(2, 0, 9, 5, WebpChunks(solid))),
        "corrupt WebP: the first frame (9 x 5 pixels at 2, 0) lies outside the canvas of 9 x 5");
    row("webp frame and its picture differ",
        WebpContainer(Extended(2, 20, 20) + kAnim + Frame(0, 0, 8, 5, WebpChunks(solid))),
        "corrupt WebP: a picture of 9 x 5 pixels in a frame of 8 x 5");
    {
        // The lossy-with-alpha fixture: VP8X, ALPH, VP8.
        const QByteArray withAlpha = Bytes("webp-lossy-alpha");
        // Position of the ALPH type; 8 bytes on lies the first payload byte, the alpha header,
        // which 3 replaces.
        const qsizetype alpha = withAlpha.indexOf("ALPH");
        row("webp alpha of unknown method", SetLe(withAlpha, alpha + 8, 1, 3),
            "corrupt WebP: alpha header 3");
    }
    // Four bytes of ones over the lossless data behind the header.
    row("webp lossless data garbled", SetLe(solid, 25, 4, 0xFFFFFFFFu),
        "cannot decode the WebP picture: ");
    // 8192 x 8192 claimed, the data cut: refused before a byte is decoded.
    row("webp 8192 x 8192 cut short", WebpSolid(8192, 8192, qRgb(1, 2, 3)).chopped(4),
        "truncated WebP: ");
}

// No picture, an error starting with the reason, no line break in it, and nothing on standard
// error.
void PictureFormatsTest::damagedFilesAreRefusedInOneLine() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    // Started before the load, so any line a decoder prints would be captured.
    const StandardErrorCapture standardError;
    const PictureLoadResult result = LoadPictureData(bytes);
    QVERIFY(!result.picture);
    QVERIFY2(result.error.startsWith(reason), qPrintable(result.error));
    QVERIFY(!result.error.contains(QLatin1Char('\n')));
    QCOMPARE(standardError.Text(), QByteArray());
}

void PictureFormatsTest::decoderMessagesStayOffStandardError() {
    // Files the decoders warn about and still read: libpng about a damaged text chunk and
    // colour chunks it finds invalid, libtiff about tags it does not know. Nothing of it may
    // reach standard error, which holds only the tool's own line.
    const StandardErrorCapture standardError;
    // Each file must load despite the decoders' warnings, proving the warnings are not turned into
    // refusals.
    for (const char* name :
         {"png-ancillary-crc-error", "png-colour-chunks-ignored",
          "tiff-rgb-8bit-orientation-6-profile-unknown-tag", "png-palette-short"}) {
        const PictureLoadResult result = LoadPictureData(Bytes(name));
        QVERIFY2(result.picture, qPrintable(result.error));
    }
    QCOMPARE(standardError.Text(), QByteArray());
}

void PictureFormatsTest::pngDamageBehindRightCrcsStaysOffStandardError() {
    // Damage inside chunks, their CRCs then made right: what libpng would stop at with a line of
    // its own (image data that ends, is corrupt or has unknown filter types, chunks out of
    // place or of the wrong size) must be found first, whatever the damage.
    const StandardErrorCapture standardError;
    // A fixed seed makes every run damage the same bytes.
    std::mt19937 random(17);
    int accepted = 0;
    int refused = 0;
    for (const PictureFixture& fixture : PngFixtures()) {
        for (int round = 0; round < 150; ++round) {
            QByteArray bytes = fixture.bytes;
            // Between 1 and 4 bytes are changed per round.
            const int changes = 1 + static_cast<int>(random() % 4);
            for (int i = 0; i < changes; ++i) {
                // Positions start at 8, so the signature stays intact and damage falls in the
                // chunks.
                const auto pos = 8 + random() % static_cast<std::uint32_t>(bytes.size() - 8);
                // Half the time a random byte (the low 8 bits of the draw), otherwise the byte's
                // lowest bit flipped.
                bytes[pos] = static_cast<char>(random() % 2 == 0 ? random() : bytes[pos] ^ 1);
            }
            // Right CRCs let the damage reach libpng instead of being caught by the CRC check.
            const PictureLoadResult result = LoadPictureData(WithRightCrcs(bytes));
            ++(result.picture ? accepted : refused);
            // A result holds either a picture or an error, never both or neither.
            QVERIFY(result.picture.has_value() == result.error.isEmpty());
        }
    }
    // Both counts above 100 show that the damage drives the loader down both paths.
    QVERIFY(accepted > 100);
    QVERIFY(refused > 100);
    QCOMPARE(standardError.Text(), QByteArray());
}

void PictureFormatsTest::pixelLimitIsExact_data() {
    QTest::addColumn<QByteArray>("atLimit");
    QTest::addColumn<QByteArray>("beyond");
    // 1-bit grey (PNG, TIFF) keeps the files small; WebP's solid colour takes no bits at all.
    const auto png = [](int width, int height) {
        // 1-bit grey, not interlaced.
        const PngPicture picture{width, height, 1, 0, {}, {}, false};
        // A filter byte of 0 and (width + 7) / 8 bytes of 0x0F: 1024 bytes for 8192 pixels.
        QByteArray row(1 + (width + 7) / 8, '\x0F');
        row[0] = 0; // no filter
        return PngFileOfStream(picture, ZlibStream(row.repeated(height)));
    };
    const auto tiff = [](int width, int height) {
        // A small 1-bit picture's directory (every value inside its entry) after one Deflate
        // strip of rows of 0x0F, its size and strip set to the picture's.
        TiffPicture picture = TiffPattern(16, 16, 1, 1, 1);
        picture.compression = 8;
        QByteArray small = TiffFile(picture);
        // Rewrites a tag's first value in the small file's directory.
        const auto set = [&](int tag, int value) {
            small = TiffValue(small, tag, static_cast<std::uint32_t>(value));
        };
        // TIFF rows carry no filter byte, only the packed bits.
        const QByteArray strip = ZlibStream(QByteArray((width + 7) / 8, '\x0F').repeated(height));
        set(256, width);
        set(257, height);
        set(278, height);
        set(279, static_cast<int>(strip.size()));
        // The header, the new strip at byte 8, and a padding byte when needed so the directory
        // starts at an even offset.
        QByteArray file = small.left(8) + strip + QByteArray(strip.size() % 2, '\0');
        // The first directory now follows the strip and padding.
        file = SetLe(file, 4, 4, static_cast<std::uint32_t>(file.size()));
        // Appends the small file's directory; its values all sit inside entries, so nothing refers
        // to the small file's old layout.
        return file + small.mid(Le(small, 4, 4));
    };
    // One more column or row than 8192 x 8192 must be refused.
    QTest::newRow("PNG") << png(8192, 8192) << png(8192, 8193);
    QTest::newRow("TIFF") << tiff(8192, 8192) << tiff(8193, 8192);
    QTest::newRow("WebP") << WebpSolid(8192, 8192, qRgba(40, 50, 60, 70))
                          << WebpSolid(8193, 8192, qRgba(40, 50, 60, 70));
}

void PictureFormatsTest::pixelLimitIsExact() {
    QFETCH(QByteArray, atLimit);
    QFETCH(QByteArray, beyond);
    // The limit is 2^26 = 67108864 pixels, as the refusal text says.
    static_assert(kMaxPicturePixels == 8192 * 8192);
    const PictureLoadResult loaded = LoadPictureData(atLimit);
    QVERIFY2(loaded.picture, qPrintable(loaded.error));
    QCOMPARE(loaded.picture->Width(), 8192);
    QCOMPARE(loaded.picture->Height(), 8192);
    const QImage& image = loaded.picture->Image();
    // The loaded pixel has the alpha dropped, so only the RGB of the written colour is compared.
    if (QString(QTest::currentDataTag()) == QLatin1String("WebP")) {
        QCOMPARE(image.pixel(8191, 8191), qRgb(40, 50, 60));
    } else { // each byte 0x0F: four black pixels, four white
        // x = 3 falls in the high four bits of a byte, which are 0 (black); x = 8191 is the lowest
        // bit of the last byte, which is 1 (white).
        QCOMPARE(image.pixel(3, 100), qRgb(0, 0, 0));
        QCOMPARE(image.pixel(8191, 8191), qRgb(255, 255, 255));
    }
    const PictureLoadResult refused = LoadPictureData(beyond);
    QVERIFY(!refused.picture);
    // The refusal names the exact limit.
    QVERIFY2(refused.error.contains(QLatin1String("pixels exceeds the limit of 67108864 pixels")),
             qPrintable(refused.error));
}

void PictureFormatsTest::fixturesAreTheVariantsTheyClaim() {
    // Guards the fixture tables: each file is what its name says, as its header tells.
    for (const PictureFixture& fixture : PngFixtures()) {
        const PngLayout png = HeaderOf(fixture.bytes).png;
        const std::string& name = fixture.name;
        // Tells whether the fixture's name holds `part` anywhere.
        const auto has = [&](const char* part) { return name.find(part) != std::string::npos; };
        QVERIFY2(png.interlaced == has("interlaced"), name.c_str());
        if (has("-16bit")) {
            QVERIFY2(png.bitDepth == 16, name.c_str());
        }
        if (has("palette")) {
            QVERIFY2(png.colourType == 3, name.c_str());
        }
        // Colour types 4 and 6 are the two with alpha.
        if (has("alpha") || has("rgba")) {
            QVERIFY2(png.colourType == 4 || png.colourType == 6, name.c_str());
        }
        if (has("transparent")) {
            // Only checks that the bytes "tRNS" occur somewhere in the file.
            QVERIFY2(fixture.bytes.contains("tRNS"), name.c_str());
        }
    }
    int tiled = 0;
    int planar = 0;
    int differenced = 0;
    for (const PictureFixture& fixture : TiffFixtures()) {
        const TiffLayout tiff = HeaderOf(fixture.bytes).tiff;
        const std::string& name = fixture.name;
        const auto has = [&](const char* part) { return name.find(part) != std::string::npos; };
        // Each layout flag must match its name part exactly, in both directions.
        QVERIFY2(tiff.tiled == has("tile"), name.c_str());
        QVERIFY2(tiff.planar == has("planar"), name.c_str());
        QVERIFY2((tiff.predictor == 2) == has("predictor"), name.c_str());
        QVERIFY2(tiff.bigEndian == has("big-endian"), name.c_str());
        QVERIFY2((tiff.compression == 5) == has("lzw"), name.c_str());
        QVERIFY2((tiff.compression == 8) == has("deflate"), name.c_str());
        QVERIFY2((tiff.compression == 32773) == has("packbits"), name.c_str());
        QVERIFY2((tiff.photometric == 0) == has("white-is-0"), name.c_str());
        QVERIFY2((tiff.photometric == 3) == has("palette"), name.c_str());
        tiled += tiff.tiled;
        planar += tiff.planar;
        differenced += tiff.predictor == 2;
    }
    // Minimum counts keep the table covering tiles, planar data and the predictor.
    QVERIFY(tiled >= 5 && planar >= 5 && differenced >= 10);
    for (const PictureFixture& fixture : WebpFixtures()) {
        const PictureHeader header = HeaderOf(fixture.bytes);
        const std::string& name = fixture.name;
        QVERIFY2(header.webp.animated == (name.find("animated") != std::string::npos),
                 name.c_str());
        // Only lossy files carry a chunk typed "VP8 " with its trailing space.
        const bool lossy = fixture.bytes.contains("VP8 ");
        QVERIFY2(lossy == (name.find("lossy") != std::string::npos), name.c_str());
    }
}

void PictureFormatsTest::otherImagesStillLoadAfterAPicture() {
    // Qt's limit on the size of an image is one for the whole program: loading a small picture
    // must not lower it under what other images need (the window's own, a screenshot).
    for (const char* name : {"webp-lossless", "tiff-grey-1bit", "png-grey-1bit"}) {
        // Small pictures of three formats are loaded first, so the save and load below follow
        // them.
        QVERIFY(LoadPictureData(Bytes(name)).picture);
    }
    // 2048 x 1024 pixels of 4 bytes each: 8 MiB.
    QImage large(2048, 1024, QImage::Format_RGB32); // 8 MiB
    large.fill(qRgb(1, 2, 3));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(large.save(&buffer, "PNG"));
    QImage back;
    // Reading the large image back through Qt shows that its size limit still allows it.
    QVERIFY(back.loadFromData(png, "PNG"));
    QCOMPARE(back.size(), large.size());
}

// Runs the slots without a GUI application object.
QTEST_GUILESS_MAIN(PictureFormatsTest)
#include "picture_formats_test.moc"
