#include "platform/Files.h"

#ifndef MARCHLANDS_HEADLESS
#include <SDL.h>
#endif
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "platform/Log.h"
#include "platform/PlatformConfig.h"
#ifdef __EMSCRIPTEN__
#include "platform/web/WebPage.h"
#endif

namespace ml {

namespace {

Files::WriteHook& Hook() {
    static Files::WriteHook hook;
    return hook;
}

Files::SyscallTrace& Trace() {
    static Files::SyscallTrace trace;
    return trace;
}

bool& SyncToDisk() {
    static bool sync = true;
    return sync;
}

void Step(Files::WriteStep step, const std::string& path) {
    if (Hook()) Hook()(step, path);
}

void Traced(const char* call, const std::string& path) {
    if (Trace()) Trace()(call, path);
}

std::string StripTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

void WarnErrno(const std::string& what, const std::string& path, int error) {
    Log::Warning(what + " " + path + ": " + std::strerror(error));
}

std::string FolderOf(const std::string& path) {
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    return parent.empty() ? std::string(".") : parent.string();
}

// Writes everything, resuming after short writes and signals.
bool WriteFully(int fd, std::string_view bytes, const std::string& path) {
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= size_t(n);
    }
    Traced("write", path);
    return true;
}

bool SyncFd(int fd, const std::string& path) {
    if (!SyncToDisk()) return true;
    while (::fsync(fd) != 0) {
        if (errno == EINTR) continue;
        return false;
    }
    Traced("fsync", path);
    return true;
}

int Close(int fd, const std::string& path) {
    int r = ::close(fd);
    if (r == 0) Traced("close", path);
    return r;
}

// A fresh temporary file beside `path`, created exclusively so that no other writer (another
// process, or a file a killed write left) can be sharing it.
int CreateTemp(const std::string& path, std::string& temp) {
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp = Files::TempPrefixFor(path) + std::to_string(::getpid()) + "-" + std::to_string(counter++);
        int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            Traced("open", temp);
            return fd;
        }
        if (errno != EEXIST) return -1;
    }
    errno = EEXIST;
    return -1;
}

// Like rename, but fails when `to` exists instead of replacing it.
bool RenameNoReplace(const std::string& from, const std::string& to) {
#ifdef __EMSCRIPTEN__
    // The page's file system has neither the flag nor hard links; nothing else writes to it.
    if (Files::Exists(to)) {
        errno = EEXIST;
        return false;
    }
    return ::rename(from.c_str(), to.c_str()) == 0;
#else
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // File systems without the flag: a hard link fails on an existing name too.
    if (::link(from.c_str(), to.c_str()) != 0) return false;
    return ::unlink(from.c_str()) == 0;
#endif
}

std::string UtcStamp() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
    return buf;
}

}  // namespace

std::string Files::PersistentDataPath() {
    const PlatformConfig& config = Platform::Config();
    if (const char* overridden = Platform::Environment(config.dataDirVariable); overridden && *overridden) {
        std::string path = StripTrailingSlashes(overridden);
        std::error_code ec;
        std::filesystem::create_directories(path, ec);
        return path;
    }
#ifdef MARCHLANDS_HEADLESS
    // No system folders without SDL: the headless programs name their data folder.
    Log::Warning("no persistent data folder: " + config.dataDirVariable + " is not set");
    return ".";
#else
    const AppIdentity& app = config.identity;
    char* pref = SDL_GetPrefPath(app.organisation.empty() ? nullptr : app.organisation.c_str(),
                                 app.applicationName.c_str());
    if (!pref) {
        Log::Warning(std::string("no persistent data folder: ") + SDL_GetError());
        return ".";
    }
    std::string path = StripTrailingSlashes(pref);
    SDL_free(pref);
    return path;
#endif
}

bool Files::Exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

Files::ReadResult Files::Read(const std::string& path, size_t maxBytes) {
    ReadResult result;
    // Non-blocking, so that opening a pipe does not wait for a writer; the type is checked on
    // the opened file, so it cannot change between the check and the read.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        const bool absent = errno == ENOENT || errno == ENOTDIR;
        result.status =
            absent && !Exists(path) ? ReadStatus::Missing : ReadStatus::Failed;  // or a dangling link
        return result;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return result;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        result.status = ReadStatus::NotRegular;
        return result;
    }
    if (st.st_size < 0 || uint64_t(st.st_size) > maxBytes) {
        ::close(fd);
        result.status = ReadStatus::TooLarge;
        return result;
    }
    std::string bytes;
    bytes.reserve(size_t(st.st_size));
    char buffer[1 << 16];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            return result;
        }
        if (n == 0) break;
        // The file may grow while it is read.
        if (bytes.size() + size_t(n) > maxBytes) {
            ::close(fd);
            result.status = ReadStatus::TooLarge;
            return result;
        }
        bytes.append(buffer, size_t(n));
    }
    ::close(fd);
    result.status = ReadStatus::Ok;
    result.bytes = std::move(bytes);
    return result;
}

