/*
 * Tests the Button widget end to end: nine-slice skin painting, the look state machine, caption
 * and icon layout, property notifications, saving and loading through the host's property store,
 * and the shipped pictures. Most tests place a button on a FakeWidgetHost and send mouse and key
 * events straight to it; LiveInput is used where focus must move between widgets. Results are
 * checked through State, the signals recorded in order by Recorder, the host's timers and focus
 * rectangles, and grabbed pixels compared with the skin images. The button's leave poll is the
 * host's last-created ManualTimer, which the tests fire by hand.
 */
#include "button.h"
#include "button_layout.h"
#include "button_skin.h"
#include "button_transitions.h"

#include "fake_widget_host.h"
#include "live_input.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

using namespace xpbutton;

namespace {

// At 15 twips per pixel, 930 / 15 = 62 and 420 / 15 = 28.
constexpr int kW = 62; // the window's buttons: 930 x 420 twips
constexpr int kH = 28;

// Every signal of a button as one line, in the order raised.
class Recorder : public QObject {
  public:
    // Each factory returns a slot that appends one formatted line; the names are string literals,
    // so the captured pointers stay valid.
    explicit Recorder(Button& button) {
        const auto plain = [this](const char* name) {
            return [this, name] { events.append(QLatin1String(name)); };
        };
        const auto mouse = [this](const char* name) {
            // Line layout: name, button, shift, x, y; for example, "MouseDown 1 0 3 4".
            return [this, name](int b, int shift, float x, float y) {
                events.append(
                    QStringLiteral("%1 %2 %3 %4 %5").arg(name).arg(b).arg(shift).arg(x).arg(y));
            };
        };
        const auto key = [this](const char* name) {
            return [this, name](int code, int shift) {
                events.append(QStringLiteral("%1 %2 %3").arg(name).arg(code).arg(shift));
            };
        };
        connect(&button, &Button::Click, this, plain("Click"));
        connect(&button, &Button::DblClick, this, plain("DblClick"));
        connect(&button, &Button::KeyDown, this, key("KeyDown"));
        connect(&button, &Button::KeyPress, this,
                [this](int code) { events.append(QStringLiteral("KeyPress %1").arg(code)); });
        connect(&button, &Button::KeyUp, this, key("KeyUp"));
        connect(&button, &Button::MouseOut, this, plain("MouseOut"));
        connect(&button, &Button::MouseDown, this, mouse("MouseDown"));
        connect(&button, &Button::MouseMove, this, mouse("MouseMove"));
        connect(&button, &Button::MouseUp, this, mouse("MouseUp"));
    }
    // The names only, without arguments.
    QStringList names() const {
        QStringList result;
        for (const QString& event : events) {
            // The first space-separated word is the signal name.
            result.append(event.section(QLatin1Char(' '), 0, 0));
        }
        return result;
    }
    QStringList events;
};

void SendMouse(QWidget* widget, QEvent::Type type, Qt::MouseButton button, QPointF position,
               Qt::MouseButtons held) {
    // The global position is mapped from the local one, so code reading screen coordinates agrees
    // with the event.
    QMouseEvent event(type, position, widget->mapToGlobal(position), button, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

void Move(QWidget* widget, QPointF position, Qt::MouseButtons held = Qt::NoButton) {
    SendMouse(widget, QEvent::MouseMove, Qt::NoButton, position, held);
}
void Press(QWidget* widget, QPointF position, Qt::MouseButton button = Qt::LeftButton) {
    // A press reports its own button as held; a release reports no button held, matching what Qt
    // delivers.
    SendMouse(widget, QEvent::MouseButtonPress, button, position, button);
}
void Release(QWidget* widget, QPointF position, Qt::MouseButton button = Qt::LeftButton) {
    SendMouse(widget, QEvent::MouseButtonRelease, button, position, Qt::NoButton);
}

// Converted to RGB32 so comparisons with grabbed images do not depend on the file's format.
QImage Skin(int state) { return QImage(SkinResource(state)).convertToFormat(QImage::Format_RGB32); }

// Drops the alpha byte so only the colour is compared.
QRgb At(const QImage& image, int x, int y) { return image.pixel(x, y) & 0xFFFFFF; }

// The darkest pixel (sum of the three channels) the caption shows.
int DarkestCaptionPixel(QWidget& button, const QRect& caption) {
    const QImage shown = button.grab().toImage();
    // Starts at 765, the sum for white, so any darker pixel lowers it.
    int darkest = 3 * 255;
    for (int y = caption.top(); y <= caption.bottom(); ++y) {
        for (int x = caption.left(); x <= caption.right(); ++x) {
            const QRgb pixel = shown.pixel(x, y);
            darkest = std::min(darkest, qRed(pixel) + qGreen(pixel) + qBlue(pixel));
        }
    }
    return darkest;
}

QPixmap SolidIcon(QSize size, QColor colour) {
    QPixmap icon(size);
    icon.fill(colour);
    return icon;
}

// A newly placed, shown button of 62 x 28 pixels on `host`.
std::unique_ptr<Button> MakeButton(FakeWidgetHost& host, const QString& caption = QString()) {
    // The button is resized before placing; placing gives it its defaults and the Normal state
    // (see newlyPlacedDefaults), and the caption is written after that.
    auto button = std::make_unique<Button>(host);
    button->setObjectName(QStringLiteral("CmdPreview"));
    button->resize(kW, kH);
    host.placeControl(button.get());
    button->setCaption(caption);
    button->show();
    return button;
}

// The caption and icon are child labels found by their object names.
QLabel* Caption(Button& button) { return button.findChild<QLabel*>(QStringLiteral("lbl")); }
QLabel* IconPart(Button& button) { return button.findChild<QLabel*>(QStringLiteral("imgButton")); }

bool GiveFocus(Button& button) {
    // The button is activated and awaited before taking focus, because focus set on an inactive
    // window does not register.
    button.activateWindow();
    if (!QTest::qWaitForWindowActive(&button)) {
        return false;
    }
    button.setFocus(Qt::MouseFocusReason);
    return button.hasFocus();
}

} // namespace

class ButtonTest : public QObject {
    Q_OBJECT

  private slots:
    // --- nine-slice geometry ---
    void skinPiecesCoverTheirDestinations_data();
    void skinPiecesCoverTheirDestinations();
    void paintedSurfaceKeepsTheBorderUnstretched();

    // --- looks and events ---
    void pressOffsetsThePartsAndDrawsTheFocusRect();
    void rightPressDoesNothingButItsReleaseShowsHover();
    void doubleClickGivesOneClick();
    void clickNeedsTheReleaseOnTheButton();
    void pointerMoveRaisesMouseMoveOncePerEntry();
    void leavePoll_data();
    void leavePoll();
    void dragOutThenReleaseLeavesHoverUntilNextPress();
    void focusLooks();
    void focusLeavingAKeyPressedButtonLetsGo();
    void transitions_data();
    void transitions();

    // --- keyboard ---
    void letterKeyClicksOnce();
    void keyReleaseWhosePressWentElsewhereDoesNotClick();
    void heldKeyClicksOnceOnRelease();
    void accessKeyEnterClicks();

    // --- caption and icon ---
    void iconAtLeftThenRight();
    void disablingHidesTheIconForGood();
    void propertyWritesNotifyTheirKeys();

    // --- persistence ---
    void newlyPlacedDefaults();
    void saveThenLoad_data();
    void saveThenLoad();

    // --- shipped pictures ---
    void skinsHaveTheDescribedColours();
    void iconIs32By32With256Colours();
    void rendersEveryLook();
};

// The rows cover a stretched size, the skin's own size, and a width below the skin's 18 pixels.
void ButtonTest::skinPiecesCoverTheirDestinations_data() {
    QTest::addColumn<QSize>("size");
    QTest::newRow("window button 62 x 28") << QSize(kW, kH);
    QTest::newRow("skin size 18 x 21") << QSize(kSkinWidth, kSkinHeight);
    QTest::newRow("narrower than the skin 10 x 40") << QSize(10, 40);
}

// A skin whose nine slices each have their own colour shows, after stretching, exactly those
// colours over exactly the destination rectangles.
void ButtonTest::skinPiecesCoverTheirDestinations() {
    QFETCH(QSize, size);
    // SkinPieces gives nine source and destination rectangle pairs for the requested size.
    const auto pieces = SkinPieces(size.width(), size.height());
    QImage skin(kSkinWidth, kSkinHeight, QImage::Format_RGB32);
    for (int i = 0; i < 9; ++i) {
        // Every slice gets its own colour: red runs 10 to 170, green 255 to 95 and blue 0 to 56.
        QPainter(&skin).fillRect(pieces[i].source, QColor(20 * i + 10, 255 - 20 * i, 7 * i));
    }
    QImage surface(size, QImage::Format_RGB32);
    surface.fill(Qt::black);
    QPainter painter(&surface);
    PaintSkinPieces(painter, skin, size.width(), size.height());
    painter.end();

    QImage expected(size, QImage::Format_RGB32);
    // The black background in both images reveals any destination pixel that is left uncovered.
    expected.fill(Qt::black);
    for (int i = 0; i < 9; ++i) {
        // The expected image fills each destination with the colour of its source slice.
        QPainter(&expected).fillRect(pieces[i].destination, skin.pixel(pieces[i].source.topLeft()));
    }
    QCOMPARE(surface, expected);
    if (size == QSize(kSkinWidth, kSkinHeight)) {
        QCOMPARE(surface, skin); // at its own size the skin is copied unchanged
    }
}

// The window's 62 x 28 button: corners unstretched, top and bottom edges 56 pixels wide,
// sides and centre 22 pixels high, checked on the painted pixels with the real skin.
void ButtonTest::paintedSurfaceKeepsTheBorderUnstretched() {
    FakeWidgetHost host;
    auto button = MakeButton(host);
    const QImage shown = button->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage skin = Skin(kNormal);
    // Grabbed at the widget's own size, so pixels compare one to one with the 62 x 28 button.
    QCOMPARE(shown.size(), QSize(kW, kH));

    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 3; ++x) {
            QCOMPARE(At(shown, x, y), At(skin, x, y));
            // The skin is 18 x 21, so its right corners are columns 15 to 17 and its bottom
            // corners rows 18 to 20.
            QCOMPARE(At(shown, kW - 3 + x, y), At(skin, 15 + x, y));
            QCOMPARE(At(shown, x, kH - 3 + y), At(skin, x, 18 + y));
            QCOMPARE(At(shown, kW - 3 + x, kH - 3 + y), At(skin, 15 + x, 18 + y));
        }
    }
    // Edges: each skin row (column) of the edge runs the whole 56 (22) pixels.
    for (int x = 3; x < kW - 3; ++x) {
        for (int y = 0; y < 3; ++y) {
            QCOMPARE(At(shown, x, y), At(skin, 9, y));
            QCOMPARE(At(shown, x, kH - 3 + y), At(skin, 9, 18 + y));
        }
    }
    // Left edge, right edge and centre: each column's 15 skin rows, in order and none lost,
    // stretched over 22 rows.
    const auto runs = [](const QImage& image, int x, int top, int bottom) {
        QList<QRgb> result;
        for (int y = top; y < bottom; ++y) {
            if (result.isEmpty() || result.last() != At(image, x, y))
                result.append(At(image, x, y));
        }
        return result;
    };
    for (int x = 0; x < 3; ++x) {
        // The 15 skin rows 3 to 17 must appear in order across the 22 shown rows 3 to 24.
        QCOMPARE(runs(shown, x, 3, kH - 3), runs(skin, x, 3, 18));
        QCOMPARE(runs(shown, kW - 3 + x, 3, kH - 3), runs(skin, 15 + x, 3, 18));
    }
    // kW / 2 = 31 is a centre column of the shown button.
    QCOMPARE(runs(shown, kW / 2, 3, kH - 3), runs(skin, 9, 3, 18));
    QCOMPARE(runs(skin, 9, 3, 18).size(), 15);      // each row its own colour, so a lost row shows
    QCOMPARE(At(shown, kW / 2, 2), At(skin, 9, 2)); // row above the centre: top edge
    QCOMPARE(At(shown, kW / 2, kH - 3), At(skin, 9, 18)); // row below: bottom edge
}

