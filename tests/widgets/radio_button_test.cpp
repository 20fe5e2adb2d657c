// The radio button's own state machine: selection within its container and Group, the
// control-array index, the focus moving between marks, Space on the focused mark, and the
// Group flag. What it shares with the check box is tested in mark_button_test.cpp.

#include "fake_widget_host.h"
#include "live_input.h"
#include "mark_bench.h"
#include "mark_parts.h"
#include "radio_button.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QSignalSpy>
#include <QStringList>
#include <QTest>

#include <vector>

namespace {

QImage StripFrame(int index) {
    return StripFrame(QString::fromLatin1(RadioButton::kStripPath), index);
}

// The mark shows `index`: its disc carries the strip picture's pixels, and its corners the
// widget's BackColor.
bool ShowsFrame(const RadioButton* radio, int index) {
    return ShowsMarkFrame(radio, QString::fromLatin1(RadioButton::kStripPath), index);
}

// A form with two frames: frame A holds a0 to a2 (Group false) and a3, a4 (Group true); frame B
// holds b0 and b1. Each radio button is loaded from the host's store, the only way Group is
// set, and is the member of a control array numbered by its position in its frame.
struct Form {
    // Declared first so it outlives the window: closing a window with the focus in it still
    // raises events.
    QStringList log; // events of every radio button, named, in order
    FakeWidgetHost host;
    QWidget window;
    QWidget* frameA = nullptr;
    QWidget* frameB = nullptr;
    std::vector<RadioButton*> radios;

    Form() {
        window.resize(500, 300);
        frameA = new QWidget(&window);
        frameA->setGeometry(0, 0, 250, 300);
        frameB = new QWidget(&window);
        frameB->setGeometry(250, 0, 250, 300);
        add(frameA, "a0", false, 0);
        add(frameA, "a1", false, 1);
        add(frameA, "a2", false, 2);
        add(frameA, "a3", true, 3);
        add(frameA, "a4", true, 4);
        add(frameB, "b0", false, 0);
        add(frameB, "b1", false, 1);
    }

    RadioButton* add(QWidget* frame, const char* name, bool group, int index) {
        if (group) {
            host.properties().bag(QLatin1String(name)).write(QStringLiteral("Group"), true);
        }
        auto* radio = new RadioButton(host, frame);
        radio->setObjectName(QLatin1String(name));
        radio->setGeometry(10, 10 + 30 * index, 120, 25);
        radio->setIndex(static_cast<qint16>(index));
        host.loadControl(radio);
        radios.push_back(radio);
        const QString who = QLatin1String(name);
        LogMarkEvents(radio, log, who + QLatin1Char('.'));
        QObject::connect(radio, &RadioButton::Click, [this, who](qint16 index) {
            log << QStringLiteral("%1.Click(%2)").arg(who).arg(index);
        });
        return radio;
    }

    RadioButton* operator[](const QString& name) const {
        for (RadioButton* radio : radios) {
            if (radio->objectName() == name)
                return radio;
        }
        return nullptr;
    }
    ManualTimer* timerOf(const QString& name) const { return TimerOf((*this)[name]); }
    QString values() const { // e.g. "10010 01": frame A, then frame B
        QString text;
        for (RadioButton* radio : radios) {
            if (radio->objectName() == QLatin1String("b0"))
                text += QLatin1Char(' ');
            text += radio->Value() ? QLatin1Char('1') : QLatin1Char('0');
        }
        return text;
    }

