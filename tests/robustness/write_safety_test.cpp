// What the command-line tool writes, tried as an attacker or an unlucky user would: targets that
// are devices, FIFOs or sockets, layer names that are taken, files with their own mode and owner,
// signals in the middle of a run, a file-size limit, a full or read-only disk, and names that are
// not UTF-8. Each case checks the one message, the exit status and every file left behind.
// Device nodes, full and read-only disks are made on a private tmpfs in a mount namespace of the
// test's own child (skipped where it cannot be mounted).

#include "picture_fixtures.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// How a run of the tool ended. exitCode -1: killed by a signal, or still running at the deadline.
struct Finished {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

QByteArray ReadBytes(const std::string& path) {
    QFile file;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        if (fd >= 0) {
            ::close(fd);
        }
        return {};
    }
    return file.readAll();
}

bool WriteBytes(const std::string& path, const QByteArray& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        return false;
    }
    const bool whole = ::write(fd, bytes.constData(), static_cast<std::size_t>(bytes.size())) ==
                       static_cast<ssize_t>(bytes.size());
    return ::close(fd) == 0 && whole;
}

// The tool as a child process. Arguments go to it as raw bytes (QProcess would recode a name
// that is not UTF-8); `prepare` runs in the child just before the tool starts.
class CliProcess {
  public:
    CliProcess(const std::vector<std::string>& arguments, const std::string& folder,
               const std::function<void()>& prepare = {}, int input = -1)
        : m_logs(QDir::tempPath() + QStringLiteral("/clustrova-logs-XXXXXX")) {
        const std::string out =
            QFile::encodeName(m_logs.filePath(QStringLiteral("out"))).toStdString();
        const std::string err =
            QFile::encodeName(m_logs.filePath(QStringLiteral("err"))).toStdString();
        m_out = out;
        m_err = err;
        std::vector<std::string> all{CLUSTROVA_CLI_PATH};
        all.insert(all.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& word : all) {
            argv.push_back(word.data());
        }
        argv.push_back(nullptr);
        m_pid = ::fork();
        if (m_pid == 0) {
            const int inFd = input >= 0 ? input : ::open("/dev/null", O_RDONLY);
            const int outFd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int errFd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (inFd < 0 || outFd < 0 || errFd < 0 || ::dup2(inFd, 0) < 0 || ::dup2(outFd, 1) < 0 ||
                ::dup2(errFd, 2) < 0 || ::chdir(folder.c_str()) != 0) {
                ::_exit(126);
            }
            if (prepare) {
                prepare();
            }
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
    }

    pid_t Pid() const { return m_pid; }

    // Waits for the tool to end; past `seconds` it is killed and counts as hanging.
    Finished Wait(int seconds = 120) {
        const auto deadline = Clock::now() + std::chrono::seconds(seconds);
        int status = 0;
        for (;;) {
            const pid_t done = ::waitpid(m_pid, &status, WNOHANG);
            if (done == m_pid) {
                break;
            }
            if (done < 0) {
                return {};
            }
            if (Clock::now() > deadline) {
                ::kill(m_pid, SIGKILL);
                ::waitpid(m_pid, &status, 0);
                return {-1, ReadBytes(m_out), ReadBytes(m_err) + "(killed: still running)"};
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadBytes(m_out), ReadBytes(m_err)};
    }

  private:
    QTemporaryDir m_logs;
    std::string m_out;
    std::string m_err;
    pid_t m_pid = -1;
};

Finished RunCli(const std::vector<std::string>& arguments, const std::string& folder,
                const std::function<void()>& prepare = {}) {
    return CliProcess(arguments, folder, prepare).Wait();
}

// Every entry of `folder` by its bytes, sorted; hidden ones included.
std::vector<std::string> Entries(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") {
                names.push_back(name);
            }
        }
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// What an entry is, without following a link: type, device numbers, size, mode, owner.
std::string Fingerprint(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        return "missing";
    }
    return std::to_string(info.st_mode) + "/" + std::to_string(info.st_rdev) + "/" +
           std::to_string(info.st_size) + "/" + std::to_string(info.st_uid) + ":" +
           std::to_string(info.st_gid) + "/" + std::to_string(info.st_ino);
}