void ButtonTest::pressOffsetsThePartsAndDrawsTheFocusRect() {
    FakeWidgetHost host;
    auto button = MakeButton(host, QStringLiteral("预 览"));
    Recorder record(*button);
    QLabel* caption = Caption(*button);
    const QPoint rest = caption->pos();
    // Odd leftover space rounds up; for example, a caption 33 wide gives (62 - 33) / 2 = 14 plus a
    // remainder of 1, so x is 15.
    QCOMPARE(rest.x(), (kW - caption->width()) / 2 + ((kW - caption->width()) % 2)); // x.5 up
    host.clearRecords();

    // Pressed on the caption: the position reported is the caption's own.
    Press(button.get(), QPointF(rest) + QPointF(3, 4));
    QCOMPARE(button->State(), int(kPressed));
    // A press moves the caption down and right by one pixel.
    QCOMPARE(caption->pos(), rest + QPoint(1, 1));
    QCOMPARE(record.events, QStringList{QStringLiteral("MouseDown 1 0 3 4")});
    QCOMPARE(host.focusRects().size(), 1); // held by the left button: shown without focus
    const auto rect = host.focusRects().last();
    // The recorded right and bottom are exclusive, so the inclusive rectangle is 2, 2 to 59, 25,
    // which is QRect(2, 2, 58, 24).
    QCOMPARE(QRect(QPoint(rect.left, rect.top), QPoint(rect.right - 1, rect.bottom - 1)),
             QRect(2, 2, kW - 4, kH - 4));
    QImage shown = button->grab().toImage();
    const QImage pressed = Skin(kPressed);
    QCOMPARE(At(shown, 1, 1), At(pressed, 1, 1));
    QVERIFY(At(pressed, 1, 1) != At(Skin(kNormal), 1, 1));
    // The rectangle inverts the pixels it covers and is dotted, so (2, 2) is inverted and (3, 2)
    // is not.
    QCOMPARE(At(shown, 2, 2), ~At(pressed, 2, 2) & 0xFFFFFF); // a dot of the rectangle
    QCOMPARE(At(shown, 3, 2), At(pressed, 3, 2));             // the gap beside it

    Release(button.get(), QPointF(rest) + QPointF(3, 4));
    QCOMPARE(caption->pos(), rest);
    // A release over the button shows the hover look, and the caption returns to its rest
    // position.
    QCOMPARE(button->State(), int(kHover));
    QVERIFY(!button->Pressed());
    shown = button->grab().toImage();
    QCOMPARE(At(shown, 1, 1), At(Skin(kHover), 1, 1));
    QCOMPARE(At(shown, 2, 2), At(Skin(kHover), 2, 2)); // no focus: no rectangle on hover
    QCOMPARE(record.names(), (QStringList{"MouseDown", "MouseUp", "Click"}));
}

