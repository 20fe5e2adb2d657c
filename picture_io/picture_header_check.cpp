/*
 * Works out a picture file's format from its leading bytes and checks its headers against the
 * bytes actually present, before anything is decoded. CheckPictureData picks a checker by magic
 * bytes. The BMP, GIF and JPEG checkers here walk the file's structure with bounds-checked reads
 * and end in either Fail with a reason or Accept with a PictureHeader. That header carries the
 * layout the decoder needs. No state is kept between calls, and each checker reads only the span
 * it is given.
 */
#include "picture_header_check.h"

#include "header_check_support.h"

#include <algorithm>
#include <cstring>

namespace {

using namespace header_check;

// Builds the header handed to header_check::Accept; the default empty BmpLayout serves every
// format but BMP, and the GIF checker fills its layout into the result afterwards.
PictureHeaderCheck Accept(PictureFormat format, std::int64_t width, std::int64_t height,
                          const BmpLayout& bmp = {}) {
    PictureHeader header;
    header.format = format;
    header.width = width;
    header.height = height;
    header.bmp = bmp;
    return header_check::Accept(header);
}

// Walks RLE4/RLE8 commands until the end-of-bitmap escape or past the last row, so a file cut
// short anywhere in its commands is caught.
bool RleComplete(Bytes d, std::size_t pos, std::int64_t height, bool fourBit) {
    // Counts rows finished by end-of-line escapes and by delta moves; reaching the picture's
    // height counts as complete even without an end-of-bitmap escape.
    std::int64_t row = 0;
    while (pos + 2 <= d.size()) {
        const std::uint8_t count = d[pos];
        const std::uint8_t code = d[pos + 1];
        pos += 2;
        if (count != 0) {
            // An encoded run is just the count byte and the pixel byte already consumed, so there
            // is nothing further to skip.
            continue; // a run of `count` pixels
        }
        if (code == 0) { // end of line
            if (++row >= height) {
                return true;
            }
        } else if (code == 1) { // end of bitmap
            return true;
        } else if (code == 2) { // move right and down
            // A delta escape carries two more bytes, right then down; only the down byte changes
            // the row count.
            if (pos + 2 > d.size()) {
                return false;
            }
            row += d[pos + 1];
            pos += 2;
            if (row >= height) {
                return true;
            }
        } else { // `code` literal pixels, padded to a 16-bit boundary
            // Worked example: RLE4 with code 5 needs (5+1)/2 = 3 bytes, rounded up to 4; RLE8 with
            // code 3 needs 3 bytes, rounded up to 4.
            std::size_t bytes = fourBit ? (code + 1u) / 2u : code;
            bytes = (bytes + 1u) & ~std::size_t{1};
            if (pos + bytes > d.size()) {
                return false;
            }
            pos += bytes;
        }
    }
    // The commands ran out, or a lone trailing byte was left, before the end-of-bitmap escape or
    // the last row.
    return false;
}

// The fields of a BMP's file and info headers that decide where its parts lie.
struct BmpInfo {
    std::uint32_t offset = 0;     // of the pixel data, as the file header gives it
    std::uint32_t headerSize = 0; // of the info header: 12 (OS/2) or 40 and up
    std::int64_t width = 0;
    std::int64_t height = 0; // negative: top row first
    std::uint32_t bits = 0;
    std::uint32_t compression = 0;
    std::uint64_t colours = 0;   // palette entries
    std::uint64_t entrySize = 4; // bytes a palette entry
};

// Empty when the headers are there and `info` holds their fields; otherwise the reason.
std::string ReadBmpInfo(Bytes d, BmpInfo& info) {
    const std::size_t size = d.size();
    // 18 bytes cover the 14-byte file header plus the 4-byte info header size.
    if (size < 18) {
        return Truncated("BMP header");
    }
    info.offset = U32le(d, 10);
    info.headerSize = U32le(d, 14);
    // Sizes between 12 and 40 are refused, as are sizes read from a header too short to hold them.
    if (info.headerSize != 12 && info.headerSize < 40) {
        return "unsupported BMP header of " + std::to_string(info.headerSize) + " bytes";
    }
    // Widened to 64 bits so that a header size near 2^32 cannot wrap the sum.
    if (14 + std::uint64_t{info.headerSize} > size) {
        return Truncated("BMP header");
    }
    if (info.headerSize == 12) { // the old OS/2 header: 16-bit sizes, 3-byte palette entries
        info.width = U16le(d, 18);
        info.height = U16le(d, 20);
        info.bits = U16le(d, 24);
        // The 12-byte header has no used-colours field, so a palette of 2^bits entries is assumed
        // for 8 bits or fewer, and none above that.
        info.colours = info.bits <= 8 ? std::uint64_t{1} << info.bits : 0;
        info.entrySize = 3;
        return {};
    }
    info.width = I32le(d, 18);
    info.height = I32le(d, 22);
    info.bits = U16le(d, 28);
    info.compression = U32le(d, 30);
    // The colours-used field at byte 46; 0 means the full 2^bits palette. Above 8 bits `colours`
    // stays 0, so no palette is counted.
    const std::uint32_t used = U32le(d, 46);
    if (info.bits <= 8) {
        // The cap keeps paletteEntries at 256 or fewer, so the later cast to 32 bits cannot lose
        // anything.
        if (used > 256) {
            return "BMP palette claims " + std::to_string(used) + " colours";
        }
        info.colours = used != 0 ? used : std::uint64_t{1} << info.bits;
    }
    return {};
}

// Empty when the decoder reads this depth and compression; otherwise the reason.
std::string BmpVariantError(const BmpInfo& info) {
    const std::uint32_t bits = info.bits;
    const std::uint32_t compression = info.compression;
    // Only these pairs are read: uncompressed at the listed depths, RLE8 only at 8 bits, RLE4 only
    // at 4 bits, bit fields only at 16 or 32 bits.
    const bool known = (compression == 0 && (bits == 1 || bits == 4 || bits == 8 || bits == 16 ||
                                             bits == 24 || bits == 32)) ||
                       (compression == 1 && bits == 8) || (compression == 2 && bits == 4) ||
                       (compression == 3 && (bits == 16 || bits == 32));
    if (!known) {
        return "unsupported BMP variant (" + std::to_string(bits) +
               " bits per pixel, compression " + std::to_string(compression) + ")";
    }
    if ((compression == 1 || compression == 2) && info.height < 0) {
        return "unsupported BMP variant (top-down rows cannot be RLE-compressed)";
    }
    return {};
}

// The channel masks: read at `maskPos` for bit fields, implied by 16 and 32 bits without.
void SetBmpMasks(Bytes d, std::uint64_t maskPos, BmpLayout& layout) {
    // With bit fields the three masks are read from the file; otherwise 16 bits implies 5-5-5 and
    // 32 bits implies 8-8-8. Other depths leave the masks 0.
    if (layout.compression == 3) {
        layout.redMask = U32le(d, maskPos);
        layout.greenMask = U32le(d, maskPos + 4);
        layout.blueMask = U32le(d, maskPos + 8);
    } else if (layout.bits == 16) {
        layout.redMask = 0x7C00;
        layout.greenMask = 0x03E0;
        layout.blueMask = 0x001F;
    } else if (layout.bits == 32) {
        layout.redMask = 0xFF0000;
        layout.greenMask = 0x00FF00;
        layout.blueMask = 0x0000FF;
    }
}

// Empty when the pixel data from `layout.dataStart` is all there: RLE commands to their end,
// or every row with its padding; otherwise the reason.
std::string BmpDataError(Bytes d, const BmpLayout& layout, std::int64_t width, std::int64_t rows) {
    if (layout.compression == 1 || layout.compression == 2) {
        return RleComplete(d, layout.dataStart, rows, layout.compression == 2)
                   ? std::string()
                   : Truncated("BMP RLE data");
    }
    // Rows are padded to 4 bytes. Example: width 3 at 24 bits is 72 bits, (72+31)/32 = 3 words, so
    // 12 bytes.
    const std::uint64_t stride = (static_cast<std::uint64_t>(width) * layout.bits + 31) / 32 * 4;
    const std::uint64_t needed = stride * static_cast<std::uint64_t>(rows);
    // Cannot underflow: CheckBmp has already checked that both the offset and the end of the
    // headers lie within the file before dataStart is taken as the larger of the two.
    const std::uint64_t present = d.size() - layout.dataStart;
    if (needed > present) {
        return "truncated BMP pixel data: " + std::to_string(needed) + " bytes needed, " +
               std::to_string(present) + " present";
    }
    return {};
}

// The checks run in order: header fields, dimensions, variant, then masks and palette, offset and
// pixel data. Each later step relies on the bounds the earlier ones established.
PictureHeaderCheck CheckBmp(Bytes d) {
    const std::size_t size = d.size();
    BmpInfo info;
    if (std::string error = ReadBmpInfo(d, info); !error.empty()) {
        return Fail(error);
    }
    // The height is reported as a positive row count; the sign survives only as layout.topDown.
    const std::int64_t rows = info.height < 0 ? -info.height : info.height;
    if (std::string error = DimensionError("BMP", info.width, rows); !error.empty()) {
        return Fail(error);
    }
    if (std::string error = BmpVariantError(info); !error.empty()) {
        return Fail(error);
    }

    // Bit-field masks sit in headers of 52 bytes or more, after shorter ones.
    const std::uint64_t infoEnd = 14 + std::uint64_t{info.headerSize};
    // Example: a 40-byte header with compression 3 gives infoEnd 54 and 12 bytes of masks, so the
    // palette starts at 66. A 108-byte header gives infoEnd 122 and no extra masks, read at 54
    // inside the header.
    const std::uint64_t masks = (info.compression == 3 && info.headerSize < 52) ? 12 : 0;
    const std::uint64_t maskPos = info.headerSize < 52 ? infoEnd : 54;
    const std::uint64_t headersEnd = infoEnd + masks + info.colours * info.entrySize;
    if (headersEnd > size) {
        // Names the header when even the masks do not fit, and the palette otherwise.
        return Fail(Truncated(maskPos + masks > size ? "BMP header" : "BMP palette"));
    }
    BmpLayout layout;
    layout.bits = info.bits;
    layout.compression = info.compression;
    layout.topDown = info.height < 0;
    layout.paletteStart = infoEnd + masks;
    layout.paletteEntries = static_cast<std::uint32_t>(info.colours);
    layout.paletteEntrySize = static_cast<std::uint32_t>(info.entrySize);
    SetBmpMasks(d, maskPos, layout);
    if (info.offset > size) {
        return Fail("BMP pixel data offset " + std::to_string(info.offset) +
                    " lies beyond the end of the file (" + std::to_string(size) + " bytes)");
    }
    // The pixels start at the offset, or right after the palette when the offset points back
    // into the headers (as other readers take it).
    layout.dataStart = std::max<std::uint64_t>(info.offset, headersEnd);
    if (std::string error = BmpDataError(d, layout, info.width, rows); !error.empty()) {
        return Fail(error);
    }
    return Accept(PictureFormat::Bmp, info.width, rows, layout);
}

// Skips data sub-blocks up to and including the zero-length terminator.
bool SkipGifSubBlocks(Bytes d, std::size_t& pos) {
    for (;;) {
        if (pos >= d.size()) {
            return false;
        }
        const std::size_t length = d[pos++];
        if (length == 0) {
            return true;
        }
        pos += length;
        if (pos > d.size()) {
            return false;
        }
    }
}

PictureHeaderCheck CheckGif(Bytes d) {
    if (d.size() < 13) {
        return Fail(Truncated("GIF header"));
    }
    GifLayout layout;
    layout.screenWidth = U16le(d, 6);
    layout.screenHeight = U16le(d, 8);
    // Both values are 16-bit, so the product is at most about 4.3e9 and fits in 64 bits.
    if (layout.screenWidth * layout.screenHeight > kMaxPicturePixels) {
        return Fail(DimensionError("GIF", layout.screenWidth, layout.screenHeight));
    }
    const std::uint8_t flags = d[10];
    layout.background = d[11];
    std::size_t pos = 13;
    if ((flags & 0x80) != 0) {
        layout.globalTable = pos;
        // The 3-bit size field n gives 2^(n+1) colours: 0 gives 2 and 7 gives 256. A table running
        // past the end leaves pos at or beyond the size, which the loop reports.
        layout.globalColours = 2u << (flags & 7);
        pos += 3 * std::size_t{layout.globalColours};
    }
    // Only the first picture is decoded; blocks after it are not looked at.
    for (;;) {
        if (pos >= d.size()) {
            return Fail(Truncated("GIF (no picture before the end of the file)"));
        }
        const std::uint8_t introducer = d[pos++];
        if (introducer == 0x21) { // extension: label, then sub-blocks
            // Skips the label byte; SkipGifSubBlocks does its own bounds check.
            ++pos;
            if (!SkipGifSubBlocks(d, pos)) {
                return Fail(Truncated("GIF extension"));
            }
            continue;
        }
        if (introducer == 0x3B) {
            return Fail("the GIF file holds no picture");
        }
        if (introducer != 0x2C) {
            return Fail("corrupt GIF: unknown block at byte " + std::to_string(pos - 1));
        }
        // The descriptor's 9 bytes: left, top, width and height (16-bit each), then a flags byte.
        if (pos + 9 > d.size()) {
            return Fail(Truncated("GIF image descriptor"));
        }
        layout.left = U16le(d, pos);
        layout.top = U16le(d, pos + 2);
        layout.width = U16le(d, pos + 4);
        layout.height = U16le(d, pos + 6);
        const std::uint8_t imageFlags = d[pos + 8];
        layout.interlaced = (imageFlags & 0x40) != 0;
        pos += 9;
        if ((imageFlags & 0x80) != 0) {
            layout.localTable = pos;
            layout.localColours = 2u << (imageFlags & 7);
            pos += 3 * std::size_t{layout.localColours};
        }
        if (std::string error = DimensionError("GIF", layout.width, layout.height);
            !error.empty()) {
            return Fail(error);
        }
        // Also catches a local table that ran past the end of the data.
        if (pos >= d.size()) {
            return Fail(Truncated("GIF image data"));
        }
        layout.minimumCodeSize = d[pos++];
        if (layout.minimumCodeSize < 1 || layout.minimumCodeSize > 8) {
            return Fail("corrupt GIF: LZW minimum code size " +
                        std::to_string(layout.minimumCodeSize));
        }
        // The decoder starts from the first sub-block's length byte, just after the code size.
        layout.dataStart = pos;
        if (!SkipGifSubBlocks(d, pos)) {
            return Fail(Truncated("GIF image data"));
        }
        // The reported size is the logical screen when both screen dimensions are given, and
        // otherwise that of the first frame.
        const bool screenGiven = layout.screenWidth > 0 && layout.screenHeight > 0;
        PictureHeaderCheck check =
            Accept(PictureFormat::Gif, screenGiven ? layout.screenWidth : layout.width,
                   screenGiven ? layout.screenHeight : layout.height);
        check.header->gif = layout;
        return check;
    }
}

bool IsJpegFrameMarker(std::uint8_t marker) {
    // SOF markers: C0 to CF except C4 (Huffman tables), C8 (reserved) and CC (arithmetic
    // conditioning).
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

PictureHeaderCheck CheckJpeg(Bytes d) {
    const std::size_t size = d.size();
    // The magic check guarantees that the byte at 2 is 0xFF.
    std::size_t pos = 2; // after the start-of-image marker
    std::int64_t width = 0;
    std::int64_t height = 0;
    bool frame = false;
    std::int64_t scans = 0;
    for (;;) {
        if (pos >= size) {
            return Fail(Truncated("JPEG (no end-of-image marker)"));
        }
        if (d[pos] != 0xFF) {
            return Fail("corrupt JPEG: no marker at byte " + std::to_string(pos));
        }
        // Any run of 0xFF before the marker code is fill and is skipped.
        while (pos < size && d[pos] == 0xFF) {
            ++pos; // fill bytes
        }
        if (pos >= size) {
            return Fail(Truncated("JPEG (no end-of-image marker)"));
        }
        const std::uint8_t marker = d[pos++];
        // End of image is accepted only after at least one scan and no more than kMaxJpegScans.
        if (marker == 0xD9) {
            if (scans == 0) {
                return Fail("the JPEG file holds no picture data");
            }
            if (scans > kMaxJpegScans) {
                return Fail("JPEG of " + std::to_string(scans) + " scans exceeds the limit of " +
                            std::to_string(kMaxJpegScans) + " scans");
            }
            return Accept(PictureFormat::Jpeg, width, height);
        }
        // TEM and RST0 to RST7 stand alone, with no length field.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            continue; // markers without a length
        }
        // A stuffed zero outside entropy data, or a second start-of-image, is corrupt.
        if (marker == 0x00 || marker == 0xD8) {
            return Fail("corrupt JPEG: stray marker at byte " + std::to_string(pos - 2));
        }
        if (pos + 2 > size) {
            return Fail(Truncated("JPEG segment"));
        }
        // The big-endian length counts its own two bytes but not the marker, so pos + length is
        // the end of the segment.
        const std::size_t length = U16be(d, pos);
        if (length < 2) {
            return Fail("corrupt JPEG: segment length " + std::to_string(length));
        }
        if (pos + length > size) {
            return Fail(Truncated("JPEG segment"));
        }
        // Only the first frame header sets the size. Precision sits at pos+2, height at pos+3 and
        // width at pos+5, and a length of 8 covers them plus the component count.
        if (IsJpegFrameMarker(marker) && !frame) {
            if (length < 8) {
                return Fail("corrupt JPEG: short frame header");
            }
            height = U16be(d, pos + 3);
            width = U16be(d, pos + 5);
            if (std::string error = DimensionError("JPEG", width, height); !error.empty()) {
                return Fail(error);
            }
            frame = true;
        }
        pos += length;
        // Only a start-of-scan segment is followed by entropy-coded data.
        if (marker != 0xDA) {
            continue;
        }
        if (!frame) {
            return Fail("corrupt JPEG: picture data before the frame header");
        }
        ++scans;
        // Entropy-coded data runs to the next marker other than a stuffed 0xFF00 or a restart.
        for (;;) {
            // When pos has reached size, the search length is 0 and nothing is found, so the data
            // counts as truncated.
            const void* found = std::memchr(d.data() + pos, 0xFF, size - pos);
            if (found == nullptr) {
                return Fail(Truncated("JPEG picture data"));
            }
            pos = static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) - d.data());
            if (pos + 1 >= size) {
                return Fail(Truncated("JPEG picture data"));
            }
            const std::uint8_t next = d[pos + 1];
            // 0xFF00 is a stuffed byte and FFD0 to FFD7 are restarts inside the data, so both are
            // skipped. 0xFFFF moves on one byte so that the second 0xFF is examined. Anything else
            // leaves pos on the next marker for the outer loop.
            if (next == 0x00 || (next >= 0xD0 && next <= 0xD7)) {
                pos += 2;
            } else if (next == 0xFF) {
                ++pos;
            } else {
                break;
            }
        }
    }
}

