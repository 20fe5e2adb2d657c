/*
 * Builds the program's window and turns its input into signals. The constructor sets the fixed
 * frame and font and copies the stored form into the host. build then places every control of the
 * layout table in table order, chains their tab order, and adds the run controls, busy veil and
 * picture menu. connectIntents joins clicks and menu items to the window's signals. Controls are
 * kept by key in m_controls and reached through typed accessors that throw on an unknown key or a
 * wrong kind. One event filter serves two cases: while a run goes it holds back input to this
 * window; otherwise it watches only Ctrl + wheel over the picture area.
 */
#include "frm_fcm.h"

#include "button.h"
#include "check_box.h"
#include "frm_fcm_layout_table.h"
#include "frm_fcm_rules.h"
#include "host_colours.h"
#include "my_text_box.h"
#include "picture_loader.h"
#include "property_store.h"
#include "qt_picture_box.h"
#include "radio_button.h"
#include "widget_host.h"

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleFactory>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

const QString kDesignFont = QStringLiteral("宋体");
constexpr int kDesignFontPoints = 9;
const QString kTitle = QStringLiteral("图像聚类");
const QString kIconPath = QStringLiteral(":/icon/app.png");
constexpr ColourValue kSystemInactiveCaption = kSystemColourFlag | 3u;
constexpr int kContainerBorder = 2; // the sunken frame of a picture box, pixels
constexpr int kBusyVeilAlpha = 150; // of 255: how much the veil hides of the form below it
constexpr int kWheelStep = 120;     // eighths of a degree: one notch of a common mouse wheel

// The widget that takes the keyboard focus for `control`: itself, or the first part of it
// that accepts focus by the Tab key (the radio button's mark, the text box's editor).
QWidget* FocusTarget(QWidget* control) {
    // The control itself wins. Otherwise its descendants are searched in findChildren order.
    // nullptr leaves the control out of the tab chain.
    if (control->focusPolicy() & Qt::TabFocus) {
        return control;
    }
    const QList<QWidget*> parts = control->findChildren<QWidget*>();
    for (QWidget* part : parts) {
        if (part->focusPolicy() & Qt::TabFocus) {
            return part;
        }
    }
    return nullptr;
}

// Whether a control of `kind` is a library widget, which loads its start values from the form.
bool LoadsStoredValues(ControlKind kind) {
    // Frames, labels and picture boxes take what they show from the layout table alone and are
    // never passed to host.loadControl.
    return kind == ControlKind::TextBox || kind == ControlKind::RadioButton ||
           kind == ControlKind::CheckBox || kind == ControlKind::Button;
}

// Container: a sunken frame around an inner area that clips the display.
QWidget* MakeContainer(QWidget* parent, const QRect& geometry, QWidget** innerArea) {
    // The inner area fills the frame's contents rect, inside the sunken line. Its background is
    // filled so the palette's Window colour shows. It is handed back through `innerArea` so later
    // controls can name Container as their parent.
    auto* frame = new QFrame(parent);
    frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    frame->setLineWidth(kContainerBorder);
    frame->setGeometry(geometry);
    auto* inner = new QWidget(frame);
    inner->setObjectName(QStringLiteral("ContainerArea"));
    inner->setGeometry(frame->contentsRect());
    QPalette palette = inner->palette();
    palette.setColor(QPalette::Window, ColourFromValue(kSystemWindowBackground));
    palette.setColor(QPalette::WindowText, ColourFromValue(kSystemWindowText));
    inner->setPalette(palette);
    inner->setAutoFillBackground(true);
    *innerArea = inner;
    return frame;
}

// Drawn over the whole form while a run goes: greys what lies below and takes the pointer, so
// that the controls below see neither hover nor clicks and the busy pointer shows over them.
class BusyVeilWidget final : public QWidget {
  public:
    // It starts hidden; ShowRunning sizes, shows and raises it.
    explicit BusyVeilWidget(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("BusyVeil"));
        setCursor(Qt::BusyCursor);
        hide();
    }

  protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        // Only the exposed part is filled, with the half-transparent colour, so the form shows
        // through.
        painter.fillRect(event->rect(), FrmFcm::BusyVeilColour());
    }
};

} // namespace

