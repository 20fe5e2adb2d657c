#include "tiff_decoder.h"

#include "spliced_bytes.h"
#include "stored_colours.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

using Bytes = std::span<const std::uint8_t>;

constexpr std::uint16_t kShort = 3;
constexpr std::uint16_t kLong = 4;
constexpr std::uint32_t kMinIsWhite = 0;
constexpr std::uint32_t kMinIsBlack = 1;
constexpr std::uint32_t kRgb = 2;
constexpr std::uint32_t kPalette = 3;

// Fields in the file's byte order.
class Writer {
  public:
    explicit Writer(bool bigEndian) : m_big(bigEndian) {}
    void U16(QByteArray& out, std::uint32_t value) const {
        const char high = static_cast<char>((value >> 8) & 0xFF);
        const char low = static_cast<char>(value & 0xFF);
        out.append(m_big ? high : low);
        out.append(m_big ? low : high);
    }
    void U32(QByteArray& out, std::uint32_t value) const {
        U16(out, m_big ? value >> 16 : value & 0xFFFF);
        U16(out, m_big ? value & 0xFFFF : value >> 16);
    }

  private:
    bool m_big;
};

// One entry of the directory handed to Qt: its values as bytes in the file's order, or where
// in the file they already lie.
struct Entry {
    std::uint16_t tag = 0;
    std::uint16_t type = 0;
    std::uint32_t count = 0;
    QByteArray values;
    std::uint32_t reference = 0; // used when `values` is empty
};

Entry Shorts(const Writer& w, std::uint16_t tag, std::uint32_t count, std::uint32_t value) {
    Entry entry{tag, kShort, count, {}, 0};
    for (std::uint32_t i = 0; i < count; ++i) {
        w.U16(entry.values, value);
    }
    return entry;
}

Entry Long(const Writer& w, std::uint16_t tag, std::uint32_t value) {
    Entry entry{tag, kLong, 1, {}, 0};
    w.U32(entry.values, value);
    return entry;
}

// `count` values of the file's strip or tile array from index `first`.
Entry Part(Bytes d, std::uint16_t tag, const TiffArray& array, std::uint64_t first,
           std::uint64_t count) {
    const std::uint64_t size = array.type == kShort ? 2 : 4;
    const std::uint64_t from = array.position + first * size;
    Entry entry{
        tag, static_cast<std::uint16_t>(array.type), static_cast<std::uint32_t>(count), {}, 0};
    if (count * size <= 4) {
        entry.values = QByteArray(reinterpret_cast<const char*>(d.data() + from),
                                  static_cast<qsizetype>(count * size));
    } else {
        entry.reference = static_cast<std::uint32_t>(from);
    }
    return entry;
}

// The directory, to be placed at offset `base`, with its longer values after it.
QByteArray Directory(const Writer& w, std::uint32_t base, std::vector<Entry> entries) {
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.tag < b.tag; });
    QByteArray out;
    QByteArray tail;
    const std::uint32_t tailStart = base + 2 + 12 * static_cast<std::uint32_t>(entries.size()) + 4;
    w.U16(out, static_cast<std::uint32_t>(entries.size()));
    for (const Entry& entry : entries) {
        w.U16(out, entry.tag);
        w.U16(out, entry.type);
        w.U32(out, entry.count);
        if (entry.values.isEmpty()) {
            w.U32(out, entry.reference);
        } else if (entry.values.size() <= 4) {
            out.append(entry.values.leftJustified(4, '\0'));
        } else {
            w.U32(out, tailStart + static_cast<std::uint32_t>(tail.size()));
            tail.append(entry.values);
            if (tail.size() % 2 != 0) {
                tail.append('\0');
            }
        }
    }
    w.U32(out, 0); // no further directory
    return out + tail;
}

// How the blocks of the picture are declared to Qt. Raw views declare grey that stores black as
// 0, which Qt copies out sample by sample: pictures of 1, 2 or 4 bits a sample as 1-bit grey
// `widthFactor` = bits times as wide, 8-bit pixels of several samples (without a predictor,
// whose differences run between a pixel's neighbours) as 8-bit grey as many times as wide.
// Other views go through libtiff's own mapping to 8-bit colour.
struct View {
    std::uint32_t photometric = kMinIsBlack; // or RGB
    std::uint32_t samples = 1;               // a pixel, as declared
    std::uint32_t bits = 8;                  // a sample, as declared
    std::uint32_t widthFactor = 1;           // declared pixels a stored pixel
    std::uint64_t plane = 0;                 // planar pictures: whose blocks
};

std::uint64_t Padded(std::int64_t size, std::uint32_t block, bool tiled) {
    return tiled ? std::max<std::uint64_t>(static_cast<std::uint64_t>(size), block)
                 : static_cast<std::uint64_t>(size);
}

