// clustrova-cli as a user runs it: the real executable on pictures made here. Exit codes and
// messages, files written or left alone, and results checked against arithmetic redone here.

#include "cli_run.h"
#include "picture_fixtures.h"
#include "picture_loader.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <array>

namespace {

constexpr CliRunner RunCli(120000); // two minutes: far beyond any run here

// 23 x 17 pixels spread over the whole cube; columns come in equal pairs, so about half the
// pixels repeat a colour.
PixelBuffer TestPicture() {
    // Columns 2k and 2k+1 get the same colour at every row, because pair = x / 2 and x / 4 are
    // both constant across each such pair. For example, x = 5, y = 2 gives pair 2 and channel
    // values (44 + 6) % 256 = 50, (4 + 28) % 256 = 32 and (50 + 18) % 256 = 68. Column 22 has no
    // partner.
    return MakePixels(23, 17, [](int x, int y) {
        const int pair = x / 2;
        return Rgb{static_cast<std::uint8_t>((pair * 22 + y * 3) % 256),
                   static_cast<std::uint8_t>((pair * pair + y * 14) % 256),
                   static_cast<std::uint8_t>(((x / 4) * 50 + y * 9) % 256)};
    });
}

// Reads pixel k as three B, G, R channel bytes and widens them to 64 bits, so the squared
// differences and sums in the reference arithmetic cannot overflow.
std::array<std::int64_t, 3> Bgr(const PixelBuffer& pixels, std::size_t k) {
    const std::uint8_t* p = pixels.Pixel(k);
    return {p[0], p[1], p[2]};
}

// Result of the reference run, compared field by field with the program's JSON report and its
// painted output.
struct HcmRun {
    std::vector<std::array<std::int64_t, 3>> centres; // B, G, R
    int passes = 0;
    std::vector<int> labels; // 0-based, from the last assignment
};

// Hard c-means as the design states it: nearest centre by squared distance with the lowest
// number winning ties, integer means (remainder dropped), an empty cluster keeping its last
// mean (0, 0, 0 before it had one), stop when D < c * min-distance or after `iterations`
// passes, at least one pass.
HcmRun ReferenceHcm(const PixelBuffer& pixels, std::vector<std::array<std::int64_t, 3>> start,
                    std::int32_t iterations, std::int32_t minDistance) {
    // The number of clusters comes from the starting centres, so the caller must pass exactly one
    // start per cluster.
    const std::size_t c = start.size();
    HcmRun run;
    std::vector<std::array<std::int64_t, 3>> current = start;
    // This buffer lives across all passes. A cluster that wins no pixel keeps whatever it last
    // held here: its previous mean, or zeros if it never had one. That is what sends an unused
    // duplicate centre to black.
    std::vector<std::array<std::int64_t, 3>> next(c, {0, 0, 0});
    // Labels are overwritten on every pass, so after the loop they hold the assignment made by the
    // final pass. That assignment was made before the final update of the means.
    run.labels.assign(pixels.PixelCount(), 0);
    for (;;) {
        ++run.passes;
        // Sums and counts restart at zero on each pass; only the centres carry over.
        std::vector<std::array<std::int64_t, 3>> sums(c, {0, 0, 0});
        std::vector<std::int64_t> counts(c, 0);
        for (std::size_t k = 0; k < pixels.PixelCount(); ++k) {
            const auto colour = Bgr(pixels, k);
            // This start value exceeds any possible squared distance, since the largest is 3 * 255
            // * 255 = 195075. The first centre therefore always wins before any comparison.
            std::int64_t best = 1000000000;
            for (std::size_t m = 0; m < c; ++m) {
                std::int64_t d = 0;
                for (int ch = 0; ch < 3; ++ch) {
                    d += (colour[ch] - current[m][ch]) * (colour[ch] - current[m][ch]);
                }
                // Strict less-than means an equal distance never replaces an earlier centre, so
                // the lowest-numbered centre wins ties.
                if (d < best) {
                    best = d;
                    run.labels[k] = static_cast<int>(m);
                }
            }
            for (int ch = 0; ch < 3; ++ch) {
                sums[static_cast<std::size_t>(run.labels[k])][ch] += colour[ch];
            }
            ++counts[static_cast<std::size_t>(run.labels[k])];
        }
        std::int64_t shift = 0;
        for (std::size_t k = 0; k < c; ++k) {
            // An empty cluster skips the update, so its entry in `next` is kept rather than
            // divided by zero.
            if (counts[k] != 0) {
                for (int ch = 0; ch < 3; ++ch) {
                    // Integer division drops the remainder. For example, a channel sum of 7 over 2
                    // pixels gives 3.
                    next[k][ch] = sums[k][ch] / counts[k];
                }
            }
            for (int ch = 0; ch < 3; ++ch) {
                // The shift adds every cluster's squared move over all three channels into one
                // total, rather than testing each cluster separately.
                shift += (current[k][ch] - next[k][ch]) * (current[k][ch] - next[k][ch]);
            }
            // A cluster is replaced only after its move has been counted, so the shift measures
            // old against new.
            current[k] = next[k];
        }
        // For example, with 3 clusters and a minimum distance of 3 the loop stops once the total
        // shift is below 9. An iteration limit of 0 or -5 is already met after the first pass,
        // giving exactly one pass. A negative minimum distance makes the threshold negative, which
        // a sum of squares never goes below, so all passes run.
        if (shift < static_cast<std::int64_t>(c) * minDistance || run.passes >= iterations) {
            break;
        }
    }
    run.centres = current;
    return run;
}

PixelBuffer LoadPixels(const QString& path) {
    const PictureLoadResult loaded = LoadPictureFile(path);
    // A file that fails to load yields an empty buffer, which then fails any comparison with a
    // real picture instead of crashing.
    return loaded.picture ? loaded.picture->ReadPixels() : PixelBuffer();
}

} // namespace

