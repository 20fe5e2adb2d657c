#pragma once

#include "picture.h"

#include <QImage>

// A picture object over a decoded image. Copies are independent: changing one never shows in
// another (QImage copies its pixels before a write).
class QtPicture final : public Picture {
  public:
    QtPicture() = default; // holds no picture: its "handle" is 0
    // Any format; kept as 32-bit RGB, alpha dropped (the stored colours are what count).
    explicit QtPicture(const QImage& image);

    // Fourth byte 0, as a device-independent read of a bitmap without alpha gives it.
    PixelBuffer ReadPixels() const override;

    bool IsEmpty() const { return m_image.isNull(); }
    int Width() const { return m_image.width(); }   // pixels
    int Height() const { return m_image.height(); } // pixels
    const QImage& Image() const { return m_image; } // Format_RGB32

  private:
    QImage m_image;
};

// The image's pixels as B, G, R, 0, top row first; colours as stored, whatever their alpha.
PixelBuffer PixelsFromImage(const QImage& image);

// A Format_RGB32 image of the buffer's pixels; the fourth byte becomes 0xFF, as Qt requires.
QImage ImageFromPixels(const PixelBuffer& pixels);
