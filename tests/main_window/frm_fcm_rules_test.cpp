/*
 * Data-driven Qt Test cases for the window's pure rule functions: reading parameter text as a byte
 * or 32-bit value, the save-name extension, drag and zoom positions, captions, tick differences,
 * file filters and dropped URLs. Each `_data` slot fills a table of named rows, and the slot of
 * the same name fetches each row's columns with QFETCH and compares the function's result with the
 * expected column. Column names and types in `addColumn` must match the QFETCH declarations
 * exactly, or the row fails at run time. No slot keeps state for another.
 */
#include "frm_fcm_rules.h"

#include <QTest>

#include <algorithm>
#include <limits>
#include <optional>

// Registers std::optional<float> as a meta-type so that dragPosition_data can use it as a column
// type; an empty optional there is the expected result "no move allowed".
Q_DECLARE_METATYPE(std::optional<float>)

class FrmFcmRulesTest : public QObject {
    Q_OBJECT

  private slots:
    void droppedFilePath_data();
    void droppedFilePath();
    void textToByte_data();
    void textToByte();
    void textToInt32_data();
    void textToInt32();
    void refusalNamesParameterAndText();
    void bmpSaveName_data();
    void bmpSaveName();
    void dragPosition_data();
    void dragPosition();
    void onlyTheLeftButtonAloneDrags();
    void steppedZoom_data();
    void steppedZoom();
    void zoomStepsRunFrom10To800Percent();
    void fitZoom_data();
    void fitZoom();
    void zoomedPosition_data();
    void zoomedPosition();
    void captions();
    void validityFollowsLocale();
    void elapsedTicksWrap();
    void fileFilters();
};

// Rounding is half to even: 2.5 gives 2, 3.5 gives 4 and 0.5 gives 0. Only results 0..255 are
// accepted, so -1 can never be a real value and marks a refusal.
void FrmFcmRulesTest::textToByte_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected"); // -1: refused
    QTest::newRow("plain") << "2" << 2;
    QTest::newRow("half goes to even, down") << "2.5" << 2;
    QTest::newRow("half goes to even, up") << "3.5" << 4;
    QTest::newRow("below half") << "1.49" << 1;
    QTest::newRow("above half") << "1.51" << 2;
    QTest::newRow("zero point five") << "0.5" << 0;
    QTest::newRow("surrounding blanks") << " 7 " << 7;
    QTest::newRow("sign") << "+3" << 3;
    QTest::newRow("exponent") << "1e2" << 100;
    QTest::newRow("lone fraction") << ".6" << 1;
    QTest::newRow("trailing point") << "9." << 9;
    QTest::newRow("top of range") << "255" << 255;
    QTest::newRow("rounds down into range") << "255.4" << 255;
    // -0.5 rounds to zero and is accepted, while -0.6 rounds to -1 and is refused. The sign is
    // judged after rounding, not from the text.
    QTest::newRow("minus half rounds to zero") << "-0.5" << 0;
    // Half to even takes 255.5 up to 256, the even neighbour, so this row is refused even though
    // 255.4 is accepted.
    QTest::newRow("rounds up out of range") << "255.5" << -1;
    QTest::newRow("too big") << "300" << -1;
    QTest::newRow("negative") << "-0.6" << -1;
    QTest::newRow("empty") << "" << -1;
    QTest::newRow("lone point") << "." << -1;
    QTest::newRow("letters") << "abc" << -1;
    QTest::newRow("two points") << "2.5.1" << -1;
    QTest::newRow("trailing letters") << "12abc" << -1;
    // "inf" and an exponent that overflows a double to infinity are both refused as not finite,
    // not clamped to 255.
    QTest::newRow("not a finite number") << "inf" << -1;
    QTest::newRow("huge exponent") << "1e999" << -1;
}

void FrmFcmRulesTest::textToByte() {
    QFETCH(QString, text);
    QFETCH(int, expected);
    // The second argument is the parameter's caption. refusalNamesParameterAndText checks that the
    // error text carries it.
    const ParameterValue<std::uint8_t> result = TextToByte(text, QStringLiteral("运算指数"));
    if (expected < 0) {
        QVERIFY(!result.value);
        QVERIFY(!result.error.isEmpty());
    } else {
        // A success carries its value with an empty error. The message is printed only if the
        // value is missing.
        QVERIFY2(result.value, qPrintable(result.error));
        QCOMPARE(int(*result.value), expected);
        QVERIFY(result.error.isEmpty());
    }
}

