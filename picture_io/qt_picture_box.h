#pragma once

#include "picture.h"
#include "qt_picture.h"

#include <QColor>
#include <QImage>
#include <QWidget>

// A picture box: holds a picture object and shows its persistent image, the off-screen image
// that the engine writes into and that is saved. Sizes are in pixels; the box has no border,
// so its inner size is its size.
class QtPictureBox : public QWidget, public PictureBox {
    Q_OBJECT
  public:
    explicit QtPictureBox(QWidget* parent = nullptr);

    // Rounded half to even; the persistent image follows, keeping what lies in its top left
    // and filling new area with the back colour.
    void SetSize(float width, float height) override;
    // The persistent image becomes exactly the buffer (its size included) and is shown at once.
    void ShowPixels(const PixelBuffer& pixels) override;
    PixelBuffer ImagePixels() const override; // fourth bytes 0

    // Holds `picture` and redraws the persistent image from it. With AutoSize (the default)
    // the box takes the picture's size; otherwise the picture is drawn into the top left of
    // the box's own size. An empty picture leaves a blank image.
    void SetPicture(const QtPicture& picture);
    const QtPicture& HeldPicture() const { return m_picture; }
    bool HasPicture() const { return !m_picture.IsEmpty(); }

    // The persistent image as a picture object of its own, usable as a source picture.
    QtPicture ImageToPicture() const { return QtPicture(m_image); }
    const QImage& Image() const { return m_image; }

    bool AutoSize() const { return m_autoSize; }
    void setAutoSize(bool autoSize) { m_autoSize = autoSize; }
    QColor BackColor() const { return m_backColor; }
    void setBackColor(const QColor& colour);

    int RefreshCount() const { return m_refreshes; }

  signals:
    // Button and shift as the window's handlers take them: button 1 left, 2 right, 4 middle
    // (added up when several are held); shift 1 Shift, 2 Ctrl, 4 Alt. x, y in pixels.
    void MouseDown(int button, int shift, float x, float y);
    void MouseMove(int button, int shift, float x, float y);
    void MouseUp(int button, int shift, float x, float y);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    QSize sizeHint() const override { return size(); }

  private:
    void refresh();

    QtPicture m_picture;
    QImage m_image; // Format_RGB32
    QColor m_backColor;
    bool m_autoSize = true;
    int m_refreshes = 0;
};
