#include "radio_button.h"

#include "mark_parts.h"
#include "mark_rules.h"
#include "widget_host.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>

#include <vector>

namespace {

constexpr int kFrames = 8;
const QString kTypeName = QStringLiteral("RadioButton");

const QString kKeyEnabled = QStringLiteral("Enabled");
const QString kKeyValue = QStringLiteral("Value");
const QString kKeyGroup = QStringLiteral("Group");
const QString kKeyFont = QStringLiteral("Font");
const QString kKeyCaption = QStringLiteral("Caption");
const QString kKeyBackColor = QStringLiteral("BackColor");
const QString kKeyForeColor = QStringLiteral("ForeColor");

// The stored keys, in the order they are read and written. The caption's two defaults differ on
// purpose: a caption of exactly "Option" is not stored and comes back as "Option1".
QList<StoredProperty> StoredKeys(const QFont& ambientFont) {
    return {
        {kKeyEnabled, true, true},
        {kKeyValue, false, false},
        {kKeyGroup, false, false},
        {kKeyFont, ambientFont, ambientFont},
        {kKeyCaption, QStringLiteral("Option1"), QStringLiteral("Option")},
        {kKeyBackColor, kSystemButtonFace, kSystemButtonFace},
        {kKeyForeColor, 0u, 0u},
    };
}

} // namespace

RadioButton::RadioButton(WidgetHost& host, QWidget* parent)
    : QWidget(parent), m_host(host), m_font(host.ambientFont()) {
    setMouseTracking(true);
    m_mark = new MarkPart(LoadMarkStrip(QString::fromLatin1(kStripPath), kFrames), this);
    m_mark->setFocusPolicy(Qt::StrongFocus);
    m_mark->setMouseTracking(true);
    m_mark->installEventFilter(this);
    // A click anywhere on the widget gives the mark the focus; Tab reaches the mark itself.
    setFocusPolicy(Qt::StrongFocus);
    setFocusProxy(m_mark);
    m_lbl = MakeCaptionLabel(this);
    m_lbl->installEventFilter(this);
    m_timer1 = m_host.createTimer(this);
    m_timer1->setObjectName(QStringLiteral("Timer1"));
    m_timer1->setInterval(kPollMilliseconds);
    m_timer1->setEnabled(false);
    connect(m_timer1, &HostTimer::tick, this, &RadioButton::poll);

    layOut();
    ShowNormalFrame(); // the disabled look until the properties are applied
    m_hoverFrame = 1;
    m_group = false;
}

bool RadioButton::Enabled() const {
    m_enabledCache = !testAttribute(Qt::WA_ForceDisabled);
    return m_enabledCache;
}

void RadioButton::setEnabled(bool enabled) {
    // The cache first: disabling moves the focus away from the mark, and the focus handling
    // must already see the widget disabled.
    m_enabledCache = enabled;
    QWidget::setEnabled(enabled);
    ApplyEnabledLook();
    m_host.propertyChanged(this, kKeyEnabled);
}

void RadioButton::setValue(bool value) {
    m_value = value;
    ShowNormalFrame();
    m_host.propertyChanged(this, kKeyValue);
}

void RadioButton::setFont(const QFont& font) {
    m_font = font;
    QWidget::setFont(font);
    m_lbl->setFont(font);
    layOut();
    m_host.propertyChanged(this, kKeyFont);
}

QString RadioButton::Caption() const { return m_lbl->text(); }

void RadioButton::setCaption(const QString& caption) {
    m_lbl->setText(caption);
    layOut();
    m_host.propertyChanged(this, kKeyCaption);
}

void RadioButton::setBackColor(ColourValue colour) {
    m_backColor = colour;
    SetBackground(*this, colour);
    SetBackground(*m_mark, colour);
    m_host.propertyChanged(this, kKeyBackColor);
}

void RadioButton::setForeColor(ColourValue colour) {
    m_foreColor = colour;
    ApplyEnabledLook();
    m_host.propertyChanged(this, kKeyForeColor);
}

void RadioButton::InitProperties() {
    const QString name = m_host.newInstanceName(kTypeName);
    if (objectName().isEmpty()) {
        setObjectName(name); // the host finds the stored properties by this name
    }
    setCaption(name);
    setEnabled(true);
    setValue(false);
    setFont(m_host.ambientFont());
    setBackColor(kSystemButtonFace);
    setForeColor(0);
}