void RegisterFontStandIns() {
    // Substitutions are added only where none exist yet. A repeated call, or a substitution the
    // system already has, is left alone. SimSun's own list starts after its own name.
    const QStringList standIns = {QStringLiteral("SimSun"), QStringLiteral("WenQuanYi Micro Hei"),
                                  QStringLiteral("Noto Sans CJK SC"),
                                  QStringLiteral("Droid Sans Fallback")};
    if (QFont::substitutes(kDesignFont).isEmpty()) {
        QFont::insertSubstitutions(kDesignFont, standIns);
    }
    if (QFont::substitutes(QStringLiteral("SimSun")).isEmpty()) {
        QFont::insertSubstitutions(QStringLiteral("SimSun"), standIns.mid(1));
    }
}

std::optional<PropertyStore> FrmFcm::StoredForm(QString* error) {
    return PropertyStore::load(QString::fromLatin1(kFormPath), error);
}

FrmFcm::FrmFcm(WidgetHost& host, const PropertyStore& form, QWidget* parent) : QWidget(parent) {
    RegisterFontStandIns();
    setObjectName(QStringLiteral("FrmFcm"));
    setWindowTitle(kTitle);
    // A fixed dialog frame: no resizing, no minimise or maximise button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(kFrmFcmWidth, kFrmFcmHeight);
    setWindowIcon(QIcon(kIconPath));
    setFont(QFont(kDesignFont, kDesignFontPoints));
    // The form's own background is the button face, as behind the library widgets.
    QPalette formPalette = palette();
    formPalette.setColor(QPalette::Window, ColourFromValue(kSystemButtonFace));
    setPalette(formPalette);

    // The host's properties must be in place before build, because placeControl loads each library
    // widget from them.
    host.properties() = form;
    build(host);
    // Intents are connected after build: connectIntents looks controls up by key, which throws for
    // a control not yet placed, and it uses the menu actions that buildPictureMenu creates.
    connectIntents();
    setAcceptDrops(true);
}

void FrmFcm::build(WidgetHost& host) {
    // Tab order follows the layout table's order, skipping controls with no part that takes Tab
    // focus.
    QList<QWidget*> tabOrder;
    for (const ControlPlacement& placement : FrmFcmControls()) {
        if (QWidget* target = FocusTarget(placeControl(host, placement))) {
            tabOrder.append(target);
        }
    }
    // Consecutive pairs are linked, a→b then b→c, which gives one chain in table order.
    for (qsizetype i = 1; i < tabOrder.size(); ++i) {
        QWidget::setTabOrder(tabOrder[i - 1], tabOrder[i]);
    }

    // When the built-in picture does not load, Pic keeps whatever it showed and no message
    // appears.
    if (PictureLoadResult builtin = LoadBuiltinPicture(); builtin.picture) {
        Pic().SetPicture(*builtin.picture);
    }
    PicTemp().hide();
    // Run controls come last: they read LblTime's geometry and use m_containerArea, both of which
    // exist only once the table is placed.
    buildRunControls();
}

QWidget* FrmFcm::placeControl(WidgetHost& host, const ControlPlacement& placement) {
    const QString key = ControlKey(placement);
    QWidget* parent = this;
    if (placement.container != nullptr) {
        const QString containerKey = QString::fromUtf8(placement.container);
        // "Container" resolves to the inner area, not the frame, so its children are placed inside
        // the border and clipped by it.
        parent = containerKey == QStringLiteral("Container") ? m_containerArea
                                                             : m_controls.value(containerKey);
        if (parent == nullptr) {
            // Thrown when a placement names a container the table has not placed yet, or one that
            // is not known.
            throw std::logic_error("container placed after its control: " + key.toStdString());
        }
    }
    QWidget* control = makeControl(host, placement, key, parent);
    control->setObjectName(key);
    control->setGeometry(placement.geometry);
    if (key == QStringLiteral("Pic")) {
        // Pic's table position seeds the stored float position, so PicPosition is right before any
        // MovePic.
        m_picLeft = static_cast<float>(placement.geometry.left());
        m_picTop = static_cast<float>(placement.geometry.top());
    }
    // A duplicate key replaces the earlier entry, and that widget can no longer be found by key.
    m_controls.insert(key, control);
    if (LoadsStoredValues(placement.kind)) {
        host.loadControl(control);
    }
    return control;
}

