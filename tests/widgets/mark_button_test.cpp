// What the check box and the radio button do alike, run against each of them: mouse input from
// every part, the leave poll, the pressed look, the focus look, the enabled look, the layout and
// the properties with their loading and saving. What differs between them is described by a
// MarkKind; each widget's own state machine is tested in its own file.

#include "check_box.h"
#include "fake_widget_host.h"
#include "mark_bench.h"
#include "mark_parts.h"
#include "mark_rules.h"
#include "radio_button.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStringList>
#include <QTest>

#include <functional>

namespace {

// What the shared tests need to know of one kind of mark widget.
struct MarkKind {
    QString typeName;
    QString stripPath;
    int pollMilliseconds = 0;
    int lastState = 0; // Value runs from 0 to this; the picture of state s in look l is 4 s + l
    MakeMark make;
    std::function<void(MarkButton* widget, QStringList& log)> logClick; // as "Click"
    std::function<int(int state)> clicked;                              // the state a click gives
    int createdFrame = 0;                    // the picture before the properties arrive
    bool markTakesFocus = false;             // the focus goes to the mark instead of the widget
    bool moveOverMarkGivesMarkPlace = false; // a move over the mark reports the mark's left, top
    QStringList placedKeys;                  // notified when newly placed, in order
    QStringList loadedKeys;                  // notified when loaded, in order
    QStringList storedKeys;                  // written when saved, in order
    QString readCaption;                     // the stored caption's default on loading
    QString writeCaption;                    // and on saving
};

const MarkKind& CheckBoxKind() {
    static const MarkKind kind{
        QStringLiteral("CheckBox"),
        QString::fromLatin1(CheckBox::kStripPath),
        10,
        2,
        Make<CheckBox>,
        [](MarkButton* widget, QStringList& log) {
            QObject::connect(static_cast<CheckBox*>(widget), &CheckBox::Click,
                             [&log] { log << QStringLiteral("Click"); });
        },
        [](int state) { return state == 0 ? 1 : 0; },
        0,
        false,
        false,
        {"Enabled", "BackColor", "Value", "Caption", "Font", "ForeColor"},
        {"Enabled", "Value", "Caption", "BackColor", "Font", "ForeColor"},
        {"Enabled", "Value", "Caption", "BackColor", "Font", "ForeColor"},
        QStringLiteral("CheckBox1"),
        QStringLiteral("CheckBox"),
    };
    return kind;
}

const MarkKind& RadioButtonKind() {
    static const MarkKind kind{
        QStringLiteral("RadioButton"),
        QString::fromLatin1(RadioButton::kStripPath),
        50,
        1,
        Make<RadioButton>,
        [](MarkButton* widget, QStringList& log) {
            QObject::connect(static_cast<RadioButton*>(widget), &RadioButton::Click,
                             [&log](qint16) { log << QStringLiteral("Click"); });
        },
        [](int) { return 1; },
        3, // disabled until the properties are applied
        true,
        true,
        {"Caption", "Enabled", "Value", "Font", "BackColor", "ForeColor"},
        {"Enabled", "Value", "Font", "Caption", "BackColor", "ForeColor"},
        {"Enabled", "Value", "Group", "Font", "Caption", "BackColor", "ForeColor"},
        QStringLiteral("Option1"),
        QStringLiteral("Option"),
    };
    return kind;
}

// The caption colour of a disabled widget (needs the application's palette).
QColor GreyText() { return ColourFromValue(kSystemGrayText); }

// A widget of one kind on a form, placed by the host, every event logged.
struct KindBench : MarkBench {
    explicit KindBench(const MarkKind& kind, QSize size = {120, 27})
        : MarkBench(kind.make, QStringLiteral("MarkTest"), size) {
        kind.logClick(widget, log);
    }
};

} // namespace

// The shared behaviour, run once for each kind (see the two classes below).
class MarkButtonTest : public QObject {
    Q_OBJECT

  public:
    explicit MarkButtonTest(const MarkKind& kind) : m_kind(kind) {}

