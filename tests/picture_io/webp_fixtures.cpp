// WebP files: the container and animations assembled here around bitstreams from Qt's encoder,
// and solid-colour lossless bitstreams written bit by bit.

#include "picture_fixtures.h"

#include <QBuffer>
#include <QImageWriter>

#include <stdexcept>

namespace {

void PutU24le(QByteArray& out, std::uint32_t value) {
    for (int shift = 0; shift < 24; shift += 8) {
        out.append(static_cast<char>((value >> shift) & 0xFF));
    }
}

void PutU32le(QByteArray& out, std::uint32_t value) {
    PutU24le(out, value);
    out.append(static_cast<char>(value >> 24));
}

// Bits least significant first, as VP8L reads them.
class BitWriter {
  public:
    void Put(std::uint32_t value, int bits) {
        for (int i = 0; i < bits; ++i) {
            if (m_used == 0) {
                m_out.append('\0');
            }
            if ((value >> i) & 1) {
                m_out[m_out.size() - 1] =
                    static_cast<char>(m_out[m_out.size() - 1] | (1 << m_used));
            }
            m_used = (m_used + 1) % 8;
        }
    }
    QByteArray Bytes() const { return m_out; }

  private:
    QByteArray m_out;
    int m_used = 0; // bits of the last byte
};

Rgb Colour(QRgb c) {
    return {static_cast<std::uint8_t>(qRed(c)), static_cast<std::uint8_t>(qGreen(c)),
            static_cast<std::uint8_t>(qBlue(c))};
}

PixelBuffer PixelsOf(const QImage& image) {
    return MakePixels(image.width(), image.height(),
                      [&](int x, int y) { return Colour(image.pixel(x, y)); });
}

// Colours over the whole range, with alpha 1, 128 and 255 in turn when `alpha`.
QImage Pattern(int width, int height, bool alpha) {
    QImage image(width, height, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int a = alpha ? (x + y) % 3 == 0 ? 1 : (x + y) % 3 == 1 ? 128 : 255 : 255;
            image.setPixel(x, y,
                           qRgba((x * 29 + y * 71) % 256, (x * 113 + y * 17 + 5) % 256,
                                 (x * 7 + y * 131 + 9) % 256, a));
        }
    }
    return image;
}

// FlatBlocks with alpha 200 on the left half: lossy colours kept apart from alpha.
QImage AlphaBlocks() {
    QImage image = FlatBlocks(false).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width() / 2; ++x) {
            const QRgb c = image.pixel(x, y);
            image.setPixel(x, y, qRgba(qRed(c), qGreen(c), qBlue(c), 200));
        }
    }
    return image;
}

QByteArray Extended(std::uint8_t flags, int width, int height) {
    QByteArray payload(1, static_cast<char>(flags));
    payload.append(QByteArray(3, '\0'));
    PutU24le(payload, static_cast<std::uint32_t>(width - 1));
    PutU24le(payload, static_cast<std::uint32_t>(height - 1));
    return WebpChunk("VP8X", payload);
}

// An animation frame: its place, 100 ms, no blending, and its picture chunks.
QByteArray Frame(int left, int top, int width, int height, const QByteArray& chunks) {
    QByteArray payload;
    PutU24le(payload, static_cast<std::uint32_t>(left / 2));
    PutU24le(payload, static_cast<std::uint32_t>(top / 2));
    PutU24le(payload, static_cast<std::uint32_t>(width - 1));
    PutU24le(payload, static_cast<std::uint32_t>(height - 1));
    PutU24le(payload, 100);
    payload.append('\x02'); // do not blend, do not dispose
    payload.append(chunks);
    return WebpChunk("ANMF", payload);
}

// A 14 x 10 canvas of background (B, G, R, A) = (40, 50, 60, 0) whose first frame, at (4, 2),
// is `frame`'s picture chunks of `picture`'s size; a second frame covers all of it in white.
PictureFixture Animation(const std::string& name, const QByteArray& frame, const QImage& picture,
                         std::uint8_t flags, int tolerance = 0, int margin = 0) {
    const int width = 14;
    const int height = 10;
    QByteArray chunks = Extended(flags | 0x02, width, height);
    chunks.append(WebpChunk("ANIM", QByteArray("\x28\x32\x3C\x00\x00\x00", 6)));
    chunks.append(Frame(4, 2, picture.width(), picture.height(), frame));
    chunks.append(
        Frame(0, 0, width, height, WebpChunks(WebpSolid(width, height, qRgb(255, 255, 255)))));
    const PixelBuffer expected = MakePixels(width, height, [&](int x, int y) {
        const bool inside = x >= 4 && y >= 2 && x < 4 + picture.width() && y < 2 + picture.height();
        return inside ? Colour(picture.pixel(x - 4, y - 2)) : Rgb{60, 50, 40};
    });
    return {name, WebpContainer(chunks), expected, tolerance, margin};
}

} // namespace

