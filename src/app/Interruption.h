#pragma once
// Ctrl-C or SIGTERM (what `timeout` and a service manager send) during a run. The run loop may be
// deep in a test's wait, so the process does not unwind: a thread of its own hears the signal, says
// that the run was stopped and what it leaves behind, and ends the process at once with the
// shell's status for the signal (130, 143). What the app had stored stays as a crash would leave
// it (its database is whole; its log file may lie beside it until the next launch).
#include <functional>
#include <memory>
#include <string>

class Interruption {
  public:
    static constexpr int kExitStatus = 130;            // 128 + SIGINT, as a shell reports it
    static constexpr int kTerminatedExitStatus = 143;  // 128 + SIGTERM

    // How the run was stopped: "interrupted (Ctrl-C)" or "terminated (SIGTERM)", and the status.
    struct Stop {
        const char* how = "";
        int status = kExitStatus;
    };
    // What is said when stopped (a line, with its end).
    using Message = std::function<std::string(const Stop&)>;

    // Made first in main(); until listen() the signals end the process as they always would.
    explicit Interruption(Message message);
    ~Interruption();
    Interruption(const Interruption&) = delete;
    Interruption& operator=(const Interruption&) = delete;

    // Blocks SIGINT and SIGTERM in this thread and every thread made after it, and listens for
    // them on a thread of its own: called before any other thread starts, once the host's limits
    // are known to leave room for a run. Throws std::system_error when the thread cannot start.
    void listen();

    // What is said when stopped from now on.
    void setMessage(Message message);

  private:
    struct Listener;
    std::unique_ptr<Listener> listener_;
};
