#pragma once

#include "host_colours.h"
#include "property_store.h"

#include <QFont>
#include <QString>
#include <QWidget>

#include <optional>

class HostTimer;
class MarkPart;
class QLabel;
class WidgetHost;
struct MouseArgs;

// A three-state check box: a 13 x 13 mark picked from a strip of prepared pictures, and a
// caption to its right. Follows the pointer by polling so the hover look goes as soon as the
// pointer leaves, cycles its Value on every click and keeps its properties in the host's store.
class CheckBox : public QWidget, public PersistentControl {
    Q_OBJECT
    Q_PROPERTY(bool Enabled READ Enabled WRITE setEnabled)
    // 0 unchecked, 1 checked, 2 grey; any other number is kept and shows no picture of its own.
    Q_PROPERTY(int Value READ Value WRITE setValue)
    Q_PROPERTY(QString Caption READ Caption WRITE setCaption)
    Q_PROPERTY(uint BackColor READ BackColor WRITE setBackColor)
    Q_PROPERTY(QFont Font READ Font WRITE setFont)
    Q_PROPERTY(uint ForeColor READ ForeColor WRITE setForeColor)

  public:
    static constexpr int kPollMilliseconds = 10;
    static constexpr const char* kStripPath = ":/marks/check_box.png";

    explicit CheckBox(WidgetHost& host, QWidget* parent = nullptr);

    // Each writer runs all its steps even when the value is unchanged, and notifies the host
    // under the property's name. Setting Enabled or Font here (not through QWidget) is what
    // updates the look and the layout.
    bool Enabled() const; // the widget's own flag, whatever its container's state
    void setEnabled(bool enabled);
    int Value() const { return m_value; }
    void setValue(int value); // shows the normal frame; raises no Click
    QString Caption() const;
    void setCaption(const QString& caption);
    ColourValue BackColor() const { return m_backColor; }
    void setBackColor(ColourValue colour);
    QFont Font() const { return m_font; }
    void setFont(const QFont& font);
    ColourValue ForeColor() const { return m_foreColor; }
    void setForeColor(ColourValue colour); // shown only while enabled

    // Newly placed: the creation defaults, with the host's next instance name as caption (and
    // as objectName when the widget has none). Loading and saving: the stored keys, in order.
    void InitProperties() override;
    void ReadProperties(PropertyBag& bag) override;
    void WriteProperties(PropertyBag& bag) override;

    int shownFrame() const; // strip entry the mark shows
    int hoverFrame() const { return m_hoverFrame; }
    bool isPressed() const { return m_pressed; }

  signals:
    // In the order the host numbers them, 1 to 8.
    void Click();
    void KeyDown(int keyCode, int shift);
    void KeyPress(int keyAscii);
    void KeyUp(int keyCode, int shift);
    void MouseOut();
    // button 1 left, 2 right, 4 middle; shift 1 Shift, 2 Ctrl, 4 Alt; x and y in twips relative
    // to the part that received the input (the widget, its mark or its caption).
    void MouseDown(int button, int shift, float x, float y);
    void MouseMove(int button, int shift, float x, float y);
    void MouseUp(int button, int shift, float x, float y);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void ShowNormalFrame();
    void ShowDisabledFrame();
    void ApplyEnabledLook();
    void layOut();
    void showFrame(std::optional<int> frame);
    // Mouse input from the widget, its mark or its caption, with the part that received it.
    void handleMouse(QWidget* part, QMouseEvent* event);
    void press(const MouseArgs& args);
    void release(const MouseArgs& args, bool clicked);
    void pointerMove(const MouseArgs& args);
    void poll();
    void clickHandling();
    void showFocusLook();

    WidgetHost& m_host;
    MarkPart* m_mark = nullptr;
    QLabel* m_lbl = nullptr;
    HostTimer* m_timer1 = nullptr;
    int m_value = 0;
    ColourValue m_backColor = kSystemButtonFace;
    ColourValue m_foreColor = 0;
    QFont m_font;
    int m_hoverFrame = 1;
    bool m_pressed = false;
    bool m_clickArmed = false; // a left press was handled; its release inside makes a click
    // The mark shows the hover picture because the widget holds the focus, not because the
    // pointer was seen over it: the next pointer move is still an entry.
    bool m_focusLook = false;
};
