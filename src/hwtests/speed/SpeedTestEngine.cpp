/*
 * Measures download speed by fetching the configured sites one after another and timing each.
 * checkDownloadStatus picks the first pending site, begin starts its download, and completed
 * either puts the site back for a retry or records the result; both ways lead to
 * checkDownloadStatus again until no site is left and runEnded is reported. Each attempt has its
 * own number, by which progress, completion and the cut-off timer recognise that they are out of
 * date. Callbacks hold the engine weakly, so it may go away during a download.
 */
#include "hwtests/speed/SpeedTestEngine.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "core/CustomSetting.h"
#include "net/Transport.h"
#include "os/Clock.h"
#include "os/Format.h"
#include "os/Sandbox.h"

namespace {

// Spaces and tabs go from both ends; line breaks stay.
std::string trimSpacesAndTabs(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    const size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

int64_t sizeOf(const os::Value& size) {
    if (size.is_number_integer()) return size.get<int64_t>();
    if (size.is_number_float()) {
        const double d = size.get<double>();
        // Converting a double outside the int64_t range is undefined, so NaN, infinities and
        // anything from 9e18 up become 0, which later means no size is known.
        return std::isfinite(d) && std::fabs(d) < 9e18 ? static_cast<int64_t>(d) : 0;
    }
    if (size.is_string()) {
        try {
            // stoll throws on text without a number and on overflow; both become 0.
            return std::stoll(size.get<std::string>());
        } catch (...) {
            return 0;
        }
    }
    return 0;
}

// The app's own name for a download, in a folder of its own: the server never names a file here.
std::filesystem::path downloadPath(size_t index) {
    return os::Sandbox::shared().documents() / "SpeedTest" / os::format("site-%d.download", index);
}

// What a site's download takes: its configured size when the server does not say, and never more
// than the most a speed test needs.
int64_t neededBytes(int64_t configured) {
    // A negative size becomes 0 as well.
    return std::clamp<int64_t>(configured, 0, SpeedTestEngine::kMaxSiteBytes);
}

// Whether the body looks like the file asked for: the length the server announced arrived whole
// (or all a test needs of it), and not much less than the configured size came.
std::optional<std::string> implausibleBody(const net::Response& response, int64_t received,
                                           int64_t configured) {
    if (received <= 0) return "empty body";
    // The configured size is capped like the download itself, otherwise a file larger than the cap
    // would be called short.
    configured = neededBytes(configured);
    // A download stopped early on purpose cannot match the announced length, so the comparison is
    // skipped for it, as it is when no length was sent.
    if (auto length = net::headerValue(response.headers, "Content-Length");
        length && !response.cutShort) {
        try {
            if (std::stoll(*length) != received) return "short body";
        } catch (...) {
            return "bad length";
        }
    }
    // Ten percent of tolerance: with 1,000,000 bytes configured, 900,000 pass and 899,999 do not.
    // A size of 0 skips the check.
    if (configured > 0 && static_cast<double>(received) < 0.9 * static_cast<double>(configured))
        return "short body";
    return std::nullopt;
}

}  // namespace

// Entries that are not objects are skipped and not counted. A missing name, URL or size leaves the
// record's default, and the record is still added.
std::vector<SpeedSiteRecord> SpeedTestEngine::sitesFromConfig(const os::Value& speedConfig,
                                                              size_t* listed) {
    std::vector<SpeedSiteRecord> out;
    size_t entries = 0;
    if (listed) *listed = 0;
    if (!speedConfig.is_array()) return out;
    for (const os::Value& entry : speedConfig) {
        if (!entry.is_object()) continue;
        if (listed) ++*listed;
        // Going on rather than breaking off lets `listed` count the entries beyond the limit too.
        if (++entries > kMaxSites) continue;
        SpeedSiteRecord site;
        if (auto it = entry.find("NAME"); it != entry.end() && it->is_string())
            site.kSiteName = it->get<std::string>();
        if (auto it = entry.find("URL"); it != entry.end() && it->is_string())
            site.kSiteURL = trimSpacesAndTabs(it->get<std::string>());
        if (auto it = entry.find("SIZE"); it != entry.end()) site.kSiteFileSize = sizeOf(*it);
        out.push_back(std::move(site));
    }
    return out;
}

std::string SpeedTestEngine::speedText(double kilobytesPerSecond) {
    // Exactly 1024 still reads "1024.00 KB/s", while 1536 reads "1.50 MB/s".
    if (kilobytesPerSecond > 1024) return os::format("%.2f MB/s", kilobytesPerSecond / 1024);
    return os::format("%.2f KB/s", kilobytesPerSecond);
}

void SpeedTestEngine::start() {
    // A start during a run or after cancel() does nothing.
    if (downloading_ || cancelled_) return;
    downloading_ = true;
    checkDownloadStatus();
}

// Needed before a second run, since checkDownloadStatus begins pending sites only. Name, URL and
// size are kept, and a cancelled engine stays cancelled.
void SpeedTestEngine::resetForRun() {
    for (SpeedSiteRecord& site : sites_) {
        site.kSiteDownloadStatus = SiteDownloadStatusPending;
        site.kSiteStartedAt.reset();
        site.kSiteFinishedAt.reset();
        site.kSiteProgress = 0;
        site.kSiteRetryCount = 0;
        site.kSiteSpeed.reset();
        site.receivedBytes = 0;
    }
}

void SpeedTestEngine::cancel() {
    // Set before the task is cancelled, so a completion that follows neither retries nor begins
    // the next site.
    cancelled_ = true;
    downloading_ = false;
    cutOffTimer_.reset();
    if (currentDownloadTask_) currentDownloadTask_->cancel();
}

// Leaves cancelled_ and cutOff_ alone, so a failure that follows counts as an ordinary one and may
// be retried.
void SpeedTestEngine::cancelCurrentAttempt() {
    if (currentDownloadTask_) currentDownloadTask_->cancel();
}

// One site at or above the standard is enough; sites without a speed are passed over. The standard
// is in KB/s, like kSiteSpeed.
bool SpeedTestEngine::reached(double standard) const {
    for (const SpeedSiteRecord& site : sites_)
        if (site.kSiteSpeed && *site.kSiteSpeed >= standard) return true;
    return false;
}

void SpeedTestEngine::checkDownloadStatus() {
    if (cancelled_) return;
    size_t ended = 0;
    for (size_t i = 0; i < sites_.size(); ++i) {
        switch (sites_[i].kSiteDownloadStatus) {
            case SiteDownloadStatusFinished:
            case SiteDownloadStatusFailed:
                ++ended;
                break;
            case SiteDownloadStatusDownloading:
                break;
            case SiteDownloadStatusPending:
                // The first pending site in list order is taken, so a site put back for a retry
                // runs again before the sites after it.
                begin(i);
                return;
        }
    }
    // An empty list ends the run at once. A site still downloading is not counted, so it holds the
    // end back.
    if (ended >= sites_.size()) {
        // Cleared before the report, so that the listener can start the engine again from within
        // it.
        downloading_ = false;
        if (listener_.runEnded) listener_.runEnded();
    }
}

void SpeedTestEngine::begin(size_t index) {
    SpeedSiteRecord& site = sites_[index];
    CustomSetting::showInfoOnMonitorWithFormat("Try to download file: %@", site.kSiteURL);
    site.kSiteDownloadStatus = SiteDownloadStatusDownloading;
    site.kSiteStartedAt = os::Clock::shared().now();
    site.kSiteProgress = 0;
    site.receivedBytes = 0;
    // Raising the number makes callbacks of the previous attempt fail their comparison.
    const uint64_t attempt = ++attempt_;
    cutOff_ = false;
    std::weak_ptr<SpeedTestEngine> weak = weak_from_this();
    // Limits the whole attempt, however steadily data comes in.
    cutOffTimer_ = os::Timer::once(kTimeout, [weak, index, attempt](os::Timer&) {
        if (auto self = weak.lock()) self->cutOff(index, attempt);
    });
    net::DownloadRequest request;
    request.url = site.kSiteURL;
    request.timeout = kTimeout;
    // A copy from a cache would measure the cache and not the connection.
    request.headers = {{"Cache-Control", "no-cache"}, {"Pragma", "no-cache"}};
    request.destination = downloadPath(index);
    request.expectedBytes = neededBytes(site.kSiteFileSize);
    request.maxBytes = kMaxSiteBytes;
    // Private from the start: the folder, and the partial file the transport fills in place. Both
    // are the app's own: a link found at either is taken away, never followed.
    std::filesystem::path partial = request.destination;
    partial += ".part";
    // The folder is checked first: if it were a link, the paths of the two files would lead into
    // its target. symlink_status looks at the link itself, where status would follow it.
    for (const auto& own : {request.destination.parent_path(), partial, request.destination}) {
        std::error_code ec;
        if (std::filesystem::is_symlink(std::filesystem::symlink_status(own, ec)))
            os::file::remove(own);
    }
    os::file::createDirectories(request.destination.parent_path());
    os::file::makePrivate(request.destination.parent_path());
    os::file::createEmpty(partial);
    auto onProgress = [weak, index, attempt](int64_t received, int64_t expected) {
        auto self = weak.lock();
        if (!self || attempt != self->attempt_) return;
        SpeedSiteRecord& s = self->sites_[index];
        s.receivedBytes = received;
        // -1 tells the listener that the total is unknown.
        s.kSiteProgress =
            expected > 0 ? static_cast<double>(received) / static_cast<double>(expected) : -1;
        if (self->listener_.progressed) self->listener_.progressed(index);
    };
    auto onDone = [weak, index, attempt, path = request.destination](const net::Response& r) {
        std::error_code ec;
        // The size comes from the file on disk, so it must be read before the file is removed. An
        // unreadable size counts as 0 and ends as "empty body".
        const auto size = std::filesystem::file_size(path, ec);
        const int64_t received = ec ? 0 : static_cast<int64_t>(size);
        os::file::remove(path);  // nothing reads the file: it is only timed
        std::filesystem::path partial = path;
        os::file::remove(partial += ".part");
        auto self = weak.lock();
        if (!self || attempt != self->attempt_) return;
        if (!r.transportSucceeded()) {
            self->completed(index, false, std::string(net::errorName(r.error)));
            return;
        }
        if (r.status < 200 || r.status > 299) {
            self->completed(index, false, os::format("status %d", r.status));
            return;
        }
        SpeedSiteRecord& s = self->sites_[index];
        // Replaces the last progress figure with the final size, from which completed works out
        // the speed.
        s.receivedBytes = received;
        if (auto why = implausibleBody(r, received, s.kSiteFileSize)) {
            self->completed(index, false, *why);
            return;
        }
        self->completed(index, true, {});
    };
    currentDownloadTask_ =
        net::Transport::shared()->download(std::move(request), onProgress, onDone);
}

void SpeedTestEngine::cutOff(size_t index, uint64_t attempt) {
    if (attempt != attempt_ || !currentDownloadTask_) return;
    // Set before cancel(), so that completed sees the cut and does not retry a site that already
    // used its full time.
    cutOff_ = true;
    // Moved to a local first: if cancel() reports completion directly, completed resets
    // currentDownloadTask_, and the task must outlive its own call.
    auto task = std::move(currentDownloadTask_);
    task->cancel();
    (void)index;
}

void SpeedTestEngine::completed(size_t index, bool ok, const std::string& why) {
    cutOffTimer_.reset();
    SpeedSiteRecord& site = sites_[index];
    const double now = os::Clock::shared().now();
    const double elapsed = site.kSiteStartedAt ? now - *site.kSiteStartedAt : 0;
    std::string reason = why;
    if (ok && !(elapsed >= 0)) {
        ok = false;  // the clock was set back meanwhile: nothing was measured
        reason = "the clock went back";
    }
    const bool wasCut = cutOff_;
    currentDownloadTask_.reset();
    // A retry needs a failure that was neither a cut nor a cancel. The first attempt is not
    // counted, so a site gets at most kMaxRetries + 1 attempts.
    if (!ok && !wasCut && !cancelled_ && site.kSiteRetryCount < kMaxRetries) {
        site.kSiteDownloadStatus = SiteDownloadStatusPending;
        ++site.kSiteRetryCount;
        site.kSiteSpeed = 0;
        checkDownloadStatus();
        return;
    }
    if (ok) {
        site.kSiteFinishedAt = now;
        // Bytes per second divided by 1024: 2,097,152 bytes in 4 seconds give 512 KB/s. The lower
        // bound on the time keeps a nearly instant download from dividing by almost nothing.
        site.kSiteSpeed = static_cast<double>(site.receivedBytes) /
                          std::max(elapsed, kShortestMeasurableSeconds) / 1024.0;
        site.kSiteDownloadStatus = SiteDownloadStatusFinished;
        // Speed and status are set before the listener is told, so it can read the finished
        // record.
        if (listener_.finished) listener_.finished(index);
    } else {
        site.kSiteSpeed.reset();
        site.kSiteDownloadStatus = SiteDownloadStatusFailed;
        if (listener_.failed) listener_.failed(index, wasCut ? std::string("cut off") : reason);
    }
    // The listener may have cancelled the run during its call.
    if (!cancelled_) checkDownloadStatus();
}
