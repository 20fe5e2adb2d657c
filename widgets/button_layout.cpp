/*
 * Computes caption and icon positions from the icon alignment and part sizes, plus the
 * focus-rectangle and pointer-inside tests the button's handlers use.
 */
#include "button_layout.h"

#include <cmath>

namespace xpbutton {

double CaptionLeft(int iconAlign, double currentLeft, int width, int captionWidth, int iconWidth) {
    switch (iconAlign) {
    case 0:
        return (width - captionWidth) / 2.0;
    case 1:
        // The icon starts at 5, so the caption begins 2 pixels past the icon's right edge.
        return iconWidth + 7;
    case 2:
        return 5;
    default:
        return currentLeft;
    }
}

double CaptionTop(int height, int captionHeight) { return (height - captionHeight) / 2.0; }

double IconLeft(int iconAlign, int width, int iconWidth) {
    return iconAlign == 1 ? 5 : width - iconWidth - 5;
}

double IconTop(int height, int iconHeight) { return (height - iconHeight) / 2.0; }

// E.g. 2.5 gives floor(3.0) = 3, and the pressed 3.51 gives floor(4.01) = 4.
int PartPixel(double position) { return static_cast<int>(std::floor(position + 0.5)); }

bool ShowsFocusRect(bool pressed, int state, bool hasFocus) {
    return (pressed && state == 1) || (hasFocus && state == 3) || (hasFocus && state == 4);
}

bool PointerInside(QPoint client, int width, int height) {
    return client.x() >= 0 && client.x() <= width && client.y() >= 0 && client.y() <= height;
}

} // namespace xpbutton
