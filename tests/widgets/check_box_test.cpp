#include "check_box.h"
#include "fake_widget_host.h"
#include "live_input.h"
#include "mark_parts.h"
#include "mark_rules.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QStringList>
#include <QTest>

namespace {

// The caption colour of a disabled widget (needs the application's palette).
QColor GreyText() { return ColourFromValue(kSystemGrayText); }

// A check box on a form, placed by the host as a newly placed control.
struct Bench {
    QStringList log; // every event, in order; outlives the widget and its last events
    FakeWidgetHost host;
    QWidget form;
    CheckBox* box = nullptr;
    ManualTimer* timer = nullptr;

    explicit Bench(QSize size = {120, 27}) {
        form.resize(400, 200);
        box = new CheckBox(host, &form);
        box->setObjectName(QStringLiteral("ChkTest"));
        box->setGeometry(QRect(QPoint(10, 20), size));
        host.placeControl(box);
        timer = box->findChild<ManualTimer*>(QStringLiteral("Timer1"));
        const auto mouse = [this](const char* name) {
            return [this, name](int button, int shift, float x, float y) {
                log << QStringLiteral("%1(%2,%3,%4,%5)")
                           .arg(QLatin1String(name))
                           .arg(button)
                           .arg(shift)
                           .arg(double(x))
                           .arg(double(y));
            };
        };
        QObject::connect(box, &CheckBox::Click, [this] { log << QStringLiteral("Click"); });
        QObject::connect(box, &CheckBox::KeyDown, [this](int key, int shift) {
            log << QStringLiteral("KeyDown(%1,%2)").arg(key).arg(shift);
        });
        QObject::connect(box, &CheckBox::KeyPress,
                         [this](int ascii) { log << QStringLiteral("KeyPress(%1)").arg(ascii); });
        QObject::connect(box, &CheckBox::KeyUp, [this](int key, int shift) {
            log << QStringLiteral("KeyUp(%1,%2)").arg(key).arg(shift);
        });
        QObject::connect(box, &CheckBox::MouseOut, [this] { log << QStringLiteral("MouseOut"); });
        QObject::connect(box, &CheckBox::MouseDown, mouse("MouseDown"));
        QObject::connect(box, &CheckBox::MouseMove, mouse("MouseMove"));
        QObject::connect(box, &CheckBox::MouseUp, mouse("MouseUp"));
    }

    QWidget* mark() const { return box->findChild<MarkPart*>(QStringLiteral("Mark")); }
    QLabel* lbl() const { return box->findChild<QLabel*>(QStringLiteral("lbl")); }
    QWidget* area(const QString& name) const {
        return name == QLatin1String("Mark")  ? mark()
               : name == QLatin1String("lbl") ? static_cast<QWidget*>(lbl())
                                              : box;
    }

    void send(QWidget* target, QEvent::Type type, QPoint at, Qt::MouseButton button,
              Qt::MouseButtons held) {
        QMouseEvent event(type, QPointF(at), QPointF(target->mapToGlobal(at)), button, held,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(target, &event);
    }
    // The pointer moves to `at` in `target`, with the buttons held.
    void move(QWidget* target, QPoint at, Qt::MouseButtons held = Qt::NoButton) {
        host.setCursorOver(target, at);
        send(target, QEvent::MouseMove, at, Qt::NoButton, held);
    }
    void press(QWidget* target, QPoint at, Qt::MouseButton button = Qt::LeftButton) {
        send(target, QEvent::MouseButtonPress, at, button, button);
    }
    void release(QWidget* target, QPoint at, Qt::MouseButton button = Qt::LeftButton) {
        send(target, QEvent::MouseButtonRelease, at, button, Qt::NoButton);
    }
    void click(QWidget* target, QPoint at = {2, 2}) {
        move(target, at);
        press(target, at);
        release(target, at);
    }
    void key(QEvent::Type type, int key, const QString& text = {}) {
        QKeyEvent event(type, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(box, &event);
    }
    // The pointer goes outside the widget (one pixel right of the column that still counts).
    void pointerAway() { host.setCursorOver(box, QPoint(box->width() + 1, 0)); }
};

// The bench's form shown, with a line edit after the box in the tab order, and input given
// through the form's window.
struct Live {
    Bench& bench;
    QLineEdit* other = nullptr;
    LiveInput input;

    explicit Live(Bench& shown) : bench(shown), input(shown.host, shown.form) {
        other = new QLineEdit(&bench.form);
        other->setGeometry(10, 100, 80, 20);
    }
    // Tab from the line edit: the focus comes to the box from the keyboard.
    void tabIntoBox() {
        other->setFocus(Qt::TabFocusReason);
        input.key(Qt::Key_Tab);
    }
};

QImage StripFrame(int index) {
    static const QImage strip =
        QImage(QString::fromLatin1(CheckBox::kStripPath)).convertToFormat(QImage::Format_ARGB32);
    return strip.copy(13 * index, 0, 13, 13);
}

// The mark shows `index`, and its pixels are those of the strip's picture.
bool ShowsFrame(const Bench& bench, int index) {
    if (bench.box->shownFrame() != index) {
        qWarning("mark shows entry %d, expected %d", bench.box->shownFrame(), index);
        return false;
    }
    const QImage shown = bench.mark()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    if (shown != StripFrame(index)) {
        qWarning("mark pixels differ from strip entry %d", index);
        return false;
    }
    return true;
}

QStringList Keys(const QSignalSpy& notified, const QObject* widget) {
    QStringList keys;
    for (const QList<QVariant>& args : notified) {
        if (args.at(0).value<QObject*>() == widget) {
            keys << args.at(1).toString();
        }
    }
    return keys;
}

} // namespace

class CheckBoxTest : public QObject {
    Q_OBJECT

