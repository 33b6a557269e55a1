#pragma once

#include <sys/types.h>
#include <string>
#include <vector>

namespace ml {

// The first executable `name` on a colon-separated search path (as PATH), or "".
std::string FindProgram(const std::string& name, const std::string& searchPath);

// A program started without a shell and never waited for: the frame loop asks Poll whether it
// has ended and, once it has, reads its exit status. A child still running when this object
// goes is left to finish on its own (the system reaps it once the game ends).
class ChildProcess {
public:
    // Starts `args[0]` with the rest as its arguments; Failed() says when it could not start.
    explicit ChildProcess(const std::vector<std::string>& args);
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // True once the program has ended (or never started); never waits.
    bool Poll();
    // After Poll returned true: "" for exit status 0, else what went wrong, naming the program.
    const std::string& Failure() const { return failure_; }

private:
    std::string program_;
    pid_t pid_ = -1;
    bool ended_ = false;
    std::string failure_;
};

}  // namespace ml
