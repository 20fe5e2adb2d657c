// clustrova-cli: the engine without the window, for batch and headless use.

#include "batch.h"
#include "cli_messages.h"
#include "cli_options.h"
#include "cli_report.h"
#include "clustrova_version.h"
#include "picture_file.h"
#include "picture_loader.h"
#include "picture_run.h"
#include "stop_signals.h"
#include "sweep_plot.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <exception>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Qt and its plug-ins log to standard error (the JPEG decoder's "Corrupt JPEG data: ..."); the
// tool's standard error holds its own one line and nothing else. A picture's load puts what the
// decoder said into its reason.
void DropLibraryMessage(QtMsgType, const QMessageLogContext&, const QString&) {}

// The name messages give the input: "-" is standard input.
std::string InputName(const std::string& input) {
    return input == "-" ? std::string("standard input") : input;
}

// Asks the run to stop after SIGINT or SIGTERM and, on a terminal, shows one line on standard
// error, rewritten in place as the run goes on and wiped at its end; the stage names are those
// of the window's progress. A pipe or a file gets nothing.
class CliProgress final : public EngineProgress {
  public:
    explicit CliProgress(bool shown) : m_show(shown) {}
    ~CliProgress() override { Wipe(); }
    void Wipe() {
        if (m_shown) {
            std::fputs("\r\033[K", stderr);
            std::fflush(stderr);
            m_shown = false;
        }
    }
    void Report(EngineStage stage, std::int32_t pass, std::int32_t maxPasses,
                double fraction) override {
        if (!m_show) {
            return;
        }
        std::fprintf(stderr, "\r\033[K%s", RunStageText(stage, pass, maxPasses, fraction).c_str());
        std::fflush(stderr);
        m_shown = true;
    }
    bool CancelRequested() const override { return StopSignal() != 0; }

  private:
    bool m_show;
    bool m_shown = false;
};

int Run(const CliOptions& options) {
    // Whatever cannot be written is found now, before a long run that would only fail at its end.
    if (!options.output.empty()) {
        if (const auto problem = WriteTargetProblem(options.output)) {
            return FileError(options.output, *problem);
        }
    }
    for (const std::string* folder : {&options.layers, &options.memberships}) {
        if (!folder->empty()) {
            if (const auto problem = FolderProblem(*folder)) {
                return FileError(*folder, *problem);
            }
        }
    }
    if (!options.plot.empty()) {
        if (const auto problem = WriteTargetProblem(options.plot)) {
            return FileError(options.plot, *problem);
        }
    }

    PictureLoadResult loaded = options.input == "-" ? LoadPictureDescriptor(STDIN_FILENO)
                                                    : LoadPictureFileAt(options.input);
    if (!loaded.picture) {
        return FileError(InputName(options.input), loaded.error.toStdString());
    }
    const QtPicture& picture = *loaded.picture;

    // From here a signal is a cancel: the run stops at its next check and takes its layers back.
    DeferStopSignals();
    CliProgress progress(isatty(STDERR_FILENO) == 1);
    RunLayers layers(options.layers);
    RunMaps maps(options.memberships);
    CliReport report;
    try {
        report =
            RunPicture(options, picture, options.output, options.threads, layers, maps, progress);
        if (!options.plot.empty()) {
            SaveSweepPlot(report, options.pick, options.plot,
                          [&progress] { return progress.CancelRequested(); });
        }
        progress.Wipe();
    } catch (const RunCancelled&) {
        layers.RemoveWritten();
        maps.RemoveWritten();
        progress.Wipe();
        std::fputs(kInterruptedLine, stderr);
        return 128 + StopSignal();
    }
    const std::string text =
        options.json ? CliJson(report) : CliSummary(report, MethodName(options.method));
    std::fputs(text.c_str(), stdout);
    return std::fflush(stdout) == 0 ? 0 : FileError(std::string("standard output: write failed"));
}

} // namespace

int main(int argc, char** argv) {
    InstallStopSignals();
    // A file-size limit (ulimit -f) is then a write error with its own message, not a kill.
    std::signal(SIGXFSZ, SIG_IGN);
    std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    const CliParse parse = ParseCliArguments(arguments);
    if (parse.outcome == CliParse::Outcome::Help) {
        std::fputs(CliUsage().c_str(), stdout);
        return 0;
    }
    if (parse.outcome == CliParse::Outcome::Version) {
        std::printf("clustrova-cli %s\n", kClustrovaVersion);
        return 0;
    }
    if (parse.outcome == CliParse::Outcome::UsageError) {
        return UsageError(parse.error);
    }
    qInstallMessageHandler(DropLibraryMessage);
    // Qt expects one application object in a program that uses it; it finds the image plug-ins
    // (JPEG, TIFF, WebP). BMP and GIF have decoders of their own. A plot needs fonts, which only
    // a GUI application has; it draws into an image alone, so it asks for the platform that
    // needs no display, whatever the environment names.
    static char programName[] = "clustrova-cli";
    int qtArgc = 1;
    char* qtArgv[] = {argc > 0 ? argv[0] : programName, nullptr};
    std::optional<QCoreApplication> core;
    std::optional<QGuiApplication> gui;
    if (parse.options.plot.empty()) {
        core.emplace(qtArgc, qtArgv);
    } else {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        gui.emplace(qtArgc, qtArgv);
    }
    try {
        return parse.options.outputDir.empty() ? Run(parse.options) : RunBatch(parse.options);
    } catch (const std::invalid_argument& error) {
        return UsageError(error.what());
    } catch (const std::bad_alloc&) {
        return FileError(InputName(parse.options.input), "not enough memory for this run");
    } catch (const std::exception& error) {
        return FileError(std::string(error.what()));
    }
}
