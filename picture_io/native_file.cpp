#include "native_file.h"

#include "engine_context.h"

#include <QFile>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <pthread.h>
#include <random>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* const kNotRegular = "is not a regular file";
const char* const kIsFolder = "is a folder";

std::runtime_error Failure(const std::string& path, const std::string& reason) {
    return std::runtime_error(path + ": " + reason);
}

struct PathParts {
    std::string folder; // "." for a bare name
    std::string name;
};

PathParts Split(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return {".", path};
    }
    if (slash == 0) {
        return {"/", path.substr(1)};
    }
    return {path.substr(0, slash), path.substr(slash + 1)};
}

std::string Absolute(const std::string& folder) {
    if (!folder.empty() && folder.front() == '/') {
        return folder;
    }
    std::unique_ptr<char, decltype(&std::free)> cwd(::getcwd(nullptr, 0), &std::free);
    if (!cwd) {
        return folder;
    }
    return folder == "." ? std::string(cwd.get()) : std::string(cwd.get()) + "/" + folder;
}

// The file a link names, all links resolved; empty (errno set) when it cannot be resolved.
std::string Resolved(const std::string& path) {
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                         &std::free);
    return resolved ? std::string(resolved.get()) : std::string();
}

// A new, empty file of a random hidden name in `folder`, open for writing; -1 with errno set
// when the folder takes none. Created 0666 less the umask, as any new file.
int CreateTemporary(const std::string& folder, std::string& path) {
    static thread_local std::mt19937_64 engine{std::random_device{}()};
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        path = folder + "/.clustrova-";
        for (int i = 0; i < 10; ++i) {
            path += kLetters[engine() % (sizeof kLetters - 1)];
        }
        const int fd =
            ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    return -1;
}

// The temporary file of one write: closed and removed unless it was put in place.
class Temporary {
  public:
    Temporary(int fd, std::string path) : m_fd(fd), m_path(std::move(path)) {}
    Temporary(const Temporary&) = delete;
    Temporary& operator=(const Temporary&) = delete;
    ~Temporary() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
        if (!m_placed) {
            ::unlink(m_path.c_str());
        }
    }
    int Fd() const { return m_fd; }
    const std::string& Path() const { return m_path; }
    // Closes the file; false with errno set when the system reports a late write error.
    bool Close() {
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0 || errno == EINTR;
    }
    void Placed() { m_placed = true; }

  private:
    int m_fd;
    std::string m_path;
    bool m_placed = false;
};

// False with errno set when not every byte went out: a full disk (ENOSPC), a file-size limit
// (EFBIG, with SIGXFSZ ignored), an input/output error.
bool WriteAll(int fd, const char* data, std::size_t size) {
    std::size_t left = size;
    while (left > 0) {
        const ssize_t written =
            ::write(fd, data, std::min<std::size_t>(left, std::size_t{1} << 30));
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        if (written == 0) {
            errno = EIO;
            return false;
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}

// Gives the new file the replaced file's permission bits and, where the process may, its owner
// and group. A set-user or set-group bit is kept only with the owner or group it belonged to,
// so that replacing never hands a set-id program to another user.
void KeepModeAndOwner(int fd, const struct stat& old) {
    struct stat now {};
    if (::fstat(fd, &now) != 0) {
        return;
    }
    bool ownerKept = now.st_uid == old.st_uid;
    bool groupKept = now.st_gid == old.st_gid;
    if (!ownerKept || !groupKept) {
        if (::fchown(fd, old.st_uid, old.st_gid) == 0) {
            ownerKept = groupKept = true;
        } else if (!groupKept && ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) == 0) {
            groupKept = true;
        }
    }
    mode_t mode = old.st_mode & 07777;
    if (!ownerKept) {
        mode &= ~static_cast<mode_t>(S_ISUID);
    }
    if (!groupKept) {
        mode &= ~static_cast<mode_t>(S_ISGID);
    }
    (void)::fchmod(fd, mode); // a file system without modes keeps its own
}

// Puts `temp` in place as `target` unless an entry of that name exists (errno EEXIST then).
bool PlaceWithoutReplacing(const std::string& temp, const std::string& target) {
    if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) {
        return false;
    }
    // A file system that cannot rename without replacing: a hard link never replaces either.
    if (::link(temp.c_str(), target.c_str()) == 0) {
        ::unlink(temp.c_str());
        return true;
    }
    if (errno == EEXIST) {
        return false;
    }
    // Neither is offered: look first, then rename.
    if (EntryExists(target)) {
        errno = EEXIST;
        return false;
    }
    return ::rename(temp.c_str(), target.c_str()) == 0;
}

// Holds back the signals that end a program (their default action) for a few system calls, so
// that a file made only to be removed again is never left behind.
class HoldStopSignals {
  public:
    HoldStopSignals() {
        sigset_t held;
        sigemptyset(&held);
        for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
            sigaddset(&held, signal);
        }
        pthread_sigmask(SIG_BLOCK, &held, &m_before);
    }
    ~HoldStopSignals() { pthread_sigmask(SIG_SETMASK, &m_before, nullptr); }
    HoldStopSignals(const HoldStopSignals&) = delete;
    HoldStopSignals& operator=(const HoldStopSignals&) = delete;

  private:
    sigset_t m_before;
};

} // namespace

std::string NativePath(const QString& path) { return QFile::encodeName(path).toStdString(); }

std::string SystemReason(int error) {
    char buffer[256];
    return ::strerror_r(error, buffer, sizeof buffer); // the GNU form: returns the text
}