  private slots:
    void inputFromEachAreaHandledOnce_data();
    void inputFromEachAreaHandledOnce();
    void disabledWidgetIgnoresInput();
    void doubleClickClicksOnce();
    void rightPressShowsPressedFrame();
    void mouseMoveOncePerEntry();
    void leavePollBounds_data();
    void leavePollBounds();
    void leaveWithinOnePollInterval();
    void dragOutAndRelease();
    void disableWhileHovered();
    void foreColorWhileDisabled();
    void layoutInPixels_data();
    void layoutInPixels();
    void focusLook();
    void focusWhileHoveredKeepsThePoll();
    void dragOutOfFocusedWidgetEndsOnNextPoll_data();
    void dragOutOfFocusedWidgetEndsOnNextPoll();
    void focusChangesRaiseNoPointerEvents();
    void programWriteShowsNormalFrameWithoutClick();
    void writersNotifyTheirKey_data();
    void writersNotifyTheirKey();
    void newlyPlacedDefaults();
    void loadReadsInOrder();
    void saveThenLoad_data();
    void saveThenLoad();
    void storedValuesOfAnotherType();

  private:
    bool showsFrame(const MarkBench& bench, int index) const {
        return ShowsMarkFrame(bench.widget, m_kind.stripPath, index);
    }
    // The part the focus lands on.
    QWidget* focusHolder(const MarkBench& bench) const {
        return m_kind.markTakesFocus ? bench.mark() : bench.widget;
    }
    bool showsFrame(const MarkButton* widget, int index) const {
        return ShowsMarkFrame(widget, m_kind.stripPath, index);
    }
    // The pictures of state `state`.
    static int normal(int state) { return 4 * state; }
    static int hover(int state) { return 4 * state + 1; }
    static int pressed(int state) { return 4 * state + 2; }

    const MarkKind& m_kind;
};

// --- mouse routing ---

void MarkButtonTest::inputFromEachAreaHandledOnce_data() {
    QTest::addColumn<QString>("area");
    QTest::addColumn<QString>("moved"); // the MouseMove the entry raises
    const QString atPointer = QStringLiteral("MouseMove(0,0,30,45)");
    // 27 pixels = 405 twips: the mark's top is (405 - 195) / 2 = 105 twips.
    const QString atMark = QStringLiteral("MouseMove(0,0,0,105)");
    QTest::newRow("widget") << "widget" << atPointer;
    QTest::newRow("Mark") << "Mark" << (m_kind.moveOverMarkGivesMarkPlace ? atMark : atPointer);
    QTest::newRow("lbl") << "lbl" << atPointer;
}

void MarkButtonTest::inputFromEachAreaHandledOnce() {
    QFETCH(QString, area);
    QFETCH(QString, moved);
    KindBench bench(m_kind);
    bench.widget->setCaption(QStringLiteral("进行HCM计算"));
    QWidget* target = bench.area(area);
    QVERIFY(target != nullptr);
    bench.click(target, {2, 3});
    // Positions are relative to the part that received the input, in twips.
    QCOMPARE(bench.log,
             (QStringList{moved, "MouseDown(1,0,30,45)", "MouseUp(1,0,30,45)", "Click"}));
    QCOMPARE(bench.state(), 1);
    QVERIFY(showsFrame(bench, normal(1)));
}

void MarkButtonTest::disabledWidgetIgnoresInput() {
    KindBench bench(m_kind);
    bench.widget->setEnabled(false);
    for (QWidget* target :
         {static_cast<QWidget*>(bench.widget), bench.mark(), static_cast<QWidget*>(bench.lbl())}) {
        bench.move(target, {2, 2});
        bench.press(target, {2, 2});
        bench.release(target, {2, 2});
    }
    QVERIFY(bench.log.isEmpty());
    QCOMPARE(bench.state(), 0);
    QVERIFY(showsFrame(bench, 3));
}

void MarkButtonTest::doubleClickClicksOnce() {
    KindBench bench(m_kind);
    bench.press(bench.widget, {4, 4});
    bench.release(bench.widget, {4, 4});
    bench.send(bench.widget, QEvent::MouseButtonDblClick, {4, 4}, Qt::LeftButton, Qt::LeftButton);
    bench.release(bench.widget, {4, 4});
    QCOMPARE(bench.state(), 1);
    QCOMPARE(bench.log, (QStringList{"MouseDown(1,0,60,60)", "MouseUp(1,0,60,60)", "Click",
                                     "MouseUp(1,0,60,60)"}));
}

