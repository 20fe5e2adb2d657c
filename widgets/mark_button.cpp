#include "mark_button.h"

#include "widget_host.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>

MarkButton::MarkButton(WidgetHost& host, const QString& stripPath, int frames, int pollMilliseconds,
                       QWidget* parent)
    : QWidget(parent), m_host(host), m_font(host.ambientFont()) {
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    m_mark = new MarkPart(LoadMarkStrip(stripPath, frames), this);
    m_mark->setFocusPolicy(Qt::NoFocus); // passive: the keyboard reaches the widget instead
    m_mark->setMouseTracking(true);
    m_mark->installEventFilter(this);
    m_lbl = MakeCaptionLabel(this);
    m_lbl->installEventFilter(this);
    m_timer1 = m_host.createTimer(this);
    m_timer1->setObjectName(QStringLiteral("Timer1"));
    m_timer1->setInterval(pollMilliseconds);
    m_timer1->setEnabled(false);
    connect(m_timer1, &HostTimer::tick, this, &MarkButton::poll);
    layOut();
}

bool MarkButton::Enabled() const { return !testAttribute(Qt::WA_ForceDisabled); }

void MarkButton::setEnabled(bool enabled) {
    QWidget::setEnabled(enabled);
    ApplyEnabledLook();
    m_host.propertyChanged(this, kKeyEnabled);
}

QString MarkButton::Caption() const { return m_lbl->text(); }

void MarkButton::setCaption(const QString& caption) {
    m_lbl->setText(caption);
    layOut();
    m_host.propertyChanged(this, kKeyCaption);
}

void MarkButton::setFont(const QFont& font) {
    m_font = font;
    QWidget::setFont(font);
    m_lbl->setFont(font);
    layOut();
    m_host.propertyChanged(this, kKeyFont);
}

void MarkButton::setForeColor(ColourValue colour) {
    m_foreColor = colour;
    ApplyEnabledLook();
    m_host.propertyChanged(this, kKeyForeColor);
}

void MarkButton::ReadProperties(PropertyBag& bag) {
    ReadStoredProperties(
        *this, bag, storedKeys(m_host.ambientFont()),
        [this](const QString& key, const QVariant& value) { readUnwritable(key, value); });
}

void MarkButton::WriteProperties(PropertyBag& bag) {
    WriteStoredProperties(*this, bag, storedKeys(m_host.ambientFont()));
}

void MarkButton::readUnwritable(const QString&, const QVariant&) {}

int MarkButton::shownFrame() const { return m_mark->frame(); }

QString MarkButton::takeInstanceName(const QString& typeName) {
    const QString name = m_host.newInstanceName(typeName);
    if (objectName().isEmpty()) {
        setObjectName(name); // the host finds the stored properties by this name
    }
    return name;
}

void MarkButton::ShowNormalFrame() {
    if (looksEnabled()) {
        showFrame(frameFor(MarkLook::Normal));
    } else {
        ShowDisabledFrame();
    }
}

void MarkButton::ShowDisabledFrame() { showFrame(frameFor(MarkLook::Disabled)); }

void MarkButton::ApplyEnabledLook() {
    if (looksEnabled()) {
        ShowNormalFrame();
        SetTextColour(*m_lbl, m_foreColor);
    } else {
        ShowDisabledFrame();
        SetTextColour(*m_lbl, kSystemGrayText);
        m_timer1->setEnabled(false); // no MouseOut: the pointer has not been seen leaving
    }
}

void MarkButton::layOut() { LayOutMarkAndCaption(*this, *m_mark, *m_lbl); }

void MarkButton::showFrame(std::optional<int> frame) {
    if (frame) {
        m_mark->showFrame(*frame);
        m_focusLook = false;
    }
}