    void send(QWidget* target, QEvent::Type type, QPoint at, Qt::MouseButton button,
              Qt::MouseButtons held) {
        SendMouse(target, type, at, button, held);
    }
    void move(QWidget* target, QPoint at) {
        host.setCursorOver(target, at);
        send(target, QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
    }
    void click(QWidget* target, QPoint at = {3, 3}) {
        send(target, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        send(target, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    }
    void key(QWidget* target, QEvent::Type type, int key, const QString& text) {
        SendKey(target, type, key, text);
    }
};

// The radio buttons whose "Value" the host was told of, in order.
QStringList ValueWrites(const QSignalSpy& notified) {
    QStringList names;
    for (const QList<QVariant>& args : notified) {
        if (args.at(1).toString() == QLatin1String("Value")) {
            names << args.at(0).value<QObject*>()->objectName();
        }
    }
    return names;
}

} // namespace

class RadioButtonTest : public QObject {
    Q_OBJECT

  private slots:
    void clickSelectsWithinContainerAndGroup_data();
    void clickSelectsWithinContainerAndGroup();
    void clickFromEachAreaSelectsOnce_data();
    void clickFromEachAreaSelectsOnce();
    void programWriteDoesNotExclude();
    void disabledMemberIsCleared();
    void controlsOfOtherKindsAreLeftAlone();
    void moveReportsMarkPosition();
    void realFocusByTabAndClick();
    void disableWhileFocusedRaisesNothing();
    void spaceSequence();
    void otherKeysOnlyKeyDown_data();
    void otherKeysOnlyKeyDown();
    void groupOnlyFromTheStore();
    void stripPictures();
    void lookSheet();
};

void RadioButtonTest::clickSelectsWithinContainerAndGroup_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("values");          // a0..a4 b0 b1 after the click
    QTest::addColumn<QStringList>("valueWrites"); // in order
    QTest::addColumn<QStringList>("events");

    // Start: a0, a3 and b0 selected.
    QTest::newRow("a1 clears a0 and a2, itself included, then selects itself")
        << "a1"
        << "01010 10" << QStringList{"a0", "a1", "a2", "a1"}
        << QStringList{"a1.MouseDown(1,0,45,45)", "a1.MouseUp(1,0,45,45)", "a1.Click(1)"};
    QTest::newRow("a4 clears only the Group true set")
        << "a4"
        << "10001 10" << QStringList{"a3", "a4", "a4"}
        << QStringList{"a4.MouseDown(1,0,45,45)", "a4.MouseUp(1,0,45,45)", "a4.Click(4)"};
    QTest::newRow("b1 leaves frame A alone")
        << "b1"
        << "10010 01" << QStringList{"b0", "b1", "b1"}
        << QStringList{"b1.MouseDown(1,0,45,45)", "b1.MouseUp(1,0,45,45)", "b1.Click(1)"};
    QTest::newRow("the selected a0 touches nothing and still clicks")
        << "a0"
        << "10010 10" << QStringList{}
        << QStringList{"a0.MouseDown(1,0,45,45)", "a0.MouseUp(1,0,45,45)", "a0.Click(0)"};
}

void RadioButtonTest::clickSelectsWithinContainerAndGroup() {
    QFETCH(QString, target);
    QFETCH(QString, values);
    QFETCH(QStringList, valueWrites);
    QFETCH(QStringList, events);
    Form form;
    form["a0"]->setValue(true);
    form["a3"]->setValue(true);
    form["b0"]->setValue(true);
    QSignalSpy notified(&form.host, &WidgetHost::propertyNotified);
    form.click(form[target]);
    QCOMPARE(form.values(), values);
    QCOMPARE(ValueWrites(notified), valueWrites);
    QCOMPARE(form.log, events);
    for (RadioButton* radio : form.radios) {
        QVERIFY(ShowsFrame(radio, radio->Value() ? 4 : 0));
    }
}

void RadioButtonTest::clickFromEachAreaSelectsOnce_data() {
    QTest::addColumn<QString>("area");
    QTest::newRow("widget") << "widget";
    QTest::newRow("Mark") << "Mark";
    QTest::newRow("lbl") << "lbl";
}

void RadioButtonTest::clickFromEachAreaSelectsOnce() {
    QFETCH(QString, area);
    Form form;
    RadioButton* b1 = form["b1"];
    b1->setCaption(QStringLiteral("City Block 距离"));
    QWidget* target = area == QLatin1String("Mark")  ? static_cast<QWidget*>(MarkOf(b1))
                      : area == QLatin1String("lbl") ? static_cast<QWidget*>(LblOf(b1))
                                                     : b1;
    QSignalSpy notified(&form.host, &WidgetHost::propertyNotified);
    form.click(target, {2, 1});
    QCOMPARE(form.log,
             (QStringList{"b1.MouseDown(1,0,30,15)", "b1.MouseUp(1,0,30,15)", "b1.Click(1)"}));
    QCOMPARE(ValueWrites(notified), (QStringList{"b0", "b1", "b1"}));
    QCOMPARE(form.values(), QStringLiteral("00000 01"));
}

void RadioButtonTest::programWriteDoesNotExclude() {
    Form form;
    form["a0"]->setValue(true);
    form["a1"]->setValue(true);
    QCOMPARE(form.values(), QStringLiteral("11000 00"));
    QVERIFY(form.log.isEmpty());
    form.click(form["a2"]); // the next click makes the set exclusive again
    QCOMPARE(form.values(), QStringLiteral("00100 00"));
}

void RadioButtonTest::disabledMemberIsCleared() {
    Form form;
    RadioButton* a2 = form["a2"];
    a2->setValue(true);
    a2->setEnabled(false);
    QVERIFY(ShowsFrame(a2, 7));
    form.click(form["a1"]);
    QVERIFY(!a2->Value());
    QVERIFY(ShowsFrame(a2, 3));
    QCOMPARE(form.values(), QStringLiteral("01000 00"));
}

// Only RadioButton controls take part, whatever other controls of the frame call "Value".
class ValueHolder : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool Value MEMBER m_value)
    Q_PROPERTY(bool Group MEMBER m_group)
  public:
    using QWidget::QWidget;
    bool m_value = true;
    bool m_group = false;
};

