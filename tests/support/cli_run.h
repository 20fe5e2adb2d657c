#pragma once

// The command-line tool run as a user runs it, and files written for it to read. Programs that
// link this library know where the tool is built and have it built first.

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <functional>

class QProcess;

// How a run of the tool ended: its exit code (-1 when it did not end within the patience or
// ended by a signal) and what it wrote.
struct Outcome {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// The built tool.
QString CliPath();

// Runs the tool in a working folder, giving each run `patienceMs` to start and as long again to
// end; a run still going then is killed and counts as hung. A suite holds one, named RunCli.
class CliRunner {
  public:
    explicit constexpr CliRunner(int patienceMs) : m_patienceMs(patienceMs) {}

    // `prepare` sets up standard input or limits before the start, `feed` runs once started.
    Outcome operator()(const QStringList& arguments, const QString& folder,
                       const std::function<void(QProcess&)>& prepare = {},
                       const std::function<void(QProcess&)>& feed = {}) const;

    // Runs the tool on a terminal of its own (script(1) gives it one) and returns what the
    // terminal showed; empty when the run did not end within the patience. Callers skip when
    // TerminalAvailable() is false.
    QByteArray OnTerminal(const QStringList& arguments, const QString& folder) const;

  private:
    int m_patienceMs;
};

// Whether script(1), which OnTerminal needs, is installed.
bool TerminalAvailable();

// What the tool printed as one JSON object; an empty object (and a warning with the text) when it
// is not one.
QJsonObject Json(const Outcome& outcome);

// Every entry of `folder` but . and .., hidden and special files included, by name.
QStringList Entries(const QString& folder);

// Writes `bytes` to a new or emptied file; a failure fails the running test.
void WriteFile(const QString& path, const QByteArray& bytes);