void MarkButtonTest::rightPressShowsPressedFrame() {
    KindBench bench(m_kind);
    const int state = m_kind.lastState;
    bench.setState(state);
    bench.move(bench.widget, {4, 4});
    bench.press(bench.widget, {4, 4}, Qt::RightButton);
    QVERIFY(showsFrame(bench, pressed(state)));
    QVERIFY(bench.widget->isPressed());
    bench.release(bench.widget, {4, 4}, Qt::RightButton);
    QVERIFY(!bench.widget->isPressed());
    // Only the left button clicks; the pressed frame stays until a move or the poll.
    QCOMPARE(bench.log,
             (QStringList{"MouseMove(0,0,60,60)", "MouseDown(2,0,60,60)", "MouseUp(2,0,60,60)"}));
    QCOMPARE(bench.state(), state);
    QVERIFY(showsFrame(bench, pressed(state)));
    bench.move(bench.widget, {5, 4});
    QVERIFY(showsFrame(bench, hover(state)));
}

// --- the leave poll ---

void MarkButtonTest::mouseMoveOncePerEntry() {
    KindBench bench(m_kind);
    bench.move(bench.widget, {1, 1});
    bench.move(bench.widget, {50, 10});
    bench.move(bench.mark(), {6, 6});
    bench.move(bench.lbl(), {1, 1});
    QCOMPARE(bench.log, QStringList{"MouseMove(0,0,15,15)"});
    QVERIFY(showsFrame(bench, 1));
    QCOMPARE(bench.widget->hoverFrame(), 1);
    QVERIFY(bench.timer->isEnabled());
    QCOMPARE(bench.timer->interval(), m_kind.pollMilliseconds);
    QCOMPARE(bench.timer->startCount(), 1);

    bench.pointerAway();
    QVERIFY(bench.timer->fire());
    QCOMPARE(bench.log.last(), QStringLiteral("MouseOut"));
    QVERIFY(showsFrame(bench, 0));
    QVERIFY(!bench.timer->isEnabled());

    // Entering again is a new entry; the hover frame follows the state.
    bench.setState(m_kind.lastState);
    bench.move(bench.widget, {4, 4});
    bench.move(bench.widget, {5, 4});
    QCOMPARE(bench.log.count(QStringLiteral("MouseMove(0,0,60,60)")), 1);
    QCOMPARE(bench.log.size(), 3);
    QVERIFY(showsFrame(bench, hover(m_kind.lastState)));
    QCOMPARE(bench.widget->hoverFrame(), hover(m_kind.lastState));
}