  private slots:
    void clickCycle_data();
    void clickCycle();
    void inputFromEachAreaHandledOnce_data();
    void inputFromEachAreaHandledOnce();
    void programWriteShowsNormalFrameWithoutClick();
    void mouseMoveOncePerEntry();
    void outOfRangeValueStillPolls();
    void leavePollBounds_data();
    void leavePollBounds();
    void leaveWithinOnePollInterval();
    void rightPressShowsPressedFrame();
    void dragOutAndRelease();
    void doubleClickTogglesOnce();
    void disableWhileHovered();
    void disabledWidgetIgnoresInput();
    void foreColorWhileDisabled();
    void centredTop_data();
    void centredTop();
    void layoutInPixels_data();
    void layoutInPixels();
    void spaceKey();
    void focusLook();
    void dragOutOfFocusedBoxEndsOnNextPoll_data();
    void dragOutOfFocusedBoxEndsOnNextPoll();
    void focusChangesRaiseNoPointerEvents();
    void spaceOnFocusedBoxRaisesNoPointerMove();
    void newlyPlacedDefaults();
    void loadReadsInOrder();
    void saveThenLoad_data();
    void saveThenLoad();
    void storedValuesOfAnotherType();
    void stripPictures_data();
    void stripPictures();
    void lookSheet();
};

void CheckBoxTest::clickCycle_data() {
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("clicks");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("frame");
    QTest::addColumn<int>("valueWrites"); // "Value" notifications from the clicks

    QTest::newRow("unchecked becomes checked") << 0 << 1 << 1 << 4 << 1;
    QTest::newRow("checked becomes unchecked") << 1 << 1 << 0 << 0 << 1;
    QTest::newRow("two clicks come back") << 0 << 2 << 0 << 0 << 2;
    QTest::newRow("grey becomes unchecked, never checked") << 2 << 1 << 0 << 0 << 1;
    QTest::newRow("grey, then checked") << 2 << 2 << 1 << 4 << 2;
    // 7 has no picture: the mark keeps entry 0 it had before the write.
    QTest::newRow("out of range stays") << 7 << 2 << 7 << 0 << 0;
}

void CheckBoxTest::clickCycle() {
    QFETCH(int, start);
    QFETCH(int, clicks);
    QFETCH(int, value);
    QFETCH(int, frame);
    QFETCH(int, valueWrites);
    Bench bench;
    bench.box->setValue(start);
    QSignalSpy notified(&bench.host, &WidgetHost::propertyNotified);
    for (int i = 0; i < clicks; ++i) {
        bench.log.clear();
        bench.press(bench.box, {3, 3});
        bench.release(bench.box, {3, 3});
        // Click comes after the release has been reported; x and y are in twips.
        QCOMPARE(bench.log, (QStringList{"MouseDown(1,0,45,45)", "MouseUp(1,0,45,45)", "Click"}));
    }
    QCOMPARE(bench.box->Value(), value);
    QVERIFY(ShowsFrame(bench, frame));
    QCOMPARE(Keys(notified, bench.box).count(QStringLiteral("Value")), valueWrites);
}

void CheckBoxTest::inputFromEachAreaHandledOnce_data() {
    QTest::addColumn<QString>("area");
    QTest::newRow("widget") << "widget";
    QTest::newRow("Mark") << "Mark";
    QTest::newRow("lbl") << "lbl";
}

void CheckBoxTest::inputFromEachAreaHandledOnce() {
    QFETCH(QString, area);
    Bench bench;
    bench.box->setCaption(QStringLiteral("进行HCM计算"));
    QWidget* target = bench.area(area);
    QVERIFY(target != nullptr);
    bench.click(target, {2, 3});
    // Positions are relative to the part that received the input, in twips.
    QCOMPARE(bench.log, (QStringList{"MouseMove(0,0,30,45)", "MouseDown(1,0,30,45)",
                                     "MouseUp(1,0,30,45)", "Click"}));
    QCOMPARE(bench.box->Value(), 1);
    QVERIFY(ShowsFrame(bench, 4));
}

void CheckBoxTest::programWriteShowsNormalFrameWithoutClick() {
    Bench bench;
    QSignalSpy notified(&bench.host, &WidgetHost::propertyNotified);
    bench.box->setValue(2);
    QVERIFY(ShowsFrame(bench, 8));
    bench.box->setValue(1);
    QVERIFY(ShowsFrame(bench, 4));
    bench.box->setValue(1); // unchanged: the steps still run
    QCOMPARE(Keys(notified, bench.box), (QStringList{"Value", "Value", "Value"}));
    QVERIFY(bench.log.isEmpty());
}

void CheckBoxTest::mouseMoveOncePerEntry() {
    Bench bench;
    bench.move(bench.box, {1, 1});
    bench.move(bench.box, {50, 10});
    bench.move(bench.mark(), {6, 6});
    bench.move(bench.lbl(), {1, 1});
    QCOMPARE(bench.log, QStringList{"MouseMove(0,0,15,15)"});
    QVERIFY(ShowsFrame(bench, 1));
    QCOMPARE(bench.box->hoverFrame(), 1);
    QVERIFY(bench.timer->isEnabled());
    QCOMPARE(bench.timer->interval(), CheckBox::kPollMilliseconds);
    QCOMPARE(bench.timer->startCount(), 1);

    bench.pointerAway();
    QVERIFY(bench.timer->fire());
    QCOMPARE(bench.log.last(), QStringLiteral("MouseOut"));
    QVERIFY(ShowsFrame(bench, 0));
    QVERIFY(!bench.timer->isEnabled());

    // Entering again is a new entry; the hover frame follows the state.
    bench.box->setValue(2);
    bench.move(bench.box, {4, 4});
    bench.move(bench.box, {5, 4});
    QCOMPARE(bench.log.count(QStringLiteral("MouseMove(0,0,60,60)")), 1);
    QCOMPARE(bench.log.size(), 3);
    QVERIFY(ShowsFrame(bench, 9));
    QCOMPARE(bench.box->hoverFrame(), 9);
}

// A value with no picture draws nothing, so every move finds the mark without the hover frame:
// each one restarts the poll and raises MouseMove.
void CheckBoxTest::outOfRangeValueStillPolls() {
    Bench bench;
    bench.box->setValue(-1);
    bench.move(bench.box, {4, 4});
    bench.move(bench.box, {5, 4});
    QCOMPARE(bench.log, (QStringList{"MouseMove(0,0,60,60)", "MouseMove(0,0,75,60)"}));
    QVERIFY(ShowsFrame(bench, 0));
    QCOMPARE(bench.box->hoverFrame(), 1);
    QVERIFY(bench.timer->isEnabled());
    bench.click(bench.box, {5, 4}); // a click changes nothing but is still reported
    QCOMPARE(bench.box->Value(), -1);
    QCOMPARE(bench.log.last(), QStringLiteral("Click"));
}

void CheckBoxTest::leavePollBounds_data() {
    QTest::addColumn<QPoint>("offset"); // from the client's bottom right corner (w, h)
    QTest::addColumn<bool>("inside");
    QTest::newRow("bottom right corner (w, h)") << QPoint(0, 0) << true;
    QTest::newRow("column just past the right edge") << QPoint(0, -10) << true;
    QTest::newRow("row just past the bottom edge") << QPoint(-30, 0) << true;
    QTest::newRow("two columns past the right") << QPoint(1, -10) << false;
    QTest::newRow("two rows past the bottom") << QPoint(-30, 1) << false;
    QTest::newRow("left of the client") << QPoint(-121, -10) << false; // x = -1
    QTest::newRow("above the client") << QPoint(-30, -28) << false;    // y = -1
    QTest::newRow("top left corner") << QPoint(-120, -27) << true;     // (0, 0)
}

void CheckBoxTest::leavePollBounds() {
    QFETCH(QPoint, offset);
    QFETCH(bool, inside);
    Bench bench({120, 27});
    bench.move(bench.box, {5, 5});
    bench.host.setCursorOver(bench.box, QPoint(120, 27) + offset);
    QVERIFY(bench.timer->fire());
    QCOMPARE(bench.log.contains(QStringLiteral("MouseOut")), !inside);
    QVERIFY(ShowsFrame(bench, inside ? 1 : 0));
    QCOMPARE(bench.timer->isEnabled(), inside);
}

void CheckBoxTest::leaveWithinOnePollInterval() {
    Bench bench;
    bench.move(bench.box, {5, 5});
    bench.pointerAway();
    QCOMPARE(bench.timer->advance(9), 0);
    QVERIFY(!bench.log.contains(QStringLiteral("MouseOut")));
    QCOMPARE(bench.timer->advance(1), 1); // 10 ms after the poll started
    QCOMPARE(bench.log.last(), QStringLiteral("MouseOut"));
    QCOMPARE(bench.timer->advance(100), 0); // stopped
}

void CheckBoxTest::rightPressShowsPressedFrame() {
    Bench bench;
    bench.box->setValue(2);
    bench.move(bench.box, {4, 4});
    bench.press(bench.box, {4, 4}, Qt::RightButton);
    QVERIFY(ShowsFrame(bench, 10));
    QVERIFY(bench.box->isPressed());
    bench.release(bench.box, {4, 4}, Qt::RightButton);
    QVERIFY(!bench.box->isPressed());
    // Only the left button clicks; the pressed frame stays until a move or the poll.
    QCOMPARE(bench.log,
             (QStringList{"MouseMove(0,0,60,60)", "MouseDown(2,0,60,60)", "MouseUp(2,0,60,60)"}));
    QCOMPARE(bench.box->Value(), 2);
    QVERIFY(ShowsFrame(bench, 10));
    bench.move(bench.box, {5, 4});
    QVERIFY(ShowsFrame(bench, 9));
}

void CheckBoxTest::dragOutAndRelease() {
    Bench bench;
    bench.move(bench.box, {4, 4});
    bench.press(bench.box, {4, 4});
    QVERIFY(ShowsFrame(bench, 2));
    // Dragged out with the button held: the pressed frame stays, the poll does nothing.
    bench.move(bench.box, {200, 4}, Qt::LeftButton);
    QVERIFY(bench.timer->fire());
    QVERIFY(bench.timer->fire());
    QVERIFY(ShowsFrame(bench, 2));
    // Released outside: reported, but no click.
    bench.release(bench.box, {200, 4});
    QVERIFY(ShowsFrame(bench, 2));
    QCOMPARE(bench.box->Value(), 0);
    QVERIFY(bench.timer->fire());
    QVERIFY(ShowsFrame(bench, 0));
    QCOMPARE(bench.log, (QStringList{"MouseMove(0,0,60,60)", "MouseDown(1,0,60,60)",
                                     "MouseUp(1,0,3000,60)", "MouseOut"}));
    QVERIFY(!bench.timer->isEnabled());
}

void CheckBoxTest::doubleClickTogglesOnce() {
    Bench bench;
    bench.press(bench.box, {4, 4});
    bench.release(bench.box, {4, 4});
    bench.send(bench.box, QEvent::MouseButtonDblClick, {4, 4}, Qt::LeftButton, Qt::LeftButton);
    bench.release(bench.box, {4, 4});
    QCOMPARE(bench.box->Value(), 1);
    QCOMPARE(bench.log, (QStringList{"MouseDown(1,0,60,60)", "MouseUp(1,0,60,60)", "Click",
                                     "MouseUp(1,0,60,60)"}));
}

void CheckBoxTest::disableWhileHovered() {
    Bench bench;
    bench.box->setForeColor(RgbColour(0, 0, 160));
    bench.box->setValue(1);
    bench.move(bench.box, {4, 4});
    QVERIFY(ShowsFrame(bench, 5));
    QSignalSpy notified(&bench.host, &WidgetHost::propertyNotified);
    bench.box->setEnabled(false);
    QCOMPARE(Keys(notified, bench.box), QStringList{"Enabled"});
    QVERIFY(!bench.box->Enabled());
    QVERIFY(ShowsFrame(bench, 7));
    QCOMPARE(bench.lbl()->palette().color(QPalette::WindowText), GreyText());
    QVERIFY(!bench.timer->isEnabled());
    QVERIFY(!bench.log.contains(QStringLiteral("MouseOut")));

    bench.box->setEnabled(true);
    QVERIFY(ShowsFrame(bench, 4));
    QCOMPARE(bench.lbl()->palette().color(QPalette::WindowText), QColor(0, 0, 160));
    bench.move(bench.box, {5, 5}); // the hover look comes back on the next move
    QVERIFY(ShowsFrame(bench, 5));
}

void CheckBoxTest::disabledWidgetIgnoresInput() {
    Bench bench;
    bench.box->setEnabled(false);
    for (QWidget* target :
         {static_cast<QWidget*>(bench.box), bench.mark(), static_cast<QWidget*>(bench.lbl())}) {
        bench.move(target, {2, 2});
        bench.press(target, {2, 2});
        bench.release(target, {2, 2});
    }
    QVERIFY(bench.log.isEmpty());
    QCOMPARE(bench.box->Value(), 0);
    QVERIFY(ShowsFrame(bench, 3));
}

void CheckBoxTest::foreColorWhileDisabled() {
    Bench bench;
    bench.box->setEnabled(false);
    bench.box->setForeColor(RgbColour(200, 0, 0));
    QCOMPARE(bench.box->ForeColor(), RgbColour(200, 0, 0));
    QCOMPARE(bench.lbl()->palette().color(QPalette::WindowText), GreyText());
    bench.box->setEnabled(true);
    QCOMPARE(bench.lbl()->palette().color(QPalette::WindowText), QColor(200, 0, 0));
}

void CheckBoxTest::centredTop_data() {
    QTest::addColumn<double>("outer");
    QTest::addColumn<double>("inner");
    QTest::addColumn<int>("top");
    QTest::newRow("400 twips: 205 halved") << 400.0 << 195.0 << 102;
    QTest::newRow("exact fit") << 195.0 << 195.0 << 0;
    QTest::newRow("one twip over drops the half") << 196.0 << 195.0 << 0;
    QTest::newRow("one twip short: toward zero, not -1") << 194.0 << 195.0 << 0;
    QTest::newRow("below the mark: negative") << 100.0 << 195.0 << -47; // -95 / 2
    QTest::newRow("10.5 rounds to even 10") << 205.5 << 195.0 << 5;
    QTest::newRow("11.5 rounds to even 12") << 206.5 << 195.0 << 6;
    QTest::newRow("-10.5 rounds to even -10") << 184.5 << 195.0 << -5;
}

void CheckBoxTest::centredTop() {
    QFETCH(double, outer);
    QFETCH(double, inner);
    QFETCH(int, top);
    QCOMPARE(CentredTop(outer, inner), top);
}

void CheckBoxTest::layoutInPixels_data() {
    QTest::addColumn<int>("height"); // pixels
    QTest::addColumn<int>("markTop");
    // ChkFcmOrHcm: 255 twips -> (255 - 195) / 2 = 30 twips = 2 pixels.
    QTest::newRow("17 pixels") << 17 << 2;
    // 405 twips -> 105 twips = 7 pixels.
    QTest::newRow("27 pixels") << 27 << 7;
    // 150 twips -> -45 / 2 = -22 twips (toward zero) = -1.47 -> -1 pixel; -23 would give -2.
    QTest::newRow("10 pixels") << 10 << -1;
}

void CheckBoxTest::layoutInPixels() {
    QFETCH(int, height);
    QFETCH(int, markTop);
    Bench bench({60, height});
    bench.box->setCaption(QStringLiteral("A caption far wider than the sixty pixels given"));
    QCOMPARE(bench.mark()->geometry(), QRect(0, markTop, 13, 13));
    QCOMPARE(bench.lbl()->x(), 16); // 240 twips
    const int lblTopTwips = CentredTop(height * 15.0, bench.lbl()->height() * 15.0);
    QCOMPARE(bench.lbl()->y(), TwipsToWholePixels(lblTopTwips));
    QCOMPARE(bench.box->size(), QSize(60, height)); // the caption is cut off, not the widget grown
    QVERIFY(bench.lbl()->width() > 60);
}

void CheckBoxTest::spaceKey() {
    Bench bench;
    bench.key(QEvent::KeyPress, Qt::Key_Space, QStringLiteral(" "));
    QVERIFY(ShowsFrame(bench, 2));
    bench.key(QEvent::KeyRelease, Qt::Key_Space, QStringLiteral(" "));
    QCOMPARE(bench.box->Value(), 1);
    QVERIFY(!bench.box->isPressed());
    QCOMPARE(bench.log, (QStringList{"KeyDown(32,0)", "KeyPress(32)", "MouseDown(1,0,0,0)",
                                     "KeyUp(32,0)", "Click"}));
    bench.log.clear();
    bench.key(QEvent::KeyPress, Qt::Key_A, QStringLiteral("a"));
    bench.key(QEvent::KeyRelease, Qt::Key_A, QStringLiteral("a"));
    QCOMPARE(bench.log, QStringList{"KeyDown(65,0)"});
    QCOMPARE(bench.box->Value(), 1);
}

void CheckBoxTest::focusLook() {
    Bench bench;
    QCOMPARE(bench.box->focusPolicy(), Qt::StrongFocus);
    QCOMPARE(bench.mark()->focusPolicy(), Qt::NoFocus);
    QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(bench.box, &in);
    QVERIFY(ShowsFrame(bench, 1));
    QVERIFY(!bench.timer->isEnabled()); // stays whatever the pointer does
    QCoreApplication::sendEvent(bench.box, &out);
    QVERIFY(ShowsFrame(bench, 0));
    QVERIFY(!bench.timer->isEnabled());
    QVERIFY(bench.log.isEmpty());

    // The pointer coming over a box that shows the focus look is an entry all the same.
    QCoreApplication::sendEvent(bench.box, &in);
    bench.move(bench.box, {4, 4});
    QVERIFY(ShowsFrame(bench, 1));
    QVERIFY(bench.timer->isEnabled());
    bench.move(bench.box, {5, 4});
    bench.pointerAway();
    QVERIFY(bench.timer->fire());
    QVERIFY(ShowsFrame(bench, 0));
    QCOMPARE(bench.log, (QStringList{"MouseMove(0,0,60,60)", "MouseOut"}));

    // Disabled, the focus shows nothing.
    bench.box->setEnabled(false);
    QCoreApplication::sendEvent(bench.box, &in);
    QVERIFY(ShowsFrame(bench, 3));
    QCOMPARE(bench.log.size(), 2);
}

void CheckBoxTest::dragOutOfFocusedBoxEndsOnNextPoll_data() {
    QTest::addColumn<bool>("tabbedInFirst");
    QTest::newRow("the press gives the focus") << false;
    QTest::newRow("the focus came by Tab") << true;
}

// Whichever way the box got the focus, the pressed frame dragged out and released goes on the
// next poll, with MouseOut.
void CheckBoxTest::dragOutOfFocusedBoxEndsOnNextPoll() {
    QFETCH(bool, tabbedInFirst);
    Bench bench;
    Live live(bench);
    QVERIFY(live.input.activate());
    bench.pointerAway();
    if (tabbedInFirst) {
        live.tabIntoBox();
        QVERIFY(bench.box->hasFocus());
    }
    live.input.move(bench.box, {4, 4});
    live.input.press(bench.box, {4, 4});
    QVERIFY(bench.box->hasFocus());
    QVERIFY(ShowsFrame(bench, 2));
    live.input.move(bench.box, {250, 4}); // dragged out with the button held
    QVERIFY(bench.timer->fire());
    QVERIFY(ShowsFrame(bench, 2));
    live.input.release(bench.box, {250, 4});
    QCOMPARE(bench.box->Value(), 0); // released outside: no click
    QVERIFY(ShowsFrame(bench, 2));
    QVERIFY(bench.timer->fire());
    QVERIFY(ShowsFrame(bench, 0));
    QVERIFY(!bench.timer->isEnabled());
    QCOMPARE(bench.log, (QStringList{"MouseMove(0,0,60,60)", "MouseDown(1,0,60,60)",
                                     "MouseUp(1,0,3750,60)", "MouseOut"}));
    QVERIFY(bench.box->hasFocus());
}

// Gaining and losing the focus shows and drops the focus look, and nothing else: the poll is
// not touched and no pointer event is raised.
void CheckBoxTest::focusChangesRaiseNoPointerEvents() {
    Bench bench;
    bench.box->setValue(1);
    Live live(bench);
    QVERIFY(live.input.activate());
    bench.pointerAway();
    live.tabIntoBox();
    QVERIFY(bench.box->hasFocus());
    QVERIFY(ShowsFrame(bench, 5)); // the hover picture of a checked box marks the focus
    QVERIFY(!bench.timer->isEnabled());
    live.input.key(Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), live.other);
    QVERIFY(ShowsFrame(bench, 4));
    QVERIFY(!bench.timer->isEnabled());
    QVERIFY2(bench.log.isEmpty(), qPrintable(bench.log.join(' ')));

