// clustrova-cli's fuzzy outputs as a user meets them: membership maps, the indices, sweeps of
// the cluster count with their pick and plot, and what each refuses.

#include "cli_run.h"
#include "picture_fixtures.h"
#include "picture_loader.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

#include <cmath>
#include <memory>

namespace {

constexpr CliRunner RunCli(120000); // two minutes: far beyond any run here

// 31 x 19 pixels in three colour regions with some spread, so two to four clusters differ.
PixelBuffer TestPicture() {
    // Columns 0 to 10, 11 to 20 and 21 to 30 take the three bases. spread runs 0 to 22, so the
    // largest channels are 200 + 22 = 222 in red, 180 + 11 = 191 in green and 210 + 16 = 226 in
    // blue, all within a byte. At x = 0, y = 0, spread is 0 and the pixel is exactly (200, 40,
    // 30).
    return MakePixels(31, 19, [](int x, int y) {
        const int region = x < 11 ? 0 : x < 21 ? 1 : 2;
        const int spread = (x * 7 + y * 13) % 23;
        const Rgb base[3] = {{200, 40, 30}, {30, 180, 60}, {40, 50, 210}};
        return Rgb{base[region].red + spread, base[region].green + spread / 2,
                   base[region].blue + (spread * 3) % 17};
    });
}

// 255 x U rounded half to even, U by the ratio form in extended precision: the membership of
// a pixel of `bgr` in centre j of `centres` (B, G, R), Euclidean distance as the sum of
// squares, m = 2.
std::vector<int> ExpectedBytes(const std::uint8_t* bgr, const std::vector<std::array<int, 3>>& v) {
    // First pass: d[j] is the squared distance from the pixel to centre j. The differences are
    // taken in long double, so the ratios below keep extended precision.
    std::vector<long double> d;
    for (const auto& centre : v) {
        long double sum = 0;
        for (int ch = 0; ch < 3; ++ch) {
            const long double diff = static_cast<long double>(bgr[ch]) - centre[ch];
            sum += diff * diff;
        }
        d.push_back(sum);
    }
    std::vector<int> bytes;
    // Worked case with two centres and d = {1, 4}. For j = 0 the sum is 1 + (1/4)^2 = 1.0625, so u
    // = 0.941 and the byte is 240. For j = 1 the sum is 16 + 1 = 17, so the byte is 255/17 = 15.
    // The two bytes add to 255.
    for (std::size_t j = 0; j < v.size(); ++j) {
        long double u = 1;
        // A pixel exactly on centre j gets u = 1, byte 255. A pixel on some other centre l meets
        // the 100000 term, which swamps the sum, and 255 / 100000 rounds to 0.
        if (d[j] != 0) {
            long double sum = 0;
            for (std::size_t l = 0; l < v.size(); ++l) {
                // The l = j term always contributes 1. The others are the ratios of squared
                // distances, squared, as m = 2 gives.
                sum += d[l] == 0 ? 100000.0L : (d[j] / d[l]) * (d[j] / d[l]);
            }
            u = 1 / sum;
        }
        bytes.push_back(static_cast<int>(std::nearbyint(255 * u))); // the default mode: to even
    }
    return bytes;
}

} // namespace

// Each slot runs the built executable through RunCli inside a temporary folder. It checks the exit
// code, both streams and the files the run leaves behind.
class ClustrovaCliFuzzyTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void mapsHoldTheMembershipsAsGreyLevels_data();
    void mapsHoldTheMembershipsAsGreyLevels();
    void hardMapsAreTheClusters();
    void indicesOnlyForFuzzyRuns();
    void badOutputsWriteNothing_data();
    void badOutputsWriteNothing();
    void mapsAreWrittenWholeOrNotAtAll();
    void sweepRunsEveryCountAsItsOwnRun();
    void sweepWritesThePickedCountsOutputs_data();
    void sweepWritesThePickedCountsOutputs();
    void sweepSummaryHasALinePerCount();
    void plotIsDrawnWithoutADisplay();
    void batchMapsGoToAFolderPerPicture();

  private:
    QString m_input; // TestPicture() as a BMP in m_folder
    // init() recreates this before every test function and data row, so each row starts from a
    // folder holding only in.bmp. Replacing the pointer removes the previous row's folder.
    std::unique_ptr<QTemporaryDir> m_folder;
};

