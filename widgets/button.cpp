#include "button.h"

#include "button_layout.h"
#include "button_skin.h"
#include "input_codes.h"
#include "widget_host.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

using namespace xpbutton;

namespace {

// The label's text before any property arrives.
const QString kInitialCaption = QStringLiteral("Xp button");

// Stored keys. Loading and saving give "Caption" different defaults, so a caption of exactly
// "XpButton1" is left out on saving and comes back as "XpButton"; forms rely on it.
const QString kIconAlignKey = QStringLiteral("IconAlign");
const QString kIconKey = QStringLiteral("Icon");
const QString kEnabledKey = QStringLiteral("Enabled");
const QString kCaptionKey = QStringLiteral("Caption");
const QString kFontKey = QStringLiteral("Font");
const QString kFontColorKey = QStringLiteral("FontColor");
const QString kCaptionReadDefault = QStringLiteral("XpButton");
const QString kCaptionWriteDefault = QStringLiteral("XpButton1");

constexpr int kPollInterval = 50;           // milliseconds
constexpr int kInitialIconSize = 17;        // pixels, until a picture sizes the icon part
constexpr int kDefaultButtonCharacter = 13; // the host's access key for the default button

int HeldButtons(Qt::MouseButtons buttons) {
    int held = 0;
    for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
        if (buttons & button) {
            held |= MouseButtonCode(button);
        }
    }
    return held;
}

QPixmap PixmapFromVariant(const QVariant& value) {
    if (value.metaType().id() == QMetaType::QImage) {
        return QPixmap::fromImage(value.value<QImage>());
    }
    return value.value<QPixmap>(); // anything else, the number 0 included, is no picture
}

} // namespace

Button::Button(WidgetHost& host, QWidget* parent) : QWidget(parent), m_host(host) {
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true); // moves without a button start the hover look
    setAttribute(Qt::WA_OpaquePaintEvent);

    for (int state = 0; state < kSkinCount; ++state) {
        m_skins[state] = QImage(SkinResource(state)).convertToFormat(QImage::Format_RGB32);
    }

    // The parts never take the pointer themselves: the button works out which part is under
    // it, so it sees every press and every move.
    m_lbl = new QLabel(kInitialCaption, this);
    m_lbl->setObjectName(QStringLiteral("lbl"));
    m_lbl->setTextFormat(Qt::PlainText);
    m_lbl->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_lbl->adjustSize();

    m_imgButton = new QLabel(this);
    m_imgButton->setObjectName(QStringLiteral("imgButton"));
    m_imgButton->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_imgButton->resize(kInitialIconSize, kInitialIconSize);
    m_imgButton->hide();

    m_timer = m_host.createTimer(this);
    m_timer->setInterval(kPollInterval);
    m_timer->setEnabled(false);
    connect(m_timer, &HostTimer::tick, this, &Button::pollPointer);

    m_look.state = kNormal;
    paintSkin(kNormal);
    refreshLook();
}

bool Button::Enabled() const { return !testAttribute(Qt::WA_ForceDisabled); }

void Button::setEnabled(bool enabled) {
    QWidget::setEnabled(enabled);
    m_look.enabled = enabled;
    refreshLook();
    notify("Enabled");
}

void Button::setFont(const QFont& font) {
    m_font = font;
    QWidget::setFont(font);
    m_lbl->setFont(font);
    m_lbl->adjustSize();
    notify("Font");
    placeCaption();
}

void Button::setFontColor(ColourValue colour) {
    m_fontColor = colour;
    QPalette palette = m_lbl->palette();
    const QColor text = ColourFromValue(colour);
    // The disabled group keeps the platform's grey text.
    palette.setColor(QPalette::Active, QPalette::WindowText, text);
    palette.setColor(QPalette::Inactive, QPalette::WindowText, text);
    m_lbl->setPalette(palette);
    notify("FontColor");
}

QString Button::Caption() const { return m_lbl->text(); }

void Button::setCaption(const QString& caption) {
    m_lbl->setText(caption);
    m_lbl->adjustSize();
    notify("Caption");
    refreshLook(); // the label's change notification
}

void Button::setIconAlign(int iconAlign) {
    if (iconAlign != 0) {
        m_iconAlign = iconAlign;
        notify("IconAlign");
        placeCaption();
        placeIcon();
    } else {
        m_imgButton->hide();
        m_iconAlign = 0;
        placeCaption();
    }
}

QPixmap Button::Icon() const { return m_imgButton->pixmap(); }

void Button::setIcon(const QPixmap& icon) {
    m_imgButton->setPixmap(QPixmap());
    m_imgButton->setPixmap(icon);
    if (icon.isNull()) {
        return;
    }
    m_imgButton->resize(icon.deviceIndependentSize().toSize());
    notify("Icon");
    if (m_iconAlign == 0) {
        m_iconAlign = 1;
    }
    placeCaption();
    placeIcon();
    m_imgButton->show();
}

