#pragma once
// How fast the device's links carry data: each path (Wi-Fi, cellular) has a bandwidth and a
// latency, which the transport honours for every request. A token bucket per path on the clock
// decides when received bytes may count as arrived, so with a virtual clock a download over a
// 500 KB/s link takes one virtual second per 500 KB however fast the host moves them. The simulated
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
    // before they have arrived (0 while the bucket holds them).
    double delayFor(NetworkStatus path, size_t bytes);
    // Unlimited links, empty buckets.
    void reset();

  private:
    struct Bucket {
        double tokens = 0;  // bytes that may arrive at once; negative: owed
        double at = -1;     // clock time of the last refill; -1: never
    };
    mutable std::mutex mutex_;
    std::map<NetworkStatus, LinkSpec> links_;
    std::map<NetworkStatus, Bucket> buckets_;
};

// Burst of a link's bucket: 50 ms of its bandwidth, at least 16 KB (one read of the transport).
double linkBurstBytes(const LinkSpec& spec);

}  // namespace net
