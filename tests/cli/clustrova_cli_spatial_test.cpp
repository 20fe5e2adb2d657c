// clustrova-cli's --spatial: the weight as the user types it, the refusals, and the real
// executable on pictures made here: off is today's run byte for byte, on clusters the filtered
// picture in every mode and in a batch, and on a noisy picture it labels far more pixels right.

#include "cli_options.h"
#include "cli_run.h"
#include "picture_fixtures.h"
#include "picture_loader.h"
#include "spatial_filter.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <numbers>
#include <random>

using Arguments = std::vector<std::string>;
// Registering the vector of strings lets QTest data columns hold argument lists that go straight
// to ParseCliArguments.
Q_DECLARE_METATYPE(Arguments)

namespace {

constexpr CliRunner RunCli(120000); // two minutes: far beyond any run here

// A file that cannot be opened reads as an empty array.
QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// When loading fails, picture is empty and a default PixelBuffer comes back.
PixelBuffer LoadPixels(const QString& path) {
    const PictureLoadResult loaded = LoadPictureFile(path);
    return loaded.picture ? loaded.picture->ReadPixels() : PixelBuffer();
}

// The run's result without what the clock gives.
QJsonObject ResultJson(const Outcome& outcome) {
    QJsonObject object = Json(outcome);
    object.remove(QLatin1String("elapsed_ms")); // the clock's, not the run's
    object.remove(QLatin1String("timings"));    // so are these
    return object;
}

// 31 x 19 pixels of smooth gradients with some repeated colours, so that both sample modes and
// the filter all have something to do.
PixelBuffer TestPicture() {
    // Integer division by 3, 2 and 4 makes runs of neighbouring pixels share channel values, and %
    // 256 wraps large sums. At (30, 18), red is (240 + 120) % 256 = 104.
    return MakePixels(31, 19, [](int x, int y) {
        return Rgb{(x * 8 + (y / 3) * 20) % 256, (y * 13 + (x / 2) * 5) % 256,
                   ((x / 4) * 37 + y * 2) % 256};
    });
}

// The three regions of the noisy picture: its left half, its right half and a disc across the
// middle. Returns 0, 1 or 2.
int RegionOf(int x, int y, int width, int height) {
    // Distances run from pixel centres, hence the + 0.5, and the disc is tested before the halves.
    // For 160 x 120 the radius is 0.3 × 120 = 36 about (80, 60). Pixel (79, 59) lies inside and is
    // region 2. Pixel (0, 0) lies outside with x < 80, so it is region 0.
    const double dx = x + 0.5 - width / 2.0;
    const double dy = y + 0.5 - height / 2.0;
    if (dx * dx + dy * dy < 0.3 * height * 0.3 * height) {
        return 2;
    }
    return x < width / 2 ? 0 : 1;
}

// R, G, B for each region, indexed by RegionOf's result.
constexpr std::array<Rgb, 3> kRegionColours = {Rgb{200, 60, 60}, Rgb{60, 200, 60},
                                               Rgb{60, 60, 200}};

// The regions' colours with Gaussian noise of σ 60 added to every channel, rounded and held to
// 0..255. The normal draws come from Box and Muller's transform over mt19937, which every
// standard library draws alike (std::normal_distribution is not fixed by the standard).
PixelBuffer NoisyRegions(int width, int height, std::uint32_t seed) {
    std::mt19937 engine(seed);
    // mt19937 yields 0 to 2^32 − 1. Adding 0.5 and dividing by 2^32 keeps the value strictly
    // inside (0, 1), so log never receives 0.
    const auto uniform = [&engine] { return (engine() + 0.5) / 4294967296.0; }; // in (0, 1)
    const auto noisy = [&](int value) {
        const double radius = std::sqrt(-2.0 * std::log(uniform())); // drawn first
        const double normal = radius * std::cos(2.0 * std::numbers::pi * uniform());
        // Example: 200 + 60 × 1.5 = 290 is held to 255. lround returns long, hence the long
        // bounds.
        return static_cast<int>(std::clamp(std::lround(value + 60.0 * normal), 0L, 255L));
    };
    return MakePixels(width, height, [&](int x, int y) {
        const Rgb& colour = kRegionColours[static_cast<std::size_t>(RegionOf(x, y, width, height))];
        // Channels are drawn into locals in red, green, blue order, each taking two uniform draws,
        // so their order within a pixel is fixed.
        const int red = noisy(colour.red);
        const int green = noisy(colour.green);
        return Rgb{red, green, noisy(colour.blue)};
    });
}

// The share of pixels whose painted centre stands for their region, under the best pairing of
// the three clusters with the three regions.
double LabelledRight(const PixelBuffer& painted, const QJsonArray& centres) {
    // Any count of centres other than three, or an empty picture, scores 0.
    if (centres.size() != 3 || painted.PixelCount() == 0) {
        return 0.0;
    }
    std::vector<int> cluster(painted.PixelCount(), -1);
    // A pixel takes the cluster whose R, G, B equals its bytes read as p[2], p[1], p[0]. If two
    // centres share a colour, the later index wins. A pixel matching none stays −1 and never
    // counts as right.
    for (std::size_t k = 0; k < painted.PixelCount(); ++k) {
        const std::uint8_t* p = painted.Pixel(k);
        for (int j = 0; j < 3; ++j) {
            const QJsonArray rgb = centres[j].toArray();
            if (rgb[0].toInt() == p[2] && rgb[1].toInt() == p[1] && rgb[2].toInt() == p[0]) {
                cluster[k] = j;
            }
        }
    }
    // Starting from the sorted pairing, next_permutation visits all six pairings before returning
    // false. best is therefore the highest count over every assignment of clusters to regions.
    std::array<int, 3> pairing = {0, 1, 2}; // region of cluster j
    std::size_t best = 0;
    do {
        std::size_t right = 0;
        for (std::size_t k = 0; k < painted.PixelCount(); ++k) {
            const int x = static_cast<int>(k % static_cast<std::size_t>(painted.width));
            const int y = static_cast<int>(k / static_cast<std::size_t>(painted.width));
            right += cluster[k] >= 0 && pairing[static_cast<std::size_t>(cluster[k])] ==
                                            RegionOf(x, y, painted.width, painted.height);
        }
        best = std::max(best, right);
    } while (std::next_permutation(pairing.begin(), pairing.end()));
    return static_cast<double>(best) / static_cast<double>(painted.PixelCount());
}

} // namespace

