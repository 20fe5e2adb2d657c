/*
 * Fills a Format_RGB32 QImage from BMP bytes that CheckPictureData accepted. DecodeBmp chooses by
 * compression: codes 1 and 2 go to DecodeRle on a black-filled image, and everything else goes to
 * DecodeRows. Both look colours up through Palette, which pads the table to 256 black entries so
 * that any 8-bit index stays in bounds. DecodeRows also scales bit-field pixels through one
 * Channel per colour.
 */
#include "bmp_decoder.h"

#include <bit>
#include <vector>

namespace {

using Bytes = std::span<const std::uint8_t>;

// One bit-field channel: the bits of `mask`, scaled to 0..255 with rounding.
class Channel {
  public:
    // The shift is the count of the mask's trailing zeros, and m_max is the mask moved down by it;
    // mask 0x7C00 gives shift 10 and max 31. A zero mask gives max 0, and every value then reads
    // 0.
    explicit Channel(std::uint32_t mask)
        : m_mask(mask), m_shift(mask == 0 ? 0 : std::countr_zero(mask)),
          m_max(mask == 0 ? 0 : mask >> m_shift) {}

    int operator()(std::uint32_t pixel) const {
        if (m_max == 0) {
            return 0;
        }
        const std::uint64_t value = (pixel & m_mask) >> m_shift;
        // Rounds value * 255 / max to the nearest integer. With max 31, value 31 gives (7905 + 15)
        // / 31 = 255, and value 16 gives (4080 + 15) / 31 = 132.
        return static_cast<int>((value * 255 + m_max / 2) / m_max);
    }

  private:
    std::uint32_t m_mask;
    int m_shift;
    std::uint64_t m_max;
};

std::vector<QRgb> Palette(Bytes d, const BmpLayout& layout) {
    std::vector<QRgb> palette(256, qRgb(0, 0, 0));
    // Entries beyond 256 are ignored. Each entry holds its bytes as blue, green, red.
    for (std::uint32_t i = 0; i < layout.paletteEntries && i < 256; ++i) {
        const std::uint8_t* entry = d.data() + layout.paletteStart + i * layout.paletteEntrySize;
        palette[i] = qRgb(entry[2], entry[1], entry[0]);
    }
    return palette;
}

void DecodeRows(Bytes d, const BmpLayout& layout, QImage& image) {
    const int width = image.width();
    const int height = image.height();
    // Rows are padded to whole 4-byte words: width 5 at 24 bits is 120 bits, and (120 + 31) / 32 *
    // 4 = 16 bytes.
    const std::uint64_t stride = (static_cast<std::uint64_t>(width) * layout.bits + 31) / 32 * 4;
    const std::vector<QRgb> palette = Palette(d, layout);
    const Channel red(layout.redMask);
    const Channel green(layout.greenMask);
    const Channel blue(layout.blueMask);
    for (int row = 0; row < height; ++row) {
        const std::uint8_t* in = d.data() + layout.dataStart + row * stride;
        auto* out =
            reinterpret_cast<QRgb*>(image.scanLine(layout.topDown ? row : height - 1 - row));
        switch (layout.bits) {
        case 1:
        case 4:
        case 8: {
            const int perByte = 8 / static_cast<int>(layout.bits);
            const unsigned mask = (1u << layout.bits) - 1;
            for (int x = 0; x < width; ++x) {
                // Pixels are packed high bits first: at 4 bits, x = 0 takes shift 4 and x = 1
                // takes shift 0 of the same byte.
                const int shift = (perByte - 1 - x % perByte) * static_cast<int>(layout.bits);
                out[x] = palette[(in[x / perByte] >> shift) & mask];
            }
            break;
        }
        case 16:
            for (int x = 0; x < width; ++x) {
                const std::uint32_t pixel = in[2 * x] | in[2 * x + 1] << 8;
                out[x] = qRgb(red(pixel), green(pixel), blue(pixel));
            }
            break;
        case 24:
            for (int x = 0; x < width; ++x) {
                out[x] = qRgb(in[3 * x + 2], in[3 * x + 1], in[3 * x]);
            }
            break;
        case 32:
            for (int x = 0; x < width; ++x) {
                const std::uint8_t* p = in + 4 * x;
                const std::uint32_t pixel =
                    p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
                out[x] = qRgb(red(pixel), green(pixel), blue(pixel));
            }
            break;
        }
    }
}

// RLE commands as CheckPictureData walked them; rows run bottom up.
void DecodeRle(Bytes d, const BmpLayout& layout, QImage& image) {
    const std::int64_t width = image.width();
    const std::int64_t height = image.height();
    const bool fourBit = layout.compression == 2;
    const std::vector<QRgb> palette = Palette(d, layout);
    std::int64_t x = 0;
    std::int64_t row = 0;
    // put writes only inside the image but always advances x, so pixels past the right edge or
    // past a delta are skipped while the count goes on.
    auto put = [&](unsigned index) {
        if (x < width && row < height) {
            reinterpret_cast<QRgb*>(image.scanLine(static_cast<int>(height - 1 - row)))[x] =
                palette[index & 0xFF];
        }
        ++x;
    };
    std::size_t pos = layout.dataStart;
    while (pos + 2 <= d.size() && row < height) {
        const std::uint8_t count = d[pos];
        const std::uint8_t code = d[pos + 1];
        pos += 2;
        // A nonzero count is an encoded run. A zero count is an escape: code 0 ends the line, 1
        // ends the picture, 2 moves by the next two bytes, and higher codes are absolute runs of
        // that many indices.
        if (count != 0) {
            for (int i = 0; i < count; ++i) {
                put(fourBit ? (i % 2 == 0 ? code >> 4 : code & 0x0F) : code);
            }
        } else if (code == 0) {
            x = 0;
            ++row;
        } else if (code == 1) {
            break;
        } else if (code == 2) {
            if (pos + 2 > d.size()) {
                break;
            }
            x += d[pos];
            row += d[pos + 1];
            pos += 2;
        } else {
            std::size_t bytes = fourBit ? (code + 1u) / 2u : code;
            // Absolute data is padded to an even byte count: 5 indices in 4-bit mode take 3 bytes,
            // rounded up to 4.
            bytes = (bytes + 1u) & ~std::size_t{1};
            if (pos + bytes > d.size()) {
                break;
            }
            for (int i = 0; i < code; ++i) {
                put(fourBit ? (i % 2 == 0 ? d[pos + i / 2] >> 4 : d[pos + i / 2] & 0x0F)
                            : d[pos + i]);
            }
            pos += bytes;
        }
    }
}

} // namespace

QImage DecodeBmp(Bytes data, const PictureHeader& header) {
    QImage image(static_cast<int>(header.width), static_cast<int>(header.height),
                 QImage::Format_RGB32);
    if (image.isNull()) {
        return image;
    }
    const BmpLayout& layout = header.bmp;
    if (layout.compression == 1 || layout.compression == 2) {
        // The image is filled with black first because RLE data may leave pixels unwritten.
        image.fill(qRgb(0, 0, 0));
        DecodeRle(data, layout, image);
    } else {
        DecodeRows(data, layout, image);
    }
    return image;
}
