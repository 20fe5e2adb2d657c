/*
 * Splits each 18 x 21 skin into nine slices and stretches them over the button's surface, keeping
 * the 3-pixel borders fixed while the edges and centre scale. SkinPieces computes the source and
 * destination rectangle pairs, PaintSkinPieces draws them, and SkinResource maps a look number to
 * its resource image.
 */
#include "button_skin.h"

#include <QImage>
#include <QPainter>

namespace xpbutton {

std::array<SkinPiece, 9> SkinPieces(int width, int height) {
    const int b = kSkinBorder;
    const int right = width - b;
    const int bottom = height - b;
    const int innerWidth = width - 2 * b;
    const int innerHeight = height - 2 * b;
    const int sourceRight = kSkinWidth - b;            // 15
    const int sourceBottom = kSkinHeight - b;          // 18
    const int sourceInnerWidth = kSkinWidth - 2 * b;   // 12
    const int sourceInnerHeight = kSkinHeight - 2 * b; // 15
    // For a 100 x 30 surface the centre copies the 12 x 15 source at (3, 3) onto a 94 x 24
    // rectangle at (3, 3).
    return {{
        {{0, 0, b, b}, {0, 0, b, b}},
        {{sourceRight, 0, b, b}, {right, 0, b, b}},
        {{sourceRight, sourceBottom, b, b}, {right, bottom, b, b}},
        {{0, sourceBottom, b, b}, {0, bottom, b, b}},
        {{b, 0, sourceInnerWidth, b}, {b, 0, innerWidth, b}},
        {{sourceRight, b, b, sourceInnerHeight}, {right, b, b, innerHeight}},
        {{b, sourceBottom, sourceInnerWidth, b}, {b, bottom, innerWidth, b}},
        {{0, b, b, sourceInnerHeight}, {0, b, b, innerHeight}},
        {{b, b, sourceInnerWidth, sourceInnerHeight}, {b, b, innerWidth, innerHeight}},
    }};
}

void PaintSkinPieces(QPainter& painter, const QImage& skin, int width, int height) {
    if (skin.isNull()) {
        return;
    }
    painter.save();
    // Nearest pixel: the skins' rows are exact colours, and blending would smear the frame
    // into the interior at the slice seams.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // Source mode replaces the destination pixels, alpha included, instead of blending the skin
    // over what is already there.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    for (const SkinPiece& piece : SkinPieces(width, height)) {
        if (piece.destination.width() <= 0 || piece.destination.height() <= 0) {
            continue;
        }
        // Each slice is copied out first so that stretching never samples its neighbours.
        painter.drawImage(piece.destination, skin.copy(piece.source));
    }
    painter.restore();
}

QString SkinResource(int state) {
    static const std::array<const char*, kSkinCount> names = {"normal", "pressed", "disabled",
                                                              "hover", "focused"};
    // Guards the index into the names table; a negative or too-large look gives an empty path.
    if (state < 0 || state >= kSkinCount) {
        return {};
    }
    return QStringLiteral(":/skins/%1.png").arg(QLatin1String(names[state]));
}

} // namespace xpbutton
