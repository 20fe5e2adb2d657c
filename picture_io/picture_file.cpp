/*
 * Turns a PixelBuffer into a file: EncodeBmp builds a 24-bit bottom-up BMP in memory, SaveBmpFile
 * writes it through WriteFileAtomically, and SavePictureFile uses Qt's PNG encoder only for paths
 * ending in ".png". GreyPngStream writes an 8-bit grey PNG in pieces to a ByteSink: the
 * constructor sends the signature and IHDR and opens the zlib stream, AddRows passes each row with
 * its filter byte to Feed, which packs stored deflate blocks into IDAT chunks, and Finish appends
 * the Adler-32 and IEND. The calls must go constructor, AddRows for exactly the map's height in
 * rows, then Finish.
 */
#include "picture_file.h"

#include "qt_picture.h"

#include <QBuffer>

#include <zlib.h>

#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <vector>

namespace {

// Writes the low 16 bits little-endian; pos and pos + 1 must already lie inside `out`, which
// EncodeBmp sizes before any Put.
void Put16(QByteArray& out, std::size_t pos, std::uint32_t value) {
    out[static_cast<qsizetype>(pos)] = static_cast<char>(value & 0xFF);
    out[static_cast<qsizetype>(pos + 1)] = static_cast<char>((value >> 8) & 0xFF);
}

void Put32(QByteArray& out, std::size_t pos, std::uint32_t value) {
    Put16(out, pos, value & 0xFFFF);
    Put16(out, pos + 2, value >> 16);
}

} // namespace

// Four bytes per source pixel are read; a buffer holding fewer than width x height x 4 is refused
// rather than read past.
QByteArray EncodeBmp(const PixelBuffer& pixels) {
    if (pixels.width <= 0 || pixels.height <= 0 || pixels.bytes.size() < pixels.PixelCount() * 4) {
        throw std::runtime_error("no picture to save");
    }
    constexpr std::uint64_t kHeaders = 14 + 40;
    // Each BMP row is padded to a multiple of 4 bytes: width 5 gives 15 bytes, (15 + 3) / 4 * 4 =
    // 16.
    const std::uint64_t stride = (static_cast<std::uint64_t>(pixels.width) * 3 + 3) / 4 * 4;
    const std::uint64_t imageBytes = stride * static_cast<std::uint64_t>(pixels.height);
    // The total must fit both the 32-bit file-size field and a QByteArray's size.
    if (kHeaders + imageBytes > std::numeric_limits<std::uint32_t>::max() ||
        kHeaders + imageBytes > static_cast<std::uint64_t>(std::numeric_limits<qsizetype>::max())) {
        throw std::runtime_error("picture too large for a BMP file");
    }
    QByteArray out(static_cast<qsizetype>(kHeaders + imageBytes), '\0');
    out[0] = 'B';
    out[1] = 'M';
    Put32(out, 2, static_cast<std::uint32_t>(kHeaders + imageBytes));
    // Pixel data follows the 14-byte file header and the 40-byte info header; compression and
    // palette fields stay zero from the fill.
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
    // File row y takes source row height - 1 - y; the fourth source byte is dropped and padding
    // stays zero.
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

// Case-insensitive: "a.PNG" matches, while "png" is too short.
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

// Encoding errors get the path prefixed, matching the "<path>: <reason>" of WriteFileAtomically.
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

// Any path not ending in ".png" is saved as BMP, whatever its extension.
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

// Returns the next free byte so that calls can be chained.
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
    // The CRC covers the type and data but not the length, hence at + 4 and size + 4.
    const auto crc =
        ::crc32(0, reinterpret_cast<const Bytef*>(at + 4), static_cast<uInt>(size + 4));
    return PutBigEndian32(at + 8 + size, static_cast<std::uint32_t>(crc));
}

#if defined(__GNUC__) && defined(__x86_64__)
#define HAS_ADLER32_AVX2 1

constexpr std::uint32_t kAdlerBase = 65521;