void FrmFcmRulesTest::textToInt32_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("expected"); // the smallest qint64: refused
    // The smallest qint64 lies outside every int32, so it cannot collide with a real result and
    // serves as the refusal marker. The column is qint64 so that the int32 extremes fit beside the
    // marker.
    const qint64 refused = std::numeric_limits<qint64>::min();
    QTest::newRow("plain") << "20" << qint64{20};
    QTest::newRow("half to even") << "2.5" << qint64{2};
    QTest::newRow("negative half to even") << "-3.5" << qint64{-4};
    QTest::newRow("largest") << "2147483647" << qint64{2147483647};
    QTest::newRow("largest plus a little") << "2147483647.4" << qint64{2147483647};
    // 2147483647.5 lies halfway between two integers and rounds to the even 2147483648, one past
    // the int32 maximum, so it is refused.
    QTest::newRow("rounds past the largest") << "2147483647.5" << refused;
    // -2147483648.5 rounds to the even -2147483648, exactly the int32 minimum, so it is accepted.
    QTest::newRow("smallest by rounding") << "-2147483648.5" << qint64{-2147483648};
    QTest::newRow("below the smallest") << "-2147483649" << refused;
    QTest::newRow("empty") << "" << refused;
    QTest::newRow("blank") << "   " << refused;
}

void FrmFcmRulesTest::textToInt32() {
    QFETCH(QString, text);
    QFETCH(qint64, expected);
    const ParameterValue<std::int32_t> result = TextToInt32(text, QStringLiteral("最大迭代次数"));
    if (expected == std::numeric_limits<qint64>::min()) {
        QVERIFY(!result.value);
        QVERIFY(!result.error.isEmpty());
    } else {
        QVERIFY2(result.value, qPrintable(result.error));
        QCOMPARE(qint64(*result.value), expected);
    }
}

// The two kinds of refusal give different texts. Unreadable text is quoted back with the parameter
// name. An out-of-range value names the parameter, repeats the text and states the upper limit of
// 255.
void FrmFcmRulesTest::refusalNamesParameterAndText() {
    const auto notANumber = TextToByte(QStringLiteral("."), QStringLiteral("运算指数"));
    QVERIFY(notANumber.error.contains(QStringLiteral("运算指数")));
    QVERIFY(notANumber.error.contains(QStringLiteral("\".\"")));
    const auto outOfRange = TextToByte(QStringLiteral("300"), QStringLiteral("待分类别数"));
    QVERIFY(outOfRange.error.contains(QStringLiteral("待分类别数")));
    QVERIFY(outOfRange.error.contains(QStringLiteral("300")));
    QVERIFY(outOfRange.error.contains(QStringLiteral("255")));
    QVERIFY(outOfRange.error != notANumber.error);
}

// ".bmp" is added unless the name already ends in ".bmp" in any letter case. A name that is
// exactly ".bmp" is kept, and "picbmp" still gets the extension because its point is missing.
void FrmFcmRulesTest::bmpSaveName_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::newRow("no extension") << "result"
                                  << "result.bmp";
    QTest::newRow("mixed case kept") << "result.Bmp"
                                     << "result.Bmp";
    QTest::newRow("upper case kept") << "PIC.BMP"
                                     << "PIC.BMP";
    QTest::newRow("lower case kept") << "/tmp/a.bmp"
                                     << "/tmp/a.bmp";
    QTest::newRow("other extension") << "photo.jpg"
                                     << "photo.jpg.bmp";
    QTest::newRow("shorter than four") << "a"
                                       << "a.bmp";
    QTest::newRow("exactly the extension") << ".bmp"
                                           << ".bmp";
    QTest::newRow("bmp without point") << "picbmp"
                                       << "picbmp.bmp";
    QTest::newRow("chinese name") << "结果"
                                  << "结果.bmp";
}

void FrmFcmRulesTest::bmpSaveName() {
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QCOMPARE(BmpSaveName(name), expected);
}

