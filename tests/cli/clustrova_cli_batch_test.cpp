// clustrova-cli's batches as a user runs them: several inputs and folders into --output-dir, the
// real executable on pictures made here. What each picture writes, the order and form of what
// is printed, the refusals before anything runs, and results that do not depend on --jobs.

#include "cli_run.h"
#include "picture_fixtures.h"
#include "picture_loader.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// One runner shared by every test; each call returns an Outcome with the exit code and both output
// streams.
constexpr CliRunner RunCli(120000); // two minutes: far beyond any run here

// A file that cannot be opened reads as an empty array, so comparing two missing files passes
// while a missing file never equals a written one.
QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A picture of its own for each `seed`: colours spread over the cube, so that clustering has
// something to do and every picture ends differently.
PixelBuffer TestPicture(int seed, int width = 29, int height = 21) {
    // Each channel is a formula of position and seed taken modulo 256; at x = 1 with seed 1, red
    // is (9 + 37) % 256 = 46.
    return MakePixels(width, height, [seed](int x, int y) {
        return Rgb{static_cast<std::uint8_t>((x * 9 + seed * 37) % 256),
                   static_cast<std::uint8_t>((y * 12 + x * seed) % 256),
                   static_cast<std::uint8_t>((x * y + seed * 80) % 256)};
    });
}

// A 12 x 10 single-frame GIF whose palette indices step by 7 modulo 16, shifted by the seed so
// each seed gives another pattern.
QByteArray Gif(int seed) {
    const std::vector<Rgb> palette = FixturePalette(16);
    GifFrame frame;
    frame.width = 12;
    frame.height = 10;
    for (int i = 0; i < frame.width * frame.height; ++i) {
        frame.indices.push_back((i * 7 + seed) % 16);
    }
    return GifFile(12, 10, palette, {frame});
}

QByteArray Jpeg(int seed) {
    // A 24 x 16 JPEG; green, y * 15, stays below 256 because y is at most 15, giving 225.
    QImage image(24, 16, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            image.setPixel(x, y, qRgb((x * 10 + seed) % 256, y * 15, (x * y) % 256));
        }
    }
    return JpegFile(image, false, 90);
}

// Dropping the last 40 bytes of a valid BMP keeps its header readable but leaves the pixel data
// short, which the batch reports as "truncated BMP pixel data".
QByteArray CutBmp() {
    const QByteArray whole = Bmp24(TestPicture(99));
    return whole.left(whole.size() - 40);
}

// The JSON lines of standard output, each without "elapsed_ms" and "timings" (the clock's) and with
// `folder` in "output" put as "OUT" (each run writes into a folder of its own).
QList<QJsonObject> JsonLines(const QByteArray& out, const QString& folder = QString()) {
    QList<QJsonObject> lines;
    // Empty lines, among them the one after the final newline, are skipped.
    for (const QByteArray& line : out.split('\n')) {
        if (line.isEmpty()) {
            continue;
        }
        // A line that is not a JSON object becomes an empty object here, which then fails the
        // comparisons that use it.
        QJsonObject object = QJsonDocument::fromJson(line).object();
        object.remove(QLatin1String("elapsed_ms"));
        object.remove(QLatin1String("timings"));
        // Only when a folder is given and the key exists: "out-2/p0.png" becomes "OUT/p0.png", so
        // runs into different folders compare equal.
        if (!folder.isEmpty() && object.contains(QLatin1String("output"))) {
            object.insert(QLatin1String("output"), object.value(QLatin1String("output"))
                                                       .toString()
                                                       .replace(folder, QLatin1String("OUT")));
        }
        lines.append(object);
    }
    return lines;
}

// A line without "input" contributes an empty string, keeping one entry per line.
QStringList Inputs(const QList<QJsonObject>& lines) {
    QStringList inputs;
    for (const QJsonObject& line : lines) {
        inputs.append(line.value(QLatin1String("input")).toString());
    }
    return inputs;
}