std::optional<std::string> Files::ReadAll(const std::string& path, size_t maxBytes) {
    ReadResult r = Read(path, maxBytes);
    if (r.status != ReadStatus::Ok) return std::nullopt;
    return std::move(r.bytes);
}

std::string Files::TempPrefixFor(const std::string& path) {
    return path + ".tmp-";
}

std::vector<std::string> Files::LeftoverTemps(const std::string& path) {
    std::vector<std::string> found;
    const std::string prefix = std::filesystem::path(TempPrefixFor(path)).filename().string();
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(FolderOf(path), ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) == 0) found.push_back(entry.path().string());
    }
    return found;
}

void Files::RemoveLeftoverTemps(const std::string& path) {
    for (const std::string& temp : LeftoverTemps(path)) ::unlink(temp.c_str());
}

void Files::SetWriteHook(WriteHook hook) {
    Hook() = std::move(hook);
}

void Files::SetSyscallTrace(SyscallTrace trace) {
    Trace() = std::move(trace);
}

void Files::SetSyncToDisk(bool sync) {
    SyncToDisk() = sync;
}

bool Files::WriteAtomic(const std::string& path, std::string_view bytes) {
    std::string temp;
    int fd = CreateTemp(path, temp);
    if (fd < 0) {
        WarnErrno("cannot create", temp, errno);
        return false;
    }
    if (!WriteFully(fd, bytes, temp)) {
        int error = errno;
        ::close(fd);
        ::unlink(temp.c_str());
        WarnErrno("cannot write", temp, error);
        return false;
    }
    Step(WriteStep::TempWritten, path);
    if (!SyncFd(fd, temp)) {
        int error = errno;
        ::close(fd);
        ::unlink(temp.c_str());
        WarnErrno("cannot flush", temp, error);
        return false;
    }
    if (Close(fd, temp) != 0) {
        int error = errno;
        ::unlink(temp.c_str());
        WarnErrno("cannot close", temp, error);
        return false;
    }
    Step(WriteStep::TempSynced, path);
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        int error = errno;
        ::unlink(temp.c_str());
        WarnErrno("cannot replace", path, error);
        return false;
    }
    Traced("rename", path);
    Step(WriteStep::Renamed, path);
    // The rename is durable only once the folder entry is on disk.
    const std::string folder = FolderOf(path);
    int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) {
        WarnErrno("cannot open folder", folder, errno);
        return false;
    }
    Traced("open", folder);
    // Some file systems cannot flush a folder (EINVAL); the rename is then as durable as
    // they make it.
    bool synced = SyncFd(dir, folder) || errno == EINVAL;
    int error = errno;
    Close(dir, folder);
    if (!synced) {
        WarnErrno("cannot flush folder", folder, error);
        return false;
    }
    Step(WriteStep::FolderSynced, path);
#ifdef __EMSCRIPTEN__
    web::PersistFiles();  // the folder lives in memory until written through to IndexedDB
#endif
    return true;
}

std::optional<std::string> Files::MoveAside(const std::string& path, const std::string& reason) {
    const std::string base = path + "." + reason + "-" + UtcStamp();
    for (int n = 0; n < 1000; ++n) {
        const std::string target = n == 0 ? base : base + "-" + std::to_string(n);
        if (RenameNoReplace(path, target)) {
            const std::string folder = FolderOf(path);
            int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (dir >= 0) {
                SyncFd(dir, folder);
                ::close(dir);
            }
#ifdef __EMSCRIPTEN__
            web::PersistFiles();
#endif
            return target;
        }
        if (errno != EEXIST) break;
    }
    WarnErrno("cannot set aside", path, errno);
    return std::nullopt;
}

Files::FolderLock::~FolderLock() {
    ::close(fd_);  // closing the only descriptor releases the lock
}

Files::LockStatus Files::Lock(const std::string& lockFile, std::unique_ptr<FolderLock>& out) {
    out.reset();
    int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        const int error = errno;
        struct stat st {};
        const bool present = ::lstat(lockFile.c_str(), &st) == 0;
        WarnErrno(present ? "cannot open lock file" : "cannot create lock file", lockFile, error);
        return present ? LockStatus::Unusable : LockStatus::Unavailable;
    }
    // flock belongs to the open file, so a second open of the same file (in this process or
    // another) is refused, and the kernel drops the lock when the process dies.
#ifdef __EMSCRIPTEN__
    // Tabs share the folder through IndexedDB: the page's save lock (Web Locks) is the lock.
    if (!web::HoldsSaveLock()) {
        ::close(fd);
        return LockStatus::Busy;
    }
#endif
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK) return LockStatus::Busy;
        WarnErrno("cannot lock", lockFile, error);
        return LockStatus::Unusable;
    }
    // The holder's process id, for a person looking at the folder.
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd, 0) == 0 && ::pwrite(fd, pid.data(), pid.size(), 0) < 0) {
        // Only informative; the lock holds without it.
    }
    out = std::make_unique<FolderLock>(fd);
    return LockStatus::Held;
}

}  // namespace ml