// Each private slot is one Qt Test function. A slot ending in _data supplies the rows for the slot
// of the same name without the suffix, and init runs before each row.
class ClustrovaCliTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void helpListsEveryOption();
    void versionIsTheProjectVersion();
    void progressLineOnlyOnATerminal();
    void usageErrorsExitWithTwo_data();
    void usageErrorsExitWithTwo();
    void fileErrorsExitWithOneAndWriteNothing_data();
    void fileErrorsExitWithOneAndWriteNothing();
    void methodNoneWritesThePixelsTheEngineReads_data();
    void methodNoneWritesThePixelsTheEngineReads();
    void hcmFollowsTheArithmetic_data();
    void hcmFollowsTheArithmetic();
    void layersAreWrittenOnlyWhenAsked();
    void fcmReportsEveryKey_data();
    void fcmReportsEveryKey();
    void aFixedSeedRepeatsARandomStart();
    void timingsCoverEveryStageWithinTheTotal_data();
    void timingsCoverEveryStageWithinTheTotal();

  private:
    // Plain alias of m_owner, used for path lookups.
    QTemporaryDir* m_folder = nullptr;
    QString m_input; // TestPicture() as a BMP in m_folder
    // Replaced on every init. The previous temporary folder is deleted with its contents, so each
    // test row starts from a folder holding only in.bmp.
    std::unique_ptr<QTemporaryDir> m_owner;
};

void ClustrovaCliTest::init() {
    m_owner = std::make_unique<QTemporaryDir>();
    m_folder = m_owner.get();
    QVERIFY(m_folder->isValid());
    m_input = m_folder->filePath(QStringLiteral("in.bmp"));
    // Every run below uses this file by its relative name, with the temporary folder as the
    // working directory.
    WriteFile(m_input, Bmp24(TestPicture()));
}

void ClustrovaCliTest::progressLineOnlyOnATerminal() {
    // With a minimum distance of -1 the stop threshold can never be reached, so exactly three
    // passes run and "pass 3 of 3" must appear.
    const QStringList arguments{m_input,
                                QStringLiteral("--iterations"),
                                QStringLiteral("3"),
                                QStringLiteral("--min-distance"),
                                QStringLiteral("-1"),
                                QStringLiteral("--seed"),
                                QStringLiteral("1")};
    // Output captured through pipes: the program sees no terminal here.
    const Outcome piped = RunCli(arguments, m_folder->path());
    QCOMPARE(piped.exitCode, 0);
    QVERIFY2(piped.err.isEmpty(), piped.err.constData()); // a pipe gets no progress
    QVERIFY(!piped.out.isEmpty());

    // On a terminal (script(1) gives the program one) the line counts the passes and is
    // wiped before the summary.
    if (!TerminalAvailable()) {
        QSKIP("no script(1) to run the program on a terminal");
    }
    // Returns everything the program wrote to the pseudo-terminal as one byte stream.
    const QByteArray terminal = RunCli.OnTerminal(arguments, m_folder->path());
    QVERIFY(!terminal.isEmpty());
    // Each progress line begins with a carriage return and the ANSI erase-to-end-of-line sequence,
    // so it overwrites the line before it.
    for (const char* line : {"\r\033[Kreading", "\r\033[Kpass 1 of 3", "\r\033[Kpass 3 of 3"}) {
        QVERIFY2(terminal.contains(line), terminal.constData());
    }
    // The iteration limit of 3 must also cap the progress count.
    QVERIFY(!terminal.contains("pass 4"));
    // The first ten bytes of the piped summary locate where the same summary starts on the
    // terminal.
    const qsizetype summary = terminal.indexOf(piped.out.left(10));
    // The summary must follow the last erase, proving the progress line was cleared before the
    // summary was written. A summary that is never found gives -1, which also fails here.
    QVERIFY2(summary > terminal.lastIndexOf("\r\033[K"), terminal.constData());
}