QtDecoded ReadView(Bytes d, const PictureHeader& header, const View& view,
                   const LibraryMessageCapture& messages) {
    const TiffLayout& t = header.tiff;
    const Writer w(t.bigEndian);
    const std::uint64_t width = Padded(header.width, t.blockWidth, t.tiled) * view.widthFactor;
    const std::uint64_t height = Padded(header.height, t.blockHeight, t.tiled);
    const std::uint64_t first = view.plane * t.blocksPerPlane;
    std::vector<Entry> entries = {
        Long(w, 256, static_cast<std::uint32_t>(width)),
        Long(w, 257, static_cast<std::uint32_t>(height)),
        Shorts(w, 258, view.samples, view.bits),
        Shorts(w, 259, 1, t.compression),
        Shorts(w, 262, 1, view.photometric),
        Shorts(w, 277, 1, view.samples),
        Shorts(w, 284, 1, 1), // a plane's blocks are read as a picture of their own
        Part(d, t.tiled ? 324 : 273, t.offsets, first, t.blocksPerPlane),
        Part(d, t.tiled ? 325 : 279, t.byteCounts, first, t.blocksPerPlane),
    };
    if (t.tiled) {
        entries.push_back(Long(w, 322, t.blockWidth * view.widthFactor));
        entries.push_back(Long(w, 323, t.blockHeight));
    } else {
        entries.push_back(Long(w, 278, t.blockHeight));
    }
    if (t.predictor != 1) {
        entries.push_back(Shorts(w, 317, 1, t.predictor));
    }
    const std::uint32_t colourSamples = view.photometric == kRgb ? 3 : 1;
    if (view.samples > colourSamples) {
        entries.push_back(Shorts(w, 338, view.samples - colourSamples, 0)); // of no meaning
    }

    const std::uint32_t base = static_cast<std::uint32_t>((d.size() + 1) & ~std::size_t{1});
    QByteArray head(t.bigEndian ? QByteArray("MM\0\x2A", 4) : QByteArray("II\x2A\0", 4));
    w.U32(head, base);
    QByteArray directory(static_cast<qsizetype>(base - d.size()), '\0');
    directory.append(Directory(w, base, std::move(entries)));

    SplicedBytes device;
    device.AppendOwned(head);
    device.Append(d.subspan(8));
    device.AppendOwned(directory);
    device.OpenForReading();
    QtDecoded decoded = ReadWithQt(device, "tiff", "TIFF", messages);
    if (!decoded.image.isNull() && (static_cast<std::uint64_t>(decoded.image.width()) != width ||
                                    static_cast<std::uint64_t>(decoded.image.height()) != height)) {
        return {QImage(), QStringLiteral("cannot decode the TIFF picture: its reader gave %1 x %2 "
                                         "pixels")
                              .arg(decoded.image.width())
                              .arg(decoded.image.height())};
    }
    return decoded;
}

// The format Qt gives for a view, by how it reads it.
QImage::Format Expected(const View& view) {
    if (view.photometric == kRgb) {
        if (view.bits == 16) {
            return view.samples > 3 ? QImage::Format_RGBA64 : QImage::Format_RGBX64;
        }
        return view.samples > 3 ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    }
    if (view.samples > 1) {
        return QImage::Format_RGB32; // grey of several samples: libtiff's mapping
    }
    return view.bits == 1   ? QImage::Format_Mono
           : view.bits == 8 ? QImage::Format_Grayscale8
                            : QImage::Format_Grayscale16;
}

// The samples of a raw view: sample `c` of pixel `x` in a row, as stored.
class Samples {
  public:
    Samples(const QImage& image, std::uint32_t bits, std::uint32_t stride)
        : m_image(image), m_bits(bits), m_stride(stride) {}
    void Row(int y) { m_row = m_image.constScanLine(y); }
    std::uint32_t At(int x, std::uint32_t c = 0) const {
        switch (m_image.format()) {
        case QImage::Format_Mono: { // 1, 2 or 4 bits, most significant first
            const std::uint64_t bit = static_cast<std::uint64_t>(x) * m_bits;
            return (m_row[bit >> 3] >> (8 - m_bits - (bit & 7))) & ((1u << m_bits) - 1);
        }
        case QImage::Format_Grayscale8:
            return m_row[static_cast<std::size_t>(x) * m_stride + c];
        case QImage::Format_Grayscale16:
            return reinterpret_cast<const std::uint16_t*>(m_row)[x];
        default: // libtiff's mapping of 8-bit grey of several samples: the level as stored
            return qRed(reinterpret_cast<const QRgb*>(m_row)[x]);
        }
    }