// The new left edge is current + pointer - anchor, clamped to the range from frame - picture up to
// 0. For example, -100 + 50 - 80 = -130. In "past the far limit", -200 + 35 - 80 = -245 is raised
// to -244. A picture narrower than the frame gives no position at all. One exactly as wide gives
// the one-point range and so 0.
void FrmFcmRulesTest::dragPosition_data() {
    QTest::addColumn<float>("current");
    QTest::addColumn<float>("pointer");
    QTest::addColumn<float>("anchor");
    QTest::addColumn<float>("frame");
    QTest::addColumn<float>("picture");
    QTest::addColumn<std::optional<float>>("expected");
    // A picture 800 wide in a frame 556 wide: its left may lie between 556 - 800 = -244 and 0.
    QTest::newRow("inside the limits")
        << -100.f << 50.f << 80.f << 556.f << 800.f << std::optional<float>(-130.f);
    QTest::newRow("exactly at the far limit")
        << -200.f << 36.f << 80.f << 556.f << 800.f << std::optional<float>(-244.f);
    QTest::newRow("past the far limit stops at it")
        << -200.f << 35.f << 80.f << 556.f << 800.f << std::optional<float>(-244.f);
    QTest::newRow("one jump far past the far limit stops at it")
        << -10.f << -5000.f << 80.f << 556.f << 800.f << std::optional<float>(-244.f);
    QTest::newRow("at the far limit pulled further stays there")
        << -244.f << 10.f << 80.f << 556.f << 800.f << std::optional<float>(-244.f);
    QTest::newRow("past the near edge stops at 0")
        << -10.f << 100.f << 50.f << 556.f << 800.f << std::optional<float>(0.f);
    QTest::newRow("at 0 pulled further stays at 0")
        << 0.f << 90.f << 50.f << 556.f << 800.f << std::optional<float>(0.f);
    // -10.25 + 3.5 - 1 = -7.75. Positions stay fractional and are not rounded to whole pixels.
    QTest::newRow("fractional positions")
        << -10.25f << 3.5f << 1.f << 556.f << 800.f << std::optional<float>(-7.75f);
    QTest::newRow("fits the frame: never moves")
        << 150.f << 10.f << 90.f << 556.f << 256.f << std::optional<float>();
    QTest::newRow("as wide as the frame, moved left: stays at 0")
        << 0.f << 10.f << 20.f << 556.f << 556.f << std::optional<float>(0.f);
    QTest::newRow("narrower than the frame at 0, moved left")
        << 0.f << 10.f << 20.f << 556.f << 300.f << std::optional<float>();
}

void FrmFcmRulesTest::dragPosition() {
    QFETCH(float, current);
    QFETCH(float, pointer);
    QFETCH(float, anchor);
    QFETCH(float, frame);
    QFETCH(float, picture);
    QFETCH(std::optional<float>, expected);
    QCOMPARE(DragPosition(current, pointer, anchor, frame, picture), expected);
}

void FrmFcmRulesTest::onlyTheLeftButtonAloneDrags() {
    // The argument is a button mask. Only the mask 1 on its own starts a drag. Masks that include
    // that bit together with another, such as 3 and 5, are refused.
    QVERIFY(IsDragButton(1));
    QVERIFY(!IsDragButton(0));
    QVERIFY(!IsDragButton(2));
    QVERIFY(!IsDragButton(3)); // left and right together
    QVERIFY(!IsDragButton(5)); // left and middle
}

