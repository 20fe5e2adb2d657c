// The command line of clustrova-cli: defaults, every option, bounds, and the JSON report.

#include "cli_options.h"
#include "cli_report.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

using Arguments = std::vector<std::string>;
// Registers the argument list type with Qt's meta-type system, which QTest::addColumn<Arguments>
// needs before the data tables below can hold whole command lines as cells.
Q_DECLARE_METATYPE(Arguments)

namespace {

// Unwraps a parse that is expected to succeed. When the outcome is anything but Run, qFatal stops
// the whole test program and prints the parser's own error, so a test expecting acceptance never
// goes on to read the options of a refused parse.
CliOptions Parsed(const Arguments& arguments) {
    const CliParse parse = ParseCliArguments(arguments);
    if (parse.outcome != CliParse::Outcome::Run) {
        qFatal("refused: %s", parse.error.c_str());
    }
    return parse.options;
}

// Puts the input "in.bmp" first and the given options after it, so each option test needs no input
// of its own. Because the input leads, a trailing option with a missing value still meets the end
// of the list, as the "missing value" row relies on.
Arguments With(std::initializer_list<std::string> options) {
    Arguments arguments{"in.bmp"};
    arguments.insert(arguments.end(), options);
    return arguments;
}

// The value after `"key":` in a one-line JSON object, up to the next ',' or '}'.
std::string JsonValue(const std::string& json, const std::string& key) {
    // The quotes around the key are part of the search, so "validity" cannot match inside a longer
    // key. When the key is absent the result is empty, which is what a report with no validity set
    // produces.
    const std::size_t at = json.find("\"" + key + "\":");
    if (at == std::string::npos) {
        return {};
    }
    // Skips the opening quote, the key, the closing quote and the colon: for "validity" found at
    // 10, the value starts at 10 + 8 + 3 = 21. When no ',' or '}' follows, the length wraps to a
    // huge number and substr takes the rest. Only scalar values are read this way, since an
    // array's inner commas would cut it short.
    const std::size_t start = at + key.size() + 3;
    return json.substr(start, json.find_first_of(",}", start) - start);
}

} // namespace

// QTest runs each private slot in turn. A slot ending in _data fills a table, and the slot of the
// same name without the suffix then runs once for each row, reading its cells with QFETCH.
class CliOptionsTest : public QObject {
    Q_OBJECT

  private slots:
    void defaultsAreTheWindowsStartValues();
    void everyOptionIsTaken();
    void valuesMayFollowAnEqualsSign();
    void boundsAreInclusive();
    void centresAreGivenRedFirst();
    void inputMayLookLikeAnOption();
    void helpWins();
    void mistakesAreRefusedWithAReason_data();
    void mistakesAreRefusedWithAReason();
    void jsonHoldsEveryKeyInOrder();
    void jsonValidityReadsBackExactly_data();
    void jsonValidityReadsBackExactly();
    void controlCharactersAreEscaped_data();
    void controlCharactersAreEscaped();
    void batchOptionsAreTaken();
    void batchMistakesAreRefused_data();
    void batchMistakesAreRefused();
    void helpTellsOfBatches();
    void stemsNameTheResults_data();
    void stemsNameTheResults();
    void jsonStringsDecodeToTheSameText_data();
    void jsonStringsDecodeToTheSameText();
    void batchLinesNameTheirPicture();
    void batchProgressLine_data();
    void batchProgressLine();
};

// A bare input alone yields these values. Centres and seed are optionals left empty, threads 0,
// output and layers empty, and json off.
void CliOptionsTest::defaultsAreTheWindowsStartValues() {
    const CliOptions options = Parsed({"picture.jpg"});
    QCOMPARE(options.input, std::string("picture.jpg"));
    QVERIFY(options.method == CliMethod::Fcm);
    QCOMPARE(options.clusters, 2);
    QCOMPARE(options.iterations, 20);
    QCOMPARE(options.minDistance, 3);
    QCOMPARE(options.exponent, 2);
    QVERIFY(!options.distinctColours);
    QVERIFY(options.distance == DistanceKind::Euclidean);
    QVERIFY(options.defuzzification == Defuzzification::MaxMembership);
    QVERIFY(options.init == CentreInit::RandomColours);
    QVERIFY(!options.centres && !options.seed);
    QCOMPARE(options.threads, 0u);
    QVERIFY(options.output.empty() && options.layers.empty() && !options.json);
}