void ButtonTest::rightPressDoesNothingButItsReleaseShowsHover() {
    FakeWidgetHost host;
    auto button = MakeButton(host, QStringLiteral("OK"));
    Recorder record(*button);
    const QPoint rest = Caption(*button)->pos();

    Press(button.get(), {5, 5}, Qt::RightButton);
    // A right press changes no look, does not press the button, and raises no signal.
    QCOMPARE(button->State(), int(kNormal));
    QVERIFY(!button->Pressed());
    QCOMPARE(Caption(*button)->pos(), rest);
    QVERIFY(record.events.isEmpty());

    Release(button.get(), {5, 5}, Qt::RightButton);
    // Its release still switches to hover and raises MouseUp with button 2.
    QCOMPARE(button->State(), int(kHover));
    QCOMPARE(At(button->grab().toImage(), 1, 1), At(Skin(kHover), 1, 1));
    QCOMPARE(record.events, QStringList{QStringLiteral("MouseUp 2 0 5 5")});
}

void ButtonTest::doubleClickGivesOneClick() {
    FakeWidgetHost host;
    auto button = MakeButton(host);
    Recorder record(*button);
    // As Qt delivers a double-click: press, release, double-click, release.
    Press(button.get(), {10, 10});
    Release(button.get(), {10, 10});
    SendMouse(button.get(), QEvent::MouseButtonDblClick, Qt::LeftButton, {10, 10}, Qt::LeftButton);
    // After the double-click the button is pressed again; the recorded second MouseDown has
    // position 0 0, and the last release adds no second Click.
    QCOMPARE(button->State(), int(kPressed)); // the double-click presses the button again
    Release(button.get(), {10, 10});
    QCOMPARE(record.events, (QStringList{"MouseDown 1 0 10 10", "MouseUp 1 0 10 10", "Click",
                                         "DblClick", "MouseDown 1 0 0 0", "MouseUp 1 0 10 10"}));
}

void ButtonTest::clickNeedsTheReleaseOnTheButton() {
    FakeWidgetHost host;
    auto button = MakeButton(host);
    QSignalSpy clicks(button.get(), &Button::Click);
    Press(button.get(), {10, 10});
    // The release at x 82 lies outside the button, so no Click is raised.
    Release(button.get(), {kW + 20, 10});
    QCOMPARE(clicks.size(), 0);
    Press(button.get(), {10, 10});
    // The bottom-right pixel (61, 27) is inside, so this release clicks.
    Release(button.get(), {kW - 1, kH - 1});
    QCOMPARE(clicks.size(), 1);
}

void ButtonTest::pointerMoveRaisesMouseMoveOncePerEntry() {
    FakeWidgetHost host;
    auto button = MakeButton(host, QStringLiteral("OK"));
    Recorder record(*button);
    // The last timer the host created is the button's leave poll: 50 ms, idle until the pointer
    // enters.
    ManualTimer* poll = host.timers().last();
    QCOMPARE(poll->interval(), 50);
    QVERIFY(!poll->isEnabled());

    Move(button.get(), {2, 3});
    Move(button.get(), {4, 5});
    const QPoint onCaption = Caption(*button)->pos() + QPoint(1, 2);
    Move(button.get(), onCaption);
    // Three moves give one MouseMove, because only the entry raises it; moving onto the caption is
    // not a new entry.
    QCOMPARE(record.events, QStringList{QStringLiteral("MouseMove 0 0 2 3")});
    QCOMPARE(button->State(), int(kHover));
    QVERIFY(poll->isEnabled());
    QCOMPARE(At(button->grab().toImage(), 1, 1), At(Skin(kHover), 1, 1));

    // Leaving and coming back over the caption: the caption reports its own position.
    host.setCursorOver(button.get(), {kW + 5, 5});
    QVERIFY(poll->fire());
    Move(button.get(), onCaption);
    QCOMPARE(record.events.last(), QStringLiteral("MouseMove 0 0 1 2"));
    QCOMPARE(record.names(), (QStringList{"MouseMove", "MouseOut", "MouseMove"}));
}

void ButtonTest::leavePoll_data() {
    QTest::addColumn<QPoint>("pointer");
    QTest::addColumn<bool>("inside");
    // The rows show the inside test includes one pixel past the right and bottom edges (x up to
    // 62, y up to 28) but nothing left of or above the client.
    QTest::newRow("centre") << QPoint(30, 14) << true;
    QTest::newRow("top left pixel") << QPoint(0, 0) << true;
    QTest::newRow("one pixel right of the client") << QPoint(kW, 10) << true;
    QTest::newRow("one pixel below the client") << QPoint(10, kH) << true;
    QTest::newRow("corner just past both edges") << QPoint(kW, kH) << true;
    QTest::newRow("two pixels right") << QPoint(kW + 1, 10) << false;
    QTest::newRow("two pixels below") << QPoint(10, kH + 1) << false;
    QTest::newRow("one pixel left") << QPoint(-1, 10) << false;
    QTest::newRow("one pixel above") << QPoint(10, -1) << false;
}

