#include "net/NetworkLinks.h"

#include <algorithm>

#include "os/Clock.h"
#include "os/EnvironmentSlot.h"

namespace net {

double linkBurstBytes(const LinkSpec& spec) {
    return std::max(16384.0, spec.bytesPerSecond * 0.05);
}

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
    const double burst = linkBurstBytes(it->second);
    const double now = os::Clock::shared().now();
    Bucket& bucket = buckets_[path];
    if (bucket.at < 0) {
        bucket.tokens = burst;
    } else if (now > bucket.at) {
        bucket.tokens = std::min(burst, bucket.tokens + (now - bucket.at) * rate);
    }
    bucket.at = std::max(bucket.at, now);
    bucket.tokens -= static_cast<double>(bytes);
    return bucket.tokens >= 0 ? 0 : -bucket.tokens / rate;
}

void NetworkLinks::reset() {
    std::lock_guard lock(mutex_);
    links_.clear();
    buckets_.clear();
}

}  // namespace net