void ClustrovaCliTest::helpListsEveryOption() {
    const Outcome outcome = RunCli({QStringLiteral("--help")}, m_folder->path());
    QCOMPARE(outcome.exitCode, 0);
    QVERIFY(outcome.err.isEmpty());
    // Each option name only has to appear somewhere in the help text; layout and order are not
    // checked.
    for (const char* option :
         {"--method", "--clusters", "--iterations", "--min-distance", "--exponent", "--samples",
          "--distance", "--defuzzify", "--init", "--centres", "--seed", "--threads", "--output",
          "--layers", "--json"}) {
        QVERIFY2(outcome.out.contains(option), option);
    }
}

void ClustrovaCliTest::versionIsTheProjectVersion() {
    const Outcome outcome = RunCli({QStringLiteral("--version")}, m_folder->path());
    QCOMPARE(outcome.exitCode, 0);
    QVERIFY(outcome.err.isEmpty());
    // The version macro is joined to the literals at compile time, so the test compares against
    // the version it was built with.
    QCOMPARE(outcome.out, QByteArray("clustrova-cli " CLUSTROVA_PROJECT_VERSION "\n"));
}

void ClustrovaCliTest::usageErrorsExitWithTwo_data() {
    // Each row gives the command line and a piece of text that must appear in the single error
    // line.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    QTest::newRow("nothing") << QStringList{} << "no input picture given";
    QTest::newRow("clusters 0") << QStringList{"in.bmp", "--clusters", "0"}
                                << "--clusters: \"0\" is not a whole number from 1 to 255";
    QTest::newRow("exponent word") << QStringList{"in.bmp", "--exponent", "two"}
                                   << "--exponent: \"two\" is not a whole number from 0 to 255";
    // The value does not fit a 32-bit integer. Only the option name and the quoted value are
    // required, so the wording after it is free.
    QTest::newRow("iterations too large")
        << QStringList{"in.bmp", "--iterations", "99999999999"} << "--iterations: \"99999999999\"";
    // One centre is given for three clusters, so the counts disagree.
    QTest::newRow("centres count") << QStringList{"in.bmp", "--clusters", "3", "--centres", "0,0,0"}
                                   << "--centres gives 1 centre but --clusters is 3";
    QTest::newRow("unknown") << QStringList{"in.bmp", "--fast"} << "unknown option \"--fast\"";
    // A usage error is reported before the input is even looked at.
    QTest::newRow("missing input and bad option")
        << QStringList{"missing.bmp", "--distance", "cosine"}
        << "--distance: \"cosine\" is not one of euclidean|cityblock|chessboard";
}

void ClustrovaCliTest::usageErrorsExitWithTwo() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    // Listing the folder before and after proves a failed run leaves no file behind.
    const QStringList before = Entries(m_folder->path());
    const Outcome outcome = RunCli(arguments, m_folder->path());
    QCOMPARE(outcome.exitCode, 2);
    QVERIFY(outcome.out.isEmpty());
    // Usage errors carry the program name as prefix, unlike file errors, which start with "error:
    // ".
    QVERIFY2(outcome.err.startsWith("clustrova-cli: "), outcome.err.constData());
    // Exactly one newline: the whole error is one line.
    QCOMPARE(outcome.err.count('\n'), 1);
    QVERIFY2(QString::fromUtf8(outcome.err).contains(message), outcome.err.constData());
    QCOMPARE(Entries(m_folder->path()), before);
}