void Button::InitProperties() {
    setEnabled(true);
    setFont(m_host.ambientFont());
    // The surface's own text colour; the caption inherits it, so the disabled group keeps
    // the platform's grey.
    QPalette palette = this->palette();
    palette.setColor(QPalette::Active, QPalette::WindowText, ColourFromValue(0));
    palette.setColor(QPalette::Inactive, QPalette::WindowText, ColourFromValue(0));
    setPalette(palette);
    setIcon(Icon());
}

void Button::ReadProperties(PropertyBag& bag) {
    m_iconAlign = bag.read(kIconAlignKey, 0).toInt(); // no property write: nothing placed yet
    setIcon(PixmapFromVariant(bag.read(kIconKey, QVariant::fromValue(Icon()))));
    setEnabled(bag.read(kEnabledKey, true).toBool());
    setCaption(bag.read(kCaptionKey, kCaptionReadDefault).toString());
    setFont(bag.read(kFontKey, m_host.ambientFont()).value<QFont>());
    setFontColor(bag.read(kFontColorKey, 0u).toUInt());
}

void Button::WriteProperties(PropertyBag& bag) {
    bag.write(kIconAlignKey, m_iconAlign, 0);
    bag.write(kIconKey, QVariant::fromValue(Icon()), 0); // a picture never equals 0: always kept
    bag.write(kEnabledKey, Enabled(), true);
    bag.write(kCaptionKey, Caption(), kCaptionWriteDefault);
    bag.write(kFontKey, m_font, m_host.ambientFont());
    bag.write(kFontColorKey, static_cast<uint>(m_fontColor), 0u);
}

void Button::AccessKeyPress(int character) {
    if (character == kDefaultButtonCharacter) {
        emit Click();
    }
}

void Button::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(0, 0, m_surface);
}

void Button::resizeEvent(QResizeEvent*) { refreshLook(); }

Button::PartHit Button::partAt(QPointF position) const {
    // The icon lies above the caption where they overlap.
    for (QWidget* part : {static_cast<QWidget*>(m_imgButton), static_cast<QWidget*>(m_lbl)}) {
        if (!part->isHidden() && QRectF(part->geometry()).contains(position)) {
            return {part, position - QPointF(part->pos())};
        }
    }
    return {const_cast<Button*>(this), position};
}

Button::PartHit Button::hitFor(const QMouseEvent* event) const {
    const QPointF position = event->position();
    if (m_grabbedPart != nullptr) {
        const QPointF origin = m_grabbedPart == this ? QPointF() : QPointF(m_grabbedPart->pos());
        return {m_grabbedPart, position - origin};
    }
    return partAt(position);
}

void Button::mousePressEvent(QMouseEvent* event) {
    const PartHit hit = hitFor(event);
    if (m_grabbedPart == nullptr) {
        m_grabbedPart = hit.part;
    }
    if (event->button() == Qt::LeftButton) {
        m_clickArmed = true;
    }
    press(MouseButtonCode(event->button()), ShiftState(event->modifiers()),
          static_cast<float>(hit.position.x()), static_cast<float>(hit.position.y()));
}

void Button::mouseMoveEvent(QMouseEvent* event) {
    const LookStep step = NextLook(m_look, LookInput::PointerMove);
    if (!step.raises) {
        return;
    }
    const PartHit hit = hitFor(event);
    apply(step);
    emit MouseMove(HeldButtons(event->buttons()), ShiftState(event->modifiers()),
                   static_cast<float>(hit.position.x()), static_cast<float>(hit.position.y()));
}

void Button::mouseReleaseEvent(QMouseEvent* event) {
    const PartHit hit = hitFor(event);
    // A click is a left press and release both on the button. Qt's double-click event takes
    // the place of the second press and arms nothing, so a double-click gives one Click.
    const bool click = event->button() == Qt::LeftButton && m_clickArmed &&
                       QRectF(rect()).contains(event->position());
    if (event->button() == Qt::LeftButton) {
        m_clickArmed = false;
    }
    if (event->buttons() == Qt::NoButton) {
        m_grabbedPart = nullptr;
    }
    QPointer<Button> alive(this);
    release(MouseButtonCode(event->button()), ShiftState(event->modifiers()),
            static_cast<float>(hit.position.x()), static_cast<float>(hit.position.y()));
    if (alive && click) {
        emit Click();
    }
}

void Button::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        mousePressEvent(event); // other buttons' second press is a plain press
        return;
    }
    if (m_grabbedPart == nullptr) {
        m_grabbedPart = hitFor(event).part;
    }
    QPointer<Button> alive(this);
    emit DblClick();
    if (alive) {
        press(1, 0, 0, 0);
    }
}

void Button::keyPressEvent(QKeyEvent* event) {
    m_keysDown.insert(event->key());
    QPointer<Button> alive(this);
    emit KeyDown(VirtualKeyCode(event->key()), ShiftState(event->modifiers()));
    if (!alive) {
        return;
    }
    press(1, 0, 0, 0);
    if (alive && !event->text().isEmpty()) {
        typedCharacter(event->text().at(0).unicode());
    }
}

