#pragma once

#include "native_file.h"
#include "picture.h"
#include "pixel_buffer.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <string>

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

// An 8-bit greyscale PNG of `width` x `height` bytes, top row first, handed to `write` in
// pieces of about a megabyte. The image data is stored without compression (the file is about
// the size of the bytes), so it is written in about the time of a copy. Throws
// std::runtime_error when the map is empty.
void WriteGreyPng(const std::uint8_t* grey, std::int32_t width, std::int32_t height,
                  const ByteSink& write);

// Saves WriteGreyPng's file at `path` atomically, replacing a regular file; throws
// std::runtime_error "<path>: <reason>".
void SaveGreyPngFile(const std::uint8_t* grey, std::int32_t width, std::int32_t height,
                     const std::string& path);

// Saves the box's persistent image as a BMP file, replacing a regular file.
void SavePictureBox(const PictureBox& box, const QString& path);
