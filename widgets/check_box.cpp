#include "check_box.h"

#include "mark_parts.h"
#include "mark_rules.h"
#include "widget_host.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>

namespace {

constexpr int kFrames = 12;
const QString kTypeName = QStringLiteral("CheckBox");

const QString kKeyEnabled = QStringLiteral("Enabled");
const QString kKeyValue = QStringLiteral("Value");
const QString kKeyCaption = QStringLiteral("Caption");
const QString kKeyBackColor = QStringLiteral("BackColor");
const QString kKeyFont = QStringLiteral("Font");
const QString kKeyForeColor = QStringLiteral("ForeColor");

// The stored keys, in the order they are read and written. The caption's two defaults differ on
// purpose: a caption of exactly "CheckBox" is not stored and comes back as "CheckBox1".
QList<StoredProperty> StoredKeys(const QFont& ambientFont) {
    return {
        {kKeyEnabled, true, true},
        {kKeyValue, 0, 0},
        {kKeyCaption, QStringLiteral("CheckBox1"), QStringLiteral("CheckBox")},
        {kKeyBackColor, kSystemButtonFace, kSystemButtonFace},
        {kKeyFont, ambientFont, ambientFont},
        {kKeyForeColor, 0u, 0u},
    };
}

} // namespace

CheckBox::CheckBox(WidgetHost& host, QWidget* parent)
    : QWidget(parent), m_host(host), m_font(host.ambientFont()) {
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    m_mark = new MarkPart(LoadMarkStrip(QString::fromLatin1(kStripPath), kFrames), this);
    m_mark->setFocusPolicy(Qt::NoFocus); // passive: the keyboard reaches the widget instead
    m_mark->setMouseTracking(true);
    m_mark->installEventFilter(this);
    m_lbl = MakeCaptionLabel(this);
    m_lbl->installEventFilter(this);
    m_timer1 = m_host.createTimer(this);
    m_timer1->setObjectName(QStringLiteral("Timer1"));
    m_timer1->setInterval(kPollMilliseconds);
    m_timer1->setEnabled(false);
    connect(m_timer1, &HostTimer::tick, this, &CheckBox::poll);

    ShowNormalFrame();
    layOut();
    m_hoverFrame = 1;
}

bool CheckBox::Enabled() const { return !testAttribute(Qt::WA_ForceDisabled); }

void CheckBox::setEnabled(bool enabled) {
    QWidget::setEnabled(enabled);
    ApplyEnabledLook();
    m_host.propertyChanged(this, kKeyEnabled);
}

void CheckBox::setValue(int value) {
    m_value = value;
    ShowNormalFrame();
    m_host.propertyChanged(this, kKeyValue);
}

QString CheckBox::Caption() const { return m_lbl->text(); }

void CheckBox::setCaption(const QString& caption) {
    m_lbl->setText(caption);
    layOut();
    m_host.propertyChanged(this, kKeyCaption);
}

void CheckBox::setBackColor(ColourValue colour) {
    m_backColor = colour;
    m_host.propertyChanged(this, kKeyBackColor);
    SetBackground(*this, colour);
}

void CheckBox::setFont(const QFont& font) {
    m_font = font;
    QWidget::setFont(font);
    m_lbl->setFont(font);
    layOut();
    m_host.propertyChanged(this, kKeyFont);
}

void CheckBox::setForeColor(ColourValue colour) {
    m_foreColor = colour;
    ApplyEnabledLook();
    m_host.propertyChanged(this, kKeyForeColor);
}

void CheckBox::InitProperties() {
    const QString name = m_host.newInstanceName(kTypeName);
    if (objectName().isEmpty()) {
        setObjectName(name); // the host finds the stored properties by this name
    }
    setEnabled(true);
    setBackColor(kSystemButtonFace);
    setValue(0);
    setCaption(name);
    setFont(m_host.ambientFont());
    setForeColor(0);
}

void CheckBox::ReadProperties(PropertyBag& bag) {
    ReadStoredProperties(*this, bag, StoredKeys(m_host.ambientFont()));
}

void CheckBox::WriteProperties(PropertyBag& bag) {
    WriteStoredProperties(*this, bag, StoredKeys(m_host.ambientFont()));
}

int CheckBox::shownFrame() const { return m_mark->frame(); }

void CheckBox::ShowNormalFrame() {
    if (Enabled()) {
        showFrame(CheckBoxFrame(m_value, MarkLook::Normal));
    } else {
        ShowDisabledFrame();
    }
}

void CheckBox::ShowDisabledFrame() { showFrame(CheckBoxFrame(m_value, MarkLook::Disabled)); }

void CheckBox::ApplyEnabledLook() {
    if (Enabled()) {
        ShowNormalFrame();
        SetTextColour(*m_lbl, m_foreColor);
    } else {
        ShowDisabledFrame();
        SetTextColour(*m_lbl, kSystemGrayText);
        m_timer1->setEnabled(false); // no MouseOut: the pointer has not been seen leaving
    }
}