QWidget* FrmFcm::makeControl(WidgetHost& host, const ControlPlacement& placement,
                             const QString& key, QWidget* parent) {
    const QString caption = QString::fromUtf8(placement.caption);
    switch (placement.kind) {
    case ControlKind::Frame: {
        auto* frame = new QGroupBox(caption, parent);
        // An etched line with the caption set into it, and no fill of its own, so the
        // form's colour shows behind the option buttons as around them.
        if (m_frameStyle == nullptr) {
            // One style serves every frame. It is made on the first frame and parented to the
            // window, so it is deleted with the window. When the style cannot be made, frames keep
            // the application's style.
            m_frameStyle = QStyleFactory::create(QStringLiteral("Windows"));
            if (m_frameStyle != nullptr) {
                m_frameStyle->setParent(this);
            }
        }
        if (m_frameStyle != nullptr) {
            frame->setStyle(m_frameStyle);
        }
        return frame;
    }
    case ControlKind::Label: {
        auto* label = new QLabel(caption, parent);
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        return label;
    }
    case ControlKind::TextBox:
        return new MyTextBox(host, parent);
    case ControlKind::RadioButton: {
        auto* radio = new RadioButton(host, parent);
        // The table's index is narrowed to qint16, the type RadioButton keeps.
        radio->setIndex(static_cast<qint16>(placement.index));
        return radio;
    }
    case ControlKind::CheckBox:
        return new CheckBox(host, parent);
    case ControlKind::Button:
        return new Button(host, parent);
    case ControlKind::PictureBox: {
        if (key == QStringLiteral("Container")) {
            // Container has the picture-box kind in the table but is built as a frame with an
            // inner area.
            return MakeContainer(parent, placement.geometry, &m_containerArea);
        }
        auto* box = new QtPictureBox(parent);
        box->setBackColor(ColourFromValue(key == QStringLiteral("Pic") ? kSystemInactiveCaption
                                                                       : kSystemButtonFace));
        return box;
    }
    }
    // Reached only for a ControlKind value that none of the switch's cases handles.
    throw std::logic_error("control of no known kind: " + key.toStdString());
}

// The run's progress stands where the time label is, the cancel button at its right.
void FrmFcm::buildRunControls() {
    const QRect time = LblTime().geometry();
    constexpr int kCancelWidth = 52;
    m_runProgress = new QProgressBar(this);
    m_runProgress->setObjectName(QStringLiteral("RunProgress"));
    // The progress bar leaves 56 pixels at the right: 52 for the button and a 4-pixel gap. With
    // LblTime at x 10, 200 wide and 20 high, the bar spans x 10..153, and the button spans x
    // 158..209 (ending at time.right()), 24 high starting 2 above.
    m_runProgress->setGeometry(time.left(), time.top(), time.width() - kCancelWidth - 4,
                               time.height());
    m_runProgress->setRange(0, 100);
    // An empty format shows no percentage text until ShowRunProgress sets one.
    m_runProgress->setFormat(QString());
    m_runProgress->hide();
    m_cmdCancel = new QPushButton(QStringLiteral("取消"), this);
    m_cmdCancel->setObjectName(QStringLiteral("CmdCancel"));
    m_cmdCancel->setGeometry(time.right() + 1 - kCancelWidth, time.top() - 2, kCancelWidth,
                             time.height() + 4);
    // Esc is taken by the event filter, so the button needs no focus. Every key press is held back
    // during a run anyway.
    m_cmdCancel->setFocusPolicy(Qt::NoFocus);
    m_cmdCancel->setCursor(Qt::ArrowCursor); // live while the form around it shows busy
    m_cmdCancel->hide();
    connect(m_cmdCancel, &QPushButton::clicked, this, &FrmFcm::cancelRequested);
    // The veil is made after the progress bar and button and so stacks above them; ShowRunning
    // raises those two again.
    m_busyVeil = new BusyVeilWidget(this);

    buildPictureMenu();
}