// Iterations -7, min-distance -1 and exponent 0 are all taken, so those options bound only their
// type's range, not sense. The input comes after --json, which takes no value, so "in.gif" lands
// as the input. Three centres match the three clusters; a mismatch is refused further down.
void CliOptionsTest::everyOptionIsTaken() {
    const CliOptions options = Parsed({"--method",       "hcm",
                                       "--clusters",     "3",
                                       "--iterations",   "-7",
                                       "--min-distance", "-1",
                                       "--exponent",     "0",
                                       "--samples",      "colours",
                                       "--distance",     "chessboard",
                                       "--defuzzify",    "weighted",
                                       "--init",         "thumbnail-hcm",
                                       "--centres",      "1,2,3;4,5,6;7,8,9",
                                       "--seed",         "42",
                                       "--threads",      "4",
                                       "--output",       "out.png",
                                       "--layers",       "layers",
                                       "--json",         "in.gif"});
    QCOMPARE(options.input, std::string("in.gif"));
    QVERIFY(options.method == CliMethod::Hcm);
    QCOMPARE(options.clusters, 3);
    QCOMPARE(options.iterations, -7);
    QCOMPARE(options.minDistance, -1);
    QCOMPARE(options.exponent, 0);
    QVERIFY(options.distinctColours);
    QVERIFY(options.distance == DistanceKind::ChessBoard);
    QVERIFY(options.defuzzification == Defuzzification::WeightedIndex);
    QVERIFY(options.init == CentreInit::ThumbnailHcm);
    QVERIFY(options.centres && options.centres->size() == 3);
    QCOMPARE(*options.seed, 42u);
    QCOMPARE(options.threads, 4u);
    QCOMPARE(options.output, std::string("out.png"));
    QCOMPARE(options.layers, std::string("layers"));
    QVERIFY(options.json);

    // Each name of each choice maps to its own value.
    QVERIFY(Parsed(With({"--method", "none"})).method == CliMethod::None);
    // Each name below is given on its own so that a wrong mapping cannot be hidden by the
    // defaults.
    QVERIFY(Parsed(With({"--method", "fcm"})).method == CliMethod::Fcm);
    // "pixels" keeps distinctColours false, the opposite of "colours" above.
    QVERIFY(!Parsed(With({"--samples", "pixels"})).distinctColours);
    QVERIFY(Parsed(With({"--distance", "cityblock"})).distance == DistanceKind::CityBlock);
    QVERIFY(Parsed(With({"--distance", "euclidean"})).distance == DistanceKind::Euclidean);
    QVERIFY(Parsed(With({"--defuzzify", "half"})).defuzzification ==
            Defuzzification::HalfCumulative);
    QVERIFY(Parsed(With({"--defuzzify", "max"})).defuzzification == Defuzzification::MaxMembership);
    QVERIFY(Parsed(With({"--init", "random-colours"})).init == CentreInit::RandomColours);
    QVERIFY(Parsed(With({"--init", "random-samples"})).init == CentreInit::RandomSamples);
    QVERIFY(Parsed(With({"--init", "mean-std"})).init == CentreInit::MeanStdSpread);
    QVERIFY(Parsed(With({"--init", "full-hcm"})).init == CentreInit::FullHcm);
}

// Only the first '=' splits the name from the value, so "--output=a=b.bmp" keeps "a=b.bmp" whole.
// The two adjacent literals join into one argument of four centres, matching --clusters=4.
void CliOptionsTest::valuesMayFollowAnEqualsSign() {
    const CliOptions options = Parsed(With({"--clusters=4", "--init=mean-std", "--output=a=b.bmp",
                                            "--centres=1,1,1;2,2,2;"
                                            "3,3,3;4,4,4"}));
    QCOMPARE(options.clusters, 4);
    QVERIFY(options.init == CentreInit::MeanStdSpread);
    QCOMPARE(options.output, std::string("a=b.bmp"));
    QCOMPARE(options.centres->size(), 4u);
}

