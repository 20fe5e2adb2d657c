#include "cli_run.h"

#include <QFile>
#include <QProcess>
#include <QTest>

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
    if (!process.waitForStarted(m_patienceMs)) {
        return {};
    }
    if (feed) {
        feed(process);
    }
    if (!process.waitForFinished(m_patienceMs) || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}
