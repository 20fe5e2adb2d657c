// The command line of membership maps and sweeps: ranges, the pick, their refusals, and how a
// sweep and the indices are reported.

#include "cli_options.h"
#include "cli_report.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <cmath>
#include <optional>

using Arguments = std::vector<std::string>;
// Registering the vector of strings as a metatype lets QTest carry a whole argument list as one
// data column, as mistakesAreRefused_data does.
Q_DECLARE_METATYPE(Arguments)

namespace {

// Puts a fixed input file first and the given options after it, so each row names only what it
// tests: With({"--clusters", "2-8"}) gives {"in.bmp", "--clusters", "2-8"}.
Arguments With(std::initializer_list<std::string> options) {
    Arguments arguments{"in.bmp"};
    arguments.insert(arguments.end(), options);
    return arguments;
}

// Builds one fuzzy run's report with `clusters` identical centres and fixed passes, size, samples
// and validity. The third index is set to 100 times the cluster count, so 3 clusters give 300 and
// 2 give 200, the figures the JSON and summary checks expect. A `std::nullopt` xb stands for a run
// with no xb value.
CliReport RunReport(int clusters, double pc, double pe, std::optional<double> xb) {
    CliReport report;
    report.centres.assign(static_cast<std::size_t>(clusters), Centre{1, 2, 3});
    report.passes = 4;
    report.width = 5;
    report.height = 6;
    report.samples = 30;
    report.validity = 0.25;
    report.indices = FcmIndices{pc, pe, 100.0 * clusters, xb};
    return report;
}

} // namespace

class CliSweepOptionsTest : public QObject {
    Q_OBJECT

  private slots:
    void rangesAreTaken_data();
    void rangesAreTaken();
    void mistakesAreRefused_data();
    void mistakesAreRefused();
    void pickChoosesByItsIndex_data();
    void pickChoosesByItsIndex();
    void indicesAreInTheJson();
    void sweepJsonHasARunPerCount();
    void sweepSummaryMarksThePick();
};

// The rows are an ordinary range, a range of one count, and the widest range the parser accepts, 1
// to 255.
void CliSweepOptionsTest::rangesAreTaken_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::newRow("2-8") << "2-8" << 2 << 8;
    QTest::newRow("one count") << "5-5" << 5 << 5;
    QTest::newRow("widest") << "1-255" << 1 << 255;
}

void CliSweepOptionsTest::rangesAreTaken() {
    QFETCH(QString, text);
    QFETCH(int, first);
    QFETCH(int, last);
    const CliParse parse = ParseCliArguments(With({"--clusters", text.toStdString()}));
    QVERIFY2(parse.outcome == CliParse::Outcome::Run, parse.error.c_str());
    QVERIFY(parse.options.clusterRange.has_value());
    QCOMPARE(static_cast<int>(parse.options.clusterRange->first), first);
    QCOMPARE(static_cast<int>(parse.options.clusterRange->last), last);
    // A range also sets the plain cluster count to its first value, and with no --pick given the
    // pick is xb.
    QCOMPARE(static_cast<int>(parse.options.clusters), first);
    QVERIFY(parse.options.pick == CliPick::Xb);
    // A single count is no sweep.
    QVERIFY(!ParseCliArguments(With({"--clusters", "3"})).options.clusterRange);
}