void MarkButtonTest::leavePollBounds_data() {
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

void MarkButtonTest::leavePollBounds() {
    QFETCH(QPoint, offset);
    QFETCH(bool, inside);
    KindBench bench(m_kind, {120, 27});
    bench.move(bench.widget, {5, 5});
    bench.host.setCursorOver(bench.widget, QPoint(120, 27) + offset);
    QVERIFY(bench.timer->fire());
    QCOMPARE(bench.log.contains(QStringLiteral("MouseOut")), !inside);
    QVERIFY(showsFrame(bench, inside ? 1 : 0));
    QCOMPARE(bench.timer->isEnabled(), inside);
}

void MarkButtonTest::leaveWithinOnePollInterval() {
    KindBench bench(m_kind);
    bench.move(bench.widget, {5, 5});
    bench.pointerAway();
    QCOMPARE(bench.timer->advance(m_kind.pollMilliseconds - 1), 0);
    QVERIFY(!bench.log.contains(QStringLiteral("MouseOut")));
    QCOMPARE(bench.timer->advance(1), 1); // one interval after the poll started
    QCOMPARE(bench.log.last(), QStringLiteral("MouseOut"));
    QVERIFY(showsFrame(bench, 0));
    QCOMPARE(bench.timer->advance(100), 0); // stopped
}

void MarkButtonTest::dragOutAndRelease() {
    KindBench bench(m_kind);
    bench.move(bench.widget, {4, 4});
    bench.press(bench.widget, {4, 4});
    QVERIFY(showsFrame(bench, 2));
    // Dragged out with the button held: the pressed frame stays, the poll does nothing.
    bench.move(bench.widget, {200, 4}, Qt::LeftButton);
    QVERIFY(bench.timer->fire());
    QVERIFY(bench.timer->fire());
    QVERIFY(showsFrame(bench, 2));
    // Released outside: reported, but no click.
    bench.release(bench.widget, {200, 4});
    QVERIFY(showsFrame(bench, 2));
    QCOMPARE(bench.state(), 0);
    QVERIFY(bench.timer->fire());
    QVERIFY(showsFrame(bench, 0));
    QCOMPARE(bench.log, (QStringList{"MouseMove(0,0,60,60)", "MouseDown(1,0,60,60)",
                                     "MouseUp(1,0,3000,60)", "MouseOut"}));
    QVERIFY(!bench.timer->isEnabled());
}

// --- the enabled look and the layout ---

void MarkButtonTest::disableWhileHovered() {
    KindBench bench(m_kind);
    bench.widget->setForeColor(RgbColour(0, 0, 160));
    bench.setState(1);
    bench.move(bench.widget, {4, 4});
    QVERIFY(showsFrame(bench, 5));
    QSignalSpy notified(&bench.host, &WidgetHost::propertyNotified);
    bench.widget->setEnabled(false);
    QCOMPARE(KeysOf(notified, bench.widget), QStringList{"Enabled"});
    QVERIFY(!bench.widget->Enabled());
    QVERIFY(showsFrame(bench, 7));
    QCOMPARE(bench.lbl()->palette().color(QPalette::WindowText), GreyText());
    QVERIFY(!bench.timer->isEnabled());
    QVERIFY(!bench.log.contains(QStringLiteral("MouseOut")));

    bench.widget->setEnabled(true);
    QVERIFY(showsFrame(bench, 4));
    QCOMPARE(bench.lbl()->palette().color(QPalette::WindowText), QColor(0, 0, 160));
    bench.move(bench.widget, {5, 5}); // the hover look comes back on the next move
    QVERIFY(showsFrame(bench, 5));
}

void MarkButtonTest::foreColorWhileDisabled() {
    KindBench bench(m_kind);
    bench.widget->setEnabled(false);
    bench.widget->setForeColor(RgbColour(200, 0, 0));
    QCOMPARE(bench.widget->ForeColor(), RgbColour(200, 0, 0));
    QCOMPARE(bench.lbl()->palette().color(QPalette::WindowText), GreyText());
    bench.widget->setEnabled(true);
    QCOMPARE(bench.lbl()->palette().color(QPalette::WindowText), QColor(200, 0, 0));
}

void MarkButtonTest::layoutInPixels_data() {
    QTest::addColumn<int>("height"); // pixels
    QTest::addColumn<int>("markTop");
    // ChkFcmOrHcm: 255 twips -> (255 - 195) / 2 = 30 twips = 2 pixels.
    QTest::newRow("17 pixels") << 17 << 2;
    // 405 twips -> 105 twips = 7 pixels.
    QTest::newRow("27 pixels") << 27 << 7;
    // 150 twips -> -45 / 2 = -22 twips (toward zero) = -1.47 -> -1 pixel; -23 would give -2.
    QTest::newRow("10 pixels") << 10 << -1;
}

void MarkButtonTest::layoutInPixels() {
    QFETCH(int, height);
    QFETCH(int, markTop);
    KindBench bench(m_kind, {60, height});
    bench.widget->setCaption(QStringLiteral("A caption far wider than the sixty pixels given"));
    QCOMPARE(bench.mark()->geometry(), QRect(0, markTop, 13, 13));
    QCOMPARE(bench.lbl()->x(), 16); // 240 twips
    const int lblTopTwips = CentredTop(height * 15.0, bench.lbl()->height() * 15.0);
    QCOMPARE(bench.lbl()->y(), TwipsToWholePixels(lblTopTwips));
    QCOMPARE(bench.widget->size(), QSize(60, height)); // the caption is cut off, not grown
    QVERIFY(bench.lbl()->width() > 60);
}

// --- the focus look ---

void MarkButtonTest::focusLook() {
    KindBench bench(m_kind);
    QWidget* mark = bench.mark();
    QWidget* holder = focusHolder(bench);
    QCOMPARE(bench.widget->focusPolicy(), Qt::StrongFocus);
    QCOMPARE(mark->focusPolicy(), m_kind.markTakesFocus ? Qt::StrongFocus : Qt::NoFocus);
    QCOMPARE(bench.widget->focusProxy(), m_kind.markTakesFocus ? mark : nullptr);

    SendFocus(holder, QEvent::FocusIn);
    QVERIFY(showsFrame(bench, 1));
    QVERIFY(!bench.timer->isEnabled());
    bench.pointerAway();
    QCOMPARE(bench.timer->advance(500), 0); // the focus look stays while the pointer is elsewhere
    SendFocus(holder, QEvent::FocusOut);
    QVERIFY(showsFrame(bench, 0)); // and goes with the focus, at once
    QVERIFY(!bench.timer->isEnabled());
    QVERIFY(bench.log.isEmpty());

    // The pointer coming over a widget that shows the focus look is an entry all the same.
    SendFocus(holder, QEvent::FocusIn);
    bench.move(bench.widget, {4, 4});
    QVERIFY(showsFrame(bench, 1));
    QVERIFY(bench.timer->isEnabled());
    bench.move(bench.widget, {5, 4});
    bench.pointerAway();
    QCOMPARE(bench.timer->advance(m_kind.pollMilliseconds), 1);
    QVERIFY(showsFrame(bench, 0));
    QCOMPARE(bench.log, (QStringList{"MouseMove(0,0,60,60)", "MouseOut"}));

    // Disabled, the focus changes show nothing.
    bench.widget->setEnabled(false);
    bench.log.clear();
    SendFocus(holder, QEvent::FocusIn);
    QVERIFY(showsFrame(bench, 3));
    SendFocus(holder, QEvent::FocusOut);
    QVERIFY(showsFrame(bench, 3));
    QVERIFY(bench.log.isEmpty());
}

// The focus arriving while the pointer rests on the widget changes nothing: the poll the
// pointer started goes on and alone says when the pointer leaves.
void MarkButtonTest::focusWhileHoveredKeepsThePoll() {
    KindBench bench(m_kind);
    bench.move(bench.widget, {4, 4});
    QVERIFY(bench.timer->isEnabled());
    SendFocus(focusHolder(bench), QEvent::FocusIn);
    QVERIFY(showsFrame(bench, 1));
    QVERIFY(bench.timer->isEnabled());
    bench.pointerAway();
    QVERIFY(bench.timer->fire());
    QCOMPARE(bench.log, (QStringList{"MouseMove(0,0,60,60)", "MouseOut"}));
    QVERIFY(!bench.timer->isEnabled());
}

void MarkButtonTest::dragOutOfFocusedWidgetEndsOnNextPoll_data() {
    QTest::addColumn<bool>("tabbedInFirst");
    QTest::newRow("the press gives the focus") << false;
    QTest::newRow("the focus came by Tab") << true;
}

// Whichever way the widget got the focus, the pressed frame dragged out and released goes on
// the next poll, with MouseOut.
void MarkButtonTest::dragOutOfFocusedWidgetEndsOnNextPoll() {
    QFETCH(bool, tabbedInFirst);
    KindBench bench(m_kind);
    LiveBench live(bench);
    QVERIFY(live.input.activate());
    bench.pointerAway();
    if (tabbedInFirst) {
        live.tabIn();
        QVERIFY(bench.widget->hasFocus()); // the widget's or its mark's
    } else {
        live.other->setFocus(Qt::OtherFocusReason); // the window gave it to the widget
        QVERIFY(!bench.widget->hasFocus());
    }
    live.input.move(bench.widget, {4, 4});
    live.input.press(bench.widget, {4, 4});
    QVERIFY(bench.widget->hasFocus());
    QVERIFY(showsFrame(bench, 2));
    live.input.move(bench.widget, {250, 4}); // dragged out with the button held
    QVERIFY(bench.timer->fire());
    QVERIFY(showsFrame(bench, 2));
    live.input.release(bench.widget, {250, 4});
    QCOMPARE(bench.state(), 0); // released outside: no click
    QVERIFY(showsFrame(bench, 2));
    QVERIFY(bench.timer->fire());
    QVERIFY(showsFrame(bench, 0));
    QVERIFY(!bench.timer->isEnabled());
    QCOMPARE(bench.log, (QStringList{"MouseMove(0,0,60,60)", "MouseDown(1,0,60,60)",
                                     "MouseUp(1,0,3750,60)", "MouseOut"}));
    QVERIFY(bench.widget->hasFocus());
}

// Gaining and losing the focus shows and drops the focus look, and nothing else: the poll is
// not touched and no pointer event is raised.
void MarkButtonTest::focusChangesRaiseNoPointerEvents() {
    KindBench bench(m_kind);
    bench.setState(1);
    LiveBench live(bench);
    QVERIFY(live.input.activate());
    bench.pointerAway();
    live.tabIn();
    QVERIFY(bench.widget->hasFocus());
    QVERIFY(showsFrame(bench, 5)); // the hover picture of state 1 marks the focus
    QVERIFY(!bench.timer->isEnabled());
    live.input.key(Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), live.other);
    QVERIFY(showsFrame(bench, 4));
    QVERIFY(!bench.timer->isEnabled());
    QVERIFY2(bench.log.isEmpty(), qPrintable(bench.log.join(' ')));

    // Focus lost while the pointer rests on the widget: the hover look and the poll stay, and
    // the poll alone says when the pointer leaves.
    live.input.move(bench.widget, {4, 4});
    live.input.press(bench.widget, {4, 4});
    live.input.release(bench.widget, {4, 4});
    live.input.move(bench.widget, {5, 4});
    const int clicked = m_kind.clicked(1);
    QVERIFY(showsFrame(bench, hover(clicked))); // clicked, then hovered
    QVERIFY(bench.widget->hasFocus());
    bench.log.clear();
    live.input.key(Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), live.other);
    QVERIFY(showsFrame(bench, hover(clicked)));
    QVERIFY(bench.timer->isEnabled());
    QVERIFY(bench.log.isEmpty());
    bench.pointerAway();
    QVERIFY(bench.timer->fire());
    QVERIFY(showsFrame(bench, normal(clicked)));
    QCOMPARE(bench.log, QStringList{"MouseOut"});
}

