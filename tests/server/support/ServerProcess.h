#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// The real marchlands-server binary started for a test with its output in files; stopped with
// SIGTERM (or killed) when the object goes.
class ServerProcess {
public:
    // Starts `binary args...` and waits until it reports both ports (false when it exits or does
    // not get ready in time; the log then says why).
    bool Start(const std::vector<std::string>& args, const std::string& logFolder);
    ServerProcess() = default;
    ServerProcess(const ServerProcess&) = delete;
    ~ServerProcess();

    // SIGTERM and wait; the exit status (or -1 when it had to be killed).
    int Stop();
    void Kill();
    bool Running() const { return pid_ > 0; }
    pid_t Pid() const { return pid_; }

    int mapPort = 0;
    int messagePort = 0;
    int adminPort = 0;
    std::string Log() const;  // what the server wrote to stderr

private:
    pid_t pid_ = -1;
    std::string stdoutFile_, stderrFile_;
};

// Runs the binary to the end; its exit status, stdout in `output`.
int RunToEnd(const std::vector<std::string>& args, std::string& output);

std::string ReadFileText(const std::string& path);
