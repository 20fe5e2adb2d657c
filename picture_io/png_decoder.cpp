/*
 * Rebuilds a PNG that passed the check as a byte stream for Qt's PNG reader, without its tRNS
 * chunk and with a short palette filled up with black. It then reads that stream, refuses a result
 * whose size differs from IHDR, and converts it to the colours as stored.
 */
#include "png_decoder.h"

#include "spliced_bytes.h"
#include "stored_colours.h"

#include <zlib.h>

#include <cstring>

namespace {

using Bytes = std::span<const std::uint8_t>;

std::uint32_t U32be(Bytes d, std::size_t pos) {
    return static_cast<std::uint32_t>(d[pos]) << 24 | static_cast<std::uint32_t>(d[pos + 1]) << 16 |
           static_cast<std::uint32_t>(d[pos + 2]) << 8 | static_cast<std::uint32_t>(d[pos + 3]);
}

// Writes value as four bytes, most significant first, the order PNG uses for chunk lengths and
// CRCs.
void PutU32be(QByteArray& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.append(static_cast<char>((value >> shift) & 0xFF));
    }
}

// A PLTE chunk of `entries` colours: those of `chunk`'s data, then black.
QByteArray FullPalette(Bytes d, std::size_t chunk, std::uint32_t length, std::uint32_t entries) {
    // Zero-filled, so entries beyond the stored ones are black. The caller only comes here when
    // length is below entries * 3, so the copy fits. Example: depth 2 gives 4 entries (12 bytes);
    // a 6-byte PLTE keeps its 2 colours and gains 2 black ones.
    QByteArray data(static_cast<qsizetype>(entries) * 3, '\0');
    std::memcpy(data.data(), d.data() + chunk + 8, length);
    QByteArray out;
    PutU32be(out, static_cast<std::uint32_t>(data.size()));
    QByteArray typed("PLTE");
    typed.append(data);
    out.append(typed);
    // The CRC covers the type and data but not the length field, hence it is taken over typed
    // alone.
    PutU32be(out,
             static_cast<std::uint32_t>(crc32(0L, reinterpret_cast<const Bytef*>(typed.constData()),
                                              static_cast<uInt>(typed.size()))));
    return out;
}

} // namespace

QtDecoded DecodePng(Bytes data, const PictureHeader& header,
                    const LibraryMessageCapture& messages) {
    // For palette depths of 1 to 8 this is at most 256, so a filled palette is at most 768 bytes.
    const std::uint32_t indices = 1u << header.png.bitDepth; // a palette picture's
    SplicedBytes device;
    device.Append(data.first(8));
    // The check walked these chunks already: each lies whole in the data, IEND ends them.
    for (std::size_t pos = 8; pos + 12 <= data.size();) {
        const std::uint32_t length = U32be(data, pos);
        // Length field, type and CRC add 12 bytes to the data.
        const std::size_t end = pos + 12 + length;
        const Bytes type = data.subspan(pos + 4, 4);
        const bool iend = std::memcmp(type.data(), "IEND", 4) == 0;
        if (std::memcmp(type.data(), "tRNS", 4) == 0) {
            // left out
        } else if (std::memcmp(type.data(), "PLTE", 4) == 0 && header.png.colourType == 3 &&
                   length < 3 * indices) {
            device.AppendOwned(FullPalette(data, pos, length, indices));
        } else {
            device.Append(data.subspan(pos, end - pos));
        }
        pos = end;
        // IEND has just been appended, so the reader sees it, while anything after it is left out.
        if (iend) {
            break;
        }
    }
    device.OpenForReading();
    QtDecoded decoded = ReadWithQt(device, "png", "PNG", messages);
    if (decoded.image.isNull()) {
        return decoded;
    }
    // A reader that gives another size than IHDR's is not trusted.
    if (decoded.image.width() != header.width || decoded.image.height() != header.height) {
        return {QImage(), QStringLiteral("cannot decode the PNG picture: its reader gave %1 x %2 "
                                         "pixels")
                              .arg(decoded.image.width())
                              .arg(decoded.image.height())};
    }
    // A null result here counts as a failed allocation.
    const QImage colours = StoredColours(decoded.image);
    if (colours.isNull()) {
        return {QImage(), NoMemoryFor(header.width, header.height)};
    }
    return {colours, QString()};
}
