#pragma once

// The text box's decisions as plain functions: number reading and writing, key filtering,
// paste filtering, range clamping, wheel stepping and the editor's placement. No widget state.

#include "host_colours.h"

#include <QList>
#include <QRect>
#include <QSize>
#include <QString>
#include <Qt>

#include <cstdint>
#include <optional>

// TextStyle values; any other value behaves like kAnyText.
constexpr int kAnyText = 0;
constexpr int kUpperCase = 1;
constexpr int kLowerCase = 2;
constexpr int kDecimalNumber = 3;
constexpr int kIntegerNumber = 4;

// The range of the number styles at creation, Min -kCreationBound to Max kCreationBound, until
// the stored properties (whose defaults are narrower) replace it.
constexpr double kCreationBound = 1e11;

// The smallest box, in twips (10 x 18 pixels): whatever size it is given, it lays out its editor
// and draws its border as if at least this large.
constexpr QSize kMinimumSizeTwips{150, 270};

// The box's own colours at creation, and their stored defaults.
constexpr ColourValue kDefaultBorderColor = RgbColour(127, 157, 185);      // 12164479
constexpr ColourValue kDefaultFocusBorderColor = RgbColour(176, 208, 240); // 15782064
constexpr ColourValue kDefaultBackColor = RgbColour(255, 255, 255);        // 16777215

// Character codes the filter gives a meaning of their own.
constexpr int kCodeCopy = 3;      // Ctrl+C
constexpr int kCodeBackspace = 8; // Backspace, Ctrl+H
constexpr int kCodeEnter = 13;    // Enter
constexpr int kCodePaste = 22;    // Ctrl+V
constexpr int kCodeCut = 24;      // Ctrl+X
constexpr int kCodeUndo = 26;     // Ctrl+Z
constexpr int kCodeSelectAll = 1; // Ctrl+A

constexpr bool IsNumberStyle(int style) {
    return style == kDecimalNumber || style == kIntegerNumber;
}
// Styles whose paste is filtered; the others paste the clipboard untouched.
constexpr bool FiltersPaste(int style) { return style >= kUpperCase && style <= kIntegerNumber; }

// The value of the longest beginning of `text` that forms a decimal number, once spaces, tabs
// and line feeds have been dropped wherever they stand: optional sign, ASCII digits with at most
// one "." (at least one digit), optional exponent (E or e, optional sign, digits). 0 when there
// is no such beginning. Always "." whatever the locale; no grouping, no hexadecimal prefixes.
// An exponent beyond the double range gives an infinity or 0.
double LeadingNumber(const QString& text);

// Plain decimal notation with at most 15 significant digits: no exponent, no grouping, "." as
// the decimal point, "-" for negative values, no point for whole values ("100", "2.5", "-1").
// Large and tiny magnitudes are written out in full (1e20 gives 21 digits) so that a number
// box never receives letters. Magnitudes beyond 1.79769313486231e308 (infinities included) are
// written as that value, the largest whose text reads back as a finite number; NaN as "0".
QString NumberText(double value);

// Whether the whole text, apart from surrounding blanks, is a number in LeadingNumber's sense
// (a dangling exponent such as "1e" is not).
bool ReadsAsNumber(const QString& text);

// The key filter's style and length rules for one character `code` as the KeyPress handlers left
// it, given the editor's text and length limit (0 or less = none).
struct KeyDecision {
    int code = 0;              // what the editor gets; 0 = nothing
    int beeps = 0;             // system beeps to sound, 0 to 2
    bool preparePaste = false; // Ctrl+V: filter the clipboard before the editor pastes
    bool moveFocus = false;    // Enter: send "{TAB}"
};
KeyDecision FilterKey(int code, int textStyle, const QString& text, int maxLength);

// The character codes a key press types, as the platform's character messages would give them:
// Ctrl+A..Z give 1..26, Backspace 8, Enter 13, Escape 27, Ctrl+Enter 10, Ctrl+Backspace 127;
// otherwise the UTF-16 units of the key's text. Keys that type nothing (arrows, Delete, Alt
// or Ctrl combinations without a letter) give none.
QList<int> TypedCodes(int key, Qt::KeyboardModifiers modifiers, const QString& text);

// What the clipboard holds while a paste of `clipboardText` into an editor holding `editorText`
// is filtered by `style` (one of the FiltersPaste styles): the text to put there, or nullopt to
// empty it. The number styles test the whole editor text followed by the clipboard text,
// wherever the caret is. An integer paste whose clipboard text alone is no number (a lone
// exponent part) empties the clipboard.
std::optional<QString> FilteredPasteText(int style, const QString& editorText,
                                         const QString& clipboardText);

// The clipboard text as a single-line editor pastes it: up to the first line break, and no
// longer than the room a length limit (0 or less = none) leaves once the selection is replaced.
QString PastableText(const QString& clipboardText, int maxLength, int textLength,
                     int selectedLength);

// The text a Text write puts into the editor: above `max` becomes the text of `max`, then below
// `min` the text of `min`; equal values stay as given.
QString ClampedText(const QString& text, double min, double max);

// The value one wheel notification gives: `current` minus `step` when wParam is negative (the
// wheel turned towards the user), plus otherwise. nullopt when the result is not finite.
std::optional<double> WheelStep(double current, double step, std::int32_t wParam);

// Sizes in twips. The widget is at least kMinimumSizeTwips; the editor sits at 60, 60 with
// width − 120 and height − 75.
struct TextBoxLayout {
    QSize widget;
    QRect editor;
};
TextBoxLayout ArrangeEditor(QSize widgetTwips);