// Steps move along the fixed kZoomSteps list. From 1.0 the neighbours seen here are 2/3, 1.5 and
// 2.0, and three steps down pass 2/3 and 0.5 to 1/3. A zoom within about 1e-12 of a step counts as
// that step. A zoom between steps moves to the next step in the chosen direction, so 0.222 goes up
// to 0.25 or down to 0.2. A zoom outside 10 %..800 %, as fitting can give, moves only toward that
// range.
void FrmFcmRulesTest::steppedZoom_data() {
    QTest::addColumn<double>("zoom");
    QTest::addColumn<int>("steps");
    QTest::addColumn<double>("expected");
    QTest::newRow("100 % up") << 1.0 << 1 << 1.5;
    QTest::newRow("100 % down") << 1.0 << -1 << 2.0 / 3.0;
    QTest::newRow("two up") << 1.0 << 2 << 2.0;
    QTest::newRow("three down") << 1.0 << -3 << 1.0 / 3.0;
    QTest::newRow("no steps") << 1.5 << 0 << 1.5;
    QTest::newRow("a third reached by arithmetic, up") << 1.0 / 3.0 + 1e-12 << 1 << 0.5;
    QTest::newRow("a third reached by arithmetic, down") << 1.0 / 3.0 - 1e-12 << -1 << 0.25;
    QTest::newRow("between steps, up to the next") << 0.222 << 1 << 0.25;
    QTest::newRow("between steps, down to the next") << 0.222 << -1 << 0.2;
    QTest::newRow("800 % up stays") << 8.0 << 1 << 8.0;
    QTest::newRow("600 % three up stops at 800 %") << 6.0 << 3 << 8.0;
    QTest::newRow("10 % down stays") << 0.1 << -1 << 0.1;
    QTest::newRow("15 % five down stops at 10 %") << 0.15 << -5 << 0.1;
    QTest::newRow("below 10 % (fitted), up to 10 %") << 0.04 << 1 << 0.1;
    QTest::newRow("below 10 % (fitted), down stays") << 0.04 << -1 << 0.04;
    QTest::newRow("above 800 % (fitted), down to 800 %") << 33.4 << -1 << 8.0;
    QTest::newRow("above 800 % (fitted), up stays") << 33.4 << 1 << 33.4;
}

void FrmFcmRulesTest::steppedZoom() {
    QFETCH(double, zoom);
    QFETCH(int, steps);
    QFETCH(double, expected);
    QCOMPARE(SteppedZoom(zoom, steps), expected);
    // On every row, CanZoomIn must agree with whether one step up changes the zoom. The two
    // functions cannot drift apart.
    QCOMPARE(CanZoomIn(zoom), SteppedZoom(zoom, 1) != zoom);
}

void FrmFcmRulesTest::zoomStepsRunFrom10To800Percent() {
    // Walking up from the lowest step visits every step once, in order, and ends at 800 %.
    double zoom = 0.1;
    QList<double> visited{zoom};
    while (CanZoomIn(zoom)) {
        zoom = SteppedZoom(zoom, 1);
        visited.append(zoom);
    }
    // Matching the count of kZoomSteps proves that the walk up skipped no step and repeated none.
    QCOMPARE(visited.size(), static_cast<qsizetype>(kZoomSteps.size()));
    QCOMPARE(visited.first(), 0.1);
    QCOMPARE(visited.last(), 8.0);
    QVERIFY(visited.contains(1.0)); // the start state is a step
    QVERIFY(std::is_sorted(visited.begin(), visited.end()));
    QVERIFY(!CanZoomIn(8.0) && CanZoomOut(8.0));
    QVERIFY(CanZoomIn(0.1) && !CanZoomOut(0.1));
    // And back down, one step at a time, through the same steps.
    QList<double> down{zoom};
    while (CanZoomOut(zoom)) {
        zoom = SteppedZoom(zoom, -1);
        down.prepend(zoom);
    }
    // The walk down, prepended in order, must retrace exactly the list built on the way up.
    QCOMPARE(down, visited);
}

// FitZoom is the smaller of frame width / picture width and frame height / picture height, and is
// not clamped to the step range. For 4000 x 3000 that is min(0.139, 0.1113), so the height
// decides. For 14 x 10 it is min(39.7, 33.4) = 33.4. An empty picture gives 1.0.
void FrmFcmRulesTest::fitZoom_data() {
    QTest::addColumn<QSizeF>("picture");
    QTest::addColumn<double>("expected");
    // The frame is 556 x 334 throughout.
    QTest::newRow("photograph, height decides") << QSizeF(4000, 3000) << 334.0 / 3000.0;
    QTest::newRow("panorama, width decides") << QSizeF(5560, 1000) << 0.1;
    QTest::newRow("tiny picture grows past 800 %") << QSizeF(14, 10) << 33.4;
    QTest::newRow("built-in photograph") << QSizeF(256, 256) << 334.0 / 256.0;
    QTest::newRow("largest picture, below 10 %") << QSizeF(8192, 8192) << 334.0 / 8192.0;
    QTest::newRow("exactly the frame") << QSizeF(556, 334) << 1.0;
    QTest::newRow("no picture") << QSizeF(0, 0) << 1.0;
}

