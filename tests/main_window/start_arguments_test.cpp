// The window's command line: a picture to open at start, --help, --version and what is refused.

#include "start_arguments.h"

#include <QTest>

#include <optional>

// Registering Outcome and std::optional<QString> as metatypes lets addColumn and QFETCH carry them
// in data rows.
Q_DECLARE_METATYPE(StartArguments::Outcome)
Q_DECLARE_METATYPE(std::optional<QString>)

class StartArgumentsTest : public QObject {
    Q_OBJECT
  private slots:
    void parse_data();
    void parse();
    void usageNamesEveryOption();
};

// Rows show that --help and --version win wherever they stand, even beside pictures or Qt's
// options; that "--" turns every later argument into a name; that an empty string or a lone "-" is
// a name; and that an error names the first mistake in order.
void StartArgumentsTest::parse_data() {
    using Outcome = StartArguments::Outcome;
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<std::optional<QString>>("picture");
    QTest::addColumn<QString>("error");
    // `none` means no picture was given, unlike QString(), which the empty-name row expects as a
    // picture that is present but empty.
    const std::optional<QString> none;
    // `error` defaults to empty, so only UsageError rows name a message.
    auto row = [](const char* name, QStringList arguments, Outcome outcome,
                  std::optional<QString> picture, const char* error = "") {
        QTest::newRow(name) << arguments << outcome << picture << QString::fromUtf8(error);
    };
    row("nothing: the built-in picture", {}, Outcome::Start, none);
    row("a picture", {"photo.jpg"}, Outcome::Start, QStringLiteral("photo.jpg"));
    row("a path with spaces", {"/a b/c d.bmp"}, Outcome::Start, QStringLiteral("/a b/c d.bmp"));
    row("an empty name is still a name", {""}, Outcome::Start, QString());
    row("a lone dash is a name", {"-"}, Outcome::Start, QStringLiteral("-"));
    row("-- before a dashed name", {"--", "-odd.bmp"}, Outcome::Start, QStringLiteral("-odd.bmp"));
    row("-- makes --help a name", {"--", "--help"}, Outcome::Start, QStringLiteral("--help"));
    row("--help", {"--help"}, Outcome::Help, none);
    row("-h", {"-h"}, Outcome::Help, none);
    row("--help beside a picture", {"photo.jpg", "--help"}, Outcome::Help, none);
    // Before Qt starts, its own options are still on the line: help answers anyway.
    row("--help beside Qt's options", {"-platform", "offscreen", "--help"}, Outcome::Help, none);
    row("--version", {"--version"}, Outcome::Version, none);
    row("--version beside two pictures", {"a.bmp", "b.bmp", "--version"}, Outcome::Version, none);
    row("unknown option", {"--bogus"}, Outcome::UsageError, none, "unknown option \"--bogus\"");
    row("unknown short option", {"photo.jpg", "-x"}, Outcome::UsageError, none,
        "unknown option \"-x\"");
    row("two pictures", {"a.bmp", "b.bmp"}, Outcome::UsageError, none,
        "more than one picture: \"a.bmp\" and \"b.bmp\"");
    row("the first mistake is named", {"a.bmp", "--bogus", "b.bmp"}, Outcome::UsageError, none,
        "unknown option \"--bogus\"");
}

// The picture is compared only for Start, so other outcomes may carry any picture; the error is
// always compared, so every outcome but UsageError must leave it empty.
void StartArgumentsTest::parse() {
    QFETCH(QStringList, arguments);
    QFETCH(StartArguments::Outcome, outcome);
    QFETCH(std::optional<QString>, picture);
    QFETCH(QString, error);
    const StartArguments parsed = ParseStartArguments(arguments);
    QVERIFY(parsed.outcome == outcome);
    if (outcome == StartArguments::Outcome::Start) {
        QVERIFY(parsed.picture.has_value() == picture.has_value());
        if (picture) {
            QCOMPARE(*parsed.picture, *picture);
        }
    }
    QCOMPARE(parsed.error, error);
}

void StartArgumentsTest::usageNamesEveryOption() {
    // The usage text must start with the exact first line and list each option on its own line,
    // indented by two spaces and followed by a space.
    const QString usage = StartUsage();
    QVERIFY(usage.startsWith(QStringLiteral("Usage: clustrova [PICTURE]\n")));
    for (const char* option : {"\n  --help ", "\n  --version "}) {
        QVERIFY2(usage.contains(QLatin1String(option)), option);
    }
}

// No application object is made, since parsing happens before Qt starts.
QTEST_APPLESS_MAIN(StartArgumentsTest)
#include "start_arguments_test.moc"
