#pragma once
// The text engine's library starts threads of its own as it needs them (one to load the font
// configuration, two for each new font it looks up), at any moment of a run, and ends the process
// by its own abort (SIGTRAP) when the host refuses one. Those starts come here instead: a refused
// start is tried again for a moment, as a shortage of the user's processes may pass, and then
// handed to the handler the app gave, which ends the run with its own line and status.
#include <chrono>
#include <functional>
#include <mutex>
#include <string>

namespace gfx {

class LibraryThreads {
  public:
    static LibraryThreads& shared();

    // Called with the thread's name and the system's reason when a library's thread cannot start,
    // after the last try; it is not to return. Without one, the library's own abort follows.
    using Shortage = std::function<void(const std::string& thread, const std::string& reason)>;
    void setShortage(Shortage shortage);
    bool handled() const;
    // Hands a start refused at every try to the handler, when there is one.
    void refused(const std::string& thread, const std::string& reason) const;

    // With a handler, a refused start is tried this many times in all, `kPause` apart (a real
    // wait: the host's processes end in real time).
    static constexpr int kAttempts = 10;
    static constexpr std::chrono::milliseconds kPause{100};

  private:
    mutable std::mutex mutex_;
    Shortage shortage_;
};

// One try at starting a thread, and the wait between tries: the system's in a run; a test plays a
// host that refuses with its own.
struct ThreadStarter {
    // The thread, or null with `reason` said.
    using Try = std::function<void*(const char* name, void* (*func)(void*), void* data,
                                    std::string& reason)>;
    Try tryStart;
    std::function<void(std::chrono::milliseconds)> pause;

    static ThreadStarter system();
};

// Starts a library's thread as GLib does, through the rules above; null never comes back.
void* startLibraryThread(const char* name, void* (*func)(void*), void* data,
                         const ThreadStarter& starter = ThreadStarter::system());

}  // namespace gfx