PixelBuffer LoadPixels(const QString& path) {
    const PictureLoadResult loaded = LoadPictureFile(path);
    // A file that fails to load gives an empty buffer, whose width and contents then fail the
    // comparisons made on them.
    return loaded.picture ? loaded.picture->ReadPixels() : PixelBuffer();
}

// Hard clustering into 3 clusters with a fixed seed, so repeated runs of the same picture write
// the same result.
const QStringList kHcm{"--method", "hcm", "--clusters", "3", "--seed", "5"};

} // namespace

class ClustrovaCliBatchTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void failedPicturesDoNotStopTheBatch();
    void aFolderStandsForItsPictureFiles();
    void aFolderOffersPngTiffAndWebpByContent();
    void aFolderWithoutPicturesFails();
    void sameStemIsRefusedBeforeAnythingRuns_data();
    void sameStemIsRefusedBeforeAnythingRuns();
    void aResultNeverReplacesAnInput();
    void foldersAreCheckedBeforeAnythingRuns_data();
    void foldersAreCheckedBeforeAnythingRuns();
    void jobsDoNotChangeTheResults();
    void layersGoToASubfolderPerPicture();
    void formatBmpWritesBmpFiles();
    void progressLineForTheWholeBatch();

  private:
    QString path(const QString& name) const { return m_folder->filePath(name); }
    void mkdir(const QString& name) { QVERIFY(QDir(m_folder->path()).mkpath(name)); }

    // Every run uses this folder as its working directory, so the relative names in arguments and
    // checks resolve inside it.
    std::unique_ptr<QTemporaryDir> m_folder;
};

// init runs before each test function; replacing the pointer destroys the previous QTemporaryDir,
// which by default removes its folder, so every test starts empty.
void ClustrovaCliBatchTest::init() {
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    // Most tests write into "out", so it exists from the start;
    // foldersAreCheckedBeforeAnythingRuns relies on it staying empty.
    mkdir(QStringLiteral("out"));
}