void ClustrovaCliFuzzyTest::init() {
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    m_input = m_folder->filePath(QStringLiteral("in.bmp"));
    WriteFile(m_input, Bmp24(TestPicture()));
}

// Both sample modes must give the same membership bytes, because the expected values depend only
// on the pixel and the given centres.
void ClustrovaCliFuzzyTest::mapsHoldTheMembershipsAsGreyLevels_data() {
    QTest::addColumn<QString>("samples");
    QTest::newRow("pixels") << "pixels";
    QTest::newRow("colours") << "colours";
}

// One pass from given centres: the maps show the memberships in those centres, which the test
// recomputes; the brightest map at each pixel names the cluster of the painted result.
void ClustrovaCliFuzzyTest::mapsHoldTheMembershipsAsGreyLevels() {
    QFETCH(QString, samples);
    const QString maps = m_folder->filePath(QStringLiteral("maps"));
    QVERIFY(QDir().mkdir(maps));
    // The two files placed here beforehand must survive. The run writes only its own map names and
    // removes nothing else in the folder.
    WriteFile(maps + "/notes.txt", "keep me");
    WriteFile(maps + "/membership-9.png", "an earlier run's"); // not one of this run's names
    // With one iteration, the maps are the memberships in the centres typed here. The JSON centres
    // are the ones the picture is painted with.
    const Outcome outcome = RunCli(
        {m_input, "--clusters", "3", "--centres", "190,50,40;40,170,70;60,60,200", "--iterations",
         "1", "--samples", samples, "--memberships", "maps", "--output", "out.bmp", "--json"},
        m_folder->path());
    QCOMPARE(outcome.exitCode, 0);
    QVERIFY2(outcome.err.isEmpty(), outcome.err.constData());
    QCOMPARE(Entries(maps), (QStringList{"membership-1.png", "membership-2.png", "membership-3.png",
                                         "membership-9.png", "notes.txt"}));
    QFile notes(maps + "/notes.txt");
    QVERIFY(notes.open(QIODevice::ReadOnly));
    QCOMPARE(notes.readAll(), QByteArray("keep me"));

    const PixelBuffer pixels = TestPicture();
    // These are the command line's centres, typed as R,G,B, reversed to B,G,R, the order
    // ExpectedBytes reads a pixel's bytes in.
    const std::vector<std::array<int, 3>> start = {{40, 50, 190}, {70, 170, 40}, {200, 60, 60}};
    std::vector<QImage> images;
    for (int j = 1; j <= 3; ++j) {
        const QImage image(maps + QStringLiteral("/membership-%1.png").arg(j));
        QCOMPARE(image.format(), QImage::Format_Grayscale8);
        QCOMPARE(image.size(), QSize(31, 19));
        images.push_back(image);
    }
    const QJsonArray centres = Json(outcome).value("centres").toArray();
    const PixelBuffer painted =
        LoadPictureFile(m_folder->filePath("out.bmp")).picture->ReadPixels();
    for (int y = 0; y < 19; ++y) {
        for (int x = 0; x < 31; ++x) {
            // The index is row-major with a width of 31, so (x, y) = (5, 2) gives 2 × 31 + 5 = 67.
            const std::size_t k = static_cast<std::size_t>(y) * 31 + x;
            const std::vector<int> expected = ExpectedBytes(pixels.Pixel(k), start);
            int brightest = 0;
            for (int j = 0; j < 3; ++j) {
                const int got = images[j].constScanLine(y)[x];
                QCOMPARE(got, expected[static_cast<std::size_t>(j)]);
                // Strict > keeps the lower index on a tie, so equal bytes name the first such map.
                brightest = got > images[brightest].constScanLine(y)[x] ? j : brightest;
            }
            const QJsonArray centre = centres[brightest].toArray(); // R, G, B
            // The painted bytes are read B, G, R, hence p[2], p[1], p[0] are matched against the
            // JSON's R, G, B.
            const std::uint8_t* p = painted.Pixel(k);
            QCOMPARE(QList<int>({p[2], p[1], p[0]}),
                     QList<int>({centre[0].toInt(), centre[1].toInt(), centre[2].toInt()}));
        }
    }
}