void FrmFcm::buildPictureMenu() {
    m_pictureMenu = new QMenu(this);
    m_pictureMenu->setObjectName(QStringLiteral("PictureMenu"));
    m_pictureMenu->setFont(font());
    m_fitAction = m_pictureMenu->addAction(QStringLiteral("适应窗口"));
    m_actualSizeAction = m_pictureMenu->addAction(QStringLiteral("实际大小"));
    m_zoomInAction = m_pictureMenu->addAction(QStringLiteral("放大"));
    m_zoomOutAction = m_pictureMenu->addAction(QStringLiteral("缩小"));
    m_pictureMenu->addSeparator();
    m_showSourceAction = m_pictureMenu->addAction(QStringLiteral("显示原图"));
    m_showSourceAction->setCheckable(true);
    // At the start, both zoom directions are offered, the source is shown, and showing the source
    // is not offered because no result exists yet.
    ShowPictureMenuState(true, true, true, false);

    // Pic passes the right click on to the area it stands in, so both open the menu.
    m_containerArea->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_containerArea, &QWidget::customContextMenuRequested, this,
            [this](QPoint at) { m_pictureMenu->popup(m_containerArea->mapToGlobal(at)); });
    // This filter on the area is what catches Ctrl + wheel when no run goes.
    m_containerArea->installEventFilter(this);
}

void FrmFcm::ShowPictureMenuState(bool canZoomIn, bool canZoomOut, bool sourceShown,
                                  bool resultKept) {
    m_zoomInAction->setEnabled(canZoomIn);
    m_zoomOutAction->setEnabled(canZoomOut);
    m_showSourceAction->setChecked(sourceShown);
    m_showSourceAction->setEnabled(resultKept);
}

QColor FrmFcm::BusyVeilColour() {
    QColor colour = ColourFromValue(kSystemButtonFace);
    colour.setAlpha(kBusyVeilAlpha);
    return colour;
}

void FrmFcm::ShowRunning(bool running) {
    // An unchanged state returns at once, so the application-wide filter is never installed twice
    // or removed when absent.
    if (running == m_running) {
        return;
    }
    m_running = running;
    if (running) {
        m_runProgress->setValue(0);
        m_runProgress->setFormat(QString());
        // Installed on the application, so events for every object pass through eventFilter, which
        // then keeps only this window's.
        qApp->installEventFilter(this);
        setCursor(Qt::BusyCursor);
        // Closes a menu left open, so none of its items can be chosen during the run.
        m_pictureMenu->hide();
        // Sized again at each start to the window's current rectangle.
        m_busyVeil->setGeometry(rect());
        m_busyVeil->show();
        m_busyVeil->raise();
        // The veil is raised first, then the progress bar and cancel button above it, so those two
        // stay visible and clickable.
        m_runProgress->raise();
        m_cmdCancel->raise();
    } else {
        qApp->removeEventFilter(this);
        unsetCursor();
        m_busyVeil->hide();
    }
    LblTime().setVisible(!running);
    m_runProgress->setVisible(running);
    m_cmdCancel->setVisible(running);
}

void FrmFcm::ShowRunProgress(int percent, const QString& text) {
    // Out-of-range values are clamped; 130 shows 100 and −5 shows 0.
    m_runProgress->setValue(std::clamp(percent, 0, 100));
    m_runProgress->setFormat(text);
}

bool FrmFcm::zoomByWheel(QWheelEvent& event) {
    if (!event.modifiers().testFlag(Qt::ControlModifier)) {
        // Releasing Ctrl drops any partial turn, so it cannot add to a later zoom.
        m_wheelAngle = 0;
        return false; // the wheel alone does nothing over the picture
    }
    // A fine-grained wheel or touchpad reports parts of a notch; they add up to whole steps.
    m_wheelAngle += event.angleDelta().y();
    const int steps = m_wheelAngle / kWheelStep;
    // Integer division truncates toward zero. For example, touchpad deltas 40, 40 and 50 add up to
    // 130, which gives 1 step and keeps 10. A total of −130 gives −1 step and keeps −10.
    m_wheelAngle -= steps * kWheelStep;
    // The event is taken even when no whole step has built up yet, so the area never scrolls on
    // Ctrl + wheel.
    event.accept();
    if (steps != 0) {
        emit zoomAtRequested(steps, event.position());
    }
    return true;
}