    // Focus lost while the pointer rests on the box: the hover look and the poll stay, and
    // the poll alone says when the pointer leaves.
    live.input.move(bench.box, {4, 4});
    live.input.press(bench.box, {4, 4});
    live.input.release(bench.box, {4, 4});
    live.input.move(bench.box, {5, 4});
    QVERIFY(ShowsFrame(bench, 1)); // clicked to unchecked, then hovered
    QVERIFY(bench.box->hasFocus());
    bench.log.clear();
    live.input.key(Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), live.other);
    QVERIFY(ShowsFrame(bench, 1));
    QVERIFY(bench.timer->isEnabled());
    QVERIFY(bench.log.isEmpty());
    bench.pointerAway();
    QVERIFY(bench.timer->fire());
    QVERIFY(ShowsFrame(bench, 0));
    QCOMPARE(bench.log, QStringList{"MouseOut"});
}

void CheckBoxTest::spaceOnFocusedBoxRaisesNoPointerMove() {
    Bench bench;
    Live live(bench);
    QVERIFY(live.input.activate());
    bench.pointerAway();
    live.tabIntoBox();
    live.input.key(Qt::Key_Space);
    QCOMPARE(bench.log, (QStringList{"KeyDown(32,0)", "KeyPress(32)", "MouseDown(1,0,0,0)",
                                     "KeyUp(32,0)", "Click"}));
    QCOMPARE(bench.box->Value(), 1);
    QVERIFY(ShowsFrame(bench, 5)); // the focus look of the new state
    QVERIFY(!bench.timer->isEnabled());
    live.input.key(Qt::Key_Tab);
    QVERIFY(ShowsFrame(bench, 4));
    QCOMPARE(bench.log.size(), 5);
}

