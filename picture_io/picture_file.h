#pragma once

#include "native_file.h"
#include "picture.h"
#include "pixel_buffer.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <string>
#include <vector>

// An uncompressed 24-bit BMP: 40-byte info header, bottom row first, 3780 pixels per metre.
// Throws std::runtime_error when the picture is empty or too large for a BMP file.
QByteArray EncodeBmp(const PixelBuffer& pixels);

// Saves the pixels as a BMP file at `path` (the system's bytes), atomically: see
// WriteFileAtomically for what happens to an existing entry and on failure.
void SaveBmpFile(const PixelBuffer& pixels, const std::string& path,
                 ExistingEntry existing = ExistingEntry::Replace, const StopRequested& stop = {});
void SaveBmpFile(const PixelBuffer& pixels, const QString& path);

// As SaveBmpFile, replacing a regular file, but a PNG file when the name ends in ".png" (any
// case).
void SavePictureFile(const PixelBuffer& pixels, const std::string& path,
                     const StopRequested& stop = {});
void SavePictureFile(const PixelBuffer& pixels, const QString& path);

// An 8-bit greyscale PNG of `width` x `height` bytes written as its rows come, handed to
// `write` in pieces of a quarter megabyte at most, so that several can be written side by side. The
// image data is stored without compression (the file is about the size of the bytes), so it is
// written in about the time of a copy. Throws std::runtime_error for an empty map, or more or
// fewer rows than the map has.
class GreyPngStream {
  public:
    GreyPngStream(std::int32_t width, std::int32_t height, ByteSink write);
    // `count` rows, top first, `width` bytes each.
    void AddRows(const std::uint8_t* rows, std::size_t count);
    // Ends the file once every row is added.
    void Finish();

  private:
    void Feed(const std::uint8_t* data, std::size_t size);
    void FlushChunk();

    std::size_t m_width;
    ByteSink m_write;
    std::vector<char> m_buffer;  // the chunk being filled: length and type, data, CRC
    std::size_t m_used = 0;      // data bytes in the chunk
    std::size_t m_blockLeft = 0; // bytes the current stored block still takes
    std::size_t m_rawLeft = 0;   // row bytes, filter bytes included, still to come
    unsigned long m_adler = 0;   // of the row bytes so far
};

// Saves the box's persistent image as a BMP file, replacing a regular file.
void SavePictureBox(const PictureBox& box, const QString& path);