QByteArray WebpChunk(const char* type, const QByteArray& payload) {
    QByteArray out(type, 4);
    PutU32le(out, static_cast<std::uint32_t>(payload.size()));
    out.append(payload);
    if (payload.size() % 2 != 0) {
        out.append('\0');
    }
    return out;
}

QByteArray WebpContainer(const QByteArray& chunks) {
    QByteArray out("RIFF");
    PutU32le(out, static_cast<std::uint32_t>(4 + chunks.size()));
    out.append("WEBP");
    out.append(chunks);
    return out;
}

QByteArray WebpChunks(const QByteArray& webp) { return webp.mid(12); }

QByteArray WebpSolid(int width, int height, QRgb argb) {
    BitWriter bits;
    bits.Put(0x2F, 8); // signature
    bits.Put(static_cast<std::uint32_t>(width - 1), 14);
    bits.Put(static_cast<std::uint32_t>(height - 1), 14);
    bits.Put(qAlpha(argb) != 255 ? 1 : 0, 1); // alpha used
    bits.Put(0, 3);                           // version
    bits.Put(0, 1);                           // no transform
    bits.Put(0, 1);                           // no colour cache
    bits.Put(0, 1);                           // no meta prefix codes
    // Green, red, blue, alpha, distance: each a simple code of one 8-bit symbol, which then
    // takes no bits at all; the distance code is never used.
    for (const int value : {qGreen(argb), qRed(argb), qBlue(argb), qAlpha(argb)}) {
        bits.Put(1, 1); // simple
        bits.Put(0, 1); // one symbol
        bits.Put(1, 1); // of 8 bits
        bits.Put(static_cast<std::uint32_t>(value), 8);
    }
    bits.Put(1, 1);
    bits.Put(0, 1);
    bits.Put(0, 1); // of 1 bit
    bits.Put(0, 1);
    return WebpContainer(WebpChunk("VP8L", bits.Bytes()));
}

QByteArray WebpFile(const QImage& image, int quality) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "webp");
    writer.setQuality(quality);
    if (!writer.write(image)) {
        throw std::runtime_error("WebP encoder: " + writer.errorString().toStdString());
    }
    return bytes;
}

std::vector<PictureFixture> WebpFixtures() {
    const QImage opaque = Pattern(13, 7, false);
    const QImage translucent = Pattern(13, 7, true);
    const QImage blocks = FlatBlocks(false);
    const QImage alphaBlocks = AlphaBlocks();
    const QImage small = Pattern(6, 5, true);
    std::vector<PictureFixture> f = {
        {"webp-lossless", WebpFile(opaque, 100), PixelsOf(opaque)},
        {"webp-lossless-alpha", WebpFile(translucent, 100), PixelsOf(translucent)},
        {"webp-solid-alpha-0", WebpSolid(9, 5, qRgba(10, 20, 30, 0)),
         MakePixels(9, 5,
                    [](int, int) {
                        return Rgb{10, 20, 30};
                    })},
        {"webp-lossy", WebpFile(blocks, 90), PixelsOf(blocks), 4, 2},
        {"webp-lossy-alpha", WebpFile(alphaBlocks, 90), PixelsOf(alphaBlocks), 4, 2},
    };
    // An extended still picture with a colour profile, which changes nothing.
    QByteArray extended = Extended(0x20, 13, 7);
    extended.append(WebpChunk("ICCP", QByteArray(40, '\x42')));
    extended.append(WebpChunks(WebpFile(opaque, 100)));
    f.push_back({"webp-extended-colour-profile", WebpContainer(extended), PixelsOf(opaque)});
    // Animations: the first frame on the background, without blending.
    f.push_back(Animation("webp-animated-lossless", WebpChunks(WebpFile(small, 100)), small, 0x10));
    QImage clear(5, 3, QImage::Format_ARGB32);
    clear.fill(qRgba(200, 100, 0, 0));
    f.push_back(Animation("webp-animated-transparent-frame",
                          WebpChunks(WebpSolid(5, 3, qRgba(200, 100, 0, 0))), clear, 0x10));
    const QImage lossy = alphaBlocks.copy(0, 0, 8, 8); // one flat block, half at alpha 200
    const QByteArray lossyFile = WebpFile(lossy, 90);
    f.push_back(
        Animation("webp-animated-lossy-alpha", WebpChunks(lossyFile).mid(18), lossy, 0x10, 4, 0));
    return f;
}