// The parsing slots call CliUsage, ParseSpatialWeight and ParseCliArguments in this process. The
// other slots run the executable in a temporary folder holding in.bmp.
class ClustrovaCliSpatialTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void helpTellsOfTheOption();
    void weightIsTheExactDecimal_data();
    void weightIsTheExactDecimal();
    void optionIsCheckedBeforeTheRun_data();
    void optionIsCheckedBeforeTheRun();
    void badWeightsExitWithTwoAndWriteNothing_data();
    void badWeightsExitWithTwoAndWriteNothing();
    void weightZeroIsTodaysRun_data();
    void weightZeroIsTodaysRun();
    void aSpatialRunClustersTheFilteredPicture_data();
    void aSpatialRunClustersTheFilteredPicture();
    void aBatchCarriesTheWeight();
    void noisyRegionsAreLabelledRight_data();
    void noisyRegionsAreLabelledRight();

  private:
    std::unique_ptr<QTemporaryDir> m_folder;
};

// Runs before every test function and data row. The new QTemporaryDir replaces the previous one,
// and with it removes that folder.
void ClustrovaCliSpatialTest::init() {
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    WriteFile(m_folder->filePath(QStringLiteral("in.bmp")), Bmp24(TestPicture()));
}

void ClustrovaCliSpatialTest::helpTellsOfTheOption() {
    // Each fragment must appear verbatim in the usage text, so rewording the help fails this test.
    const std::string usage = CliUsage();
    for (const char* text :
         {"  --spatial ALPHA ", "fcm and hcm", "(x + ALPHA * mean) / (1 + ALPHA)", "from 0 to 100",
          "(default 0: off)"}) {
        QVERIFY2(usage.find(text) != std::string::npos, text);
    }
}