bool StartsWith(Bytes d, const char* magic) {
    // The magic is a C string, so it ends at its first NUL and can contain none.
    const std::size_t length = std::strlen(magic);
    return d.size() >= length && std::memcmp(d.data(), magic, length) == 0;
}

} // namespace

PictureHeaderCheck CheckPictureData(Bytes data) {
    if (data.empty()) {
        return Fail("the file is empty");
    }
    if (StartsWith(data, "BM")) {
        return CheckBmp(data);
    }
    if (StartsWith(data, "GIF87a") || StartsWith(data, "GIF89a")) {
        return CheckGif(data);
    }
    if (StartsWith(data, "\xFF\xD8\xFF")) {
        return CheckJpeg(data);
    }
    if (StartsWith(data, "\x89PNG")) {
        return CheckPng(data);
    }
    if (StartsWith(data, "II") || StartsWith(data, "MM")) {
        if (data.size() < 4) {
            return Fail(Truncated("TIFF header"));
        }
        // The byte order comes from "II" or "MM"; 42 marks classic TIFF.
        const std::uint32_t magic = data[0] == 'I' ? U16le(data, 2) : U16be(data, 2);
        if (magic == 42 || magic == 43) { // 43: BigTIFF, refused by the check with its reason
            return CheckTiff(data);
        }
    }
    // RIFF data too short to show its form type goes to the WebP check so that the truncation is
    // reported; other RIFF forms fall through to kNotAPicture.
    if (StartsWith(data, "RIFF") &&
        (data.size() < 12 || std::memcmp(data.data() + 8, "WEBP", 4) == 0)) {
        return CheckWebp(data);
    }
    return Fail(kNotAPicture);
}

const char* PictureFormatName(PictureFormat format) {
    switch (format) {
    case PictureFormat::Bmp:
        return "BMP";
    case PictureFormat::Gif:
        return "GIF";
    case PictureFormat::Jpeg:
        return "JPEG";
    case PictureFormat::Png:
        return "PNG";
    case PictureFormat::Tiff:
        return "TIFF";
    case PictureFormat::Webp:
        return "WebP";
    }
    // Reached only for a value outside the enumerators.
    return "?";
}
