#pragma once

#include "host_colours.h"
#include "property_store.h"

#include <QFont>
#include <QString>
#include <QWidget>

#include <cstdint>

class HostTimer;
class MarkPart;
class QLabel;
class WidgetHost;
struct MouseArgs;

// An option button: a 13 x 13 round mark from a strip of prepared pictures and a caption. A
// click selects it and clears every radio button in the same container with the same Group
// flag. Its mark takes the keyboard focus, shows the hover look while it holds it and answers
// Space. Otherwise it behaves as the check box: polling, pressed flag, stored properties.
class RadioButton : public QWidget, public PersistentControl {
    Q_OBJECT
    Q_PROPERTY(bool Enabled READ Enabled WRITE setEnabled)
    // Set only when the stored properties are loaded.
    Q_PROPERTY(bool Group READ Group)
    Q_PROPERTY(bool Value READ Value WRITE setValue)
    Q_PROPERTY(QFont Font READ Font WRITE setFont)
    Q_PROPERTY(QString Caption READ Caption WRITE setCaption)
    Q_PROPERTY(uint BackColor READ BackColor WRITE setBackColor)
    Q_PROPERTY(uint ForeColor READ ForeColor WRITE setForeColor)
    // The place in its control array (RadIniCenter 0 to 4, ...), passed with Click; -1 when it
    // is in no array. Kept by the form that builds the array, not stored with the properties.
    Q_PROPERTY(qint16 Index READ Index WRITE setIndex)

  public:
    static constexpr int kPollMilliseconds = 50;
    static constexpr const char* kStripPath = ":/marks/radio_button.png";

    explicit RadioButton(WidgetHost& host, QWidget* parent = nullptr);

    // Also copies the widget's own enabled flag into the cached copy the looks consult.
    bool Enabled() const;
    void setEnabled(bool enabled);
    bool Group() const { return m_group; }
    bool Value() const { return m_value; }
    void setValue(bool value); // shows the normal frame; raises no Click, clears no other button
    QFont Font() const { return m_font; }
    void setFont(const QFont& font);
    QString Caption() const;
    void setCaption(const QString& caption);
    ColourValue BackColor() const { return m_backColor; }
    void setBackColor(ColourValue colour); // behind the caption and the mark's round picture
    ColourValue ForeColor() const { return m_foreColor; }
    void setForeColor(ColourValue colour); // shown only while enabled
    qint16 Index() const { return m_index; }
    void setIndex(qint16 index) { m_index = index; }

    void InitProperties() override;
    void ReadProperties(PropertyBag& bag) override;
    void WriteProperties(PropertyBag& bag) override;

    int shownFrame() const; // strip entry the mark shows
    int hoverFrame() const { return m_hoverFrame; }
    bool isPressed() const { return m_pressed; }

  signals:
    // In the order the host numbers them, 1 to 8; see CheckBox for the mouse arguments.
    void Click(qint16 index);
    void KeyDown(int keyCode, int shift);
    void KeyPress(int keyAscii);
    void KeyUp(int keyCode, int shift);
    void MouseOut();
    void MouseDown(int button, int shift, float x, float y);
    void MouseMove(int button, int shift, float x, float y);
    void MouseUp(int button, int shift, float x, float y);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void ShowNormalFrame();
    void ShowDisabledFrame();
    void ApplyEnabledLook();
    void layOut();
    void handleMouse(QWidget* part, QMouseEvent* event);
    void press(const MouseArgs& args);
    void release(const MouseArgs& args, bool clicked);
    void pointerMove(const MouseArgs& args);
    void poll();
    void clickHandling();
    bool markKeyPress(const QKeyEvent& event); // false for keys left to focus navigation
    void markKeyRelease(const QKeyEvent& event);
    void markFocusIn();
    void markFocusOut();
    void showFrame(int frame);

    WidgetHost& m_host;
    MarkPart* m_mark = nullptr;
    QLabel* m_lbl = nullptr;
    HostTimer* m_timer1 = nullptr;
    bool m_value = false;
    bool m_group = false;
    ColourValue m_backColor = kSystemButtonFace;
    ColourValue m_foreColor = 0;
    QFont m_font;
    int m_hoverFrame = 1;
    bool m_pressed = false;
    // The enabled flag as last written or read; false until the properties are applied.
    mutable bool m_enabledCache = false;
    bool m_clickArmed = false; // a left press was handled; its release over the widget clicks
    // The mark shows the hover picture because it holds the focus, not because the pointer was
    // seen over the widget: the next pointer move is still an entry.
    bool m_focusLook = false;
    qint16 m_index = -1;
};