void RadioButtonTest::controlsOfOtherKindsAreLeftAlone() {
    Form form;
    auto* other = new ValueHolder(form.frameA);
    form.click(form["a1"]);
    QVERIFY(other->m_value);
    QCOMPARE(form.values(), QStringLiteral("01000 00"));
}

void RadioButtonTest::moveReportsMarkPosition() {
    Form form;
    RadioButton* a1 = form["a1"];
    // 25 pixels = 375 twips: the mark's top is (375 - 195) / 2 = 90 twips, 6 pixels.
    QCOMPARE(MarkOf(a1)->pos(), QPoint(0, 6));
    form.move(MarkOf(a1), {7, 9});
    QCOMPARE(form.log, QStringList{"a1.MouseMove(0,0,0,90)"});
    form.host.setCursorOver(a1, {200, 5});
    QVERIFY(form.timerOf("a1")->fire());
    form.move(LblOf(a1), {3, 4}); // the caption passes on its own position
    QCOMPARE(form.log.last(), QStringLiteral("a1.MouseMove(0,0,45,60)"));
}

// The focus as the toolkit moves it: Tab goes from mark to mark (the widgets swallow no Tab),
// and a click on a caption gives that radio button's mark the focus.
void RadioButtonTest::realFocusByTabAndClick() {
    Form form;
    form.window.show();
    form.window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form.window));
    MarkPart* a0Mark = MarkOf(form["a0"]);
    a0Mark->setFocus(Qt::TabFocusReason);
    QCOMPARE(QApplication::focusWidget(), a0Mark);
    QVERIFY(ShowsFrame(form["a0"], 1));

    form.host.setCursorOver(&form.window, {490, 290});
    QTest::keyClick(a0Mark, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), MarkOf(form["a1"]));
    QVERIFY(ShowsFrame(form["a1"], 1));
    QVERIFY(ShowsFrame(form["a0"], 0)); // a0 drops its look with the focus
    QVERIFY(!form.timerOf("a0")->isEnabled());
    QVERIFY(form.log.isEmpty()); // neither key nor pointer events

    QTest::mouseClick(LblOf(form["b1"]), Qt::LeftButton, {}, QPoint(3, 3));
    QCOMPARE(QApplication::focusWidget(), MarkOf(form["b1"]));
    QVERIFY(form["b1"]->Value());
}

