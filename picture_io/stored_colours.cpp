/*
 * Turns any image from Qt's decoders into a Format_RGB32 image of the colours as stored, with
 * alpha forced opaque. For each format that Known accepts, StoredColours builds an opaque
 * 256-entry table once and converts pixel by pixel. Bit-packed and 8-bit indices use the table,
 * grey repeats its level across R, G and B, and 16-bit channels go through EightBit. Qt's
 * convertToFormat handles every other format.
 */
#include "stored_colours.h"

#include <vector>

namespace {

// The colour table with alpha dropped, 256 entries, black beyond the image's own.
std::vector<QRgb> OpaqueTable(const QImage& image) {
    // 256 entries cover every possible 1-bit or 8-bit index, so a lookup stays inside the table;
    // entries the image lacks stay black.
    std::vector<QRgb> table(256, qRgb(0, 0, 0));
    const QList<QRgb> given = image.colorTable();
    for (qsizetype i = 0; i < given.size() && i < 256; ++i) {
        // Setting the top byte makes the entry opaque without touching R, G or B.
        table[static_cast<std::size_t>(i)] = given[i] | 0xFF000000u;
    }
    return table;
}

QRgb Grey(std::uint32_t value) { return qRgb(value, value, value); }

bool Known(QImage::Format format) {
    switch (format) {
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
    case QImage::Format_Indexed8:
    case QImage::Format_Grayscale8:
    case QImage::Format_Grayscale16:
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
    case QImage::Format_RGBX64:
    case QImage::Format_RGBA64:
    case QImage::Format_RGBA64_Premultiplied:
        return true;
    default:
        return false;
    }
}

} // namespace

QImage StoredColours(const QImage& image) {
    if (image.isNull()) {
        return QImage();
    }
    const QImage::Format format = image.format();
    if (!Known(format)) {
        return image.convertToFormat(QImage::Format_RGB32);
    }
    const int width = image.width();
    const int height = image.height();
    QImage out(width, height, QImage::Format_RGB32);
    // A null result tells the caller that memory ran out.
    if (out.isNull()) {
        return QImage();
    }
    const std::vector<QRgb> table = OpaqueTable(image);
    for (int y = 0; y < height; ++y) {
        const uchar* in = image.constScanLine(y);
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        // The same row is viewed three ways; only the view that matches the format is read.
        const auto* in16 = reinterpret_cast<const std::uint16_t*>(in);
        const auto* in32 = reinterpret_cast<const QRgb*>(in);
        for (int x = 0; x < width; ++x) {
            switch (format) {
            case QImage::Format_Mono:
                // The leftmost pixel is in the most significant bit: pixel 10 is bit 7 - 2 = 5 of
                // byte 1.
                line[x] = table[(in[x >> 3] >> (7 - (x & 7))) & 1];
                break;
            case QImage::Format_MonoLSB:
                // The leftmost pixel is in the least significant bit: pixel 10 is bit 2 of byte 1.
                line[x] = table[(in[x >> 3] >> (x & 7)) & 1];
                break;
            case QImage::Format_Indexed8:
                line[x] = table[in[x]];
                break;
            case QImage::Format_Grayscale8:
                line[x] = Grey(in[x]);
                break;
            case QImage::Format_Grayscale16:
                // A sample of 32896 gives (32896 + 128) / 257 = 128.
                line[x] = Grey(EightBit(in16[x]));
                break;
            case QImage::Format_RGB32:
            case QImage::Format_ARGB32:
            case QImage::Format_ARGB32_Premultiplied:
                // The channels are kept as stored, whether premultiplied or not.
                line[x] = in32[x] | 0xFF000000u;
                break;
            case QImage::Format_RGBX64:
            case QImage::Format_RGBA64:
            case QImage::Format_RGBA64_Premultiplied: // R, G, B, A, 16 bits each
                // Each pixel has four 16-bit channels, so pixel x starts at 4x; the fourth
                // channel, alpha or padding, is ignored.
                line[x] = qRgb(EightBit(in16[4 * x]), EightBit(in16[4 * x + 1]),
                               EightBit(in16[4 * x + 2]));
                break;
            default:
                // Known has already sent every other format to Qt's conversion above.
                break;
            }
        }
    }
    return out;
}
