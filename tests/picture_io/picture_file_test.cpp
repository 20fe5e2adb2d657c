// Saving pictures: BMP layout and round trip, PNG by name, and saves that fail leave the folder
// exactly as it was (no half-written file, no temporary file, the old file intact).

#include "file_layer_folder.h"
#include "in_child.h"
#include "picture_file.h"
#include "picture_fixtures.h"
#include "picture_loader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Channel values wrap through the uint8_t casts: at x = 7, y = 0 the first channel is 280, stored
// as 24; the fourth byte is set to 0x5A so a comparison would catch a file that kept it.
PixelBuffer Colourful(int width, int height) {
    PixelBuffer pixels = MakePixels(width, height, [](int x, int y) {
        return Rgb{static_cast<std::uint8_t>(x * 40 + y), static_cast<std::uint8_t>(y * 70 + 3),
                   static_cast<std::uint8_t>(x * y * 13 + 200)};
    });
    for (std::size_t k = 0; k < pixels.PixelCount(); ++k) {
        pixels.Pixel(k)[3] = 0x5A; // no file keeps the fourth byte
    }
    return pixels;
}

// Zeroes every fourth byte in its own copy of the buffer, giving the form a reloaded picture is
// compared against.
PixelBuffer WithoutFourthBytes(PixelBuffer pixels) {
    for (std::size_t k = 0; k < pixels.PixelCount(); ++k) {
        pixels.Pixel(k)[3] = 0;
    }
    return pixels;
}

// Gives an empty array when the file cannot be opened, so a missing file reads like an empty one.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A failed QVERIFY or QCOMPARE here returns from this helper only; the failure is recorded but the
// calling test keeps running.
void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Little-endian: the byte at pos + 3 ends up most significant, so the bytes 36 00 00 00 give 54.
std::uint32_t At32(const QByteArray& bytes, int pos) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) {
        value = value << 8 | static_cast<std::uint8_t>(bytes[pos + i]);
    }
    return value;
}

// Hidden entries are included so a leftover temporary file starting with a dot would show, and
// sorting by name keeps listings comparable.
QStringList Entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

// The message of the runtime_error `save` throws; empty when it throws none.
QString SaveError(const std::function<void()>& save) {
    // Only std::runtime_error is caught; any other exception passes on and fails the test.
    try {
        save();
    } catch (const std::runtime_error& error) {
        return QString::fromUtf8(error.what());
    }
    return QString();
}

} // namespace

class PictureFileTest : public QObject {
    Q_OBJECT

  private slots:
    void bmpLayoutAndRoundTrip_data();
    void bmpLayoutAndRoundTrip();
    void saveReplacesAnExistingFile();
    void failedSaveLeavesTheFolderAsItWas_data();
    void failedSaveLeavesTheFolderAsItWas();
    void readOnlyFileIsNotReplaced();
    void writeFailingMidwayLeavesNoTrace_data();
    void writeFailingMidwayLeavesNoTrace();
    void formatFollowsTheName_data();
    void formatFollowsTheName();
    void layerFolderWritesNamedLayers();
    void programFolderHoldsTheProgram();
    void greyPngStreamDecodesToItsRows_data();
    void greyPngStreamDecodesToItsRows();
    void atomicWritersPlaceOnlyWhenAsked();
};

void PictureFileTest::bmpLayoutAndRoundTrip_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    // Widths 1 to 4 need 1, 2, 3 and 0 bytes of row padding.
    for (const auto& [w, h] : {std::pair{1, 1}, {2, 3}, {3, 2}, {4, 4}, {5, 7}, {33, 1}}) {
        QTest::addRow("%d x %d", w, h) << w << h;
    }
}

