/*
 * Implements the in-memory bitmap and picture box. A resize leaves the box blank without
 * allocating; Image makes the zero bytes only when the image is first read, and ImagePixels and
 * TakeImage both go through Image.
 */
#include "picture.h"

#include <cmath>
#include <utility>

PixelBuffer::PixelBuffer(std::int32_t w, std::int32_t h)
    : width(w), height(h), bytes(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4, 0) {
}

void MemoryPictureBox::SetSize(float width, float height) {
    // A box cannot hold a fraction of a pixel; the platform rounds its single-precision size.
    const auto w = static_cast<std::int32_t>(std::nearbyint(width));
    const auto h = static_cast<std::int32_t>(std::nearbyint(height));
    // Only a change of size clears the image; calling SetSize again with the same size keeps what
    // the box shows.
    if (w != m_image.width || h != m_image.height) {
        m_image = PixelBuffer();
        m_image.width = w;
        m_image.height = h;
        m_blank = true;
    }
}

void MemoryPictureBox::ShowPixels(const PixelBuffer& pixels) {
    m_image = pixels;
    m_blank = false;
    ++m_refreshes;
}

void MemoryPictureBox::TakePixels(PixelBuffer&& pixels) {
    m_image = std::move(pixels);
    m_blank = false;
    ++m_refreshes;
}

const PixelBuffer& MemoryPictureBox::Image() const {
    if (m_blank) {
        // The bytes are allocated here, on the first look. m_image and m_blank are mutable so that
        // a const reader can do this.
        m_image = PixelBuffer(m_image.width, m_image.height);
        m_blank = false;
    }
    return m_image;
}

PixelBuffer MemoryPictureBox::TakeImage() {
    // Image() first builds any blank image, so the caller always gets W x H x 4 bytes. The box
    // itself is not const here, so the cast is harmless.
    PixelBuffer image = std::move(const_cast<PixelBuffer&>(Image()));
    // After the move the box holds no bytes but keeps its size, blank exactly as after SetSize.
    m_image = PixelBuffer();
    m_image.width = image.width;
    m_image.height = image.height;
    m_blank = true;
    return image;
}