void CheckBoxTest::newlyPlacedDefaults() {
    FakeWidgetHost host;
    QWidget form;
    QSignalSpy notified(&host, &WidgetHost::propertyNotified);
    auto* first = new CheckBox(host, &form);
    QCOMPARE(first->shownFrame(), 0);
    host.placeControl(first);
    auto* second = new CheckBox(host, &form);
    host.placeControl(second);
    QCOMPARE(Keys(notified, first),
             (QStringList{"Enabled", "BackColor", "Value", "Caption", "Font", "ForeColor"}));
    QCOMPARE(first->Caption(), QStringLiteral("CheckBox1"));
    QCOMPARE(first->objectName(), QStringLiteral("CheckBox1"));
    QCOMPARE(second->Caption(), QStringLiteral("CheckBox2"));
    QVERIFY(first->Enabled());
    QCOMPARE(first->Value(), 0);
    QCOMPARE(first->BackColor(), ColourValue{0x8000000F});
    QCOMPARE(first->ForeColor(), ColourValue{0});
    QCOMPARE(first->Font(), host.ambientFont());
    QCOMPARE(first->hoverFrame(), 1);
}

void CheckBoxTest::loadReadsInOrder() {
    FakeWidgetHost host;
    QWidget form;
    auto* box = new CheckBox(host, &form);
    box->setObjectName(QStringLiteral("ChkFcmOrHcm"));
    QSignalSpy notified(&host, &WidgetHost::propertyNotified);
    QVERIFY(host.loadControl(box)); // nothing stored: every default
    QCOMPARE(Keys(notified, box),
             (QStringList{"Enabled", "Value", "Caption", "BackColor", "Font", "ForeColor"}));
    QCOMPARE(box->Caption(), QStringLiteral("CheckBox1"));
    QCOMPARE(box->BackColor(), kSystemButtonFace);
    QCOMPARE(box->Font(), host.ambientFont());
}

