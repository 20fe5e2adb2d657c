// clustrova-cli: the engine without the window, for batch and headless use.

#include "cli_options.h"
#include "cli_report.h"
#include "fcm.h"
#include "file_layer_folder.h"
#include "hcm.h"
#include "picture_file.h"
#include "picture_loader.h"
#include "random_source.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>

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

int UsageError(const std::string& message) {
    PrintMessage("clustrova-cli: ", message, " (see --help)");
    return kExitUsage;
}

// Qt and its plug-ins log to standard error (the JPEG decoder's "Corrupt JPEG data: ..."); the
// tool's standard error holds its own one line and nothing else. A picture's load puts what the
// decoder said into its reason.
void DropLibraryMessage(QtMsgType, const QMessageLogContext&, const QString&) {}

// The name messages give the input: "-" is standard input.
QString InputName(const std::string& input) {
    return input == "-" ? QStringLiteral("standard input") : QFile::decodeName(input.c_str());
}

int FileError(const QString& path, const QString& reason) {
    return FileError((path + QStringLiteral(": ") + reason).toStdString());
}

// Refuses before a long run what would only fail at its end.
std::optional<QString> FolderProblem(const QString& folder) {
    const QFileInfo info(folder);
    if (!info.exists()) {
        return QStringLiteral("no such folder");
    }
    if (!info.isDir()) {
        return QStringLiteral("not a folder");
    }
    return std::nullopt;
}

// One line on a terminal's standard error, rewritten in place as the run goes on and wiped at
// its end; the stage names are those of the window's progress.
class TerminalProgress final : public EngineProgress {
  public:
    ~TerminalProgress() override {
        if (m_shown) {
            std::fputs("\r\033[K", stderr);
            std::fflush(stderr);
        }
    }
    void Report(EngineStage stage, std::int32_t pass, std::int32_t maxPasses,
                double fraction) override {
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
    bool CancelRequested() const override { return false; }

  private:
    bool m_shown = false;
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
    const QString input = QFile::decodeName(options.input.c_str());
    const QString output = QFile::decodeName(options.output.c_str());
    const QString layersFolder = QFile::decodeName(options.layers.c_str());
    if (!output.isEmpty()) {
        const QString parent = QFileInfo(output).absolutePath();
        if (const auto problem = FolderProblem(parent)) {
            return FileError(output, QStringLiteral("%1: %2").arg(parent, *problem));
        }
        if (QFileInfo(output).isDir()) {
            return FileError(output, QStringLiteral("is a folder"));
        }
    }
    if (!layersFolder.isEmpty()) {
        if (const auto problem = FolderProblem(layersFolder)) {
            return FileError(layersFolder, *problem);
        }
    }

    PictureLoadResult loaded =
        options.input == "-" ? LoadPictureDescriptor(STDIN_FILENO) : LoadPictureFile(input);
    if (!loaded.picture) {
        return FileError(InputName(options.input), loaded.error);
    }
    const QtPicture& picture = *loaded.picture;

    CliReport report;
    report.width = picture.Width();
    report.height = picture.Height();
    report.samples = static_cast<std::int64_t>(report.width) * report.height;
    PixelBuffer result;

    const auto start = std::chrono::steady_clock::now();
    if (options.method == CliMethod::None) {
        result = picture.ReadPixels(); // exactly what the engine reads
    } else {
        MemoryPictureBox display;
        MemoryPictureBox workBox;
        RandomSource random = options.seed ? RandomSource(*options.seed) : RandomSource();
        std::unique_ptr<LayerFolder> layers;
        if (layersFolder.isEmpty()) {
            layers = std::make_unique<DiscardLayers>();
        } else {
            layers = std::make_unique<FileLayerFolder>(layersFolder);
        }
        // Only a person watching a terminal wants the line; a pipe or a file gets nothing.
        std::optional<TerminalProgress> progress;
        if (isatty(STDERR_FILENO) == 1) {
            progress.emplace();
        }
        EngineContext context{random, workBox, *layers, options.threads,
                              progress ? &*progress : nullptr};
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
        }
        result = display.Image();
    }
    report.elapsedMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::steady_clock::now() - start)
                           .count();
    if (options.method == CliMethod::Fcm && options.distinctColours) {
        report.samples = CountDistinctColours(picture.ReadPixels());
    }

    if (!output.isEmpty()) {
        SavePictureFile(result, output);
    }
    const std::string text =
        options.json ? CliJson(report) : CliSummary(report, MethodName(options.method));
    std::fputs(text.c_str(), stdout);
    return std::fflush(stdout) == 0 ? 0 : FileError(std::string("standard output: write failed"));
}

} // namespace

int main(int argc, char** argv) {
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
    // Image plug-ins (JPEG, GIF) and the program folder need an application object.
    static char programName[] = "clustrova-cli";
    int qtArgc = 1;
    char* qtArgv[] = {argc > 0 ? argv[0] : programName, nullptr};
    QCoreApplication application(qtArgc, qtArgv);
    try {
        return Run(parse.options);
    } catch (const std::invalid_argument& error) {
        return UsageError(error.what());
    } catch (const std::bad_alloc&) {
        return FileError(InputName(parse.options.input),
                         QStringLiteral("not enough memory for this run"));
    } catch (const std::exception& error) {
        return FileError(std::string(error.what()));
    }
}
