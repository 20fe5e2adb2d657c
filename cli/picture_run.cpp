#include "picture_run.h"

#include "fcm.h"
#include "hcm.h"
#include "picture_file.h"
#include "random_source.h"

#include <chrono>

RunLayers::RunLayers(const std::string& folder) {
    if (!folder.empty()) {
        m_folder.emplace(folder);
    }
}

void RunLayers::SaveLayer(const PictureBox& box, const std::string& fileName) {
    if (m_folder) {
        m_folder->SaveLayer(box, fileName);
        m_written.push_back(fileName);
    }
}

bool RunLayers::Holds(const std::string& fileName) const {
    return m_folder && m_folder->Holds(fileName);
}

void RunLayers::RemoveWritten() {
    for (const std::string& name : m_written) {
        m_folder->RemoveLayer(name);
    }
    m_written.clear();
}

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

CliReport RunPicture(const CliOptions& options, const QtPicture& picture, const std::string& output,
                     unsigned threads, RunLayers& layers, EngineProgress& progress) {
    CliReport report;
    report.width = picture.Width();
    report.height = picture.Height();
    // hcm and none cluster every pixel; an fcm run tells what it clustered.
    report.samples = static_cast<std::int64_t>(report.width) * report.height;
    PixelBuffer result;
    const auto start = std::chrono::steady_clock::now();
    if (options.method == CliMethod::None) {
        result = picture.ReadPixels(); // exactly what the engine reads
    } else {
        MemoryPictureBox display;
        MemoryPictureBox workBox;
        // With a fixed seed every picture starts from the same seed, so a picture's result does
        // not depend on which others share its batch or in which order they run.
        RandomSource random = options.seed ? RandomSource(*options.seed) : RandomSource();
        EngineContext context{random, workBox, layers, threads, &progress};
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
    if (progress.CancelRequested()) {
        throw RunCancelled();
    }
    if (!output.empty()) {
        // The last check: once the result is in place the run is done.
        SavePictureFile(result, output, [&progress] { return progress.CancelRequested(); });
    }
    return report;
}
