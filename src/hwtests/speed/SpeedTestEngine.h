#pragma once
// The speed-test engine of the Wi-Fi and cellular speed screens: the sites of the server's speed
// configuration, downloaded one after another through the platform's transport, each timed on the
// clock from the task's start to its end. The speed is the bytes actually received over that time;
// an attempt counts only with a 2xx status and a body of plausible length. A download takes the
// site's configured size at most when the server does not announce a length, and never more than
// kMaxSiteBytes. A failed attempt is
// tried again up to twice; an attempt still running 60 s after its start is cut off and fails
// without a retry. Everything runs on the main thread; the transport hands progress and completion
// there.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "os/Timer.h"
#include "os/Value.h"

namespace net {
class Task;
}

enum SiteDownloadStatus : uint64_t {
    SiteDownloadStatusPending = 0,
    SiteDownloadStatusDownloading = 1,
    SiteDownloadStatusFinished = 2,
    SiteDownloadStatusFailed = 3,
};

// One download site of a run.
struct SpeedSiteRecord {
    std::string kSiteName;
    std::string kSiteURL;
    int64_t kSiteFileSize = 0;  // as configured; only a plausibility bound
    SiteDownloadStatus kSiteDownloadStatus = SiteDownloadStatusPending;
    int32_t kSiteRetryCount = 0;
    std::optional<double> kSiteStartedAt, kSiteFinishedAt;  // clock seconds
    double kSiteProgress = 0;
    std::optional<double> kSiteSpeed;  // KB/s of the run's successful attempt
    int64_t receivedBytes = 0;
};

class SpeedTestEngine : public std::enable_shared_from_this<SpeedTestEngine> {
  public:
    static constexpr double kTimeout = 60.0;
    static constexpr int32_t kMaxRetries = 2;
    // The most one site's download takes, whatever its configured size or its server: more would
    // not change a speed, only fill the disk.
    static constexpr int64_t kMaxSiteBytes = 64 * 1024 * 1024;
    // The most sites a run lists; a longer configuration is cut there.
    static constexpr size_t kMaxSites = 20;
    // A download the clock saw take no time (a link without a limit) took at most this long: the
    // shortest time the clock's stamps tell apart.
    static constexpr double kShortestMeasurableSeconds = 0.001;

    struct Listener {
        std::function<void(size_t site)> progressed;
        std::function<void(size_t site)> finished;  // measured
        std::function<void(size_t site, const std::string& why)> failed;
        std::function<void()> runEnded;
    };

    // The sites of a `SPEED_CONFIG` list: entries that are not objects are left out, and those
    // after the first kMaxSites. `listed`: how many site entries the list had.
    static std::vector<SpeedSiteRecord> sitesFromConfig(const os::Value& speedConfig,
                                                        size_t* listed = nullptr);
    // "%.2f MB/s" above 1024 KB/s, else "%.2f KB/s".
    static std::string speedText(double kilobytesPerSecond);

    void setSites(std::vector<SpeedSiteRecord> sites) { sites_ = std::move(sites); }
    const std::vector<SpeedSiteRecord>& sites() const { return sites_; }
    void setListener(Listener listener) { listener_ = std::move(listener); }

    // Starts a run unless one is going.
    void start();
    bool isDownloading() const { return downloading_; }
    // Back to pending for a new run: the earlier run's speeds are gone with it.
    void resetForRun();
    // Cancels the running download and starts nothing more.
    void cancel();
    bool isCancelled() const { return cancelled_; }
    // Cancels the current attempt as an error (tried again while retries remain).
    void cancelCurrentAttempt();
    // Whether a site of this run reached `standard` KB/s.
    bool reached(double standard) const;

  private:
    void checkDownloadStatus();
    void begin(size_t index);
    void completed(size_t index, bool ok, const std::string& why);
    void cutOff(size_t index, uint64_t attempt);

    std::vector<SpeedSiteRecord> sites_;
    Listener listener_;
    bool downloading_ = false;
    bool cancelled_ = false;
    uint64_t attempt_ = 0;  // numbers the attempts, so a late report of an old one is dropped
    std::shared_ptr<net::Task> currentDownloadTask_;
    bool cutOff_ = false;
    os::TimerSlot cutOffTimer_;
};
