#include "radio_button.h"

#include "widget_host.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QPointer>

#include <vector>

namespace {

constexpr int kFrames = 8;
const QString kTypeName = QStringLiteral("RadioButton");
const QString kKeyGroup = QStringLiteral("Group");

} // namespace

RadioButton::RadioButton(WidgetHost& host, QWidget* parent)
    : MarkButton(host, QString::fromLatin1(kStripPath), kFrames, kPollMilliseconds, parent) {
    // A click anywhere on the widget gives the mark the focus; Tab reaches the mark itself.
    mark().setFocusPolicy(Qt::StrongFocus);
    setFocusProxy(&mark());
    ShowNormalFrame(); // the disabled look until the properties are applied
}

bool RadioButton::Enabled() const {
    m_enabledCache = MarkButton::Enabled();
    return m_enabledCache;
}

void RadioButton::setEnabled(bool enabled) {
    // The cache first: disabling moves the focus away from the mark, and the focus handling
    // must already see the widget disabled.
    m_enabledCache = enabled;
    MarkButton::setEnabled(enabled);
}

void RadioButton::setValue(bool value) {
    m_value = value;
    ShowNormalFrame();
    host().propertyChanged(this, kKeyValue);
}

void RadioButton::setBackColor(ColourValue colour) {
    m_backColor = colour;
    SetBackground(*this, colour);
    SetBackground(mark(), colour);
    host().propertyChanged(this, kKeyBackColor);
}

void RadioButton::InitProperties() {
    setCaption(takeInstanceName(kTypeName));
    setEnabled(true);
    setValue(false);
    setFont(host().ambientFont());
    setBackColor(kSystemButtonFace);
    setForeColor(0);
}

// The stored keys, in the order they are read and written. The caption's two defaults differ on
// purpose: a caption of exactly "Option" is not stored and comes back as "Option1".
QList<StoredProperty> RadioButton::storedKeys(const QFont& ambientFont) const {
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

// Group has no writer: it goes straight into its field.
void RadioButton::readUnwritable(const QString&, const QVariant& value) {
    m_group = value.toBool();
}

std::optional<int> RadioButton::frameFor(MarkLook look) const {
    return RadioButtonFrame(m_value, look);
}

MouseArgs RadioButton::moveArgs(const QWidget* part, const MouseArgs& received) const {
    if (part != &mark()) {
        return received;
    }
    // A move over the mark reports where the mark is, not where the pointer is.
    MouseArgs args = received;
    args.x = static_cast<float>(PixelsToTwips(mark().x()));
    args.y = static_cast<float>(PixelsToTwips(mark().y()));
    return args;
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
        for (const HostedControl& control : host().controlsOf(this)) {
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

// The keyboard and the focus reach the mark, not the widget. A typed Space raises Click before
// the press; its release selects, and the mark then shows the normal look of the new state.

void RadioButton::spaceTyped() { emit Click(m_index); }

bool RadioButton::markEvent(QEvent& event) {
    switch (event.type()) {
    case QEvent::KeyPress:
        return markKeyPress(static_cast<QKeyEvent&>(event));
    case QEvent::KeyRelease:
        releaseKey(static_cast<QKeyEvent&>(event));
        return true;
    case QEvent::FocusIn:
    case QEvent::FocusOut:
        followFocus(static_cast<QFocusEvent&>(event));
        return false;
    default:
        return false;
    }
}

bool RadioButton::markKeyPress(const QKeyEvent& event) {
    if (event.key() == Qt::Key_Tab || event.key() == Qt::Key_Backtab) {
        return false; // moves the focus; never reaches the widget's key events
    }
    typeKey(event);
    return true;
}