// Each limit is taken at its edge: clusters 1 and 255, exponent 255, iterations and min-distance
// over the whole int32 range, seed the whole uint64 range, and threads up to 1024. The refusal
// rows test one step past each limit.
void CliOptionsTest::boundsAreInclusive() {
    QCOMPARE(Parsed(With({"--clusters", "1"})).clusters, 1);
    QCOMPARE(Parsed(With({"--clusters", "255"})).clusters, 255);
    QCOMPARE(Parsed(With({"--exponent", "255"})).exponent, 255);
    QCOMPARE(Parsed(With({"--iterations", "-2147483648"})).iterations,
             std::numeric_limits<std::int32_t>::min());
    QCOMPARE(Parsed(With({"--min-distance", "2147483647"})).minDistance,
             std::numeric_limits<std::int32_t>::max());
    QCOMPARE(*Parsed(With({"--seed", "18446744073709551615"})).seed,
             std::numeric_limits<std::uint64_t>::max());
    QCOMPARE(Parsed(With({"--threads", "1024"})).threads, 1024u);
    // Given centres: the routine's own range, at both ends.
    QCOMPARE(Parsed(With({"--centres", "-1048576,0,0;1048576,1048576,1048576"})).centres->size(),
             2u);
    // With hcm, centres are held to 0..255, and both ends pass. Two centres match the default of 2
    // clusters.
    QCOMPARE(Parsed(With({"--method", "hcm", "--centres", "0,0,0;255,255,255"})).centres->size(),
             2u);
    // Centres of a method that takes none are not looked at.
    QVERIFY(Parsed(With({"--method", "none", "--centres", "300,0,0;0,0,0"})).centres);
}

// Centres are written red, green, blue, with commas between channels and semicolons between
// centres. Spaces around a number are allowed. They are stored in Centre in the reverse order.
// ParseCentres checks only the form, not the range, which the option parser checks against the
// method.
void CliOptionsTest::centresAreGivenRedFirst() {
    const std::optional<ClusterCentres> centres = ParseCentres(" 10, 20,30;-5,300 ,7");
    QVERIFY(centres);
    QCOMPARE(centres->size(), 2u);
    QVERIFY((*centres)[0] == (Centre{30, 20, 10})); // blue, green, red
    QVERIFY((*centres)[1] == (Centre{7, 300, -5})); // outside 0..255 is allowed, as in the engine
    // Refused forms: empty input, two or four channels, a leading or trailing ';', an empty field,
    // letters, a decimal, a channel past int32, an uneven second centre, and ';' used in place of
    // ','. QVERIFY2 prints the string that wrongly passed.
    for (const char* bad : {"", "1,2", "1,2,3,4", "1,2,3;", ";1,2,3", "1,,3", "a,b,c", "1.5,2,3",
                            "1,2,3;4,5", "2147483648,0,0", "1;2;3"}) {
        QVERIFY2(!ParseCentres(bad), bad);
    }
}

void CliOptionsTest::inputMayLookLikeAnOption() {
    // After "--" every argument is an input, so a name starting with '-' is not taken for an
    // option.
    QCOMPARE(Parsed({"--", "-odd name.bmp"}).input, std::string("-odd name.bmp"));
    // A lone "-" is an input and not an option; the batch rows treat it as standard input.
    QCOMPARE(Parsed({"-"}).input, std::string("-"));
    // A value is taken as it is, even when it starts with a dash.
    QCOMPARE(Parsed(With({"--output", "-out.bmp"})).output, std::string("-out.bmp"));
}

// Help and version end parsing at once, even with an unknown option after them, and -h works as a
// short form. The usage text must name every long option.
void CliOptionsTest::helpWins() {
    QVERIFY(ParseCliArguments({"--help"}).outcome == CliParse::Outcome::Help);
    QVERIFY(ParseCliArguments({"in.bmp", "-h", "--bogus"}).outcome == CliParse::Outcome::Help);
    QVERIFY(ParseCliArguments({"--version"}).outcome == CliParse::Outcome::Version);
    QVERIFY(ParseCliArguments({"in.bmp", "--version", "--bogus"}).outcome ==
            CliParse::Outcome::Version);
    const std::string usage = CliUsage();
    for (const char* option :
         {"--method", "--clusters", "--iterations", "--min-distance", "--exponent", "--samples",
          "--distance", "--defuzzify", "--init", "--centres", "--seed", "--threads", "--output",
          "--layers", "--json", "--help", "--version"}) {
        QVERIFY2(usage.find(option) != std::string::npos, option);
    }
}

