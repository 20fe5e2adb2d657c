#include "picture_run.h"

#include "fcm.h"
#include "hcm.h"
#include "parallel.h"
#include "picture_file.h"
#include "random_source.h"
#include "spatial_filter.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>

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

std::string MembershipMapName(std::size_t cluster) {
    return "membership-" + std::to_string(cluster) + ".png";
}

void RunMaps::SaveMaps(const MembershipMapSource& source) {
    if (m_folder.empty()) {
        return;
    }
    // All the maps at once, a band of rows of about a megabyte at a time: the run reads
    // its pixels once for all of them.
    const std::size_t c = source.Clusters();
    const auto width = static_cast<std::size_t>(source.Width());
    const std::int32_t bandRows = static_cast<std::int32_t>(
        std::max<std::size_t>(1, (std::size_t{1} << 20) / std::max<std::size_t>(1, width * c)));
    std::vector<std::string> paths;
    std::vector<std::unique_ptr<AtomicFileWriter>> files;
    std::vector<std::unique_ptr<GreyPngStream>> streams;
    for (std::size_t j = 0; j < c; ++j) {
        paths.push_back(m_folder + "/" + MembershipMapName(j + 1));
        files.push_back(std::make_unique<AtomicFileWriter>(paths.back()));
        AtomicFileWriter* file = files.back().get();
        streams.push_back(std::make_unique<GreyPngStream>(
            source.Width(), source.Height(),
            [file](const char* data, std::size_t size) { file->Write(data, size); }));
    }
    std::vector<std::uint8_t> band(static_cast<std::size_t>(bandRows) * width * c);
    for (std::int32_t y = 0; y < source.Height(); y += bandRows) {
        const std::int32_t rows = std::min(bandRows, source.Height() - y);
        source.Rows(y, rows, band.data());
        // Each map's file is its own: they are written side by side.
        ParallelFor(c, source.Threads(), [&](std::size_t j) {
            streams[j]->AddRows(band.data() + j * static_cast<std::size_t>(rows) * width,
                                static_cast<std::size_t>(rows));
        });
    }
    ParallelFor(c, source.Threads(), [&](std::size_t j) {
        streams[j]->Finish();
        files[j]->Finish();
    });
    try {
        for (std::size_t j = 0; j < c; ++j) {
            files[j]->Place();
            m_written.push_back(paths[j]);
        }
    } catch (...) {
        RemoveWritten();
        throw;
    }
}

void RunMaps::RemoveWritten() {
    for (const std::string& path : m_written) {
        RemoveFile(path);
    }
    m_written.clear();
}

namespace {

using Clock = std::chrono::steady_clock;

std::int64_t MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// One run of `clusters` clusters: what it tells, and the painted picture.
struct ClusterRun {
    CliReport report;
    PixelBuffer result;
};

// `clustered` is what the method clusters: `picture` itself, or its spatially filtered copy.
ClusterRun RunClusters(const CliOptions& options, std::uint8_t clusters,
                       std::optional<std::uint64_t> seed, const QtPicture& picture,
                       const Picture& clustered, unsigned threads, LayerFolder& layers,
                       MembershipMapFolder* maps, EngineProgress& progress) {
    ClusterRun run;
    CliReport& report = run.report;
    report.width = picture.Width();
    report.height = picture.Height();
    // hcm and none cluster every pixel; an fcm run tells what it clustered.
    report.samples = static_cast<std::int64_t>(report.width) * report.height;
    const auto start = Clock::now();
    if (options.method == CliMethod::None) {
        StageClock clock(&report.timings);
        run.result = picture.ReadPixels(); // exactly what the engine reads
        clock.Mark(RunStage::Load);
    } else {
        MemoryPictureBox display;
        MemoryPictureBox workBox;
        // With a fixed seed every picture starts from the same seed, so a picture's result does
        // not depend on which others share its batch or in which order they run.
        RandomSource random = seed ? RandomSource(*seed) : RandomSource();
        EngineContext context{random, workBox, layers, threads, &progress};
        context.memberships = maps;
        context.indices = options.method == CliMethod::Fcm;
        context.timings = &report.timings;
        const ClusterCentres* centres = options.centres ? &*options.centres : nullptr;
        if (options.method == CliMethod::Hcm) {
            const HcmResult result = RunHcm(clustered, clusters, display, options.iterations,
                                            options.minDistance, false, context, centres);
            report.centres = result.centres;
            report.passes = result.passes;
        } else {
            const FcmResult result =
                RunFcm(clustered, clusters, display, options.exponent, options.iterations,
                       options.minDistance, options.distinctColours, options.distance,
                       options.defuzzification, options.init, context, centres);
            report.centres = result.centres;
            report.passes = result.passes;
            report.validity = result.validity;
            report.samples = result.samples;
            report.indices = result.indices;
        }
        run.result = display.TakeImage();
    }
    report.elapsedMs = MillisecondsSince(start);
    // The tool sets the whole process's total over this where the file's load is its own.
    report.timings.totalMicroseconds = MicrosecondsSince(start);
    return run;
}

// Passes the reports of runs on several threads on one at a time.
class SerialProgress final : public EngineProgress {
  public:
    explicit SerialProgress(EngineProgress& inner) : m_inner(inner) {}
    void Report(EngineStage stage, std::int32_t pass, std::int32_t maxPasses,
                double fraction) override {
        const std::lock_guard<std::mutex> lock(m_lock);
        m_inner.Report(stage, pass, maxPasses, fraction);
    }
    bool CancelRequested() const override { return m_inner.CancelRequested(); }

