/*
 * Converts between decoded QImages and the program's B, G, R, 0 pixel buffers, and wraps an image
 * as a picture object. The QtPicture constructor and PixelsFromImage both pass a non-null image
 * through OpaqueRgb32, so buffers are always filled from Format_RGB32. ImageFromPixels goes the
 * other way and lets qRgb supply the opaque alpha.
 */
#include "qt_picture.h"

#include <new>

namespace {

// Alpha must not change a colour: a premultiplied image is first brought back to straight
// colours, then alpha is dropped by reinterpreting ARGB32 as RGB32.
QImage OpaqueRgb32(const QImage& image) {
    // An image already in RGB32 is returned as is and shares its pixels.
    if (image.format() == QImage::Format_RGB32) {
        return image;
    }
    // Converting to ARGB32 rather than straight to RGB32 brings premultiplied colours back to
    // straight colours before alpha is dropped.
    QImage straight = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32
                                                                    : QImage::Format_RGB32);
    if (straight.format() == QImage::Format_ARGB32) {
        // Reinterpreting keeps the bytes, so the loop below must set the top byte to 0xFF, as
        // RGB32 requires.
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
    PixelBuffer pixels(rgb.width(), rgb.height());
    for (int y = 0; y < rgb.height(); ++y) {
        // QRgb in memory on a little-endian machine is B, G, R, A: the buffer's own order.
        const auto* source = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        // Pixel takes a pixel index, so each row starts at y times the width, multiplied in size_t
        // so a large picture cannot overflow int.
        std::uint8_t* target = pixels.Pixel(static_cast<std::size_t>(y) * rgb.width());
        for (int x = 0; x < rgb.width(); ++x) {
            const QRgb colour = source[x];
            target[4 * x] = static_cast<std::uint8_t>(qBlue(colour));
            target[4 * x + 1] = static_cast<std::uint8_t>(qGreen(colour));
            target[4 * x + 2] = static_cast<std::uint8_t>(qRed(colour));
            // Written as 0 whatever alpha byte the source held.
            target[4 * x + 3] = 0;
        }
    }
    return pixels;
}

QImage ImageFromPixels(const PixelBuffer& pixels) {
    if (pixels.width <= 0 || pixels.height <= 0) {
        return QImage();
    }
    QImage image(pixels.width, pixels.height, QImage::Format_RGB32);
    if (image.isNull()) {
        // A null image for a positive size means the allocation failed, so it is reported like any
        // other out-of-memory.
        throw std::bad_alloc();
    }
    for (int y = 0; y < pixels.height; ++y) {
        auto* target = reinterpret_cast<QRgb*>(image.scanLine(y));
        const std::uint8_t* source = pixels.Pixel(static_cast<std::size_t>(y) * pixels.width);
        for (int x = 0; x < pixels.width; ++x) {
            // Bytes 0, 1 and 2 are blue, green and red; byte 3 is ignored because qRgb sets alpha
            // to 0xFF.
            target[x] = qRgb(source[4 * x + 2], source[4 * x + 1], source[4 * x]);
        }
    }
    return image;
}