// Adler-32 of `size` bytes after `adler`, 32 bytes a step: the byte sums by _mm256_sad_epu8, the
// position-weighted sums by multiplying with 32, 31, ..., 1; reduced modulo 65521 every 5,536
// bytes, before any 32-bit sum can overflow. The same value as zlib's adler32.
[[gnu::target("avx2")]] std::uint32_t Adler32Avx2(std::uint32_t adler, const std::uint8_t* data,
                                                  std::size_t size) {
    // The running value holds s2 in the high 16 bits and s1 in the low.
    std::uint32_t s1 = adler & 0xFFFF;
    std::uint32_t s2 = adler >> 16;
    const __m256i weights =
        _mm256_setr_epi8(32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15, 14,
                         13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1);
    const __m256i ones = _mm256_set1_epi16(1);
    const __m256i zero = _mm256_setzero_si256();
    while (size >= 32) {
        const std::size_t steps = std::min<std::size_t>(size / 32, 173); // 173 x 32 = 5536
        __m256i byteSums = zero;                                         // four 64-bit lanes
        __m256i earlierSums = zero; // the byte sums before each step, added up
        __m256i weighted = zero;    // eight 32-bit lanes
        for (std::size_t step = 0; step < steps; ++step) {
            const __m256i bytes =
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + step * 32));
            // Each step adds the byte sum of all earlier steps, so after the loop a byte read k
            // steps before the end has been counted k times; times 32 at the end this gives its
            // distance in whole steps, and the weights add 32 - j for its place j in its step. One
            // step alone: s2 += 32 x s1 + 32 x b0 + ... + 1 x b31.
            earlierSums = _mm256_add_epi64(earlierSums, byteSums);
            byteSums = _mm256_add_epi64(byteSums, _mm256_sad_epu8(bytes, zero));
            // maddubs multiplies unsigned bytes by the weights and adds neighbours into 16 bits
            // (at most 2 x 255 x 32 = 16320); madd with ones widens pairs to 32 bits.
            weighted = _mm256_add_epi32(
                weighted, _mm256_madd_epi16(_mm256_maddubs_epi16(bytes, weights), ones));
        }
        alignas(32) std::uint64_t lanes64[4];
        alignas(32) std::uint32_t lanes32[8];
        std::uint64_t sum = 0, earlier = 0, positions = 0;
        _mm256_store_si256(reinterpret_cast<__m256i*>(lanes64), byteSums);
        for (const std::uint64_t lane : lanes64) {
            sum += lane;
        }
        _mm256_store_si256(reinterpret_cast<__m256i*>(lanes64), earlierSums);
        for (const std::uint64_t lane : lanes64) {
            earlier += lane;
        }
        _mm256_store_si256(reinterpret_cast<__m256i*>(lanes32), weighted);
        for (const std::uint32_t lane : lanes32) {
            positions += lane;
        }
        // Summed in 64 bits, then reduced, since steps x 32 x s1 alone can pass 32 bits.
        const std::uint64_t s2Wide =
            s2 + static_cast<std::uint64_t>(s1) * steps * 32 + earlier * 32 + positions;
        s1 = static_cast<std::uint32_t>((s1 + sum) % kAdlerBase);
        s2 = static_cast<std::uint32_t>(s2Wide % kAdlerBase);
        data += steps * 32;
        size -= steps * 32;
    }
    // Fewer than 32 bytes remain, so neither sum can overflow before the reduction at the return.
    for (std::size_t i = 0; i < size; ++i) {
        s1 += data[i];
        s2 += s1;
    }
    return (s2 % kAdlerBase) << 16 | (s1 % kAdlerBase);
}
#endif

// The CPU check runs once and is kept; without AVX2 zlib's own adler32_z gives the same value.
unsigned long Adler32(unsigned long adler, const std::uint8_t* data, std::size_t size) {
#if HAS_ADLER32_AVX2
    static const bool avx2 = __builtin_cpu_supports("avx2") != 0;
    if (avx2) {
        return Adler32Avx2(static_cast<std::uint32_t>(adler), data, size);
    }
#endif
    return ::adler32_z(adler, data, size);
}

// Deflate's stored blocks hold at most this many bytes each.
constexpr std::size_t kStoredBlock = 65535;
// Image data per chunk: the most a stream holds at once (a run may write 255 side by side).
constexpr std::size_t kChunkData = std::size_t{1} << 18;

} // namespace

