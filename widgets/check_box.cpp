#include "check_box.h"

#include "widget_host.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QPointer>

namespace {

constexpr int kFrames = 12;
const QString kTypeName = QStringLiteral("CheckBox");

} // namespace

CheckBox::CheckBox(WidgetHost& host, QWidget* parent)
    : MarkButton(host, QString::fromLatin1(kStripPath), kFrames, kPollMilliseconds, parent) {
    ShowNormalFrame();
}

void CheckBox::setValue(int value) {
    m_value = value;
    ShowNormalFrame();
    host().propertyChanged(this, kKeyValue);
}

void CheckBox::setBackColor(ColourValue colour) {
    m_backColor = colour;
    host().propertyChanged(this, kKeyBackColor);
    SetBackground(*this, colour);
}

void CheckBox::InitProperties() {
    const QString name = takeInstanceName(kTypeName);
    setEnabled(true);
    setBackColor(kSystemButtonFace);
    setValue(0);
    setCaption(name);
    setFont(host().ambientFont());
    setForeColor(0);
}

// The stored keys, in the order they are read and written. The caption's two defaults differ on
// purpose: a caption of exactly "CheckBox" is not stored and comes back as "CheckBox1".
QList<StoredProperty> CheckBox::storedKeys(const QFont& ambientFont) const {
    return {
        {kKeyEnabled, true, true},
        {kKeyValue, 0, 0},
        {kKeyCaption, QStringLiteral("CheckBox1"), QStringLiteral("CheckBox")},
        {kKeyBackColor, kSystemButtonFace, kSystemButtonFace},
        {kKeyFont, ambientFont, ambientFont},
        {kKeyForeColor, 0u, 0u},
    };
}

std::optional<int> CheckBox::frameFor(MarkLook look) const { return CheckBoxFrame(m_value, look); }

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

// The keyboard reaches the widget itself: its mark takes no focus.

void CheckBox::keyPressEvent(QKeyEvent* event) { typeKey(*event); }

void CheckBox::keyReleaseEvent(QKeyEvent* event) {
    if (releaseKey(*event) && hasFocus()) {
        showFocusLook(); // where the focus is, once the new state has been drawn
    }
}

void CheckBox::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    followFocus(*event);
}

void CheckBox::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    followFocus(*event);
}
