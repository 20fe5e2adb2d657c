// The check box's own state machine: its three values and their pictures, the click cycle,
// values outside it, and Space on the widget itself. What it shares with the radio button is
// tested in mark_button_test.cpp.

#include "check_box.h"
#include "mark_bench.h"
#include "mark_rules.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QStringList>
#include <QTest>

#include <cfenv>

namespace {

// A check box on a form, placed by the host as a newly placed control.
struct Bench : MarkBench {
    CheckBox* box = nullptr;

    explicit Bench(QSize size = {120, 27})
        : MarkBench(Make<CheckBox>, QStringLiteral("ChkTest"), size),
          box(static_cast<CheckBox*>(widget)) {
        QObject::connect(box, &CheckBox::Click, [this] { log << QStringLiteral("Click"); });
    }
};

QImage StripFrame(int index) {
    return StripFrame(QString::fromLatin1(CheckBox::kStripPath), index);
}

// The mark shows `index`, and its pixels are those of the strip's picture.
bool ShowsFrame(const Bench& bench, int index) {
    return ShowsMarkFrame(bench.box, QString::fromLatin1(CheckBox::kStripPath), index);
}

} // namespace

class CheckBoxTest : public QObject {
    Q_OBJECT

  private slots:
    void clickCycle_data();
    void clickCycle();
    void outOfRangeValueStillPolls();
    void centredTop_data();
    void centredTop();
    void layoutRoundingIgnoresTheRoundingMode_data();
    void layoutRoundingIgnoresTheRoundingMode();
    void spaceKey();
    void spaceOnFocusedBoxRaisesNoPointerMove();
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
    QCOMPARE(KeysOf(notified, bench.box).count(QStringLiteral("Value")), valueWrites);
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

void CheckBoxTest::layoutRoundingIgnoresTheRoundingMode_data() {
    QTest::addColumn<int>("mode");
    QTest::newRow("upward") << FE_UPWARD;
    QTest::newRow("downward") << FE_DOWNWARD;
    QTest::newRow("toward zero") << FE_TOWARDZERO;
    QTest::newRow("to nearest") << FE_TONEAREST;
}

// A program hosting the widgets may change the floating-point rounding mode; the layout still
// takes the nearest whole number, halves to the even one.
void CheckBoxTest::layoutRoundingIgnoresTheRoundingMode() {
    QFETCH(int, mode);
    const int saved = std::fegetround();
    QCOMPARE(std::fesetround(mode), 0);
    const QList<int> rounded{
        CentredTop(198.2, 195.0),  // 3.2 -> 3, halved
        CentredTop(198.8, 195.0),  // 3.8 -> 4, halved
        CentredTop(205.5, 195.0),  // 10.5 -> 10, halved
        TwipsToWholePixels(337.5), // 22.5 pixels
        TwipsToWholePixels(352.5), // 23.5
        TwipsToWholePixels(340.0), // 22.67
        TwipsToWholePixels(-23.0), // -1.53
    };
    std::fesetround(saved);
    QCOMPARE(rounded, (QList<int>{1, 2, 5, 22, 24, 23, -2}));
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

void CheckBoxTest::spaceOnFocusedBoxRaisesNoPointerMove() {
    Bench bench;
    LiveBench live(bench);
    QVERIFY(live.input.activate());
    bench.pointerAway();
    live.tabIn();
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