// Each row holds a command line and a piece of the expected error. Some rows give only the range
// part of the message. The rows show that digits are read strictly: a leading space, '+', hex, a
// decimal or an exponent are refused. Mixing "--clusters 3" with "--clusters=4" still counts as
// twice. Centres are counted against the clusters, default 2. The range allowed for centres
// follows --method wherever it appears on the line. The message says "1 centre" but "2 centres".
void CliOptionsTest::mistakesAreRefusedWithAReason_data() {
    QTest::addColumn<Arguments>("arguments");
    QTest::addColumn<QString>("reason");
    // The row name comes first, then each cell is streamed in the order the columns were added.
    // The reason is read as UTF-8.
    auto row = [](const char* name, Arguments arguments, const char* reason) {
        QTest::newRow(name) << arguments << QString::fromUtf8(reason);
    };
    row("no input", {"--json"}, "no input picture given");
    row("two inputs", {"a.bmp", "b.bmp"}, "more than one input picture: \"a.bmp\" and \"b.bmp\"");
    row("unknown option", With({"--colours", "3"}), "unknown option \"--colours\"");
    row("single dash", With({"-c", "3"}), "unknown option \"-c\"");
    row("missing value", With({"--clusters"}), "--clusters needs a value");
    row("twice", With({"--clusters", "3", "--clusters=4"}), "--clusters is given more than once");
    row("json value", With({"--json=yes"}), "--json takes no value");
    row("clusters 0", With({"--clusters", "0"}),
        "--clusters: \"0\" is not a whole number from 1 to 255");
    row("clusters 256", With({"--clusters", "256"}), "from 1 to 255");
    row("clusters decimal", With({"--clusters", "2.5"}), "from 1 to 255");
    row("clusters empty", With({"--clusters="}), "--clusters: \"\" is not a whole number");
    row("clusters spaced", With({"--clusters", " 3"}), "from 1 to 255");
    row("clusters plus", With({"--clusters", "+3"}), "from 1 to 255");
    row("clusters hex", With({"--clusters", "0x10"}), "from 1 to 255");
    row("exponent -1", With({"--exponent", "-1"}),
        "--exponent: \"-1\" is not a whole number from 0 to 255");
    row("exponent 256", With({"--exponent", "256"}), "from 0 to 255");
    row("iterations 2^31", With({"--iterations", "2147483648"}),
        "--iterations: \"2147483648\" is not a whole number from -2147483648 to 2147483647");
    row("iterations below", With({"--iterations", "-2147483649"}), "from -2147483648");
    row("iterations 1e3", With({"--iterations", "1e3"}), "from -2147483648");
    row("min-distance text", With({"--min-distance", "far"}),
        "--min-distance: \"far\" is not a whole number");
    row("method", With({"--method", "kmeans"}), "--method: \"kmeans\" is not one of fcm|hcm|none");
    row("samples", With({"--samples", "colors"}),
        "--samples: \"colors\" is not one of pixels|colours");
    row("distance", With({"--distance", "manhattan"}),
        "--distance: \"manhattan\" is not one of euclidean|cityblock|chessboard");
    row("defuzzify", With({"--defuzzify", "mean"}),
        "--defuzzify: \"mean\" is not one of max|half|weighted");
    row("init", With({"--init", "kmeans++"}),
        "--init: \"kmeans++\" is not one of "
        "random-colours|random-samples|mean-std|thumbnail-hcm|full-hcm");
    row("init case", With({"--init", "Mean-Std"}), "is not one of");
    row("centres malformed", With({"--centres", "1,2;3,4,5"}),
        "--centres: \"1,2;3,4,5\" is not a list of centres");
    row("centres fewer", With({"--centres", "1,2,3"}),
        "--centres gives 1 centre but --clusters is 2");
    row("centres more", With({"--clusters", "1", "--centres", "1,2,3;4,5,6"}),
        "--centres gives 2 centres but --clusters is 1");
    row("centres beyond the fuzzy range", With({"--centres", "0,0,0;1048577,0,0"}),
        "--centres: initial centre channel 1048577 is out of range");
    row("centres below the fuzzy range", With({"--centres", "0,-1048577,0;0,0,0"}),
        "--centres: initial centre channel -1048577 is out of range");
    row("centres beyond the hard range", With({"--method", "hcm", "--centres", "0,0,256;1,1,1"}),
        "--centres: initial centre channel 256 is outside 0..255");
    row("centres below the hard range", With({"--centres", "-1,0,0;1,1,1", "--method", "hcm"}),
        "--centres: initial centre channel -1 is outside 0..255");
    row("json twice", With({"--json", "--json"}), "--json is given more than once");
    row("json twice, one with a value", With({"--json", "--json=1"}),
        "--json is given more than once");
    row("seed negative", With({"--seed", "-1"}), "--seed: \"-1\" is not a whole number from 0");
    row("seed 2^64", With({"--seed", "18446744073709551616"}), "from 0 to 18446744073709551615");
    row("threads 1025", With({"--threads", "1025"}),
        "--threads: \"1025\" is not a whole number from 0 to 1024");
    row("output empty", With({"--output", ""}), "--output: needs a non-empty path");
    row("layers empty", With({"--layers="}), "--layers: needs a non-empty path");
}