// hcm memberships are crisp, and this test checks three things. Every map byte is 0 or 255, and
// exactly one map is lit at each pixel. The lit map's centre is the painted colour. Hard runs also
// carry no indices in their JSON.
void ClustrovaCliFuzzyTest::hardMapsAreTheClusters() {
    QVERIFY(QDir(m_folder->path()).mkdir("maps"));
    const Outcome outcome = RunCli({m_input, "--method", "hcm", "--clusters", "3", "--seed", "4",
                                    "--memberships", "maps", "--output", "out.bmp", "--json"},
                                   m_folder->path());
    QCOMPARE(outcome.exitCode, 0);
    const QJsonObject json = Json(outcome);
    QVERIFY(!json.contains("indices"));
    const QJsonArray centres = json.value("centres").toArray();
    const PixelBuffer painted =
        LoadPictureFile(m_folder->filePath("out.bmp")).picture->ReadPixels();
    std::vector<QImage> images;
    for (int j = 1; j <= 3; ++j) {
        images.emplace_back(m_folder->filePath(QStringLiteral("maps/membership-%1.png").arg(j)));
        QCOMPARE(images.back().format(), QImage::Format_Grayscale8);
    }
    for (int y = 0; y < 19; ++y) {
        for (int x = 0; x < 31; ++x) {
            const std::uint8_t* p = painted.Pixel(static_cast<std::size_t>(y) * 31 + x);
            int lit = 0;
            for (int j = 0; j < 3; ++j) {
                const int value = images[j].constScanLine(y)[x];
                QVERIFY(value == 0 || value == 255);
                if (value == 255) {
                    ++lit;
                    const QJsonArray centre = centres[j].toArray();
                    QCOMPARE(QList<int>({p[2], p[1], p[0]}),
                             QList<int>({centre[0].toInt(), centre[1].toInt(), centre[2].toInt()}));
                }
            }
            QCOMPARE(lit, 1);
        }
    }
}

// A fuzzy run's JSON carries four indices, listed in key order because QJsonObject sorts its keys.
// The plain-text summary has an indices line, and an hcm run mentions none.
void ClustrovaCliFuzzyTest::indicesOnlyForFuzzyRuns() {
    const Outcome fuzzy =
        RunCli({m_input, "--clusters", "3", "--seed", "2", "--json"}, m_folder->path());
    QCOMPARE(fuzzy.exitCode, 0);
    const QJsonObject indices = Json(fuzzy).value("indices").toObject();
    QCOMPARE(indices.keys(), (QStringList{"jm", "pc", "pe", "xb"}));
    // Bounds every partition keeps: 1/c <= pc <= 1, 0 <= pe <= ln c, jm > 0 for a picture that
    // is not three colours.
    QVERIFY(indices.value("pc").toDouble() >= 1.0 / 3 && indices.value("pc").toDouble() <= 1);
    QVERIFY(indices.value("pe").toDouble() >= 0 && indices.value("pe").toDouble() <= std::log(3.0));
    QVERIFY(indices.value("jm").toDouble() > 0);
    QVERIFY(indices.value("xb").toDouble() > 0);
    // Without --json the same run prints text, and the indices must appear on a line of their own.
    const Outcome summary = RunCli({m_input, "--clusters", "3", "--seed", "2"}, m_folder->path());
    QVERIFY2(summary.out.contains("\nindices pc "), summary.out.constData());
    const Outcome hard = RunCli({m_input, "--method", "hcm", "--seed", "2"}, m_folder->path());
    QVERIFY(!hard.out.contains("indices"));
}