void ButtonTest::leavePoll() {
    QFETCH(QPoint, pointer);
    QFETCH(bool, inside);
    FakeWidgetHost host;
    auto button = MakeButton(host);
    Recorder record(*button);
    ManualTimer* poll = host.timers().last();
    Move(button.get(), {5, 5});
    host.setCursorOver(button.get(), pointer);
    // Exactly one interval of running time gives one poll tick.
    QCOMPARE(poll->advance(50), 1);
    QCOMPARE(poll->isEnabled(), inside);
    QCOMPARE(button->State(), inside ? int(kHover) : int(kNormal));
    QCOMPARE(record.names().contains(QStringLiteral("MouseOut")), !inside);
    // The pure PointerInside check must agree with what the poll did.
    QVERIFY(PointerInside(pointer, kW, kH) == inside);
}

// The documented quirk: the poll catches the pointer leaving while the button is held, and
// the release outside leaves the hover look with the poll stopped.
void ButtonTest::dragOutThenReleaseLeavesHoverUntilNextPress() {
    FakeWidgetHost host;
    auto button = MakeButton(host);
    Recorder record(*button);
    ManualTimer* poll = host.timers().last();
    Move(button.get(), {5, 5});
    Press(button.get(), {5, 5});
    host.setCursorOver(button.get(), {kW + 10, 5});
    // While the button is held, the poll outside switches to Normal, keeps the button pressed and
    // stops itself.
    QVERIFY(poll->fire());
    QCOMPARE(button->State(), int(kNormal));
    QVERIFY(button->Pressed());
    QVERIFY(!poll->isEnabled());

    // The release outside then shows hover with the poll stopped, so moving back in raises
    // nothing.
    Release(button.get(), {kW + 10, 5});
    QCOMPARE(button->State(), int(kHover));
    QVERIFY(!poll->isEnabled());
    Move(button.get(), {5, 5}); // back over the button: nothing changes
    QCOMPARE(record.names(),
             (QStringList{"MouseMove", "MouseDown", "MouseOut", "MouseUp"})); // and no Click
    QVERIFY(!poll->isEnabled());
}

void ButtonTest::focusLooks() {
    FakeWidgetHost host;
    auto button = MakeButton(host);
    QVERIFY(GiveFocus(*button));
    QVERIFY(button->HasFocus());
    QCOMPARE(button->State(), int(kFocused));
    QImage shown = button->grab().toImage();
    QCOMPARE(At(shown, 0, 0), At(Skin(kFocused), 0, 0));
    // The focused look draws the inverting rectangle; (2, 2) is one of its dots.
    QCOMPARE(At(shown, 2, 2), ~At(Skin(kFocused), 2, 2) & 0xFFFFFF);

    // Hover with the focus keeps the rectangle; the poll returns to the focused look.
    Move(button.get(), {5, 5});
    QVERIFY(host.focusRects().size() >= 2);
    // Hover with focus repaints the hover skin and the rectangle over it.
    QCOMPARE(At(button->grab().toImage(), 2, 2), ~At(Skin(kHover), 2, 2) & 0xFFFFFF);
    host.setCursorOver(button.get(), {-5, -5});
    // Polling outside while focused returns to the focused look, not the normal one.
    QVERIFY(host.timers().last()->fire());
    QCOMPARE(button->State(), int(kFocused));

    button->clearFocus();
    QVERIFY(!button->HasFocus());
    // Losing focus returns to Normal, and nothing is inverted at (2, 2).
    QCOMPARE(button->State(), int(kNormal));
    shown = button->grab().toImage();
    QCOMPARE(At(shown, 0, 0), At(Skin(kNormal), 0, 0));
    QCOMPARE(At(shown, 2, 2), At(Skin(kNormal), 2, 2));
}

// Shift+Tab on a focused button: Shift goes down on the button and presses it, the focus moves
// back, and Shift comes up on the other control. The button lets go with the focus.
void ButtonTest::focusLeavingAKeyPressedButtonLetsGo() {
    FakeWidgetHost host;
    QWidget window;
    window.resize(160, 50);
    // The line edit sits before the button in tab order, and the button covers 80 to 141 by 10 to
    // 37.
    auto* before = new QLineEdit(&window);
    before->setGeometry(2, 2, 60, 20);
    auto* button = new Button(host, &window);
    button->setObjectName(QStringLiteral("CmdSave"));
    button->setGeometry(80, 10, kW, kH);
    host.placeControl(button);
    button->setCaption(QStringLiteral("保 存"));
    LiveInput input(host, window);
    QVERIFY(input.activate());
    // The cursor is placed away from the button so its leave poll does not see the pointer inside.
    host.setCursorOver(&window, {150, 45});
    const QPoint rest = Caption(*button)->pos();
    before->setFocus(Qt::TabFocusReason);
    input.key(Qt::Key_Tab);
    // The Recorder is attached after the Tab, so the Tab's own events are not recorded.
    QVERIFY(button->HasFocus());
    Recorder record(*button);

    input.key(Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), before);
    QCOMPARE(record.names(), (QStringList{"KeyDown", "MouseDown"})); // Shift, on the button
    QVERIFY(!button->HasFocus());
    QVERIFY(!button->Pressed());
    QCOMPARE(button->State(), int(kNormal));
    QCOMPARE(Caption(*button)->pos(), rest);
    QCOMPARE(At(button->grab().toImage(), 1, 1), At(Skin(kNormal), 1, 1));

    // The pointer coming over it shows the hover look again.
    input.move(button, {5, 5});
    QCOMPARE(button->State(), int(kHover));
    QCOMPARE(record.names().last(), QStringLiteral("MouseMove"));
}