struct AtomicFileWriter::State {
    std::string path;   // as given, for messages
    std::string target; // the file a link names, or the path
    struct stat old {};
    bool replacing = false;
    ExistingEntry existing = ExistingEntry::Replace;
    std::optional<Temporary> temp;
};

AtomicFileWriter::AtomicFileWriter(const std::string& path, ExistingEntry existing)
    : m_state(std::make_unique<State>()) {
    State& state = *m_state;
    state.path = path;
    state.target = path;
    state.existing = existing;
    struct stat entry {};
    if (::lstat(path.c_str(), &entry) == 0) {
        if (existing == ExistingEntry::Keep) {
            throw Failure(path, SystemReason(EEXIST));
        }
        state.old = entry;
        if (S_ISLNK(entry.st_mode)) {
            if (::stat(path.c_str(), &state.old) != 0) {
                throw Failure(path, errno == ENOENT ? kNotRegular : SystemReason(errno));
            }
            state.target = Resolved(path);
            if (state.target.empty()) {
                throw Failure(path, SystemReason(errno));
            }
        }
        if (S_ISDIR(state.old.st_mode)) {
            throw Failure(path, kIsFolder);
        }
        if (!S_ISREG(state.old.st_mode)) {
            throw Failure(path, kNotRegular);
        }
        if (::faccessat(AT_FDCWD, state.target.c_str(), W_OK, AT_EACCESS) != 0) {
            throw Failure(path, SystemReason(errno));
        }
        state.replacing = true;
    } else if (errno != ENOENT) {
        throw Failure(path, SystemReason(errno));
    }

    std::string tempPath;
    const int fd = CreateTemporary(Split(state.target).folder, tempPath);
    if (fd < 0) {
        throw Failure(path, SystemReason(errno));
    }
    state.temp.emplace(fd, tempPath);
}

AtomicFileWriter::~AtomicFileWriter() = default;

void AtomicFileWriter::Write(const char* data, std::size_t size) {
    if (!WriteAll(m_state->temp->Fd(), data, size)) {
        throw Failure(m_state->path, SystemReason(errno));
    }
}

void AtomicFileWriter::Finish() {
    State& state = *m_state;
    if (state.replacing) {
        KeepModeAndOwner(state.temp->Fd(), state.old);
    }
    // On disk before it takes the name, so that the name never shows a file cut short.
    if (::fdatasync(state.temp->Fd()) != 0 && errno != EINVAL) {
        throw Failure(state.path, SystemReason(errno));
    }
    if (!state.temp->Close()) {
        throw Failure(state.path, SystemReason(errno));
    }
}

void AtomicFileWriter::Place() {
    State& state = *m_state;
    const bool placed = state.existing == ExistingEntry::Keep
                            ? PlaceWithoutReplacing(state.temp->Path(), state.target)
                            : ::rename(state.temp->Path().c_str(), state.target.c_str()) == 0;
    if (!placed) {
        throw Failure(state.path, SystemReason(errno));
    }
    state.temp->Placed();
}

void WriteFileAtomically(const std::string& path, const QByteArray& bytes, ExistingEntry existing,
                         const StopRequested& stop) {
    WriteFileAtomically(
        path,
        [&bytes](const ByteSink& write) {
            write(bytes.constData(), static_cast<std::size_t>(bytes.size()));
        },
        existing, stop);
}

void WriteFileAtomically(const std::string& path, const ByteSource& produce, ExistingEntry existing,
                         const StopRequested& stop) {
    AtomicFileWriter file(path, existing);
    produce([&file](const char* data, std::size_t size) { file.Write(data, size); });
    file.Finish();
    if (stop && stop()) {
        throw RunCancelled();
    }
    file.Place();
}

std::optional<std::string> WriteTargetProblem(const std::string& path) {
    std::string folder = Split(path).folder;
    struct stat entry {};
    if (::lstat(path.c_str(), &entry) == 0) {
        struct stat info = entry;
        if (S_ISLNK(entry.st_mode)) {
            if (::stat(path.c_str(), &info) != 0) {
                return errno == ENOENT ? kNotRegular : SystemReason(errno);
            }
            const std::string target = Resolved(path);
            if (target.empty()) {
                return SystemReason(errno);
            }
            folder = Split(target).folder;
        }
        if (S_ISDIR(info.st_mode)) {
            return kIsFolder;
        }
        if (!S_ISREG(info.st_mode)) {
            return kNotRegular;
        }
        if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) {
            return SystemReason(errno);
        }
    } else if (errno != ENOENT && errno != ENOTDIR) {
        return SystemReason(errno);
    }
    if (const std::optional<std::string> problem = FolderProblem(folder)) {
        return Absolute(folder) + ": " + *problem;
    }
    return std::nullopt;
}

std::optional<std::string> FolderProblem(const std::string& folder) {
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0) {
        if (errno == ENOENT) {
            return "no such folder";
        }
        return errno == ENOTDIR ? "not a folder" : SystemReason(errno);
    }
    if (!S_ISDIR(info.st_mode)) {
        return "not a folder";
    }
    const HoldStopSignals held;
    std::string probe;
    const int fd = CreateTemporary(folder, probe);
    if (fd < 0) {
        return SystemReason(errno);
    }
    ::close(fd);
    ::unlink(probe.c_str());
    return std::nullopt;
}

bool EntryExists(const std::string& path) {
    struct stat entry {};
    return ::lstat(path.c_str(), &entry) == 0;
}

bool RemoveFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }
