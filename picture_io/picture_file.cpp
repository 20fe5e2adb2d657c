#include "picture_file.h"

#include "qt_picture.h"

#include <QBuffer>

#include <cctype>
#include <cstdint>
#include <limits>
#include <stdexcept>

namespace {

void Put16(QByteArray& out, std::size_t pos, std::uint32_t value) {
    out[static_cast<qsizetype>(pos)] = static_cast<char>(value & 0xFF);
    out[static_cast<qsizetype>(pos + 1)] = static_cast<char>((value >> 8) & 0xFF);
}

void Put32(QByteArray& out, std::size_t pos, std::uint32_t value) {
    Put16(out, pos, value & 0xFFFF);
    Put16(out, pos + 2, value >> 16);
}

} // namespace

QByteArray EncodeBmp(const PixelBuffer& pixels) {
    if (pixels.width <= 0 || pixels.height <= 0 || pixels.bytes.size() < pixels.PixelCount() * 4) {
        throw std::runtime_error("no picture to save");
    }
    constexpr std::uint64_t kHeaders = 14 + 40;
    const std::uint64_t stride = (static_cast<std::uint64_t>(pixels.width) * 3 + 3) / 4 * 4;
    const std::uint64_t imageBytes = stride * static_cast<std::uint64_t>(pixels.height);
    if (kHeaders + imageBytes > std::numeric_limits<std::uint32_t>::max() ||
        kHeaders + imageBytes > static_cast<std::uint64_t>(std::numeric_limits<qsizetype>::max())) {
        throw std::runtime_error("picture too large for a BMP file");
    }
    QByteArray out(static_cast<qsizetype>(kHeaders + imageBytes), '\0');
    out[0] = 'B';
    out[1] = 'M';
    Put32(out, 2, static_cast<std::uint32_t>(kHeaders + imageBytes));
    Put32(out, 10, kHeaders);
    Put32(out, 14, 40);
    Put32(out, 18, static_cast<std::uint32_t>(pixels.width));
    Put32(out, 22, static_cast<std::uint32_t>(pixels.height)); // positive: bottom row first
    Put16(out, 26, 1);                                         // planes
    Put16(out, 28, 24);                                        // bits per pixel
    Put32(out, 34, static_cast<std::uint32_t>(imageBytes));
    Put32(out, 38, 3780); // 96 dots per inch
    Put32(out, 42, 3780);
    char* data = out.data() + kHeaders;
    for (std::int32_t y = 0; y < pixels.height; ++y) {
        const std::uint8_t* source =
            pixels.Pixel(static_cast<std::size_t>(pixels.height - 1 - y) * pixels.width);
        char* row = data + static_cast<std::size_t>(y) * stride;
        for (std::int32_t x = 0; x < pixels.width; ++x) {
            row[3 * x] = static_cast<char>(source[4 * x]);         // blue
            row[3 * x + 1] = static_cast<char>(source[4 * x + 1]); // green
            row[3 * x + 2] = static_cast<char>(source[4 * x + 2]); // red
        }
    }
    return out;
}

namespace {

bool EndsWithPng(const std::string& path) {
    if (path.size() < 4) {
        return false;
    }
    std::string end = path.substr(path.size() - 4);
    for (char& c : end) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return end == ".png";
}

} // namespace

void SaveBmpFile(const PixelBuffer& pixels, const std::string& path, ExistingEntry existing,
                 const StopRequested& stop) {
    QByteArray bytes;
    try {
        bytes = EncodeBmp(pixels);
    } catch (const std::runtime_error& error) {
        throw std::runtime_error(path + ": " + error.what());
    }
    WriteFileAtomically(path, bytes, existing, stop);
}

void SaveBmpFile(const PixelBuffer& pixels, const QString& path) {
    SaveBmpFile(pixels, NativePath(path));
}

void SavePictureFile(const PixelBuffer& pixels, const std::string& path,
                     const StopRequested& stop) {
    if (!EndsWithPng(path)) {
        SaveBmpFile(pixels, path, ExistingEntry::Replace, stop);
        return;
    }
    const QImage image = ImageFromPixels(pixels);
    if (image.isNull()) {
        throw std::runtime_error(path + ": no picture to save");
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) {
        throw std::runtime_error(path + ": cannot encode the picture as PNG");
    }
    WriteFileAtomically(path, bytes, ExistingEntry::Replace, stop);
}

void SavePictureFile(const PixelBuffer& pixels, const QString& path) {
    SavePictureFile(pixels, NativePath(path));
}

void SavePictureBox(const PictureBox& box, const QString& path) {
    SaveBmpFile(box.ImagePixels(), path);
}