void ButtonTest::transitions_data() {
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("pressed");
    QTest::addColumn<bool>("hasFocus");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<int>("input");
    QTest::addColumn<int>("stateAfter");
    QTest::addColumn<int>("painted");
    QTest::addColumn<bool>("raises");
    // The table stores the LookInput as an int.
    const auto in = [](LookInput input) { return static_cast<int>(input); };
    using enum LookInput;
    // State numbers follow the look order of rendersEveryLook: 0 normal, 1 pressed, 2 disabled, 3
    // hover, 4 focused; painted is -1 where no look is painted.
    QTest::newRow("normal, move in")
        << 0 << false << false << true << in(PointerMove) << 3 << 3 << true;
    QTest::newRow("focused, move in")
        << 4 << false << true << true << in(PointerMove) << 3 << 3 << true;
    QTest::newRow("hover, move again")
        << 3 << false << false << true << in(PointerMove) << 3 << -1 << false;
    // Moving while held changes nothing and raises nothing.
    QTest::newRow("held, move") << 0 << true << false << true << in(PointerMove) << 0 << -1
                                << false;
    QTest::newRow("disabled, move")
        << 2 << false << false << false << in(PointerMove) << 2 << -1 << false;
    QTest::newRow("hover, poll outside")
        << 3 << false << false << true << in(PointerOutside) << 0 << 0 << true;
    QTest::newRow("hover with focus, poll outside")
        << 3 << false << true << true << in(PointerOutside) << 4 << 4 << true;
    QTest::newRow("normal, left press")
        << 0 << false << false << true << in(LeftPress) << 1 << 1 << true;
    // A left press wins over hover and focus alike.
    QTest::newRow("hover, left press")
        << 3 << false << true << true << in(LeftPress) << 1 << 1 << true;
    QTest::newRow("already held, press")
        << 1 << true << false << true << in(LeftPress) << 1 << -1 << false;
    QTest::newRow("disabled, press")
        << 2 << false << false << false << in(LeftPress) << 2 << -1 << false;
    QTest::newRow("held, release") << 1 << true << false << true << in(Release) << 3 << 3 << true;
    // A release on an unpressed button still shows hover, as the right-button test sees.
    QTest::newRow("normal, release")
        << 0 << false << false << true << in(Release) << 3 << 3 << true;
    QTest::newRow("disabled, release")
        << 2 << false << false << false << in(Release) << 2 << -1 << false;
    QTest::newRow("normal, focus in")
        << 0 << false << false << true << in(FocusIn) << 4 << 4 << false;
    // A held button gaining focus records the focused state but keeps its pressed picture.
    QTest::newRow("held, focus in keeps the picture")
        << 1 << true << false << true << in(FocusIn) << 4 << -1 << false;
    QTest::newRow("hover, focus out")
        << 3 << false << true << true << in(FocusOut) << 0 << 0 << false;
    QTest::newRow("held by a key, focus out lets go")
        << 1 << true << true << true << in(FocusOut) << 0 << 0 << false;
    // Held without focus, the poll outside gives Normal while the button stays pressed (see the
    // check on pressed below).
    QTest::newRow("held without focus, poll outside keeps it held")
        << 1 << true << false << true << in(PointerOutside) << 0 << 0 << true;
    QTest::newRow("disabled, focus out")
        << 2 << false << true << false << in(FocusOut) << 2 << -1 << false;
}

void ButtonTest::transitions() {
    QFETCH(int, state);
    QFETCH(bool, pressed);
    QFETCH(bool, hasFocus);
    QFETCH(bool, enabled);
    QFETCH(int, input);
    QFETCH(int, stateAfter);
    QFETCH(int, painted);
    QFETCH(bool, raises);
    // NextLook is a pure function of state, pressed, focus and enabled plus one input, so each row
    // checks it without a widget.
    const LookStep step =
        NextLook({state, pressed, hasFocus, enabled}, static_cast<LookInput>(input));
    QCOMPARE(step.after.state, stateAfter);
    QCOMPARE(step.paint, painted);
    QCOMPARE(step.raises, raises);
    const auto kind = static_cast<LookInput>(input);
    if (kind == LookInput::LeftPress && raises) {
        QVERIFY(step.after.pressed);
        QCOMPARE(step.parts, PartsChange::PressOffset);
    }
    if (kind == LookInput::Release && raises) {
        QVERIFY(!step.after.pressed);
        QCOMPARE(step.parts, PartsChange::Place);
        QCOMPARE(step.poll, PollChange::None);
    }
    if (kind == LookInput::PointerOutside) {
        QCOMPARE(step.poll, PollChange::Stop);
        QCOMPARE(step.after.pressed, pressed);
    }
    if (kind == LookInput::FocusIn || kind == LookInput::FocusOut) {
        // When enabled, focus follows the input; a disabled button keeps its previous focus flag.
        QCOMPARE(step.after.hasFocus, enabled ? kind == LookInput::FocusIn : hasFocus);
    }
    if (kind == LookInput::FocusOut && enabled) {
        // Whatever held the button went down while it had the focus; it is let go with it.
        QVERIFY(!step.after.pressed);
        QCOMPARE(step.parts, PartsChange::Place);
    }
}

void ButtonTest::letterKeyClicksOnce() {
    FakeWidgetHost host;
    auto button = MakeButton(host);
    QVERIFY(GiveFocus(*button));
    Recorder record(*button);
    QTest::keyClick(button.get(), Qt::Key_A);
    // A key clicks by posing as the left button: MouseDown at 0 0 on the press, MouseUp with
    // button 0 on the release, then KeyPress and Click; it ends in hover.
    QCOMPARE(record.events, (QStringList{"KeyDown 65 0", "MouseDown 1 0 0 0", "KeyUp 65 0",
                                         "MouseUp 0 0 0 0", "KeyPress 65", "Click"}));
    QCOMPARE(button->State(), int(kHover));
}

// A key whose press went to another control (the Tab that moved the focus here) is no click.
void ButtonTest::keyReleaseWhosePressWentElsewhereDoesNotClick() {
    FakeWidgetHost host;
    auto button = MakeButton(host);
    QVERIFY(GiveFocus(*button));
    Recorder record(*button);
    // Only the release arrives, so the button raises KeyUp with code 9 and stays focused.
    QTest::keyRelease(button.get(), Qt::Key_Tab);
    QCOMPARE(record.events, QStringList{QStringLiteral("KeyUp 9 0")});
    QCOMPARE(button->State(), int(kFocused));
}

void ButtonTest::heldKeyClicksOnceOnRelease() {
    FakeWidgetHost host;
    auto button = MakeButton(host);
    QVERIFY(GiveFocus(*button));
    QSignalSpy clicks(button.get(), &Button::Click);
    QSignalSpy keyDowns(button.get(), &Button::KeyDown);
    QTest::keyPress(button.get(), Qt::Key_Space);
    // Qt repeats a held key as release and press pairs marked as repeats.
    for (int i = 0; i < 3; ++i) {
        QKeyEvent up(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), true);
        QApplication::sendEvent(button.get(), &up);
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), true);
        QApplication::sendEvent(button.get(), &down);
    }
    QCOMPARE(clicks.size(), 0);
    QTest::keyRelease(button.get(), Qt::Key_Space);
    QCOMPARE(clicks.size(), 1);
    // Four KeyDowns (the first press plus three repeats), but Click comes only from the final
    // release that is not a repeat.
    QCOMPARE(keyDowns.size(), 4);
}

