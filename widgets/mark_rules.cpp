/*
 * Pure rules for both mark widgets: which strip picture to show, what a click does, and how parts
 * are centred and placed.
 */
#include "mark_rules.h"

#include "rounding.h"

std::optional<int> CheckBoxFrame(int value, MarkLook look) {
    if (value < 0 || value > 2) {
        return std::nullopt;
    }
    // Checked with Hover gives 4 × 1 + 1 = 5; grey with Disabled gives 11.
    return 4 * value + static_cast<int>(look);
}

int RadioButtonFrame(bool selected, MarkLook look) {
    return 4 * (selected ? 1 : 0) + static_cast<int>(look);
}

int NextCheckBoxValue(int value) {
    switch (value) {
    case 0:
        return 1;
    case 1:
    case 2:
        return 0;
    default:
        return value;
    }
}

int CentredTop(double outer, double inner) {
    // With 200 and 195 the difference is 5 and the top is 2; with 190 it is −5 and the top is −2.
    return RoundHalfEven(outer - inner) / 2; // C++ division drops the fraction toward zero
}

int TwipsToWholePixels(double twips) { return RoundHalfEven(twips / 15.0); }

bool PointerInside(QPoint client, QSize clientSize) {
    return client.x() >= 0 && client.x() <= clientSize.width() && client.y() >= 0 &&
           client.y() <= clientSize.height();
}
