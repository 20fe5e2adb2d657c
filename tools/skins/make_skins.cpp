// Writes the push button's skins (skins/normal.png, pressed, disabled, hover, focused: 18 x 21,
// 24-bit, opaque) and the window icon (icon/app.ico, 32 x 32 with 256 colours, and the same
// picture as icon/app.png; icon/app-256.png, the same design at 256 x 256 for the desktop's
// menus) under the folder given on the command line.
//
// Every skin is a 1-pixel frame around a 16 x 19 interior; the button stretches the middle of
// a skin and keeps its outer 3 pixels, so whatever shape the corners need lives there.

#include <QColor>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QList>
#include <QString>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kWidth = 18;
constexpr int kHeight = 21;
constexpr int kLast = kWidth - 1;    // right frame column
constexpr int kBottom = kHeight - 1; // bottom frame row

const QColor kFrame(46, 101, 161);
const QColor kWhite(255, 255, 255);

// Corner pixels of the normal frame: lighter than the frame so the corners look rounded.
struct Corners {
    QColor topLeft, topRight, bottomLeft, bottomRight;
};
const Corners kNormalCorners{{199, 218, 239}, {206, 223, 241}, {221, 232, 245}, {243, 247, 251}};

QColor Mix(const QColor& a, const QColor& b, double t) {
    const auto channel = [t](int x, int y) {
        return static_cast<int>(std::lround(x + (y - x) * t));
    };
    return QColor(channel(a.red(), b.red()), channel(a.green(), b.green()),
                  channel(a.blue(), b.blue()));
}

// One colour per row from key colours at given rows, straight lines between them.
struct Key {
    int row;
    QColor colour;
};

QColor Gradient(const std::vector<Key>& keys, int row) {
    if (row <= keys.front().row) {
        return keys.front().colour;
    }
    for (std::size_t i = 1; i < keys.size(); ++i) {
        if (row <= keys[i].row) {
            const double t =
                static_cast<double>(row - keys[i - 1].row) / (keys[i].row - keys[i - 1].row);
            return Mix(keys[i - 1].colour, keys[i].colour, t);
        }
    }
    return keys.back().colour;
}

QImage Blank() {
    QImage image(kWidth, kHeight, QImage::Format_RGB888);
    image.fill(kWhite);
    return image;
}

void DrawFrame(QImage& image, const QColor& frame, const Corners& corners) {
    for (int x = 0; x < kWidth; ++x) {
        image.setPixelColor(x, 0, frame);
        image.setPixelColor(x, kBottom, frame);
    }
    for (int y = 0; y < kHeight; ++y) {
        image.setPixelColor(0, y, frame);
        image.setPixelColor(kLast, y, frame);
    }
    image.setPixelColor(0, 0, corners.topLeft);
    image.setPixelColor(kLast, 0, corners.topRight);
    image.setPixelColor(0, kBottom, corners.bottomLeft);
    image.setPixelColor(kLast, kBottom, corners.bottomRight);
}

void FillRow(QImage& image, int y, int left, int right, const QColor& colour) {
    for (int x = left; x <= right; ++x) {
        image.setPixelColor(x, y, colour);
    }
}

// Interior rows 1 to 19: white in the top three rows, through the given blues, to the darkest
// blue in the bottom two.
const std::vector<Key> kNormalGradient{
    {3, kWhite},           {4, {240, 245, 251}},  {6, {217, 230, 244}},  {8, {198, 217, 239}},
    {10, {187, 210, 236}}, {14, {173, 201, 232}}, {18, {165, 195, 229}},
};

QImage Normal(const Corners& corners, bool upsideDown) {
    QImage image = Blank();
    for (int y = 1; y < kBottom; ++y) {
        const int row = upsideDown ? kBottom - y : y;
        FillRow(image, y, 1, kLast - 1, Gradient(kNormalGradient, row));
    }
    DrawFrame(image, kFrame, corners);
    return image;
}

QImage Disabled() {
    QImage image = Blank();
    const QColor interior(237, 243, 250);
    for (int y = 1; y < kBottom; ++y) {
        FillRow(image, y, 1, kLast - 1, interior);
    }
    // Each inner corner softened: the corner pixel and its two neighbours along the frame.
    const QColor corner(199, 218, 239), along(227, 236, 247), down(223, 234, 246);
    for (const auto& [x, dx] : {std::pair{1, 1}, std::pair{kLast - 1, -1}}) {
        for (const auto& [y, dy] : {std::pair{1, 1}, std::pair{kBottom - 1, -1}}) {
            image.setPixelColor(x, y, corner);
            image.setPixelColor(x + dx, y, along);
            image.setPixelColor(x, y + dy, down);
        }
    }
    DrawFrame(image, QColor(181, 206, 234), {kWhite, kWhite, kWhite, kWhite});
    return image;
}