void ClustrovaCliTest::fileErrorsExitWithOneAndWriteNothing_data() {
    QTest::addColumn<QStringList>("arguments"); // run in the folder that holds in.bmp
    QTest::addColumn<QString>("message");       // after "error: "
    // These options make a run that would write files, so the missing or bad output path is what
    // fails.
    const QStringList hcm{"--method", "hcm", "--clusters", "2", "--seed", "1"};
    QTest::newRow("missing input")
        << QStringList{"missing.bmp"} << "missing.bmp: No such file or directory";
    // "." is the working folder itself.
    QTest::newRow("input is a folder") << QStringList{"."} << ".: is a folder, not a picture file";
    QTest::newRow("text input") << QStringList{"notes.bmp"}
                                << "notes.bmp: not a BMP, JPG, GIF, PNG, TIFF or WebP picture";
    QTest::newRow("truncated input")
        << QStringList{"cut.bmp"} << "cut.bmp: truncated BMP pixel data";
    QTest::newRow("huge header") << QStringList{"huge.bmp"}
                                 << "huge.bmp: picture of 100000 x 100000 pixels exceeds the limit";
    QTest::newRow("empty input") << QStringList{"empty.gif"} << "empty.gif: the file is empty";
    // Only the prefix is fixed, because the message goes on with an absolute path that changes
    // with each temporary folder.
    QTest::newRow("output in missing folder")
        << (QStringList{"in.bmp", "--output", "gone/out.bmp"} + hcm)
        << "gone/out.bmp: " /* then the folder's absolute path */;
    // A path that treats a plain file as its parent folder must fail when the output is opened.
    QTest::newRow("output below a file")
        << (QStringList{"in.bmp", "--output", "notes.bmp/out.png"}) << "notes.bmp/out.png: ";
    // The folder "sub" is created by the test function, not in init.
    QTest::newRow("output is a folder")
        << (QStringList{"in.bmp", "--method", "none", "--output", "sub"}) << "sub: is a folder";
    QTest::newRow("layers missing")
        << (QStringList{"in.bmp", "--layers", "gone"} + hcm) << "gone: no such folder";
    QTest::newRow("layers is a file")
        << (QStringList{"in.bmp", "--layers", "notes.bmp"} + hcm) << "notes.bmp: not a folder";
}

void ClustrovaCliTest::fileErrorsExitWithOneAndWriteNothing() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    // The broken inputs are built for every row, because init gives each row a fresh folder.
    const QByteArray whole = Bmp24(TestPicture());
    WriteFile(m_folder->filePath(QStringLiteral("notes.bmp")), "shopping list");
    // Dropping the last 100 bytes leaves the header intact but cuts into the pixel data.
    WriteFile(m_folder->filePath(QStringLiteral("cut.bmp")), whole.left(whole.size() - 100));
    QByteArray huge = whole;
    // Offset 18 in the BMP info header is where the width and height fields sit, each four bytes
    // little-endian. Only the size claimed by the header changes; the data is untouched.
    huge.replace(18, 8, QByteArray("\xA0\x86\x01\x00\xA0\x86\x01\x00", 8)); // 100000, 100000
    WriteFile(m_folder->filePath(QStringLiteral("huge.bmp")), huge);
    WriteFile(m_folder->filePath(QStringLiteral("empty.gif")), QByteArray());
    QVERIFY(QDir(m_folder->path()).mkdir(QStringLiteral("sub")));
    // The snapshot includes the broken inputs and "sub", so only files the program creates would
    // show up as a difference.
    const QStringList before = Entries(m_folder->path());

    const Outcome outcome = RunCli(arguments, m_folder->path());
    QCOMPARE(outcome.exitCode, 1);
    QVERIFY(outcome.out.isEmpty());
    // The message is matched as a prefix, so rows can leave out a trailing system-dependent part.
    QVERIFY2(outcome.err.startsWith("error: " + message.toUtf8()), outcome.err.constData());
    QCOMPARE(outcome.err.count('\n'), 1);
    QCOMPARE(Entries(m_folder->path()), before);
    // Nothing may be written inside "sub" either, including by the row that names it as the
    // output.
    QCOMPARE(Entries(m_folder->filePath(QStringLiteral("sub"))), QStringList());
}

void ClustrovaCliTest::methodNoneWritesThePixelsTheEngineReads_data() {
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("output");
    // Five fixtures times two output formats give ten rows.
    for (const char* fixture : {"bmp-rle4", "bmp-16bit-565-bitfields", "gif-interlaced",
                                "gif-animated-first-frame", "jpeg-progressive"}) {
        for (const char* output : {"out.bmp", "out.png"}) {
            QTest::addRow("%s to %s", fixture, output) << fixture << output;
        }
    }
}