// --- the properties ---

void MarkButtonTest::programWriteShowsNormalFrameWithoutClick() {
    KindBench bench(m_kind);
    QSignalSpy notified(&bench.host, &WidgetHost::propertyNotified);
    bench.setState(m_kind.lastState);
    QVERIFY(showsFrame(bench, normal(m_kind.lastState)));
    bench.setState(1);
    QVERIFY(showsFrame(bench, 4));
    bench.setState(1); // unchanged: the steps still run
    QCOMPARE(KeysOf(notified, bench.widget), (QStringList{"Value", "Value", "Value"}));
    QVERIFY(bench.log.isEmpty());
}

void MarkButtonTest::writersNotifyTheirKey_data() {
    QTest::addColumn<QString>("key");
    for (const QString& key : m_kind.loadedKeys) {
        QTest::newRow(qPrintable(key)) << key;
    }
}

// Every writer notifies the host under its own key, once, even when the value is unchanged.
void MarkButtonTest::writersNotifyTheirKey() {
    QFETCH(QString, key);
    KindBench bench(m_kind);
    const QByteArray name = key.toLatin1();
    const QVariant before = bench.widget->property(name);
    QSignalSpy notified(&bench.host, &WidgetHost::propertyNotified);
    QVERIFY(bench.widget->setProperty(name, before));
    QCOMPARE(KeysOf(notified, bench.widget), QStringList{key});
    QCOMPARE(bench.widget->property(name), before);
}