void PictureFileTest::bmpLayoutAndRoundTrip() {
    QFETCH(int, width);
    QFETCH(int, height);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("out.bmp"));
    const PixelBuffer pixels = Colourful(width, height);
    SaveBmpFile(pixels, path);

    const QByteArray bytes = ReadAll(path);
    // Each row holds 3 bytes per pixel, rounded up to a multiple of 4: width 5 gives 15 bytes, and
    // (15 + 3) / 4 * 4 = 16.
    const std::uint32_t stride = (static_cast<std::uint32_t>(width) * 3 + 3) / 4 * 4;
    QCOMPARE(bytes.left(2), QByteArray("BM"));
    // The file size sits at offset 2, the pixel data offset (54) at 10, the info header size (40)
    // at 14, then width at 18 and height at 22.
    QCOMPARE(At32(bytes, 2), static_cast<std::uint32_t>(bytes.size()));
    QCOMPARE(At32(bytes, 10), 54u);
    QCOMPARE(At32(bytes, 14), 40u);
    QCOMPARE(At32(bytes, 18), static_cast<std::uint32_t>(width));
    QCOMPARE(At32(bytes, 22), static_cast<std::uint32_t>(height)); // bottom row first
    // One 32-bit read covers two 16-bit fields: 1 plane in the low half and 24 bits per pixel in
    // the high half.
    QCOMPARE(At32(bytes, 26), 1u | 24u << 16);                     // planes, bits per pixel
    QCOMPARE(At32(bytes, 30), 0u);                                 // uncompressed
    // The image size field is stride × height: for 5 × 7 that is 16 × 7 = 112, making the file 54
    // + 112 = 166 bytes.
    QCOMPARE(At32(bytes, 34), stride * static_cast<std::uint32_t>(height));
    QCOMPARE(bytes.size(), 54 + static_cast<int>(stride) * height);
    // The first stored pixel is the bottom-left one, blue first.
    const std::uint8_t* bottomLeft = pixels.Pixel(static_cast<std::size_t>(height - 1) * width);
    QCOMPARE(static_cast<std::uint8_t>(bytes[54]), bottomLeft[0]);
    QCOMPARE(static_cast<std::uint8_t>(bytes[56]), bottomLeft[2]);

    const PictureLoadResult loaded = LoadPictureFile(path);
    QVERIFY2(loaded.picture, qPrintable(loaded.error));
    // The reload is compared with the fourth bytes zeroed, since the file never stores them.
    QVERIFY(loaded.picture->ReadPixels() == WithoutFourthBytes(pixels));
}

void PictureFileTest::saveReplacesAnExistingFile() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("result.bmp"));
    SaveBmpFile(Colourful(9, 9), path);
    const PixelBuffer second = Colourful(3, 5);
    // The second picture is smaller than the first and replaces it, leaving one entry in the
    // folder and the second picture's pixels.
    SaveBmpFile(second, path);
    QCOMPARE(Entries(folder.path()), QStringList{QStringLiteral("result.bmp")});
    QVERIFY(LoadPictureFile(path).picture->ReadPixels() == WithoutFourthBytes(second));
}

void PictureFileTest::failedSaveLeavesTheFolderAsItWas_data() {
    // Relative to a folder holding the file "file" and the folders "sub" and "sub.png"; each
    // name is tried as it is (BMP) and with ".png" appended.
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("emptyPicture");
    QTest::addColumn<QString>("reason");
    // "Not a directory" and "No such file or directory" are the system's texts for those errors;
    // "is a folder" and "no picture to save" are the saver's own wording.
    QTest::newRow("parent is a file") << "file/out.bmp" << false << "Not a directory";
    QTest::newRow("missing folder") << "missing/out.bmp" << false << "No such file or directory";
    // Both "sub" and "sub.png" exist as folders, so the BMP and the PNG attempt each hit a folder.
    QTest::newRow("target is a folder") << "sub" << false << "is a folder";
    QTest::newRow("nothing to save") << "out.bmp" << true << "no picture to save";
    QTest::newRow("nothing to save over a file") << "file" << true << "no picture to save";
}

void PictureFileTest::failedSaveLeavesTheFolderAsItWas() {
    QFETCH(QString, name);
    QFETCH(bool, emptyPicture);
    QFETCH(QString, reason);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    WriteAll(folder.filePath(QStringLiteral("file")), "precious");
    QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("sub")));
    QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("sub.png")));
    const QStringList before = Entries(folder.path());

    const QString path = folder.filePath(name);
    // A default PixelBuffer is the empty picture the "nothing to save" rows need.
    const PixelBuffer pixels = emptyPicture ? PixelBuffer() : Colourful(4, 4);
    for (const bool png : {false, true}) {
        const QString target = png ? path + QStringLiteral(".png") : path;
        const QString error = SaveError([&] { SavePictureFile(pixels, target); });
        // Each message must begin with "target: ", have more text after it and contain the row's
        // reason.
        QVERIFY2(error.startsWith(target + QStringLiteral(": ")), qPrintable(error));
        QVERIFY2(error.size() > target.size() + 2, qPrintable(error));
        QVERIFY2(error.contains(reason), qPrintable(error));
    }
    // After both attempts the listing, the emptiness of both folders and the content of "file" are
    // checked against what they were before.
    QCOMPARE(Entries(folder.path()), before);
    QCOMPARE(Entries(folder.filePath(QStringLiteral("sub"))), QStringList());
    QCOMPARE(Entries(folder.filePath(QStringLiteral("sub.png"))), QStringList());
    QCOMPARE(ReadAll(folder.filePath(QStringLiteral("file"))), QByteArray("precious"));
}