// The outcome must be UsageError, and the error must contain the row's text and fit on one line.
void CliOptionsTest::mistakesAreRefusedWithAReason() {
    QFETCH(Arguments, arguments);
    QFETCH(QString, reason);
    const CliParse parse = ParseCliArguments(arguments);
    QVERIFY(parse.outcome == CliParse::Outcome::UsageError);
    const QString error = QString::fromStdString(parse.error);
    QVERIFY2(error.contains(reason), qPrintable(error));
    QVERIFY(!error.contains(QLatin1Char('\n')));
}

// With validity never set, no validity key appears. The keys follow a fixed order and the line
// ends with '\n'. Centres are written red first, so Centre{3,2,1} becomes [1,2,3]. A channel
// outside 0..255, such as 400 or -6, is written as it is.
void CliOptionsTest::jsonHoldsEveryKeyInOrder() {
    CliReport report;
    report.centres = {Centre{3, 2, 1}, Centre{-6, 5, 400}};
    report.passes = 7;
    report.width = 8;
    report.height = 9;
    report.samples = 72;
    report.elapsedMs = 5;
    QCOMPARE(CliJson(report), std::string("{\"centres\":[[1,2,3],[400,5,-6]],\"passes\":7,"
                                          "\"width\":8,\"height\":9,\"samples\":72,"
                                          "\"elapsed_ms\":5}\n"));
    // A set validity is added as a plain number. NaN and infinities become null, since JSON has no
    // number for them.
    report.validity = 0.5;
    QCOMPARE(JsonValue(CliJson(report), "validity"), std::string("0.5"));
    report.validity = std::nan("");
    QCOMPARE(JsonValue(CliJson(report), "validity"), std::string("null"));
    report.validity = -std::numeric_limits<double>::infinity();
    QCOMPARE(JsonValue(CliJson(report), "validity"), std::string("null"));
}

// Each value needs its full digits to read back: 1/3 and 0.1 + 0.2 have long expansions, and
// denorm_min and max sit at the two ends of the double range. A whole negative number must also
// come back exactly.
void CliOptionsTest::jsonValidityReadsBackExactly_data() {
    QTest::addColumn<double>("validity");
    QTest::newRow("third") << 1.0 / 3.0;
    QTest::newRow("0.1 + 0.2") << 0.1 + 0.2;
    QTest::newRow("negative") << -0.00022876051298115208;
    QTest::newRow("smallest") << std::numeric_limits<double>::denorm_min();
    QTest::newRow("largest") << std::numeric_limits<double>::max();
    QTest::newRow("whole") << -254.0;
}

// The text is parsed back with strtod and compared byte for byte with memcmp, so even a last-bit
// rounding difference fails. On failure the text is printed.
void CliOptionsTest::jsonValidityReadsBackExactly() {
    QFETCH(double, validity);
    CliReport report;
    report.validity = validity;
    const std::string text = JsonValue(CliJson(report), "validity");
    const double back = std::strtod(text.c_str(), nullptr);
    QVERIFY2(std::memcmp(&back, &validity, sizeof back) == 0, text.c_str());
}

// Control bytes get a C letter escape where one exists, and three-digit octal otherwise. A
// backslash is doubled. Bytes that do not form valid UTF-8 are each shown in octal: a cut
// sequence, an overlong form, a surrogate, or a value past U+10FFFF. Valid multi-byte text is kept
// as it is, except a C1 control. Rows that contain NUL are built with an explicit length so the
// byte is not lost.
void CliOptionsTest::controlCharactersAreEscaped_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("shown"); // as ls --quoting-style=escape shows the name
    auto row = [](const char* name, QByteArray text, const char* shown) {
        QTest::newRow(name) << text << QByteArray(shown);
    };
    row("plain", "in.bmp", "in.bmp");
    row("newline", "a\nb.bmp", "a\\nb.bmp");
    row("escape sequence", "\033[31mred", "\\033[31mred");
    row("C letters", QByteArray("\a\b\t\v\f\r", 6), "\\a\\b\\t\\v\\f\\r");
    row("nul and unit separator", QByteArray("x\0y\x1F", 4), "x\\000y\\037");
    row("delete", "del\x7F", "del\\177");
    row("backslash", "a\\b", "a\\\\b");
    row("byte that is not UTF-8", "hi\xFF", "hi\\377");
    row("cut UTF-8", "\xE4\xB8", "\\344\\270");
    row("overlong slash", "\xC0\xAF", "\\300\\257");
    row("surrogate", "\xED\xA0\x80", "\\355\\240\\200");
    row("C1 control", "c1\xC2\x9Bq", "c1\\302\\233q");
    row("no-break space", "\xC2\xA0", "\xC2\xA0");
    row("Chinese and accents", "\xE5\x9B\xBE\xE7\x89\x87 \xC3\xA9",
        "\xE5\x9B\xBE\xE7\x89\x87 \xC3\xA9");
    row("four bytes", "\xF0\x9F\x99\x82", "\xF0\x9F\x99\x82");
    row("beyond U+10FFFF", "\xF4\x90\x80\x80", "\\364\\220\\200\\200");
}