  private:
    const QImage& m_image;
    std::uint32_t m_bits;
    std::uint32_t m_stride;
    const uchar* m_row = nullptr;
};

std::uint8_t GreyLevel(std::uint32_t sample, std::uint32_t bits) {
    if (bits == 16) {
        return EightBit(sample);
    }
    return static_cast<std::uint8_t>(sample * 255 / ((1u << bits) - 1));
}

// The colour of each sample value: grey levels (inverted when white is 0) or the colour map.
std::vector<QRgb> Colours(Bytes d, const TiffLayout& t) {
    const std::uint32_t count = 1u << t.bits;
    std::vector<QRgb> colours(count);
    for (std::uint32_t v = 0; v < count; ++v) {
        if (t.photometric == kPalette) {
            const auto entry = [&](std::uint32_t channel) {
                const std::size_t at = t.colourMap + 2 * (std::size_t{channel} * count + v);
                return t.bigEndian ? std::uint32_t{d[at]} << 8 | d[at + 1]
                                   : std::uint32_t{d[at + 1]} << 8 | d[at];
            };
            colours[v] = qRgb(EightBit(entry(0)), EightBit(entry(1)), EightBit(entry(2)));
        } else {
            const std::uint8_t level = GreyLevel(v, t.bits);
            const std::uint8_t shown = t.photometric == kMinIsWhite ? 255 - level : level;
            colours[v] = qRgb(shown, shown, shown);
        }
    }
    return colours;
}

// The view that reads plane `plane` (all of a chunky picture) sample by sample.
View RawView(const TiffLayout& t, std::uint64_t plane) {
    const std::uint32_t samples = t.planar ? 1 : t.samples;
    if (t.bits < 8) {
        return {kMinIsBlack, 1, 1, t.bits, plane};
    }
    if (samples == 1 || (t.bits == 8 && t.predictor == 1)) {
        return {kMinIsBlack, 1, t.bits, t.bits == 8 ? samples : 1, plane};
    }
    return {t.photometric == kRgb ? kRgb : kMinIsBlack, samples, t.bits, 1, plane};
}

QtDecoded Unexpected(const QImage& image) {
    return {QImage(), QStringLiteral("cannot decode the TIFF picture: its reader gave pixels of "
                                     "format %1")
                          .arg(static_cast<int>(image.format()))};
}

} // namespace

QtDecoded DecodeTiff(Bytes data, const PictureHeader& header,
                     const LibraryMessageCapture& messages) {
    const TiffLayout& t = header.tiff;
    const int width = static_cast<int>(header.width);
    const int height = static_cast<int>(header.height);
    const bool rgb = t.photometric == kRgb;
    const View first = RawView(t, 0);
    if (rgb && first.photometric == kRgb) { // chunky, 16 bits or differenced: Qt's colours
        const QtDecoded decoded = ReadView(data, header, first, messages);
        if (decoded.image.isNull()) {
            return decoded;
        }
        if (decoded.image.format() != Expected(first)) {
            return Unexpected(decoded.image);
        }
        const QImage colours = StoredColours(decoded.image.copy(0, 0, width, height));
        if (colours.isNull()) {
            return {QImage(), NoMemoryFor(width, height)};
        }
        return {colours, QString()};
    }

    QImage out(width, height, QImage::Format_RGB32);
    if (out.isNull()) {
        return {QImage(), NoMemoryFor(width, height)};
    }
    out.fill(qRgb(0, 0, 0));
    const std::vector<QRgb> colours = rgb ? std::vector<QRgb>() : Colours(data, t);
    // Planar RGB: one plane for each colour; otherwise all at once.
    const std::uint64_t planes = rgb && t.planar ? 3 : 1;
    for (std::uint64_t plane = 0; plane < planes; ++plane) {
        const View view = RawView(t, plane);
        const QtDecoded decoded = ReadView(data, header, view, messages);
        if (decoded.image.isNull()) {
            return decoded;
        }
        if (decoded.image.format() != Expected(view)) {
            return Unexpected(decoded.image);
        }
        Samples samples(decoded.image, t.bits, view.widthFactor);
        for (int y = 0; y < height; ++y) {
            samples.Row(y);
            auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
            for (int x = 0; x < width; ++x) {
                if (!rgb) {
                    line[x] = colours[samples.At(x)];
                } else if (t.planar) {
                    line[x] |= std::uint32_t{GreyLevel(samples.At(x), t.bits)}
                               << (16 - 8 * static_cast<int>(plane));
                } else {
                    line[x] = qRgb(samples.At(x, 0), samples.At(x, 1), samples.At(x, 2));
                }
            }
        }
    }
    return {out, QString()};
}
