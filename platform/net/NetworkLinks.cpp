#include "net/NetworkLinks.h"

#include <algorithm>

#include "os/Clock.h"
#include "os/EnvironmentSlot.h"

namespace net {

NetworkLinks& NetworkLinks::shared() {
    return os::shared<NetworkLinks>();
}

void NetworkLinks::setLink(NetworkStatus path, const LinkSpec& spec) {
    std::lock_guard lock(mutex_);
    if (links_[path] != spec) buckets_.erase(path);
    links_[path] = spec;
}

LinkSpec NetworkLinks::link(NetworkStatus path) const {
    std::lock_guard lock(mutex_);
    auto it = links_.find(path);
    return it == links_.end() ? LinkSpec{} : it->second;
}

LinkSpec NetworkLinks::currentLink() const {
    return link(Reachability::shared().currentStatus());
}

double NetworkLinks::delayFor(NetworkStatus path, size_t bytes) {
    std::lock_guard lock(mutex_);
    auto it = links_.find(path);
    if (it == links_.end() || it->second.bytesPerSecond <= 0) return 0;
    const double rate = it->second.bytesPerSecond;
    const double now = os::Clock::shared().now();
    // The link saves nothing up while idle: bytes arrive no sooner than the link carries them from
    // when they were asked for, so no transfer ever measures more than the link's bandwidth.
    Bucket& bucket = buckets_[path];
    const double from = std::max(bucket.busyUntil, now);
    bucket.busyUntil = from + static_cast<double>(bytes) / rate;
    return bucket.busyUntil - now;
}

void NetworkLinks::reset() {
    std::lock_guard lock(mutex_);
    links_.clear();
    buckets_.clear();
}

}  // namespace net
