/*
 * DrawSweepPlot turns a sweep's reports into three series (pc, pe, xb), one optional value per
 * run, and paints them as stacked panels on a white 900×720 canvas. The panels share one
 * horizontal mapping, `xOf`, from cluster count to pixels, but each panel gets its own vertical
 * range from its finite values. The drawing order is title and legend first, then each panel's
 * grid, frame, name, value labels, line and dots. After that come the count axis under the last
 * panel and a dashed mark at the picked count. SaveSweepPlot encodes that image to PNG in memory
 * and only then writes the bytes to `path` atomically, passing on `stop`.
 */
#include "sweep_plot.h"

#include <QBuffer>
#include <QFont>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <vector>

namespace {

// The panel height follows from these values: (720 - 100 - 70 - 2·18) / 3 = 514 / 3, which integer
// division makes 171 pixels per panel.
constexpr int kWidth = 900;
constexpr int kHeight = 720;
constexpr int kLeft = 110; // room for the value labels and the panel's name
constexpr int kRight = 30;
constexpr int kTop = 100;   // title, legend and the pick's caption
constexpr int kBottom = 70; // count labels and the axis caption
constexpr int kGap = 18;    // between panels

struct Series {
    const char* key;
    const char* caption;
    QColor colour;
    // Index i here belongs to run i of the sweep, and so to counts[i].
    std::vector<std::optional<double>> values; // per count; none where undefined
};

// Three significant digits, so 0.87654 becomes "0.877" and 12345.6 becomes "1.23e+04".
QString Label(double value) { return QString::number(value, 'g', 3); }

} // namespace

