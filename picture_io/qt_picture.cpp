#include "qt_picture.h"

#include <new>
#include <vector>

namespace {

// Alpha must not change a colour: a premultiplied image is first brought back to straight
// colours, then alpha is dropped by reinterpreting ARGB32 as RGB32.
QImage OpaqueRgb32(const QImage& image) {
    if (image.format() == QImage::Format_RGB32) {
        return image;
    }
    QImage straight = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32
                                                                    : QImage::Format_RGB32);
    if (straight.format() == QImage::Format_ARGB32) {
        straight.reinterpretAsFormat(QImage::Format_RGB32);
        for (int y = 0; y < straight.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(straight.scanLine(y));
            for (int x = 0; x < straight.width(); ++x) {
                row[x] |= 0xFF000000u;
            }
        }
    }
    return straight;
}

} // namespace

QtPicture::QtPicture(const QImage& image)
    : m_image(image.isNull() ? QImage() : OpaqueRgb32(image)) {}

PixelBuffer QtPicture::ReadPixels() const { return PixelsFromImage(m_image); }

PixelBuffer PixelsFromImage(const QImage& image) {
    if (image.isNull()) {
        return PixelBuffer();
    }
    const QImage rgb = OpaqueRgb32(image);
    PixelBuffer pixels;
    pixels.width = rgb.width();
    pixels.height = rgb.height();
    // Row by row through a small buffer: the large one is written once, never cleared first.
    pixels.bytes.reserve(pixels.PixelCount() * 4);
    std::vector<std::uint32_t> row(static_cast<std::size_t>(rgb.width()));
    for (int y = 0; y < rgb.height(); ++y) {
        // QRgb in memory on a little-endian machine is B, G, R, A: the buffer's own order, with
        // the fourth byte 0.
        const auto* source = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (std::size_t x = 0; x < row.size(); ++x) {
            const QRgb colour = source[x];
            row[x] = static_cast<std::uint32_t>(qBlue(colour)) |
                     static_cast<std::uint32_t>(qGreen(colour)) << 8 |
                     static_cast<std::uint32_t>(qRed(colour)) << 16;
        }
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(row.data());
        pixels.bytes.insert(pixels.bytes.end(), bytes, bytes + 4 * row.size());
    }
    return pixels;
}

QImage ImageFromPixels(const PixelBuffer& pixels) {
    if (pixels.width <= 0 || pixels.height <= 0) {
        return QImage();
    }
    QImage image(pixels.width, pixels.height, QImage::Format_RGB32);
    if (image.isNull()) {
        throw std::bad_alloc();
    }
    for (int y = 0; y < pixels.height; ++y) {
        auto* target = reinterpret_cast<QRgb*>(image.scanLine(y));
        const std::uint8_t* source = pixels.Pixel(static_cast<std::size_t>(y) * pixels.width);
        for (int x = 0; x < pixels.width; ++x) {
            target[x] = qRgb(source[4 * x + 2], source[4 * x + 1], source[4 * x]);
        }
    }
    return image;
}