void FrmFcmRulesTest::fitZoom() {
    QFETCH(QSizeF, picture);
    QFETCH(double, expected);
    const QSizeF frame(556, 334);
    const double zoom = FitZoom(picture, frame);
    QCOMPARE(zoom, expected);
    if (!picture.isEmpty()) {
        // The whole picture shows, and one side fills the frame.
        const QSizeF shown = picture * zoom;
        // The 1e-9 allowance absorbs rounding in picture * zoom, which can land a hair past the
        // frame.
        QVERIFY(shown.width() <= frame.width() + 1e-9 && shown.height() <= frame.height() + 1e-9);
        QVERIFY(qFuzzyCompare(shown.width(), frame.width()) ||
                qFuzzyCompare(shown.height(), frame.height()));
    }
}

// The picture point under the anchor stays put: new left = anchor - (anchor - current) * after /
// before. The result is then clamped. A picture wider than the frame is kept between frame - after
// and 0. A narrower one is kept between 0 and frame - after, so it never sticks out. With before 0
// there is nothing to scale, and only the clamp applies: 600 is pulled to 556 - 50 = 506.
void FrmFcmRulesTest::zoomedPosition_data() {
    QTest::addColumn<float>("current");
    QTest::addColumn<float>("anchor");
    QTest::addColumn<float>("before");
    QTest::addColumn<float>("after");
    QTest::addColumn<float>("expected");
    // The frame is 556 wide throughout.
    QTest::newRow("large picture doubled about a point: the point stays")
        << -722.f << 200.f << 2000.f << 4000.f << -1644.f; // 200 - (200 + 722) * 2
    QTest::newRow("large picture halved about a point: the point stays")
        << -722.f << 200.f << 2000.f << 1000.f << -261.f; // 200 - 922 / 2
    QTest::newRow("would leave a gap on the left: 0")
        << -100.f << 500.f << 2000.f << 1000.f << 0.f; // 500 - 600 / 2 = 200 > 0
    QTest::newRow("would leave a gap on the right: far limit")
        << -1400.f << 500.f << 2000.f << 1000.f << -444.f; // 500 - 950 = -450 < 556 - 1000 = -444
    QTest::newRow("shrunk to fit the frame: lies wholly inside")
        << -722.f << 100.f << 2000.f << 200.f << 17.8f; // 100 - 822 / 10
    QTest::newRow("shrunk, would stick out left: at 0")
        << -722.f << 0.f << 2000.f << 200.f << 0.f; // 0 - 722 / 10 < 0
    QTest::newRow("shrunk, would stick out right: at frame - size")
        << -100.f << 556.f << 2000.f << 200.f << 356.f; // 556 - 656 / 10 = 490.4 > 356
    QTest::newRow("small picture doubled about its middle")
        << 144.f << 272.f << 256.f << 512.f << 16.f; // 272 - 128 * 2
    QTest::newRow("and back: the start position again") << 16.f << 272.f << 512.f << 256.f << 144.f;
    QTest::newRow("nothing shown before: clamped only") << 600.f << 100.f << 0.f << 50.f << 506.f;
}

void FrmFcmRulesTest::zoomedPosition() {
    QFETCH(float, current);
    QFETCH(float, anchor);
    QFETCH(float, before);
    QFETCH(float, after);
    QFETCH(float, expected);
    // The frame width of 556 is fixed here and matches the limits worked out in the row comments.
    QCOMPARE(ZoomedPosition(current, anchor, before, after, 556.f), expected);
}

// The validity shows five decimals, rounded, so 0.123456 becomes 0.12346, with the sign kept. The
// time caption takes an unsigned 32-bit count up to 4294967295 without overflow.
void FrmFcmRulesTest::captions() {
    const QLocale c = QLocale::c();
    QCOMPARE(ValidityCaption(0.5, c), QStringLiteral("聚类有效性 0.50000"));
    QCOMPARE(ValidityCaption(0.123456, c), QStringLiteral("聚类有效性 0.12346"));
    QCOMPARE(ValidityCaption(1.0, c), QStringLiteral("聚类有效性 1.00000"));
    QCOMPARE(ValidityCaption(-0.25, c), QStringLiteral("聚类有效性 -0.25000"));
    QCOMPARE(ValidityCaption(0.0, c), QStringLiteral("聚类有效性 0.00000"));
    QCOMPARE(TimeCaption(1234), QStringLiteral("共用时1234毫秒!"));
    QCOMPARE(TimeCaption(0), QStringLiteral("共用时0毫秒!"));
    QCOMPARE(TimeCaption(4294967295u), QStringLiteral("共用时4294967295毫秒!"));
    QCOMPARE(LayerFilesLine(4, QStringLiteral("/path/to/folder")),
             QStringLiteral("图层文件 4 个: /path/to/folder"));
    QCOMPARE(LayerFilesLine(128, QStringLiteral("C:\\图像")),
             QStringLiteral("图层文件 128 个: C:\\图像"));
}

