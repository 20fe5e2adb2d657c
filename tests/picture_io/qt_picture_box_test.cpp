// The picture box: holds a picture, sizes itself to it, shows and saves its persistent image,
// and keeps that image apart from every picture object.

#include "picture_fixtures.h"
#include "qt_picture_box.h"

#include <QSignalSpy>
#include <QtTest>
#include <limits>

namespace {

PixelBuffer Pattern(int width, int height, std::uint8_t seed) {
    return MakePixels(width, height, [seed](int x, int y) {
        return Rgb{static_cast<std::uint8_t>(seed + x * 31), static_cast<std::uint8_t>(y * 57),
                   static_cast<std::uint8_t>(seed ^ (x * y))};
    });
}

QtPicture PictureOf(const PixelBuffer& pixels) { return QtPicture(ImageFromPixels(pixels)); }

QRgb At(const PixelBuffer& pixels, int x, int y) {
    const std::uint8_t* p = pixels.Pixel(static_cast<std::size_t>(y) * pixels.width + x);
    return qRgb(p[2], p[1], p[0]);
}

} // namespace

class QtPictureBoxTest : public QObject {
    Q_OBJECT

  private slots:
    void setPictureSizesTheBoxAndDrawsTheImage();
    void withoutAutoSizeThePictureIsDrawnIntoTheBox();
    void showPixelsChangesOnlyThePersistentImage();
    void imageToPictureIsIndependent();
    void setSizeRoundsHalfToEvenAndKeepsTheTopLeft_data();
    void setSizeRoundsHalfToEvenAndKeepsTheTopLeft();
    void theBoxShowsItsPersistentImage();
    void mouseEventsCarryButtonShiftAndPosition();
    void zoomSizesTheWidgetNotTheBox_data();
    void zoomSizesTheWidgetNotTheBox();
    void enlargedPixelsShowAsBlocks();
    void reducedPictureIsAreaAveraged();
    void sizingWhileZoomed();
};

void QtPictureBoxTest::setPictureSizesTheBoxAndDrawsTheImage() {
    QtPictureBox box;
    box.resize(50, 60);
    const PixelBuffer pixels = Pattern(7, 3, 10);
    box.SetPicture(PictureOf(pixels));
    QCOMPARE(box.size(), QSize(7, 3));
    QVERIFY(box.HasPicture());
    QVERIFY(box.ImagePixels() == pixels);
    QVERIFY(box.HeldPicture().ReadPixels() == pixels);

    box.SetPicture(QtPicture());
    QVERIFY(!box.HasPicture());
}

void QtPictureBoxTest::withoutAutoSizeThePictureIsDrawnIntoTheBox() {
    QtPictureBox box;
    box.setAutoSize(false);
    box.setBackColor(QColor(1, 2, 3));
    box.resize(4, 4);
    const PixelBuffer pixels = Pattern(2, 3, 99);
    box.SetPicture(PictureOf(pixels));
    QCOMPARE(box.size(), QSize(4, 4));
    const QImage& image = box.Image();
    QCOMPARE(image.size(), QSize(4, 4));
    QCOMPARE(image.pixel(1, 2), At(pixels, 1, 2));
    QCOMPARE(image.pixel(3, 0), qRgb(1, 2, 3));
    QCOMPARE(image.pixel(0, 3), qRgb(1, 2, 3));
}

void QtPictureBoxTest::showPixelsChangesOnlyThePersistentImage() {
    // Reset relies on this: a run paints the box, never the picture it holds.
    QtPictureBox box;
    const PixelBuffer source = Pattern(5, 4, 1);
    const QtPicture picture = PictureOf(source);
    box.SetPicture(picture);
    const int refreshes = box.RefreshCount();

    PixelBuffer painted = Pattern(5, 4, 200);
    painted.Pixel(0)[3] = 0x77; // the fourth byte reads back as 0
    box.ShowPixels(painted);
    painted.Pixel(0)[3] = 0;
    QCOMPARE(box.RefreshCount(), refreshes + 1);
    QVERIFY(box.ImagePixels() == painted);
    QVERIFY(box.HeldPicture().ReadPixels() == source);
    QVERIFY(picture.ReadPixels() == source);

    // A buffer of another size becomes the image as it is.
    const PixelBuffer wide = Pattern(9, 1, 5);
    box.ShowPixels(wide);
    QVERIFY(box.ImagePixels() == wide);
}

