#pragma once

#include "picture.h"
#include "qt_picture.h"

#include <QColor>
#include <QImage>
#include <QWidget>

// A picture box: holds a picture object and shows its persistent image, the off-screen image
// that the engine writes into and that is saved. Sizes are in pixels; the box has no border,
// so its inner size is its size.
//
// The box can show its image enlarged or reduced (Zoom). Its own size, what the engine and the
// picture see (BoxSize, SetSize, AutoSize), is in pixels of the image; the widget's size, its
// mouse positions and its place in its parent are in pixels of the screen, the box's size times
// the zoom. The zoom touches only what is painted: the image, what is read from it and what is
// saved stay at full resolution.
class QtPictureBox : public QWidget, public PictureBox {
    Q_OBJECT
  public:
    explicit QtPictureBox(QWidget* parent = nullptr);

    // Rounded half to even; the persistent image follows, keeping what lies in its top left
    // and filling new area with the back colour.
    void SetSize(float width, float height) override;
    // The persistent image becomes exactly the buffer (its size included) and is shown at once.
    void ShowPixels(const PixelBuffer& pixels) override;
    // The same for an image (Format_RGB32, or converted to it); shares its pixels until one of
    // the two is changed.
    void ShowImage(const QImage& image);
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

    // Screen pixels per image pixel; > 0, 1 at start. The widget takes the box's size times
    // `zoom`, each side rounded and at least 1, keeping its top left. Below 1 the image is shown
    // area-averaged, above 1 each image pixel as a block. Resize the box only through SetSize
    // or SetPicture while the zoom is not 1.
    void setZoom(double zoom);
    double Zoom() const { return m_zoom; }
    // The box's size in pixels of the image, whatever the zoom.
    QSize BoxSize() const { return m_zoom == 1.0 ? size() : m_boxSize; }

    bool AutoSize() const { return m_autoSize; }
    void setAutoSize(bool autoSize) { m_autoSize = autoSize; }
    QColor BackColor() const { return m_backColor; }
    void setBackColor(const QColor& colour);

    int RefreshCount() const { return m_refreshes; }

  signals:
    // Button and shift as the window's handlers take them: button 1 left, 2 right, 4 middle
    // (added up when several are held); shift 1 Shift, 2 Ctrl, 4 Alt. x, y in pixels of the
    // widget, that is of the box as shown at its zoom.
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
    // Gives the box `boxSize` pixels of the image and the widget that size at the zoom.
    void resizeBox(QSize boxSize);

    QtPicture m_picture;
    QImage m_image; // Format_RGB32
    QColor m_backColor;
    bool m_autoSize = true;
    int m_refreshes = 0;
    double m_zoom = 1.0;
    QSize m_boxSize;  // the box's size while the zoom is not 1; at 1 the widget's size is it
    QImage m_reduced; // the image area-averaged to its shown size, kept between paints
    qint64 m_reducedFrom = 0; // cacheKey of the image m_reduced was made from
};
