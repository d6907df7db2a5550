#pragma once
// Ctrl-C during a run. The run loop may be deep in a test's wait, so the process does not unwind:
// a thread of its own hears the signal, says that the run was interrupted and what it leaves
// behind, and ends the process at once with status 130. What the app had stored stays as a crash
// would leave it (its database is whole; its log file may lie beside it until the next launch).
#include <memory>
#include <string>

class Interruption {
  public:
    static constexpr int kExitStatus = 130;  // 128 + SIGINT, as a shell reports it

    // Blocks SIGINT in this thread and every thread made after it, and listens for it on a thread
    // of its own: made first in main(), before any other thread.
    explicit Interruption(std::string message);
    ~Interruption();
    Interruption(const Interruption&) = delete;
    Interruption& operator=(const Interruption&) = delete;

    // What is said when interrupted from now on (a line, with its end).
    void setMessage(std::string message);

  private:
    struct Listener;
    std::unique_ptr<Listener> listener_;
};