// The string_view takes the size from the QByteArray, so embedded NUL bytes reach the escaper.
void CliOptionsTest::controlCharactersAreEscaped() {
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, shown);
    QCOMPARE(QByteArray::fromStdString(
                 EscapeControlCharacters(std::string_view(text.constData(), text.size()))),
             shown);
}

// Several inputs are collected in order, including one that looks like an option when it comes
// after "--". input keeps the first of them. --layers is also allowed in a batch.
void CliOptionsTest::batchOptionsAreTaken() {
    const CliOptions options = Parsed({"a.bmp", "photos", "--output-dir", "out", "--format", "bmp",
                                       "--jobs", "3", "--layers", "layers", "--", "-b.gif"});
    QCOMPARE(options.inputs, (std::vector<std::string>{"a.bmp", "photos", "-b.gif"}));
    QCOMPARE(options.input, std::string("a.bmp"));
    QCOMPARE(options.outputDir, std::string("out"));
    QVERIFY(options.format == CliFormat::Bmp);
    QCOMPARE(options.jobs, 3u);
    QCOMPARE(options.layers, std::string("layers"));
    // Defaults: PNG, one job per core; one input alone is a batch of one.
    const CliOptions one = Parsed({"a.bmp", "--output-dir=out"});
    // A single input with --output-dir is a batch with inputs holding that one name.
    QCOMPARE(one.inputs, std::vector<std::string>{"a.bmp"});
    QVERIFY(one.format == CliFormat::Png);
    QCOMPARE(one.jobs, 0u);
    QVERIFY(Parsed(With({"--output-dir", "o", "--format", "png"})).format == CliFormat::Png);
    // 1024 jobs is the upper edge; 1025 is refused below.
    QCOMPARE(Parsed(With({"--output-dir", "o", "--jobs", "1024"})).jobs, 1024u);
    // Without --output-dir nothing of a batch is set.
    const CliOptions single = Parsed({"a.bmp"});
    // inputs holds the single input even when no batch is asked for.
    QVERIFY(single.outputDir.empty());
    QCOMPARE(single.inputs, std::vector<std::string>{"a.bmp"});
}

// Unlike the first table, these reasons must match the whole error. The rows cover several inputs
// without a folder, --output against several inputs (which counts them), --output together with
// --output-dir, --format or --jobs without a folder, and "-" in a batch, which has no name for its
// result.
void CliOptionsTest::batchMistakesAreRefused_data() {
    QTest::addColumn<Arguments>("arguments");
    QTest::addColumn<QString>("reason");
    auto row = [](const char* name, Arguments arguments, const char* reason) {
        QTest::newRow(name) << arguments << QString::fromUtf8(reason);
    };
    row("two inputs, no folder", {"a.bmp", "b.bmp"},
        "more than one input picture: \"a.bmp\" and \"b.bmp\" without --output-dir DIR");
    row("--output with several inputs", {"a.bmp", "b.bmp", "c.bmp", "--output", "x.png"},
        "--output names one file but 3 inputs are given; several go to --output-dir DIR");
    row("--output with --output-dir", {"a.bmp", "--output", "x.png", "--output-dir", "o"},
        "--output and --output-dir cannot be given together");
    row("--format alone", With({"--format", "png"}), "--format needs --output-dir DIR");
    row("--jobs alone", With({"--jobs", "2"}), "--jobs needs --output-dir DIR");
    row("standard input in a batch", {"a.bmp", "-", "--output-dir", "o"},
        "standard input (\"-\") has no name to give its result in --output-dir");
    row("format gif", With({"--output-dir", "o", "--format", "gif"}),
        "--format: \"gif\" is not one of png|bmp");
    row("jobs 1025", With({"--output-dir", "o", "--jobs", "1025"}),
        "--jobs: \"1025\" is not a whole number from 0 to 1024");
    row("jobs negative", With({"--output-dir", "o", "--jobs", "-1"}),
        "--jobs: \"-1\" is not a whole number from 0 to 1024");
    row("output-dir empty", With({"--output-dir="}), "--output-dir: needs a non-empty path");
    row("output-dir twice", With({"--output-dir", "o", "--output-dir", "p"}),
        "--output-dir is given more than once");
}