void ClustrovaCliBatchTest::failedPicturesDoNotStopTheBatch() {
    WriteFile(path("a.bmp"), Bmp24(TestPicture(1)));
    WriteFile(path("cut.bmp"), CutBmp());
    WriteFile(path("d.gif"), Gif(2));
    WriteFile(path("notes.bmp"), "shopping list");
    // missing.bmp is never written, so it fails as a file that does not exist.
    const QStringList inputs{"a.bmp", "missing.bmp", "cut.bmp", "d.gif", "notes.bmp"};
    const QStringList batch = inputs + QStringList{"--output-dir", "out"} + kHcm;

    const Outcome json = RunCli(batch + QStringList{"--json"}, m_folder->path());
    // Exit code 1 means at least one picture failed, yet every input still gets its line.
    QCOMPARE(json.exitCode, 1);
    // One line per picture, in the order given, each failed one with its error.
    const QList<QJsonObject> lines = JsonLines(json.out);
    QCOMPARE(Inputs(lines), inputs);
    const QStringList errors{QString(), "missing.bmp: No such file or directory",
                             "cut.bmp: truncated BMP pixel data", QString(),
                             "notes.bmp: not a BMP"};
    for (int i = 0; i < lines.size(); ++i) {
        const QString error = lines[i].value(QLatin1String("error")).toString();
        // A good line carries centres and no error; a failed one holds exactly two keys, its input
        // and its error.
        QVERIFY2(errors[i].isEmpty() ? error.isEmpty() && lines[i].contains("centres")
                                     : error.startsWith(errors[i]) && lines[i].size() == 2,
                 qPrintable(error));
    }
    QCOMPARE(lines[0].value(QLatin1String("output")).toString(), QStringLiteral("out/a.png"));
    // Index 3 is d.gif, 12 pixels wide as Gif builds it.
    QCOMPARE(lines[3].value(QLatin1String("width")).toInt(), 12);
    // Standard error holds the failed pictures' lines, in the same order, and nothing else.
    const QList<QByteArray> errLines = json.err.trimmed().split('\n');
    QCOMPARE(errLines.size(), 3);
    // i walks all inputs while k walks the standard error lines, advancing only past a failed
    // input.
    for (int i = 0, k = 0; i < errors.size(); ++i) {
        if (!errors[i].isEmpty()) {
            QVERIFY2(errLines[k++].startsWith("error: " + errors[i].toUtf8()), json.err);
        }
    }
    // Only pictures that worked leave a file, named by the input's stem with a .png suffix.
    QCOMPARE(Entries(path("out")), (QStringList{"a.png", "d.png"}));

    // The picture's result is what the same run on it alone writes.
    const Outcome alone =
        RunCli(QStringList{"a.bmp", "--output", "alone.png"} + kHcm, m_folder->path());
    QCOMPARE(alone.exitCode, 0);
    QCOMPARE(ReadFile(path("out/a.png")), ReadFile(path("alone.png")));

    // Without --json: a summary per picture that worked, named; the same lines on standard error.
    const Outcome summary = RunCli(batch, m_folder->path());
    QCOMPARE(summary.exitCode, 1);
    QCOMPARE(summary.err, json.err);
    // 609 samples is 29 x 21, one per pixel of TestPicture.
    QVERIFY2(summary.out.startsWith("a.bmp:\n  hcm: 29 x 21 pixels, 609 samples, 3 clusters"),
             summary.out.constData());
    QVERIFY2(summary.out.contains("\nd.gif:\n  hcm: 12 x 10 pixels"), summary.out.constData());
    // Exactly two "name:" headers: failed pictures get no summary on standard output.
    QCOMPARE(summary.out.count(":\n"), 2);

    // Every picture good: exit 0.
    const Outcome good =
        RunCli(QStringList{"a.bmp", "d.gif", "--output-dir", "out"} + kHcm, m_folder->path());
    QCOMPARE(good.exitCode, 0);
    QVERIFY(good.err.isEmpty());
}

void ClustrovaCliBatchTest::aFolderStandsForItsPictureFiles() {
    // mkpath makes both pics and pics/sub.
    mkdir(QStringLiteral("pics/sub"));
    WriteFile(path("pics/c.bmp"), Bmp24(TestPicture(3)));
    WriteFile(path("pics/a.gif"), Gif(4));
    WriteFile(path("pics/b"), Jpeg(5));        // no suffix: the content decides
    WriteFile(path("pics/cut.bmp"), CutBmp()); // a picture file, refused when it runs
    WriteFile(path("pics/notes.txt"), "not a picture");
    WriteFile(path("pics/a.xmp"), "<x:xmpmeta/>"); // a sidecar of a.gif: same stem, no picture
    WriteFile(path("pics/empty.bmp"), QByteArray());
    WriteFile(path("pics/sub/z.bmp"), Bmp24(TestPicture(6))); // not directly in the folder
    WriteFile(path("outside.bmp"), Bmp24(TestPicture(7)));
    // A link inside the folder to a picture outside it is offered like any file; the dangling link
    // below is not.
    QVERIFY(QFile::link(path("outside.bmp"), path("pics/link.bmp")));
    QVERIFY(QFile::link(path("nowhere.bmp"), path("pics/dangling.bmp")));

    // The trailing slash must not change how inputs are named: both forms give "pics/a.gif" and so
    // on.
    for (const QString& folder : {QStringLiteral("pics"), QStringLiteral("pics/")}) {
        // out is emptied each time so Entries sees only this run's results.
        QVERIFY(QDir(path("out")).removeRecursively());
        mkdir(QStringLiteral("out"));
        const Outcome run =
            RunCli(QStringList{folder, "--output-dir", "out", "--json"} + kHcm, m_folder->path());
        QCOMPARE(run.exitCode, 1); // cut.bmp
        const QList<QJsonObject> lines = JsonLines(run.out);
        // The inputs come in name order; the text, the sidecar, the empty file, the subfolder's
        // picture and the dangling link are left out.
        QCOMPARE(Inputs(lines), (QStringList{"pics/a.gif", "pics/b", "pics/c.bmp", "pics/cut.bmp",
                                             "pics/link.bmp"}));
        QVERIFY(lines[3].value(QLatin1String("error")).toString().startsWith("pics/cut.bmp: "));
        // A single standard error line, for cut.bmp.
        QCOMPARE(run.err.count('\n'), 1);
        QCOMPARE(Entries(path("out")), (QStringList{"a.png", "b.png", "c.png", "link.png"}));
    }
    QCOMPARE(QImage(path("out/c.png")).width(), 29);
    // b.png is 24 wide, the JPEG's width, so the file without a suffix was read as a JPEG.
    QCOMPARE(QImage(path("out/b.png")).width(), 24);
}

