#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The window's command line: clustrova [PICTURE], --help, --version.
struct StartArguments {
    enum class Outcome { Start, Help, Version, UsageError };
    Outcome outcome = Outcome::Start;
    std::optional<QString> picture; // when Start: the picture to open at start, if one was given
    QString error;                  // when UsageError: one line
};

// Parses the arguments after the program name. --help (or -h) and --version win over anything
// else before "--", so that they answer even beside options only Qt knows; "--" ends the
// options (for a picture whose name starts with a dash).
StartArguments ParseStartArguments(const QStringList& arguments);

// The --help text.
QString StartUsage();

// The environment variable that makes the window quit as soon as it has started, its start
// picture opened (or refused) included: for tests and scripts that start the installed window.
inline constexpr const char* kQuitAfterStartVariable = "CLUSTROVA_QUIT_AFTER_START";