void ClustrovaCliTest::methodNoneWritesThePixelsTheEngineReads() {
    QFETCH(QString, fixture);
    QFETCH(QString, output);
    QByteArray bytes;
    for (const PictureFixture& candidate : AllPictureFixtures()) {
        // The fixture is picked by name. If no fixture matches, bytes stays empty and the check
        // below fails the row.
        if (QString::fromStdString(candidate.name) == fixture) {
            bytes = candidate.bytes;
        }
    }
    QVERIFY(!bytes.isEmpty());
    // With no file suffix, the format has to be recognised from the content.
    WriteFile(m_folder->filePath(QStringLiteral("picture")), bytes); // no suffix: content decides
    // Decoding the same bytes in this process gives the pixels the engine works on, which the
    // program's output must reproduce exactly.
    const PixelBuffer engineSees = LoadPictureData(bytes).picture->ReadPixels();

    const Outcome outcome =
        RunCli({QStringLiteral("picture"), QStringLiteral("--method"), QStringLiteral("none"),
                QStringLiteral("--output"), output, QStringLiteral("--json")},
               m_folder->path());
    QCOMPARE(outcome.exitCode, 0);
    QVERIFY(outcome.err.isEmpty());
    const QJsonObject json = Json(outcome);
    QCOMPARE(json.value(QLatin1String("width")).toInt(), engineSees.width);
    QCOMPARE(json.value(QLatin1String("height")).toInt(), engineSees.height);
    // With method none every pixel counts as one sample.
    QCOMPARE(json.value(QLatin1String("samples")).toInt(), engineSees.width * engineSees.height);
    if (output.endsWith(QLatin1String(".bmp"))) {
        // The BMP output is read back through the engine's own loader and must match byte for
        // byte.
        QVERIFY(LoadPixels(m_folder->filePath(output)) == engineSees);
    } else {
        // The PNG output is read through QImage instead, to check it independently of the engine's
        // reader.
        const QImage png(m_folder->filePath(output));
        QCOMPARE(png.size(), QSize(engineSees.width, engineSees.height));
        for (int y = 0; y < png.height(); ++y) {
            for (int x = 0; x < png.width(); ++x) {
                const std::uint8_t* p =
                    engineSees.Pixel(static_cast<std::size_t>(y) * png.width() + x);
                // The buffer holds B, G, R, so the channels are reversed into qRgb's R, G, B. qRgb
                // sets full opacity, so the PNG must also be opaque.
                QCOMPARE(png.pixel(x, y), qRgb(p[2], p[1], p[0]));
            }
        }
    }
}

void ClustrovaCliTest::hcmFollowsTheArithmetic_data() {
    // Centres are written as R,G,B triples separated by semicolons, the same text the program's
    // --centres option receives.
    QTest::addColumn<QString>("centres"); // R,G,B
    QTest::addColumn<int>("iterations");
    QTest::addColumn<int>("minDistance");
    const QString three = QStringLiteral("0,0,0;128,128,128;255,255,255");
    QTest::newRow("three, full 20 passes") << three << 20 << 0;
    // Three clusters with minimum distance 3 stop once the total squared shift drops below 9.
    QTest::newRow("three, stop on distance") << three << 20 << 3;
    QTest::newRow("three, one pass") << three << 1 << 0;
    // Limits of 0 and below must yield exactly one pass from the program as well, matching the
    // reference.
    QTest::newRow("three, limit 0") << three << 0 << 0;
    QTest::newRow("three, negative limit") << three << -5 << -5;
    // Two equal centres: the second never wins a pixel and jumps to black.
    QTest::newRow("tie") << QStringLiteral("100,100,100;100,100,100") << 20 << 0;
    QTest::newRow("one") << QStringLiteral("255,0,0") << 20 << 0;
}