void ClustrovaCliBatchTest::aFolderOffersPngTiffAndWebpByContent() {
    // Whatever their names, PNG, TIFF and WebP files are pictures of the folder, damaged ones
    // among them (each fails when it runs, in one line, libtiff's words included, whichever job
    // reads it); other RIFF files and text are not.
    mkdir(QStringLiteral("pics"));
    const QByteArray png = PngFile(PngPattern(13, 9, 8, 2));
    TiffPicture lzw = TiffPattern(11, 7, 2, 8, 3);
    // Compression 5 is LZW in the TIFF standard.
    lzw.compression = 5;
    QByteArray garbled = TiffFile(lzw);
    garbled.replace(8, 8, QByteArray(8, '\xFF')); // the strip's first codes
    WriteFile(path("pics/a.png"), png);
    WriteFile(path("pics/b"), TiffFile(TiffPattern(11, 7, 2, 8, 3))); // no suffix
    WriteFile(path("pics/c.jpg"), WebpSolid(9, 5, qRgb(10, 20, 30))); // named as another
    // Tag 273 is StripOffsets in the TIFF standard; setting it to 1 << 16 = 65536 gives the offset
    // the expected error names.
    WriteFile(path("pics/d.tif"),
              TiffWithValue(TiffFile(TiffPattern(19, 6, 1, 16, 1)), 273, 1 << 16));
    WriteFile(path("pics/e.png"), png.left(40)); // cut in its image data
    WriteFile(path("pics/f.tif"), garbled);
    // Sixteen bytes of a RIFF header whose form is WAVE, so it must not pass for a WebP.
    WriteFile(path("pics/sound.wav"), QByteArray("RIFF\x24\0\0\0WAVEfmt ", 16));
    // The text starts with "II", the TIFF little-endian byte-order mark, yet must still not count
    // as a picture.
    WriteFile(path("pics/notes.txt"), "II should not be taken for a TIFF");
    const Outcome run =
        RunCli(QStringList{"pics", "--output-dir", "out", "--json", "--jobs", "2"} + kHcm,
               m_folder->path());
    QCOMPARE(run.exitCode, 1);
    const QList<QJsonObject> lines = JsonLines(run.out);
    QCOMPARE(Inputs(lines), (QStringList{"pics/a.png", "pics/b", "pics/c.jpg", "pics/d.tif",
                                         "pics/e.png", "pics/f.tif"}));
    const QStringList errors{
        {},
        {},
        {},
        "pics/d.tif: TIFF strip 0 at offset 65536",
        "pics/e.png: truncated PNG",
        "pics/f.tif: cannot decode the TIFF picture: Using code not yet in table"};
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString error = lines[i].value(QLatin1String("error")).toString();
        QVERIFY2(errors[i].isEmpty() ? error.isEmpty() : error.startsWith(errors[i]),
                 qPrintable(error));
    }
    QCOMPARE(run.err.count('\n'), 3); // one line for each failed picture, nothing else
    // Only the three good files leave results, and c.jpg's becomes c.png after its stem.
    QCOMPARE(Entries(path("out")), (QStringList{"a.png", "b.png", "c.png"}));
    QCOMPARE(QImage(path("out/a.png")).size(), QSize(13, 9));
    QCOMPARE(QImage(path("out/b.png")).size(), QSize(11, 7));
    QCOMPARE(QImage(path("out/c.png")).size(), QSize(9, 5));
}

