#pragma once

// The main window's decisions as plain functions, so they can be tested without a window.

#include "options.h"

#include <QList>
#include <QLocale>
#include <QSizeF>
#include <QString>
#include <QUrl>

#include <array>
#include <cstddef>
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
// (`current` > 0, or no wider than the frame); a move past the near edge stops at 0 and one past
// the far-edge limit (frameInner - pictureInner) stops at that limit.
std::optional<float> DragPosition(float current, float pointer, float anchor, float frameInner,
                                  float pictureInner);

// The display's zoom steps, as fractions of the picture's own size, smallest first: 10 % to 800 %.
inline constexpr std::array<double, 14> kZoomSteps = {
    0.1, 0.15, 0.2, 0.25, 1.0 / 3.0, 0.5, 2.0 / 3.0, 1.0, 1.5, 2.0, 3.0, 4.0, 6.0, 8.0};

// `zoom` moved by `steps` zoom steps: up (steps > 0) or down (steps < 0) to the next step that
// lies beyond it, once per step, stopping at 800 % going up and at 10 % going down. A zoom
// between two steps (a fitted picture's) goes to the neighbouring step first; one beyond the last
// step in the direction asked stays as it is.
double SteppedZoom(double zoom, int steps);

// Whether SteppedZoom(zoom, 1) (or -1) would change the zoom.
bool CanZoomIn(double zoom);
bool CanZoomOut(double zoom);

// The zoom at which the whole picture shows in the frame as large as it can: the smaller of the
// ratios of frame to picture, width and height. Unbounded by the zoom steps, so that a large
// picture shrinks below 10 % and a tiny one grows past 800 % to fill the frame. 1 when either
// size is empty.
double FitZoom(QSizeF picture, QSizeF frame);

// One axis of a zoom of the display about `anchor`, all in pixels of the frame's inner area:
// `current` is the display's left (or top), `before` and `after` its shown width (or height)
// before and after the zoom. The point of the picture under the anchor stays under it; then the
// drag limits for the new size hold: a picture no larger than the frame lies wholly inside it
// (0 to frameInner - after), a larger one leaves no gap at either edge (frameInner - after to 0).
float ZoomedPosition(float current, float anchor, float before, float after, float frameInner);

// Only the left button alone drags (the button argument of MouseDown/MouseMove, 1 = left).
constexpr bool IsDragButton(int button) { return button == 1; }

// "聚类有效性 " and the value with exactly 5 decimals and a leading 0, in `locale`'s notation.
QString ValidityCaption(double validity, const QLocale& locale = QLocale());

// "共用时", the milliseconds, "毫秒!".
QString TimeCaption(std::uint32_t milliseconds);

// Where a run's layer files went: "图层文件 4 个: /path/to/folder".
QString LayerFilesLine(std::size_t count, const QString& folder);

// Milliseconds from tick count `start` to `end`, wrapping at 2^32 like the counter does.
constexpr std::uint32_t ElapsedTicks(std::uint32_t start, std::uint32_t end) { return end - start; }

// The file a drop onto the window opens: the first of the dropped URLs that names a local file;
// an empty text when none does.
QString DroppedFilePath(const QList<QUrl>& urls);

// A filter of the common dialog ("Description|*.a;*.b|Other|*.c") as Qt dialog filters
// ("Description (*.a *.b);;Other (*.c)"). Empty patterns (a trailing ";") are dropped.
QString QtFileFilter(const QString& commonDialogFilter);

// The filters and texts the window shows.
inline const QString kOpenFilter = QStringLiteral(
    "All Supported Images |*.bmp;*.jpg;*.jpeg;*.gif;*.png;*.tif;*.tiff;*.webp;|BMP Images|*.bmp|"
    "JPG Images|*.jpg;*.jpeg|Gif Images|*.gif|PNG Images|*.png|TIFF Images|*.tif;*.tiff|WebP "
    "Images|*.webp");
inline const QString kSaveFilter = QStringLiteral("Bmp Files|*.bmp");
inline const QString kNoPictureMessage = QStringLiteral("无图像可转换.");
inline const QString kMessageCaption = QStringLiteral("Clustrova");
