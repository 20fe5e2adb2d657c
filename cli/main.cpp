// clustrova-cli: the engine without the window, for batch and headless use.

#include "cli_options.h"
#include "cli_report.h"
#include "fcm.h"
#include "file_layer_folder.h"
#include "hcm.h"
#include "picture_file.h"
#include "picture_loader.h"
#include "random_source.h"
#include "stop_signals.h"

#include <QCoreApplication>

#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int kExitFileError = 1;
constexpr int kExitUsage = 2;

// Every message is one line: control characters in a name or value are shown escaped.
void PrintMessage(const char* prefix, const std::string& message, const char* suffix) {
    std::fprintf(stderr, "%s%s%s\n", prefix, EscapeControlCharacters(message).c_str(), suffix);
}

int FileError(const std::string& message) {
    PrintMessage("error: ", message, "");
    return kExitFileError;
}

// `path` as the user gave it, bytes and all.
int FileError(const std::string& path, const std::string& reason) {
    return FileError(path + ": " + reason);
}

int UsageError(const std::string& message) {
    PrintMessage("clustrova-cli: ", message, " (see --help)");
    return kExitUsage;
}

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
        switch (stage) {
        case EngineStage::Reading:
            std::fputs("\r\033[Kreading", stderr);
            break;
        case EngineStage::Initialising:
            std::fputs("\r\033[Kinitialising", stderr);
            break;
        case EngineStage::Iterating:
            std::fprintf(stderr, "\r\033[Kpass %d of %d", static_cast<int>(pass),
                         static_cast<int>(maxPasses));
            break;
        case EngineStage::Output:
            std::fprintf(stderr, "\r\033[Koutput %3.0f%%", fraction * 100.0);
            break;
        }
        std::fflush(stderr);
        m_shown = true;
    }
    bool CancelRequested() const override { return StopSignal() != 0; }

  private:
    bool m_show;
    bool m_shown = false;
};

// The run's layer files, remembered so that a cancelled run can take them back.
class RunLayers final : public LayerFolder {
  public:
    explicit RunLayers(const std::string& folder) {
        if (!folder.empty()) {
            m_folder.emplace(folder);
        }
    }
    void SaveLayer(const PictureBox& box, const std::string& fileName) override {
        if (m_folder) {
            m_folder->SaveLayer(box, fileName);
            m_written.push_back(fileName);
        }
    }
    bool Holds(const std::string& fileName) const override {
        return m_folder && m_folder->Holds(fileName);
    }
    bool KeepsLayers() const override { return m_folder.has_value(); }
    void RemoveWritten() {
        for (const std::string& name : m_written) {
            m_folder->RemoveLayer(name);
        }
        m_written.clear();
    }

  private:
    std::optional<FileLayerFolder> m_folder;
    std::vector<std::string> m_written;
};

const char* MethodName(CliMethod method) {
    switch (method) {
    case CliMethod::Fcm:
        return "fcm";
    case CliMethod::Hcm:
        return "hcm";
    case CliMethod::None:
        return "none";
    }
    return "";
}

int Run(const CliOptions& options) {
    // Whatever cannot be written is found now, before a long run that would only fail at its end.
    if (!options.output.empty()) {
        if (const auto problem = WriteTargetProblem(options.output)) {
            return FileError(options.output, *problem);
        }
    }
    if (!options.layers.empty()) {
        if (const auto problem = FolderProblem(options.layers)) {
            return FileError(options.layers, *problem);
        }
    }

    PictureLoadResult loaded = options.input == "-" ? LoadPictureDescriptor(STDIN_FILENO)
                                                    : LoadPictureFileAt(options.input);
    if (!loaded.picture) {
        return FileError(InputName(options.input), loaded.error.toStdString());
    }
    const QtPicture& picture = *loaded.picture;

    CliReport report;
    report.width = picture.Width();
    report.height = picture.Height();
    // hcm and none cluster every pixel; an fcm run tells what it clustered.
    report.samples = static_cast<std::int64_t>(report.width) * report.height;
    PixelBuffer result;

    // From here a signal is a cancel: the run stops at its next check and takes its layers back.
    DeferStopSignals();
    CliProgress progress(isatty(STDERR_FILENO) == 1);
    RunLayers layers(options.layers);
    try {
        const auto start = std::chrono::steady_clock::now();
        if (options.method == CliMethod::None) {
            result = picture.ReadPixels(); // exactly what the engine reads
        } else {
            MemoryPictureBox display;
            MemoryPictureBox workBox;
            RandomSource random = options.seed ? RandomSource(*options.seed) : RandomSource();
            EngineContext context{random, workBox, layers, options.threads, &progress};
            const ClusterCentres* centres = options.centres ? &*options.centres : nullptr;
            if (options.method == CliMethod::Hcm) {
                const HcmResult run = RunHcm(picture, options.clusters, display, options.iterations,
                                             options.minDistance, false, context, centres);
                report.centres = run.centres;
                report.passes = run.passes;
            } else {
                const FcmResult run =
                    RunFcm(picture, options.clusters, display, options.exponent, options.iterations,
                           options.minDistance, options.distinctColours, options.distance,
                           options.defuzzification, options.init, context, centres);
                report.centres = run.centres;
                report.passes = run.passes;
                report.validity = run.validity;
                report.samples = run.samples;
            }
            result = display.Image();
        }
        report.elapsedMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::steady_clock::now() - start)
                               .count();
        progress.Wipe();
        if (StopSignal() != 0) {
            throw RunCancelled();
        }
        if (!options.output.empty()) {
            // The last check: once the result is in place the run is done.
            SavePictureFile(result, options.output, [] { return StopSignal() != 0; });
        }
    } catch (const RunCancelled&) {
        layers.RemoveWritten();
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
    if (parse.outcome == CliParse::Outcome::UsageError) {
        return UsageError(parse.error);
    }
    qInstallMessageHandler(DropLibraryMessage);
    // Qt expects one application object in a program that uses it; it finds the image plug-ins
    // (JPEG, TIFF, WebP). BMP and GIF have decoders of their own.
    static char programName[] = "clustrova-cli";
    int qtArgc = 1;
    char* qtArgv[] = {argc > 0 ? argv[0] : programName, nullptr};
    QCoreApplication application(qtArgc, qtArgv);
    try {
        return Run(parse.options);
    } catch (const std::invalid_argument& error) {
        return UsageError(error.what());
    } catch (const std::bad_alloc&) {
        return FileError(InputName(parse.options.input), "not enough memory for this run");
    } catch (const std::exception& error) {
        return FileError(std::string(error.what()));
    }
}