void ClustrovaCliTest::hcmFollowsTheArithmetic() {
    QFETCH(QString, centres);
    QFETCH(int, iterations);
    QFETCH(int, minDistance);
    std::vector<std::array<std::int64_t, 3>> start;
    for (const QString& centre : centres.split(QLatin1Char(';'))) {
        const QStringList rgb = centre.split(QLatin1Char(','));
        // The text is R,G,B but the reference works in B,G,R. For example, "255,0,0" becomes {0,
        // 0, 255}.
        start.push_back({rgb[2].toInt(), rgb[1].toInt(), rgb[0].toInt()});
    }
    const PixelBuffer picture = TestPicture();
    const HcmRun expected = ReferenceHcm(picture, start, iterations, minDistance);

    const QStringList arguments{QStringLiteral("in.bmp"),
                                QStringLiteral("--method"),
                                QStringLiteral("hcm"),
                                QStringLiteral("--clusters"),
                                QString::number(start.size()),
                                QStringLiteral("--centres"),
                                centres,
                                QStringLiteral("--iterations"),
                                QString::number(iterations),
                                QStringLiteral("--min-distance"),
                                QString::number(minDistance),
                                QStringLiteral("--output"),
                                QStringLiteral("segmented.bmp"),
                                QStringLiteral("--json")};
    const Outcome first = RunCli(arguments, m_folder->path());
    QCOMPARE(first.exitCode, 0);
    QVERIFY(first.err.isEmpty());
    const QJsonObject json = Json(first);
    QCOMPARE(json.value(QLatin1String("passes")).toInt(), expected.passes);
    QCOMPARE(json.value(QLatin1String("width")).toInt(), 23);
    QCOMPARE(json.value(QLatin1String("height")).toInt(), 17);
    QCOMPARE(json.value(QLatin1String("samples")).toInt(), 23 * 17);
    // The validity key must be absent from the HCM report.
    QVERIFY(!json.contains(QLatin1String("validity")));
    const QJsonArray got = json.value(QLatin1String("centres")).toArray();
    QCOMPARE(got.size(), static_cast<qsizetype>(expected.centres.size()));
    for (qsizetype j = 0; j < got.size(); ++j) {
        const auto& centre = expected.centres[static_cast<std::size_t>(j)];
        const QJsonArray rgb = got[j].toArray();
        // The JSON reports centres as R, G, B, so the reference's B, G, R triple is reversed.
        QCOMPARE(rgb, (QJsonArray{static_cast<int>(centre[2]), static_cast<int>(centre[1]),
                                  static_cast<int>(centre[0])}));
    }
    // Every pixel is painted with the final centre of the cluster the last pass put it in.
    const PixelBuffer segmented = LoadPixels(m_folder->filePath(QStringLiteral("segmented.bmp")));
    QCOMPARE(segmented.width, 23);
    for (std::size_t k = 0; k < picture.PixelCount(); ++k) {
        // Labels come from the last assignment, while the centres are the values after the last
        // update. The painted colour uses both.
        const auto& centre = expected.centres[static_cast<std::size_t>(expected.labels[k])];
        const auto painted = Bgr(segmented, k);
        QCOMPARE(painted, (std::array<std::int64_t, 3>{centre[0], centre[1], centre[2]}));
    }
    // The same command gives the same answer, whatever the clock says.
    const Outcome second = RunCli(arguments, m_folder->path());
    QJsonObject again = Json(second);
    QJsonObject once = json;
    // Elapsed time and stage timings change between runs, so they are dropped before comparing the
    // two reports.
    again.remove(QLatin1String("elapsed_ms"));
    once.remove(QLatin1String("elapsed_ms"));
    again.remove(QLatin1String("timings"));
    once.remove(QLatin1String("timings"));
    QCOMPARE(again, once);
}

void ClustrovaCliTest::layersAreWrittenOnlyWhenAsked() {
    const QStringList run{QStringLiteral("in.bmp"),
                          QStringLiteral("--method"),
                          QStringLiteral("hcm"),
                          QStringLiteral("--clusters"),
                          QStringLiteral("3"),
                          QStringLiteral("--centres"),
                          QStringLiteral("0,0,0;128,128,128;255,255,255"),
                          QStringLiteral("--seed"),
                          QStringLiteral("2024"),
                          QStringLiteral("--json")};
    const Outcome without = RunCli(run, m_folder->path());
    QCOMPARE(without.exitCode, 0);
    // With neither --output nor --layers, the folder must still hold only the input.
    QCOMPARE(Entries(m_folder->path()), QStringList{QStringLiteral("in.bmp")});

    // The layers folder must exist beforehand; a missing one is a file error.
    QVERIFY(QDir(m_folder->path()).mkdir(QStringLiteral("layers")));
    const Outcome with = RunCli(
        run + QStringList{QStringLiteral("--layers"), QStringLiteral("layers")}, m_folder->path());
    QCOMPARE(with.exitCode, 0);
    const QString folder = m_folder->filePath(QStringLiteral("layers"));
    const QStringList files = Entries(folder);
    // One layer file per cluster.
    QCOMPARE(files.size(), 3);

    // Each layer shows the source pixels of one cluster on white; together they are the
    // three expected layers, in some order of names.
    const PixelBuffer picture = TestPicture();
    // The command passes no iteration limit or minimum distance. The test passes only if the
    // program's defaults match the 20 passes and distance 3 used here.
    const HcmRun expected =
        ReferenceHcm(picture, {{0, 0, 0}, {128, 128, 128}, {255, 255, 255}}, 20, 3);
    std::vector<PixelBuffer> wanted;
    for (std::size_t j = 0; j < 3; ++j) {
        PixelBuffer layer(picture.width, picture.height);
        for (std::size_t k = 0; k < picture.PixelCount(); ++k) {
            const bool member = expected.labels[k] == static_cast<int>(j);
            for (int ch = 0; ch < 3; ++ch) {
                // A pixel outside the cluster is white in all three channels.
                layer.Pixel(k)[ch] = member ? picture.Pixel(k)[ch] : 255;
            }
        }
        wanted.push_back(layer);
    }
    for (const QString& file : files) {
        // File names are a number without leading zeros, up to seven digits, or just 0, followed
        // by an upper-case .BMP.
        QVERIFY2(QRegularExpression(QStringLiteral("^[1-9][0-9]{0,6}\\.BMP$|^0\\.BMP$"))
                     .match(file)
                     .hasMatch(),
                 qPrintable(file));
        const PixelBuffer layer = LoadPixels(folder + QLatin1Char('/') + file);
        const auto found = std::find(wanted.begin(), wanted.end(), layer);
        QVERIFY2(found != wanted.end(), qPrintable(file));
        // Erasing each match means every expected layer must be produced exactly once, whatever
        // the file names.
        wanted.erase(found);
    }
}