void QtPictureBoxTest::imageToPictureIsIndependent() {
    QtPictureBox box;
    box.SetPicture(PictureOf(Pattern(3, 3, 7)));
    const PixelBuffer result = Pattern(3, 3, 70);
    box.ShowPixels(result);
    const QtPicture copy = box.ImageToPicture();
    QVERIFY(copy.ReadPixels() == result);
    box.ShowPixels(Pattern(3, 3, 140));
    box.SetSize(1.0f, 1.0f);
    QVERIFY(copy.ReadPixels() == result);
}

void QtPictureBoxTest::setSizeRoundsHalfToEvenAndKeepsTheTopLeft_data() {
    QTest::addColumn<float>("width");
    QTest::addColumn<float>("height");
    QTest::addColumn<QSize>("size");
    QTest::newRow("whole") << 6.0f << 2.0f << QSize(6, 2);
    QTest::newRow("halves to even") << 2.5f << 3.5f << QSize(2, 4);
    QTest::newRow("near") << 4.49f << 1.51f << QSize(4, 2);
    QTest::newRow("zero") << 0.0f << 3.0f << QSize(0, 3);
    QTest::newRow("negative") << -5.0f << 3.0f << QSize(0, 3);
}

void QtPictureBoxTest::setSizeRoundsHalfToEvenAndKeepsTheTopLeft() {
    QFETCH(float, width);
    QFETCH(float, height);
    QFETCH(QSize, size);
    QtPictureBox box;
    box.setBackColor(QColor(9, 8, 7));
    const PixelBuffer pixels = Pattern(4, 3, 33);
    box.ShowPixels(pixels);
    box.SetSize(width, height);
    QCOMPARE(box.size(), size);
    const PixelBuffer image = box.ImagePixels();
    if (size.isEmpty()) {
        QVERIFY(image.bytes.empty()); // a box without area holds no image
        return;
    }
    QCOMPARE(QSize(image.width, image.height), size);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            const QRgb expected = (x < 4 && y < 3) ? At(pixels, x, y) : qRgb(9, 8, 7);
            QCOMPARE(At(image, x, y), expected);
        }
    }
}

void QtPictureBoxTest::theBoxShowsItsPersistentImage() {
    QWidget window;
    window.resize(40, 40);
    auto* box = new QtPictureBox(&window);
    box->move(3, 4);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    box->SetPicture(PictureOf(Pattern(6, 5, 1)));
    const PixelBuffer painted = Pattern(6, 5, 123);
    box->ShowPixels(painted);
    const QImage shown = box->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shown.size(), QSize(6, 5));
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 6; ++x) {
            QCOMPARE(shown.pixel(x, y), At(painted, x, y));
        }
    }
}

void QtPictureBoxTest::mouseEventsCarryButtonShiftAndPosition() {
    QtPictureBox box;
    box.SetPicture(PictureOf(Pattern(20, 20, 0)));
    QSignalSpy down(&box, &QtPictureBox::MouseDown);
    QSignalSpy move(&box, &QtPictureBox::MouseMove);
    QSignalSpy up(&box, &QtPictureBox::MouseUp);

    // Right held, then left pressed with Shift: the press names the left button alone.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(3, 4), QPointF(3, 4), Qt::LeftButton,
                      Qt::LeftButton | Qt::RightButton, Qt::ShiftModifier);
    QApplication::sendEvent(&box, &press);
    QMouseEvent drag(QEvent::MouseMove, QPointF(7.5, 2), QPointF(7.5, 2), Qt::NoButton,
                     Qt::LeftButton | Qt::RightButton, Qt::ControlModifier | Qt::AltModifier);
    QApplication::sendEvent(&box, &drag);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(8, 9), QPointF(8, 9), Qt::LeftButton,
                        Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(&box, &release);

    QCOMPARE(down.count(), 1);
    QCOMPARE(down[0], (QVariantList{1, 1, 3.0f, 4.0f}));
    QCOMPARE(move.count(), 1);
    QCOMPARE(move[0], (QVariantList{3, 6, 7.5f, 2.0f})); // move: every button held
    QCOMPARE(up.count(), 1);
    QCOMPARE(up[0], (QVariantList{1, 0, 8.0f, 9.0f}));
}

void QtPictureBoxTest::zoomSizesTheWidgetNotTheBox_data() {
    QTest::addColumn<double>("zoom");
    QTest::addColumn<QSize>("shown");
    // A 30 x 20 picture.
    QTest::newRow("100 %") << 1.0 << QSize(30, 20);
    QTest::newRow("200 %") << 2.0 << QSize(60, 40);
    QTest::newRow("50 %") << 0.5 << QSize(15, 10);
    QTest::newRow("a third, rounded") << 1.0 / 3.0 << QSize(10, 7);
    QTest::newRow("15 %") << 0.15 << QSize(4, 3); // 4.5 rounds to even, 3
    QTest::newRow("1 %: at least a pixel") << 0.01 << QSize(1, 1);
}

