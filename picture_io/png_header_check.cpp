// The PNG check. Qt's PNG reader leaves libpng's fatal errors to libpng, which prints them on
// standard error before giving up; so everything libpng would stop at is found here first:
// the chunk structure it walks up to IEND, the CRC of every critical chunk, its size limits, a
// palette picture without its palette, and, by inflating the image data, a stream that ends
// before the last row, is corrupt before it, or holds a row with an unknown filter type.

#include "header_check_support.h"

#include <zlib.h>

#include <algorithm>
#include <array>

namespace header_check {
namespace {

constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// libpng's own limits, past which it stops with a fatal error: the length of any chunk but
// IDAT, and either side of the picture.
constexpr std::uint32_t kLibpngChunkLimit = 8000000;
constexpr std::int64_t kLibpngSideLimit = 1000000;
constexpr std::uint32_t kLargestLength = 0x7FFFFFFF; // chunk lengths are 31-bit

constexpr std::uint32_t ChunkType(const char (&name)[5]) {
    return static_cast<std::uint32_t>(name[0]) << 24 | static_cast<std::uint32_t>(name[1]) << 16 |
           static_cast<std::uint32_t>(name[2]) << 8 | static_cast<std::uint32_t>(name[3]);
}

constexpr std::uint32_t kIhdr = ChunkType("IHDR");
constexpr std::uint32_t kPlte = ChunkType("PLTE");
constexpr std::uint32_t kIdat = ChunkType("IDAT");
constexpr std::uint32_t kIend = ChunkType("IEND");

constexpr std::uint32_t kGrey = 0;
constexpr std::uint32_t kRgb = 2;
constexpr std::uint32_t kPalette = 3;
constexpr std::uint32_t kGreyAlpha = 4;
constexpr std::uint32_t kRgbAlpha = 6;

struct Chunk {
    std::size_t start = 0; // its length field
    std::uint32_t length = 0;
    std::uint32_t type = 0;
    std::size_t Data() const { return start + 8; }
    std::size_t End() const { return start + 12 + length; }
};

std::string Name(std::uint32_t type) {
    return {static_cast<char>(type >> 24), static_cast<char>(type >> 16),
            static_cast<char>(type >> 8), static_cast<char>(type)};
}

bool IsLetter(std::uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool IsCritical(std::uint32_t type) { return ((type >> 24) & 0x20) == 0; } // first letter upper

bool CrcRight(Bytes d, const Chunk& chunk) {
    const uLong crc = crc32(0L, d.data() + chunk.start + 4, static_cast<uInt>(chunk.length) + 4);
    return crc == U32be(d, chunk.Data() + chunk.length);
}

// The chunk at `pos`, or why there is none.
std::string ReadChunk(Bytes d, std::size_t pos, Chunk& chunk) {
    if (pos == d.size()) {
        return Truncated("PNG (no IEND chunk)");
    }
    if (pos + 8 > d.size()) {
        return Truncated("PNG chunk header");
    }
    chunk.start = pos;
    chunk.length = U32be(d, pos);
    chunk.type = U32be(d, pos + 4);
    if (chunk.length > kLargestLength) {
        return "corrupt PNG: chunk length " + std::to_string(chunk.length) + " at byte " +
               std::to_string(pos);
    }
    for (int i = 4; i < 8; ++i) {
        if (!IsLetter(d[pos + i])) {
            return "corrupt PNG: invalid chunk type at byte " + std::to_string(pos);
        }
    }
    if (chunk.End() > d.size()) {
        return Truncated(("PNG chunk '" + Name(chunk.type) + "'").c_str());
    }
    if (IsCritical(chunk.type) && !CrcRight(d, chunk)) {
        return "corrupt PNG: CRC error in the " + Name(chunk.type) + " chunk";
    }
    return {};
}

std::uint32_t Channels(std::uint32_t colourType) {
    switch (colourType) {
    case kRgb:
        return 3;
    case kGreyAlpha:
        return 2;
    case kRgbAlpha:
        return 4;
    default:
        return 1;
    }
}

bool KnownDepth(std::uint32_t colourType, std::uint32_t depth) {
    switch (colourType) {
    case kGrey:
        return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case kPalette:
        return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case kRgb:
    case kGreyAlpha:
    case kRgbAlpha:
        return depth == 8 || depth == 16;
    default:
        return false;
    }
}

// Empty when IHDR describes a picture libpng reads and the limit allows; `header` then holds it.
std::string ReadIhdr(Bytes d, const Chunk& chunk, PictureHeader& header) {
    if (chunk.type != kIhdr) {
        return "corrupt PNG: the first chunk is '" + Name(chunk.type) + "', not IHDR";
    }
    if (chunk.length != 13) {
        return "corrupt PNG: IHDR of " + std::to_string(chunk.length) + " bytes";
    }
    const std::size_t at = chunk.Data();
    header.width = U32be(d, at);
    header.height = U32be(d, at + 4);
    PngLayout& png = header.png;
    png.bitDepth = d[at + 8];
    png.colourType = d[at + 9];
    const std::uint32_t compression = d[at + 10];
    const std::uint32_t filter = d[at + 11];
    const std::uint32_t interlace = d[at + 12];
    if (std::string error = DimensionError("PNG", header.width, header.height); !error.empty()) {
        return error;
    }
    if (header.width > kLibpngSideLimit || header.height > kLibpngSideLimit) {
        return "unsupported PNG of " + Size(header.width, header.height) + " pixels (at most " +
               std::to_string(kLibpngSideLimit) + " a side)";
    }
    if (!KnownDepth(png.colourType, png.bitDepth)) {
        return "corrupt PNG: bit depth " + std::to_string(png.bitDepth) + " with colour type " +
               std::to_string(png.colourType);
    }
    if (compression != 0) {
        return "corrupt PNG: unknown compression method " + std::to_string(compression);
    }
    if (filter != 0) {
        return "corrupt PNG: unknown filter method " + std::to_string(filter);
    }
    if (interlace > 1) {
        return "corrupt PNG: unknown interlace method " + std::to_string(interlace);
    }
    png.interlaced = interlace == 1;
    return {};
}

// The longest IDAT chunk libpng takes: its bound on the compressed size of the whole picture,
// or its limit for other chunks when that is larger.
std::uint64_t IdatLimit(const PictureHeader& header) {
    const std::uint64_t width = static_cast<std::uint64_t>(header.width);
    const std::uint64_t height = static_cast<std::uint64_t>(header.height);
    std::uint64_t rowFactor =
        width * Channels(header.png.colourType) * (header.png.bitDepth > 8 ? 2 : 1) + 1 +
        (header.png.interlaced ? 6 : 0);
    std::uint64_t limit = height > 0xFFFFFFFFu / rowFactor ? kLargestLength : height * rowFactor;
    rowFactor = std::min<std::uint64_t>(rowFactor, 32566);
    limit += 6 + 5 * (limit / rowFactor + 1);
    limit = std::min<std::uint64_t>(limit, kLargestLength);
    return std::max<std::uint64_t>(limit, kLibpngChunkLimit);
}

// The rows of the image data, pass by pass (one pass unless interlaced): each a filter-type
// byte and the row's bytes. Passes of no pixels have no rows.
class RowWalk {
  public:
    explicit RowWalk(const PictureHeader& header)
        : m_width(static_cast<std::uint64_t>(header.width)),
          m_height(static_cast<std::uint64_t>(header.height)),
          m_bitsPerPixel(Channels(header.png.colourType) * header.png.bitDepth),
          m_pass(header.png.interlaced ? 0 : 7), m_last(header.png.interlaced ? 6 : 7) {
        for (std::uint32_t pass = m_pass; pass <= m_last; ++pass) {
            if (Columns(pass) > 0) { // a pass without columns has no rows
                m_total += Rows(pass);
                m_left += Rows(pass) * (1 + (Columns(pass) * m_bitsPerPixel + 7) / 8);
            }
        }
        nextPass();
    }

    bool Done() const { return m_pass > m_last; }
    std::uint64_t BytesLeft() const { return m_left; } // to the end of the last row
    std::uint64_t Row() const { return m_row; }        // rows passed, over all passes
    std::uint64_t Total() const { return m_total; }    // rows of all passes

    // Walks `n` bytes of inflated data; empty, or the reason when a row's filter type is not
    // one of the five.
    std::string Consume(const std::uint8_t* data, std::size_t n) {
        m_left -= std::min<std::uint64_t>(m_left, n);
        std::size_t i = 0;
        while (i < n && !Done()) {
            if (m_rowLeft == 0) { // a row starts with its filter type
                if (data[i] > 4) {
                    return "corrupt PNG image data: unknown filter type " +
                           std::to_string(data[i]) + " in row " + std::to_string(m_row);
                }
                ++i;
                m_rowLeft = m_rowBytes;
                continue;
            }
            const std::size_t step = static_cast<std::size_t>(
                std::min<std::uint64_t>(m_rowLeft, static_cast<std::uint64_t>(n - i)));
            i += step;
            m_rowLeft -= step;
            if (m_rowLeft == 0) {
                ++m_row;
                if (--m_rowsInPass == 0) {
                    ++m_pass;
                    nextPass();
                }
            }
        }
        return {};
    }

  private:
    // Adam7: pass p covers the pixels from (kX[p], kY[p]) in steps of (kDx[p], kDy[p]); pass 7
    // stands for the whole picture when it is not interlaced.
    static constexpr std::array<std::uint64_t, 8> kX{0, 4, 0, 2, 0, 1, 0, 0};
    static constexpr std::array<std::uint64_t, 8> kY{0, 0, 4, 0, 2, 0, 1, 0};
    static constexpr std::array<std::uint64_t, 8> kDx{8, 8, 4, 4, 2, 2, 1, 1};
    static constexpr std::array<std::uint64_t, 8> kDy{8, 8, 8, 4, 4, 2, 2, 1};

    std::uint64_t Columns(std::uint32_t pass) const {
        return m_width > kX[pass] ? (m_width - kX[pass] + kDx[pass] - 1) / kDx[pass] : 0;
    }

    std::uint64_t Rows(std::uint32_t pass) const {
        return m_height > kY[pass] ? (m_height - kY[pass] + kDy[pass] - 1) / kDy[pass] : 0;
    }

    // From m_pass on, the first pass with pixels.
    void nextPass() {
        for (; m_pass <= m_last; ++m_pass) {
            const std::uint64_t columns = Columns(m_pass);
            const std::uint64_t rows = Rows(m_pass);
            if (columns > 0 && rows > 0) {
                m_rowBytes = (columns * m_bitsPerPixel + 7) / 8;
                m_rowsInPass = rows;
                m_rowLeft = 0;
                return;
            }
        }
    }

    std::uint64_t m_width;
    std::uint64_t m_height;
    std::uint64_t m_bitsPerPixel;
    std::uint32_t m_pass;
    std::uint32_t m_last;
    std::uint64_t m_rowBytes = 0;
    std::uint64_t m_rowsInPass = 0;
    std::uint64_t m_rowLeft = 0; // of the current row still to come; 0: a filter type next
    std::uint64_t m_left = 0;    // bytes of all rows still to come
    std::uint64_t m_row = 0;
    std::uint64_t m_total = 0;
};

// Inflated bytes after the last row that are still looked at: libpng inflates whatever follows
// to the end of the stream, a kilobyte at a time; encoders write none.
constexpr std::uint64_t kMostAfterRows = std::uint64_t{1} << 20;

// Empty when the image data of the IDAT chunks from `first` on (consecutive ones only, as
// libpng reads them) inflates to every row with known filter types, and then to the end of the
// stream; otherwise the reason.
//
// libpng inflates row by row, and zlib goes on past the last byte of the last row as far as its
// input allows, to the end-of-block code and the checksum: an error there is as fatal as one
// before, so the data is inflated here with no more room than to the end of the last row too.
// After that call libpng inflates on to the end of the stream: errors (a wrong checksum) only
// make it warn, but running out of IDAT chunks first is fatal.
std::string ImageDataError(Bytes d, std::size_t first, const PictureHeader& header) {
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) {
        return "not enough memory to check the PNG image data";
    }
    RowWalk rows(header);
    std::array<std::uint8_t, 1 << 15> out{};
    std::uint64_t afterRows = 0;
    std::string error;
    bool ended = false;
    Chunk chunk;
    for (std::size_t pos = first;
         !ended && error.empty() && ReadChunk(d, pos, chunk).empty() && chunk.type == kIdat;
         pos = chunk.End()) {
        stream.next_in = const_cast<Bytef*>(d.data() + chunk.Data());
        stream.avail_in = chunk.length;
        while (stream.avail_in > 0 && !ended && error.empty()) {
            const bool rowsDone = rows.Done();
            const auto room = static_cast<uInt>(
                rowsDone ? out.size() : std::min<std::uint64_t>(out.size(), rows.BytesLeft()));
            stream.next_out = out.data();
            stream.avail_out = room;
            const int result = inflate(&stream, Z_NO_FLUSH);
            const std::size_t produced = room - stream.avail_out;
            if (!rowsDone) {
                error = rows.Consume(out.data(), produced);
            } else if ((afterRows += produced) > kMostAfterRows) {
                error = "corrupt PNG image data: more than " + std::to_string(kMostAfterRows) +
                        " bytes after the last row";
            }
            if (result == Z_STREAM_END) {
                ended = true;
            } else if (result != Z_OK && result != Z_BUF_ERROR) {
                if (rowsDone) {
                    ended = true; // after the call that ended the last row libpng only warns
                } else if (error.empty()) {
                    error = std::string("corrupt PNG image data: ") +
                            (stream.msg != nullptr ? stream.msg : "inflate failed");
                }
            }
        }
    }
    inflateEnd(&stream);
    if (!error.empty()) {
        return error;
    }
    if (!rows.Done()) {
        return "truncated PNG image data (" + std::to_string(rows.Row()) + " of " +
               std::to_string(rows.Total()) + " rows)";
    }
    if (!ended) {
        return "truncated PNG image data (the compressed stream does not end)";
    }
    return {};
}

} // namespace

PictureHeaderCheck CheckPng(Bytes d) {
    if (d.size() < sizeof kSignature) {
        return Fail(Truncated("PNG signature"));
    }
    if (!std::equal(std::begin(kSignature), std::end(kSignature), d.begin())) {
        return Fail("corrupt PNG signature (line ends changed in transfer?)");
    }
    PictureHeader header;
    header.format = PictureFormat::Png;
    Chunk chunk;
    if (std::string error = ReadChunk(d, sizeof kSignature, chunk); !error.empty()) {
        return Fail(error);
    }
    if (std::string error = ReadIhdr(d, chunk, header); !error.empty()) {
        return Fail(error);
    }
    const bool palette = header.png.colourType == kPalette;
    const std::uint64_t idatLimit = IdatLimit(header);
    bool paletteSeen = false;
    std::size_t firstIdat = 0;
    for (std::size_t pos = chunk.End();; pos = chunk.End()) {
        if (std::string error = ReadChunk(d, pos, chunk); !error.empty()) {
            return Fail(error);
        }
        const std::uint64_t limit = chunk.type == kIdat ? idatLimit : kLibpngChunkLimit;
        if (chunk.length > limit) {
            return Fail("unsupported PNG: chunk '" + Name(chunk.type) + "' of " +
                        std::to_string(chunk.length) + " bytes (at most " + std::to_string(limit) +
                        ")");
        }
        if (chunk.type == kIend) {
            break;
        }
        if (chunk.type == kIhdr) {
            return Fail("corrupt PNG: a second IHDR chunk");
        }
        if (chunk.type == kPlte) {
            if (paletteSeen) {
                return Fail("corrupt PNG: a second PLTE chunk");
            }
            paletteSeen = true;
            if (palette && (chunk.length == 0 || chunk.length % 3 != 0 || chunk.length > 768)) {
                return Fail("corrupt PNG: palette of " + std::to_string(chunk.length) + " bytes");
            }
        } else if (chunk.type == kIdat) {
            if (palette && !paletteSeen) {
                return Fail("the palette PNG has no palette (no PLTE chunk before its image data)");
            }
            if (firstIdat == 0) {
                firstIdat = chunk.start;
            }
        } else if (IsCritical(chunk.type)) {
            return Fail("unsupported PNG: unknown critical chunk '" + Name(chunk.type) + "'");
        }
    }
    if (firstIdat == 0) {
        return Fail("the PNG file holds no image data");
    }
    if (std::string error = ImageDataError(d, firstIdat, header); !error.empty()) {
        return Fail(error);
    }
    return Accept(header);
}

} // namespace header_check
