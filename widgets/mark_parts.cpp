/*
 * Turns a strip picture into the mark's frames, paints the chosen frame in the Mark part, and
 * converts mouse events into arguments in twips. It also builds and colours the caption, sorts
 * focus and input events, and centres mark and caption vertically. It loads and saves a widget's
 * stored keys by walking a table and going through the Qt property of each key's name.
 */
#include "mark_parts.h"

#include "host_colours.h"
#include "mark_rules.h"
#include "property_store.h"

#include <QFocusEvent>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QMetaProperty>
#include <QMouseEvent>
#include <QPainter>

#include <utility>

QList<QPixmap> LoadMarkStrip(const QString& path, int frames) {
    // Read once per program; every widget of a kind shows the same pictures.
    static QHash<QString, QImage> strips;
    // A path that fails to load is cached as a null image too, so it is never read again and every
    // later call returns an empty list.
    auto found = strips.find(path);
    if (found == strips.end()) {
        found = strips.insert(path, QImage(path));
    }
    const QImage& strip = *found;
    QList<QPixmap> pictures;
    // For 12 frames the strip must be exactly 156 x 13 pixels; any other size gives no frames at
    // all.
    if (strip.width() != kMarkPixels * frames || strip.height() != kMarkPixels) {
        return pictures;
    }
    for (int i = 0; i < frames; ++i) {
        pictures.append(
            QPixmap::fromImage(strip.copy(kMarkPixels * i, 0, kMarkPixels, kMarkPixels)));
    }
    return pictures;
}

MarkPart::MarkPart(QList<QPixmap> frames, QWidget* parent)
    : QWidget(parent), m_frames(std::move(frames)) {
    setObjectName(QStringLiteral("Mark"));
    resize(kMarkPixels, kMarkPixels);
}

void MarkPart::showFrame(int index) {
    // With an empty strip every index is rejected, so m_frame stays -1 and paintEvent draws
    // nothing.
    if (index < 0 || index >= m_frames.size()) {
        return;
    }
    m_frame = index;
    update();
}

QSize MarkPart::sizeHint() const { return {kMarkPixels, kMarkPixels}; }

void MarkPart::paintEvent(QPaintEvent*) {
    if (m_frame < 0) {
        return;
    }
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_frames[m_frame]);
}

MouseArgs MouseArgsOf(const QMouseEvent& event) {
    // The position is in the coordinates of the widget that received the event, which is why the
    // arguments are relative to the widget, its mark or its caption.
    const QPointF at = event.position();
    // A move reports the buttons held; a press or release the one button that changed.
    const int button = event.type() == QEvent::MouseMove ? MouseButtonsCode(event.buttons())
                                                         : MouseButtonCode(event.button());
    return {button, ShiftState(event.modifiers()), static_cast<float>(PixelsToTwips(at.x())),
            static_cast<float>(PixelsToTwips(at.y()))};
}

QLabel* MakeCaptionLabel(QWidget* parent) {
    auto* lbl = new QLabel(parent);
    lbl->setObjectName(QStringLiteral("lbl"));
    lbl->setAutoFillBackground(false); // the widget's BackColor shows behind the text
    lbl->setTextFormat(Qt::PlainText);
    lbl->setFocusPolicy(Qt::NoFocus);
    lbl->setMouseTracking(true);
    return lbl;
}

void SetTextColour(QWidget& part, ColourValue colour) {
    QPalette palette = part.palette();
    palette.setColor(QPalette::WindowText, ColourFromValue(colour));
    part.setPalette(palette);
}

void SetBackground(QWidget& part, ColourValue colour) {
    QPalette palette = part.palette();
    palette.setColor(QPalette::Window, ColourFromValue(colour));
    part.setPalette(palette);
    part.setAutoFillBackground(true);
}

bool IgnoredFocusChange(const QFocusEvent& event) { return event.reason() == Qt::PopupFocusReason; }

bool IsInputEvent(const QEvent& event) {
    switch (event.type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        return true;
    default:
        return false;
    }
}

void LayOutMarkAndCaption(const QWidget& widget, QWidget& mark, QLabel& lbl) {
    // The label is sized first because its new height decides its centred top.
    lbl.resize(lbl.sizeHint());
    const double height = PixelsToTwips(widget.height());
    // If the height comes to 315 twips, the mark's top is (315 − 195) / 2 = 60 twips, which places
    // it at 4 pixels.
    const int markTop = CentredTop(height, kMarkTwips);
    const int lblTop = CentredTop(height, PixelsToTwips(lbl.height()));
    mark.setGeometry(0, TwipsToWholePixels(markTop), kMarkPixels, kMarkPixels);
    lbl.move(TwipsToWholePixels(kCaptionLeftTwips), TwipsToWholePixels(lblTop));
}

void ReadStoredProperties(
    QObject& widget, PropertyBag& bag, const QList<StoredProperty>& table,
    const std::function<void(const QString& key, const QVariant& value)>& direct) {
    const QMetaObject* meta = widget.metaObject();
    for (const StoredProperty& entry : table) {
        const QMetaProperty property = meta->property(meta->indexOfProperty(entry.key.toLatin1()));
        QVariant value = bag.read(entry.key, entry.readDefault);
        if (!value.convert(property.metaType())) {
            value = entry.readDefault;
        }
        // A key whose property is unwritable and has no `direct` handler is read and then dropped.
        if (property.isWritable()) {
            property.write(&widget, value);
        } else if (direct) {
            direct(entry.key, value);
        }
    }
}

void WriteStoredProperties(const QObject& widget, PropertyBag& bag,
                           const QList<StoredProperty>& table) {
    for (const StoredProperty& entry : table) {
        // The bag receives writeDefault alongside the value, so it may leave out a value equal to
        // it.
        bag.write(entry.key, widget.property(entry.key.toLatin1()), entry.writeDefault);
    }
}