QImage Hover() {
    QImage image = Blank();
    // A 2-pixel band inside the frame, light blue at the top, darkening down the sides to the
    // two bottom rows.
    const QColor bandTop(195, 215, 238), bandLow(126, 170, 218), bandBottom(86, 143, 207);
    for (int y = 1; y < kBottom; ++y) {
        QColor band;
        if (y <= 2) {
            band = bandTop;
        } else if (y == kBottom - 1) {
            band = bandBottom;
        } else {
            band = Mix(bandTop, bandLow, static_cast<double>(y - 2) / (kBottom - 4));
        }
        FillRow(image, y, 1, kLast - 1, band);
    }
    // The interior within the band: near white at the top to light blue at the bottom.
    const QColor top(252, 253, 254), bottom(217, 230, 244);
    for (int y = 3; y <= kBottom - 3; ++y) {
        FillRow(image, y, 3, kLast - 3,
                Mix(top, bottom, static_cast<double>(y - 3) / (kBottom - 6)));
    }
    DrawFrame(image, kFrame, kNormalCorners);
    return image;
}

// --- the window icon ---

constexpr int kIconSize = 32;
constexpr int kLargeIconSize = 256;  // for desktops that show icons large
constexpr int kLargeIconSamples = 4; // per pixel and direction

// A framed picture cut into three flat regions, each with a dot for its cluster centre:
// the program's task in one glance. The colour at a point (u, v) of the 32 x 32 design, the
// pixel (x, y) covering [x, x + 1) x [y, y + 1); every boundary lies between pixel centres, so
// sampling the centres gives the 32-pixel icon with flat colours only (it fits 256 colours),
// and sampling finer gives the same picture smoothly at a larger size.
QColor IconColourAt(double u, double v) {
    const QColor border(46, 101, 161);
    const QColor red(214, 92, 72), blue(86, 143, 207), green(96, 170, 90);
    const QColor dot(255, 255, 255), dotCore(30, 40, 60);
    const double n = kIconSize;
    if (u < 1 || v < 1 || u >= n - 1 || v >= n - 1) {
        return Qt::transparent;
    }
    // Rounded corners, radius 2, which leave out the outermost pixel of each corner.
    const double cu = std::clamp(u, 3.0, n - 3), cv = std::clamp(v, 3.0, n - 3);
    if ((u - cu) * (u - cu) + (v - cv) * (v - cv) > 4.0) {
        return Qt::transparent;
    }
    const std::array<std::pair<double, double>, 3> centres{{{10, 10}, {22, 12}, {12, 23}}};
    for (const auto& [x, y] : centres) {
        const double d = std::abs(u - x - 0.5) + std::abs(v - y - 0.5);
        if (d < 2.5) {
            return d < 1 ? dotCore : dot;
        }
    }
    if (u < 3 || v < 3 || u >= n - 3 || v >= n - 3) {
        return border;
    }
    if (v < 18 && u + v < 30.5) {
        return red;
    }
    if (u + v >= 30.5 && u - v >= -2.5) {
        return blue;
    }
    return green;
}

// The design at `size` pixels, each the mean of `samples` x `samples` points of it.
QImage IconPicture(int size, int samples) {
    QImage image(size, size, QImage::Format_ARGB32);
    const double step = static_cast<double>(kIconSize) / size / samples;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            double a = 0, r = 0, g = 0, b = 0; // premultiplied sums
            for (int j = 0; j < samples; ++j) {
                for (int i = 0; i < samples; ++i) {
                    const QColor c = IconColourAt((x * samples + i + 0.5) * step,
                                                  (y * samples + j + 0.5) * step);
                    a += c.alphaF();
                    r += c.redF() * c.alphaF();
                    g += c.greenF() * c.alphaF();
                    b += c.blueF() * c.alphaF();
                }
            }
            const double count = static_cast<double>(samples) * samples;
            if (a == 0) {
                image.setPixel(x, y, qRgba(0, 0, 0, 0));
                continue;
            }
            const auto channel = [](double value) {
                return static_cast<int>(std::lround(std::clamp(value, 0.0, 1.0) * 255));
            };
            image.setPixel(
                x, y, qRgba(channel(r / a), channel(g / a), channel(b / a), channel(a / count)));
        }
    }
    return image;
}

