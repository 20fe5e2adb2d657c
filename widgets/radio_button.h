#pragma once

#include "mark_button.h"

#include <QtGlobal>

#include <optional>

// An option button: a round mark and a caption. A click selects it and clears every radio
// button in the same container with the same Group flag. Its mark takes the keyboard focus,
// shows the hover look while it holds it and answers Space.
class RadioButton : public MarkButton {
    Q_OBJECT
    // Set only when the stored properties are loaded.
    Q_PROPERTY(bool Group READ Group)
    Q_PROPERTY(bool Value READ Value WRITE setValue)
    Q_PROPERTY(uint BackColor READ BackColor WRITE setBackColor)
    // The place in its control array (RadIniCenter 0 to 4, ...), passed with Click; -1 when it
    // is in no array. Kept by the form that builds the array, not stored with the properties.
    Q_PROPERTY(qint16 Index READ Index WRITE setIndex)

  public:
    static constexpr int kPollMilliseconds = 50;
    static constexpr const char* kStripPath = ":/marks/radio_button.png";

    explicit RadioButton(WidgetHost& host, QWidget* parent = nullptr);

    // Also copies the widget's own enabled flag into the cached copy the looks consult.
    bool Enabled() const override;
    void setEnabled(bool enabled) override;
    bool Group() const { return m_group; }
    bool Value() const { return m_value; }
    void setValue(bool value); // shows the normal frame; raises no Click, clears no other button
    ColourValue BackColor() const { return m_backColor; }
    void setBackColor(ColourValue colour); // behind the caption and the mark's round picture
    qint16 Index() const { return m_index; }
    void setIndex(qint16 index) { m_index = index; }

    void InitProperties() override;

  signals:
    void Click(qint16 index);

  private:
    std::optional<int> frameFor(MarkLook look) const override;
    void clickHandling() override;
    QList<StoredProperty> storedKeys(const QFont& ambientFont) const override;
    bool looksEnabled() const override { return m_enabledCache; }
    void readUnwritable(const QString& key, const QVariant& value) override;
    MouseArgs moveArgs(const QWidget* part, const MouseArgs& received) const override;
    void spaceTyped() override;
    bool markEvent(QEvent& event) override;
    bool markKeyPress(const QKeyEvent& event); // false for keys left to focus navigation

    bool m_value = false;
    bool m_group = false;
    ColourValue m_backColor = kSystemButtonFace;
    // The enabled flag as last written or read; false until the properties are applied.
    mutable bool m_enabledCache = false;
    qint16 m_index = -1;
};
