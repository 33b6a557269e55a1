#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ml {

// The platform's file facility: the persistent data folder, bounded whole-file reads,
// crash-safe writes, setting files aside and a lock that keeps a folder to one process.
// Writes replace a file the crash-safe way, so that after a power cut or a kill the file holds
// either its old or its new content, never a mix.
class Files {
public:
    // The folder where the app keeps its save files, without a trailing slash: the
    // preference path of the platform for the app's identity (on Linux under XDG_DATA_HOME,
    // else ~/.local/share). The configured data-folder environment variable overrides it
    // (tests use a temporary folder); the folder is created when missing.
    static std::string PersistentDataPath();

    static bool Exists(const std::string& path);

    // Why a read gave bytes or not. Only regular files are read: a folder, a device, a pipe
    // or a link to one of them is NotRegular, and a file longer than the caller's cap is
    // TooLarge without its bytes being read.
    enum class ReadStatus { Ok, Missing, NotRegular, TooLarge, Failed };
    struct ReadResult {
        ReadStatus status = ReadStatus::Failed;
        std::string bytes;  // the whole file when status is Ok
    };
    static ReadResult Read(const std::string& path, size_t maxBytes);
    // The whole regular file as bytes, or nothing for every status but Ok.
    static std::optional<std::string> ReadAll(const std::string& path, size_t maxBytes);

    // Replaces the file at `path` with `bytes`: writes a temporary file of its own beside it
    // (a fresh name per write, so two writers never share one), flushes it to disk, renames
    // it over the old file and flushes the folder. Returns false, with a warning in the log,
    // when any step fails; the old file is then still in place.
    static bool WriteAtomic(const std::string& path, std::string_view bytes);

    // Renames `path` to a name beside it that says when and why it was set aside
    // ("<path>.<reason>-YYYYMMDD-HHMMSS", with a counter when that exists), never replacing
    // another file. Returns the new path, or nothing (with a warning) when it cannot.
    static std::optional<std::string> MoveAside(const std::string& path, const std::string& reason);

    // Temporary files that writes of `path` left behind when they were killed; only safe
    // to remove while no other process writes the file (see FolderLock).
    static std::vector<std::string> LeftoverTemps(const std::string& path);
    static void RemoveLeftoverTemps(const std::string& path);

    // An exclusive lock on a lock file, held until the object is destroyed or the process
    // ends (also by a kill). The caller names the file, so the engine knows no game's names.
    class FolderLock {
    public:
        explicit FolderLock(int fd) : fd_(fd) {}
        ~FolderLock();
        FolderLock(const FolderLock&) = delete;
        FolderLock& operator=(const FolderLock&) = delete;

    private:
        int fd_;
    };
    // Held: `out` holds the lock. Busy: another process holds it. Unavailable: the lock file
    // cannot be made (a read-only folder, for example). Unusable: something is in the lock
    // file's place that cannot be locked (a folder, a link, a file this user cannot open), or
    // the system refuses the lock. A warning is logged for the last two.
    enum class LockStatus { Held, Busy, Unavailable, Unusable };
    static LockStatus Lock(const std::string& lockFile, std::unique_ptr<FolderLock>& out);

    // The steps of WriteAtomic, in order. A test installs a hook that throws at one of them
    // to simulate the process dying right after that step.
    enum class WriteStep { TempWritten, TempSynced, Renamed, FolderSynced };
    using WriteHook = std::function<void(WriteStep step, const std::string& path)>;
    static void SetWriteHook(WriteHook hook);

    // Every system call a write makes, after it succeeded: the call's name ("open", "write",
    // "fsync", "close", "rename") and the file or folder it acted on. Tests check the order
    // that makes a write survive a power cut.
    using SyscallTrace = std::function<void(const std::string& call, const std::string& path)>;
    static void SetSyscallTrace(SyscallTrace trace);

    // Benchmarks compare against stores with syncing off; the game never turns it off.
    static void SetSyncToDisk(bool sync);

    // The beginning of every temporary file name WriteAtomic uses for `path`.
    static std::string TempPrefixFor(const std::string& path);
};

}  // namespace ml
