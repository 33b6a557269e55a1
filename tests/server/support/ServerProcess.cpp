#include "support/ServerProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace {

pid_t Spawn(const std::vector<std::string>& args, const std::string& out, const std::string& err) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return pid;
}

// Waits up to `timeout` for the child; its exit status, or nothing.
bool WaitFor(pid_t pid, std::chrono::milliseconds timeout, int& status) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
        if (waitpid(pid, &status, WNOHANG) == pid) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

}  // namespace

std::string ReadFileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool ServerProcess::Start(const std::vector<std::string>& args, const std::string& logFolder) {
    static std::atomic<int> serial = 0;
    const std::string tag = std::to_string(getpid()) + "-" + std::to_string(++serial);
    stdoutFile_ = logFolder + "/server-" + tag + ".out";
    stderrFile_ = logFolder + "/server-" + tag + ".err";
    pid_ = Spawn(args, stdoutFile_, stderrFile_);
    if (pid_ <= 0) return false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < end) {
        const std::string out = ReadFileText(stdoutFile_);
        if (std::sscanf(out.c_str(), "ready map_port=%d message_port=%d admin_port=%d", &mapPort,
                        &messagePort, &adminPort) >= 2)
            return true;
        int status;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    Kill();
    return false;
}

ServerProcess::~ServerProcess() {
    if (pid_ > 0) Stop();
}

int ServerProcess::Stop() {
    if (pid_ <= 0) return -1;
    kill(pid_, SIGTERM);
    int status = 0;
    if (!WaitFor(pid_, std::chrono::seconds(20), status)) {
        Kill();
        return -1;
    }
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void ServerProcess::Kill() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    int status;
    waitpid(pid_, &status, 0);
    pid_ = -1;
}

std::string ServerProcess::Log() const {
    return ReadFileText(stderrFile_);
}

int RunToEnd(const std::vector<std::string>& args, std::string& output) {
    char outName[] = "/tmp/marchlands-run-XXXXXX";
    const int fd = mkstemp(outName);
    if (fd < 0) return -1;
    close(fd);
    const pid_t pid = Spawn(args, outName, "/dev/null");
    int status = 0;
    if (pid <= 0 || waitpid(pid, &status, 0) != pid) {
        unlink(outName);
        return -1;
    }
    output = ReadFileText(outName);
    unlink(outName);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