bool FrmFcm::eventFilter(QObject* watched, QEvent* event) {
    if (!m_running) {
        if (watched == m_containerArea && event->type() == QEvent::Wheel) {
            return zoomByWheel(*static_cast<QWheelEvent*>(event));
        }
        return QWidget::eventFilter(watched, event);
    }
    auto* widget = qobject_cast<QWidget*>(watched);
    // Events for non-widgets or for other windows pass untouched; only this window's input is held
    // back.
    if (widget == nullptr || widget->window() != this) {
        return QWidget::eventFilter(watched, event);
    }
    switch (event->type()) {
    case QEvent::KeyPress:
        // Esc asks to cancel. Every key press is swallowed, Esc included.
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            emit cancelRequested();
        }
        return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        // The cancel button alone still takes the mouse.
        return widget != m_cmdCancel;
    case QEvent::MouseMove:
        // Hover is harmless; a move with a button held would drag the picture.
        return static_cast<QMouseEvent*>(event)->buttons() != Qt::NoButton;
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        event->ignore(); // nothing is dropped anywhere on the window meanwhile
        return true;
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
        return true;
    default:
        // Everything else passes, including paint, resize and timer events, so the window keeps
        // repainting during a run.
        return QWidget::eventFilter(watched, event);
    }
}

namespace {

// Takes a drag of a local file as a copy, or as a link where the source offers no copy; refuses
// a drag that offers neither (a move would take the file from where it is) or carries no file.
bool AcceptFileDrag(QDropEvent& event) {
    const QMimeData* data = event.mimeData();
    if (data == nullptr || DroppedFilePath(data->urls()).isEmpty()) {
        event.ignore();
        return false;
    }
    // Copy is tried before Link, so a drag offering both is taken as a copy.
    for (const Qt::DropAction action : {Qt::CopyAction, Qt::LinkAction}) {
        if (event.possibleActions().testFlag(action)) {
            event.setDropAction(action);
            event.accept();
            return true;
        }
    }
    event.ignore();
    return false;
}

} // namespace

// Enter and move both re-check, so the pointer shows refusal wherever a drag without a local file
// passes.
void FrmFcm::dragEnterEvent(QDragEnterEvent* event) { AcceptFileDrag(*event); }

void FrmFcm::dragMoveEvent(QDragMoveEvent* event) { AcceptFileDrag(*event); }

void FrmFcm::dropEvent(QDropEvent* event) {
    if (!AcceptFileDrag(*event)) {
        return;
    }
    // The picture opens once the drop is over: a message it may show must not hold the
    // source of the drag waiting.
    const QString path = DroppedFilePath(event->mimeData()->urls());
    // Queued, so fileDropped is emitted from the event loop after dropEvent has returned. The path
    // is captured by value for that later call.
    QMetaObject::invokeMethod(
        this, [this, path] { emit fileDropped(path); }, Qt::QueuedConnection);
}

void FrmFcm::connectIntents() {
    connect(&CmdOpen(), &Button::Click, this, &FrmFcm::openRequested);
    connect(&CmdSave(), &Button::Click, this, &FrmFcm::saveRequested);
    connect(&CmdPreview(), &Button::Click, this, &FrmFcm::previewRequested);
    connect(&CmdReset(), &Button::Click, this, &FrmFcm::resetRequested);

    // Each index from 0 to count − 1 is looked up by ControlKey(name, index); an absent one
    // throws.
    const auto connectGroup = [this](const char* name, int count, void (FrmFcm::*signal)(int)) {
        for (int index = 0; index < count; ++index) {
            auto& button = control<RadioButton>(ControlKey(name, index));
            // The index the click carries, widened as the handlers store it.
            connect(&button, &RadioButton::Click, this,
                    [this, signal](qint16 clicked) { emit(this->*signal)(clicked); });
        }
    };
    connectGroup("RadIniCenter", 5, &FrmFcm::iniCenterClicked);
    connectGroup("RadPixel", 2, &FrmFcm::pixelClicked);
    connectGroup("RadAntiFuzzy", 3, &FrmFcm::antiFuzzyClicked);
    connectGroup("RadDistance", 3, &FrmFcm::distanceClicked);

    // Pic's mouse signals are forwarded with their arguments unchanged.
    connect(&Pic(), &QtPictureBox::MouseDown, this, &FrmFcm::picMouseDown);
    connect(&Pic(), &QtPictureBox::MouseMove, this, &FrmFcm::picMouseMove);

    connect(m_fitAction, &QAction::triggered, this, &FrmFcm::fitRequested);
    connect(m_actualSizeAction, &QAction::triggered, this, &FrmFcm::actualSizeRequested);
    connect(m_zoomInAction, &QAction::triggered, this, &FrmFcm::zoomInRequested);
    connect(m_zoomOutAction, &QAction::triggered, this, &FrmFcm::zoomOutRequested);
    connect(m_showSourceAction, &QAction::triggered, this, &FrmFcm::showSourceRequested);
}

