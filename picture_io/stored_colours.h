#pragma once

#include <QImage>

#include <cstdint>

// A 16-bit sample as 8 bits: round(v / 257). 65535 / 257 = 255 exactly; 257 is odd, so there
// are no halves to break.
constexpr std::uint8_t EightBit(std::uint32_t sample) {
    return static_cast<std::uint8_t>((sample + 128) / 257);
}

// The colours an image read by one of Qt's decoders stores, as a Format_RGB32 image of the same
// size: alpha dropped without touching the colour channels (a premultiplied image's channels are
// taken as stored, not divided back), colour tables looked up with their alpha dropped (an
// index beyond the table gives black), grey as R = G = B, and every 16-bit channel through
// EightBit. Other formats are left to Qt's conversion. A null image means no memory.
QImage StoredColours(const QImage& image);
