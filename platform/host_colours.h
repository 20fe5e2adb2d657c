#pragma once

#include <QColor>
#include <QPalette>

#include <cstdint>
#include <optional>

// A stored colour: red in the low byte, then green, then blue. With the top bit set the low
// byte instead names a system colour by its index (0x8000000F is the button face); such values
// follow the application palette when they are turned into a QColor.
using ColourValue = std::uint32_t;

constexpr ColourValue kSystemColourFlag = 0x80000000u;

// System colour indexes the widgets use by name.
constexpr ColourValue kSystemWindowBackground = kSystemColourFlag | 5u;
constexpr ColourValue kSystemWindowText = kSystemColourFlag | 8u;
constexpr ColourValue kSystemButtonFace = kSystemColourFlag | 15u;
constexpr ColourValue kSystemGrayText = kSystemColourFlag | 17u;

constexpr ColourValue RgbColour(int red, int green, int blue) {
    return static_cast<ColourValue>(red & 0xFF) | (static_cast<ColourValue>(green & 0xFF) << 8) |
           (static_cast<ColourValue>(blue & 0xFF) << 16);
}

constexpr bool IsSystemColour(ColourValue value) { return (value & kSystemColourFlag) != 0; }

// Resolves `value` against `palette` (the application palette when omitted). A system index
// without a palette counterpart gives black, as the platform's own lookup gives 0 for it.
QColor ColourFromValue(ColourValue value);
QColor ColourFromValue(ColourValue value, const QPalette& palette);

// The plain RGB value of `colour`; alpha is dropped.
ColourValue ValueFromColour(const QColor& colour);

// Geometry of widgets and of the window is kept in twips: 1/1440 inch, 15 to the pixel at 96 dpi.
constexpr int kTwipsPerPixel = 15;
constexpr double TwipsToPixels(double twips) { return twips / kTwipsPerPixel; }
constexpr double PixelsToTwips(double pixels) { return pixels * kTwipsPerPixel; }