void ClustrovaCliSpatialTest::weightIsTheExactDecimal_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<qint64>("numerator");
    QTest::addColumn<qint64>("denominator");
    // Weights stay exact fractions. The denominator is 10 to the number of digits after the point
    // once trailing zeros are dropped, with no further reduction. "12.250" becomes 12.25, that is
    // 1225/100. "0.5" stays 5/10. "100.0000000000" has only zeros after the point and gives 100/1.
    const auto row = [](const char* text, qint64 numerator, qint64 denominator) {
        QTest::newRow(text) << QString::fromUtf8(text) << true << numerator << denominator;
    };
    row("0", 0, 1);
    row("2", 2, 1);
    row("0.5", 5, 10);
    row("12.250", 1225, 100); // trailing zeros say nothing more
    row("007.5", 75, 10);
    row("100", 100, 1);
    row("100.0000000000", 100, 1);
    row("0.000001", 1, 1000000);
    row("99.999999", 99999999, 1000000);
    // Refused: any sign, values above 100, a seventh non-zero digit after the point, exponents,
    // hex, inf and nan. Also refused are a bare leading or trailing point, surrounding spaces, a
    // comma, two points and non-ASCII characters.
    for (const char* bad :
         {"", "-1", "-0.5", "+2", "100.000001", "101", "1000000000000000000000", "0.0000001", "1e1",
          "0x10", "inf", "nan", ".5", "2.", " 2", "2 ", "1,5", "1.2.3", "½"}) {
        // The empty string's row is named "empty" instead of by its text.
        QTest::newRow(bad[0] == '\0' ? "empty" : bad)
            << QString::fromUtf8(bad) << false << 0LL << 0LL;
    }
}

void ClustrovaCliSpatialTest::weightIsTheExactDecimal() {
    QFETCH(QString, text);
    QFETCH(bool, taken);
    QFETCH(qint64, numerator);
    QFETCH(qint64, denominator);
    const std::optional<SpatialWeight> weight = ParseSpatialWeight(text.toStdString());
    QCOMPARE(weight.has_value(), taken);
    if (taken) {
        QCOMPARE(weight->numerator, numerator);
        QCOMPARE(weight->denominator, denominator);
    }
}

void ClustrovaCliSpatialTest::optionIsCheckedBeforeTheRun_data() {
    QTest::addColumn<Arguments>("arguments");
    QTest::addColumn<QString>("error");    // empty: taken
    QTest::addColumn<qint64>("numerator"); // of the weight taken
    QTest::addColumn<qint64>("denominator");
    const auto taken = [](const char* name, Arguments arguments, qint64 numerator,
                          qint64 denominator) {
        // An empty error must go with a Run outcome, and only then is the weight checked. The
        // texts lack the "clustrova-cli: " prefix that the executable's stderr line begins with.
        QTest::newRow(name) << arguments << QString() << numerator << denominator;
    };
    const auto refused = [](const char* name, Arguments arguments, const char* error) {
        QTest::newRow(name) << arguments << QString::fromUtf8(error) << 0LL << 0LL;
    };
    taken("default off", {"in.bmp"}, 0, 1);
    taken("after an equals sign", {"in.bmp", "--spatial=0.25"}, 25, 100);
    taken("hcm", {"in.bmp", "--method", "hcm", "--spatial", "3"}, 3, 1);
    taken("none, off", {"in.bmp", "--method", "none", "--spatial", "0"}, 0, 1);
    // Here --spatial comes before --method none, so the refusal does not depend on option order. A
    // zero weight with none is taken, as the row above shows.
    refused("none, on", {"in.bmp", "--spatial", "2", "--method", "none"},
            "--spatial needs --method fcm or hcm: none clusters nothing");
    refused("negative", {"in.bmp", "--spatial", "-1"},
            "--spatial: \"-1\" is not a decimal from 0 to 100 with at most 6 digits after the "
            "point");
    refused("above 100", {"in.bmp", "--spatial=100.5"},
            "--spatial: \"100.5\" is not a decimal from 0 to 100 with at most 6 digits after the "
            "point");
    refused("missing value", {"in.bmp", "--spatial"}, "--spatial needs a value");
    // A repeated option is refused even when both values agree.
    refused("twice", {"in.bmp", "--spatial", "1", "--spatial", "1"},
            "--spatial is given more than once");
}