// Exit code 1 with an "error:" line marks an output target that fails. Exit code 2 with a
// "clustrova-cli:" line marks arguments refused while parsing. Messages ending in ": " are only
// matched up to that point.
void ClustrovaCliFuzzyTest::badOutputsWriteNothing_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    // Each row would write out.png on success, so the unchanged folder also shows that no picture
    // was written.
    const QStringList run{"in.bmp", "--seed", "1", "--output", "out.png"};
    QTest::newRow("maps into a missing folder")
        << (run + QStringList{"--memberships", "gone"}) << 1 << "error: gone: no such folder";
    QTest::newRow("maps into a file")
        << (run + QStringList{"--memberships", "in.bmp"}) << 1 << "error: in.bmp: not a folder";
    QTest::newRow("plot into a missing folder")
        << (run + QStringList{"--clusters", "2-3", "--plot", "gone/plot.png"}) << 1
        << "error: gone/plot.png: ";
    QTest::newRow("plot onto a folder") << (run + QStringList{"--clusters", "2-3", "--plot", "sub"})
                                        << 1 << "error: sub: is a folder";
    QTest::newRow("pick without a range")
        << (run + QStringList{"--pick", "pc"}) << 2
        << "clustrova-cli: --pick needs a range of cluster counts";
    QTest::newRow("range backwards")
        << (run + QStringList{"--clusters", "4-2", "--memberships", "sub"}) << 2
        << "clustrova-cli: --clusters: \"4-2\" is not a range";
    QTest::newRow("range from 0") << (run + QStringList{"--clusters", "0-2"}) << 2
                                  << "clustrova-cli: --clusters: \"0-2\" is not a range";
    QTest::newRow("range past 255") << (run + QStringList{"--clusters", "9-256"}) << 2
                                    << "clustrova-cli: --clusters: \"9-256\" is not a range";
    QTest::newRow("range malformed") << (run + QStringList{"--clusters", "2-x"}) << 2
                                     << "clustrova-cli: --clusters: \"2-x\" is not a range";
    if (::geteuid() != 0) { // the superuser writes into any folder
        QTest::newRow("maps into a read-only folder")
            << (run + QStringList{"--memberships", "locked"}) << 1 << "error: locked: ";
    }
}

void ClustrovaCliFuzzyTest::badOutputsWriteNothing() {
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    // Both folders are made for every row, so rows naming sub or locked find them. locked gets
    // owner read and search only, so writing into it fails for any user other than the superuser.
    QVERIFY(QDir(m_folder->path()).mkdir("sub"));
    QVERIFY(QDir(m_folder->path()).mkdir("locked"));
    QVERIFY(
        QFile::setPermissions(m_folder->filePath("locked"), QFile::ReadOwner | QFile::ExeOwner));
    // The snapshot is taken after the folders exist. The run must add nothing beside them, print
    // nothing on stdout and exactly one line on stderr.
    const QStringList before = Entries(m_folder->path());
    const Outcome outcome = RunCli(arguments, m_folder->path());
    QCOMPARE(outcome.exitCode, exitCode);
    QVERIFY(outcome.out.isEmpty());
    QVERIFY2(outcome.err.startsWith(message.toUtf8()), outcome.err.constData());
    QCOMPARE(outcome.err.count('\n'), 1);
    QCOMPARE(Entries(m_folder->path()), before);
    QCOMPARE(Entries(m_folder->filePath("sub")), QStringList());
    QCOMPARE(Entries(m_folder->filePath("locked")), QStringList());
}