void CliSweepOptionsTest::mistakesAreRefused_data() {
    QTest::addColumn<Arguments>("arguments");
    QTest::addColumn<QString>("reason");
    // Each row pairs an argument list with a fragment of the expected message; mistakesAreRefused
    // checks only that the error contains that fragment.
    const auto row = [](const char* name, Arguments arguments, const char* reason) {
        QTest::newRow(name) << arguments << QString::fromUtf8(reason);
    };
    // Every malformed or out-of-bounds range gets this same message, whether the fault is a bound,
    // the order, a missing end, words or spacing.
    const char* notARange = "is not a range A-B of whole numbers with 1 <= A <= B <= 255";
    row("from 0", With({"--clusters", "0-3"}), notARange);
    row("beyond 255", With({"--clusters", "2-256"}), notARange);
    row("backwards", With({"--clusters", "5-2"}), notARange);
    row("open end", With({"--clusters", "2-"}), notARange);
    row("open start", With({"--clusters", "-4"}), notARange);
    row("words", With({"--clusters", "two-eight"}), notARange);
    row("two dashes", With({"--clusters", "2--8"}), notARange);
    row("spaces", With({"--clusters", "2 - 8"}), notARange);
    row("pick without a range", With({"--pick", "xb"}),
        "--pick needs a range of cluster counts, --clusters A-B");
    row("plot without a range", With({"--plot", "p.png"}),
        "--plot needs a range of cluster counts, --clusters A-B");
    row("pick unknown", With({"--clusters", "2-4", "--pick", "fs"}),
        "--pick: \"fs\" is not one of xb|pc|pe");
    row("range of hard runs", With({"--clusters", "2-4", "--method", "hcm"}),
        "--clusters A-B chooses among fuzzy runs: it needs --method fcm");
    row("range with centres", With({"--clusters", "2-3", "--centres", "1,2,3;4,5,6"}),
        "--centres gives one cluster count's centres; --clusters 2-3 runs several");
    // This row lists its two inputs itself rather than using With, since --output-dir is the
    // option that takes several pictures.
    row("plot in a batch",
        Arguments(
            {"a.bmp", "b.bmp", "--output-dir", "out", "--clusters", "2-3", "--plot", "p.png"}),
        "--plot draws one picture's sweep; it cannot be given with --output-dir");
    row("maps without a method", With({"--method", "none", "--memberships", "m"}),
        "--memberships needs a clustering method: --method fcm or hcm");
    // The "--memberships=" form tests the equals sign with nothing after it, which must be refused
    // rather than taken as an empty path.
    row("maps empty", With({"--memberships="}), "--memberships: needs a non-empty path");
    row("plot empty", With({"--clusters", "2-3", "--plot="}), "--plot: needs a non-empty path");
}

void CliSweepOptionsTest::mistakesAreRefused() {
    QFETCH(Arguments, arguments);
    QFETCH(QString, reason);
    const CliParse parse = ParseCliArguments(arguments);
    QVERIFY(parse.outcome == CliParse::Outcome::UsageError);
    const QString error = QString::fromStdString(parse.error);
    QVERIFY2(error.contains(reason), qPrintable(error));
    // A refusal's message must fit on one line.
    QVERIFY(!error.contains(QLatin1Char('\n')));
}

void CliSweepOptionsTest::pickChoosesByItsIndex_data() {
    QTest::addColumn<int>("pick");
    QTest::addColumn<int>("expected"); // index of the run picked
    // Runs for 2, 3, 4, 5 clusters: pc largest at 3, pe smallest at 4, xb smallest at 5 where
    // 2 has none (coinciding centres) and would otherwise win.
    QTest::newRow("xb") << static_cast<int>(CliPick::Xb) << 3;
    // The expected values are zero-based indices into the runs vector: pc 0.9 is largest at index
    // 1, pe 0.10 smallest at index 2, and xb 0.10 smallest at index 3, the run without xb being
    // passed over.
    QTest::newRow("pc") << static_cast<int>(CliPick::Pc) << 1;
    QTest::newRow("pe") << static_cast<int>(CliPick::Pe) << 2;
}

void CliSweepOptionsTest::pickChoosesByItsIndex() {
    QFETCH(int, pick);
    QFETCH(int, expected);
    const std::vector<CliReport> runs = {
        RunReport(2, 0.5, 0.40, std::nullopt), RunReport(3, 0.9, 0.30, 0.20),
        RunReport(4, 0.8, 0.10, 0.30), RunReport(5, 0.7, 0.20, 0.10)};
    // PickSweepRun answers with a position in the vector, not a cluster count.
    QCOMPARE(PickSweepRun(runs, static_cast<CliPick>(pick)), static_cast<std::size_t>(expected));
}

