#include "picture.h"

#include <cmath>

PixelBuffer::PixelBuffer(std::int32_t w, std::int32_t h)
    : width(w), height(h), bytes(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4, 0) {
}

void MemoryPictureBox::SetSize(float width, float height) {
    // A box cannot hold a fraction of a pixel; the platform rounds its single-precision size.
    const auto w = static_cast<std::int32_t>(std::nearbyint(width));
    const auto h = static_cast<std::int32_t>(std::nearbyint(height));
    if (w != m_image.width || h != m_image.height) {
        m_image = PixelBuffer(w, h);
    }
}

void MemoryPictureBox::ShowPixels(const PixelBuffer& pixels) {
    m_image = pixels;
    ++m_refreshes;
}