void CheckBoxTest::saveThenLoad_data() {
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<uint>("backColor");
    QTest::addColumn<QString>("fontFamily"); // empty: the ambient font
    QTest::addColumn<uint>("foreColor");
    QTest::addColumn<QStringList>("stored"); // keys kept in the store
    QTest::addColumn<QString>("loadedCaption");

    const uint face = kSystemButtonFace;
    QTest::newRow("defaults: \"CheckBox\" comes back as \"CheckBox1\"")
        << true << 0 << "CheckBox" << face << "" << 0u << QStringList{} << "CheckBox1";
    QTest::newRow("\"CheckBox1\" is stored")
        << true << 0 << "CheckBox1" << face << "" << 0u << QStringList{"Caption"} << "CheckBox1";
    QTest::newRow("empty caption is stored")
        << true << 0 << "" << face << "" << 0u << QStringList{"Caption"} << "";
    QTest::newRow("everything set")
        << false << 2 << "   进行HCM计算" << RgbColour(255, 255, 255) << "宋体"
        << RgbColour(1, 2, 3)
        << QStringList{"Enabled", "Value", "Caption", "BackColor", "Font", "ForeColor"}
        << "   进行HCM计算";
    QTest::newRow("out of range value kept")
        << true << 7 << "x" << face << "" << 0u << QStringList{"Value", "Caption"} << "x";
}