void ButtonTest::accessKeyEnterClicks() {
    FakeWidgetHost host;
    auto button = MakeButton(host);
    QSignalSpy clicks(button.get(), &Button::Click);
    // Code 32 is not taken as a click; code 13 is.
    button->AccessKeyPress(32);
    QCOMPARE(clicks.size(), 0);
    button->AccessKeyPress(13);
    QCOMPARE(clicks.size(), 1);
}

void ButtonTest::iconAtLeftThenRight() {
    FakeWidgetHost host;
    auto button = MakeButton(host, QStringLiteral("打 开"));
    QLabel* caption = Caption(*button);
    QLabel* icon = IconPart(*button);
    QVERIFY(icon->isHidden());
    // The icon label starts hidden at 17 x 17 until an icon is set.
    QCOMPARE(icon->size(), QSize(17, 17));

    button->setIcon(SolidIcon({16, 16}, QColor(200, 30, 40)));
    // Setting an icon on a button with no alignment chooses alignment 1, the left side.
    QCOMPARE(button->IconAlign(), 1);
    QVERIFY(!icon->isHidden());
    // Left icon: x 5, y (28 - 16) / 2 = 6; the caption starts after the icon plus 2 pixels, at 23.
    QCOMPARE(icon->geometry(), QRect(5, (kH - 16) / 2, 16, 16));
    QCOMPARE(caption->x(), 5 + 16 + 2);
    QCOMPARE(At(button->grab().toImage(), 5 + 8, 6 + 8), qRgb(200, 30, 40) & 0xFFFFFF);

    button->setIconAlign(2);
    // Right icon: x 62 - 16 - 5 = 41, and the caption moves to x 5.
    QCOMPARE(icon->geometry(), QRect(kW - 16 - 5, 6, 16, 16));
    QCOMPARE(caption->x(), 5);
    const QImage shown = button->grab().toImage();
    QCOMPARE(At(shown, kW - 5 - 8, 6 + 8), qRgb(200, 30, 40) & 0xFFFFFF);
    QVERIFY(At(shown, 5 + 8, 6 + 8) != (qRgb(200, 30, 40) & 0xFFFFFF));

    // Pressing moves the icon with the caption; the release puts both back.
    Press(button.get(), {30, 14});
    // The press offset moves the icon to 42, 7 and the caption to x 6.
    QCOMPARE(icon->pos(), QPoint(kW - 16 - 5 + 1, 7));
    QCOMPARE(caption->x(), 6);
    Release(button.get(), {30, 14});
    QCOMPARE(icon->pos(), QPoint(kW - 16 - 5, 6));
    QCOMPARE(caption->x(), 5);

    // Writing 0 hides the icon and centres the caption.
    button->setIconAlign(0);
    QVERIFY(icon->isHidden());
    // PartPixel rounds the centred position, as the rest position check in the press test does.
    QCOMPARE(caption->x(), PartPixel((kW - caption->width()) / 2.0));
}

void ButtonTest::disablingHidesTheIconForGood() {
    FakeWidgetHost host;
    auto button = MakeButton(host, QStringLiteral("保 存"));
    QLabel* caption = Caption(*button);
    QLabel* icon = IconPart(*button);
    button->setIcon(SolidIcon({16, 16}, Qt::red));
    QVERIFY(!icon->isHidden());
    // A channel sum under 150 means dark text; after disabling, above 400 means greyed.
    QVERIFY(DarkestCaptionPixel(*button, caption->geometry()) < 150); // black text

    button->setEnabled(false);
    QVERIFY(DarkestCaptionPixel(*button, caption->geometry()) > 400); // greyed
    QVERIFY(icon->isHidden());
    // Disabling resets the alignment to 0, and enabling again leaves it at 0.
    QCOMPARE(button->IconAlign(), 0);
    QCOMPARE(button->State(), int(kDisabled));
    QVERIFY(!caption->isEnabled());
    QCOMPARE(At(button->grab().toImage(), 0, 0), At(Skin(kDisabled), 0, 0));

    button->setEnabled(true);
    QVERIFY(icon->isHidden());
    QCOMPARE(button->IconAlign(), 0);
    QVERIFY(caption->isEnabled());
    QCOMPARE(caption->x(), PartPixel((kW - caption->width()) / 2.0));
    QCOMPARE(button->State(), int(kNormal));
    QVERIFY(!button->Icon().isNull()); // the picture stays; only its alignment is gone
}

void ButtonTest::propertyWritesNotifyTheirKeys() {
    FakeWidgetHost host;
    auto button = MakeButton(host);
    QSignalSpy notified(&host, &WidgetHost::propertyNotified);
    const auto keys = [&] {
        QStringList result;
        for (const auto& call : notified) {
            // The second argument of propertyNotified is the property key.
            result.append(call.at(1).toString());
        }
        notified.clear();
        return result;
    };
    // On a newly placed button, writing alignment 0 and a null icon notifies nothing.
    button->setIconAlign(0);
    button->setIcon(QPixmap());
    QCOMPARE(keys(), QStringList());
    button->setIconAlign(2);
    button->setIcon(SolidIcon({8, 8}, Qt::blue));
    // Unlike the earlier case where alignment 0 became 1, an alignment set before the icon is
    // kept.
    QCOMPARE(button->IconAlign(), 2); // an alignment already set is kept
    button->setCaption(QStringLiteral("x"));
    button->setFontColor(RgbColour(255, 0, 0));
    button->setFont(QFont(QStringLiteral("Sans Serif"), 12));
    button->setEnabled(true);
    // Keys arrive one per write, in the order written.
    QCOMPARE(keys(), (QStringList{"IconAlign", "Icon", "Caption", "FontColor", "Font", "Enabled"}));
    QCOMPARE(Caption(*button)->palette().color(QPalette::Active, QPalette::WindowText),
             QColor(255, 0, 0));
}

void ButtonTest::newlyPlacedDefaults() {
    FakeWidgetHost host;
    host.setAmbientFont(QFont(QStringLiteral("Serif"), 11));
    Button button(host);
    QCOMPARE(button.State(), int(kDisabled)); // until the properties arrive
    QCOMPARE(button.Caption(), QStringLiteral("Xp button"));
    host.placeControl(&button);
    QVERIFY(button.Enabled());
    QCOMPARE(button.State(), int(kNormal));
    QCOMPARE(button.Font(), QFont(QStringLiteral("Serif"), 11));
    QCOMPARE(Caption(button)->font(), QFont(QStringLiteral("Serif"), 11));
    QCOMPARE(button.Caption(), QStringLiteral("Xp button"));
    QVERIFY(button.Icon().isNull());
    QCOMPARE(button.IconAlign(), 0);
}

