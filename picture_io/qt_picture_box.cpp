/*
 * Shows a persistent off-screen Format_RGB32 image in a widget, optionally zoomed, and forwards
 * mouse events as signals with additive button and shift codes. SetSize, SetPicture, ShowPixels
 * and ShowImage rebuild or replace m_image and then call refresh, which counts each call and
 * repaints at once only while the widget is visible. resizeBox records the box size in image
 * pixels and gives the widget that size times the zoom. paintEvent draws the image directly at
 * zoom 1, through a cached smooth reduction below 1, and as blocks covering only the exposed image
 * pixels above 1.
 */
#include "qt_picture_box.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

int RoundedPixels(float value) {
    // Non-finite, zero or negative sizes give 0.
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
    // rgb() carries alpha 0xFF, as Format_RGB32 needs.
    image.fill(colour.rgb());
    return image;
}

int Buttons(Qt::MouseButtons buttons) {
    // The codes add up, so left and middle held together give 1 | 4 = 5.
    return (buttons.testFlag(Qt::LeftButton) ? 1 : 0) |
           (buttons.testFlag(Qt::RightButton) ? 2 : 0) |
           (buttons.testFlag(Qt::MiddleButton) ? 4 : 0);
}

int Shift(Qt::KeyboardModifiers modifiers) {
    return (modifiers.testFlag(Qt::ShiftModifier) ? 1 : 0) |
           (modifiers.testFlag(Qt::ControlModifier) ? 2 : 0) |
           (modifiers.testFlag(Qt::AltModifier) ? 4 : 0);
}

// A side of `size` times `zoom`, rounded, at least 1 pixel and at most what a widget takes.
QSize ZoomedSize(QSize size, double zoom) {
    // At zoom 1 the size passes through unclamped, so an empty box stays empty.
    if (zoom == 1.0) {
        return size;
    }
    // At zoom 0.5, a side of 3 gives 1.5, which rounds to 2; at zoom 0.1, a side of 1 gives 0,
    // which is clamped to 1.
    const auto side = [zoom](int pixels) {
        return static_cast<int>(
            std::clamp(std::nearbyint(pixels * zoom), 1.0, static_cast<double>(QWIDGETSIZE_MAX)));
    };
    return {side(size.width()), side(size.height())};
}

} // namespace

QtPictureBox::QtPictureBox(QWidget* parent)
    : QWidget(parent), m_backColor(palette().color(QPalette::Window)) {
    // paintEvent fills its whole exposed rectangle first, so Qt need not erase the background.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void QtPictureBox::resizeBox(QSize boxSize) {
    m_boxSize = boxSize;
    resize(ZoomedSize(boxSize, m_zoom));
}

void QtPictureBox::setZoom(double zoom) {
    // The negated comparison also rejects NaN, as well as zero and negative values.
    if (!(zoom > 0.0) || !std::isfinite(zoom)) {
        return;
    }
    // The box size is read before m_zoom changes, because BoxSize uses the widget's size at zoom 1
    // and m_boxSize otherwise.
    const QSize box = BoxSize();
    m_zoom = zoom;
    resizeBox(box);
    update();
}

void QtPictureBox::SetSize(float width, float height) {
    const int w = RoundedPixels(width);
    const int h = RoundedPixels(height);
    resizeBox(QSize(w, h));
    // A zero side makes the new image null and drops the old one.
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

void QtPictureBox::ShowImage(const QImage& image) {
    m_image = image.format() == QImage::Format_RGB32 ? image
                                                     : image.convertToFormat(QImage::Format_RGB32);
    refresh();
}

PixelBuffer QtPictureBox::ImagePixels() const { return PixelsFromImage(m_image); }

void QtPictureBox::SetPicture(const QtPicture& picture) {
    m_picture = picture;
    // An empty picture never resizes the box; it takes the else branch and leaves a blank image of
    // the current size.
    if (m_autoSize && !picture.IsEmpty()) {
        resizeBox(QSize(picture.Width(), picture.Height()));
        m_image = picture.Image();
    } else {
        const QSize box = BoxSize();
        m_image = BlankImage(box.width(), box.height(), m_backColor);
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
        // repaint draws at once rather than queueing, so the result is on screen before this
        // returns.
        repaint();
    }
}

void QtPictureBox::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.fillRect(event->rect(), m_backColor);
    const QSize box = BoxSize();
    // Here the fill already shows wherever the image does not reach.
    if (size() == box || m_image.isNull() || box.isEmpty()) {
        painter.drawImage(0, 0, m_image);
        return;
    }
    // Screen pixels per image pixel, from the sizes so that the image fills the widget exactly.
    const double sx = static_cast<double>(width()) / box.width();
    const double sy = static_cast<double>(height()) / box.height();
    if (sx < 1.0 || sy < 1.0) {
        // Reduced: every image pixel counts towards the pixel that shows it, so thin lines and
        // fine texture do not drop out. Made once per image and size.
        const QSize shown(std::max(1, static_cast<int>(std::nearbyint(m_image.width() * sx))),
                          std::max(1, static_cast<int>(std::nearbyint(m_image.height() * sy))));
        // cacheKey changes when the image is replaced or written to, so a stale reduction is
        // rebuilt.
        if (m_reduced.size() != shown || m_reducedFrom != m_image.cacheKey()) {
            m_reduced = m_image.scaled(shown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            m_reducedFrom = m_image.cacheKey();
        }
        painter.drawImage(0, 0, m_reduced);
        return;
    }
    // Enlarged: each image pixel a block, and only the image pixels the exposed area shows.
    const QRect exposed = event->rect();
    // With sx 2.5 and an exposed area from x 7 to 24, image pixels 2 to 9 are drawn: floor(7 /
    // 2.5) gives 2 and ceil(25 / 2.5) gives 10.
    const int left = std::max(0, static_cast<int>(std::floor(exposed.left() / sx)));
    const int top = std::max(0, static_cast<int>(std::floor(exposed.top() / sy)));
    const int right =
        std::min(m_image.width(), static_cast<int>(std::ceil((exposed.right() + 1) / sx)));
    const int bottom =
        std::min(m_image.height(), static_cast<int>(std::ceil((exposed.bottom() + 1) / sy)));
    if (right <= left || bottom <= top) {
        // The exposed area lies wholly beyond the image.
        return;
    }
    const QRectF source(left, top, right - left, bottom - top);
    const QRectF target(left * sx, top * sy, (right - left) * sx, (bottom - top) * sy);
    painter.drawImage(target, m_image, source);
}

void QtPictureBox::mousePressEvent(QMouseEvent* event) {
    const QPointF at = event->position();
    // The button that went down; a move reports every button held.
    emit MouseDown(Buttons(event->button()), Shift(event->modifiers()), static_cast<float>(at.x()),
                   static_cast<float>(at.y()));
}

void QtPictureBox::mouseMoveEvent(QMouseEvent* event) {
    const QPointF at = event->position();
    // buttons() gives every button held during the move, not a single one.
    emit MouseMove(Buttons(event->buttons()), Shift(event->modifiers()), static_cast<float>(at.x()),
                   static_cast<float>(at.y()));
}

void QtPictureBox::mouseReleaseEvent(QMouseEvent* event) {
    const QPointF at = event->position();
    // The button that went up, as the window's handlers expect it.
    emit MouseUp(Buttons(event->button()), Shift(event->modifiers()), static_cast<float>(at.x()),
                 static_cast<float>(at.y()));
}
