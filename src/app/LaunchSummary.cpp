#include "app/LaunchSummary.h"

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "app/AppDelegate.h"
#include "core/CustomUtil.h"
#include "core/DBHelper.h"
#include "hw/Device.h"
#include "os/Clock.h"
#include "os/Format.h"
#include "os/LogText.h"
#include "os/Sandbox.h"
#include "os/UserDefaults.h"

namespace {

// The server-configuration request, as its address names it.
constexpr const char* kConfigPath = "api/kvp_device/device_config";

// A request whose reply came back with a success status.
bool isAnswered(const net::RecordingTransport::Record& record) {
    return record.finished && record.error == net::TransportError::None && record.status >= 200 &&
           record.status < 300;
}

std::string migrationText(AppDelegate::DatabaseMigration migration) {
    switch (migration) {
        case AppDelegate::DatabaseMigration::FirstLaunch:
            return "first launch: database set up, device facts written to phone_info";
        case AppDelegate::DatabaseMigration::VersionChange:
            return "relaunch after a version change: mach_spec refilled";
        case AppDelegate::DatabaseMigration::None:
            break;
    }
    return "relaunch: database kept as it was";
}

// Said only when this launch found the database damaged.
std::string replacementText(const DBHelper::Replacement& replacement, bool open) {
    if (replacement.keptAs.empty())
        return os::format("damaged (%@); it could not be moved aside and is not used",
                          replacement.damage);
    const std::string kept = std::filesystem::path(replacement.keptAs).filename().string();
    if (!open)
        return os::format("damaged (%@), kept aside as %@; no working copy could be made",
                          replacement.damage, kept);
    return os::format(
        "damaged (%@), kept aside as %@ and replaced by the shipped copy; %d test score(s) and "
        "%d benchmark result(s) kept",
        replacement.damage, kept, replacement.testScores, replacement.benchmarkScores);
}

std::string networkText(int32_t type) {
    switch (type) {
        case 0:
            return "Wi-Fi (0)";
        case 2:
            return "cellular (2)";
        default:
            return "none (-1)";
    }
}

// How the configuration requests of this run ended, by their records.
struct ConfigRequests {
    int answered = 0, failed = 0;
};

ConfigRequests configRequestsIn(const std::vector<net::RecordingTransport::Record>& requests) {
    ConfigRequests counts;
    for (const auto& record : requests) {
        if (!record.finished || record.url.find(kConfigPath) == std::string::npos) continue;
        if (isAnswered(record))
            ++counts.answered;
        else
            ++counts.failed;
    }
    return counts;
}

// A request that failed reaches the poll as an empty reply, and is counted among its retries all
// the same: the line tells the two apart.
std::string pollText(const AppDelegate& delegate,
                     const std::vector<net::RecordingTransport::Record>& requests) {
    const uint64_t retries = delegate.configAPIRetry();
    const ConfigRequests counts = configRequestsIn(requests);
    const std::string failed =
        counts.failed > 0 ? os::format(", %d failed", counts.failed) : std::string();
    switch (delegate.configAPIStatus()) {
        case AppDelegate::kConfigDone:
            if (counts.answered == 0 && counts.failed > 0)
                return os::format("given up: all %d request(s) failed", counts.failed);
            return os::format("applied after %ld request(s)%@", static_cast<int64_t>(retries + 1),
                              failed);
        case AppDelegate::kConfigRequesting:
            return "waiting for the server's reply" +
                   (counts.failed > 0 ? os::format(" (%d earlier request(s) failed)", counts.failed)
                                      : std::string());
        case AppDelegate::kConfigRetryDue: {
            const int64_t replies =
                std::max<int64_t>(0, static_cast<int64_t>(retries) - counts.failed);
            return os::format("retrying (%ld reply(s) without the audio standard%@)", replies,
                              failed);
        }
        default:
            return "not requested yet (no network)";
    }
}

std::string scoreText(int64_t score) {
    if (score < 0) return "untested";
    return std::to_string(score);
}

}  // namespace

