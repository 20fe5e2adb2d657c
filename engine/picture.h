#pragma once

#include "pixel_buffer.h"

#include <string>

// A source picture as the engine sees it: a bitmap that can be read afresh any number of times.
// The platform implements it over its picture objects; tests and the CLI use MemoryPicture.
class Picture {
  public:
    virtual ~Picture() = default;
    // A new buffer holding the bitmap, W x H as the bitmap reports them.
    virtual PixelBuffer ReadPixels() const = 0;
};

// A picture box with a persistent image: what the box shows and what is saved from it.
class PictureBox {
  public:
    virtual ~PictureBox() = default;
    // Width and height in pixels, given in single precision as the platform takes them.
    virtual void SetSize(float width, float height) = 0;
    // The persistent image takes the buffer's pixels; the box is refreshed.
    virtual void ShowPixels(const PixelBuffer& pixels) = 0;
    // The same for a buffer its owner no longer needs: a box may keep the buffer itself.
    virtual void TakePixels(PixelBuffer&& pixels) { ShowPixels(pixels); }
    // A copy of the persistent image.
    virtual PixelBuffer ImagePixels() const = 0;
};

// Where layer files go: the program folder in the window, a chosen folder (or nowhere) in the CLI.
class LayerFolder {
  public:
    virtual ~LayerFolder() = default;
    // Saves the box's persistent image as a BMP file named `fileName` (such as "4711.BMP").
    // Never replaces an entry of that name. Throws std::runtime_error naming the file on failure.
    virtual void SaveLayer(const PictureBox& box, const std::string& fileName) = 0;
    // True when the folder already holds an entry of that name (an earlier run's layer, a file
    // of the user's): the engine then draws another name.
    virtual bool Holds(const std::string&) const { return false; }
    // False when every layer would be thrown away: the engine then skips building their pixels
    // (it still sizes the work box and draws the names).
    virtual bool KeepsLayers() const { return true; }
};

// An in-memory picture.
class MemoryPicture final : public Picture {
  public:
    explicit MemoryPicture(PixelBuffer pixels) : m_pixels(std::move(pixels)) {}
    PixelBuffer ReadPixels() const override { return m_pixels; }
    const PixelBuffer& Pixels() const { return m_pixels; }

  private:
    PixelBuffer m_pixels;
};

// An in-memory picture box: the persistent image is a buffer sized by SetSize. A blank image's
// pixels are only made when someone looks at them, so a box sized for layers nobody keeps costs
// no memory.
class MemoryPictureBox final : public PictureBox {
  public:
    void SetSize(float width, float height) override;
    void ShowPixels(const PixelBuffer& pixels) override;
    void TakePixels(PixelBuffer&& pixels) override;
    PixelBuffer ImagePixels() const override { return Image(); }
    const PixelBuffer& Image() const;
    // The persistent image, handed over; the box is left blank at its size.
    PixelBuffer TakeImage();
    int RefreshCount() const { return m_refreshes; }

  private:
    mutable PixelBuffer m_image;
    mutable bool m_blank = false; // the image is all 0 but its bytes are not made yet
    int m_refreshes = 0;
};

// Discards every layer: for callers that asked for none.
class DiscardLayers final : public LayerFolder {
  public:
    void SaveLayer(const PictureBox&, const std::string&) override {}
    bool KeepsLayers() const override { return false; }
};
