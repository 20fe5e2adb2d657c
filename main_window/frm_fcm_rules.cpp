/*
 * Holds the plain-value helpers behind the main window's controller, none of which touches a
 * widget. They parse parameter text into range-checked integers, name the saved bitmap, keep drags
 * and zooms within the frame, step through the zoom table, and format captions, dropped paths and
 * dialog filters.
 */
#include "frm_fcm_rules.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The whole text, apart from surrounding blanks, must be one decimal number.
std::optional<double> ReadDecimal(const QString& text) {
    // Accepts forms such as "12", " +3.5 ", ".5", "7." and "1e3", and refuses "", "1,5" and
    // "0x10". The pattern is compiled once.
    static const QRegularExpression number(
        QStringLiteral(R"(^\s*[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?\s*$)"));
    if (!number.match(text).hasMatch()) {
        return std::nullopt;
    }
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok); // "C" notation whatever the locale
    // A text such as "1e999" matches the pattern but is not finite, and is refused here.
    if (!ok || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// Nearest whole number, halves to the even neighbour, for any finite double.
double RoundHalfEvenWide(double x) {
    // Examples: 2.5 gives 2, 3.5 gives 4, and -2.5 gives floor -3 with fraction 0.5 and odd -3, so
    // -2. Working in double keeps values far outside any integer range exact enough to be
    // range-checked.
    double whole = std::floor(x);
    const double fraction = x - whole;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(whole, 2.0) != 0.0)) {
        whole += 1.0;
    }
    return whole;
}

template <typename Number>
ParameterValue<Number> TextToInteger(const QString& text, const QString& parameterName) {
    // Both types' limits are exact in a double: 0 to 255 for a byte, and -2147483648 to 2147483647
    // for int32.
    constexpr double lowest = static_cast<double>(std::numeric_limits<Number>::lowest());
    constexpr double highest = static_cast<double>(std::numeric_limits<Number>::max());
    ParameterValue<Number> result;
    const std::optional<double> value = ReadDecimal(text);
    if (!value) {
        result.error = QStringLiteral("%1 \"%2\" 不是数字.").arg(parameterName, text);
        return result;
    }
    // Rounding comes before the range check. For a byte, "255.4" gives 255 and is accepted,
    // "255.5" rounds to the even 256 and is refused, and "-0.4" gives 0.
    const double rounded = RoundHalfEvenWide(*value);
    if (rounded < lowest || rounded > highest) {
        result.error = QStringLiteral("%1 \"%2\" 超出范围 %3 到 %4.")
                           .arg(parameterName, text)
                           .arg(static_cast<qint64>(lowest))
                           .arg(static_cast<qint64>(highest));
        return result;
    }
    // The value is set only on success, so an empty error always comes with a value.
    result.value = static_cast<Number>(rounded);
    return result;
}

} // namespace

ParameterValue<std::uint8_t> TextToByte(const QString& text, const QString& parameterName) {
    return TextToInteger<std::uint8_t>(text, parameterName);
}

ParameterValue<std::int32_t> TextToInt32(const QString& text, const QString& parameterName) {
    return TextToInteger<std::int32_t>(text, parameterName);
}

QString BmpSaveName(const QString& name) {
    // The match ignores case: "a.BMP" stays as it is, and "a.png" becomes "a.png.bmp".
    if (name.right(4).toLower() == QStringLiteral(".bmp")) {
        return name;
    }
    return name + QStringLiteral(".bmp");
}

std::optional<float> DragPosition(float current, float pointer, float anchor, float frameInner,
                                  float pictureInner) {
    // A positive offset means the picture sits inside the frame with room to spare, and that axis
    // does not drag.
    if (current > 0.0f) {
        return std::nullopt;
    }
    // Example: frame 560, picture 1000, current -100, pointer 50, anchor 80 gives -130. That lies
    // between the limits 0 and -440, so the picture moves there.
    const float wanted = current + pointer - anchor;
    if (wanted > 0.0f) {
        return 0.0f;
    }
    const float farLimit = frameInner - pictureInner;
    if (wanted >= farLimit) {
        return wanted;
    }
    // Past the far edge: stops at the limit, so a quick move that jumps past it in one step
    // still brings the picture's far edge onto the frame's. A picture no wider than the frame
    // has no such limit at or below 0 and stays.
    if (farLimit <= 0.0f) {
        return farLimit;
    }
    return std::nullopt;
}