void RadioButton::ReadProperties(PropertyBag& bag) {
    // Group has no writer: it goes straight into its field.
    ReadStoredProperties(
        *this, bag, StoredKeys(m_host.ambientFont()),
        [this](const QString&, const QVariant& value) { m_group = value.toBool(); });
}

void RadioButton::WriteProperties(PropertyBag& bag) {
    WriteStoredProperties(*this, bag, StoredKeys(m_host.ambientFont()));
}

int RadioButton::shownFrame() const { return m_mark->frame(); }

void RadioButton::ShowNormalFrame() {
    if (m_enabledCache) {
        showFrame(RadioButtonFrame(m_value, MarkLook::Normal));
    } else {
        ShowDisabledFrame();
    }
}

void RadioButton::ShowDisabledFrame() { showFrame(RadioButtonFrame(m_value, MarkLook::Disabled)); }

void RadioButton::ApplyEnabledLook() {
    if (m_enabledCache) {
        ShowNormalFrame();
        SetTextColour(*m_lbl, m_foreColor);
    } else {
        ShowDisabledFrame();
        SetTextColour(*m_lbl, kSystemGrayText);
        m_timer1->setEnabled(false); // no MouseOut: the pointer has not been seen leaving
    }
}

void RadioButton::layOut() { LayOutMarkAndCaption(*this, *m_mark, *m_lbl); }

bool RadioButton::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_mark && watched != m_lbl) {
        return QWidget::eventFilter(watched, event);
    }
    if (!isEnabled() && IsInputEvent(*event)) {
        return true; // a disabled widget takes no input, whichever part is under the pointer
    }
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
        // Handled here and not passed on, so the widget does not see it a second time.
        handleMouse(static_cast<QWidget*>(watched), static_cast<QMouseEvent*>(event));
        return true;
    case QEvent::KeyPress:
        return watched == m_mark && markKeyPress(*static_cast<QKeyEvent*>(event));
    case QEvent::KeyRelease:
        if (watched == m_mark) {
            markKeyRelease(*static_cast<QKeyEvent*>(event));
            return true;
        }
        break;
    case QEvent::FocusIn:
        if (watched == m_mark && !IgnoredFocusChange(*static_cast<QFocusEvent*>(event))) {
            markFocusIn();
        }
        break;
    case QEvent::FocusOut:
        if (watched == m_mark && !IgnoredFocusChange(*static_cast<QFocusEvent*>(event))) {
            markFocusOut();
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void RadioButton::mousePressEvent(QMouseEvent* event) { handleMouse(this, event); }
void RadioButton::mouseMoveEvent(QMouseEvent* event) { handleMouse(this, event); }
void RadioButton::mouseReleaseEvent(QMouseEvent* event) { handleMouse(this, event); }
void RadioButton::mouseDoubleClickEvent(QMouseEvent* event) { handleMouse(this, event); }

void RadioButton::handleMouse(QWidget* part, QMouseEvent* event) {
    event->accept();
    MouseArgs args = MouseArgsOf(*event);
    const bool left = event->button() == Qt::LeftButton;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (left) {
            m_clickArmed = m_enabledCache;
        }
        press(args);
        break;
    case QEvent::MouseButtonDblClick:
        // The second press of a double click changes nothing, and its release is no click.
        if (left) {
            m_clickArmed = false;
        }
        break;
    case QEvent::MouseMove:
        if (part == m_mark) {
            // A move over the mark reports where the mark is, not where the pointer is.
            args.x = static_cast<float>(PixelsToTwips(m_mark->x()));
            args.y = static_cast<float>(PixelsToTwips(m_mark->y()));
        }
        pointerMove(args);
        break;
    case QEvent::MouseButtonRelease: {
        // A click: a left press on the widget and its release over the widget.
        const bool clicked =
            left && m_clickArmed && rect().contains(part->mapTo(this, event->position().toPoint()));
        if (left) {
            m_clickArmed = false;
        }
        release(args, clicked);
        break;
    }
    default:
        break;
    }
}