void ClustrovaCliBatchTest::aFolderWithoutPicturesFails() {
    mkdir(QStringLiteral("nothing"));
    WriteFile(path("nothing/readme.txt"), "text");
    WriteFile(path("a.bmp"), Bmp24(TestPicture(1)));
    const Outcome run =
        RunCli({"nothing", "a.bmp", "--output-dir", "out", "--json"}, m_folder->path());
    QCOMPARE(run.exitCode, 1);
    // A folder without pictures costs one error line, while the batch goes on to a.bmp.
    QCOMPARE(run.err, QByteArray("error: nothing: holds no picture file\n"));
    const QList<QJsonObject> lines = JsonLines(run.out);
    QCOMPARE(Inputs(lines), (QStringList{"nothing", "a.bmp"}));
    QCOMPARE(lines[0].value(QLatin1String("error")).toString(),
             QStringLiteral("nothing: holds no picture file"));
    // The folder's entry in the JSON carries that same error, and only a.bmp writes a result.
    QCOMPARE(Entries(path("out")), QStringList{"a.png"});
}

void ClustrovaCliBatchTest::sameStemIsRefusedBeforeAnythingRuns_data() {
    QTest::addColumn<QStringList>("inputs");
    QTest::addColumn<QString>("message");
    // The message names the earlier input with that stem first and the later one second.
    QTest::newRow("two files")
        << QStringList{"a.bmp", "b.bmp", "sub/a.gif"}
        << "two inputs with the same stem \"a\": \"a.bmp\" and \"sub/a.gif\"";
    // The folder expands to sub/b.jpg, whose stem clashes with b.bmp; the folder's picture is
    // named first because it was given first.
    QTest::newRow("a file and a folder's picture")
        << QStringList{"sub", "b.bmp"}
        << "two inputs with the same stem \"b\": \"sub/b.jpg\" and \"b.bmp\"";
    QTest::newRow("one file twice")
        << QStringList{"b.bmp", "b.bmp"}
        << "two inputs with the same stem \"b\": \"b.bmp\" and \"b.bmp\"";
}

void ClustrovaCliBatchTest::sameStemIsRefusedBeforeAnythingRuns() {
    QFETCH(QStringList, inputs);
    QFETCH(QString, message);
    mkdir(QStringLiteral("sub"));
    mkdir(QStringLiteral("layers"));
    WriteFile(path("a.bmp"), Bmp24(TestPicture(1)));
    WriteFile(path("b.bmp"), Bmp24(TestPicture(2)));
    WriteFile(path("sub/a.gif"), Gif(3));
    WriteFile(path("sub/b.jpg"), Jpeg(4));
    const Outcome run = RunCli(
        inputs + QStringList{"--output-dir", "out", "--layers", "layers"} + kHcm, m_folder->path());
    // Exit code 2 marks a refusal of the command line, unlike 1 for failed pictures, and its
    // message is wrapped as "clustrova-cli: ... (see --help)".
    QCOMPARE(run.exitCode, 2);
    QCOMPARE(QString::fromUtf8(run.err),
             QStringLiteral("clustrova-cli: %1 (see --help)\n").arg(message));
    QVERIFY(run.out.isEmpty());
    QCOMPARE(Entries(path("out")), QStringList());
    QCOMPARE(Entries(path("layers")), QStringList());
}

