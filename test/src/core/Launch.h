#pragma once
// Runs a piece of a test as a separate "launch" of the app: a forked child process, so that the
// process-wide instances (database connection, crash handler) start fresh while the sandbox on disk
// carries over from one launch to the next.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>

namespace kvtest {

struct LaunchResult {
    bool exited = false;
    int exitCode = -1;
    bool signaled = false;
    int signal = 0;
};

// `body` returns the child's exit code (0 for success).
inline LaunchResult launch(const std::function<int()>& body) {
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        int code = body();
        std::fflush(nullptr);
        ::_exit(code);
    }
    LaunchResult result;
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return result;
    result.exited = WIFEXITED(status);
    result.exitCode = result.exited ? WEXITSTATUS(status) : -1;
    result.signaled = WIFSIGNALED(status);
    result.signal = result.signaled ? WTERMSIG(status) : 0;
    return result;
}

}  // namespace kvtest