// The picture with a 256-entry palette; entry 0 is transparent.
QImage Indexed(const QImage& picture) {
    QList<QRgb> palette{qRgba(0, 0, 0, 0)};
    std::vector<int> indexes;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb pixel = picture.pixel(x, y);
            qsizetype index = 0;
            if (qAlpha(pixel) != 0) {
                index = palette.indexOf(pixel);
                if (index < 0) {
                    index = palette.size();
                    palette.append(pixel);
                }
            }
            indexes.push_back(static_cast<int>(index));
        }
    }
    if (palette.size() > 256) {
        std::fprintf(stderr, "error: icon: %lld colours\n", static_cast<long long>(palette.size()));
        std::exit(1);
    }
    while (palette.size() < 256) {
        palette.append(qRgb(0, 0, 0));
    }
    QImage indexed(picture.size(), QImage::Format_Indexed8);
    indexed.setColorTable(palette); // before the pixels: an index needs its entry
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            indexed.setPixel(x, y, static_cast<uint>(indexes[y * picture.width() + x]));
        }
    }
    return indexed;
}

// An icon file with one 8-bit image: directory, bitmap header (height doubled for the mask),
// palette as B, G, R, 0, colour indexes bottom row first, then the 1-bit transparency mask
// (1 = transparent), rows padded to 4 bytes.
QByteArray IcoFile(const QImage& indexed) {
    const int size = indexed.width();
    const int maskStride = ((size + 31) / 32) * 4;
    const int pixelStride = ((size + 3) / 4) * 4;
    const quint32 imageBytes = 40 + 256 * 4 + pixelStride * size + maskStride * size;

    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out << quint16(0) << quint16(1) << quint16(1);
    // 0 colours in the directory entry means 256.
    out << quint8(size) << quint8(size) << quint8(0) << quint8(0) << quint16(1) << quint16(8)
        << imageBytes << quint32(6 + 16);
    out << quint32(40) << qint32(size) << qint32(2 * size) << quint16(1) << quint16(8) << quint32(0)
        << quint32(pixelStride * size + maskStride * size) << qint32(0) << qint32(0) << quint32(256)
        << quint32(0);
    for (QRgb colour : indexed.colorTable()) {
        out << quint8(qBlue(colour)) << quint8(qGreen(colour)) << quint8(qRed(colour)) << quint8(0);
    }
    for (int y = size - 1; y >= 0; --y) {
        for (int x = 0; x < pixelStride; ++x) {
            out << quint8(x < size ? indexed.pixelIndex(x, y) : 0);
        }
    }
    for (int y = size - 1; y >= 0; --y) {
        std::vector<quint8> row(maskStride, 0);
        for (int x = 0; x < size; ++x) {
            if (indexed.pixelIndex(x, y) == 0) {
                row[x / 8] |= static_cast<quint8>(0x80 >> (x % 8));
            }
        }
        for (quint8 byte : row) {
            out << byte;
        }
    }
    return bytes;
}

bool Save(const QImage& image, const QString& path) {
    if (!image.save(path, "PNG")) {
        std::fprintf(stderr, "error: %s: cannot write\n", qPrintable(path));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_skins <resources folder>\n");
        return 2;
    }
    const QDir root(QString::fromLocal8Bit(argv[1]));
    if (!root.mkpath(QStringLiteral("skins")) || !root.mkpath(QStringLiteral("icon"))) {
        std::fprintf(stderr, "error: %s: cannot create folders\n", argv[1]);
        return 1;
    }
    // Focused: the normal skin with each corner pixel taken from the opposite corner.
    const Corners focusedCorners{kNormalCorners.bottomRight, kNormalCorners.bottomLeft,
                                 kNormalCorners.topRight, kNormalCorners.topLeft};
    const std::array<std::pair<const char*, QImage>, 5> skins{{
        {"normal", Normal(kNormalCorners, false)},
        {"pressed", Normal(kNormalCorners, true)},
        {"disabled", Disabled()},
        {"hover", Hover()},
        {"focused", Normal(focusedCorners, false)},
    }};
    bool ok = true;
    for (const auto& [name, image] : skins) {
        ok = Save(image, root.filePath(QStringLiteral("skins/%1.png").arg(QLatin1String(name)))) &&
             ok;
    }

    const QImage icon = Indexed(IconPicture(kIconSize, 1));
    ok = Save(icon, root.filePath(QStringLiteral("icon/app.png"))) && ok;
    ok = Save(IconPicture(kLargeIconSize, kLargeIconSamples),
              root.filePath(QStringLiteral("icon/app-256.png"))) &&
         ok;
    QFile ico(root.filePath(QStringLiteral("icon/app.ico")));
    if (!ico.open(QIODevice::WriteOnly) || ico.write(IcoFile(icon)) < 0) {
        std::fprintf(stderr, "error: %s: %s\n", qPrintable(ico.fileName()),
                     qPrintable(ico.errorString()));
        ok = false;
    }
    return ok ? 0 : 1;
}
