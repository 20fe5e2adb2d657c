#pragma once

#include <QRect>
#include <QString>

#include <array>

class QImage;
class QPainter;

namespace xpbutton {

// Every skin is 18 x 21 pixels: a 1-pixel frame around a 16 x 19 interior, of which the outer
// 3 pixels on each side keep their shape when the skin is stretched.
constexpr int kSkinWidth = 18;
constexpr int kSkinHeight = 21;
constexpr int kSkinBorder = 3;
constexpr int kSkinCount = 5; // one per look, indexed by the look's number

// One of the nine slices: `source` in skin pixels, `destination` in widget pixels.
struct SkinPiece {
    QRect source;
    QRect destination;
};

// The nine slices in painting order (corners clockwise from top left, then the top, right,
// bottom and left edges, then the centre) for a surface of width x height pixels. Edges and
// centre get width - 6 or height - 6, which is zero or negative on a surface smaller than
// the two borders.
std::array<SkinPiece, 9> SkinPieces(int width, int height);

// Stretches `skin` over a width x height surface by nearest pixel, slice by slice; slices with
// no area are skipped rather than mirrored.
void PaintSkinPieces(QPainter& painter, const QImage& skin, int width, int height);

// The resource path of the skin of look `state` (0 normal, 1 pressed, 2 disabled, 3 hover,
// 4 focused), e.g. ":/skins/normal.png"; empty for any other number.
QString SkinResource(int state);

} // namespace xpbutton