// A picture file (BMP, or PNG for an output so named) at `path` of `width` x `height` pixels.
bool IsPicture(const std::string& path, int width, int height) {
    const QImage image = QImage::fromData(ReadBytes(path));
    return image.width() == width && image.height() == height;
}

// Removes `path` and all below it; QTemporaryDir cannot, where a name is not UTF-8.
void RemoveTree(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        return;
    }
    if (S_ISDIR(info.st_mode)) {
        ::chmod(path.c_str(), 0700);
        for (const std::string& name : Entries(path)) {
            RemoveTree(path + "/" + name);
        }
        ::rmdir(path.c_str());
    } else {
        ::unlink(path.c_str());
    }
}

// `width` x `height` pixels, most of them different.
QByteArray TestBmp(int width, int height) {
    return Bmp24(MakePixels(width, height, [](int x, int y) {
        return Rgb{static_cast<std::uint8_t>(x * 20), static_cast<std::uint8_t>(y * 28),
                   static_cast<std::uint8_t>(x * y)};
    }));
}

// Runs `body` in a child process that has a tmpfs of its own mounted at `where` (`options` as
// mount(8) takes them after -o; `flags` such as MS_RDONLY), gone when the child ends. Gives
// what `body` returned (empty: all held), or nullopt when the tmpfs could not be mounted.
std::optional<QString> InPrivateTmpfs(const std::string& where, const char* options,
                                      unsigned long flags, const std::function<QString()>& body) {
    int channel[2];
    if (::pipe(channel) != 0) {
        return QStringLiteral("pipe failed");
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("clustrova-test", where.c_str(), "tmpfs", flags, options) != 0) {
            ::_exit(2);
        }
        const QByteArray result = body().toUtf8();
        const bool sent = ::write(channel[1], result.constData(),
                                  static_cast<std::size_t>(result.size())) == result.size();
        ::_exit(sent ? 0 : 1);
    }
    ::close(channel[1]);
    QByteArray result;
    char buffer[4096];
    for (ssize_t got; (got = ::read(channel[0], buffer, sizeof buffer)) > 0;) {
        result.append(buffer, got);
    }
    ::close(channel[0]);
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        return QStringLiteral("the child did not end normally");
    }
    if (WEXITSTATUS(status) == 2) {
        return std::nullopt;
    }
    return WEXITSTATUS(status) == 0 ? QString::fromUtf8(result)
                                    : QStringLiteral("the child could not report");
}

// Makes an entry of `kind` at `path`; false where this user may not.
bool MakeNode(const QString& kind, const std::string& path) {
    if (kind == QLatin1String("character device")) {
        return ::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0; // as /dev/null
    }
    if (kind == QLatin1String("block device")) {
        return ::mknod(path.c_str(), S_IFBLK | 0660, makedev(7, 0)) == 0; // as /dev/loop0
    }
    if (kind == QLatin1String("FIFO")) {
        return ::mkfifo(path.c_str(), 0644) == 0;
    }
    if (kind == QLatin1String("socket")) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (fd < 0 || path.size() >= sizeof address.sun_path) {
            return false;
        }
        std::copy(path.begin(), path.end(), address.sun_path);
        const bool bound =
            ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        ::close(fd);
        return bound;
    }
    if (kind == QLatin1String("link to a device")) {
        return MakeNode(QStringLiteral("character device"), path + ".target") &&
               ::symlink((path + ".target").c_str(), path.c_str()) == 0;
    }
    if (kind == QLatin1String("dangling link")) {
        return ::symlink("nowhere", path.c_str()) == 0;
    }
    if (kind == QLatin1String("folder")) {
        return ::mkdir(path.c_str(), 0755) == 0;
    }
    return WriteBytes(path, "the user's own file");
}

bool NeedsRoot(const QString& kind) { return kind.contains(QLatin1String("device")); }