std::string LaunchSummary::text(const AppDelegate& delegate,
                                const std::vector<net::RecordingTransport::Record>& requests,
                                double ranSeconds, const std::string& table) {
    const auto& device = hw::Device::current();
    std::ostringstream out;
    out << "Kestrelvale\n"
        << "  device:   " << CustomUtil::getMachName() << " (" << CustomUtil::getMachRawName()
        << "), system " << device.systemVersion() << ", \"" << device.name() << "\"\n"
        << "  language: " << CustomUtil::getLang() << "\n"
        << "  sandbox:  " << os::Sandbox::shared().home().string() << "\n"
        << "  clock:    " << (os::Clock::shared().isVirtual() ? "virtual" : "real") << ", ran "
        << os::format("%.1f", ranSeconds) << " s\n"
        << "  launch:   " << migrationText(delegate.databaseMigration()) << "\n";
    auto& database = DBHelper::getInstance();
    if (auto replacement = database.replacement())
        out << "  database: " << replacementText(*replacement, database.isOpen()) << "\n";
    if (auto kept = os::UserDefaults::standard().unreadableFileKeptAs())
        out << "  preferences: unreadable, "
            << (kept->empty() ? std::string("could not be moved aside")
                              : "kept aside as " + kept->filename().string())
            << "; started with empty settings\n";
    out << "  network:  " << networkText(delegate.networkType()) << "\n"
        << "  server configuration: " << pollText(delegate, requests) << "\n\n"
        << (table.empty() ? catalogueText() : table) << "\n"
        << requestsText(requests);
    return out.str();
}

std::string LaunchSummary::catalogueText() {
    DBStatement rows = DBHelper::getInstance().rawQuery(
        "SELECT id, name, isSupported, score, times FROM checkup WHERE isEnabled=1 "
        "ORDER BY group_id, item_order, id");
    std::ostringstream list;
    int total = 0, supported = 0, tested = 0;
    while (rows.next()) {
        ++total;
        const bool isSupported = rows.columnInt(2) != 0;
        const int64_t score = rows.columnInt(3);
        if (isSupported) ++supported;
        if (score >= 0) ++tested;
        list << os::format("  %5ld  %-34@ %-13@ %@\n", rows.columnInt(0),
                           rows.columnText(1).value_or(""),
                           isSupported ? "supported" : "not supported", scoreText(score));
    }
    std::ostringstream out;
    out << os::format("Test catalogue: %d tests, %d supported on this model, %d scored\n", total,
                      supported, tested)
        << os::format("  %5@  %-34@ %-13@ %@\n", "id", "name", "support", "score") << list.str();
    return out.str();
}

std::string LaunchSummary::requestsText(
    const std::vector<net::RecordingTransport::Record>& requests) {
    std::ostringstream list;
    int succeeded = 0, failed = 0, pending = 0;
    for (const auto& record : requests) {
        std::string outcome;
        if (!record.finished) {
            ++pending;
            outcome = "no reply yet";
        } else if (record.error != net::TransportError::None) {
            ++failed;
            outcome = os::format("failed: %@", net::errorName(record.error));
        } else if (record.status >= 200 && record.status < 300) {
            ++succeeded;
            outcome = os::format("HTTP %ld", static_cast<int64_t>(record.status));
        } else {
            ++failed;
            outcome = os::format("failed: HTTP %ld", static_cast<int64_t>(record.status));
        }
        // The report goes to the terminal like a log: a token in an address stays out of it.
        list << os::format("  %-5@ %@  -> %@\n", record.method, os::redactSecrets(record.url),
                           outcome);
    }
    std::ostringstream out;
    out << os::format("Server requests: %ld sent, %d answered, %d failed, %d without reply\n",
                      static_cast<int64_t>(requests.size()), succeeded, failed, pending)
        << list.str();
    return out.str();
}