void CheckBoxTest::saveThenLoad() {
    QFETCH(bool, enabled);
    QFETCH(int, value);
    QFETCH(QString, caption);
    QFETCH(uint, backColor);
    QFETCH(QString, fontFamily);
    QFETCH(uint, foreColor);
    QFETCH(QStringList, stored);
    QFETCH(QString, loadedCaption);

    FakeWidgetHost host;
    QWidget form;
    QFont font = host.ambientFont();
    if (!fontFamily.isEmpty()) {
        font = QFont(fontFamily, 9);
    }
    auto* saved = new CheckBox(host, &form);
    saved->setObjectName(QStringLiteral("ChkFcmOrHcm"));
    host.placeControl(saved);
    saved->setEnabled(enabled);
    saved->setValue(value);
    saved->setCaption(caption);
    saved->setBackColor(backColor);
    saved->setFont(font);
    saved->setForeColor(foreColor);
    QVERIFY(host.saveControl(saved));

    // Every key is written, in order; those equal to their default are left out.
    const PropertyBag* bag = host.properties().find(QStringLiteral("ChkFcmOrHcm"));
    QVERIFY(bag != nullptr);
    QStringList written, kept;
    for (const PropertyBag::Entry& entry : bag->entries()) {
        written << entry.key;
        if (entry.stored)
            kept << entry.key;
    }
    QCOMPARE(written,
             (QStringList{"Enabled", "Value", "Caption", "BackColor", "Font", "ForeColor"}));
    QCOMPARE(kept, stored);

    // Through the form file text and back into a fresh widget.
    const auto reread = PropertyStore::fromJson(host.properties().toJson());
    QVERIFY(reread.has_value());
    host.properties() = *reread;
    delete saved;
    auto* loaded = new CheckBox(host, &form);
    loaded->setObjectName(QStringLiteral("ChkFcmOrHcm"));
    QVERIFY(host.loadControl(loaded));
    QCOMPARE(loaded->Enabled(), enabled);
    QCOMPARE(loaded->Value(), value);
    QCOMPARE(loaded->Caption(), loadedCaption);
    QCOMPARE(loaded->BackColor(), backColor);
    QCOMPARE(loaded->Font().family(), font.family());
    QCOMPARE(loaded->Font().pointSize(), font.pointSize());
    QCOMPARE(loaded->ForeColor(), foreColor);
}