// Disabling the radio button that holds the focus moves the focus on; the button itself only
// takes its disabled look.
void RadioButtonTest::disableWhileFocusedRaisesNothing() {
    Form form;
    LiveInput input(form.host, form.window);
    QVERIFY(input.activate());
    RadioButton* a1 = form["a1"];
    form.host.setCursorOver(&form.window, {490, 290});
    MarkOf(form["a0"])->setFocus(Qt::TabFocusReason);
    input.key(Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), MarkOf(a1));
    form.log.clear();

    a1->setEnabled(false);
    QVERIFY(QApplication::focusWidget() != MarkOf(a1));
    QVERIFY(ShowsFrame(a1, 3));
    QVERIFY(!form.timerOf("a1")->isEnabled());
    QCOMPARE(form.log.filter(QStringLiteral("a1.")), QStringList{});
}

void RadioButtonTest::spaceSequence() {
    Form form;
    form["a0"]->setValue(true);
    RadioButton* a1 = form["a1"];
    QSignalSpy notified(&form.host, &WidgetHost::propertyNotified);
    QObject::connect(&form.host, &WidgetHost::propertyNotified,
                     [&form](QObject* widget, const QString& key) {
                         form.log << widget->objectName() + QStringLiteral(":") + key;
                     });
    form.key(MarkOf(a1), QEvent::KeyPress, Qt::Key_Space, QStringLiteral(" "));
    QVERIFY(ShowsFrame(a1, 2));
    QVERIFY(a1->isPressed());
    form.key(MarkOf(a1), QEvent::KeyRelease, Qt::Key_Space, QStringLiteral(" "));
    QVERIFY(!a1->isPressed());
    QCOMPARE(form.log, (QStringList{"a1.KeyDown(32,0)", "a1.KeyPress(32)", "a1.Click(1)",
                                    "a1.MouseDown(1,0,0,0)", "a1.KeyUp(32,0)", "a0:Value",
                                    "a1:Value", "a2:Value", "a1:Value", "a1.Click(1)"}));
    QCOMPARE(form.values(), QStringLiteral("01000 00"));
    QVERIFY(ShowsFrame(a1, 4));
}

void RadioButtonTest::otherKeysOnlyKeyDown_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("keyCode");
    QTest::newRow("letter") << int(Qt::Key_A) << "a" << 65;
    QTest::newRow("arrow moves nothing") << int(Qt::Key_Down) << "" << 40;
    QTest::newRow("Enter") << int(Qt::Key_Return) << "\r" << 13;
    QTest::newRow("F1") << int(Qt::Key_F1) << "" << 112;
}

void RadioButtonTest::otherKeysOnlyKeyDown() {
    QFETCH(int, key);
    QFETCH(QString, text);
    QFETCH(int, keyCode);
    Form form;
    RadioButton* a1 = form["a1"];
    form.key(MarkOf(a1), QEvent::KeyPress, key, text);
    form.key(MarkOf(a1), QEvent::KeyRelease, key, text);
    QCOMPARE(form.log, QStringList{QStringLiteral("a1.KeyDown(%1,0)").arg(keyCode)});
    QCOMPARE(form.values(), QStringLiteral("00000 00"));
    QVERIFY(ShowsFrame(a1, 0));
}

// Group is false on a radio button placed or loaded without it; the program cannot write it.
void RadioButtonTest::groupOnlyFromTheStore() {
    FakeWidgetHost host;
    QWidget window;
    auto* placed = new RadioButton(host, &window);
    host.placeControl(placed);
    QVERIFY(!placed->Group());
    auto* loaded = new RadioButton(host, &window);
    loaded->setObjectName(QStringLiteral("RadPixel"));
    QVERIFY(host.loadControl(loaded)); // nothing stored: every default
    QVERIFY(!loaded->Group());
    QVERIFY(!WidgetHost::setControlProperty(loaded, QStringLiteral("Group"), true));
    QVERIFY(!loaded->Group());
}