void CheckBox::layOut() { LayOutMarkAndCaption(*this, *m_mark, *m_lbl); }

void CheckBox::showFrame(std::optional<int> frame) {
    if (frame) {
        m_mark->showFrame(*frame);
        m_focusLook = false;
    }
}

bool CheckBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_mark || watched == m_lbl) {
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
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CheckBox::mousePressEvent(QMouseEvent* event) { handleMouse(this, event); }
void CheckBox::mouseMoveEvent(QMouseEvent* event) { handleMouse(this, event); }
void CheckBox::mouseReleaseEvent(QMouseEvent* event) { handleMouse(this, event); }
void CheckBox::mouseDoubleClickEvent(QMouseEvent* event) { handleMouse(this, event); }

void CheckBox::handleMouse(QWidget* part, QMouseEvent* event) {
    event->accept();
    const MouseArgs args = MouseArgsOf(*event);
    const bool left = event->button() == Qt::LeftButton;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (left) {
            m_clickArmed = Enabled();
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

void CheckBox::press(const MouseArgs& args) {
    if (!Enabled()) {
        return;
    }
    showFrame(CheckBoxFrame(m_value, MarkLook::Pressed));
    m_pressed = true;
    emit MouseDown(args.button, args.shift, args.x, args.y);
}

void CheckBox::release(const MouseArgs& args, bool clicked) {
    const QPointer<CheckBox> alive(this);
    emit MouseUp(args.button, args.shift, args.x, args.y);
    if (!alive) {
        return;
    }
    // The pressed frame stays: the click, a move or the poll replaces it.
    m_pressed = false;
    if (clicked) {
        clickHandling();
    }
}

void CheckBox::pointerMove(const MouseArgs& args) {
    if (!Enabled() || m_pressed || (m_mark->frame() == m_hoverFrame && !m_focusLook)) {
        return;
    }
    m_timer1->setEnabled(true);
    if (const auto frame = CheckBoxFrame(m_value, MarkLook::Hover)) {
        showFrame(frame);
        m_hoverFrame = *frame;
    }
    emit MouseMove(args.button, args.shift, args.x, args.y);
}

void CheckBox::poll() {
    const QPoint client = m_host.screenToClient(this, m_host.cursorPos());
    if (PointerInside(client, size()) || m_pressed) {
        return;
    }
    ShowNormalFrame();
    m_timer1->setEnabled(false);
    emit MouseOut();
}

void CheckBox::clickHandling() {
    const QPointer<CheckBox> alive(this);
    if (CheckBoxFrame(m_value, MarkLook::Normal)) { // 0, 1 and 2 cycle; any other value stays
        setValue(NextCheckBoxValue(m_value));
        if (!alive) {
            return;
        }
    }
    ShowNormalFrame();
    emit Click();
}

// The keyboard: Space works the check box like a left click at (0, 0). While the widget holds
// the focus its mark shows the hover picture; that look neither starts nor stops the leave
// poll and raises no pointer event, so the pointer is followed as if there were no focus.

void CheckBox::keyPressEvent(QKeyEvent* event) {
    const QPointer<CheckBox> alive(this);
    emit KeyDown(VirtualKeyCode(event->key()), ShiftState(event->modifiers()));
    if (!alive || event->text() != QLatin1String(" ")) {
        return;
    }
    emit KeyPress(' ');
    if (!alive) {
        return;
    }
    press({1, 0, 0, 0});
}

void CheckBox::keyReleaseEvent(QKeyEvent* event) {
    // The platform reports a held key as repeated presses and one release.
    if (event->isAutoRepeat() || event->key() != Qt::Key_Space) {
        return;
    }
    const QPointer<CheckBox> alive(this);
    emit KeyUp(VirtualKeyCode(Qt::Key_Space), ShiftState(event->modifiers()));
    if (!alive) {
        return;
    }
    clickHandling();
    if (!alive) {
        return;
    }
    m_pressed = false;
    if (hasFocus()) {
        showFocusLook(); // where the focus is, once the new state has been drawn
    }
}

void CheckBox::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    if (!IgnoredFocusChange(*event)) {
        showFocusLook();
    }
}

void CheckBox::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    // Only the focus look goes. A hover look the pointer brought stays: the running poll
    // removes it when the pointer leaves.
    if (!IgnoredFocusChange(*event) && m_focusLook) {
        ShowNormalFrame();
    }
}

void CheckBox::showFocusLook() {
    if (!Enabled() || m_pressed) {
        return;
    }
    const auto frame = CheckBoxFrame(m_value, MarkLook::Hover);
    if (!frame || m_mark->frame() == *frame) {
        return; // no picture for this value, or the pointer's hover look already shows
    }
    showFrame(frame);
    m_hoverFrame = *frame;
    m_focusLook = true;
}

void CheckBox::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layOut();
}
