#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>

// Files named by the bytes the system gives and takes. A name on the command line or in a
// folder need not be valid UTF-8, and a QString replaces such bytes, naming another file; so
// these take the path as bytes and call the system directly. Messages name the path as given.

// A QString path as the system's bytes (the window's paths, which came from Qt).
std::string NativePath(const QString& path);

// The system's own text for an error number, such as "No space left on device".
std::string SystemReason(int error);

// What may happen to an entry that already has the target's name.
enum class ExistingEntry {
    Replace, // a regular file (or a link to one) is replaced; anything else is refused
    Keep,    // nothing is replaced: the write fails with "File exists"
};

// Asked right before a complete file is put in place: true gives the write up, and
// RunCancelled is thrown with nothing changed.
using StopRequested = std::function<bool()>;

// Writes `bytes` to `path` as one step: they go to a temporary file in the same folder, which
// is put in place under `path` only once complete and on disk. A replaced file keeps its
// permission bits and, where the process may, its owner and group (set-user and set-group bits
// drop with an owner or group that cannot be kept); a link is followed to the file it names.
// An existing entry that is not a regular file ("is not a regular file", "is a folder") or not
// writable is refused. On failure the entry at `path` is as it was, no temporary file is left,
// and std::runtime_error says "<path>: <reason>", in the system's words where it gave some.
void WriteFileAtomically(const std::string& path, const QByteArray& bytes,
                         ExistingEntry existing = ExistingEntry::Replace,
                         const StopRequested& stop = {});

// The same, the bytes coming in pieces: `produce` passes each piece, in order, to the sink it is
// given, so a large file need not be held whole in memory. What `produce` throws ends the write
// as a failure does, and passes on.
using ByteSink = std::function<void(const char* data, std::size_t size)>;
using ByteSource = std::function<void(const ByteSink& write)>;
void WriteFileAtomically(const std::string& path, const ByteSource& produce,
                         ExistingEntry existing = ExistingEntry::Replace,
                         const StopRequested& stop = {});

// One file written as one step, for a writer that keeps several open at once: its bytes go to a
// temporary file in the target's folder, which takes the name only at Place. Each step throws
// std::runtime_error "<path>: <reason>", as WriteFileAtomically's do; destroyed before Place,
// the temporary file is removed and the entry at `path` is as it was.
class AtomicFileWriter {
  public:
    // Checks the entry at `path` as WriteFileAtomically does and makes the temporary file.
    explicit AtomicFileWriter(const std::string& path,
                              ExistingEntry existing = ExistingEntry::Replace);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    void Write(const char* data, std::size_t size);
    // The file is complete: the replaced file's mode and owner, on disk, closed.
    void Finish();
    // Puts the finished file in place.
    void Place();

  private:
    struct State;
    std::unique_ptr<State> m_state;
};

// Why a file could not be written at `path`, found before any work: "<folder>: no such
// folder", "<folder>: not a folder", "<folder>: <reason>" when the folder takes no new file
// (a temporary file is made there and removed again), or for an existing entry "is a folder",
// "is not a regular file" or the system's reason it is not writable. nullopt: none of these.
std::optional<std::string> WriteTargetProblem(const std::string& path);

// Why `folder` cannot take new files: "no such folder", "not a folder" or the system's reason
// a temporary file could not be made there. nullopt when it can.
std::optional<std::string> FolderProblem(const std::string& folder);

// True when the folder holds an entry of that name, of any kind (a link to nowhere included).
bool EntryExists(const std::string& path);

// Removes the file; false when it could not.
bool RemoveFile(const std::string& path);