// A form file written by hand may give a key another type: it is converted to the property's
// type, and a value that does not convert counts as absent.
void CheckBoxTest::storedValuesOfAnotherType() {
    FakeWidgetHost host;
    QWidget form;
    PropertyBag& bag = host.properties().bag(QStringLiteral("ChkFcmOrHcm"));
    bag.write(QStringLiteral("Value"), QStringLiteral("2"));
    bag.write(QStringLiteral("Caption"), 5);
    bag.write(QStringLiteral("BackColor"), 255); // int, not uint
    bag.write(QStringLiteral("ForeColor"), QStringLiteral("red"));
    auto* box = new CheckBox(host, &form);
    box->setObjectName(QStringLiteral("ChkFcmOrHcm"));
    QVERIFY(host.loadControl(box));
    QCOMPARE(box->Value(), 2);
    QCOMPARE(box->Caption(), QStringLiteral("5"));
    QCOMPARE(box->BackColor(), RgbColour(255, 0, 0));
    QCOMPARE(box->ForeColor(), ColourValue{0});
}

void CheckBoxTest::stripPictures_data() {
    QTest::addColumn<int>("frame");
    QTest::addColumn<QPoint>("pixel");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<int>("tolerance"); // per channel: gradients only come near their end colour

    const QColor border(28, 81, 128), beige(202, 200, 187);
    QTest::newRow("0 border") << 0 << QPoint(0, 0) << border << 0;
    QTest::newRow("0 interior light at the bottom right")
        << 0 << QPoint(11, 11) << QColor(255, 255, 255) << 4;
    QTest::newRow("1 ring orange at the bottom right")
        << 1 << QPoint(11, 11) << QColor(247, 179, 49) << 12;
    QTest::newRow("1 ring pale at the top left")
        << 1 << QPoint(1, 1) << QColor(255, 240, 207) << 12;
    QTest::newRow("2 pressed grey at the top left")
        << 2 << QPoint(1, 1) << QColor(176, 176, 168) << 8;
    QTest::newRow("3 disabled border") << 3 << QPoint(12, 12) << beige << 0;
    QTest::newRow("3 disabled interior") << 3 << QPoint(6, 6) << QColor(255, 255, 255) << 0;
    QTest::newRow("4 tick") << 4 << QPoint(5, 8) << QColor(34, 161, 33) << 0;
    QTest::newRow("5 tick") << 5 << QPoint(5, 8) << QColor(34, 161, 33) << 0;
    QTest::newRow("6 darker tick") << 6 << QPoint(5, 8) << QColor(30, 133, 26) << 0;
    QTest::newRow("7 beige tick") << 7 << QPoint(5, 8) << beige << 0;
    QTest::newRow("7 beige border") << 7 << QPoint(0, 6) << beige << 0;
    QTest::newRow("8 light green square") << 8 << QPoint(6, 6) << QColor(115, 194, 113) << 0;
    QTest::newRow("9 green square") << 9 << QPoint(6, 6) << QColor(34, 160, 35) << 0;
    QTest::newRow("10 dark green square") << 10 << QPoint(6, 6) << QColor(28, 133, 28) << 0;
    QTest::newRow("11 beige square") << 11 << QPoint(6, 6) << beige << 0;
    QTest::newRow("11 border") << 11 << QPoint(6, 0) << beige << 0;
}

