/*
 * Runs the built command-line tool as a child process for tests, and provides small helpers around
 * those runs. The call operator starts the tool in a folder, waits within the patience, and
 * collects the exit code and both output streams. OnTerminal runs the same command under script(1)
 * so the tool sees a terminal. Json reads the output as one object, and Entries and WriteFile
 * inspect and prepare the working folder. Both runners kill and reap a run that does not end
 * normally in time and return an empty result, so callers see Outcome's defaults (exit code -1) or
 * an empty byte array.
 */
#include "cli_run.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

// The path is fixed at compile time by a macro; nothing here checks that the file exists.
QString CliPath() { return QStringLiteral(CLUSTROVA_CLI_PATH); }

Outcome CliRunner::operator()(const QStringList& arguments, const QString& folder,
                              const std::function<void(QProcess&)>& prepare,
                              const std::function<void(QProcess&)>& feed) const {
    QProcess process;
    process.setWorkingDirectory(folder);
    if (prepare) {
        prepare(process);
    }
    process.start(CliPath(), arguments);
    // A run that never starts returns the default Outcome: exit code -1 and both streams empty.
    if (!process.waitForStarted(m_patienceMs)) {
        return {};
    }
    if (feed) {
        feed(process);
    }
    // A crash counts like a hang; the second wait lets the killed process end before the QProcess
    // goes out of scope.
    if (!process.waitForFinished(m_patienceMs) || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    // Both streams are read only after the process has ended, so each holds the whole of what the
    // tool wrote.
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

namespace {

// Searches PATH; the result is empty when script is not installed, which is what TerminalAvailable
// tests.
QString Script() { return QStandardPaths::findExecutable(QStringLiteral("script")); }

} // namespace

bool TerminalAvailable() { return !Script().isEmpty(); }

QByteArray CliRunner::OnTerminal(const QStringList& arguments, const QString& folder) const {
    // script(1) takes one command line for the shell: every word is quoted whole.
    QStringList quoted{CliPath()};
    quoted += arguments;
    for (QString& word : quoted) {
        word = QLatin1Char('\'') + word + QLatin1Char('\'');
    }
    QProcess process;
    process.setWorkingDirectory(folder);
    // -q keeps script's own messages out, -e passes on the tool's exit code, -c gives the command
    // line, and /dev/null as the typescript file keeps anything from being written to disk.
    process.start(Script(), {QStringLiteral("-qec"), quoted.join(QLatin1Char(' ')),
                             QStringLiteral("/dev/null")});
    // Unlike the call operator, a nonzero exit code also gives an empty result here.
    if (!process.waitForFinished(m_patienceMs) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    return process.readAllStandardOutput();
}

QJsonObject Json(const Outcome& outcome) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(outcome.out, &error);
    // Valid JSON that is an array or a scalar is rejected like malformed text.
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        qWarning("not a JSON object: %s", outcome.out.constData());
        return {};
    }
    return document.object();
}

QStringList Entries(const QString& folder) {
    // Hidden and System add dot-files and sockets, fifos and similar; NoDotAndDotDot drops . and
    // .., and the list is sorted by name.
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
}

void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // QVERIFY and QCOMPARE return from this function on failure, so a failed open skips the write,
    // and the caller goes on unless it checks whether the test has failed.
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}