// QCOMPARE needs the whole message to be equal, not just to contain the reason.
void CliOptionsTest::batchMistakesAreRefused() {
    QFETCH(Arguments, arguments);
    QFETCH(QString, reason);
    const CliParse parse = ParseCliArguments(arguments);
    QVERIFY(parse.outcome == CliParse::Outcome::UsageError);
    QCOMPARE(QString::fromStdString(parse.error), reason);
}

// The usage text must show the batch form, the result paths DIR/<stem>.png and DIR/<stem>/, and
// the "input" key used on batch lines.
void CliOptionsTest::helpTellsOfBatches() {
    const std::string usage = CliUsage();
    for (const char* text : {"INPUT... --output-dir DIR", "--output-dir DIR", "--format png|bmp",
                             "--jobs N", "DIR/<stem>.png", "DIR/<stem>/", "\"input\""}) {
        QVERIFY2(usage.find(text) != std::string::npos, text);
    }
}

// The stem is the last path part with its last suffix removed. A dot in a folder name is ignored.
// A name whose only dot leads it stays whole, so ".hidden" is kept but ".h.png" gives ".h". A
// trailing dot is dropped. The bytes are kept as they are, valid UTF-8 or not.
void CliOptionsTest::stemsNameTheResults_data() {
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("stem");
    QTest::newRow("plain") << QByteArray("a.bmp") << QByteArray("a");
    QTest::newRow("in a folder") << QByteArray("photos/2024/a.jpg") << QByteArray("a");
    QTest::newRow("two suffixes") << QByteArray("x/a.b.gif") << QByteArray("a.b");
    QTest::newRow("no suffix") << QByteArray("dir.d/picture") << QByteArray("picture");
    QTest::newRow("hidden") << QByteArray("x/.hidden") << QByteArray(".hidden");
    QTest::newRow("hidden with suffix") << QByteArray(".h.png") << QByteArray(".h");
    QTest::newRow("trailing dot") << QByteArray("a.") << QByteArray("a");
    QTest::newRow("bytes that are not UTF-8")
        << QByteArray("d/\xFF\xFE.bmp") << QByteArray("\xFF\xFE");
}

void CliOptionsTest::stemsNameTheResults() {
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, stem);
    // toStdString keeps the raw bytes, so the non-UTF-8 row reaches FileStem unchanged.
    QCOMPARE(QByteArray::fromStdString(FileStem(path.toStdString())), stem);
}

void CliOptionsTest::jsonStringsDecodeToTheSameText_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("json");
    auto row = [](const char* name, QByteArray text, const char* json) {
        QTest::newRow(name) << text << QByteArray(json);
    };
    row("plain", "photos/a.bmp", "\"photos/a.bmp\"");
    row("quote and backslash", "a\"b\\c", "\"a\\\"b\\\\c\"");
    row("short escapes", "\b\t\n\f\r", "\"\\b\\t\\n\\f\\r\"");
    row("other controls", QByteArray("\0\x1B\x7F", 3), "\"\\u0000\\u001b\\u007f\"");
    row("vertical tab", "\v", "\"\\u000b\"");
    row("C1 control", "c\xC2\x9B", "\"c\\u009b\"");
    row("Chinese", "\xE5\x9B\xBE.bmp", "\"\xE5\x9B\xBE.bmp\"");
    row("not UTF-8", "a\xFF.bmp", "\"a\\ufffd.bmp\"");
    row("cut UTF-8", "\xE5\x9B", "\"\\ufffd\\ufffd\"");
}

void CliOptionsTest::jsonStringsDecodeToTheSameText() {
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, json);
    // The string_view keeps the explicit length, so the NUL in "other controls" is encoded and not
    // taken as the end.
    const std::string got = JsonString(std::string_view(text.constData(), text.size()));
    QCOMPARE(QByteArray::fromStdString(got), json);
    // What a JSON reader makes of it is the text itself (where the text is UTF-8).
    const QJsonDocument document =
        QJsonDocument::fromJson("[" + QByteArray::fromStdString(got) + "]");
    QVERIFY(document.isArray());
    // The decoded text is compared only when the bytes come back unchanged through UTF-8. Where
    // bytes were replaced by U+FFFD, the decoded text differs on purpose.
    if (QString::fromUtf8(text).toUtf8() == text) {
        QCOMPARE(document.array().at(0).toString(), QString::fromUtf8(text));
    }
}