// A fuzzy run that starts with a hard c-means pass over the whole picture (it writes its own
// three layers) and then never ends by itself: no pass limit to speak of, no distance low enough.
const std::vector<std::string> kEndlessRun{
    "--clusters",     "3",  "--init", "full-hcm", "--iterations", "2147483647",
    "--min-distance", "-1", "--seed", "9"};

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace

class WriteSafetyTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();
    void nonRegularTargetIsRefused_data();
    void nonRegularTargetIsRefused();
    void takenLayerNamesAreDrawnAgain();
    void oneRunNeverDrawsANameTwice_data();
    void oneRunNeverDrawsANameTwice();
    void replacedFileKeepsModeAndOwner_data();
    void replacedFileKeepsModeAndOwner();
    void signalCancelsTheRun_data();
    void signalCancelsTheRun();
    void signalStopsABatch_data();
    void signalStopsABatch();
    void signalEndsABatchWaitingForItsInput();
    void fileSizeLimitIsAWriteError_data();
    void fileSizeLimitIsAWriteError();
    void fullDiskGivesTheSystemsReason();
    void unwritableFolderIsFoundBeforeTheRun_data();
    void unwritableFolderIsFoundBeforeTheRun();
    void namesAreTheSystemsBytes_data();
    void namesAreTheSystemsBytes();

  private:
    std::unique_ptr<QTemporaryDir> m_folder;
    std::string m_base; // the folder's path as bytes
    std::string path(const std::string& name) const { return m_base + "/" + name; }
};

void WriteSafetyTest::init() {
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    m_base = QFile::encodeName(m_folder->path()).toStdString();
    QVERIFY(::chmod(m_base.c_str(), 0777) == 0);
    QVERIFY(WriteBytes(path("in.bmp"), TestBmp(12, 9)));
    QVERIFY(::mkdir(path("layers").c_str(), 0755) == 0);
}

void WriteSafetyTest::cleanup() {
    RemoveTree(m_base);
    m_folder.reset();
}

void WriteSafetyTest::nonRegularTargetIsRefused_data() {
    QTest::addColumn<QString>("kind");
    for (const char* kind : {"character device", "block device", "FIFO", "socket",
                             "link to a device", "dangling link"}) {
        QTest::newRow(kind) << QString::fromLatin1(kind);
    }
}

void WriteSafetyTest::nonRegularTargetIsRefused() {
    // --output onto the entry: refused before the run (no layer written), the entry untouched.
    QFETCH(QString, kind);
    const std::string disk = path("disk");
    QVERIFY(::mkdir(disk.c_str(), 0777) == 0);
    auto attempt = [&]() -> QString {
        const std::string target = disk + "/target.bmp";
        if (!MakeNode(kind, target)) {
            return QStringLiteral("cannot make the %1").arg(kind);
        }
        const std::string before = Fingerprint(target);
        const Finished run = RunCli(
            {"in.bmp", "--method", "hcm", "--seed", "1", "--layers", "layers", "--output", target},
            m_base);
        const QByteArray expected =
            QByteArray("error: ") + target.c_str() + ": is not a regular file\n";
        if (run.exitCode != 1 || run.err != expected || !run.out.isEmpty()) {
            return QStringLiteral("exit %1, stderr: %2").arg(run.exitCode).arg(run.err);
        }
        if (Fingerprint(target) != before) {
            return QStringLiteral("the %1 was changed").arg(kind);
        }
        if (!Entries(path("layers")).empty()) {
            return QStringLiteral("the run went ahead and wrote layers");
        }
        return QString();
    };
    std::optional<QString> result = InPrivateTmpfs(disk, "size=64k", 0, attempt);
    if (!result) {
        if (NeedsRoot(kind)) {
            QSKIP("device nodes need a private tmpfs, which needs root in a mount namespace");
        }
        result = attempt(); // FIFOs, sockets and links need no privilege
    }
    QVERIFY2(result->isEmpty(), qPrintable(*result));
}