void MarkButtonTest::newlyPlacedDefaults() {
    FakeWidgetHost host;
    QWidget form;
    QSignalSpy notified(&host, &WidgetHost::propertyNotified);
    MarkButton* first = m_kind.make(host, &form);
    QVERIFY(showsFrame(first, m_kind.createdFrame));
    QVERIFY(notified.isEmpty());
    host.placeControl(first);
    MarkButton* second = m_kind.make(host, &form);
    host.placeControl(second);
    QCOMPARE(KeysOf(notified, first), m_kind.placedKeys);
    QCOMPARE(first->Caption(), m_kind.typeName + QStringLiteral("1"));
    QCOMPARE(first->objectName(), m_kind.typeName + QStringLiteral("1"));
    QCOMPARE(second->Caption(), m_kind.typeName + QStringLiteral("2"));
    QVERIFY(first->Enabled());
    QCOMPARE(first->property("Value").toInt(), 0);
    QCOMPARE(first->property("BackColor").toUInt(), kSystemButtonFace);
    QCOMPARE(first->ForeColor(), ColourValue{0});
    QCOMPARE(first->Font(), host.ambientFont());
    QCOMPARE(first->hoverFrame(), 1);
    QVERIFY(showsFrame(first, 0));
}

void MarkButtonTest::loadReadsInOrder() {
    FakeWidgetHost host;
    QWidget form;
    MarkButton* widget = m_kind.make(host, &form);
    widget->setObjectName(QStringLiteral("MarkTest"));
    QSignalSpy notified(&host, &WidgetHost::propertyNotified);
    QVERIFY(host.loadControl(widget)); // nothing stored: every default
    QCOMPARE(KeysOf(notified, widget), m_kind.loadedKeys);
    QCOMPARE(widget->Caption(), m_kind.readCaption);
    QCOMPARE(widget->property("BackColor").toUInt(), kSystemButtonFace);
    QCOMPARE(widget->Font(), host.ambientFont());
    QVERIFY(showsFrame(widget, 0));
}

