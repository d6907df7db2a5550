/*
 * Starts threads through GLib and, while a shortage handler is set, tries a refused start again
 * after a pause. Once the attempts run out, the handler gets the thread's name and the last
 * reason, and then g_error ends the process. The mutex guards the handler, which may be replaced
 * between attempts.
 */
#include "gfx/LibraryThreads.h"

#include <glib.h>

#include <thread>
#include <utility>

#include "os/EnvironmentSlot.h"

namespace gfx {

LibraryThreads& LibraryThreads::shared() {
    return os::shared<LibraryThreads>();
}

void LibraryThreads::setShortage(Shortage shortage) {
    std::lock_guard lock(mutex_);
    shortage_ = std::move(shortage);
}

bool LibraryThreads::handled() const {
    std::lock_guard lock(mutex_);
    return static_cast<bool>(shortage_);
}

void LibraryThreads::refused(const std::string& thread, const std::string& reason) const {
    Shortage shortage;
    {
        std::lock_guard lock(mutex_);
        shortage = shortage_;
    }
    // Called on a copy with the mutex released, so the handler may itself call setShortage() or
    // handled().
    if (shortage) shortage(thread, reason);
}

ThreadStarter ThreadStarter::system() {
    return {[](const char* name, void* (*func)(void*), void* data, std::string& reason) -> void* {
                GError* error = nullptr;
                GThread* thread = g_thread_try_new(name, func, data, &error);
                // Copied out before g_clear_error frees the message.
                if (error && error->message) reason = error->message;
                g_clear_error(&error);
                return thread;
            },
            [](std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); }};
}

// Never returns null: a start that finally fails aborts in g_error.
void* startLibraryThread(const char* name, void* (*func)(void*), void* data,
                         const ThreadStarter& starter) {
    const LibraryThreads* threads = os::EnvironmentSlot<LibraryThreads>::madeIfAny();
    // Decided once: a handler set during the loop adds no attempts.
    const int attempts = threads && threads->handled() ? LibraryThreads::kAttempts : 1;
    std::string reason;
    for (int attempt = 1;; ++attempt) {
        reason.clear();
        if (void* thread = starter.tryStart(name, func, data, reason)) return thread;
        if (reason.empty()) reason = "no reason given";
        // Tested before pausing: three attempts would mean two pauses.
        if (attempt >= attempts) break;
        starter.pause(LibraryThreads::kPause);
    }
    const std::string thread = name ? name : "";
    if (threads) threads->refused(thread, reason);
    // No handler, or one that returned: the library's own ending, as it would have been.
    g_error("creating thread '%s': %s", thread.c_str(), reason.c_str());
}

}  // namespace gfx