void ClustrovaCliBatchTest::aResultNeverReplacesAnInput() {
    mkdir(QStringLiteral("pics"));
    const QByteArray picture = Bmp24(TestPicture(1));
    WriteFile(path("pics/a.bmp"), picture);
    const Outcome run =
        RunCli({"pics", "--output-dir", "pics", "--format", "bmp"}, m_folder->path());
    QCOMPARE(run.exitCode, 2);
    QCOMPARE(run.err, QByteArray("clustrova-cli: the result \"pics/a.bmp\" would replace the "
                                 "input \"pics/a.bmp\" (see --help)\n"));
    QCOMPARE(ReadFile(path("pics/a.bmp")), picture);
    QCOMPARE(Entries(path("pics")), QStringList{"a.bmp"});
    // Into the same folder as PNG is no harm.
    QCOMPARE(RunCli({"pics", "--output-dir", "pics"}, m_folder->path()).exitCode, 0);
    QCOMPARE(Entries(path("pics")), (QStringList{"a.bmp", "a.png"}));
}

void ClustrovaCliBatchTest::foldersAreCheckedBeforeAnythingRuns_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    // Folder problems end with exit code 1 and an "error:" line, not the usage refusal with code
    // 2.
    QTest::newRow("output-dir missing")
        << QStringList{"--output-dir", "gone"} << "error: gone: no such folder\n";
    QTest::newRow("output-dir is a file")
        << QStringList{"--output-dir", "a.bmp"} << "error: a.bmp: not a folder\n";
    QTest::newRow("layers missing") << QStringList{"--output-dir", "out", "--layers", "gone"}
                                    << "error: gone: no such folder\n";
}

void ClustrovaCliBatchTest::foldersAreCheckedBeforeAnythingRuns() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    WriteFile(path("a.bmp"), Bmp24(TestPicture(1)));
    // A listing taken before the run, to show afterwards that nothing was created beside the
    // inputs.
    const QStringList before = Entries(m_folder->path());
    const Outcome run = RunCli(QStringList{"a.bmp"} + arguments, m_folder->path());
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(QString::fromUtf8(run.err), message);
    QVERIFY(run.out.isEmpty());
    QCOMPARE(Entries(m_folder->path()), before);
    QCOMPARE(Entries(path("out")), QStringList());
}

void ClustrovaCliBatchTest::jobsDoNotChangeTheResults() {
    mkdir(QStringLiteral("pics"));
    // Five 40 x 30 pictures, seeded 1, 14, 27, 40 and 53, so each ends differently.
    for (int i = 0; i < 5; ++i) {
        WriteFile(path(QStringLiteral("pics/p%1.bmp").arg(i)),
                  Bmp24(TestPicture(i * 13 + 1, 40, 30)));
    }
    // A random start: the seed decides it, the same for every picture whatever runs when.
    const QStringList options{"--clusters", "4", "--seed", "77", "--json"};
    QList<QJsonObject> first;
    // The same batch with one, two and three jobs, each into folders of its own; JSON lines,
    // results and layers must match the one-job run in content and order.
    for (const char* jobs : {"1", "2", "3"}) {
        const QString out = QStringLiteral("out-%1").arg(jobs);
        const QString layers = QStringLiteral("layers-%1").arg(jobs);
        mkdir(out);
        mkdir(layers);
        const Outcome run = RunCli(
            QStringList{"pics", "--output-dir", out, "--layers", layers, "--jobs", jobs} + options,
            m_folder->path());
        QCOMPARE(run.exitCode, 0);
        QVERIFY(run.err.isEmpty());
        const QList<QJsonObject> lines = JsonLines(run.out, out);
        QCOMPARE(lines.size(), 5);
        // The one-job run is the reference that the later runs are compared with.
        if (first.isEmpty()) {
            first = lines;
            continue;
        }
        QCOMPARE(lines, first);
        // Results are compared by content, file for file, before the lists of names.
        for (const QString& name : Entries(path("out-1"))) {
            QCOMPARE(ReadFile(path(out + "/" + name)), ReadFile(path("out-1/" + name)));
        }
        QCOMPARE(Entries(path(out)), Entries(path("out-1")));
        QCOMPARE(Entries(path(layers)), Entries(path("layers-1")));
        for (const QString& picture : Entries(path("layers-1"))) {
            const QString folder = layers + "/" + picture;
            QCOMPARE(Entries(path(folder)), Entries(path("layers-1/" + picture)));
            for (const QString& layer : Entries(path(folder))) {
                QCOMPARE(ReadFile(path(folder + "/" + layer)),
                         ReadFile(path("layers-1/" + picture + "/" + layer)));
            }
        }
    }
    // The pictures differ, so the comparison above compared something.
    QVERIFY(first[0].value(QLatin1String("centres")) != first[1].value(QLatin1String("centres")));
}

