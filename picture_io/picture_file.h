#pragma once

#include "native_file.h"
#include "picture.h"
#include "pixel_buffer.h"

#include <QByteArray>
#include <QString>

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

// Saves the box's persistent image as a BMP file, replacing a regular file.
void SavePictureBox(const PictureBox& box, const QString& path);