double SteppedZoom(double zoom, int steps) {
    // Steps within this fraction of the zoom count as the zoom itself, so that a zoom reached by
    // arithmetic (a third) is not taken for one just below or above its step.
    constexpr double kSame = 1e-9;
    // Each up step takes the first entry of kZoomSteps found above the zoom, and each down step
    // the first found below it searching from the end. When no entry qualifies, the remaining
    // steps are dropped, so the zoom comes back unchanged.
    for (; steps > 0; --steps) {
        const auto next = std::find_if(kZoomSteps.begin(), kZoomSteps.end(),
                                       [zoom](double step) { return step > zoom * (1.0 + kSame); });
        if (next == kZoomSteps.end()) {
            break;
        }
        zoom = *next;
    }
    for (; steps < 0; ++steps) {
        const auto next = std::find_if(kZoomSteps.rbegin(), kZoomSteps.rend(),
                                       [zoom](double step) { return step < zoom * (1.0 - kSame); });
        if (next == kZoomSteps.rend()) {
            break;
        }
        zoom = *next;
    }
    return zoom;
}

// A direction is offered only when one step in it changes the zoom.
bool CanZoomIn(double zoom) { return SteppedZoom(zoom, 1) != zoom; }

bool CanZoomOut(double zoom) { return SteppedZoom(zoom, -1) != zoom; }

double FitZoom(QSizeF picture, QSizeF frame) {
    // An empty size would divide by zero, so 1.0 is given instead.
    if (picture.isEmpty() || frame.isEmpty()) {
        return 1.0;
    }
    return std::min(frame.width() / picture.width(), frame.height() / picture.height());
}

// Example: a 560-wide picture at 0 in a 560-wide frame, zoomed to 1120 about 280, gives 280 − 280
// × 2 = −280, keeping the point under 280. A picture wider than the frame is held between gap and
// 0, a narrower one between 0 and gap. A before width of zero keeps the current position.
float ZoomedPosition(float current, float anchor, float before, float after, float frameInner) {
    float wanted = current;
    if (before > 0.0f) {
        wanted = anchor - (anchor - current) * (after / before);
    }
    const float gap = frameInner - after;
    return std::clamp(wanted, std::min(0.0f, gap), std::max(0.0f, gap));
}

QString ValidityCaption(double validity, const QLocale& locale) {
    return QStringLiteral("聚类有效性 ") + locale.toString(validity, 'f', 5);
}

QString TimeCaption(std::uint32_t milliseconds) {
    return QStringLiteral("共用时") + QString::number(milliseconds) + QStringLiteral("毫秒!");
}

QString LayerFilesLine(std::size_t count, const QString& folder) {
    return QStringLiteral("图层文件 %1 个: %2").arg(static_cast<qulonglong>(count)).arg(folder);
}

// Gives the first URL that names a non-empty local file and skips any other; it gives an empty
// string when none does.
QString DroppedFilePath(const QList<QUrl>& urls) {
    for (const QUrl& url : urls) {
        if (url.isLocalFile() && !url.toLocalFile().isEmpty()) {
            return url.toLocalFile();
        }
    }
    return {};
}

// Example: "Pictures|*.bmp;*.jpg|All|*.*" gives "Pictures (*.bmp *.jpg);;All (*.*)". A trailing
// description with no pattern part is dropped, and blank patterns are removed.
QString QtFileFilter(const QString& commonDialogFilter) {
    const QStringList parts = commonDialogFilter.split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString& pattern : patterns) {
            pattern = pattern.trimmed();
        }
        patterns.removeAll(QString());
        filters.append(
            QStringLiteral("%1 (%2)").arg(parts[i].trimmed(), patterns.join(QLatin1Char(' '))));
    }
    return filters.join(QStringLiteral(";;"));
}