void ClustrovaCliSpatialTest::optionIsCheckedBeforeTheRun() {
    QFETCH(Arguments, arguments);
    QFETCH(QString, error);
    QFETCH(qint64, numerator);
    QFETCH(qint64, denominator);
    const CliParse parse = ParseCliArguments(arguments);
    QCOMPARE(QString::fromStdString(parse.error), error);
    QCOMPARE(parse.outcome == CliParse::Outcome::Run, error.isEmpty());
    if (error.isEmpty()) {
        QCOMPARE(parse.options.spatial.numerator, numerator);
        QCOMPARE(parse.options.spatial.denominator, denominator);
    }
}

void ClustrovaCliSpatialTest::badWeightsExitWithTwoAndWriteNothing_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("method");
    QTest::newRow("negative") << "-0.5"
                              << "fcm";
    QTest::newRow("above 100") << "101"
                               << "fcm";
    QTest::newRow("a word") << "strong"
                            << "hcm";
    QTest::newRow("nan") << "nan"
                         << "fcm";
    QTest::newRow("exponent") << "2e0"
                              << "fcm";
    QTest::newRow("with none") << "2"
                               << "none";
}

void ClustrovaCliSpatialTest::badWeightsExitWithTwoAndWriteNothing() {
    QFETCH(QString, value);
    QFETCH(QString, method);
    // layers must stay empty, because a refused weight stops the run before any output, with exit
    // code 2 and one stderr line.
    QVERIFY(QDir(m_folder->path()).mkdir(QStringLiteral("layers")));
    const QStringList before = Entries(m_folder->path());
    const Outcome outcome =
        RunCli({QStringLiteral("in.bmp"), QStringLiteral("--spatial"), value,
                QStringLiteral("--method"), method, QStringLiteral("--output"),
                QStringLiteral("out.png"), QStringLiteral("--layers"), QStringLiteral("layers")},
               m_folder->path());
    QCOMPARE(outcome.exitCode, 2);
    QVERIFY(outcome.out.isEmpty());
    QVERIFY2(outcome.err.startsWith("clustrova-cli: --spatial"), outcome.err.constData());
    QCOMPARE(outcome.err.count('\n'), 1);
    QCOMPARE(Entries(m_folder->path()), before);
    QCOMPARE(Entries(m_folder->filePath(QStringLiteral("layers"))), QStringList());
}

void ClustrovaCliSpatialTest::weightZeroIsTodaysRun_data() {
    QTest::addColumn<QStringList>("run");
    QTest::newRow("fcm, pixels") << QStringList{"--clusters", "4"};
    QTest::newRow("fcm, colours") << QStringList{"--clusters", "3", "--samples", "colours"};
    QTest::newRow("hcm") << QStringList{"--method", "hcm", "--clusters", "3"};
    QTest::newRow("none") << QStringList{"--method", "none"};
}

void ClustrovaCliSpatialTest::weightZeroIsTodaysRun() {
    QFETCH(QStringList, run);
    const QStringList common{"in.bmp", "--seed", "9", "--json", "--output"};
    // plain.bmp and zero.bmp are distinct names, so both files remain for the byte comparison.
    const Outcome without = RunCli(common + QStringList{"plain.bmp"} + run, m_folder->path());
    QCOMPARE(without.exitCode, 0);
    // Each spelling of zero parses to 0/1. Each must reproduce the run without the option in its
    // JSON, less the clock fields, and in the picture's bytes.
    for (const char* zero : {"0", "0.000", "000"}) {
        const Outcome with =
            RunCli(common + QStringList{"zero.bmp", "--spatial", zero} + run, m_folder->path());
        QCOMPARE(with.exitCode, 0);
        QCOMPARE(ResultJson(with), ResultJson(without));
        QCOMPARE(ReadFile(m_folder->filePath(QStringLiteral("zero.bmp"))),
                 ReadFile(m_folder->filePath(QStringLiteral("plain.bmp"))));
    }
}

