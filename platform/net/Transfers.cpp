/*
 * Keeps a stop function for each running transfer under a numeric id. track() enters one and
 * returns a token whose release removes it again; the destructor calls the stop functions still
 * entered and then sleeps until the tokens have emptied the map.
 */
#include "net/Transfers.h"

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "os/EnvironmentSlot.h"

namespace net {

// Shared with the tokens, which may be let go on any thread.
struct Transfers::Registry {
    std::mutex mutex;
    std::condition_variable gone;
    std::map<uint64_t, std::function<void()>> going;
    uint64_t next = 0;
    bool ending = false;
};

Transfers::Transfers() : registry_(std::make_shared<Registry>()) {}

Transfers::~Transfers() {
    std::vector<std::function<void()>> stops;
    {
        std::lock_guard lock(registry_->mutex);
        registry_->ending = true;
        // Copied so that they run without the mutex: a stop function may release its token on this
        // very thread, and that release locks the same mutex.
        for (auto& [id, stop] : registry_->going) stops.push_back(stop);
    }
    for (auto& stop : stops) stop();
    std::unique_lock lock(registry_->mutex);
    registry_->gone.wait(lock, [this] { return registry_->going.empty(); });
}

Transfers::Token Transfers::track(std::function<void()> stop) {
    auto* transfers = os::EnvironmentSlot<Transfers>::exists()
                          ? &os::EnvironmentSlot<Transfers>::current().get()
                          : nullptr;
    if (!transfers) return nullptr;
    auto registry = transfers->registry_;
    uint64_t id = 0;
    {
        std::lock_guard lock(registry->mutex);
        if (!registry->ending) {
            // Ids start at 1, which leaves 0 to mean that the transfer was refused.
            id = ++registry->next;
            registry->going.emplace(id, stop);
        }
    }
    if (id == 0) {
        // The environment is ending: nothing new starts.
        stop();
        return nullptr;
    }
    // The token points at nothing, yet shared_ptr still runs the deleter when the last copy goes.
    // The captured registry keeps the mutex and condition variable alive until then.
    return Token(nullptr, [registry, id](void*) {
        {
            std::lock_guard lock(registry->mutex);
            registry->going.erase(id);
        }
        registry->gone.notify_all();
    });
}

size_t Transfers::count() const {
    std::lock_guard lock(registry_->mutex);
    return registry_->going.size();
}

}  // namespace net