void ClustrovaCliBatchTest::layersGoToASubfolderPerPicture() {
    // layers/b already holds a user's file; the run must write beside it and leave it as it was.
    mkdir(QStringLiteral("layers/b"));
    WriteFile(path("layers/b/keep.txt"), "the user's");
    WriteFile(path("a.bmp"), Bmp24(TestPicture(1)));
    WriteFile(path("b.bmp"), Bmp24(TestPicture(2)));
    WriteFile(path("cut.bmp"), CutBmp());
    const Outcome run = RunCli(
        QStringList{"a.bmp", "b.bmp", "cut.bmp", "--output-dir", "out", "--layers", "layers"} +
            kHcm,
        m_folder->path());
    QCOMPARE(run.exitCode, 1);
    // A folder per picture that ran; none for the one that failed to load.
    QCOMPARE(Entries(path("layers")), (QStringList{"a", "b"}));
    // A layer's name is a decimal number without leading zeros, of at most seven digits, with an
    // upper-case .BMP suffix: "0.BMP" and "255.BMP" match, "007.BMP" does not.
    const QRegularExpression layerName(QStringLiteral("^(0|[1-9][0-9]{0,6})\\.BMP$"));
    for (const QString& picture : {QStringLiteral("a"), QStringLiteral("b")}) {
        QStringList layers = Entries(path("layers/" + picture));
        layers.removeOne(QStringLiteral("keep.txt"));
        // Three layers for each picture, matching the 3 clusters kHcm asks for.
        QCOMPARE(layers.size(), 3);
        for (const QString& layer : layers) {
            QVERIFY2(layerName.match(layer).hasMatch(), qPrintable(layer));
            QCOMPARE(LoadPixels(path("layers/" + picture + "/" + layer)).width, 29);
        }
    }
    QVERIFY(Entries(path("layers/b")).contains(QStringLiteral("keep.txt")));
    QCOMPARE(ReadFile(path("layers/b/keep.txt")), QByteArray("the user's"));

    // The layers of a picture are those of the same run on it alone.
    mkdir(QStringLiteral("alone"));
    // A single-picture run writes its layers straight into the given folder, with no subfolder per
    // picture.
    QCOMPARE(RunCli(QStringList{"a.bmp", "--layers", "alone"} + kHcm, m_folder->path()).exitCode,
             0);
    QCOMPARE(Entries(path("alone")), Entries(path("layers/a")));
    for (const QString& layer : Entries(path("alone"))) {
        QCOMPARE(ReadFile(path("alone/" + layer)), ReadFile(path("layers/a/" + layer)));
    }
}

