/*
 * Turns the command line after the program name into a StartArguments and supplies the --help
 * text. ParseStartArguments reads the list once: before "--", a word of two or more characters
 * starting with a dash is an option, and anything else is a picture name. Help and version return
 * at once and drop any earlier error. Other mistakes keep only the first message and are reported
 * after the whole list is read, with the picture cleared.
 */
#include "start_arguments.h"

namespace {

QString Quoted(const QString& text) { return QLatin1Char('"') + text + QLatin1Char('"'); }

} // namespace

StartArguments ParseStartArguments(const QStringList& arguments) {
    StartArguments parsed;
    QString error;
    bool endOfOptions = false;
    for (const QString& argument : arguments) {
        // A lone "-" is shorter than two characters, so it counts as a picture name, not an
        // option.
        if (!endOfOptions && argument.size() >= 2 && argument.startsWith(QLatin1Char('-'))) {
            if (argument == QLatin1String("--")) {
                endOfOptions = true;
            } else if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
                parsed.outcome = StartArguments::Outcome::Help;
                return parsed;
            } else if (argument == QLatin1String("--version")) {
                parsed.outcome = StartArguments::Outcome::Version;
                return parsed;
            } else if (error.isEmpty()) {
                error = QStringLiteral("unknown option %1").arg(Quoted(argument));
            }
            continue;
        }
        // A second picture is an error, but the loop goes on so that a later --help or --version
        // still answers.
        if (parsed.picture) {
            if (error.isEmpty()) {
                error = QStringLiteral("more than one picture: %1 and %2")
                            .arg(Quoted(*parsed.picture), Quoted(argument));
            }
            continue;
        }
        parsed.picture = argument;
    }
    if (!error.isEmpty()) {
        parsed.outcome = StartArguments::Outcome::UsageError;
        parsed.picture.reset();
        parsed.error = error;
    }
    return parsed;
}

QString StartUsage() {
    return QStringLiteral(
        R"(Usage: clustrova [PICTURE]
Opens the Clustrova window, which segments a colour picture by clustering its colours with
fuzzy or hard c-means. PICTURE, a BMP, JPG, GIF, PNG, TIFF or WebP file, is opened at start as
"打 开" opens it; without it, or when it cannot be opened, the window shows its built-in
photograph.

  --help                      show this text
  --version                   show the version

Qt's own options, such as -platform offscreen, are taken as well.
Layer files go to the program's folder when it is writable, otherwise to
$XDG_DATA_HOME/clustrova/layers (~/.local/share/clustrova/layers by default).
)");
}