void ClustrovaCliTest::fcmReportsEveryKey_data() {
    QTest::addColumn<QString>("samples");
    QTest::newRow("pixels") << "pixels";
    QTest::newRow("colours") << "colours";
}

void ClustrovaCliTest::fcmReportsEveryKey() {
    QFETCH(QString, samples);
    // With no --method given, the default method is used. --init mean-std selects the starting
    // method under test.
    const QStringList arguments{QStringLiteral("in.bmp"),
                                QStringLiteral("--init"),
                                QStringLiteral("mean-std"),
                                QStringLiteral("--clusters"),
                                QStringLiteral("4"),
                                QStringLiteral("--samples"),
                                samples,
                                QStringLiteral("--json")};
    const Outcome outcome = RunCli(arguments, m_folder->path());
    QCOMPARE(outcome.exitCode, 0);
    QVERIFY(outcome.err.isEmpty());
    // The whole JSON report is one line.
    QCOMPARE(outcome.out.count('\n'), 1);
    const QJsonObject json = Json(outcome);
    // QJsonObject returns its keys sorted, so this is an exact list: any missing or extra key
    // fails.
    QCOMPARE(json.keys(), (QStringList{"centres", "elapsed_ms", "height", "indices", "passes",
                                       "samples", "timings", "validity", "width"}));
    QCOMPARE(json.value(QLatin1String("centres")).toArray().size(), 4);
    for (const QJsonValue& centre : json.value(QLatin1String("centres")).toArray()) {
        QCOMPARE(centre.toArray().size(), 3);
        QVERIFY(centre.toArray()[0].isDouble());
    }
    const int passes = json.value(QLatin1String("passes")).toInt();
    // Only a range is checked, since this test does not recompute the passes.
    QVERIFY(passes >= 1 && passes <= 20);
    QVERIFY(json.value(QLatin1String("validity")).isDouble());
    // A missing or non-integer value falls back to -1 and fails.
    QVERIFY(json.value(QLatin1String("elapsed_ms")).toInt(-1) >= 0);
    // Distinct colours of the picture, counted here independently.
    const PixelBuffer picture = TestPicture();
    std::vector<std::uint32_t> colours;
    for (std::size_t k = 0; k < picture.PixelCount(); ++k) {
        const auto c = Bgr(picture, k);
        // Packs the three channels into one 24-bit number, so equal colours give equal keys.
        colours.push_back(static_cast<std::uint32_t>(c[0] | c[1] << 8 | c[2] << 16));
    }
    std::sort(colours.begin(), colours.end());
    // After sorting, std::unique moves duplicates to the end; the distance to its result is the
    // number of distinct colours.
    const auto distinct = std::unique(colours.begin(), colours.end()) - colours.begin();
    QVERIFY(distinct < 23 * 17); // the picture repeats colours, so the two modes differ
    // Counting colours reports the distinct count as samples; counting pixels reports all 391.
    QCOMPARE(json.value(QLatin1String("samples")).toInt(),
             samples == QLatin1String("colours") ? static_cast<int>(distinct) : 23 * 17);
    // No randomness in this initialisation: the same run gives the same numbers.
    QJsonObject again = Json(RunCli(arguments, m_folder->path()));
    QJsonObject once = json;
    again.remove(QLatin1String("elapsed_ms"));
    once.remove(QLatin1String("elapsed_ms"));
    again.remove(QLatin1String("timings"));
    once.remove(QLatin1String("timings"));
    QCOMPARE(again, once);
}