void WriteSafetyTest::takenLayerNamesAreDrawnAgain() {
    // The names a fixed seed draws, learnt from a first run into an empty folder.
    const std::vector<std::string> run{"in.bmp", "--clusters", "4", "--seed", "11", "--layers"};
    const Finished first = RunCli(run + std::vector<std::string>{"layers"}, m_base);
    QCOMPARE(first.exitCode, 0);
    const std::vector<std::string> drawn = Entries(path("layers"));
    QCOMPARE(drawn.size(), std::size_t{4});

    // A second folder holds an entry of every kind at those names; a run with the same seed
    // leaves them all as they were and writes its four layers under other names.
    const std::string taken = path("taken");
    QVERIFY(::mkdir(taken.c_str(), 0755) == 0);
    const QStringList kinds{"file", "FIFO", "folder", "dangling link"};
    std::vector<std::string> before;
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        QVERIFY(MakeNode(kinds[static_cast<int>(i)], taken + "/" + drawn[i]));
        before.push_back(Fingerprint(taken + "/" + drawn[i]));
    }
    const Finished second = RunCli(run + std::vector<std::string>{"taken"}, m_base);
    QCOMPARE(second.exitCode, 0);
    QCOMPARE(second.err, QByteArray());
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        QCOMPARE(Fingerprint(taken + "/" + drawn[i]), before[i]);
    }
    QCOMPARE(ReadBytes(taken + "/" + drawn[0]), QByteArray("the user's own file"));
    const std::vector<std::string> after = Entries(taken);
    QCOMPARE(after.size(), std::size_t{8});
    for (const std::string& name : after) {
        if (std::find(drawn.begin(), drawn.end(), name) == drawn.end()) {
            QVERIFY2(IsPicture(taken + "/" + name, 12, 9), name.c_str());
        }
    }

    // And a third run into the first folder adds four more: an earlier run's layers stay.
    const Finished third = RunCli(run + std::vector<std::string>{"layers"}, m_base);
    QCOMPARE(third.exitCode, 0);
    QCOMPARE(Entries(path("layers")).size(), std::size_t{8});
}

void WriteSafetyTest::oneRunNeverDrawsANameTwice_data() {
    // With these seeds two of the 255 names a hard c-means run draws are the same number.
    QTest::addColumn<QString>("seed");
    for (const char* seed : {"67", "194", "233"}) {
        QTest::newRow(seed) << QString::fromLatin1(seed);
    }
}

void WriteSafetyTest::oneRunNeverDrawsANameTwice() {
    QFETCH(QString, seed);
    // 16 x 16 pixels, each of the 256 a colour of its own.
    const std::vector<Rgb> palette = FixturePalette(256);
    QVERIFY(WriteBytes(path("colours.bmp"), Bmp24(MakePixels(16, 16, [&](int x, int y) {
                           return palette[y * 16 + x];
                       }))));
    const Finished run =
        RunCli({"colours.bmp", "--method", "hcm", "--clusters", "255", "--iterations", "1",
                "--seed", seed.toStdString(), "--layers", "layers"},
               m_base);
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(Entries(path("layers")).size(), std::size_t{255});
}

void WriteSafetyTest::replacedFileKeepsModeAndOwner_data() {
    QTest::addColumn<uint>("mode");
    QTest::addColumn<bool>("otherOwner"); // owned by nobody:nogroup (65534), root only
    QTest::newRow("0644") << 0644u << false;
    QTest::newRow("0640") << 0640u << false;
    QTest::newRow("0600") << 0600u << false;
    QTest::newRow("0444") << 0444u << false;
    QTest::newRow("0400") << 0400u << false;
    QTest::newRow("setuid 4755") << 04755u << false;
    QTest::newRow("setgid 2755") << 02755u << false;
    QTest::newRow("another user's 0664") << 0664u << true;
    QTest::newRow("another user's setuid 4755") << 04755u << true;
}

