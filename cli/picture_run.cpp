#include "picture_run.h"

#include "fcm.h"
#include "hcm.h"
#include "parallel.h"
#include "picture_file.h"
#include "random_source.h"
#include "spatial_filter.h"

#include <chrono>
#include <optional>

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
        StageClock clock(&report.timings);
        result = picture.ReadPixels(); // exactly what the engine reads
        clock.Mark(RunStage::Load);
    } else {
        MemoryPictureBox display;
        MemoryPictureBox workBox;
        // With a fixed seed every picture starts from the same seed, so a picture's result does
        // not depend on which others share its batch or in which order they run.
        RandomSource random = options.seed ? RandomSource(*options.seed) : RandomSource();
        EngineContext context{random, workBox, layers, threads, &progress, &report.timings};
        const ClusterCentres* centres = options.centres ? &*options.centres : nullptr;
        // A spatial run clusters the filtered picture in the source's place, so its centres,
        // painting and layers all come from the filtered colours. The filter runs once, however
        // often the method reads its picture.
        std::optional<MemoryPicture> filtered;
        if (!options.spatial.IsOff()) {
            filtered.emplace(
                SpatialFilter(picture.ReadPixels(), options.spatial, WorkerCount(threads)));
        }
        const Picture& clustered = filtered ? static_cast<const Picture&>(*filtered)
                                            : static_cast<const Picture&>(picture);
        if (options.method == CliMethod::Hcm) {
            const HcmResult run = RunHcm(clustered, options.clusters, display, options.iterations,
                                         options.minDistance, false, context, centres);
            report.centres = run.centres;
            report.passes = run.passes;
        } else {
            const FcmResult run =
                RunFcm(clustered, options.clusters, display, options.exponent, options.iterations,
                       options.minDistance, options.distinctColours, options.distance,
                       options.defuzzification, options.init, context, centres);
            report.centres = run.centres;
            report.passes = run.passes;
            report.validity = run.validity;
            report.samples = run.samples;
        }
        result = display.TakeImage();
    }
    report.elapsedMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::steady_clock::now() - start)
                           .count();
    if (progress.CancelRequested()) {
        throw RunCancelled();
    }
    if (!output.empty()) {
        // The last check: once the result is in place the run is done.
        StageClock clock(&report.timings);
        SavePictureFile(result, output, [&progress] { return progress.CancelRequested(); });
        clock.Mark(RunStage::Write);
    }
    return report;
}