void RadioButtonTest::stripPictures() {
    const QImage strip(QString::fromLatin1(RadioButton::kStripPath));
    QCOMPARE(strip.size(), QSize(104, 13));
    // Opaque exactly on the disc: the first covered column of each row, mirrored.
    const int first[13] = {4, 2, 1, 1, 0, 0, 0, 0, 0, 1, 1, 2, 4};
    int transparent = 0;
    for (int frame = 0; frame < 8; ++frame) {
        for (int y = 0; y < 13; ++y) {
            for (int x = 0; x < 13; ++x) {
                const bool disc = x >= first[y] && x <= 12 - first[y];
                const int alpha = qAlpha(strip.pixel(13 * frame + x, y));
                QVERIFY2(alpha == (disc ? 255 : 0),
                         qPrintable(QStringLiteral("frame %1 (%2, %3)").arg(frame).arg(x).arg(y)));
                transparent += disc ? 0 : 1;
            }
        }
        for (int other = 0; other < frame; ++other) {
            QVERIFY(StripFrame(other) != StripFrame(frame));
        }
    }
    QCOMPARE(transparent, 8 * 32);
    const auto near = [&](int frame, int x, int y, QColor colour, int tolerance) {
        const QColor actual = strip.pixelColor(13 * frame + x, y);
        return qAbs(actual.red() - colour.red()) <= tolerance &&
               qAbs(actual.green() - colour.green()) <= tolerance &&
               qAbs(actual.blue() - colour.blue()) <= tolerance;
    };
    QVERIFY(near(0, 6, 0, QColor(35, 86, 130), 0));    // outline
    QVERIFY(near(3, 0, 6, QColor(203, 201, 187), 0));  // disabled outline
    QVERIFY(near(3, 6, 6, QColor(255, 255, 255), 0));  // disabled interior
    QVERIFY(near(1, 10, 10, QColor(249, 185, 62), 0)); // hover ring, bottom right
    QVERIFY(near(1, 2, 2, QColor(255, 240, 207), 0));  // hover ring, top left
    QVERIFY(near(1, 6, 6, QColor(255, 255, 255), 0));  // hover centre
    QVERIFY(near(2, 2, 2, QColor(183, 183, 173), 0));  // pressed, top left
    for (int frame : {4, 5, 6}) {
        QVERIFY(near(frame, 7, 7, QColor(56, 185, 53), 0)); // the dot
    }
    QVERIFY(near(7, 7, 7, QColor(192, 191, 181), 0));
}

// Every look of a radio button by input, side by side under the build folder for a reviewer:
// rows not selected, selected; columns normal, hover, pressed, disabled; a coloured BackColor
// shows in the mark's corners.
void RadioButtonTest::lookSheet() {
    constexpr QSize kCell(150, 25);
    QImage sheet(kCell.width() * 4, kCell.height() * 2, QImage::Format_RGB32);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    for (int state = 0; state < 2; ++state) {
        for (int look = 0; look < 4; ++look) {
            Form form;
            RadioButton* radio = form["b0"];
            radio->resize(kCell);
            radio->setCaption(QStringLiteral("均值-标准差 %1/%2").arg(state).arg(look));
            radio->setBackColor(state == 0 ? kSystemButtonFace : RgbColour(236, 233, 216));
            radio->setValue(state == 1);
            if (look == 1) {
                form.move(radio, {3, 3});
            } else if (look == 2) {
                form.send(radio, QEvent::MouseButtonPress, {3, 3}, Qt::LeftButton, Qt::LeftButton);
            } else if (look == 3) {
                radio->setEnabled(false);
            }
            QVERIFY(ShowsFrame(radio, 4 * state + look));
            painter.drawImage(look * kCell.width(), state * kCell.height(),
                              radio->grab().toImage());
        }
    }
    painter.end();
    const QString path = QDir(QCoreApplication::applicationDirPath())
                             .filePath(QStringLiteral("radio_button_looks.png"));
    QVERIFY(sheet.scaled(sheet.size() * 3).save(path));
    qInfo("looks written to %s", qPrintable(path));
}

QTEST_MAIN(RadioButtonTest)
#include "radio_button_test.moc"
