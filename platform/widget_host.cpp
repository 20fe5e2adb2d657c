/*
 * Implements the shared parts of WidgetHost: coordinate mapping, the inverted dotted focus
 * rectangle, font inheritance, per-type naming, and the bridge between PersistentControl widgets
 * and the form's PropertyStore keyed by objectName(). It also lists a form's non-window widgets
 * and reads or writes declared Qt properties by name. Loading and saving find a control's entry
 * only through its objectName().
 */
#include "widget_host.h"

#include <QPainter>
#include <QWidget>

WidgetHost::WidgetHost(QObject* parent) : QObject(parent) {}

WidgetHost::~WidgetHost() = default;

QPoint WidgetHost::screenToClient(const QWidget* widget, QPoint screen) const {
    return widget->mapFromGlobal(screen);
}

void WidgetHost::drawFocusRect(QPainter& painter, int left, int top, int right, int bottom) {
    DrawFocusRect(painter, left, top, right, bottom);
}

QFont WidgetHost::containerFont(const QWidget* control) const {
    const QWidget* container = control != nullptr ? control->parentWidget() : nullptr;
    return container != nullptr ? container->font() : ambientFont();
}

QString WidgetHost::newInstanceName(const QString& typeName) {
    // Counts start at zero for each type name, so successive calls with "TextBox" give "TextBox1",
    // then "TextBox2".
    return typeName + QString::number(++m_instanceCounts[typeName]);
}

bool WidgetHost::placeControl(QWidget* control) {
    auto* persistent = dynamic_cast<PersistentControl*>(control);
    if (persistent == nullptr) {
        return false;
    }
    persistent->InitProperties();
    return true;
}

bool WidgetHost::loadControl(QWidget* control) {
    auto* persistent = dynamic_cast<PersistentControl*>(control);
    if (persistent == nullptr) {
        return false;
    }
    // A control the store knows nothing of reads every key's default.
    PropertyBag empty;
    PropertyBag* bag = m_properties.find(control->objectName());
    if (bag == nullptr) {
        bag = &empty;
    }
    // Rewinding before reading makes each key's first read return its first entry; rewinding after
    // leaves the stored bag ready for the next load.
    bag->rewind();
    persistent->ReadProperties(*bag);
    bag->rewind();
    return true;
}

bool WidgetHost::saveControl(QWidget* control) {
    auto* persistent = dynamic_cast<PersistentControl*>(control);
    if (persistent == nullptr) {
        return false;
    }
    // Writing into a fresh bag and then assigning it means keys the control no longer writes do
    // not linger from an earlier save; the class name becomes the stored type.
    PropertyBag written;
    persistent->WriteProperties(written);
    m_properties.bag(control->objectName(),
                     QString::fromLatin1(control->metaObject()->className())) = written;
    return true;
}

void WidgetHost::propertyChanged(QObject* widget, const QString& key) {
    emit propertyNotified(widget, key);
}

QList<HostedControl> WidgetHost::controlsOf(const QWidget* widget) const {
    QList<HostedControl> controls;
    if (widget == nullptr) {
        return controls;
    }
    const QWidget* form = widget->window();
    // findChildren walks depth first in each parent's child order, parents first.
    for (QWidget* child : form->findChildren<QWidget*>()) {
        if (child->isWindow()) {
            continue; // menus, dialogs: windows of their own, not controls of this form
        }
        controls.append(
            {child, QString::fromLatin1(child->metaObject()->className()), child->parentWidget()});
    }
    return controls;
}

QVariant WidgetHost::controlProperty(const QObject* control, const QString& name) {
    return control == nullptr ? QVariant() : control->property(name.toLatin1().constData());
}

bool WidgetHost::setControlProperty(QObject* control, const QString& name, const QVariant& value) {
    if (control == nullptr) {
        return false;
    }
    const QByteArray latin = name.toLatin1();
    // QObject::setProperty would add a dynamic property for an unknown name; only declared
    // properties are a control's properties.
    if (control->metaObject()->indexOfProperty(latin.constData()) < 0) {
        return false;
    }
    return control->setProperty(latin.constData(), value);
}

void DrawFocusRect(QPainter& painter, int left, int top, int right, int bottom) {
    if (right <= left || bottom <= top) {
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    // XOR with white inverts each pixel, which is why a second identical call restores the
    // original image.
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter.setPen(QPen(Qt::white, 0));
    // A checkerboard of the outline: pixels whose x + y is even, each pixel once.
    const auto dot = [&](int x, int y) {
        // Example: for left 0, top 0, right 4, bottom 3, the top row dots (0,0) and (2,0), the
        // bottom row (0,2) and (2,2), and the sides only (3,1).
        if (((x + y) & 1) == 0) {
            painter.drawPoint(x, y);
        }
    };
    for (int x = left; x < right; ++x) {
        dot(x, top);
        // The bottom - 1 > top check keeps a one-row rectangle from inverting the same row twice,
        // which would cancel the XOR.
        if (bottom - 1 > top)
            dot(x, bottom - 1);
    }
    // The side columns skip the top and bottom rows already drawn, so each corner is inverted
    // once.
    for (int y = top + 1; y < bottom - 1; ++y) {
        dot(left, y);
        if (right - 1 > left)
            dot(right - 1, y);
    }
    painter.restore();
}