void Button::keyReleaseEvent(QKeyEvent* event) {
    // The platform repeats only the key-down of a held key; Qt's repeated releases are not
    // releases.
    if (event->isAutoRepeat()) {
        return;
    }
    const int keyCode = VirtualKeyCode(event->key());
    QPointer<Button> alive(this);
    emit KeyUp(keyCode, ShiftState(event->modifiers()));
    // A release whose press went elsewhere (the Tab that brought the focus here, the Enter
    // that moved it on from a text box) is no click.
    if (!alive || !m_keysDown.remove(event->key())) {
        return;
    }
    release(0, 0, 0, 0);
    if (alive) {
        typedCharacter(keyCode);
    }
}

void Button::focusInEvent(QFocusEvent*) {
    m_keysDown.clear();
    apply(NextLook(m_look, LookInput::FocusIn));
}

void Button::focusOutEvent(QFocusEvent*) {
    m_keysDown.clear();
    apply(NextLook(m_look, LookInput::FocusOut));
}

void Button::paintSkin(int skin) {
    const int w = width();
    const int h = height();
    if (m_surface.size() != QSize(w, h)) {
        m_surface = QImage(QSize(w, h).expandedTo({0, 0}), QImage::Format_RGB32);
        m_surface.fill(Qt::white);
    }
    if (w > 0 && h > 0) {
        QPainter painter(&m_surface);
        PaintSkinPieces(painter, m_skins[skin], w, h);
        // The rule reads the look just set, so every caller sets it before painting.
        if (ShowsFocusRect(m_look.pressed, m_look.state, m_look.hasFocus)) {
            m_host.drawFocusRect(painter, 2, 2, w - 2, h - 2);
        }
    }
    update();
}

void Button::placeCaption() {
    m_captionPosition = {CaptionLeft(m_iconAlign, m_captionPosition.x(), width(), m_lbl->width(),
                                     m_imgButton->width()),
                         CaptionTop(height(), m_lbl->height())};
    m_lbl->move(PartPixel(m_captionPosition.x()), PartPixel(m_captionPosition.y()));
}

void Button::placeIcon() {
    m_iconPosition = {IconLeft(m_iconAlign, width(), m_imgButton->width()),
                      IconTop(height(), m_imgButton->height())};
    m_imgButton->move(PartPixel(m_iconPosition.x()), PartPixel(m_iconPosition.y()));
}

void Button::refreshLook() {
    if (m_look.enabled) {
        m_look.state = kNormal;
        paintSkin(kNormal);
        m_lbl->setEnabled(true);
        m_imgButton->setVisible(m_iconAlign != 0);
        placeCaption();
        placeIcon();
    } else {
        m_look.state = kDisabled;
        paintSkin(kDisabled);
        m_lbl->setEnabled(false);
        m_imgButton->hide();
        m_iconAlign = 0;
        placeCaption();
    }
}

void Button::apply(const LookStep& step) {
    if (step.parts == PartsChange::PressOffset) {
        m_captionPosition += {kPressOffset, kPressOffset};
        m_iconPosition += {kPressOffset, kPressOffset};
        m_lbl->move(PartPixel(m_captionPosition.x()), PartPixel(m_captionPosition.y()));
        m_imgButton->move(PartPixel(m_iconPosition.x()), PartPixel(m_iconPosition.y()));
    } else if (step.parts == PartsChange::Place) {
        placeCaption();
        placeIcon();
    }
    if (step.poll == PollChange::Stop) {
        m_timer->setEnabled(false);
    }
    m_look = step.after;
    if (step.paint >= 0) {
        paintSkin(step.paint);
    }
    if (step.poll == PollChange::Start) {
        m_timer->setEnabled(true);
    }
}

void Button::press(int button, int shift, float x, float y) {
    if (button != 1) {
        return; // other buttons press nothing; their release still shows the hover look
    }
    const LookStep step = NextLook(m_look, LookInput::LeftPress);
    if (!step.raises) {
        return;
    }
    apply(step);
    emit MouseDown(button, shift, x, y);
}

void Button::release(int button, int shift, float x, float y) {
    const LookStep step = NextLook(m_look, LookInput::Release);
    if (!step.raises) {
        return;
    }
    apply(step);
    emit MouseUp(button, shift, x, y);
}

void Button::typedCharacter(int character) {
    if (m_look.pressed) {
        return; // the key-down before it has pressed the button
    }
    QPointer<Button> alive(this);
    emit KeyPress(character);
    if (alive) {
        emit Click();
    }
}

void Button::pollPointer() {
    const QPoint client = m_host.screenToClient(this, m_host.cursorPos());
    if (PointerInside(client, width(), height())) {
        return;
    }
    apply(NextLook(m_look, LookInput::PointerOutside));
    emit MouseOut();
}

void Button::notify(const char* key) { m_host.propertyChanged(this, QString::fromLatin1(key)); }