void ClustrovaCliSpatialTest::aSpatialRunClustersTheFilteredPicture_data() {
    QTest::addColumn<QStringList>("run");
    // The rows vary init, samples, distance and defuzzify, so the equivalence is checked across
    // several configurations.
    QTest::newRow("fcm, pixels") << QStringList{"--clusters", "4", "--init", "random-samples"};
    QTest::newRow("fcm, colours") << QStringList{"--clusters", "3",      "--samples",
                                                 "colours",    "--init", "thumbnail-hcm"};
    QTest::newRow("fcm, city block")
        << QStringList{"--clusters", "5", "--distance", "cityblock", "--defuzzify", "half"};
    QTest::newRow("hcm") << QStringList{"--method", "hcm", "--clusters", "3"};
}

// The filtered picture, written as a BMP and run without the option, gives the same centres,
// result and layers: the method saw nothing but the filtered colours.
void ClustrovaCliSpatialTest::aSpatialRunClustersTheFilteredPicture() {
    QFETCH(QStringList, run);
    // SpatialWeight{15, 10} is 1.5, the weight typed below as --spatial 1.5. The inequality makes
    // sure the filter changes the picture; without that, equal outputs would show nothing.
    const PixelBuffer filtered = SpatialFilter(TestPicture(), SpatialWeight{15, 10}, 1);
    QVERIFY(filtered != TestPicture());
    WriteFile(m_folder->filePath(QStringLiteral("filtered.bmp")), Bmp24(filtered));
    QDir folder(m_folder->path());
    QVERIFY(folder.mkdir(QStringLiteral("spatial")) && folder.mkdir(QStringLiteral("plain")));

    // Both runs share seed and options, so any difference could only come from their input
    // pictures.
    const QStringList common = QStringList{"--seed", "4", "--json"} + run;
    const Outcome spatial = RunCli(QStringList{"in.bmp", "--spatial", "1.5", "--output",
                                               "spatial.bmp", "--layers", "spatial"} +
                                       common,
                                   m_folder->path());
    const Outcome plain =
        RunCli(QStringList{"filtered.bmp", "--output", "plain.bmp", "--layers", "plain"} + common,
               m_folder->path());
    QCOMPARE(spatial.exitCode, 0);
    QCOMPARE(plain.exitCode, 0);
    QCOMPARE(ResultJson(spatial), ResultJson(plain));
    QCOMPARE(ReadFile(m_folder->filePath(QStringLiteral("spatial.bmp"))),
             ReadFile(m_folder->filePath(QStringLiteral("plain.bmp"))));
    const QStringList layers = Entries(m_folder->filePath(QStringLiteral("spatial")));
    // There must be at least one layer per centre.
    QVERIFY(layers.size() >= ResultJson(plain).value(QLatin1String("centres")).toArray().size());
    QCOMPARE(Entries(m_folder->filePath(QStringLiteral("plain"))), layers);
    for (const QString& layer : layers) {
        QCOMPARE(ReadFile(m_folder->filePath(QStringLiteral("spatial/") + layer)),
                 ReadFile(m_folder->filePath(QStringLiteral("plain/") + layer)));
    }
    // And the filter changed the run: the source itself clusters otherwise.
    const Outcome source =
        RunCli(QStringList{"in.bmp", "--output", "source.bmp"} + common, m_folder->path());
    QCOMPARE(source.exitCode, 0);
    QVERIFY(ReadFile(m_folder->filePath(QStringLiteral("source.bmp"))) !=
            ReadFile(m_folder->filePath(QStringLiteral("plain.bmp"))));
}

