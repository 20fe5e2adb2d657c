#include "batch.h"

#include "cli_messages.h"
#include "cli_report.h"
#include "native_file.h"
#include "picture_header_check.h"
#include "picture_loader.h"
#include "picture_run.h"
#include "stop_signals.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <new>
#include <optional>
#include <span>
#include <system_error>
#include <thread>
#include <utility>

namespace {

// Enough of a file's start for the loader to tell its format.
constexpr std::size_t kHeadBytes = 256;

std::string JoinPath(const std::string& folder, const std::string& name) {
    return !folder.empty() && folder.back() == '/' ? folder + name : folder + "/" + name;
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// The loader refuses content of no format it knows with one reason, whatever the bytes; about
// the first bytes of a format it knows it says something else (a header, or what is missing
// after them). So whatever formats the loader learns, a folder offers the same.
bool RecognisedByTheLoader(std::span<const std::uint8_t> head) {
    static const std::string unknown = [] {
        const std::array<std::uint8_t, 4> noFormat{};
        return CheckPictureData(noFormat).error;
    }();
    const PictureHeaderCheck check = CheckPictureData(head);
    return check.header.has_value() || check.error != unknown;
}

} // namespace

bool IsPictureFile(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_size == 0) {
        return false;
    }
    // Never waits: a regular file cannot block, and a FIFO put in its place opens at once.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0) {
        return true; // a picture file we may not read: its run says why
    }
    std::array<std::uint8_t, kHeadBytes> head{};
    std::size_t filled = 0;
    while (filled < head.size()) {
        const ssize_t got = ::read(descriptor, head.data() + filled, head.size() - filled);
        if (got > 0) {
            filled += static_cast<std::size_t>(got);
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else {
            break;
        }
    }
    ::close(descriptor);
    return filled > 0 && RecognisedByTheLoader(std::span(head.data(), filled));
}