void RadioButton::press(const MouseArgs& args) {
    if (!m_enabledCache) {
        return;
    }
    showFrame(RadioButtonFrame(m_value, MarkLook::Pressed));
    m_pressed = true;
    emit MouseDown(args.button, args.shift, args.x, args.y);
}

void RadioButton::release(const MouseArgs& args, bool clicked) {
    const QPointer<RadioButton> alive(this);
    emit MouseUp(args.button, args.shift, args.x, args.y);
    if (!alive) {
        return;
    }
    m_pressed = false;
    if (clicked) {
        clickHandling();
    }
}

void RadioButton::pointerMove(const MouseArgs& args) {
    if (!m_enabledCache || (m_mark->frame() == m_hoverFrame && !m_focusLook) || m_pressed) {
        return;
    }
    m_timer1->setEnabled(true);
    m_hoverFrame = RadioButtonFrame(m_value, MarkLook::Hover);
    showFrame(m_hoverFrame);
    emit MouseMove(args.button, args.shift, args.x, args.y);
}

void RadioButton::poll() {
    const QPoint client = m_host.screenToClient(this, m_host.cursorPos());
    if (PointerInside(client, size()) || m_pressed) {
        return;
    }
    ShowNormalFrame();
    m_timer1->setEnabled(false);
    emit MouseOut();
}

void RadioButton::clickHandling() {
    const QPointer<RadioButton> alive(this);
    if (m_value) {
        ApplyEnabledLook();
    } else {
        // Every radio button of this container with the same Group flag, this one included,
        // is cleared through its Value; writing a Value may run the form's code, so each
        // control is looked at only while it still exists.
        const QWidget* container = parentWidget();
        std::vector<QPointer<QWidget>> members;
        for (const HostedControl& control : m_host.controlsOf(this)) {
            if (control.type == kTypeName && control.container == container) {
                members.emplace_back(control.control);
            }
        }
        for (const QPointer<QWidget>& member : members) {
            if (member && WidgetHost::controlProperty(member, kKeyGroup).toBool() == m_group) {
                WidgetHost::setControlProperty(member, kKeyValue, false);
            }
            if (!alive) {
                return;
            }
        }
        setValue(true);
        if (!alive) {
            return;
        }
    }
    emit Click(m_index);
}

bool RadioButton::markKeyPress(const QKeyEvent& event) {
    if (event.key() == Qt::Key_Tab || event.key() == Qt::Key_Backtab) {
        return false; // moves the focus; never reaches the widget's key events
    }
    const QPointer<RadioButton> alive(this);
    emit KeyDown(VirtualKeyCode(event.key()), ShiftState(event.modifiers()));
    if (!alive || event.text() != QLatin1String(" ")) {
        return true;
    }
    emit KeyPress(' ');
    if (!alive) {
        return true;
    }
    emit Click(m_index);
    if (!alive) {
        return true;
    }
    press({1, 0, 0, 0});
    return true;
}

void RadioButton::markKeyRelease(const QKeyEvent& event) {
    // The platform reports a held key as repeated presses and one release.
    if (event.isAutoRepeat() || event.key() != Qt::Key_Space) {
        return;
    }
    const QPointer<RadioButton> alive(this);
    emit KeyUp(VirtualKeyCode(Qt::Key_Space), ShiftState(event.modifiers()));
    if (!alive) {
        return;
    }
    clickHandling();
    if (!alive) {
        return;
    }
    m_pressed = false;
}

// While the mark holds the focus it shows the hover picture. That look neither starts nor stops
// the leave poll and raises no pointer event, so the pointer is followed as if there were no
// focus.
void RadioButton::markFocusIn() {
    const int frame = RadioButtonFrame(m_value, MarkLook::Hover);
    if (!m_enabledCache || m_pressed || m_mark->frame() == frame) {
        return; // disabled, held, or the pointer's hover look already shows
    }
    showFrame(frame);
    m_hoverFrame = frame;
    m_focusLook = true;
}

void RadioButton::markFocusOut() {
    // Only the focus look goes. A hover look the pointer brought stays: the running poll
    // removes it when the pointer leaves.
    if (m_focusLook) {
        ShowNormalFrame();
    }
}

void RadioButton::showFrame(int frame) {
    m_mark->showFrame(frame);
    m_focusLook = false;
}

void RadioButton::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layOut();
}