// A map that cannot be written (its name is taken by a folder) fails the run, and the maps
// written before it are taken back: the folder holds no partial set.
void ClustrovaCliFuzzyTest::mapsAreWrittenWholeOrNotAtAll() {
    // mkpath makes a folder named membership-2.png inside maps, so the second map's file name is
    // already taken.
    QVERIFY(QDir(m_folder->path()).mkpath("maps/membership-2.png"));
    const Outcome outcome = RunCli(
        {m_input, "--clusters", "3", "--seed", "1", "--memberships", "maps", "--output", "out.png"},
        m_folder->path());
    QCOMPARE(outcome.exitCode, 1);
    QVERIFY(outcome.out.isEmpty());
    QCOMPARE(outcome.err, QByteArray("error: maps/membership-2.png: is a folder\n"));
    // Only the blocking folder remains: no membership-1.png or membership-3.png is left.
    QCOMPARE(Entries(m_folder->filePath("maps")), QStringList{"membership-2.png"});
    // No out.png appears in the main folder either.
    QCOMPARE(Entries(m_folder->path()), (QStringList{"in.bmp", "maps"}));
}

// Every count of a sweep reports what a run of that count alone reports, on one thread or
// several, and the pick is the smallest xb.
void ClustrovaCliFuzzyTest::sweepRunsEveryCountAsItsOwnRun() {
    // The sweep and every lone run share one seed, so each count must start exactly as the lone
    // run of that count does.
    const QStringList common{m_input, "--seed", "11", "--json"};
    const Outcome sweep = RunCli(common + QStringList{"--clusters", "2-5"}, m_folder->path());
    QCOMPARE(sweep.exitCode, 0);
    const QJsonObject json = Json(sweep);
    // Without --pick, the sweep's JSON has just these two keys, and picked follows the smallest
    // xb. The first count wins a tie, because the comparison is strict.
    QCOMPARE(json.keys(), (QStringList{"picked", "sweep"}));
    const QJsonArray runs = json.value("sweep").toArray();
    QCOMPARE(runs.size(), 4);
    int smallest = 0;
    double smallestXb = 0;
    for (int i = 0; i < runs.size(); ++i) {
        QJsonObject run = runs[i].toObject();
        const int c = 2 + i;
        QCOMPARE(run.value("clusters").toInt(), c);
        const double xb = run.value("indices").toObject().value("xb").toDouble();
        if (i == 0 || xb < smallestXb) {
            smallest = c;
            smallestXb = xb;
        }
        // Each count is rerun alone at one thread and at two threads. The listed keys must match
        // both, so the thread count changes no result.
        for (const char* threads : {"1", "2"}) {
            const Outcome alone =
                RunCli(common + QStringList{"--clusters", QString::number(c), "--threads", threads},
                       m_folder->path());
            QJsonObject single = Json(alone);
            for (const char* key : {"centres", "passes", "validity", "indices", "samples"}) {
                QCOMPARE(run.value(key), single.value(key));
            }
        }
    }
    QCOMPARE(json.value("picked").toInt(), smallest);
    // A whole sweep on one thread must equal the default sweep entry for entry, once the clock
    // fields are removed.
    const Outcome oneThread =
        RunCli(common + QStringList{"--clusters", "2-5", "--threads", "1"}, m_folder->path());
    QJsonArray serial = Json(oneThread).value("sweep").toArray();
    for (int i = 0; i < runs.size(); ++i) {
        QJsonObject a = runs[i].toObject(), b = serial[i].toObject();
        // Each count's stages lie within its own total.
        const QJsonObject timings = a.value("timings").toObject();
        double stages = 0.0;
        // Example: stages of 3 ms and 5 ms under a total_ms of 9 pass. A stage sum of 0, or one
        // above the total, fails.
        for (const QString& key : timings.keys()) {
            stages += key == "total_ms" ? 0.0 : timings.value(key).toDouble();
        }
        QVERIFY2(stages > 0.0 && stages <= timings.value("total_ms").toDouble(),
                 QJsonDocument(timings).toJson().constData());
        a.remove("elapsed_ms");
        b.remove("elapsed_ms");
        a.remove("timings"); // time, not result
        b.remove("timings");
        QCOMPARE(a, b);
    }
}