void PictureFileTest::readOnlyFileIsNotReplaced() {
    // Root may write anything, so the attempt runs in a child that gives up root first.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // The folder is opened to every user so the unprivileged child may create files in it; what
    // must stop the save is the file's own 0444 mode.
    QVERIFY(::chmod(QFile::encodeName(folder.path()).constData(), 0777) == 0);
    const QString path = folder.filePath(QStringLiteral("kept.bmp"));
    WriteAll(path, "read-only");
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0444) == 0);

    // The lambda is true only when the save threw a message starting with the path; the test
    // expects InChild to give 0.
    const int result = InChild([&] {
        // The group is changed before the user, since a process that is no longer root cannot
        // change its group.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
            return false;
        }
        const QString error = SaveError([&] { SaveBmpFile(Colourful(2, 2), path); });
        return error.startsWith(path + QStringLiteral(": "));
    });
    QCOMPARE(result, 0);
    // Content and listing unchanged show that the old file was kept and no temporary file was left
    // behind.
    QCOMPARE(ReadAll(path), QByteArray("read-only"));
    QCOMPARE(Entries(folder.path()), QStringList{QStringLiteral("kept.bmp")});
}

void PictureFileTest::writeFailingMidwayLeavesNoTrace_data() {
    QTest::addColumn<int>("side");
    QTest::newRow("larger than the write buffer") << 100;
    // 40 × 40 has a stride of 120, so 54 + 4800 = 4854 bytes, over the 4096-byte limit, but small
    // enough to fail only when flushed; 100 × 100 makes 30054 bytes.
    QTest::newRow("within the write buffer") << 40; // fails only when flushed
}

void PictureFileTest::writeFailingMidwayLeavesNoTrace() {
    // A file size limit makes the write fail part of the way through, as a full disk would.
    QFETCH(int, side);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("result.bmp"));
    WriteAll(path, "earlier result");
    const int result = InChild([&] {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
            return false;
        }
        const QString error = SaveError([&] { SaveBmpFile(Colourful(side, side), path); });
        return error.startsWith(path + QStringLiteral(": "));
    });
    QCOMPARE(result, 0);
    QCOMPARE(ReadAll(path), QByteArray("earlier result"));
    QCOMPARE(Entries(folder.path()), QStringList{QStringLiteral("result.bmp")});
}

void PictureFileTest::formatFollowsTheName_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("magic");
    // The extension is matched regardless of case; anything else, ".png.txt" or no extension,
    // gives BMP. "\x89PNG" is the start of the PNG signature.
    QTest::newRow("png") << "a.png" << QByteArray("\x89PNG");
    QTest::newRow("PNG") << "b.PNG" << QByteArray("\x89PNG");
    QTest::newRow("bmp") << "c.bmp" << QByteArray("BM");
    QTest::newRow("other") << "d.png.txt" << QByteArray("BM");
    QTest::newRow("none") << "e" << QByteArray("BM");
}

void PictureFileTest::formatFollowsTheName() {
    QFETCH(QString, name);
    QFETCH(QByteArray, magic);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(name);
    const PixelBuffer pixels = Colourful(6, 3);
    SavePictureFile(pixels, path);
    QVERIFY(ReadAll(path).startsWith(magic));
    // Loading with QImage checks that the file also reads in Qt; only the low 24 bits are
    // compared, leaving alpha out.
    const QImage image(path);
    QCOMPARE(image.size(), QSize(6, 3));
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 6; ++x) {
            const std::uint8_t* p = pixels.Pixel(static_cast<std::size_t>(y) * 6 + x);
            QCOMPARE(image.pixel(x, y) & 0xFFFFFF, qRgb(p[2], p[1], p[0]) & 0xFFFFFF);
        }
    }
}

void PictureFileTest::layerFolderWritesNamedLayers() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    MemoryPictureBox box;
    const PixelBuffer layer = Colourful(5, 2);
    box.ShowPixels(layer);
    FileLayerFolder layers(folder.path());
    // SaveLayer writes the pixels the box shows under the given name inside the folder.
    layers.SaveLayer(box, "4711.BMP");
    const PictureLoadResult loaded = LoadPictureFile(folder.filePath(QStringLiteral("4711.BMP")));
    QVERIFY2(loaded.picture, qPrintable(loaded.error));
    QVERIFY(loaded.picture->ReadPixels() == WithoutFourthBytes(layer));

    // A folder that does not exist makes SaveLayer throw, naming the full path of the layer file,
    // and nothing is created, not even "gone".
    FileLayerFolder vanished(folder.filePath(QStringLiteral("gone")));
    const QString error = SaveError([&] { vanished.SaveLayer(box, "12.BMP"); });
    QVERIFY2(error.startsWith(folder.filePath(QStringLiteral("gone/12.BMP: "))), qPrintable(error));
    QCOMPARE(Entries(folder.path()), QStringList{QStringLiteral("4711.BMP")});
}

