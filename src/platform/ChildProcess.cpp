#include "platform/ChildProcess.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <sstream>

extern char** environ;  // NOLINT: POSIX

namespace ml {

std::string FindProgram(const std::string& name, const std::string& searchPath) {
    std::stringstream dirs(searchPath);
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        if (dir.empty()) continue;
        std::string candidate = dir + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return {};
}

ChildProcess::ChildProcess(const std::vector<std::string>& args) {
    program_ = args.empty() ? std::string("(nothing)") : args[0];
    if (args.empty()) {
        ended_ = true;
        failure_ = "nothing to start";
        return;
    }
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));  // NOLINT: POSIX argv
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        pid_ = -1;
        ended_ = true;
        failure_ = "cannot start " + program_;
    }
}

bool ChildProcess::Poll() {
    if (ended_) return true;
    int status = 0;
    const pid_t got = waitpid(pid_, &status, WNOHANG);
    if (got == 0) return false;
    ended_ = true;
    if (got < 0)
        failure_ = "lost " + program_;
    else if (!WIFEXITED(status))
        failure_ =
            program_ + " was stopped by signal " + std::to_string(WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    else if (WEXITSTATUS(status) != 0)
        failure_ = program_ + " failed with status " + std::to_string(WEXITSTATUS(status));
    return true;
}

}  // namespace ml