void ClustrovaCliFuzzyTest::sweepWritesThePickedCountsOutputs_data() {
    QTest::addColumn<QString>("pick");
    QTest::addColumn<QString>("index");
    QTest::addColumn<bool>("largest");
    // largest marks the index whose best value is its greatest. pc is picked at its largest, xb
    // and pe at their smallest.
    QTest::newRow("xb") << "xb"
                        << "xb" << false;
    QTest::newRow("pc") << "pc"
                        << "pc" << true;
    QTest::newRow("pe") << "pe"
                        << "pe" << false;
}

void ClustrovaCliFuzzyTest::sweepWritesThePickedCountsOutputs() {
    QFETCH(QString, pick);
    QFETCH(QString, index);
    QFETCH(bool, largest);
    QDir folder(m_folder->path());
    // Separate folders for the sweep and the lone run, so their outputs can be compared name by
    // name and byte by byte.
    QVERIFY(folder.mkdir("maps") && folder.mkdir("layers") && folder.mkdir("alone-maps") &&
            folder.mkdir("alone-layers"));
    const Outcome sweep =
        RunCli({m_input, "--seed", "5", "--clusters", "2-4", "--pick", pick, "--json", "--output",
                "sweep.png", "--memberships", "maps", "--layers", "layers"},
               m_folder->path());
    QCOMPARE(sweep.exitCode, 0);
    const QJsonObject json = Json(sweep);
    const int picked = json.value("picked").toInt();
    const QJsonArray runs = json.value("sweep").toArray();
    int best = 0;
    double bestValue = 0;
    // Recompute the pick from the sweep's own indices. The first count wins a tie, since both
    // comparisons are strict.
    for (int i = 0; i < runs.size(); ++i) {
        const double value = runs[i].toObject().value("indices").toObject().value(index).toDouble();
        if (i == 0 || (largest ? value > bestValue : value < bestValue)) {
            best = runs[i].toObject().value("clusters").toInt();
            bestValue = value;
        }
    }
    QCOMPARE(picked, best);
    // Exactly the files a run of the picked count alone writes.
    const Outcome alone =
        RunCli({m_input, "--seed", "5", "--clusters", QString::number(picked), "--output",
                "alone.png", "--memberships", "alone-maps", "--layers", "alone-layers"},
               m_folder->path());
    QCOMPARE(alone.exitCode, 0);
    const auto bytes = [&](const QString& name) {
        QFile file(m_folder->filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    // The sweep's picture must be byte for byte the lone run's, so the output written is the
    // picked count's and not another count's.
    QCOMPARE(bytes("sweep.png"), bytes("alone.png"));
    // One map per cluster of the picked count.
    QCOMPARE(Entries(m_folder->filePath("maps")).size(), picked);
    QCOMPARE(Entries(m_folder->filePath("maps")), Entries(m_folder->filePath("alone-maps")));
    for (const QString& name : Entries(m_folder->filePath("maps"))) {
        QCOMPARE(bytes("maps/" + name), bytes("alone-maps/" + name));
    }
    // Layers are compared by name only.
    QCOMPARE(Entries(m_folder->filePath("layers")), Entries(m_folder->filePath("alone-layers")));
}

void ClustrovaCliFuzzyTest::sweepSummaryHasALinePerCount() {
    const Outcome outcome =
        RunCli({m_input, "--seed", "5", "--clusters", "2-4", "--pick", "pe"}, m_folder->path());
    QCOMPARE(outcome.exitCode, 0);
    // The expected text is a header line, then a column line whose padding simplified() ignores.
    // Then come one row per count 2, 3 and 4, each opening with its count, with exactly one ending
    // "<- picked". A final "picked " line closes it.
    const QList<QByteArray> lines = outcome.out.split('\n');
    QVERIFY2(lines[0].startsWith("fcm: 31 x 19 pixels, 2 to 4 clusters, "), lines[0].constData());
    QCOMPARE(lines[1].simplified(), QByteArray("clusters passes validity pc pe xb"));
    int marked = 0;
    for (int i = 2; i < 5; ++i) {
        QVERIFY2(lines[i].simplified().startsWith(QByteArray::number(i)), lines[i].constData());
        marked += lines[i].endsWith("<- picked") ? 1 : 0;
    }
    QCOMPARE(marked, 1);
    QVERIFY(lines[5].startsWith("picked "));
}

// The plot needs fonts, which need a platform: the tool finds one with no display and no
// QT_QPA_PLATFORM in its environment.
void ClustrovaCliFuzzyTest::plotIsDrawnWithoutADisplay() {
    // bare removes only the display and platform variables from the child's environment and keeps
    // the rest of this process's environment.
    const auto bare = [](QProcess& process) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove("QT_QPA_PLATFORM");
        environment.remove("DISPLAY");
        environment.remove("WAYLAND_DISPLAY");
        process.setProcessEnvironment(environment);
    };
    // The range 1-4 includes a single cluster. With --json and no --output, the folder gains only
    // plot.png.
    const Outcome outcome =
        RunCli({m_input, "--seed", "3", "--clusters", "1-4", "--plot", "plot.png", "--json"},
               m_folder->path(), bare);
    QCOMPARE(outcome.exitCode, 0);
    QVERIFY2(outcome.err.isEmpty(), outcome.err.constData());
    QCOMPARE(Entries(m_folder->path()), (QStringList{"in.bmp", "plot.png"}));
    QFile file(m_folder->filePath("plot.png"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The first eight bytes must be the PNG signature.
    QVERIFY(file.read(8) == QByteArray("\x89PNG\r\n\x1a\n", 8));
    const QImage plot(m_folder->filePath("plot.png"));
    QCOMPARE(plot.size(), QSize(900, 720));
    // Each series' colour is drawn, and text (dark pixels) beyond the frames' lines.
    int dark = 0, blue = 0, red = 0, green = 0;
    for (int y = 0; y < plot.height(); ++y) {
        for (int x = 0; x < plot.width(); ++x) {
            const QColor colour = plot.pixelColor(x, y);
            dark += colour.lightness() < 60 ? 1 : 0;
            // Only exact colour matches count, so each series needs more than 50 pixels in its own
            // unblended colour.
            blue += colour == QColor(31, 119, 180) ? 1 : 0;
            red += colour == QColor(214, 39, 40) ? 1 : 0;
            green += colour == QColor(44, 160, 44) ? 1 : 0;
        }
    }
    QVERIFY(blue > 50 && red > 50 && green > 50);
    QVERIFY2(dark > 3000, qPrintable(QString::number(dark)));
}

// With two inputs and --output-dir, --memberships gets one subfolder per picture, named by its
// file name without the extension. Each subfolder holds one map per cluster.
void ClustrovaCliFuzzyTest::batchMapsGoToAFolderPerPicture() {
    QDir folder(m_folder->path());
    QVERIFY(folder.mkdir("out") && folder.mkdir("maps"));
    QVERIFY(QFile::copy(m_input, m_folder->filePath("second.bmp")));
    const Outcome outcome = RunCli({"in.bmp", "second.bmp", "--output-dir", "out", "--clusters",
                                    "2", "--seed", "1", "--memberships", "maps"},
                                   m_folder->path());
    QCOMPARE(outcome.exitCode, 0);
    QCOMPARE(Entries(m_folder->filePath("maps")), (QStringList{"in", "second"}));
    for (const char* stem : {"in", "second"}) {
        QCOMPARE(Entries(m_folder->filePath(QStringLiteral("maps/") + stem)),
                 (QStringList{"membership-1.png", "membership-2.png"}));
    }
}

// Runs the slots under a QCoreApplication, so the test process itself needs no display.
QTEST_GUILESS_MAIN(ClustrovaCliFuzzyTest)
#include "clustrova_cli_fuzzy_test.moc"