void PictureFileTest::programFolderHoldsTheProgram() {
    // ProgramFolder must be absolute and hold the running test program itself.
    const QString folder = ProgramFolder();
    QVERIFY(QDir::isAbsolutePath(folder));
    QVERIFY(QFile::exists(folder + QStringLiteral("/picture_file_test")));
}

void PictureFileTest::greyPngStreamDecodesToItsRows_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("rowsPerCall");
    QTest::newRow("one pixel") << 1 << 1 << 1;
    QTest::newRow("one stored block") << 31 << 19 << 19;
    // 255,001 row bytes: a stored block ends inside a row, rows come three and four at a time.
    QTest::newRow("several blocks") << 1000 << 255 << 4;
    // Over a megabyte: several image data chunks of a quarter megabyte.
    QTest::newRow("several chunks") << 1501 << 900 << 97;
}

// What a decoder reads back is every byte given, whatever the split into blocks, chunks and
// calls.
void PictureFileTest::greyPngStreamDecodesToItsRows() {
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, rowsPerCall);
    std::vector<std::uint8_t> grey(static_cast<std::size_t>(width) * height);
    for (std::size_t k = 0; k < grey.size(); ++k) {
        // A byte pattern that varies along and across rows, so a row written in the wrong place or
        // shifted would not match.
        grey[k] = static_cast<std::uint8_t>((k * 37 + k / 7) % 256);
    }
    QByteArray file;
    GreyPngStream stream(width, height, [&](const char* data, std::size_t size) {
        // Each piece given to the sink is at most a quarter-megabyte chunk plus 12 bytes, the
        // length, type and CRC fields of a PNG chunk.
        QVERIFY(size <= (std::size_t{1} << 18) + 12);
        file.append(data, static_cast<qsizetype>(size));
    });
    // Rows are fed in groups of rowsPerCall and the last group is shorter: height 255 in fours
    // gives 63 groups of 4 and one of 3.
    for (int y = 0; y < height; y += rowsPerCall) {
        const int rows = std::min(rowsPerCall, height - y);
        stream.AddRows(grey.data() + static_cast<std::size_t>(y) * width,
                       static_cast<std::size_t>(rows));
    }
    // Finish is called only after the last row; AddRows after it and Finish before it are the
    // refused cases below.
    stream.Finish();
    QImage image;
    QVERIFY(image.loadFromData(file, "PNG"));
    QCOMPARE(image.format(), QImage::Format_Grayscale8);
    QCOMPARE(image.size(), QSize(width, height));
    for (int y = 0; y < height; ++y) {
        QVERIFY(std::memcmp(image.constScanLine(y),
                            grey.data() + static_cast<std::size_t>(y) * width,
                            static_cast<std::size_t>(width)) == 0);
    }
    // A row too many is refused; so is an end before the last row.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, stream.AddRows(grey.data(), 1));
    GreyPngStream cut(width, height, [](const char*, std::size_t) {});
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, cut.Finish());
}

// Several files open at once: none takes its name before Place, and one destroyed unplaced
// leaves nothing behind.
void PictureFileTest::atomicWritersPlaceOnlyWhenAsked() {
    QTemporaryDir folder;
    const std::string a = folder.filePath("a.png").toStdString();
    const std::string b = folder.filePath("b.png").toStdString();
    {
        // Two writers are open at once and each writes into its own temporary file until it is
        // placed.
        AtomicFileWriter first(a);
        AtomicFileWriter second(b);
        first.Write("first", 5);
        second.Write("second", 6);
        first.Finish();
        second.Finish();
        // The two files here are the temporaries; neither target name exists yet.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 2); // temporary
        QVERIFY(!QFile::exists(folder.filePath("a.png")));
        // Only the first writer is placed; the second leaves the block unplaced, and afterwards
        // the folder holds "a.png" alone.
        first.Place();
    }
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("a.png")});
    QFile placed(folder.filePath("a.png"));
    QVERIFY(placed.open(QIODevice::ReadOnly));
    QCOMPARE(placed.readAll(), QByteArray("first"));
}

// A core application without widgets is enough here, since pictures are saved and read through
// QImage alone.
QTEST_GUILESS_MAIN(PictureFileTest)
#include "picture_file_test.moc"