  private:
    EngineProgress& m_inner;
    std::mutex m_lock;
};

// A seed for every run of a sweep, so that each count starts from the same draws.
std::uint64_t SweepSeed(const CliOptions& options) {
    if (options.seed) {
        return *options.seed;
    }
    return static_cast<std::uint64_t>(Clock::now().time_since_epoch().count());
}

} // namespace

CliReport RunPicture(const CliOptions& options, const QtPicture& picture, const std::string& output,
                     unsigned threads, RunLayers& layers, RunMaps& maps, EngineProgress& progress) {
    MembershipMapFolder* mapFolder = maps.Wanted() ? &maps : nullptr;
    // A spatial run clusters the filtered picture in the source's place, so its centres,
    // painting, layers and maps all come from the filtered colours. The filter runs once for
    // the picture, however many counts a sweep runs and however often a method reads it.
    std::optional<MemoryPicture> filtered;
    if (!options.spatial.IsOff() && options.method != CliMethod::None) {
        filtered.emplace(
            SpatialFilter(picture.ReadPixels(), options.spatial, WorkerCount(threads)));
    }
    const Picture& clustered =
        filtered ? static_cast<const Picture&>(*filtered) : static_cast<const Picture&>(picture);
    ClusterRun run;
    CliReport sweepReport;
    if (!options.clusterRange) {
        run = RunClusters(options, options.clusters, options.seed, picture, clustered, threads,
                          layers, mapFolder, progress);
    } else {
        const auto start = Clock::now();
        const std::uint64_t seed = SweepSeed(options);
        const std::size_t first = options.clusterRange->first;
        const std::size_t count = options.clusterRange->last - first + 1;
        // Whole runs side by side keep every core busy through the stages a single run does on
        // one (reading, the colour histogram's merge, painting); each run's result is the same
        // on any number of threads.
        const std::size_t jobs = std::min<std::size_t>(WorkerCount(threads), count);
        const unsigned runThreads = jobs > 1 ? 1 : threads;
        SerialProgress serial(progress);
        std::vector<CliReport>& runs = sweepReport.sweep;
        runs.resize(count);
        ParallelFor(count, static_cast<unsigned>(jobs), [&](std::size_t i) {
            RunLayers none("");
            runs[i] = RunClusters(options, static_cast<std::uint8_t>(first + i), seed, picture,
                                  clustered, runThreads, none, nullptr, serial)
                          .report;
        });
        const std::size_t picked = PickSweepRun(runs, options.pick);
        sweepReport.picked = static_cast<std::int32_t>(first + picked);
        const bool writes = !output.empty() || layers.KeepsLayers() || maps.Wanted();
        if (writes) {
            // The same seed and options give the picked count's run again, bit for bit.
            run = RunClusters(options, static_cast<std::uint8_t>(first + picked), seed, picture,
                              clustered, threads, layers, mapFolder, progress);
        }
        sweepReport.width = picture.Width();
        sweepReport.height = picture.Height();
        sweepReport.samples = runs[picked].samples;
        sweepReport.elapsedMs = MillisecondsSince(start);
    }
    if (progress.CancelRequested()) {
        throw RunCancelled();
    }
    if (!output.empty()) {
        // The last check: once the result is in place the run is done.
        StageClock clock(options.clusterRange ? &sweepReport.timings : &run.report.timings);
        SavePictureFile(run.result, output, [&progress] { return progress.CancelRequested(); });
        clock.Mark(RunStage::Write);
    }
    return options.clusterRange ? sweepReport : run.report;
}