void QtPictureBoxTest::zoomSizesTheWidgetNotTheBox() {
    QFETCH(double, zoom);
    QFETCH(QSize, shown);
    QtPictureBox box;
    const PixelBuffer pixels = Pattern(30, 20, 4);
    box.SetPicture(PictureOf(pixels));
    const int refreshes = box.RefreshCount();
    box.setZoom(zoom);
    QCOMPARE(box.Zoom(), zoom);
    QCOMPARE(box.size(), shown);
    QCOMPARE(box.BoxSize(), QSize(30, 20));
    // The image and what is read from it keep every pixel.
    QVERIFY(box.ImagePixels() == pixels);
    QCOMPARE(box.ImageToPicture().Width(), 30);
    QCOMPARE(box.RefreshCount(), refreshes); // only the look changed
    box.setZoom(1.0);
    QCOMPARE(box.size(), QSize(30, 20));
    // Not a zoom: ignored.
    for (double refused : {0.0, -2.0, std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN()}) {
        box.setZoom(refused);
        QCOMPARE(box.Zoom(), 1.0);
    }
}

void QtPictureBoxTest::enlargedPixelsShowAsBlocks() {
    QtPictureBox box;
    const PixelBuffer pixels = Pattern(5, 4, 60);
    box.SetPicture(PictureOf(pixels));
    box.setZoom(3.0);
    const QImage shown = box.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shown.size(), QSize(15, 12));
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 15; ++x) {
            QCOMPARE(shown.pixel(x, y), At(pixels, x / 3, y / 3));
        }
    }
    // A part repainted alone shows the same as the whole.
    const QImage part = box.grab(QRect(4, 5, 7, 4)).toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(part, shown.copy(4, 5, 7, 4));
}

void QtPictureBoxTest::reducedPictureIsAreaAveraged() {
    // Columns of black and white, one pixel each: at 50 % every shown pixel covers one of each,
    // so it is grey. Sampling would show all black or all white.
    const PixelBuffer stripes = MakePixels(40, 10, [](int x, int) {
        const std::uint8_t level = x % 2 == 0 ? 0 : 255;
        return Rgb{level, level, level};
    });
    QtPictureBox box;
    box.SetPicture(PictureOf(stripes));
    box.setZoom(0.5);
    const QImage shown = box.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shown.size(), QSize(20, 5));
    for (int x = 1; x < 19; ++x) {
        const int level = qRed(shown.pixel(x, 2));
        QVERIFY2(level > 100 && level < 155, qPrintable(QString::number(level)));
    }
    QVERIFY(box.ImagePixels() == stripes);
}

void QtPictureBoxTest::sizingWhileZoomed() {
    QtPictureBox box;
    box.setBackColor(QColor(9, 8, 7));
    box.SetPicture(PictureOf(Pattern(10, 6, 2)));
    box.setZoom(2.0);
    // The engine sizes the box in image pixels; the widget follows at the zoom.
    box.SetSize(7.0f, 3.0f);
    QCOMPARE(box.BoxSize(), QSize(7, 3));
    QCOMPARE(box.size(), QSize(14, 6));
    QCOMPARE(box.ImagePixels().width, 7);
    // A new picture takes its own size, shown at the zoom.
    const PixelBuffer other = Pattern(4, 9, 8);
    box.SetPicture(PictureOf(other));
    QCOMPARE(box.BoxSize(), QSize(4, 9));
    QCOMPARE(box.size(), QSize(8, 18));
    QVERIFY(box.ImagePixels() == other);
    // Without AutoSize the picture is drawn into the box's own size, not the shown one.
    box.setAutoSize(false);
    box.SetPicture(PictureOf(Pattern(2, 2, 1)));
    QCOMPARE(box.Image().size(), QSize(4, 9));
    QCOMPARE(box.size(), QSize(8, 18));
    // An image shown as it is shares its pixels and keeps the box's size.
    const QImage image = ImageFromPixels(other);
    box.ShowImage(image);
    QCOMPARE(box.Image().constBits(), image.constBits());
    QCOMPARE(box.size(), QSize(8, 18));
}

QTEST_MAIN(QtPictureBoxTest)
#include "qt_picture_box_test.moc"