void WriteSafetyTest::replacedFileKeepsModeAndOwner() {
    QFETCH(uint, mode);
    QFETCH(bool, otherOwner);
    const bool root = ::geteuid() == 0;
    if ((otherOwner || (mode & 0200) == 0) && !root) {
        QSKIP("only root may replace another user's or a read-only file");
    }
    const std::string target = path("out.bmp");
    QVERIFY(WriteBytes(target, "the user's earlier result"));
    if (otherOwner) {
        QVERIFY(::chown(target.c_str(), 65534, 65534) == 0);
    }
    QVERIFY(::chmod(target.c_str(), mode) == 0);
    struct stat before {};
    QVERIFY(::stat(target.c_str(), &before) == 0);

    const Finished run =
        RunCli({"in.bmp", "--method", "hcm", "--seed", "1", "--output", "out.bmp"}, m_base);
    QCOMPARE(run.exitCode, 0);
    QVERIFY(IsPicture(target, 12, 9));
    struct stat after {};
    QVERIFY(::stat(target.c_str(), &after) == 0);
    QCOMPARE(after.st_mode & 07777, before.st_mode & 07777);
    QCOMPARE(after.st_uid, before.st_uid);
    QCOMPARE(after.st_gid, before.st_gid);
    QCOMPARE(Entries(m_base), (std::vector<std::string>{"in.bmp", "layers", "out.bmp"}));
}

void WriteSafetyTest::signalCancelsTheRun_data() {
    QTest::addColumn<int>("signal");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<bool>("whileReading"); // sent while the input is still being read
    QTest::newRow("SIGINT after three layers") << int(SIGINT) << 130 << false;
    QTest::newRow("SIGTERM after three layers") << int(SIGTERM) << 143 << false;
    QTest::newRow("SIGINT while reading the input") << int(SIGINT) << 130 << true;
    QTest::newRow("SIGTERM while reading the input") << int(SIGTERM) << 143 << true;
}

