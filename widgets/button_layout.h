#pragma once

#include <QPoint>

namespace xpbutton {

// Where caption and icon go, in pixels of the button's surface. Positions are fractional
// (a pressed button moves its parts by 1.01 pixels); PartPixel turns one into the pixel the
// part is shown at.

// `iconAlign`: 0 caption centred, 1 icon at the left, 2 icon at the right; any other value
// keeps `currentLeft`.
double CaptionLeft(int iconAlign, double currentLeft, int width, int captionWidth, int iconWidth);
double CaptionTop(int height, int captionHeight);

// The icon sits 5 pixels in from the left edge for alignment 1 and from the right edge
// otherwise, centred vertically.
double IconLeft(int iconAlign, int width, int iconWidth);
double IconTop(int height, int iconHeight);

// How far a press moves caption and icon right and down.
constexpr double kPressOffset = 1.01;

// Rounds half up, so that a part at x.5 and the same part pressed (x + 1.51) show exactly one
// pixel apart, as they do at whole positions.
int PartPixel(double position);

// The dotted focus rectangle shows while the left button holds the pressed look, and on the
// hover and focused looks of the focused button.
bool ShowsFocusRect(bool pressed, int state, bool hasFocus);

// The leave poll's test: both ends included, so the pixel just past the right or bottom edge
// still counts as inside.
bool PointerInside(QPoint client, int width, int height);

} // namespace xpbutton
