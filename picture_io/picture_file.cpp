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

// Completes the chunk that starts at `at`, its `size` data bytes already in place after the
// type: length, type, then the CRC of type and data after them. Returns the end of the chunk.
char* CloseChunk(char* at, const char* type, std::size_t size) {
    PutBigEndian32(at, static_cast<std::uint32_t>(size));
    std::memcpy(at + 4, type, 4);
    const auto crc =
        ::crc32(0, reinterpret_cast<const Bytef*>(at + 4), static_cast<uInt>(size + 4));
    return PutBigEndian32(at + 8 + size, static_cast<std::uint32_t>(crc));
}

// Deflate's stored blocks hold at most this many bytes each.
constexpr std::size_t kStoredBlock = 65535;
// Stored blocks per image data chunk: about a megabyte, the most the writer holds at once.
constexpr std::size_t kBlocksPerChunk = 16;

} // namespace

void WriteGreyPng(const std::uint8_t* grey, std::int32_t width, std::int32_t height,
                  const ByteSink& write) {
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
    std::vector<char> buffer(12 + 2 + kBlocksPerChunk * (5 + kStoredBlock) + 4);

    char* at = buffer.data();
    std::memcpy(at, "\x89PNG\r\n\x1a\n", 8);
    char* header = at + 16;
    header = PutBigEndian32(header, static_cast<std::uint32_t>(width));
    header = PutBigEndian32(header, static_cast<std::uint32_t>(height));
    std::memcpy(header, "\x08\x00\x00\x00\x00", 5); // 8 bits, grey, deflate, filters, no interlace
    at = CloseChunk(at + 8, "IHDR", 13);
    write(buffer.data(), static_cast<std::size_t>(at - buffer.data()));

    std::size_t row = 0, column = 0; // where the raw data stands; column 0 is the filter byte
    uLong adler = ::adler32(0, nullptr, 0);
    for (std::size_t block = 0; block < blocks;) {
        char* data = buffer.data() + 8;
        char* put = data;
        if (block == 0) {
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
        if (block == blocks) {
            put = PutBigEndian32(put, static_cast<std::uint32_t>(adler));
        }
        char* end = CloseChunk(buffer.data(), "IDAT", static_cast<std::size_t>(put - data));
        write(buffer.data(), static_cast<std::size_t>(end - buffer.data()));
    }
    char* end = CloseChunk(buffer.data(), "IEND", 0);
    write(buffer.data(), static_cast<std::size_t>(end - buffer.data()));
}

void SaveGreyPngFile(const std::uint8_t* grey, std::int32_t width, std::int32_t height,
                     const std::string& path) {
    if (width <= 0 || height <= 0) {
        throw std::runtime_error(path + ": cannot encode an empty map as PNG");
    }
    WriteFileAtomically(path,
                        [&](const ByteSink& write) { WriteGreyPng(grey, width, height, write); });
}

void SavePictureBox(const PictureBox& box, const QString& path) {
    SaveBmpFile(box.ImagePixels(), path);
}
