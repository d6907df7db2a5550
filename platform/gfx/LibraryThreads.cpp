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
    if (shortage) shortage(thread, reason);
}

void* startLibraryThread(const char* name, void* (*func)(void*), void* data) {
    const LibraryThreads* threads = os::EnvironmentSlot<LibraryThreads>::madeIfAny();
    const int attempts = threads && threads->handled() ? LibraryThreads::kAttempts : 1;
    std::string reason;
    for (int attempt = 1;; ++attempt) {
        GError* error = nullptr;
        if (GThread* thread = g_thread_try_new(name, func, data, &error)) return thread;
        reason = error && error->message ? error->message : "no reason given";
        g_clear_error(&error);
        if (attempt >= attempts) break;
        std::this_thread::sleep_for(LibraryThreads::kPause);
    }
    const std::string thread = name ? name : "";
    if (threads) threads->refused(thread, reason);
    // No handler, or one that returned: the library's own ending, as it would have been.
    g_error("creating thread '%s': %s", thread.c_str(), reason.c_str());
}

}  // namespace gfx
