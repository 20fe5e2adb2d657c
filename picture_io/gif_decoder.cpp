/*
 * Decodes the GIF image that CheckPictureData laid out into a Format_RGB32 QImage, first filled
 * with the global table's background colour. The frame's LZW data is joined out of its sub-blocks
 * and read by BitReader. Each code is expanded through the prefix, suffix and first tables, and
 * put paints each index where FrameRow places it. Decoding stops at the end code, when the data
 * runs out, at a code that is not yet defined, or once every frame pixel is drawn.
 */
#include "gif_decoder.h"

#include <array>
#include <vector>

namespace {

using Bytes = std::span<const std::uint8_t>;

constexpr int kMaxCodes = 4096; // 12-bit codes

std::vector<QRgb> ColourTable(Bytes d, std::uint64_t offset, std::uint32_t colours) {
    std::vector<QRgb> table;
    for (std::uint32_t i = 0; i < colours; ++i) {
        const std::uint8_t* entry = d.data() + offset + 3 * i;
        table.push_back(qRgb(entry[0], entry[1], entry[2]));
    }
    return table;
}

// The data sub-blocks joined, without their length bytes.
std::vector<std::uint8_t> JoinSubBlocks(Bytes d, std::size_t pos) {
    std::vector<std::uint8_t> joined;
    while (pos < d.size() && d[pos] != 0) {
        const std::size_t length = d[pos++];
        joined.insert(joined.end(), d.begin() + static_cast<std::ptrdiff_t>(pos),
                      d.begin() + static_cast<std::ptrdiff_t>(pos + length));
        pos += length;
    }
    return joined;
}

class BitReader {
  public:
    explicit BitReader(const std::vector<std::uint8_t>& bytes) : m_bytes(bytes) {}
    // -1 once the data runs out.
    int Read(int bits) {
        while (m_count < bits) {
            if (m_pos >= m_bytes.size()) {
                return -1;
            }
            // Codes are packed least significant bit first: each new byte goes above the bits
            // still held, and each read takes the low bits.
            m_buffer |= static_cast<std::uint32_t>(m_bytes[m_pos++]) << m_count;
            m_count += 8;
        }
        const int code = static_cast<int>(m_buffer & ((1u << bits) - 1));
        m_buffer >>= bits;
        m_count -= bits;
        return code;
    }

  private:
    const std::vector<std::uint8_t>& m_bytes;
    std::size_t m_pos = 0;
    std::uint32_t m_buffer = 0;
    int m_count = 0;
};

// The frame row that the n-th row of data fills.
std::int64_t FrameRow(std::int64_t n, std::int64_t height, bool interlaced) {
    if (!interlaced) {
        return n;
    }
    // Interlaced rows come in four passes: every 8th row from 0, every 8th from 4, every 4th from
    // 2, and every 2nd from 1. For height 10, data rows 0 and 1 fill frame rows 0 and 8, data row
    // 2 fills frame row 4, and data row 3 fills frame row 2.
    const std::int64_t starts[] = {0, 4, 2, 1};
    const std::int64_t steps[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass) {
        const std::int64_t rows =
            starts[pass] < height ? (height - starts[pass] + steps[pass] - 1) / steps[pass] : 0;
        if (n < rows) {
            return starts[pass] + n * steps[pass];
        }
        n -= rows;
    }
    return height; // more data than rows: dropped
}

} // namespace

