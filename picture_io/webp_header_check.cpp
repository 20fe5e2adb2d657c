// The WebP check: the RIFF container and its chunks inside the file, the picture's size from
// its bitstream header (lossy VP8 or lossless VP8L), for an extended file the canvas and, when
// animated, the first frame inside it.

#include "header_check_support.h"

#include <algorithm>

namespace header_check {
namespace {

// A chunk located by the offset of its four-character code, with the payload size read from its
// header. Whole counts the 8-byte header, the payload and one pad byte when the size is odd: size
// 5 gives 8 + 5 + 1 = 14, so Next lands on the following chunk's code. The 64-bit sums keep a size
// near 4 GiB from wrapping.
struct Chunk {
    std::uint64_t start = 0; // its four-character code
    std::uint32_t size = 0;  // of its payload
    std::uint64_t Payload() const { return start + 8; }
    std::uint64_t Whole() const { return 8 + std::uint64_t{size} + (size & 1); } // padded
    std::uint64_t Next() const { return start + Whole(); }
};

// Reads only the four code bytes at start; callers pass chunks that ReadChunk accepted, so these
// lie before end, and end is within the data.
bool Is(Bytes d, const Chunk& chunk, const char* code) {
    return d[chunk.start] == code[0] && d[chunk.start + 1] == code[1] &&
           d[chunk.start + 2] == code[2] && d[chunk.start + 3] == code[3];
}

// A printable form of the code for error messages: each byte outside 0x20..0x7E becomes '?'. Bytes
// from 0x80 up are negative as char, so they fail the first test too.
std::string Code(Bytes d, const Chunk& chunk) {
    std::string code;
    for (int i = 0; i < 4; ++i) {
        const char c = static_cast<char>(d[chunk.start + i]);
        code += (c >= 0x20 && c < 0x7F) ? c : '?';
    }
    return code;
}

// The chunk at `pos` inside [.., end), or why there is none.
std::string ReadChunk(Bytes d, std::uint64_t pos, std::uint64_t end, Chunk& chunk) {
    // The 8-byte header (code, then the little-endian payload size) must fit before end.
    if (pos + 8 > end) {
        return Truncated("WebP chunk header");
    }
    chunk.start = pos;
    chunk.size = U32le(d, pos + 4);
    // Only the payload must fit; the pad byte of an odd-sized chunk may lie past end, which is why
    // callers clip imageSize to end.
    if (chunk.Payload() + chunk.size > end) {
        return Truncated(("WebP chunk '" + Code(d, chunk) + "'").c_str());
    }
    return {};
}

// Empty when the VP8 or VP8L chunk holds a picture's header; its size goes to width, height.
std::string ReadBitstream(Bytes d, const Chunk& chunk, std::int64_t& width, std::int64_t& height) {
    const std::uint64_t p = chunk.Payload();
    // Lossless layout as read here: a signature byte, then 32 bits holding 14 bits of width - 1,
    // 14 bits of height - 1, one bit left unread, and a 3-bit version. Low 14 bits of 0x3FFF give
    // a width of 16384.
    if (Is(d, chunk, "VP8L")) {
        if (chunk.size < 5) {
            return Truncated("WebP lossless header");
        }
        if (d[p] != 0x2F) {
            return "corrupt WebP: no lossless signature";
        }
        const std::uint32_t fields = U32le(d, p + 1);
        width = (fields & 0x3FFF) + 1;
        height = ((fields >> 14) & 0x3FFF) + 1;
        if ((fields >> 29) != 0) {
            return "corrupt WebP: lossless version " + std::to_string(fields >> 29);
        }
        return {};
    }
    // Lossy layout: a 3-byte frame tag, a 3-byte start code and two 16-bit size fields, 10 bytes
    // in all. In the tag, bit 0 is clear for a key frame, bits 1 to 3 hold the profile, bit 4 says
    // "show", and bits 5 and up hold the first partition's size.
    if (chunk.size < 10) {
        return Truncated("WebP lossy header");
    }
    const std::uint32_t tag = U24le(d, p);
    if ((tag & 1) != 0) {
        return "corrupt WebP: the picture is not a key frame";
    }
    if (((tag >> 1) & 7) > 3) {
        return "corrupt WebP: VP8 profile " + std::to_string((tag >> 1) & 7);
    }
    if (((tag >> 4) & 1) == 0) {
        return "corrupt WebP: the picture is not to be shown";
    }
    if (d[p + 3] != 0x9D || d[p + 4] != 0x01 || d[p + 5] != 0x2A) {
        return "corrupt WebP: no VP8 start code";
    }
    // The top two bits of each field are masked away. A zero size is not refused here;
    // DimensionError or the comparison with the canvas catches it.
    width = U16le(d, p + 6) & 0x3FFF;
    height = U16le(d, p + 8) & 0x3FFF;
    const std::uint32_t partition = tag >> 5;
    // chunk.size is at least 10 here, so the subtraction cannot wrap; the first partition must fit
    // in the payload after the 10 header bytes.
    if (partition > chunk.size - 10) {
        return "truncated WebP: first partition of " + std::to_string(partition) + " bytes, " +
               std::to_string(chunk.size - 10) + " present";
    }
    return {};
}

// Empty when the ALPH chunk of a `width` x `height` lossy picture has a known header and,
// uncompressed, all its bytes.
std::string AlphaError(Bytes d, const Chunk& chunk, std::int64_t width, std::int64_t height) {
    // Header byte: bits 0 to 1 are the method (0 raw, 1 compressed), bits 2 to 3 the filter, bits
    // 4 to 5 the preprocessing (0 or 1), and bits 6 to 7 must be zero. 0x11 passes: method 1,
    // preprocessing 1.
    if (chunk.size < 1) {
        return Truncated("WebP alpha header");
    }
    const std::uint8_t h = d[chunk.Payload()];
    const std::uint32_t method = h & 3;
    if (method > 1 || ((h >> 4) & 3) > 1 || (h >> 6) != 0) { // filter: any of the four
        return "corrupt WebP: alpha header " + std::to_string(h);
    }
    // Raw alpha needs one byte per pixel after the header byte. The size is at least 1 here, so
    // size - 1 cannot wrap, and lossy sizes of 14 bits each keep the product small.
    if (method == 0 && chunk.size - 1 < static_cast<std::uint64_t>(width * height)) {
        return Truncated("WebP alpha data");
    }
    return {};
}

// The picture chunks among [pos, end): an optional ALPH, then VP8 or VP8L; other chunks (colour
// profile, metadata, unknown) are passed over. Empty when found and whole.
std::string FindPicture(Bytes d, std::uint64_t pos, std::uint64_t end, WebpLayout& layout,
                        std::int64_t& width, std::int64_t& height) {
    Chunk chunk;
    Chunk alpha;
    bool alphaSeen = false;
    // Next includes the pad byte; when that steps past end, the loop ends with "no picture".
    for (; pos < end; pos = chunk.Next()) {
        if (std::string error = ReadChunk(d, pos, end, chunk); !error.empty()) {
            return error;
        }
        // Only the first ALPH is kept; later ones fall through and are passed over like other
        // chunks.
        if (Is(d, chunk, "ALPH") && !alphaSeen) {
            alpha = chunk;
            alphaSeen = true;
        } else if (Is(d, chunk, "VP8 ") || Is(d, chunk, "VP8L")) {
            if (std::string error = ReadBitstream(d, chunk, width, height); !error.empty()) {
                return error;
            }
            layout.imageChunk = chunk.start;
            // Clipped because ReadChunk lets the pad byte lie past end.
            layout.imageSize = std::min(chunk.Whole(), end - chunk.start);
            // The ALPH chunk precedes this chunk, so its Whole, pad included, lies before end and
            // needs no clipping. An ALPH before a VP8L is ignored.
            if (alphaSeen && Is(d, chunk, "VP8 ")) { // lossless pictures carry their own alpha
                if (std::string error = AlphaError(d, alpha, width, height); !error.empty()) {
                    return error;
                }
                layout.alphaChunk = alpha.start;
                layout.alphaSize = alpha.Whole();
            }
            // Returns at the first bitstream chunk; chunks after it are never read.
            return {};
        }
    }
    return "the WebP file holds no picture";
}

std::string SizeMismatch(const char* what, std::int64_t width, std::int64_t height,
                         std::int64_t expectedWidth, std::int64_t expectedHeight) {
    return "corrupt WebP: a picture of " + Size(width, height) + " pixels in " + what + " of " +
           Size(expectedWidth, expectedHeight);
}

// An extended file: the canvas, and its still picture or first frame.
PictureHeaderCheck CheckExtended(Bytes d, const Chunk& vp8x, std::uint64_t end) {
    // VP8X payload: a flag byte, three reserved bytes, then 24-bit canvas width - 1 and height - 1
    // at offsets 4 and 7. A field of 0x0003FF gives 1024.
    if (vp8x.size < 10) {
        return Fail(Truncated("WebP extended header"));
    }
    const std::uint64_t p = vp8x.Payload();
    PictureHeader header;
    header.format = PictureFormat::Webp;
    header.width = std::int64_t{U24le(d, p + 4)} + 1;
    header.height = std::int64_t{U24le(d, p + 7)} + 1;
    if (std::string error = DimensionError("WebP", header.width, header.height); !error.empty()) {
        return Fail(error);
    }
    WebpLayout& layout = header.webp;
    layout.animated = (d[p] & 0x02) != 0;
    std::int64_t width = 0;
    std::int64_t height = 0;
    // A still extended picture must have exactly the canvas size.
    if (!layout.animated) {
        if (std::string error = FindPicture(d, vp8x.Next(), end, layout, width, height);
            !error.empty()) {
            return Fail(error);
        }
        if (width != header.width || height != header.height) {
            return Fail(SizeMismatch("a canvas", width, height, header.width, header.height));
        }
        layout.frameWidth = width;
        layout.frameHeight = height;
        return Accept(header);
    }
    bool backgroundSeen = false;
    Chunk chunk;
    // Walks the top-level chunks after VP8X. ANIM must come before the first ANMF, and any other
    // chunk is skipped.
    for (std::uint64_t pos = vp8x.Next(); pos < end; pos = chunk.Next()) {
        if (std::string error = ReadChunk(d, pos, end, chunk); !error.empty()) {
            return Fail(error);
        }
        if (Is(d, chunk, "ANIM")) {
            // The ANIM payload is the 4-byte background followed by a 2-byte loop count; the loop
            // count is not read.
            if (chunk.size < 6) {
                return Fail(Truncated("WebP animation header"));
            }
            layout.background = U32le(d, chunk.Payload()); // bytes B, G, R, A: a QRgb
            backgroundSeen = true;
            continue;
        }
        if (!Is(d, chunk, "ANMF")) {
            continue;
        }
        if (!backgroundSeen) {
            return Fail("corrupt WebP: an animation frame before the ANIM chunk");
        }
        if (chunk.size < 16) {
            return Fail(Truncated("WebP frame header"));
        }
        const std::uint64_t f = chunk.Payload();
        // The ANMF header holds 24-bit fields: X / 2, Y / 2, width - 1 and height - 1, then 4 more
        // bytes, 16 in all, that are not read here. An X field of 5 puts the frame at left 10.
        layout.left = std::int64_t{U24le(d, f)} * 2;
        layout.top = std::int64_t{U24le(d, f + 3)} * 2;
        layout.frameWidth = std::int64_t{U24le(d, f + 6)} + 1;
        layout.frameHeight = std::int64_t{U24le(d, f + 9)} + 1;
        // The frame must end inside the canvas. With a canvas 100 wide, left 10 and a width of 91,
        // the frame ends at 101 and is refused. The 24-bit fields cannot overflow int64.
        if (layout.left + layout.frameWidth > header.width ||
            layout.top + layout.frameHeight > header.height) {
            return Fail("corrupt WebP: the first frame (" +
                        Size(layout.frameWidth, layout.frameHeight) + " pixels at " +
                        std::to_string(layout.left) + ", " + std::to_string(layout.top) +
                        ") lies outside the canvas of " + Size(header.width, header.height));
        }
        // The frame's picture is searched only inside this ANMF payload, after its 16-byte header.
        if (std::string error =
                FindPicture(d, f + 16, chunk.Payload() + chunk.size, layout, width, height);
            !error.empty()) {
            return Fail(error);
        }
        if (width != layout.frameWidth || height != layout.frameHeight) {
            return Fail(
                SizeMismatch("a frame", width, height, layout.frameWidth, layout.frameHeight));
        }
        // Only the first ANMF is examined.
        return Accept(header);
    }
    return Fail("the WebP file holds no picture");
}

} // namespace

PictureHeaderCheck CheckWebp(Bytes d) {
    // Of the 12-byte file header, only the RIFF size at offset 4 is read here.
    if (d.size() < 12) {
        return Fail(Truncated("WebP header"));
    }
    const std::uint64_t riff = U32le(d, 4);
    // The RIFF size counts from offset 8 and must cover the 4-byte form type plus at least one
    // 8-byte chunk header.
    if (riff < 4 + 8) {
        return Fail("corrupt WebP: RIFF size " + std::to_string(riff));
    }
    // Bytes beyond end are ignored. A RIFF size of 26 gives end 34.
    const std::uint64_t end = 8 + riff;
    if (end > d.size()) {
        return Fail("truncated WebP: " + std::to_string(end) + " bytes needed, " +
                    std::to_string(d.size()) + " present");
    }
    Chunk first;
    if (std::string error = ReadChunk(d, 12, end, first); !error.empty()) {
        return Fail(error);
    }
    if (Is(d, first, "VP8X")) {
        return CheckExtended(d, first, end);
    }
    if (!Is(d, first, "VP8 ") && !Is(d, first, "VP8L")) {
        return Fail("corrupt WebP: unknown first chunk '" + Code(d, first) + "'");
    }
    PictureHeader header;
    header.format = PictureFormat::Webp;
    if (std::string error = ReadBitstream(d, first, header.width, header.height); !error.empty()) {
        return Fail(error);
    }
    // In a simple file the canvas is the bitstream's own size.
    if (std::string error = DimensionError("WebP", header.width, header.height); !error.empty()) {
        return Fail(error);
    }
    header.webp.frameWidth = header.width;
    header.webp.frameHeight = header.height;
    header.webp.imageChunk = first.start;
    header.webp.imageSize = std::min(first.Whole(), end - first.start);
    return Accept(header);
}

} // namespace header_check