void CheckBoxTest::stripPictures() {
    QFETCH(int, frame);
    QFETCH(QPoint, pixel);
    QFETCH(QColor, colour);
    QFETCH(int, tolerance);
    const QImage strip(QString::fromLatin1(CheckBox::kStripPath));
    QCOMPARE(strip.size(), QSize(156, 13));
    QVERIFY(!strip.hasAlphaChannel()); // 24-bit, fully opaque
    const QColor actual = strip.pixelColor(13 * frame + pixel.x(), pixel.y());
    QVERIFY2(qAbs(actual.red() - colour.red()) <= tolerance &&
                 qAbs(actual.green() - colour.green()) <= tolerance &&
                 qAbs(actual.blue() - colour.blue()) <= tolerance,
             qPrintable(actual.name()));
    // Every look can be told from every other.
    for (int other = 0; other < 12; ++other) {
        QVERIFY(other == frame || StripFrame(other) != StripFrame(frame));
    }
}

// Drives fresh widgets into every look by input and writes them side by side under the build
// folder for a reviewer: rows unchecked, checked, grey; columns normal, hover, pressed, disabled.
void CheckBoxTest::lookSheet() {
    constexpr QSize kCell(150, 27);
    QImage sheet(kCell.width() * 4, kCell.height() * 3, QImage::Format_RGB32);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    for (int state = 0; state < 3; ++state) {
        for (int look = 0; look < 4; ++look) {
            Bench bench(kCell);
            bench.box->setCaption(QStringLiteral("进行HCM计算 %1/%2").arg(state).arg(look));
            bench.box->setValue(state);
            if (look == 1) {
                bench.move(bench.box, {3, 3});
            } else if (look == 2) {
                bench.press(bench.box, {3, 3});
            } else if (look == 3) {
                bench.box->setEnabled(false);
            }
            QVERIFY(ShowsFrame(bench, 4 * state + look));
            const QImage shot = bench.box->grab().toImage();
            // The widget shows the strip picture unchanged, where the layout put it.
            const QRect markArea = bench.mark()->geometry();
            QCOMPARE(shot.copy(markArea).convertToFormat(QImage::Format_ARGB32),
                     StripFrame(4 * state + look));
            painter.drawImage(look * kCell.width(), state * kCell.height(), shot);
        }
    }
    painter.end();
    const QString path = QDir(QCoreApplication::applicationDirPath())
                             .filePath(QStringLiteral("check_box_looks.png"));
    QVERIFY(sheet.scaled(sheet.size() * 3).save(path));
    qInfo("looks written to %s", qPrintable(path));
}

QTEST_MAIN(CheckBoxTest)
#include "check_box_test.moc"
