#pragma once

#include "button_transitions.h"
#include "host_colours.h"
#include "property_store.h"

#include <QFont>
#include <QImage>
#include <QPixmap>
#include <QPointF>
#include <QSet>
#include <QString>
#include <QWidget>

#include <array>

class HostTimer;
class QLabel;
class WidgetHost;

// The skinned push button. Its surface is one of five prepared skins stretched by nine-slice
// scaling; a caption label sits in the middle and an optional icon at the left or right. It
// follows the pointer with a 50 ms poll, shows a pressed look while the left button is held,
// turns every key pressed and released while it has the focus into a click, and keeps its
// properties in the host's property store.
//
// Geometry is in pixels of the button's surface. Mouse events reported by the caption or the
// icon carry positions relative to that part.
class Button : public QWidget, public PersistentControl {
    Q_OBJECT
    Q_PROPERTY(bool Enabled READ Enabled WRITE setEnabled)
    Q_PROPERTY(QFont Font READ Font WRITE setFont)
    Q_PROPERTY(uint FontColor READ FontColor WRITE setFontColor)
    Q_PROPERTY(QString Caption READ Caption WRITE setCaption)
    Q_PROPERTY(int IconAlign READ IconAlign WRITE setIconAlign)
    Q_PROPERTY(QPixmap Icon READ Icon WRITE setIcon)

  public:
    // Starts with the disabled look until its properties arrive (InitProperties or
    // ReadProperties), as the enabled copy is still false.
    explicit Button(WidgetHost& host, QWidget* parent = nullptr);

    // The window's own enabled state, whatever its parents'.
    bool Enabled() const;
    // Hides QWidget::setEnabled so that the look follows; disabling drops the icon alignment
    // for good (enabling again shows no icon until Icon or IconAlign is written).
    void setEnabled(bool enabled);
    QFont Font() const { return m_font; }
    void setFont(const QFont& font); // also the caption's font
    ColourValue FontColor() const { return m_fontColor; }
    void setFontColor(ColourValue colour);
    QString Caption() const;
    void setCaption(const QString& caption);
    // 0 no icon (caption centred), 1 icon at the left, 2 at the right. Writing 0 hides the
    // icon and notifies nothing; other values keep the icon's visibility as it is.
    int IconAlign() const { return m_iconAlign; }
    void setIconAlign(int iconAlign);
    QPixmap Icon() const;
    // A picture shows it (at the left when no alignment was set); an empty one only clears
    // the shown picture.
    void setIcon(const QPixmap& icon);

    // The look last set (0 normal, 1 pressed, 2 disabled, 3 hover, 4 focused) and the
    // pressed and focus flags the handlers keep.
    int State() const { return m_look.state; }
    bool Pressed() const { return m_look.pressed; }
    bool HasFocus() const { return m_look.hasFocus; }

    // PersistentControl: keys "IconAlign", "Icon", "Enabled", "Caption", "Font",
    // "FontColor", in this order.
    void InitProperties() override;
    void ReadProperties(PropertyBag& bag) override;
    void WriteProperties(PropertyBag& bag) override;

  public slots:
    // The host's access-key notification; character 13 is its default-button key and
    // clicks, other characters do nothing.
    void AccessKeyPress(int character);

  signals:
    // In the order the host numbers them, 1 to 9.
    void Click();
    void DblClick();
    void KeyDown(int keyCode, int shift);
    void KeyPress(int keyAscii); // on a key release it carries the key code
    void KeyUp(int keyCode, int shift);
    void MouseOut();
    void MouseDown(int button, int shift, float x, float y);
    void MouseMove(int button, int shift, float x, float y); // once per entry
    void MouseUp(int button, int shift, float x, float y);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

  private:
    // Which part a mouse event belongs to and where it is relative to that part.
    struct PartHit {
        QWidget* part;
        QPointF position;
    };

    PartHit partAt(QPointF position) const;
    PartHit hitFor(const QMouseEvent* event) const;

    void paintSkin(int skin);
    void placeCaption();
    void placeIcon();
    void refreshLook();
    void apply(const xpbutton::LookStep& step);
    void press(int button, int shift, float x, float y);
    void release(int button, int shift, float x, float y);
    void typedCharacter(int character);
    void pollPointer();
    void notify(const char* key);

    WidgetHost& m_host;
    std::array<QImage, 5> m_skins;
    QImage m_surface; // what paintSkin last drew, shown by paintEvent
    QLabel* m_lbl = nullptr;
    QLabel* m_imgButton = nullptr;
    HostTimer* m_timer = nullptr;

    xpbutton::LookState m_look;
    QFont m_font;
    ColourValue m_fontColor = 0;
    int m_iconAlign = 0;
    QPointF m_captionPosition; // pixels, fractional while pressed
    QPointF m_iconPosition;

    QWidget* m_grabbedPart = nullptr; // the part that got the first press until all are up
    bool m_clickArmed = false;        // a left press on the button waits for its release
    QSet<int> m_keysDown;             // Qt keys pressed while this button had the focus
};