void ClustrovaCliBatchTest::formatBmpWritesBmpFiles() {
    WriteFile(path("a.bmp"), Bmp24(TestPicture(1)));
    WriteFile(path("b.gif"), Gif(2));
    const Outcome run =
        RunCli({"a.bmp", "b.gif", "--output-dir", "out", "--format", "bmp", "--method", "none"},
               m_folder->path());
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(Entries(path("out")), (QStringList{"a.bmp", "b.bmp"}));
    QVERIFY(ReadFile(path("out/a.bmp")).startsWith("BM"));
    // With --method none the BMP written holds exactly the pixels of the picture read.
    QVERIFY(LoadPixels(path("out/a.bmp")) == TestPicture(1)); // --method none: the picture as read
}

void ClustrovaCliBatchTest::progressLineForTheWholeBatch() {
    for (const char* name : {"a.bmp", "b.bmp", "c.bmp"}) {
        // name[0] is the character code used as the seed, 97, 98 and 99, so the three pictures
        // differ.
        WriteFile(path(name), Bmp24(TestPicture(name[0])));
    }
    // Three iterations per picture, so the progress line can be expected to reach "pass 3 of 3".
    const QStringList batch{"a.bmp", "b.bmp",        "c.bmp", "--output-dir",
                            "out",   "--iterations", "3",     "--min-distance",
                            "-1",    "--seed",       "1"};
    const Outcome piped = RunCli(batch, m_folder->path());
    QCOMPARE(piped.exitCode, 0);
    QVERIFY2(piped.err.isEmpty(), piped.err.constData()); // a pipe gets no progress

    // The remaining checks need a terminal, which script(1) provides.
    if (!TerminalAvailable()) {
        QSKIP("no script(1) to run the program on a terminal");
    }
    const auto onTerminal = [&](const QStringList& arguments) {
        return RunCli.OnTerminal(arguments, m_folder->path());
    };
    // One job: the line counts the pictures and shows the pass of the one running.
    const QByteArray one = onTerminal(batch + QStringList{"--jobs", "1"});
    for (const char* line :
         {"0 of 3 pictures, T elapsed; reading", "0 of 3 pictures, T elapsed; pass 3 of 3",
          "1 of 3 pictures, T elapsed, T left; pass 1 of 3",
          "2 of 3 pictures, T elapsed, T left; pass 3 of 3"}) {
        // Each expected line is escaped to match literally, then every T becomes a minutes:seconds
        // pattern such as 0:03; "\r\033[K" is the carriage return and erase-to-end-of-line that
        // starts each redraw.
        const QString pattern = QRegularExpression::escape(QStringLiteral("\r\033[K") + line)
                                    .replace(QLatin1String("T"), QLatin1String("[0-9]+:[0-9]{2}"));
        QVERIFY2(QRegularExpression(pattern).match(QString::fromUtf8(one)).hasMatch(), line);
    }
    // Once all three pictures are done, the line must not show a pass.
    QVERIFY(!QRegularExpression(QStringLiteral("3 of 3 pictures[^\r]*; pass"))
                 .match(QString::fromUtf8(one))
                 .hasMatch());
    // Each summary comes after the line was wiped, and the last thing on the terminal is a
    // summary, not the line.
    QVERIFY2(one.indexOf("c.bmp:") > one.lastIndexOf("\r\033[K"), one.constData());
    // The a.bmp summary follows a wipe directly, on the line the progress used; the terminal ends
    // the line with "\r\n".
    QVERIFY(one.contains("\r\033[Ka.bmp:\r\n"));
    // Several jobs: the pictures alone.
    const QByteArray two = onTerminal(batch + QStringList{"--jobs", "2"});
    // With two jobs the line still counts pictures but shows no stage of any one picture.
    QVERIFY2(two.contains("\r\033[K0 of 3 pictures, "), two.constData());
    QVERIFY2(!two.contains("; pass") && !two.contains("; reading"), two.constData());
    QVERIFY(two.indexOf("c.bmp:") > two.lastIndexOf("\r\033[K"));
}

QTEST_GUILESS_MAIN(ClustrovaCliBatchTest)
#include "clustrova_cli_batch_test.moc"