// What one saveThenLoad row writes before saving; a fontColor of 0 is what the rows without a
// colour write.
struct Saved {
    QString caption;
    bool enabled;
    int iconAlign; // 0: no icon set
    ColourValue fontColor;
    bool ownFont;
};
Q_DECLARE_METATYPE(Saved)

void ButtonTest::saveThenLoad_data() {
    QTest::addColumn<Saved>("written");
    QTest::addColumn<QString>("captionRead");
    QTest::addColumn<int>("iconAlignRead");
    QTest::addColumn<QStringList>("storedKeys");
    // Icon is stored in every row.
    const QStringList always{"Icon"};
    // From the rows: a caption of "XpButton1" is not stored and reads back as "XpButton", while
    // any other caption, empty included, is stored.
    QTest::newRow("caption as placed") << Saved{"Xp button", true, 0, 0, false} << "Xp button" << 0
                                       << QStringList{"Icon", "Caption"};
    QTest::newRow("caption equal to the save default comes back as the load default")
        << Saved{"XpButton1", true, 0, 0, false} << "XpButton" << 0 << always;
    QTest::newRow("caption equal to the load default is stored")
        << Saved{"XpButton", true, 0, 0, false} << "XpButton" << 0
        << QStringList{"Icon", "Caption"};
    QTest::newRow("empty caption")
        << Saved{"", true, 0, 0, false} << "" << 0 << QStringList{"Icon", "Caption"};
    // Enabled is stored only in the rows that write false.
    QTest::newRow("disabled") << Saved{"预 览", false, 0, 0, false} << "预 览" << 0
                              << QStringList{"Icon", "Enabled", "Caption"};
    QTest::newRow("colour and font")
        << Saved{"重 置", true, 0, RgbColour(0, 0, 255), true} << "重 置" << 0
        << QStringList{"Icon", "Caption", "Font", "FontColor"};
    QTest::newRow("icon at the left") << Saved{"OK", true, 1, 0, false} << "OK" << 1
                                      << QStringList{"IconAlign", "Icon", "Caption"};
    QTest::newRow("icon at the right") << Saved{"OK", true, 2, 0, false} << "OK" << 2
                                       << QStringList{"IconAlign", "Icon", "Caption"};
    // Disabling resets the alignment (see disablingHidesTheIconForGood), so it is saved as 0 and
    // loads as 0.
    QTest::newRow("icon on a disabled button is saved without alignment")
        << Saved{"OK", false, 2, 0, false} << "OK" << 0
        << QStringList{"Icon", "Enabled", "Caption"};
}

void ButtonTest::saveThenLoad() {
    QFETCH(Saved, written);
    QFETCH(QString, captionRead);
    QFETCH(int, iconAlignRead);
    QFETCH(QStringList, storedKeys);
    FakeWidgetHost host;
    const QFont ownFont(QStringLiteral("Serif"), 14, QFont::Bold);
    const QPixmap icon = SolidIcon({12, 12}, QColor(10, 120, 30));
    {
        Button button(host);
        button.setObjectName(QStringLiteral("CmdOpen"));
        button.resize(kW, kH);
        host.placeControl(&button);
        button.setCaption(written.caption);
        if (written.iconAlign != 0) {
            button.setIcon(icon);
            button.setIconAlign(written.iconAlign);
        }
        button.setFontColor(written.fontColor);
        if (written.ownFont) {
            button.setFont(ownFont);
        }
        button.setEnabled(written.enabled);
        QVERIFY(host.saveControl(&button));
    }
    // Through the form file, as the window reads it.
    const auto store = PropertyStore::fromJson(host.properties().toJson());
    QVERIFY(store.has_value());
    QStringList keys;
    for (const auto& entry : store->find(QStringLiteral("CmdOpen"))->entries()) {
        // Only entries marked stored are counted, in the store's order.
        if (entry.stored) {
            keys.append(entry.key);
        }
    }
    QCOMPARE(keys, storedKeys);

    // The host's properties are replaced with the parsed store, so loadControl reads the
    // round-tripped values.
    host.properties() = *store;
    Button loaded(host);
    loaded.setObjectName(QStringLiteral("CmdOpen"));
    loaded.resize(kW, kH);
    QVERIFY(host.loadControl(&loaded));
    QCOMPARE(loaded.Caption(), captionRead);
    QCOMPARE(loaded.Enabled(), written.enabled);
    QCOMPARE(loaded.State(), written.enabled ? int(kNormal) : int(kDisabled));
    QCOMPARE(loaded.IconAlign(), iconAlignRead);
    QCOMPARE(loaded.FontColor(), written.fontColor);
    // Without its own font, the loaded button takes the host's ambient font.
    QCOMPARE(loaded.Font(), written.ownFont ? ownFont : host.ambientFont());
    QCOMPARE(loaded.Icon().isNull(), written.iconAlign == 0);
    if (written.iconAlign != 0) {
        // Pixel 3, 3 checks that the icon's content, not only its presence, came back.
        QCOMPARE(loaded.Icon().toImage().pixel(3, 3), icon.toImage().pixel(3, 3));
    }
    QCOMPARE(IconPart(loaded)->isHidden(), iconAlignRead == 0);
}

