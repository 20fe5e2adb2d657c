#pragma once

#include "input_codes.h"

#include <QPoint>
#include <QSize>
#include <Qt>

#include <optional>

// Decisions shared by the check box and the radio button, kept free of widgets so they can be
// tested on their own.

// The looks of a mark; a strip picture is 4 x state + look.
enum class MarkLook { Normal = 0, Hover = 1, Pressed = 2, Disabled = 3 };

// The check box's picture for `value` (0 unchecked, 1 checked, 2 grey); none for any other
// value, whose mark keeps the picture it has.
std::optional<int> CheckBoxFrame(int value, MarkLook look);
int RadioButtonFrame(bool selected, MarkLook look);

// The value a click gives a check box: 0 -> 1, 1 -> 0, 2 -> 0; any other value stays.
int NextCheckBoxValue(int value);

// Top of a part of height `inner` centred in `outer`, both in twips: the difference is rounded
// (halves to even, whatever the floating-point rounding mode) and then halved with the fraction
// dropped, so it may be negative. Widget sizes keep the difference within 32 bits.
int CentredTop(double outer, double inner);

// Twips to whole pixels for placing a part, rounded halves to even.
int TwipsToWholePixels(double twips);

// The leave poll's test: both bounds inclusive, so the column and the row just past the
// client area still count as inside.
bool PointerInside(QPoint client, QSize clientSize);

// Lengths of the mark and the caption's place, in twips.
constexpr int kMarkTwips = 195;        // 13 pixels
constexpr int kCaptionLeftTwips = 240; // 45 twips (3 pixels) after the mark
constexpr int kMarkPixels = 13;