void MarkButtonTest::saveThenLoad_data() {
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("group"); // a radio button's Group
    QTest::addColumn<QString>("caption");
    QTest::addColumn<uint>("backColor");
    QTest::addColumn<QString>("fontFamily"); // empty: the ambient font
    QTest::addColumn<uint>("foreColor");
    QTest::addColumn<QStringList>("stored"); // keys kept in the store
    QTest::addColumn<QString>("loadedCaption");
    QTest::addColumn<int>("frame"); // the loaded widget's picture

    const uint face = kSystemButtonFace;
    const QString write = m_kind.writeCaption, read = m_kind.readCaption;
    const bool radio = m_kind.typeName == QLatin1String("RadioButton");
    QTest::addRow("defaults: \"%s\" comes back as \"%s\"", qPrintable(write), qPrintable(read))
        << true << 0 << false << write << face << "" << 0u << QStringList{} << read << 0;
    QTest::addRow("\"%s\" is stored", qPrintable(read))
        << true << 0 << false << read << face << "" << 0u << QStringList{"Caption"} << read << 0;
    QTest::newRow("empty caption is stored")
        << true << 0 << false << "" << face << "" << 0u << QStringList{"Caption"} << "" << 0;
    QTest::newRow("everything set")
        << false << m_kind.lastState << radio << "   进行HCM计算" << RgbColour(255, 255, 255)
        << "宋体" << RgbColour(1, 2, 3) << m_kind.storedKeys << "   进行HCM计算"
        << 4 * m_kind.lastState + 3;
    QTest::newRow("disabled with colours")
        << false << 0 << false << write << RgbColour(255, 255, 255) << "" << RgbColour(9, 8, 7)
        << QStringList{"Enabled", "BackColor", "ForeColor"} << read << 3;
    if (radio) {
        QTest::newRow("Group kept") << true << 1 << true << "最大值" << face << "" << 0u
                                    << QStringList{"Value", "Group", "Caption"} << "最大值" << 4;
    } else {
        // No picture for 7: the mark keeps the one it had.
        QTest::newRow("out of range value kept") << true << 7 << false << "x" << face << "" << 0u
                                                 << QStringList{"Value", "Caption"} << "x" << 0;
    }
}