void ClustrovaCliTest::aFixedSeedRepeatsARandomStart() {
    const QStringList arguments{QStringLiteral("in.bmp"), QStringLiteral("--clusters"),
                                QStringLiteral("5"),      QStringLiteral("--seed"),
                                QStringLiteral("77"),     QStringLiteral("--output"),
                                QStringLiteral("a.bmp"),  QStringLiteral("--json")};
    const Outcome first = RunCli(arguments, m_folder->path());
    QCOMPARE(first.exitCode, 0);
    // Read before the second run overwrites a.bmp, so the two outputs can be compared.
    const PixelBuffer firstPicture = LoadPixels(m_folder->filePath(QStringLiteral("a.bmp")));
    const Outcome second = RunCli(arguments, m_folder->path());
    QCOMPARE(second.exitCode, 0);
    QJsonObject a = Json(first);
    QJsonObject b = Json(second);
    a.remove(QLatin1String("elapsed_ms"));
    b.remove(QLatin1String("elapsed_ms"));
    a.remove(QLatin1String("timings"));
    b.remove(QLatin1String("timings"));
    // Everything but the timings must match: centres, passes and all the other reported values.
    QCOMPARE(a, b);
    QVERIFY(LoadPixels(m_folder->filePath(QStringLiteral("a.bmp"))) == firstPicture);
}

void ClustrovaCliTest::timingsCoverEveryStageWithinTheTotal_data() {
    QTest::addColumn<QStringList>("options");
    QTest::newRow("fcm") << QStringList{QStringLiteral("--init"), QStringLiteral("mean-std")};
    QTest::newRow("fcm full-hcm start, colours")
        << QStringList{QStringLiteral("--init"), QStringLiteral("full-hcm"),
                       QStringLiteral("--samples"), QStringLiteral("colours")};
    QTest::newRow("hcm") << QStringList{QStringLiteral("--method"), QStringLiteral("hcm")};
    QTest::newRow("none") << QStringList{QStringLiteral("--method"), QStringLiteral("none")};
}

void ClustrovaCliTest::timingsCoverEveryStageWithinTheTotal() {
    QFETCH(QStringList, options);
    // --layers needs an existing folder, or the run would fail.
    QVERIFY(QDir(m_folder->path()).mkdir(QStringLiteral("layers")));
    const QStringList arguments =
        QStringList{
            QStringLiteral("in.bmp"),  QStringLiteral("--clusters"), QStringLiteral("3"),
            QStringLiteral("--seed"),  QStringLiteral("5"),          QStringLiteral("--output"),
            QStringLiteral("out.png"), QStringLiteral("--layers"),   QStringLiteral("layers")} +
        options;
    const Outcome outcome =
        RunCli(arguments + QStringList{QStringLiteral("--json")}, m_folder->path());
    QCOMPARE(outcome.exitCode, 0);
    const QJsonObject timings = Json(outcome).value(QLatin1String("timings")).toObject();
    const QStringList stages{"load_ms",         "histogram_ms", "initialise_ms", "passes_ms",
                             "output_sweep_ms", "layers_ms",    "write_ms"};
    // Seven stages plus total_ms: an extra or missing key fails.
    QCOMPARE(timings.keys().size(), stages.size() + 1);
    double sum = 0.0;
    for (const QString& stage : stages) {
        QVERIFY2(timings.value(stage).isDouble(), qPrintable(stage));
        const double ms = timings.value(stage).toDouble();
        // No stage may report a negative time.
        QVERIFY2(ms >= 0.0, qPrintable(stage));
        sum += ms;
    }
    QVERIFY(timings.value(QLatin1String("total_ms")).isDouble());
    const double total = timings.value(QLatin1String("total_ms")).toDouble();
    // The stages are parts of the total that do not overlap, each in whole microseconds;
    // the margin only covers adding the decimal values up in double.
    QVERIFY2(sum <= total + 1e-6, qPrintable(QStringLiteral("%1 > %2").arg(sum).arg(total)));

    // --verbose adds the same stages to the summary, in one line after the centres.
    const Outcome verbose =
        RunCli(arguments + QStringList{QStringLiteral("--verbose")}, m_folder->path());
    QCOMPARE(verbose.exitCode, 0);
    // Trimming removes the final newline, so the last element is the time line rather than an
    // empty string.
    const QList<QByteArray> lines = verbose.out.trimmed().split('\n');
    QVERIFY(lines.last().startsWith("time: load "));
    for (const char* stage : {" histogram ", " initialise ", " passes ", " output sweep ",
                              " layers ", " write ", " total "}) {
        QVERIFY2(lines.last().contains(stage), lines.last().constData());
    }
    const Outcome quiet = RunCli(arguments, m_folder->path());
    // Without --verbose the summary has no time line.
    QVERIFY(!quiet.out.contains("time:"));
}

// Creates a core application without a GUI and runs every private slot, each with its data rows.
QTEST_GUILESS_MAIN(ClustrovaCliTest)
#include "clustrova_cli_test.moc"
