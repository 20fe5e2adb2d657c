#pragma once

#include "mark_button.h"

#include <optional>

// A three-state check box: its mark shows one of twelve pictures (unchecked, checked or grey,
// each normal, hover, pressed and disabled) and every click cycles its Value.
class CheckBox : public MarkButton {
    Q_OBJECT
    // 0 unchecked, 1 checked, 2 grey; any other number is kept and shows no picture of its own.
    Q_PROPERTY(int Value READ Value WRITE setValue)
    Q_PROPERTY(uint BackColor READ BackColor WRITE setBackColor)

  public:
    static constexpr int kPollMilliseconds = 10;
    static constexpr const char* kStripPath = ":/marks/check_box.png";

    explicit CheckBox(WidgetHost& host, QWidget* parent = nullptr);

    int Value() const { return m_value; }
    void setValue(int value); // shows the normal frame; raises no Click
    ColourValue BackColor() const { return m_backColor; }
    void setBackColor(ColourValue colour);

    // Newly placed: the creation defaults, with the host's next instance name as caption (and
    // as objectName when the widget has none).
    void InitProperties() override;

  signals:
    void Click();

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

  private:
    std::optional<int> frameFor(MarkLook look) const override;
    void clickHandling() override;
    QList<StoredProperty> storedKeys(const QFont& ambientFont) const override;

    int m_value = 0;
    ColourValue m_backColor = kSystemButtonFace;
};
