#include "picture_file.h"

#include "qt_picture.h"

#include <QBuffer>

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <vector>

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

namespace {

char* PutBigEndian32(char* at, std::uint32_t value) {
    at[0] = static_cast<char>(value >> 24);
    at[1] = static_cast<char>(value >> 16);
    at[2] = static_cast<char>(value >> 8);
    at[3] = static_cast<char>(value);
    return at + 4;
}

// Writes a chunk of `size` data bytes at `at`, its data already in place after the type:
// length, type, data, then the CRC of type and data. Returns the end of the chunk.
char* CloseChunk(char* at, const char* type, std::size_t size) {
    PutBigEndian32(at, static_cast<std::uint32_t>(size));
    std::memcpy(at + 4, type, 4);
    const auto crc =
        ::crc32(0, reinterpret_cast<const Bytef*>(at + 4), static_cast<uInt>(size + 4));
    return PutBigEndian32(at + 8 + size, static_cast<std::uint32_t>(crc));
}

// Deflate's stored blocks hold at most this many bytes each.
constexpr std::size_t kStoredBlock = 65535;
// Stored blocks per image data chunk: a chunk stays far below the format's 2^31 - 1 bytes.
constexpr std::size_t kBlocksPerChunk = 128;

} // namespace

QByteArray EncodeGreyPng(const std::uint8_t* grey, std::int32_t width, std::int32_t height) {
    if (width <= 0 || height <= 0) {
        throw std::runtime_error("cannot encode an empty map as PNG");
    }
    const auto w = static_cast<std::size_t>(width);
    const auto h = static_cast<std::size_t>(height);
    // The image data: a zlib stream of every row as filter type 0 (none) and the row's bytes, in
    // stored (uncompressed) deflate blocks, so that a map is written in about the time of a copy
    // where compressing it would take longer than the run that made it.
    const std::size_t raw = (w + 1) * h;
    const std::size_t blocks = (raw + kStoredBlock - 1) / kStoredBlock;
    const std::size_t chunks = (blocks + kBlocksPerChunk - 1) / kBlocksPerChunk;
    const std::size_t size = 8 + 25 + chunks * 12 + 2 + blocks * 5 + raw + 4 + 12;
    if (size > static_cast<std::size_t>(std::numeric_limits<qsizetype>::max() / 2)) {
        throw std::runtime_error("the map is too large for a PNG file");
    }
    QByteArray out(static_cast<qsizetype>(size), Qt::Uninitialized);
    char* at = out.data();
    std::memcpy(at, "\x89PNG\r\n\x1a\n", 8);
    at += 8;
    char* header = at + 8;
    header = PutBigEndian32(header, static_cast<std::uint32_t>(width));
    header = PutBigEndian32(header, static_cast<std::uint32_t>(height));
    std::memcpy(header, "\x08\x00\x00\x00\x00", 5); // 8 bits, grey, deflate, filters, no interlace
    at = CloseChunk(at, "IHDR", 13);

    // The stream's bytes go out row after row; `next` is the next byte of the raw data.
    std::size_t row = 0, column = 0; // column 0 is the filter byte
    uLong adler = ::adler32(0, nullptr, 0);
    std::size_t block = 0;
    for (std::size_t chunk = 0; chunk < chunks; ++chunk) {
        char* chunkStart = at;
        char* data = at + 8;
        char* put = data;
        if (chunk == 0) {
            *put++ = 0x78; // deflate, 32 KiB window
            *put++ = 0x01; // no dictionary, fastest level; 0x7801 is a multiple of 31
        }
        for (std::size_t b = 0; b < kBlocksPerChunk && block < blocks; ++b, ++block) {
            const std::size_t length = std::min(kStoredBlock, raw - block * kStoredBlock);
            *put++ = static_cast<char>(block + 1 == blocks ? 1 : 0); // last block flag, stored
            put[0] = static_cast<char>(length & 0xFF);
            put[1] = static_cast<char>(length >> 8);
            put[2] = static_cast<char>(~length & 0xFF);
            put[3] = static_cast<char>((~length >> 8) & 0xFF);
            put += 4;
            const char* blockStart = put;
            for (std::size_t left = length; left > 0;) {
                if (column == 0) {
                    *put++ = 0; // filter type: none
                    ++column;
                    --left;
                    continue;
                }
                const std::size_t take = std::min(left, w + 1 - column);
                std::memcpy(put, grey + row * w + (column - 1), take);
                put += take;
                left -= take;
                column += take;
                if (column == w + 1) {
                    column = 0;
                    ++row;
                }
            }
            adler = ::adler32(adler, reinterpret_cast<const Bytef*>(blockStart),
                              static_cast<uInt>(length));
        }
        if (chunk + 1 == chunks) {
            put = PutBigEndian32(put, static_cast<std::uint32_t>(adler));
        }
        at = CloseChunk(chunkStart, "IDAT", static_cast<std::size_t>(put - data));
    }
    at = CloseChunk(at, "IEND", 0);
    out.truncate(at - out.data());
    return out;
}

void SavePictureBox(const PictureBox& box, const QString& path) {
    SaveBmpFile(box.ImagePixels(), path);
}