void CliSweepOptionsTest::indicesAreInTheJson() {
    CliReport report = RunReport(3, 0.75, 0.5, 0.125);
    const std::string json = CliJson(report);
    // The expected text fixes the order validity then indices, jm 300 from three clusters, and the
    // newline that ends the JSON.
    QVERIFY2(json.find(",\"validity\":0.25,\"indices\":{\"pc\":0.75,\"pe\":0.5,\"jm\":300,"
                       "\"xb\":0.125}}\n") != std::string::npos,
             json.c_str());
    // With xb cleared the key must still be written, as null, rather than left out.
    report.indices->xb.reset();
    QVERIFY2(CliJson(report).find("\"xb\":null}") != std::string::npos, json.c_str());
    // The first of a tie is picked, and ties keep their order.
    const std::vector<CliReport> tied = {RunReport(2, 0.5, 0.5, 0.5), RunReport(3, 0.5, 0.5, 0.5)};
    QCOMPARE(PickSweepRun(tied, CliPick::Xb), std::size_t{0});
    QCOMPARE(PickSweepRun(tied, CliPick::Pc), std::size_t{0});
}

void CliSweepOptionsTest::sweepJsonHasARunPerCount() {
    CliReport sweep;
    sweep.sweep = {RunReport(2, 0.9, 0.2, 0.3), RunReport(3, 0.8, 0.3, std::nullopt)};
    // Here picked holds a cluster count: with runs for 2 and 3 clusters, 2 names the first run, as
    // the summary's "picked 2 clusters" shows.
    sweep.picked = 2;
    const std::string json = CliJson(sweep);
    QVERIFY(json.back() == '\n');
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(json), &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    const QJsonObject object = document.object();
    // QJsonObject lists keys in sorted order, so this checks only which keys exist; the check on
    // the raw text at the end shows that sweep comes first.
    QCOMPARE(object.keys(), (QStringList{"picked", "sweep"}));
    QCOMPARE(object.value("picked").toInt(), 2);
    const QJsonArray runs = object.value("sweep").toArray();
    QCOMPARE(runs.size(), 2);
    QCOMPARE(runs[0].toObject().value("clusters").toInt(), 2);
    QCOMPARE(runs[1].toObject().value("clusters").toInt(), 3);
    // RunReport(3, ...) gave that run three centres.
    QCOMPARE(runs[1].toObject().value("centres").toArray().size(), 3);
    QVERIFY(runs[1].toObject().value("indices").toObject().value("xb").isNull());
    QCOMPARE(runs[0].toObject().value("indices").toObject().value("pe").toDouble(), 0.2);
    QVERIFY(json.rfind("{\"sweep\":[{\"clusters\":2,\"centres\":", 0) == 0);
}

void CliSweepOptionsTest::sweepSummaryMarksThePick() {
    CliReport sweep;
    sweep.sweep = {RunReport(2, 0.9, 0.2, 0.3), RunReport(3, 0.8, 0.3, std::nullopt)};
    sweep.picked = 2;
    sweep.width = 5;
    sweep.height = 6;
    sweep.elapsedMs = 7;
    const QString text = QString::fromStdString(CliSummary(sweep, "fcm"));
    const QStringList lines = text.split(QLatin1Char('\n'));
    // The head line takes the range from the first and last runs' cluster counts, and the time
    // from the sweep's own elapsedMs.
    QCOMPARE(lines[0], QStringLiteral("fcm: 5 x 6 pixels, 2 to 3 clusters, 7 ms"));
    // simplified() folds the column padding to single spaces, so these checks ignore column
    // widths; a run without xb prints "none".
    QVERIFY2(lines[1].simplified() == "clusters passes validity pc pe xb", qPrintable(lines[1]));
    QVERIFY2(lines[2].simplified() == "2 4 0.25 0.9 0.2 0.3 <- picked", qPrintable(lines[2]));
    QVERIFY2(lines[3].simplified() == "3 4 0.25 0.8 0.3 none", qPrintable(lines[3]));
    QCOMPARE(lines[4], QStringLiteral("picked 2 clusters"));
    // Then the picked run's own summary, its indices included.
    QCOMPARE(lines[5], QStringLiteral("fcm: 5 x 6 pixels, 30 samples, 2 clusters, 4 passes, 0 ms"));
    QVERIFY(text.contains("\nindices pc 0.9, pe 0.2, jm 200, xb 0.3\n"));
}

QTEST_APPLESS_MAIN(CliSweepOptionsTest)
#include "cli_sweep_options_test.moc"