QImage DrawSweepPlot(const CliReport& sweep, CliPick pick) {
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    const std::vector<CliReport>& runs = sweep.sweep;
    // With no runs there is nothing to scale the axes by, so the blank white image is returned.
    if (runs.empty()) {
        return image;
    }
    std::vector<Series> series = {
        {"pc", "partition coefficient", QColor(31, 119, 180), {}},
        {"pe", "partition entropy", QColor(214, 39, 40), {}},
        {"xb", "Xie-Beni index", QColor(44, 160, 44), {}},
    };
    std::vector<int> counts;
    for (const CliReport& run : runs) {
        // A run's count is taken as the number of centres it reports; the first and last of these
        // bound the horizontal axis.
        counts.push_back(static_cast<int>(run.centres.size()));
        const std::optional<FcmIndices>& indices = run.indices;
        // pc and pe exist whenever a run has indices; xb is already optional and can be missing
        // even then.
        series[0].values.push_back(indices ? std::optional(indices->pc) : std::nullopt);
        series[1].values.push_back(indices ? std::optional(indices->pe) : std::nullopt);
        series[2].values.push_back(indices ? indices->xb : std::nullopt);
    }

    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font = painter.font();
    font.setPixelSize(14);
    painter.setFont(font);
    const QFontMetrics metrics(font);

    // Title and legend.
    QFont titleFont = font;
    titleFont.setPixelSize(18);
    titleFont.setBold(true);
    painter.setFont(titleFont);
    painter.setPen(Qt::black);
    painter.drawText(QRect(0, 8, kWidth, 28), Qt::AlignHCenter | Qt::AlignVCenter,
                     QStringLiteral("Cluster validity against the number of clusters"));
    painter.setFont(font);
    int legendX = kLeft;
    for (const Series& s : series) {
        painter.setPen(QPen(s.colour, 3));
        painter.drawLine(legendX, 56, legendX + 28, 56);
        painter.setBrush(s.colour);
        painter.drawEllipse(QPointF(legendX + 14, 56), 4, 4);
        painter.setPen(Qt::black);
        const QString text =
            QString::fromLatin1(s.key) + QStringLiteral(" ") + QString::fromLatin1(s.caption);
        painter.drawText(legendX + 36, 56 + metrics.ascent() / 2 - 1, text);
        // Each legend entry takes 36 pixels for its sample line, then its text width, then a
        // 24-pixel gap before the next entry.
        legendX += 36 + metrics.horizontalAdvance(text) + 24;
    }

    const int plotWidth = kWidth - kLeft - kRight;
    const int panelHeight = (kHeight - kTop - kBottom - 2 * kGap) / 3;
    const int firstCount = counts.front();
    const int lastCount = counts.back();
    // A single count sits in the middle of the plot. Otherwise the counts spread over the width
    // less 20 pixels at each side: for counts 2..10 and a plot width of 760, c = 6 lands at 110 +
    // 20 + 720·4/8 = 490.
    const auto xOf = [&](int c) {
        if (firstCount == lastCount) {
            return kLeft + plotWidth / 2.0;
        }
        return kLeft + 20 + (plotWidth - 40.0) * (c - firstCount) / (lastCount - firstCount);
    };

    for (std::size_t p = 0; p < series.size(); ++p) {
        const Series& s = series[p];
        const int top = kTop + static_cast<int>(p) * (panelHeight + kGap);
        const QRect frame(kLeft, top, plotWidth, panelHeight);
        double low = 0.0, high = 0.0;
        bool any = false;
        // NaN, infinite and missing values are left out of the range, so one bad run cannot
        // flatten the panel.
        for (const auto& value : s.values) {
            if (value && std::isfinite(*value)) {
                low = any ? std::min(low, *value) : *value;
                high = any ? std::max(high, *value) : *value;
                any = true;
            }
        }
        // A flat series gets a range anyway: 0.5 becomes 0.45..0.55, and 0 becomes -1..1. The 8 %
        // margin below then widens 0.45..0.55 to 0.442..0.558.
        if (any && high == low) {
            const double pad = high == 0.0 ? 1.0 : std::abs(high) * 0.1;
            low -= pad;
            high += pad;
        }
        const double margin = (high - low) * 0.08;
        low -= margin;
        high += margin;
        // Maps `low` to the panel's bottom edge and `high` to its top. When no value is finite it
        // is never called, since every point is skipped.
        const auto yOf = [&](double value) {
            return top + panelHeight - (value - low) / (high - low) * panelHeight;
        };

        painter.setPen(QPen(QColor(200, 200, 200), 1));
        painter.setBrush(Qt::NoBrush);
        for (const int c : counts) {
            painter.drawLine(QPointF(xOf(c), top), QPointF(xOf(c), top + panelHeight));
        }
        painter.setPen(QPen(Qt::black, 1));
        painter.drawRect(frame);

        // The panel's name, and its value axis: the values at a quarter, half and three
        // quarters of its height.
        QFont nameFont = font;
        nameFont.setBold(true);
        painter.setFont(nameFont);
        painter.setPen(s.colour);
        // The rotation is undone by restore, so later text is drawn upright. The name reads bottom
        // to top, centred on the panel's left strip.
        painter.save();
        painter.translate(18, top + panelHeight / 2.0);
        painter.rotate(-90);
        painter.drawText(QRect(-panelHeight / 2, -10, panelHeight, 20), Qt::AlignCenter,
                         QString::fromLatin1(s.key));
        painter.restore();
        painter.setFont(font);
        painter.setPen(Qt::black);
        if (any) {
            // The labels are the values at those fractions of the padded range, so they are always
            // inside the frame.
            for (const double at : {0.2, 0.5, 0.8}) {
                const double value = low + (high - low) * at;
                const double y = yOf(value);
                painter.drawLine(QPointF(kLeft - 5, y), QPointF(kLeft, y));
                painter.drawText(QRectF(30, y - 10, kLeft - 40, 20),
                                 Qt::AlignRight | Qt::AlignVCenter, Label(value));
            }
        } else {
            painter.drawText(frame, Qt::AlignCenter, QStringLiteral("undefined at every count"));
        }

        // The line, broken where a value is undefined, and a dot per count.
        painter.setPen(QPen(s.colour, 2.5));
        QPainterPath path;
        bool drawing = false;
        for (std::size_t i = 0; i < counts.size(); ++i) {
            const auto& value = s.values[i];
            // A gap ends the current stretch, and the next finite value starts a new subpath
            // rather than joining across the gap.
            if (!value || !std::isfinite(*value)) {
                drawing = false;
                continue;
            }
            const QPointF point(xOf(counts[i]), yOf(*value));
            drawing ? path.lineTo(point) : path.moveTo(point);
            drawing = true;
        }
        painter.drawPath(path);
        painter.setBrush(s.colour);
        for (std::size_t i = 0; i < counts.size(); ++i) {
            const auto& value = s.values[i];
            if (value && std::isfinite(*value)) {
                painter.drawEllipse(QPointF(xOf(counts[i]), yOf(*value)), 4, 4);
            }
        }
        painter.setBrush(Qt::NoBrush);
    }

    // The count axis under the last panel.
    const int axisY = kTop + 3 * panelHeight + 2 * kGap;
    painter.setPen(Qt::black);
    // Caps the count labels at about 16. With 20 counts the step is 20/16 + 1 = 2, so every second
    // count is labelled; with 10 counts the step is 1.
    const int step = std::max(1, static_cast<int>(counts.size()) / 16 + 1);
    for (std::size_t i = 0; i < counts.size(); i += static_cast<std::size_t>(step)) {
        const double x = xOf(counts[i]);
        painter.drawLine(QPointF(x, axisY), QPointF(x, axisY + 5));
        painter.drawText(QRectF(x - 30, axisY + 6, 60, 20), Qt::AlignHCenter | Qt::AlignTop,
                         QString::number(counts[i]));
    }
    painter.drawText(QRect(kLeft, axisY + 30, plotWidth, 24), Qt::AlignHCenter | Qt::AlignTop,
                     QStringLiteral("number of clusters c"));

    // The pick: a dashed line through every panel and its caption above the first.
    const double pickX = xOf(sweep.picked);
    painter.setPen(QPen(Qt::black, 2, Qt::DashLine));
    painter.drawLine(QPointF(pickX, kTop - 8), QPointF(pickX, axisY));
    painter.setPen(Qt::black);
    const char* rule = pick == CliPick::Pc   ? "largest pc"
                       : pick == CliPick::Pe ? "smallest pe"
                                             : "smallest xb";
    const QString caption =
        QStringLiteral("picked c = %1 (%2)").arg(sweep.picked).arg(QString::fromLatin1(rule));
    const int captionWidth = metrics.horizontalAdvance(caption);
    // Keeps the caption at least 4 pixels inside both image edges, even when the pick is at the
    // first or last count.
    const double captionX =
        std::clamp(pickX - captionWidth / 2.0, 4.0, static_cast<double>(kWidth - captionWidth - 4));
    painter.drawText(QPointF(captionX, kTop - 12), caption);
    painter.end();
    return image;
}

void SaveSweepPlot(const CliReport& sweep, CliPick pick, const std::string& path,
                   const StopRequested& stop) {
    const QImage image = DrawSweepPlot(sweep, pick);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // An encoding failure is raised before anything touches the target file.
    if (!image.save(&buffer, "PNG")) {
        throw std::runtime_error(path + ": cannot encode the plot as PNG");
    }
    // The file is written only after the PNG is complete in memory, so an existing file at `path`
    // is replaced by a whole plot.
    WriteFileAtomically(path, bytes, ExistingEntry::Replace, stop);
}
