/*
 * Decodes a WebP through Qt's reader. A still picture is handed over as it stands; for an
 * animation a still file is built from the first frame's chunks, read, then copied onto an opaque
 * canvas of the full picture size, filled with the background colour, at the frame's offset. The
 * reader's size must match the frame's, and its result passes through StoredColours before use.
 */
#include "webp_decoder.h"

#include "spliced_bytes.h"
#include "stored_colours.h"

#include <cstring>

namespace {

using Bytes = std::span<const std::uint8_t>;

// Little-endian, low byte first, as RIFF and VP8X sizes are stored: 10 becomes 0A 00 00.
void PutU24le(QByteArray& out, std::uint32_t value) {
    for (int shift = 0; shift < 24; shift += 8) {
        out.append(static_cast<char>((value >> shift) & 0xFF));
    }
}

void PutU32le(QByteArray& out, std::uint32_t value) {
    PutU24le(out, value);
    out.append(static_cast<char>(value >> 24));
}

// The first frame of an animation as a still file: RIFF header, an extended header when the
// frame has an alpha chunk (lossy pictures keep alpha apart), then the frame's chunks.
void StillFrame(Bytes d, const WebpLayout& layout, SplicedBytes& device) {
    // The VP8X chunk: size 10, flags byte with the alpha bit, 3 reserved bytes, then canvas width
    // and height less one, 24 bits each; 18 bytes in all.
    QByteArray extended;
    if (layout.alphaChunk != 0) {
        extended.append("VP8X");
        PutU32le(extended, 10);
        extended.append(static_cast<char>(0x10)); // alpha
        extended.append(QByteArray(3, '\0'));
        PutU24le(extended, static_cast<std::uint32_t>(layout.frameWidth - 1));
        PutU24le(extended, static_cast<std::uint32_t>(layout.frameHeight - 1));
    }
    // The RIFF size counts "WEBP" and every chunk after it, but not "RIFF" and the size field
    // themselves.
    const std::uint64_t body =
        4 + static_cast<std::uint64_t>(extended.size()) + layout.alphaSize + layout.imageSize;
    QByteArray riff("RIFF");
    PutU32le(riff, static_cast<std::uint32_t>(body));
    riff.append("WEBP");
    device.AppendOwned(riff);
    device.AppendOwned(extended);
    // Offset 0 is the RIFF header, so 0 means there is no alpha chunk.
    if (layout.alphaChunk != 0) {
        device.Append(d.subspan(layout.alphaChunk, layout.alphaSize));
    }
    device.Append(d.subspan(layout.imageChunk, layout.imageSize));
}

} // namespace

QtDecoded DecodeWebp(Bytes data, const PictureHeader& header,
                     const LibraryMessageCapture& messages) {
    const WebpLayout& layout = header.webp;
    SplicedBytes device;
    if (layout.animated) {
        StillFrame(data, layout, device);
    } else {
        device.Append(data);
    }
    device.OpenForReading();
    const QtDecoded decoded = ReadWithQt(device, "webp", "WebP", messages);
    if (decoded.image.isNull()) {
        return decoded;
    }
    // The copy below uses the frame's own size against a canvas placed by layout, so a reader that
    // returns another size is refused.
    if (decoded.image.width() != layout.frameWidth ||
        decoded.image.height() != layout.frameHeight) {
        return {QImage(), QStringLiteral("cannot decode the WebP picture: its reader gave %1 x %2 "
                                         "pixels")
                              .arg(decoded.image.width())
                              .arg(decoded.image.height())};
    }
    const QImage frame = StoredColours(decoded.image);
    if (frame.isNull()) {
        return {QImage(), NoMemoryFor(header.width, header.height)};
    }
    if (!layout.animated) {
        return {frame, QString()};
    }
    QImage canvas(static_cast<int>(header.width), static_cast<int>(header.height),
                  QImage::Format_RGB32);
    if (canvas.isNull()) {
        return {QImage(), NoMemoryFor(header.width, header.height)};
    }
    // The background is made fully opaque, as Format_RGB32 expects.
    canvas.fill(layout.background | 0xFF000000u);
    for (int y = 0; y < frame.height(); ++y) {
        // Each row of 4-byte pixels is copied to its place, shifted down by top and right by left.
        std::memcpy(canvas.scanLine(static_cast<int>(layout.top) + y) + 4 * layout.left,
                    frame.constScanLine(y), 4 * static_cast<std::size_t>(frame.width()));
    }
    return {canvas, QString()};
}