void ClustrovaCliSpatialTest::aBatchCarriesTheWeight() {
    QDir folder(m_folder->path());
    QVERIFY(folder.mkdir(QStringLiteral("batch")));
    // The weight 2 is used for both the single run and a two-job batch.
    const QStringList run{"--spatial", "2", "--clusters", "3", "--seed", "5"};
    const Outcome single =
        RunCli(QStringList{"in.bmp", "--output", "single.png"} + run, m_folder->path());
    QCOMPARE(single.exitCode, 0);
    const Outcome batch = RunCli(
        QStringList{"in.bmp", "--output-dir", "batch", "--jobs", "2"} + run, m_folder->path());
    QCOMPARE(batch.exitCode, 0);
    QCOMPARE(ReadFile(m_folder->filePath(QStringLiteral("batch/in.png"))),
             ReadFile(m_folder->filePath(QStringLiteral("single.png"))));
    // The same run without the weight must give different bytes, so the weight reached the output
    // and the batch's match shows it carried the weight too.
    const Outcome off =
        RunCli(QStringList{"in.bmp", "--output", "off.png", "--clusters", "3", "--seed", "5"},
               m_folder->path());
    QCOMPARE(off.exitCode, 0);
    QVERIFY(ReadFile(m_folder->filePath(QStringLiteral("off.png"))) !=
            ReadFile(m_folder->filePath(QStringLiteral("single.png"))));
}

void ClustrovaCliSpatialTest::noisyRegionsAreLabelledRight_data() {
    QTest::addColumn<QStringList>("run");
    QTest::newRow("fcm, pixels") << QStringList{};
    QTest::newRow("fcm, colours") << QStringList{"--samples", "colours"};
    QTest::newRow("hcm") << QStringList{"--method", "hcm"};
}

// Three colour regions drowned in noise of σ 60: plain clustering mislabels about one pixel in
// ten; with α = 2 each pixel's noise shrinks to about 0.41 σ (the own pixel weighs 1/3, eight
// independent neighbours 2/3 together) and almost only pixels at a region's border go wrong.
void ClustrovaCliSpatialTest::noisyRegionsAreLabelledRight() {
    QFETCH(QStringList, run);
    // A fixed seed gives every row and both runs the same noisy picture.
    const PixelBuffer noisy = NoisyRegions(160, 120, 2026);
    WriteFile(m_folder->filePath(QStringLiteral("noisy.bmp")), Bmp24(noisy));
    const QStringList common =
        QStringList{"noisy.bmp", "--clusters", "3", "--seed", "3", "--json"} + run;
    const Outcome plain = RunCli(common + QStringList{"--output", "plain.bmp"}, m_folder->path());
    // The options are identical except for --spatial 2, so the two shares differ only by the
    // filter.
    const Outcome spatial =
        RunCli(common + QStringList{"--output", "spatial.bmp", "--spatial", "2"}, m_folder->path());
    QCOMPARE(plain.exitCode, 0);
    QCOMPARE(spatial.exitCode, 0);
    const double plainRight =
        LabelledRight(LoadPixels(m_folder->filePath(QStringLiteral("plain.bmp"))),
                      ResultJson(plain).value(QLatin1String("centres")).toArray());
    const double spatialRight =
        LabelledRight(LoadPixels(m_folder->filePath(QStringLiteral("spatial.bmp"))),
                      ResultJson(spatial).value(QLatin1String("centres")).toArray());
    // Both shares are logged, so a failing bound shows how far off the run was.
    qInfo("labelled right: plain %.4f, spatial %.4f", plainRight, spatialRight);
    // With α = 2 the filtered value is (x + 2 · mean) / 3. The own pixel weighs 1/3 and each of
    // the eight neighbours 2/24 = 1/12. The variance factor is 1/9 + 8/144 = 1/6, and √(1/6) ≈
    // 0.408.
    QVERIFY2(spatialRight >= 0.97, qPrintable(QString::number(spatialRight)));
    // Plain runs must stay between 0.85 and 0.93, so a plain result that drifts either way also
    // fails.
    QVERIFY2(plainRight >= 0.85 && plainRight <= 0.93, qPrintable(QString::number(plainRight)));
}

// Runs the slots under a QCoreApplication with no GUI platform.
QTEST_GUILESS_MAIN(ClustrovaCliSpatialTest)
#include "clustrova_cli_spatial_test.moc"