// The buffer holds an IDAT chunk's length and type (8 bytes), its data and its CRC. m_rawLeft
// counts one filter byte per row: width 100, height 2 gives 202.
GreyPngStream::GreyPngStream(std::int32_t width, std::int32_t height, ByteSink write)
    : m_width(width > 0 ? static_cast<std::size_t>(width) : 0), m_write(std::move(write)),
      m_buffer(8 + kChunkData + 4) {
    if (width <= 0 || height <= 0) {
        throw std::runtime_error("cannot encode an empty map as PNG");
    }
    m_rawLeft = (m_width + 1) * static_cast<std::size_t>(height);
    char* at = m_buffer.data();
    std::memcpy(at, "\x89PNG\r\n\x1a\n", 8);
    // IHDR's data starts after the 8-byte signature and the chunk's length and type.
    char* header = at + 16;
    header = PutBigEndian32(header, static_cast<std::uint32_t>(width));
    header = PutBigEndian32(header, static_cast<std::uint32_t>(height));
    std::memcpy(header, "\x08\x00\x00\x00\x00", 5); // 8 bits, grey, deflate, filters, no interlace
    at = CloseChunk(at + 8, "IHDR", 13);
    m_write(m_buffer.data(), static_cast<std::size_t>(at - m_buffer.data()));
    // From here m_used counts data bytes after the 8-byte chunk prefix; the two zlib header bytes
    // open the first IDAT.
    m_adler = ::adler32(0, nullptr, 0);
    m_buffer[8] = 0x78; // deflate, 32 KiB window
    m_buffer[9] = 0x01; // no dictionary, fastest level; 0x7801 is a multiple of 31
    m_used = 2;
}

// `rows` holds `count` rows of m_width bytes each, back to back; each gets filter type 0.
void GreyPngStream::AddRows(const std::uint8_t* rows, std::size_t count) {
    static const std::uint8_t kNoFilter = 0;
    for (std::size_t y = 0; y < count; ++y) {
        Feed(&kNoFilter, 1);
        Feed(rows + y * m_width, m_width);
    }
}

void GreyPngStream::Feed(const std::uint8_t* data, std::size_t size) {
    // Checked before anything is copied, so a rejected call changes nothing.
    if (size > m_rawLeft) {
        throw std::runtime_error("more rows than the map has");
    }
    while (size > 0) {
        if (m_blockLeft == 0) {
            // A block header needs 5 contiguous bytes in the chunk. Blocks are min(65535,
            // m_rawLeft) long, and the one covering all that remains is flagged last: 70000 bytes
            // give blocks of 65535 and 4465.
            if (kChunkData - m_used < 5) {
                FlushChunk();
            }
            // The image data is kept in stored (uncompressed) deflate blocks: a map is written
            // in about the time of a copy, where compressing it would take longer than the run
            // that made it.
            const std::size_t length = std::min(kStoredBlock, m_rawLeft);
            char* put = m_buffer.data() + 8 + m_used;
            put[0] = static_cast<char>(length == m_rawLeft ? 1 : 0); // last block flag, stored
            put[1] = static_cast<char>(length & 0xFF);
            put[2] = static_cast<char>(length >> 8);
            // The length is followed by its one's complement.
            put[3] = static_cast<char>(~length & 0xFF);
            put[4] = static_cast<char>((~length >> 8) & 0xFF);
            m_used += 5;
            m_blockLeft = length;
        }
        if (m_used == kChunkData) {
            FlushChunk();
        }
        // Block and chunk boundaries are independent: one block's bytes may span two IDAT chunks.
        const std::size_t take = std::min({size, m_blockLeft, kChunkData - m_used});
        std::memcpy(m_buffer.data() + 8 + m_used, data, take);
        // The checksum covers only the image data, not the block headers.
        m_adler = Adler32(m_adler, data, take);
        m_used += take;
        m_blockLeft -= take;
        m_rawLeft -= take;
        data += take;
        size -= take;
    }
}

// The data is already in place after the prefix; the same buffer is reused for the next chunk.
void GreyPngStream::FlushChunk() {
    char* end = CloseChunk(m_buffer.data(), "IDAT", m_used);
    m_write(m_buffer.data(), static_cast<std::size_t>(end - m_buffer.data()));
    m_used = 0;
}

// The Adler-32 ends the zlib stream inside the last IDAT chunk, with room made for its 4 bytes
// first; IEND follows with no data.
void GreyPngStream::Finish() {
    if (m_rawLeft != 0) {
        throw std::runtime_error("fewer rows than the map has");
    }
    if (kChunkData - m_used < 4) {
        FlushChunk();
    }
    PutBigEndian32(m_buffer.data() + 8 + m_used, static_cast<std::uint32_t>(m_adler));
    m_used += 4;
    FlushChunk();
    char* end = CloseChunk(m_buffer.data(), "IEND", 0);
    m_write(m_buffer.data(), static_cast<std::size_t>(end - m_buffer.data()));
}

// Saved as BMP whatever the path's extension.
void SavePictureBox(const PictureBox& box, const QString& path) {
    SaveBmpFile(box.ImagePixels(), path);
}