QImage DecodeGif(Bytes d, const PictureHeader& header) {
    const GifLayout& gif = header.gif;
    QImage image(static_cast<int>(header.width), static_cast<int>(header.height),
                 QImage::Format_RGB32);
    if (image.isNull()) {
        return image;
    }
    const std::vector<QRgb> global = ColourTable(d, gif.globalTable, gif.globalColours);
    // A background index outside the global table gives black.
    image.fill(gif.background < global.size() ? global[gif.background] : qRgb(0, 0, 0));
    const std::vector<QRgb> table =
        gif.localColours != 0 ? ColourTable(d, gif.localTable, gif.localColours) : global;

    // Without a screen size the picture is the frame itself, drawn from its top left.
    const bool onScreen = gif.screenWidth > 0 && gif.screenHeight > 0;
    const std::int64_t left = onScreen ? gif.left : 0;
    const std::int64_t top = onScreen ? gif.top : 0;
    const std::int64_t total = gif.width * gif.height;
    std::int64_t drawn = 0;
    // put places the drawn-th frame pixel at left plus its column and at top plus FrameRow of its
    // row. Pixels outside the image are counted but not written, and indices beyond the table are
    // painted black.
    auto put = [&](int index) {
        const std::int64_t x = left + drawn % gif.width;
        const std::int64_t y = top + FrameRow(drawn / gif.width, gif.height, gif.interlaced);
        ++drawn;
        if (x < image.width() && y < image.height()) {
            reinterpret_cast<QRgb*>(image.scanLine(static_cast<int>(y)))[x] =
                static_cast<std::size_t>(index) < table.size()
                    ? table[static_cast<std::size_t>(index)]
                    : qRgb(0, 0, 0);
        }
    };

    const std::vector<std::uint8_t> data = JoinSubBlocks(d, gif.dataStart);
    BitReader reader(data);
    // With minimum code size 8, codes 0 to 255 are indices, 256 clears and 257 ends, so the first
    // new code is 258 and codes start 9 bits wide.
    const int clear = 1 << gif.minimumCodeSize;
    const int end = clear + 1;
    std::array<std::int16_t, kMaxCodes> prefix{};
    std::array<std::uint8_t, kMaxCodes> suffix{};
    std::array<std::uint8_t, kMaxCodes> first{}; // the first index of each code's string
    for (int code = 0; code < clear; ++code) {
        suffix[static_cast<std::size_t>(code)] = static_cast<std::uint8_t>(code);
        first[static_cast<std::size_t>(code)] = static_cast<std::uint8_t>(code);
    }
    std::array<std::uint8_t, kMaxCodes> string{};
    int codeSize = static_cast<int>(gif.minimumCodeSize) + 1;
    int next = end + 1;
    int previous = -1;
    while (drawn < total) {
        const int code = reader.Read(codeSize);
        if (code < 0 || code == end) {
            break;
        }
        // Clear resets the code width and forgets every code above end, so the next code must be a
        // plain index.
        if (code == clear) {
            codeSize = static_cast<int>(gif.minimumCodeSize) + 1;
            next = end + 1;
            previous = -1;
            continue;
        }
        if (previous < 0) {
            if (code > clear) {
                break; // a string code before any string: corrupt data ends the picture
            }
            put(code);
            previous = code;
            continue;
        }
        // A code beyond the next one to be made, or equal to it once the table is full, ends
        // decoding.
        if (code > next || (code == next && next >= kMaxCodes)) {
            break;
        }
        // Code `next` is not known yet: it is the previous string plus that string's first index.
        const bool unknown = code == next;
        const int known = unknown ? previous : code;
        int length = 0;
        // Walks from the code back through its prefixes to a plain index, collecting the suffixes
        // last first.
        for (int walk = known; walk >= 0;
             walk = walk < clear ? -1 : prefix[static_cast<std::size_t>(walk)]) {
            string[static_cast<std::size_t>(length++)] = suffix[static_cast<std::size_t>(walk)];
        }
        const std::uint8_t head = first[static_cast<std::size_t>(known)];
        // The new entry is the previous string plus the current string's first index. When next
        // reaches 2^codeSize the width grows, up to 12 bits, and at 4096 codes no more entries are
        // added.
        if (next < kMaxCodes) {
            prefix[static_cast<std::size_t>(next)] = static_cast<std::int16_t>(previous);
            suffix[static_cast<std::size_t>(next)] = head;
            first[static_cast<std::size_t>(next)] = first[static_cast<std::size_t>(previous)];
            ++next;
            if (next == (1 << codeSize) && codeSize < 12) {
                ++codeSize;
            }
        }
        for (int i = length - 1; i >= 0 && drawn < total; --i) {
            put(string[static_cast<std::size_t>(i)]);
        }
        // For a code not yet known, the previous string has been written, and its first index is
        // added: previous "ab" with code next gives "aba".
        if (unknown && drawn < total) {
            put(head);
        }
        previous = code;
    }
    return image;
}
