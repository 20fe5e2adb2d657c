#pragma once

#include "picture.h"
#include "pixel_buffer.h"

#include <QByteArray>
#include <QString>

// An uncompressed 24-bit BMP: 40-byte info header, bottom row first, 3780 pixels per metre.
// Throws std::runtime_error when the picture is empty or too large for a BMP file.
QByteArray EncodeBmp(const PixelBuffer& pixels);

// Replaces the file at `path` with `bytes` as one step: the bytes go to a temporary file in the
// same folder, which is renamed over `path` only once complete. On failure the file at `path`
// is as it was, no temporary file is left, and std::runtime_error says "<path>: <reason>".
void WriteFileAtomically(const QString& path, const QByteArray& bytes);

// Saves the pixels as a BMP file, atomically, replacing an existing one.
void SaveBmpFile(const PixelBuffer& pixels, const QString& path);

// As SaveBmpFile, but a PNG file when the name ends in ".png" (any case).
void SavePictureFile(const PixelBuffer& pixels, const QString& path);

// Saves the box's persistent image as a BMP file.
void SavePictureBox(const PictureBox& box, const QString& path);