// The five skins against the colours they are drawn to.
void ButtonTest::skinsHaveTheDescribedColours() {
    // The frame colour used by the normal and hover skins.
    const QRgb frame = qRgb(46, 101, 161) & 0xFFFFFF;
    std::array<QImage, kSkinCount> skins;
    for (int s = 0; s < kSkinCount; ++s) {
        const QImage raw(SkinResource(s));
        QVERIFY2(!raw.isNull(), qPrintable(SkinResource(s)));
        QCOMPARE(raw.size(), QSize(kSkinWidth, kSkinHeight));
        QVERIFY(!raw.hasAlphaChannel());
        skins[s] = raw.convertToFormat(QImage::Format_RGB32);
    }
    const auto rgb = [](int r, int g, int b) { return qRgb(r, g, b) & 0xFFFFFF; };
    const QImage& normal = skins[kNormal];
    QCOMPARE(At(normal, 9, 0), frame);
    QCOMPARE(At(normal, 0, 9), frame);
    QCOMPARE(At(normal, 0, 0), rgb(199, 218, 239));
    QCOMPARE(At(normal, 17, 0), rgb(206, 223, 241));
    QCOMPARE(At(normal, 0, 20), rgb(221, 232, 245));
    QCOMPARE(At(normal, 17, 20), rgb(243, 247, 251));
    QList<QRgb> column;
    // In rows 1 to 19, inner columns 1 and 16 match; column 9 is collected with index 0 being row
    // 1.
    for (int y = 1; y < 20; ++y) {
        QCOMPARE(At(normal, 1, y), At(normal, 16, y)); // one colour per row
        column.append(At(normal, 9, y));
    }
    // Rows 1 to 3 are white, and rows 18 and 19 (indices 17 and 18) share one colour.
    QCOMPARE(column.mid(0, 3), QList<QRgb>(3, rgb(255, 255, 255)));
    QCOMPARE(column.mid(17, 2), QList<QRgb>(2, rgb(165, 195, 229)));
    for (QRgb given : {rgb(240, 245, 251), rgb(217, 230, 244), rgb(198, 217, 239),
                       rgb(187, 210, 236), rgb(173, 201, 232)}) {
        QVERIFY(column.contains(given));
    }
    for (int y = 1; y < 20; ++y) {
        // The pressed skin's column 9 is the normal one upside down: row y matches row 20 - y.
        QCOMPARE(At(skins[kPressed], 9, y), At(normal, 9, 20 - y)); // upside down
    }
    const QImage& focused = skins[kFocused];
    // The focused skin swaps the normal corners diagonally and keeps the 16 x 19 interior at (1,
    // 1) unchanged.
    QCOMPARE(At(focused, 0, 0), At(normal, 17, 20));
    QCOMPARE(At(focused, 17, 0), At(normal, 0, 20));
    QCOMPARE(At(focused, 0, 20), At(normal, 17, 0));
    QCOMPARE(At(focused, 17, 20), At(normal, 0, 0));
    QCOMPARE(focused.copy(1, 1, 16, 19), normal.copy(1, 1, 16, 19));

    const QImage& disabled = skins[kDisabled];
    QCOMPARE(At(disabled, 9, 0), rgb(181, 206, 234));
    QCOMPARE(At(disabled, 0, 0), rgb(255, 255, 255));
    QCOMPARE(At(disabled, 9, 10), rgb(237, 243, 250));
    QCOMPARE(At(disabled, 1, 1), rgb(199, 218, 239));

    const QImage& hover = skins[kHover];
    QCOMPARE(At(hover, 9, 0), frame);
    // The hover skin's column 9, sampled row by row against set colours.
    QCOMPARE(At(hover, 9, 1), rgb(195, 215, 238));
    QCOMPARE(At(hover, 9, 18), rgb(126, 170, 218));
    QCOMPARE(At(hover, 9, 19), rgb(86, 143, 207));
    QCOMPARE(At(hover, 9, 3), rgb(252, 253, 254));
    QCOMPARE(At(hover, 9, 17), rgb(217, 230, 244));
}

void ButtonTest::iconIs32By32With256Colours() {
    QFile file(QStringLiteral(":/icon/app.ico"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // Directory: one icon; entry: 32 x 32, 0 (= 256) colours, 8 bits per pixel.
    QCOMPARE(bytes.mid(0, 6), QByteArray::fromHex("000001000100"));
    // The directory entry starts at byte 6: width, height and colour count at bytes 6 to 8, bits
    // per pixel at byte 12.
    QCOMPARE(quint8(bytes[6]), quint8(32));
    QCOMPARE(quint8(bytes[7]), quint8(32));
    QCOMPARE(quint8(bytes[8]), quint8(0));
    QCOMPARE(quint8(bytes[12]), quint8(8));
    const QImage decoded(QStringLiteral(":/icon/app.ico"));
    QCOMPARE(decoded.size(), QSize(32, 32));
    // Alpha comes from the decoded icon: the corner is transparent and the centre opaque.
    QCOMPARE(qAlpha(decoded.pixel(0, 0)), 0); // transparent outside the frame
    QCOMPARE(qAlpha(decoded.pixel(16, 16)), 255);
    const QImage png(QStringLiteral(":/icon/app.png"));
    QCOMPARE(png.format(), QImage::Format_Indexed8);
    // The PNG copy must match the decoded icon pixel for pixel, alpha included.
    QCOMPARE(png.convertToFormat(QImage::Format_ARGB32),
             decoded.convertToFormat(QImage::Format_ARGB32));
}

// Renders the button in each look to button_looks.png beside this test for review.
void ButtonTest::rendersEveryLook() {
    FakeWidgetHost host;
    constexpr int kScale = 4;
    const QStringList names{"normal",  "pressed",   "disabled",  "hover",
                            "focused", "icon left", "icon right"};
    // Seven looks stacked vertically at four times scale: 248 x 784 pixels.
    QImage sheet(kW * kScale, kH * kScale * names.size(), QImage::Format_RGB32);
    sheet.fill(Qt::white);
    QList<QImage> looks;
    for (int look = 0; look < names.size(); ++look) {
        // Each look gets a fresh button, so no earlier state carries over.
        auto button = MakeButton(host, QStringLiteral("预 览"));
        switch (look) {
        case kPressed:
            Press(button.get(), {5, 5});
            break;
        case kDisabled:
            button->setEnabled(false);
            break;
        case kHover:
            Move(button.get(), {5, 5});
            break;
        case kFocused:
            QVERIFY(GiveFocus(*button));
            break;
        case 5:
        case 6:
            button->setIcon(QPixmap(QStringLiteral(":/icon/app.png")).scaled(16, 16));
            button->setIconAlign(look == 5 ? 1 : 2);
            break;
        default:
            break;
        }
        // Only the first five looks are skin states; the two icon looks are not checked here.
        if (look < kSkinCount) {
            QCOMPARE(button->State(), look);
        }
        const QImage shot = button->grab().toImage().convertToFormat(QImage::Format_RGB32);
        for (const QImage& other : looks) {
            // Every look must differ from each one rendered before it.
            QVERIFY(shot != other);
        }
        looks.append(shot);
        QPainter(&sheet).drawImage(QRect(0, look * kH * kScale, kW * kScale, kH * kScale), shot);
    }
    const QString path =
        QCoreApplication::applicationDirPath() + QStringLiteral("/button_looks.png");
    QVERIFY(sheet.save(path));
    qInfo("looks written to %s", qPrintable(path));
}

// QTEST_MAIN creates the application and runs every private slot in declaration order, each _data
// slot feeding its test.
QTEST_MAIN(ButtonTest)
#include "button_test.moc"
