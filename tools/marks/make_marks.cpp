// Writes the two mark strips the check box and the radio button show:
//   check_box.png     156 x 13, twelve opaque 13 x 13 marks, 24-bit colour
//   radio_button.png  104 x 13, eight 13 x 13 marks, opaque only on the disc
// Mark n of a strip is frame 4 x state + look (look 0 normal, 1 hover, 2 pressed, 3 disabled)
// and starts at x = 13 n.

#include <QColor>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QString>
#include <QTextStream>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>

namespace {

constexpr int kSize = 13;

enum Look { Normal = 0, Hover = 1, Pressed = 2, Disabled = 3 };

QColor Mix(const QColor& from, const QColor& to, double t) {
    t = std::clamp(t, 0.0, 1.0);
    const auto channel = [t](int a, int b) { return static_cast<int>(a + (b - a) * t + 0.5); };
    return QColor(channel(from.red(), to.red()), channel(from.green(), to.green()),
                  channel(from.blue(), to.blue()));
}

// 0 at the top left pixel inside the 1-pixel border, 1 at the bottom right one.
double Diagonal(int x, int y) { return (x + y - 2) / double(2 * (kSize - 3)); }

// ----- check box -----

// The classic tick: seven columns from x = 3, each three pixels tall, lowest at x = 5.
bool OnTick(int x, int y) {
    static constexpr std::array<int, 7> kTop{5, 6, 7, 6, 5, 4, 3};
    if (x < 3 || x > 9) {
        return false;
    }
    const int top = kTop[static_cast<std::size_t>(x - 3)];
    return y >= top && y <= top + 2;
}

bool OnSquare(int x, int y) { return x >= 3 && x <= 9 && y >= 3 && y <= 9; }

// Steps from the border ring inward: 0 on the border, 1 just inside it, ...
int RingOfBox(int x, int y) { return std::min({x, y, kSize - 1 - x, kSize - 1 - y}); }

QColor CheckBoxPixel(int state, Look look, int x, int y) {
    const QColor border = look == Disabled ? QColor(202, 200, 187) : QColor(28, 81, 128);
    const int ring = RingOfBox(x, y);
    if (ring == 0) {
        return border;
    }
    const double t = Diagonal(x, y);
    QColor colour;
    switch (look) {
    case Normal:
        colour = Mix(QColor(220, 220, 215), QColor(255, 255, 255), t);
        break;
    case Hover:
        colour = ring <= 2 ? Mix(QColor(255, 240, 207), QColor(247, 179, 49), t)
                           : Mix(QColor(236, 236, 231), QColor(255, 255, 255), t);
        break;
    case Pressed:
        colour = Mix(QColor(176, 176, 168), QColor(240, 240, 234), t);
        break;
    case Disabled:
        colour = QColor(255, 255, 255);
        break;
    }
    if (state == 1 && OnTick(x, y)) {
        static const std::array<QColor, 4> kTick{QColor(34, 161, 33), QColor(34, 161, 33),
                                                 QColor(30, 133, 26), QColor(202, 200, 187)};
        colour = kTick[look];
    } else if (state == 2 && OnSquare(x, y)) {
        static const std::array<QColor, 4> kSquare{QColor(115, 194, 113), QColor(34, 160, 35),
                                                   QColor(28, 133, 28), QColor(202, 200, 187)};
        colour = kSquare[look];
    }
    return colour;
}

// ----- radio button -----

// Columns covered by the disc in each row.
bool OnDisc(int x, int y) {
    static constexpr std::array<int, kSize> kFirst{4, 2, 1, 1, 0, 0, 0, 0, 0, 1, 1, 2, 4};
    if (x < 0 || y < 0 || x >= kSize || y >= kSize) {
        return false;
    }
    const int first = kFirst[static_cast<std::size_t>(y)];
    return x >= first && x <= kSize - 1 - first;
}

// A disc pixel beside a pixel off the disc (four neighbours).
bool OnOutline(int x, int y) {
    return OnDisc(x, y) &&
           (!OnDisc(x - 1, y) || !OnDisc(x + 1, y) || !OnDisc(x, y - 1) || !OnDisc(x, y + 1));
}

// The two pixels inside the outline: farther than 3.5 pixels from the centre pixel (6, 6).
bool OnHoverRing(int x, int y) {
    const int dx = x - 6, dy = y - 6;
    return OnDisc(x, y) && !OnOutline(x, y) && dx * dx + dy * dy > 12;
}

// The dot: a 5 x 5 disc around the centre pixel (6, 6).
bool OnDot(int x, int y) {
    const int dx = std::abs(x - 6), dy = std::abs(y - 6);
    return dx <= 2 && dy <= 2 && !(dx == 2 && dy == 2);
}

QColor RadioPixel(int state, Look look, int x, int y) {
    if (!OnDisc(x, y)) {
        return QColor(0, 0, 0, 0);
    }
    if (OnOutline(x, y)) {
        return look == Disabled ? QColor(203, 201, 187) : QColor(35, 86, 130);
    }
    // The disc's interior runs diagonally from (2, 2) to (10, 10).
    const double t = std::clamp((x + y - 4) / 16.0, 0.0, 1.0);
    if (state == 1 && OnDot(x, y)) {
        if (look == Disabled) {
            return QColor(192, 191, 181);
        }
        // A little lighter towards the top left, so the dot reads as a bead.
        return Mix(QColor(86, 205, 83), QColor(56, 185, 53), std::min(1.0, 2.0 * t));
    }
    switch (look) {
    case Normal:
        return Mix(QColor(218, 218, 212), QColor(255, 255, 255), t);
    case Hover:
        return OnHoverRing(x, y) ? Mix(QColor(255, 240, 207), QColor(249, 185, 62), t)
                                 : QColor(255, 255, 255);
    case Pressed:
        return Mix(QColor(183, 183, 173), QColor(242, 242, 236), t);
    case Disabled:
        return QColor(255, 255, 255);
    }
    return {};
}

QImage DrawStrip(int states, QImage::Format format,
                 const std::function<QColor(int, Look, int, int)>& pixel) {
    QImage strip(kSize * 4 * states, kSize, format);
    for (int state = 0; state < states; ++state) {
        for (int look = Normal; look <= Disabled; ++look) {
            const int left = kSize * (4 * state + look);
            for (int y = 0; y < kSize; ++y) {
                for (int x = 0; x < kSize; ++x) {
                    strip.setPixelColor(left + x, y, pixel(state, Look(look), x, y));
                }
            }
        }
    }
    return strip;
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    QTextStream err(stderr);
    if (argc != 2) {
        err << "usage: make_marks <output folder>\n";
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!folder.exists()) {
        err << "error: " << folder.path() << ": no such folder\n";
        return 1;
    }
    const QImage checkBox = DrawStrip(3, QImage::Format_RGB888, CheckBoxPixel);
    const QImage radio = DrawStrip(2, QImage::Format_ARGB32, RadioPixel);
    for (const auto& [name, image] : {std::pair{QStringLiteral("check_box.png"), checkBox},
                                      std::pair{QStringLiteral("radio_button.png"), radio}}) {
        const QString path = folder.filePath(name);
        if (!image.save(path, "PNG")) {
            err << "error: " << path << ": cannot write\n";
            return 1;
        }
    }
    return 0;
}