bool MarkButton::eventFilter(QObject* watched, QEvent* event) {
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
    default:
        break;
    }
    if (watched == m_mark && markEvent(*event)) {
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

bool MarkButton::markEvent(QEvent&) { return false; }

void MarkButton::mousePressEvent(QMouseEvent* event) { handleMouse(this, event); }
void MarkButton::mouseMoveEvent(QMouseEvent* event) { handleMouse(this, event); }
void MarkButton::mouseReleaseEvent(QMouseEvent* event) { handleMouse(this, event); }
void MarkButton::mouseDoubleClickEvent(QMouseEvent* event) { handleMouse(this, event); }

MouseArgs MarkButton::moveArgs(const QWidget*, const MouseArgs& received) const { return received; }

void MarkButton::handleMouse(QWidget* part, QMouseEvent* event) {
    event->accept();
    const MouseArgs args = MouseArgsOf(*event);
    const bool left = event->button() == Qt::LeftButton;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (left) {
            m_clickArmed = looksEnabled();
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
        pointerMove(moveArgs(part, args));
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

void MarkButton::press(const MouseArgs& args) {
    if (!looksEnabled()) {
        return;
    }
    showFrame(frameFor(MarkLook::Pressed));
    m_pressed = true;
    emit MouseDown(args.button, args.shift, args.x, args.y);
}

void MarkButton::release(const MouseArgs& args, bool clicked) {
    const QPointer<MarkButton> alive(this);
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

void MarkButton::pointerMove(const MouseArgs& args) {
    if (!looksEnabled() || m_pressed || (m_mark->frame() == m_hoverFrame && !m_focusLook)) {
        return;
    }
    m_timer1->setEnabled(true);
    if (const auto frame = frameFor(MarkLook::Hover)) {
        showFrame(frame);
        m_hoverFrame = *frame;
    }
    emit MouseMove(args.button, args.shift, args.x, args.y);
}

void MarkButton::poll() {
    const QPoint client = m_host.screenToClient(this, m_host.cursorPos());
    if (PointerInside(client, size()) || m_pressed) {
        return;
    }
    ShowNormalFrame();
    m_timer1->setEnabled(false);
    emit MouseOut();
}

// The keyboard works the widget like a left click at (0, 0). While the widget holds the focus
// its mark shows the hover picture; that look neither starts nor stops the leave poll and
// raises no pointer event, so the pointer is followed as if there were no focus.

void MarkButton::typeKey(const QKeyEvent& event) {
    const QPointer<MarkButton> alive(this);
    emit KeyDown(VirtualKeyCode(event.key()), ShiftState(event.modifiers()));
    if (!alive || event.text() != QLatin1String(" ")) {
        return;
    }
    emit KeyPress(' ');
    if (!alive) {
        return;
    }
    spaceTyped();
    if (!alive) {
        return;
    }
    press({1, 0, 0, 0});
}

bool MarkButton::releaseKey(const QKeyEvent& event) {
    // The platform reports a held key as repeated presses and one release.
    if (event.isAutoRepeat() || event.key() != Qt::Key_Space) {
        return false;
    }
    const QPointer<MarkButton> alive(this);
    emit KeyUp(VirtualKeyCode(Qt::Key_Space), ShiftState(event.modifiers()));
    if (!alive) {
        return false;
    }
    clickHandling();
    if (!alive) {
        return false;
    }
    m_pressed = false;
    return true;
}

void MarkButton::followFocus(const QFocusEvent& event) {
    if (IgnoredFocusChange(event)) {
        return;
    }
    if (event.gotFocus()) {
        showFocusLook();
    } else if (m_focusLook) {
        // Only the focus look goes. A hover look the pointer brought stays: the running poll
        // removes it when the pointer leaves.
        ShowNormalFrame();
    }
}

void MarkButton::showFocusLook() {
    if (!looksEnabled() || m_pressed) {
        return;
    }
    const auto frame = frameFor(MarkLook::Hover);
    if (!frame || m_mark->frame() == *frame) {
        return; // no picture for this state, or the pointer's hover look already shows
    }
    showFrame(frame);
    m_hoverFrame = *frame;
    m_focusLook = true;
}

void MarkButton::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layOut();
}