void WriteSafetyTest::signalCancelsTheRun() {
    QFETCH(int, signal);
    QFETCH(int, exitCode);
    QFETCH(bool, whileReading);
    QVERIFY(WriteBytes(path("out.bmp"), "the user's earlier result"));
    const std::string layers = path("layers");
    Finished run;
    if (whileReading) {
        // The input is a pipe that stays open and empty: the tool waits in its read.
        int channel[2];
        QVERIFY(::pipe2(channel, O_CLOEXEC) == 0);
        CliProcess cli({"/dev/stdin", "--layers", "layers", "--output", "out.bmp"}, m_base, {},
                       channel[0]);
        ::close(channel[0]);
        // Waits until the tool has the pipe open a second time: it is reading it.
        const std::string fds = "/proc/" + std::to_string(cli.Pid()) + "/fd";
        const auto deadline = Clock::now() + std::chrono::seconds(60);
        bool reading = false;
        while (!reading && Clock::now() < deadline) {
            char stdinLink[256] = {};
            ::readlink((fds + "/0").c_str(), stdinLink, sizeof stdinLink - 1);
            for (const std::string& fd : Entries(fds)) {
                char link[256] = {};
                if (fd != "0" && ::readlink((fds + "/" + fd).c_str(), link, sizeof link - 1) > 0 &&
                    std::string(link) == stdinLink && std::string(link).rfind("pipe:", 0) == 0) {
                    reading = true;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        QVERIFY(reading);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        QVERIFY(::kill(cli.Pid(), signal) == 0);
        run = cli.Wait(60);
        ::close(channel[1]);
    } else {
        CliProcess cli(
            std::vector<std::string>{"in.bmp", "--layers", "layers", "--output", "out.bmp"} +
                kEndlessRun,
            m_base);
        // The hard c-means start has written its three layers; the fuzzy passes go on and on.
        const auto deadline = Clock::now() + std::chrono::seconds(60);
        while (Entries(layers).size() < 3 && Clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        QCOMPARE(Entries(layers).size(), std::size_t{3});
        QVERIFY(::kill(cli.Pid(), signal) == 0);
        run = cli.Wait(60);
    }
    QCOMPARE(run.exitCode, exitCode);
    QCOMPARE(run.err, QByteArray("interrupted\n"));
    QCOMPARE(run.out, QByteArray());
    // Every layer it wrote is gone, and nothing else was written.
    QCOMPARE(Entries(layers), std::vector<std::string>());
    QCOMPARE(Entries(m_base), (std::vector<std::string>{"in.bmp", "layers", "out.bmp"}));
    QCOMPARE(ReadBytes(path("out.bmp")), QByteArray("the user's earlier result"));
}

void WriteSafetyTest::signalStopsABatch_data() {
    QTest::addColumn<int>("signal");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<int>("jobs");
    QTest::newRow("SIGINT, two jobs") << int(SIGINT) << 130 << 2;
    QTest::newRow("SIGTERM, two jobs") << int(SIGTERM) << 143 << 2;
    QTest::newRow("SIGINT, one job") << int(SIGINT) << 130 << 1;
}

void WriteSafetyTest::signalStopsABatch() {
    // Every run going on stops and takes back its layers and the folder made for them; a folder
    // that was there stays with what it held; pictures not started are not started.
    QFETCH(int, signal);
    QFETCH(int, exitCode);
    QFETCH(int, jobs);
    QVERIFY(WriteBytes(path("b.bmp"), TestBmp(10, 8)));
    QVERIFY(::mkdir(path("out").c_str(), 0755) == 0);
    QVERIFY(::mkdir(path("layers/b").c_str(), 0755) == 0);
    QVERIFY(WriteBytes(path("layers/b/keep.txt"), "the user's"));
    CliProcess cli(std::vector<std::string>{"in.bmp", "b.bmp", "--output-dir", "out", "--layers",
                                            "layers", "--jobs", std::to_string(jobs)} +
                       kEndlessRun,
                   m_base);
    // Each running picture's hard c-means start has written its three layers.
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    const auto started = [&] {
        return Entries(path("layers/in")).size() == 3 &&
               (jobs == 1 || Entries(path("layers/b")).size() == 4);
    };
    while (!started() && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    QVERIFY(started());
    QVERIFY(::kill(cli.Pid(), signal) == 0);
    const Finished run = cli.Wait(60);
    QCOMPARE(run.exitCode, exitCode);
    QCOMPARE(run.err, QByteArray("interrupted\n"));
    QCOMPARE(run.out, QByteArray());
    QCOMPARE(Entries(path("layers")), std::vector<std::string>{"b"});
    QCOMPARE(Entries(path("layers/b")), std::vector<std::string>{"keep.txt"});
    QCOMPARE(ReadBytes(path("layers/b/keep.txt")), QByteArray("the user's"));
    QCOMPARE(Entries(path("out")), std::vector<std::string>());
    QCOMPARE(Entries(m_base), (std::vector<std::string>{"b.bmp", "in.bmp", "layers", "out"}));
}

void WriteSafetyTest::signalEndsABatchWaitingForItsInput() {
    // The second input is a FIFO whose writer never writes: the batch waits in its read, which
    // a signal must end all the same. The first picture is done and stays.
    QVERIFY(::mkdir(path("out").c_str(), 0755) == 0);
    QVERIFY(::mkfifo(path("slow.bmp").c_str(), 0600) == 0);
    const int writer = ::open(path("slow.bmp").c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    QVERIFY(writer >= 0);
    CliProcess cli({"in.bmp", "slow.bmp", "--output-dir", "out", "--layers", "layers", "--jobs",
                    "1", "--method", "hcm", "--seed", "1"},
                   m_base);
    // Waits until the tool has the FIFO open for reading (the child holds this test's end,
    // open for reading and writing, only until it becomes the tool): it is reading it.
    const std::string proc = "/proc/" + std::to_string(cli.Pid());
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    bool reading = false;
    while (!reading && Clock::now() < deadline) {
        for (const std::string& fd : Entries(proc + "/fd")) {
            char link[4096] = {};
            const QByteArray info = ReadBytes(proc + "/fdinfo/" + fd);
            const qsizetype flags = info.indexOf("flags:");
            if (::readlink((proc + "/fd/" + fd).c_str(), link, sizeof link - 1) > 0 &&
                std::string(link) == path("slow.bmp") && flags >= 0 &&
                (info.mid(flags + 6).trimmed().split('\n')[0].toInt(nullptr, 8) & O_ACCMODE) ==
                    O_RDONLY) {
                reading = true;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    QVERIFY(reading);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    QVERIFY(::kill(cli.Pid(), SIGINT) == 0);
    const Finished run = cli.Wait(60);
    ::close(writer);
    QCOMPARE(run.exitCode, 130);
    QCOMPARE(run.err, QByteArray("interrupted\n"));
    QVERIFY2(run.out.startsWith("in.bmp:\n  hcm: 12 x 9 pixels"), run.out.constData());
    QCOMPARE(Entries(path("out")), std::vector<std::string>{"in.png"});
    QCOMPARE(Entries(path("layers")), std::vector<std::string>{"in"});
    QCOMPARE(Entries(path("layers/in")).size(), std::size_t{2});
}

void WriteSafetyTest::fileSizeLimitIsAWriteError_data() {
    QTest::addColumn<bool>("layers"); // the limit is met by a layer, not by --output
    QTest::newRow("--output") << false;
    QTest::newRow("a layer") << true;
}

void WriteSafetyTest::fileSizeLimitIsAWriteError() {
    // ulimit -f: a file may not grow past 8 KiB; each file here takes 30 KiB.
    QFETCH(bool, layers);
    QVERIFY(WriteBytes(path("big.bmp"), TestBmp(100, 100)));
    QVERIFY(WriteBytes(path("out.bmp"), "the user's earlier result"));
    const std::vector<std::string> before = Entries(m_base);
    std::vector<std::string> arguments{"big.bmp", "--method", "hcm", "--seed", "1"};
    arguments = arguments + (layers ? std::vector<std::string>{"--layers", "layers"}
                                    : std::vector<std::string>{"--output", "out.bmp"});
    const Finished run = RunCli(arguments, m_base, [] {
        const rlimit limit{8192, 8192};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    QCOMPARE(run.exitCode, 1);
    const QByteArray start = layers ? QByteArray("error: layers/") : QByteArray("error: out.bmp: ");
    QVERIFY2(run.err.startsWith(start) && run.err.endsWith(": File too large\n"),
             run.err.constData());
    QCOMPARE(run.err.count('\n'), 1);
    QCOMPARE(Entries(m_base), before);
    QCOMPARE(Entries(path("layers")), std::vector<std::string>());
    QCOMPARE(ReadBytes(path("out.bmp")), QByteArray("the user's earlier result"));
}

void WriteSafetyTest::fullDiskGivesTheSystemsReason() {
    // A disk of 16 KiB and an output of 30 KiB: the write fails with the system's own reason.
    QVERIFY(WriteBytes(path("big.bmp"), TestBmp(100, 100)));
    const std::string disk = path("disk");
    QVERIFY(::mkdir(disk.c_str(), 0777) == 0);
    const std::optional<QString> result = InPrivateTmpfs(disk, "size=16k", 0, [&]() -> QString {
        const Finished run = RunCli(
            {"big.bmp", "--method", "hcm", "--seed", "1", "--output", "disk/out.bmp"}, m_base);
        if (run.exitCode != 1 ||
            run.err != QByteArray("error: disk/out.bmp: No space left on device\n")) {
            return QStringLiteral("exit %1, stderr: %2").arg(run.exitCode).arg(run.err);
        }
        if (!Entries(disk).empty()) {
            return QStringLiteral("the full disk kept a file");
        }
        return QString();
    });
    if (!result) {
        QSKIP("mounting a small file system needs root in a mount namespace of its own");
    }
    QVERIFY2(result->isEmpty(), qPrintable(*result));
}

void WriteSafetyTest::unwritableFolderIsFoundBeforeTheRun_data() {
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("target"); // relative to the test folder
    QTest::newRow("--output") << "--output"
                              << "locked/out.bmp";
    QTest::newRow("--layers") << "--layers"
                              << "locked";
}

void WriteSafetyTest::unwritableFolderIsFoundBeforeTheRun() {
    // The run would never end by itself, so a check made only after it would hang here.
    QFETCH(QString, option);
    QFETCH(QString, target);
    const std::string locked = path("locked");
    QVERIFY(::mkdir(locked.c_str(), 0777) == 0);
    const std::vector<std::string> arguments =
        std::vector<std::string>{"in.bmp", option.toStdString(), target.toStdString()} +
        kEndlessRun;
    auto attempt = [&](const QString& reason) -> QString {
        const Finished run = RunCli(arguments, m_base);
        const QByteArray start = "error: " + target.toUtf8() + ": ";
        if (run.exitCode != 1 || !run.err.startsWith(start) ||
            !run.err.endsWith(": " + reason.toUtf8() + "\n") || run.err.count('\n') != 1) {
            return QStringLiteral("exit %1, stderr: %2").arg(run.exitCode).arg(run.err);
        }
        if (!Entries(locked).empty()) {
            return QStringLiteral("a file was left in the folder");
        }
        return QString();
    };
    const std::optional<QString> result = InPrivateTmpfs(locked, "size=64k", MS_RDONLY, [&] {
        return attempt(QStringLiteral("Read-only file system"));
    });
    if (result) {
        QVERIFY2(result->isEmpty(), qPrintable(*result));
        return;
    }
    if (::geteuid() == 0) {
        QSKIP("a read-only file system needs a mount namespace; root writes anywhere else");
    }
    QVERIFY(::chmod(locked.c_str(), 0555) == 0);
    const QString plain = attempt(QStringLiteral("Permission denied"));
    QVERIFY2(plain.isEmpty(), qPrintable(plain));
}

void WriteSafetyTest::namesAreTheSystemsBytes_data() {
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<QByteArray>("layers");
    QTest::newRow("0xFF in the input")
        << QByteArray("in\xff.bmp") << QByteArray("out.bmp") << QByteArray("layers");
    QTest::newRow("Latin-1 output")
        << QByteArray("in.bmp") << QByteArray("r\xe9sultat.bmp") << QByteArray("layers");
    QTest::newRow("cut UTF-8 layers")
        << QByteArray("in.bmp") << QByteArray("out.bmp") << QByteArray("lay\xe4\xb8");
    QTest::newRow("all three") << QByteArray("\xfe\xff.bmp") << QByteArray("\x80.png")
                               << QByteArray("\xc0\xaf");
}

void WriteSafetyTest::namesAreTheSystemsBytes() {
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, output);
    QFETCH(QByteArray, layers);
    if (input != "in.bmp") {
        QVERIFY(::rename(path("in.bmp").c_str(), path(input.toStdString()).c_str()) == 0);
    }
    if (layers != "layers") {
        QVERIFY(::rename(path("layers").c_str(), path(layers.toStdString()).c_str()) == 0);
    }
    const Finished run = RunCli({input.toStdString(), "--clusters", "3", "--seed", "4", "--output",
                                 output.toStdString(), "--layers", layers.toStdString()},
                                m_base);
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.err, QByteArray());
    std::vector<std::string> expected{input.toStdString(), layers.toStdString(),
                                      output.toStdString()};
    std::sort(expected.begin(), expected.end());
    QCOMPARE(Entries(m_base), expected);
    QVERIFY(IsPicture(path(output.toStdString()), 12, 9));
    const std::vector<std::string> written = Entries(path(layers.toStdString()));
    QCOMPARE(written.size(), std::size_t{3});
    for (const std::string& name : written) {
        QVERIFY(IsPicture(path(layers.toStdString()) + "/" + name, 12, 9));
    }

    // A missing file of such a name is missing, not another file.
    const Finished missing =
        RunCli({input.toStdString() + ".gone", "--output", output.toStdString()}, m_base);
    QCOMPARE(missing.exitCode, 1);
    QVERIFY2(missing.err.startsWith("error: ") &&
                 missing.err.endsWith(": No such file or directory\n"),
             missing.err.constData());
    QCOMPARE(missing.err.count('\n'), 1);
}

QTEST_GUILESS_MAIN(WriteSafetyTest)
#include "write_safety_test.moc"