// A batch success line puts input and output before the same keys CliJson writes. A failure line
// carries only input and error. The summary starts with the escaped name, so its newline shows as
// \n. Then come the method and counts, with 1 clusters matching the single centre, and then one
// line per centre, red first.
void CliOptionsTest::batchLinesNameTheirPicture() {
    CliReport report;
    report.centres = {Centre{3, 2, 1}};
    report.passes = 2;
    report.width = 4;
    report.height = 5;
    report.samples = 20;
    report.elapsedMs = 7;
    QCOMPARE(CliBatchJson("p/a.bmp", "o/a.png", report),
             std::string("{\"input\":\"p/a.bmp\",\"output\":\"o/a.png\",\"centres\":[[1,2,3]],"
                         "\"passes\":2,\"width\":4,\"height\":5,\"samples\":20,"
                         "\"elapsed_ms\":7}\n"));
    QCOMPARE(CliBatchFailureJson("p/b.bmp", "p/b.bmp: the file is empty"),
             std::string("{\"input\":\"p/b.bmp\",\"error\":\"p/b.bmp: the file is empty\"}\n"));
    QCOMPARE(CliBatchSummary("p/a\nb.bmp", report, "hcm"),
             std::string("p/a\\nb.bmp:\n"
                         "  hcm: 4 x 5 pixels, 20 samples, 1 clusters, 2 passes, 7 ms\n"
                         "  centre 1: R 1, G 2, B 3\n"));
}

// Elapsed time is truncated to whole seconds, written m:ss, or h:mm:ss past an hour. Time left is
// elapsed / done × (total − done): 20 / 16 × 48 = 60 gives 1:00, and 61.9 / 1 × 2 = 123.8 gives
// 2:03. Time left is left out when nothing is done yet or all is done. A non-empty stage follows a
// ';'.
void CliOptionsTest::batchProgressLine_data() {
    QTest::addColumn<int>("done");
    QTest::addColumn<int>("total");
    QTest::addColumn<double>("elapsed");
    QTest::addColumn<QString>("stage");
    QTest::addColumn<QString>("line");
    QTest::newRow("start") << 0 << 64 << 0.4 << ""
                           << "0 of 64 pictures, 0:00 elapsed";
    QTest::newRow("a quarter") << 16 << 64 << 20.0 << ""
                               << "16 of 64 pictures, 0:20 elapsed, 1:00 left";
    QTest::newRow("with the pass") << 1 << 3 << 61.9 << "pass 4 of 20"
                                   << "1 of 3 pictures, 1:01 elapsed, 2:03 left; pass 4 of 20";
    QTest::newRow("hours") << 1 << 2 << 3725.0 << ""
                           << "1 of 2 pictures, 1:02:05 elapsed, 1:02:05 left";
    QTest::newRow("all done") << 5 << 5 << 9.0 << ""
                              << "5 of 5 pictures, 0:09 elapsed";
}

void CliOptionsTest::batchProgressLine() {
    QFETCH(int, done);
    QFETCH(int, total);
    QFETCH(double, elapsed);
    QFETCH(QString, stage);
    QFETCH(QString, line);
    // The data columns hold int, so they are cast to the size_t counts BatchProgressLine takes.
    QCOMPARE(QString::fromStdString(BatchProgressLine(static_cast<std::size_t>(done),
                                                      static_cast<std::size_t>(total), elapsed,
                                                      stage.toStdString())),
             line);
    // Iterating shows the pass and the total. Output turns the fraction 0.4 into 40%, after two
    // spaces. Reading and initialising ignore the numbers given.
    QCOMPARE(RunStageText(EngineStage::Iterating, 4, 20, 0.0), std::string("pass 4 of 20"));
    QCOMPARE(RunStageText(EngineStage::Output, 0, 0, 0.4), std::string("output  40%"));
    QCOMPARE(RunStageText(EngineStage::Reading, 0, 0, 0.0), std::string("reading"));
    QCOMPARE(RunStageText(EngineStage::Initialising, 0, 0, 0.5), std::string("initialising"));
}

// The test needs no application object, so the main made here skips it. The .moc include is needed
// because this Q_OBJECT class is declared in a .cpp file.
QTEST_APPLESS_MAIN(CliOptionsTest)
#include "cli_options_test.moc"