template <typename Widget> Widget& FrmFcm::control(const QString& key) const {
    // qobject_cast gives nullptr both for an unknown key, where the hash value is nullptr, and for
    // a control of another kind; both throw.
    auto* widget = qobject_cast<Widget*>(m_controls.value(key));
    if (widget == nullptr) {
        throw std::logic_error("no control " + key.toStdString() + " of the expected kind");
    }
    return *widget;
}

MyTextBox& FrmFcm::TxtIteration() const {
    return control<MyTextBox>(QStringLiteral("TxtIteration"));
}
MyTextBox& FrmFcm::TxtMinImporove() const {
    return control<MyTextBox>(QStringLiteral("TxtMinImporove"));
}
MyTextBox& FrmFcm::TxtCluster() const { return control<MyTextBox>(QStringLiteral("TxtCluster")); }
MyTextBox& FrmFcm::TxtExp() const { return control<MyTextBox>(QStringLiteral("TxtExp")); }
CheckBox& FrmFcm::ChkFcmOrHcm() const { return control<CheckBox>(QStringLiteral("ChkFcmOrHcm")); }
RadioButton& FrmFcm::RadIniCenter(int index) const {
    return control<RadioButton>(ControlKey("RadIniCenter", index));
}
RadioButton& FrmFcm::RadDistance(int index) const {
    return control<RadioButton>(ControlKey("RadDistance", index));
}
RadioButton& FrmFcm::RadAntiFuzzy(int index) const {
    return control<RadioButton>(ControlKey("RadAntiFuzzy", index));
}
RadioButton& FrmFcm::RadPixel(int index) const {
    return control<RadioButton>(ControlKey("RadPixel", index));
}
Button& FrmFcm::CmdOpen() const { return control<Button>(QStringLiteral("CmdOpen")); }
Button& FrmFcm::CmdSave() const { return control<Button>(QStringLiteral("CmdSave")); }
Button& FrmFcm::CmdPreview() const { return control<Button>(QStringLiteral("CmdPreview")); }
Button& FrmFcm::CmdReset() const { return control<Button>(QStringLiteral("CmdReset")); }
QLabel& FrmFcm::LblFP() const { return control<QLabel>(QStringLiteral("LblFP")); }
QLabel& FrmFcm::LblTime() const { return control<QLabel>(QStringLiteral("LblTime")); }
QtPictureBox& FrmFcm::Pic() const { return control<QtPictureBox>(QStringLiteral("Pic")); }
QtPictureBox& FrmFcm::PicTemp() const { return control<QtPictureBox>(QStringLiteral("PicTemp")); }
// m_containerArea is set while build places Container; it is dereferenced without a check.
QWidget& FrmFcm::ContainerArea() const { return *m_containerArea; }

QSizeF FrmFcm::ContainerInnerSize() const { return m_containerArea->size(); }

QSizeF FrmFcm::PicInnerSize() const { return Pic().size(); }

void FrmFcm::MovePic(float left, float top) {
    m_picLeft = left;
    m_picTop = top;
    // The float position is kept exactly. Pic moves to the nearest whole pixel under the default
    // rounding mode, where halves go to even: 10.5 gives 10 and 11.5 gives 12.
    Pic().move(static_cast<int>(std::nearbyint(left)), static_cast<int>(std::nearbyint(top)));
}

void FrmFcm::CentreOnScreen() {
    // The primary screen stands in when the window has no screen yet; with neither, the window is
    // not moved.
    const QScreen* target = screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
    if (target == nullptr) {
        return;
    }
    const QRect available = target->availableGeometry();
    // With an available area of 1920 × 1040 at the origin, the centre is (959, 519), so a 600 ×
    // 400 window moves to (659, 319).
    move(available.center() - QPoint(width() / 2, height() / 2));
}
