#include "qt_picture_box.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

int RoundedPixels(float value) {
    if (!std::isfinite(value) || value <= 0.0f) {
        return 0;
    }
    // Larger than any picture the program loads; keeps the cast defined.
    return static_cast<int>(std::nearbyint(std::min(value, 1.0e8f)));
}

QImage BlankImage(int width, int height, const QColor& colour) {
    if (width <= 0 || height <= 0) {
        return QImage();
    }
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour.rgb());
    return image;
}

int Buttons(Qt::MouseButtons buttons) {
    return (buttons.testFlag(Qt::LeftButton) ? 1 : 0) |
           (buttons.testFlag(Qt::RightButton) ? 2 : 0) |
           (buttons.testFlag(Qt::MiddleButton) ? 4 : 0);
}

int Shift(Qt::KeyboardModifiers modifiers) {
    return (modifiers.testFlag(Qt::ShiftModifier) ? 1 : 0) |
           (modifiers.testFlag(Qt::ControlModifier) ? 2 : 0) |
           (modifiers.testFlag(Qt::AltModifier) ? 4 : 0);
}

} // namespace

QtPictureBox::QtPictureBox(QWidget* parent)
    : QWidget(parent), m_backColor(palette().color(QPalette::Window)) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void QtPictureBox::SetSize(float width, float height) {
    const int w = RoundedPixels(width);
    const int h = RoundedPixels(height);
    resize(w, h);
    if (m_image.width() != w || m_image.height() != h) {
        QImage resized = BlankImage(w, h, m_backColor);
        if (!resized.isNull() && !m_image.isNull()) {
            QPainter painter(&resized);
            painter.drawImage(0, 0, m_image);
        }
        m_image = resized;
    }
    refresh();
}

void QtPictureBox::ShowPixels(const PixelBuffer& pixels) {
    m_image = ImageFromPixels(pixels);
    refresh();
}

PixelBuffer QtPictureBox::ImagePixels() const { return PixelsFromImage(m_image); }

void QtPictureBox::SetPicture(const QtPicture& picture) {
    m_picture = picture;
    if (m_autoSize && !picture.IsEmpty()) {
        resize(picture.Width(), picture.Height());
        m_image = picture.Image();
    } else {
        m_image = BlankImage(width(), height(), m_backColor);
        if (!m_image.isNull() && !picture.IsEmpty()) {
            QPainter painter(&m_image);
            painter.drawImage(0, 0, picture.Image());
        }
    }
    refresh();
}

void QtPictureBox::setBackColor(const QColor& colour) {
    m_backColor = colour;
    update();
}

void QtPictureBox::refresh() {
    ++m_refreshes;
    if (isVisible()) {
        repaint();
    }
}

void QtPictureBox::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.fillRect(event->rect(), m_backColor);
    painter.drawImage(0, 0, m_image);
}

void QtPictureBox::mousePressEvent(QMouseEvent* event) {
    const QPointF at = event->position();
    // The button that went down; a move reports every button held.
    emit MouseDown(Buttons(event->button()), Shift(event->modifiers()), static_cast<float>(at.x()),
                   static_cast<float>(at.y()));
}

void QtPictureBox::mouseMoveEvent(QMouseEvent* event) {
    const QPointF at = event->position();
    emit MouseMove(Buttons(event->buttons()), Shift(event->modifiers()), static_cast<float>(at.x()),
                   static_cast<float>(at.y()));
}

void QtPictureBox::mouseReleaseEvent(QMouseEvent* event) {
    const QPointF at = event->position();
    // The button that went up, as the window's handlers expect it.
    emit MouseUp(Buttons(event->button()), Shift(event->modifiers()), static_cast<float>(at.x()),
                 static_cast<float>(at.y()));
}