// Only the decimal separator follows the locale passed in. The caption's fixed text and the five
// decimals stay the same.
void FrmFcmRulesTest::validityFollowsLocale() {
    QCOMPARE(ValidityCaption(0.5, QLocale(QLocale::German, QLocale::Germany)),
             QStringLiteral("聚类有效性 0,50000"));
    QCOMPARE(ValidityCaption(0.5, QLocale(QLocale::Chinese, QLocale::China)),
             QStringLiteral("聚类有效性 0.50000"));
}

void FrmFcmRulesTest::elapsedTicksWrap() {
    QCOMPARE(ElapsedTicks(1000u, 2234u), 1234u);
    // The difference is taken modulo 2^32: 0x100 ticks bring 0xFFFFFF00 to zero, and 0x10 more
    // give 0x110.
    QCOMPARE(ElapsedTicks(0xFFFFFF00u, 0x10u), 0x110u); // the counter wrapped during the run
    QCOMPARE(ElapsedTicks(5u, 5u), 0u);
}

void FrmFcmRulesTest::fileFilters() {
    // The filter is rewritten in Qt's form, with groups separated by ";;" and each written as a
    // name followed by its patterns in parentheses. An empty filter gives an empty string.
    QCOMPARE(QtFileFilter(kOpenFilter),
             QStringLiteral("All Supported Images (*.bmp *.jpg *.jpeg *.gif *.png *.tif *.tiff "
                            "*.webp);;BMP Images (*.bmp);;JPG Images (*.jpg *.jpeg);;Gif Images "
                            "(*.gif);;PNG Images (*.png);;TIFF Images (*.tif *.tiff);;WebP Images "
                            "(*.webp)"));
    QCOMPARE(QtFileFilter(kSaveFilter), QStringLiteral("Bmp Files (*.bmp)"));
    QCOMPARE(QtFileFilter(QString()), QString());
}

// The result is the first URL that is a local file with a non-empty path. Web addresses and a bare
// "file:" URL are skipped, and with no such URL the result is an empty string.
void FrmFcmRulesTest::droppedFilePath_data() {
    QTest::addColumn<QList<QUrl>>("urls");
    QTest::addColumn<QString>("path");
    const QUrl a = QUrl::fromLocalFile(QStringLiteral("/pictures/a.bmp"));
    const QUrl b = QUrl::fromLocalFile(QStringLiteral("/pictures/图片 b.jpg"));
    const QUrl web(QStringLiteral("https://example.com/c.gif"));
    QTest::newRow("none") << QList<QUrl>{} << QString();
    QTest::newRow("one") << QList<QUrl>{b} << QStringLiteral("/pictures/图片 b.jpg");
    QTest::newRow("several: the first") << QList<QUrl>{a, b} << QStringLiteral("/pictures/a.bmp");
    QTest::newRow("a web address is no file") << QList<QUrl>{web} << QString();
    QTest::newRow("the first file after a web address")
        << QList<QUrl>{web, b, a} << QStringLiteral("/pictures/图片 b.jpg");
    QTest::newRow("an empty file URL")
        << QList<QUrl>{QUrl(QStringLiteral("file:")), a} << QStringLiteral("/pictures/a.bmp");
}

void FrmFcmRulesTest::droppedFilePath() {
    QFETCH(QList<QUrl>, urls);
    QFETCH(QString, path);
    QCOMPARE(DroppedFilePath(urls), path);
}

// A QCoreApplication is enough here because these rules create no widgets.
QTEST_GUILESS_MAIN(FrmFcmRulesTest)
#include "frm_fcm_rules_test.moc"
