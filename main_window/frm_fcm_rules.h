#pragma once

// The main window's decisions as plain functions, so they can be tested without a window.

#include "options.h"

#include <QLocale>
#include <QString>

#include <cstdint>
#include <optional>

// The window's option record: each field holds the index of the button last clicked in its
// option group; at load, of the button shown selected.
struct SegmentOptions {
    std::int32_t IniCenter = 0; // a CentreInit value
    bool PixelMode = false;     // true: fuzzy runs cluster the distinct colours
    std::int32_t AntiFuzzy = 0; // a Defuzzification value
    std::int32_t Distance = 0;  // a DistanceKind value

    bool operator==(const SegmentOptions&) const = default;
};

// A parameter text turned into its number, or why it cannot be.
template <typename Number> struct ParameterValue {
    std::optional<Number> value;
    QString error; // set when value is empty; names the parameter and the text
};

// Reads `text` as a decimal number (surrounding blanks allowed; optional sign, digits with at
// most one ".", optional exponent) and rounds it to the nearest integer with halves to even.
// Texts that are no number ("", ".", "abc") and results outside the type's range are refused
// with a message naming `parameterName`.
ParameterValue<std::uint8_t> TextToByte(const QString& text, const QString& parameterName);
ParameterValue<std::int32_t> TextToInt32(const QString& text, const QString& parameterName);

// The name a picture is saved under: `name` itself when its last four characters are ".bmp" in
// any case, else `name` with ".bmp" appended ("PIC.BMP" stays, "result" gets it, "a" gets it).
QString BmpSaveName(const QString& name);

// One axis of a drag of the display inside its frame, all in pixels. `current` is the
// display's left (or top) in the frame, `pointer` and `anchor` the pointer's position on the
// display now and at the press, `frameInner` and `pictureInner` the inner widths (or heights).
// Returns the new position, or nothing when the display stays: it stays when it fits the frame
// (`current` > 0) and when the move would pass the far-edge limit (frameInner - pictureInner);
// a move past the near edge stops at 0.
std::optional<float> DragPosition(float current, float pointer, float anchor, float frameInner,
                                  float pictureInner);

// Only the left button alone drags (the button argument of MouseDown/MouseMove, 1 = left).
constexpr bool IsDragButton(int button) { return button == 1; }

// "聚类有效性 " and the value with exactly 5 decimals and a leading 0, in `locale`'s notation.
QString ValidityCaption(double validity, const QLocale& locale = QLocale());

// "共用时", the milliseconds, "毫秒!".
QString TimeCaption(std::uint32_t milliseconds);

// Milliseconds from tick count `start` to `end`, wrapping at 2^32 like the counter does.
constexpr std::uint32_t ElapsedTicks(std::uint32_t start, std::uint32_t end) { return end - start; }

// A filter of the common dialog ("Description|*.a;*.b|Other|*.c") as Qt dialog filters
// ("Description (*.a *.b);;Other (*.c)"). Empty patterns (a trailing ";") are dropped.
QString QtFileFilter(const QString& commonDialogFilter);

// The filters and texts the window shows.
inline const QString kOpenFilter = QStringLiteral(
    "All Suppported Images |*.bmp;*.jpg;*.gif;|BMP Images|*.bmp|JPG Images|*.jpg|Gif "
    "Images|*.gif");
inline const QString kSaveFilter = QStringLiteral("Bmp Files|*.bmp");
inline const QString kNoPictureMessage = QStringLiteral("无图像可转换.");
inline const QString kMessageCaption = QStringLiteral("Clustrova");
