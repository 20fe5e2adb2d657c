/*
 * Turns a PixelBuffer into file bytes and puts them on disk without ever leaving a half-written
 * file. EncodeBmp builds a 24-bit BMP in memory, and SavePictureFile picks PNG by file name,
 * encoded through Qt, or BMP otherwise. Either way the bytes go through WriteFileAtomically, and
 * each failure surfaces as a std::runtime_error that starts with the path.
 */
#include "picture_file.h"

#include "qt_picture.h"

#include <QBuffer>
#include <QSaveFile>

#include <cstdint>
#include <limits>
#include <stdexcept>

namespace {

std::runtime_error FileError(const QString& path, const QString& reason) {
    return std::runtime_error((path + QStringLiteral(": ") + reason).toStdString());
}

// Little-endian, into bytes that are already there: EncodeBmp sizes `out` in full before any
// header field is written.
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
    // Source pixels take 4 bytes each, with bytes 0 to 2 copied as blue, green and red and the
    // fourth dropped.
    if (pixels.width <= 0 || pixels.height <= 0 || pixels.bytes.size() < pixels.PixelCount() * 4) {
        throw std::runtime_error("no picture to save");
    }
    constexpr std::uint64_t kHeaders = 14 + 40;
    // Each row of 3 bytes a pixel is padded to a multiple of 4: a width of 5 needs 15 bytes, so
    // the stride is 16.
    const std::uint64_t stride = (static_cast<std::uint64_t>(pixels.width) * 3 + 3) / 4 * 4;
    const std::uint64_t imageBytes = stride * static_cast<std::uint64_t>(pixels.height);
    // The file size goes into a 32-bit header field, and the buffer size must fit a qsizetype.
    if (kHeaders + imageBytes > std::numeric_limits<std::uint32_t>::max() ||
        kHeaders + imageBytes > static_cast<std::uint64_t>(std::numeric_limits<qsizetype>::max())) {
        throw std::runtime_error("picture too large for a BMP file");
    }
    QByteArray out(static_cast<qsizetype>(kHeaders + imageBytes), '\0');
    out[0] = 'B';
    out[1] = 'M';
    // Offset 2 is the file size, 10 the pixel data offset (54), 14 the info header size and 34 the
    // image size.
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
    // File row y takes source row height - 1 - y: with a height of 3, file row 0 takes source row
    // 2. The pad bytes keep the zeros from construction.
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

void WriteFileAtomically(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    file.setDirectWriteFallback(false); // never write in place, not even where renaming fails
    if (!file.open(QIODevice::WriteOnly)) {
        throw FileError(path, file.errorString());
    }
    // A small file stays in the write buffer until it is flushed, and commit() ignores a flush
    // that fails (a full disk): it would put the truncated file in place and report success.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        throw FileError(path, reason);
    }
    if (!file.commit()) { // removes the temporary file when it fails
        throw FileError(path, file.errorString());
    }
}

void SaveBmpFile(const PixelBuffer& pixels, const QString& path) {
    QByteArray bytes;
    try {
        // EncodeBmp's message has no path, so it is thrown again with the path in front.
        bytes = EncodeBmp(pixels);
    } catch (const std::runtime_error& error) {
        throw FileError(path, QString::fromUtf8(error.what()));
    }
    WriteFileAtomically(path, bytes);
}

void SavePictureFile(const PixelBuffer& pixels, const QString& path) {
    // Any name not ending in ".png", whatever its extension, is saved as BMP.
    if (!path.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive)) {
        SaveBmpFile(pixels, path);
        return;
    }
    const QImage image = ImageFromPixels(pixels);
    if (image.isNull()) {
        throw FileError(path, QStringLiteral("no picture to save"));
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // PNG is encoded in memory first, so a failed encoding never touches the file at `path`.
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) {
        throw FileError(path, QStringLiteral("cannot encode the picture as PNG"));
    }
    WriteFileAtomically(path, bytes);
}

void SavePictureBox(const PictureBox& box, const QString& path) {
    SaveBmpFile(box.ImagePixels(), path);
}