BatchPlan PlanBatch(const CliOptions& options) {
    BatchPlan plan;
    const std::string suffix = options.format == CliFormat::Bmp ? ".bmp" : ".png";
    const auto add = [&](const std::string& input) {
        BatchPicture picture;
        picture.input = input;
        picture.stem = FileStem(input);
        picture.output = JoinPath(options.outputDir, picture.stem + suffix);
        if (!options.layers.empty()) {
            picture.layers = JoinPath(options.layers, picture.stem);
        }
        if (!options.memberships.empty()) {
            picture.memberships = JoinPath(options.memberships, picture.stem);
        }
        plan.pictures.push_back(std::move(picture));
    };
    const auto fail = [&](const std::string& input, const std::string& reason) {
        BatchPicture picture;
        picture.input = input;
        picture.failure = input + ": " + reason;
        plan.pictures.push_back(std::move(picture));
    };

    for (const std::string& input : options.inputs) {
        struct stat status {};
        if (::stat(input.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
            add(input); // a file, or something its run will say is wrong
            continue;
        }
        DIR* folder = ::opendir(input.c_str());
        if (folder == nullptr) {
            fail(input, SystemReason(errno));
            continue;
        }
        std::vector<std::string> names;
        int error = 0;
        for (;;) {
            errno = 0;
            const dirent* entry = ::readdir(folder);
            if (entry == nullptr) {
                error = errno;
                break;
            }
            const std::string name = entry->d_name;
            if (name != "." && name != ".." && IsPictureFile(JoinPath(input, name))) {
                names.push_back(name);
            }
        }
        ::closedir(folder);
        if (error != 0) {
            fail(input, SystemReason(error));
        } else if (names.empty()) {
            fail(input, "holds no picture file");
        } else {
            std::sort(names.begin(), names.end()); // by bytes: the same order in any locale
            for (const std::string& name : names) {
                add(JoinPath(input, name));
            }
        }
    }

    // Each output name is a stem: two pictures of one stem would write over each other.
    std::map<std::string, const BatchPicture*> byStem;
    for (const BatchPicture& picture : plan.pictures) {
        if (!picture.failure.empty()) {
            continue;
        }
        const auto [earlier, fresh] = byStem.emplace(picture.stem, &picture);
        if (!fresh) {
            plan.usageError = "two inputs with the same stem " + Quoted(picture.stem) + ": " +
                              Quoted(earlier->second->input) + " and " + Quoted(picture.input);
            return plan;
        }
    }
    // A result written over an input (--output-dir is the folder of the pictures, in the
    // format they are in) would lose the picture.
    std::map<std::pair<dev_t, ino_t>, const BatchPicture*> byFile;
    for (const BatchPicture& picture : plan.pictures) {
        struct stat status {};
        if (picture.failure.empty() && ::stat(picture.input.c_str(), &status) == 0) {
            byFile.emplace(std::make_pair(status.st_dev, status.st_ino), &picture);
        }
    }
    for (const BatchPicture& picture : plan.pictures) {
        struct stat status {};
        if (!picture.failure.empty() || ::stat(picture.output.c_str(), &status) != 0) {
            continue;
        }
        if (const auto input = byFile.find({status.st_dev, status.st_ino}); input != byFile.end()) {
            plan.usageError = "the result " + Quoted(picture.output) + " would replace the input " +
                              Quoted(input->second->input);
            return plan;
        }
    }
    return plan;
}

namespace {

using Clock = std::chrono::steady_clock;

// How one picture ended.
struct PictureOutcome {
    enum class State { Waiting, Done, Failed, Cancelled };
    State state = State::Waiting;
    CliReport report;
    std::string error; // when Failed: "<file>: <reason>"
};

// What the pictures of a batch share while it runs: their outcomes, printed in the order of the
// inputs as soon as every earlier one is printed, and the progress line. Everything that reaches
// standard output or standard error goes through here, under one lock.
class BatchMonitor {
  public:
    BatchMonitor(const CliOptions& options, const std::vector<BatchPicture>& pictures,
                 bool terminal, bool showStage)
        : m_options(options), m_pictures(pictures), m_outcomes(pictures.size()),
          m_terminal(terminal), m_showStage(showStage), m_start(Clock::now()) {}

    // A worker's picture is read and about to run: from here on it may put files in place, so
    // a signal waits for it to stop and take them back. False when a signal came first; the
    // picture does not run then.
    bool BeginRun() {
        const std::lock_guard<std::mutex> lock(m_lock);
        if (StopSignal() != 0) {
            return false;
        }
        ++m_running;
        return true;
    }

    // A worker's picture has ended; `ran` when it had begun its run.
    void Finish(std::size_t index, PictureOutcome outcome, bool ran) {
        const std::lock_guard<std::mutex> lock(m_lock);
        if (ran) {
            --m_running;
        }
        if (outcome.state == PictureOutcome::State::Done ||
            outcome.state == PictureOutcome::State::Failed) {
            ++m_done;
        }
        m_outcomes[index] = std::move(outcome);
        m_stage.clear();
        m_changed.notify_all();
    }

    // Where the run of the only job stands (shown when there is one job).
    void ShowStage(std::string stage) {
        if (!m_terminal || !m_showStage) {
            return;
        }
        const std::lock_guard<std::mutex> lock(m_lock);
        m_stage = std::move(stage);
        draw();
    }

    void WorkerStarted() {
        const std::lock_guard<std::mutex> lock(m_lock);
        ++m_workers;
    }
    void WorkerEnded() {
        const std::lock_guard<std::mutex> lock(m_lock);
        --m_workers;
        m_changed.notify_all();
    }

    // Prints outcomes as they come, and keeps the progress line up to date, until every worker
    // has ended, or after a signal until no picture runs; then prints what ended after a picture
    // that the signal stopped. False when a worker still waits for its input to be read (a pipe
    // that gives nothing): it has nothing on disk, and no run begins after this.
    bool Drive() {
        std::unique_lock<std::mutex> lock(m_lock);
        for (;;) {
            printReady();
            if (m_workers == 0 || (StopSignal() != 0 && m_running == 0)) {
                break;
            }
            if (m_printed < m_outcomes.size()) {
                draw(); // nothing left to tell once every picture is printed
            }
            m_changed.wait_for(lock, std::chrono::milliseconds(250));
        }
        for (; m_printed < m_outcomes.size(); ++m_printed) {
            print(m_printed);
        }
        wipe();
        return m_workers == 0;
    }

    bool AnyFailed() const {
        const std::lock_guard<std::mutex> lock(m_lock);
        return std::any_of(m_outcomes.begin(), m_outcomes.end(), [](const PictureOutcome& o) {
            return o.state == PictureOutcome::State::Failed;
        });
    }

  private:
    void printReady() {
        while (m_printed < m_outcomes.size() &&
               m_outcomes[m_printed].state != PictureOutcome::State::Waiting) {
            print(m_printed++);
        }
    }

    void print(std::size_t index) {
        const PictureOutcome& outcome = m_outcomes[index];
        const BatchPicture& picture = m_pictures[index];
        std::string out;
        if (outcome.state == PictureOutcome::State::Done) {
            out = m_options.json ? CliBatchJson(picture.input, picture.output, outcome.report)
                                 : CliBatchSummary(picture.input, outcome.report,
                                                   MethodName(m_options.method));
        } else if (outcome.state == PictureOutcome::State::Failed) {
            wipe();
            FileError(outcome.error);
            if (m_options.json) {
                out = CliBatchFailureJson(picture.input, outcome.error);
            }
        }
        if (!out.empty()) {
            wipe(); // standard output may be the same terminal
            std::fputs(out.c_str(), stdout);
            std::fflush(stdout);
        }
    }

    void draw() {
        if (!m_terminal) {
            return;
        }
        const double elapsed = std::chrono::duration<double>(Clock::now() - m_start).count();
        const std::string line = BatchProgressLine(m_done, m_outcomes.size(), elapsed, m_stage);
        std::fprintf(stderr, "\r\033[K%s", line.c_str());
        std::fflush(stderr);
        m_shown = true;
    }

    void wipe() {
        if (m_shown) {
            std::fputs("\r\033[K", stderr);
            std::fflush(stderr);
            m_shown = false;
        }
    }

    const CliOptions& m_options;
    const std::vector<BatchPicture>& m_pictures;
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<PictureOutcome> m_outcomes;
    std::size_t m_printed = 0; // outcomes before this one are printed
    std::size_t m_done = 0;    // pictures done or failed
    int m_workers = 0;
    int m_running = 0; // pictures between BeginRun and Finish
    const bool m_terminal;
    const bool m_showStage;
    const Clock::time_point m_start;
    std::string m_stage; // where the only job's run stands
    bool m_shown = false;
};

// A picture's run listens for the signals, and tells the monitor where it stands.
class PictureProgress final : public EngineProgress {
  public:
    explicit PictureProgress(BatchMonitor& monitor) : m_monitor(monitor) {}
    void Report(EngineStage stage, std::int32_t pass, std::int32_t maxPasses,
                double fraction) override {
        m_monitor.ShowStage(RunStageText(stage, pass, maxPasses, fraction));
    }
    bool CancelRequested() const override { return StopSignal() != 0; }

  private:
    BatchMonitor& m_monitor;
};

PictureOutcome Failed(std::string error) {
    PictureOutcome outcome;
    outcome.state = PictureOutcome::State::Failed;
    outcome.error = std::move(error);
    return outcome;
}

// A picture's own folder under a per-picture root ("<layers>/<stem>"), made for its run; taken
// away again when the run leaves nothing in it.
class PictureSubfolder {
  public:
    explicit PictureSubfolder(std::string path) : m_path(std::move(path)) {}
    ~PictureSubfolder() {
        if (m_made) {
            ::rmdir(m_path.c_str()); // fails, as it should, when the run's layers stay
        }
    }
    PictureSubfolder(const PictureSubfolder&) = delete;
    PictureSubfolder& operator=(const PictureSubfolder&) = delete;

    // Makes the folder unless there is one; why not, or nullopt.
    std::optional<std::string> Make() {
        if (m_path.empty()) {
            return std::nullopt;
        }
        if (::mkdir(m_path.c_str(), 0777) == 0) {
            m_made = true;
        } else if (errno != EEXIST) {
            return SystemReason(errno);
        }
        return FolderProblem(m_path); // "not a folder", or one that takes no file
    }

  private:
    std::string m_path;
    bool m_made = false;
};

// Reads the picture: nothing of it is on disk yet, and a signal may end the program meanwhile.
PictureLoadResult LoadOne(const BatchPicture& picture) {
    if (!picture.failure.empty()) {
        return {std::nullopt, QString::fromStdString(picture.failure)};
    }
    PictureLoadResult loaded = LoadPictureFileAt(picture.input);
    if (!loaded.picture) {
        loaded.error = QString::fromStdString(picture.input + ": ") + loaded.error;
    }
    return loaded;
}

// Runs a picture that was read: from here on, files of its own go on disk.
PictureOutcome RunOne(const CliOptions& options, const BatchPicture& picture,
                      const QtPicture& source, unsigned threads, EngineProgress& progress) {
    // As for one picture: what cannot be written is found before the run.
    if (const auto problem = WriteTargetProblem(picture.output)) {
        return Failed(picture.output + ": " + *problem);
    }
    PictureSubfolder subfolder(picture.layers);
    if (const auto problem = subfolder.Make()) {
        return Failed(picture.layers + ": " + *problem);
    }
    PictureSubfolder mapFolder(picture.memberships);
    if (const auto problem = mapFolder.Make()) {
        return Failed(picture.memberships + ": " + *problem);
    }
    RunLayers layers(picture.layers);
    RunMaps maps(picture.memberships);
    PictureOutcome outcome;
    try {
        outcome.report =
            RunPicture(options, source, picture.output, threads, layers, maps, progress);
        outcome.state = PictureOutcome::State::Done;
    } catch (const RunCancelled&) {
        layers.RemoveWritten();
        maps.RemoveWritten();
        outcome.state = PictureOutcome::State::Cancelled;
    } catch (const std::bad_alloc&) {
        return Failed(picture.input + ": not enough memory for this run");
    } catch (const std::exception& error) {
        // A file's failure names the file; anything else is the picture's.
        const std::string what = error.what();
        const bool namesAFile =
            what.rfind(picture.output + ": ", 0) == 0 ||
            (!picture.layers.empty() && what.rfind(picture.layers + "/", 0) == 0) ||
            (!picture.memberships.empty() && what.rfind(picture.memberships + "/", 0) == 0);
        return Failed(namesAFile ? what : picture.input + ": " + what);
    }
    return outcome;
}

} // namespace

int RunBatch(const CliOptions& options) {
    const BatchPlan plan = PlanBatch(options);
    if (!plan.usageError.empty()) {
        return UsageError(plan.usageError);
    }
    // Whatever cannot be written is found now, before a long batch that would only fail later.
    if (const auto problem = FolderProblem(options.outputDir)) {
        return FileError(options.outputDir, *problem);
    }
    for (const std::string* folder : {&options.layers, &options.memberships}) {
        if (!folder->empty()) {
            if (const auto problem = FolderProblem(*folder)) {
                return FileError(*folder, *problem);
            }
        }
    }

    const std::vector<BatchPicture>& pictures = plan.pictures;
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t jobs = std::max<std::size_t>(
        1, std::min<std::size_t>(options.jobs == 0 ? cores : options.jobs, pictures.size()));
    // Several pictures at once share the cores between them; one picture alone takes what
    // --threads gives it. Either way its result is the same.
    const unsigned threads = jobs > 1 ? 1 : options.threads;

    // From here a signal is a cancel: the runs stop at their next check and take their layers
    // back; pictures not yet started are not started.
    DeferStopSignals();
    BatchMonitor monitor(options, pictures, isatty(STDERR_FILENO) == 1, jobs == 1);
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        PictureProgress progress(monitor);
        for (std::size_t i = next.fetch_add(1); i < pictures.size() && StopSignal() == 0;
             i = next.fetch_add(1)) {
            PictureOutcome outcome;
            bool ran = false;
            try {
                const PictureLoadResult loaded = LoadOne(pictures[i]);
                if (!loaded.picture) {
                    outcome = Failed(loaded.error.toStdString());
                } else if ((ran = monitor.BeginRun())) {
                    outcome = RunOne(options, pictures[i], *loaded.picture, threads, progress);
                } else {
                    outcome.state = PictureOutcome::State::Cancelled;
                }
            } catch (const std::bad_alloc&) {
                outcome = Failed(pictures[i].input + ": not enough memory for this run");
            } catch (const std::exception& error) {
                outcome = Failed(pictures[i].input + ": " + error.what());
            }
            monitor.Finish(i, std::move(outcome), ran);
        }
        monitor.WorkerEnded();
    };
    std::vector<std::thread> workers;
    for (std::size_t j = 0; j < jobs; ++j) {
        monitor.WorkerStarted();
        try {
            workers.emplace_back(work);
        } catch (const std::system_error&) {
            monitor.WorkerEnded(); // fewer jobs do the same work
            if (workers.empty()) {
                return FileError(std::string("cannot start a job: not enough resources"));
            }
            break;
        }
    }
    if (!monitor.Drive()) {
        // A signal, and a worker still reads its input: it has nothing on disk and would begin
        // no run, so the program ends without it.
        std::fflush(stdout);
        std::fputs(kInterruptedLine, stderr);
        std::fflush(stderr);
        std::_Exit(128 + StopSignal());
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
    if (const int signal = StopSignal(); signal != 0) {
        std::fputs(kInterruptedLine, stderr);
        return 128 + signal;
    }
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        return FileError(std::string("standard output: write failed"));
    }
    return monitor.AnyFailed() ? kExitFileError : 0;
}
