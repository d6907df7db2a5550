#pragma once
// How fast the device's links carry data: each path (Wi-Fi, cellular) has a bandwidth and a
// latency, which the transport honours for every request. Each path is busy on the clock for the
// time its bytes take, so with a virtual clock a download over a 500 KB/s link takes one virtual
// second per 500 KB however fast the host moves them, from its first byte on. The simulated
// device sets the links from its profile; a link without a bandwidth is not limited.
#include <cstddef>
#include <map>
#include <mutex>

#include "net/Reachability.h"

namespace net {

struct LinkSpec {
    double bytesPerSecond = 0;  // 0: unlimited
    double latency = 0;         // seconds before a request's first byte
    bool operator==(const LinkSpec&) const = default;
};

class NetworkLinks {
  public:
    static NetworkLinks& shared();
    NetworkLinks() = default;  // made by the environment

    void setLink(NetworkStatus path, const LinkSpec& spec);
    LinkSpec link(NetworkStatus path) const;
    // The link of the path the device uses now (no network: unlimited, nothing goes anyway).
    LinkSpec currentLink() const;
    // Counts `bytes` as received over `path` now; returns the clock seconds the receiver waits
    // before they have arrived (after those of the bytes already on the link).
    double delayFor(NetworkStatus path, size_t bytes);
    // Unlimited links, empty buckets.
    void reset();

  private:
    struct Bucket {
        double busyUntil = 0;  // clock time the bytes counted so far have all arrived
    };
    mutable std::mutex mutex_;
    std::map<NetworkStatus, LinkSpec> links_;
    std::map<NetworkStatus, Bucket> buckets_;
};

}  // namespace net