void MarkButtonTest::saveThenLoad() {
    QFETCH(bool, enabled);
    QFETCH(int, state);
    QFETCH(bool, group);
    QFETCH(QString, caption);
    QFETCH(uint, backColor);
    QFETCH(QString, fontFamily);
    QFETCH(uint, foreColor);
    QFETCH(QStringList, stored);
    QFETCH(QString, loadedCaption);
    QFETCH(int, frame);

    FakeWidgetHost host;
    QWidget form;
    const QString name = QStringLiteral("MarkTest");
    QFont font = host.ambientFont();
    if (!fontFamily.isEmpty()) {
        font = QFont(fontFamily, 9);
    }
    if (group) {
        host.properties().bag(name).write(QStringLiteral("Group"), true); // only loading sets it
    }
    MarkButton* saved = m_kind.make(host, &form);
    saved->setObjectName(name);
    QVERIFY(host.loadControl(saved));
    saved->setEnabled(enabled);
    saved->setProperty("Value", state);
    saved->setCaption(caption);
    saved->setProperty("BackColor", backColor);
    saved->setFont(font);
    saved->setForeColor(foreColor);
    QVERIFY(host.saveControl(saved));

    // Every key is written, in order; those equal to their default are left out.
    const PropertyBag* bag = host.properties().find(name);
    QVERIFY(bag != nullptr);
    QStringList written, kept;
    for (const PropertyBag::Entry& entry : bag->entries()) {
        written << entry.key;
        if (entry.stored)
            kept << entry.key;
    }
    QCOMPARE(written, m_kind.storedKeys);
    QCOMPARE(kept, stored);

    // Through the form file text and back into a fresh widget.
    const auto reread = PropertyStore::fromJson(host.properties().toJson());
    QVERIFY(reread.has_value());
    host.properties() = *reread;
    delete saved;
    MarkButton* loaded = m_kind.make(host, &form);
    loaded->setObjectName(name);
    QVERIFY(host.loadControl(loaded));
    QCOMPARE(loaded->Enabled(), enabled);
    QCOMPARE(loaded->property("Value").toInt(), state);
    QCOMPARE(loaded->property("Group").toBool(), group);
    QCOMPARE(loaded->Caption(), loadedCaption);
    QCOMPARE(loaded->property("BackColor").toUInt(), backColor);
    QCOMPARE(loaded->Font().family(), font.family());
    QCOMPARE(loaded->Font().pointSize(), font.pointSize());
    QCOMPARE(loaded->ForeColor(), foreColor);
    QVERIFY(showsFrame(loaded, frame));
}

// A form file written by hand may give a key another type: it is converted to the property's
// type, and a value that does not convert counts as absent.
void MarkButtonTest::storedValuesOfAnotherType() {
    FakeWidgetHost host;
    QWidget form;
    const QString name = QStringLiteral("MarkTest");
    PropertyBag& bag = host.properties().bag(name);
    bag.write(QStringLiteral("Value"), QString::number(m_kind.lastState));
    bag.write(QStringLiteral("Caption"), 5);
    bag.write(QStringLiteral("BackColor"), 255); // int, not uint
    bag.write(QStringLiteral("ForeColor"), QStringLiteral("red"));
    MarkButton* widget = m_kind.make(host, &form);
    widget->setObjectName(name);
    QVERIFY(host.loadControl(widget));
    QCOMPARE(widget->property("Value").toInt(), m_kind.lastState);
    QCOMPARE(widget->Caption(), QStringLiteral("5"));
    QCOMPARE(widget->property("BackColor").toUInt(), RgbColour(255, 0, 0));
    QCOMPARE(widget->ForeColor(), ColourValue{0});
}

// The two runs of the bench; test output names them by these classes.
class CheckBoxMarkTest : public MarkButtonTest {
    Q_OBJECT
  public:
    CheckBoxMarkTest() : MarkButtonTest(CheckBoxKind()) {}
};

class RadioButtonMarkTest : public MarkButtonTest {
    Q_OBJECT
  public:
    RadioButtonMarkTest() : MarkButtonTest(RadioButtonKind()) {}
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true); // as QTEST_MAIN does
    CheckBoxMarkTest checkBox;
    RadioButtonMarkTest radioButton;
    const int failed = QTest::qExec(&checkBox, argc, argv);
    return failed + QTest::qExec(&radioButton, argc, argv);
}

#include "mark_button_test.moc"
