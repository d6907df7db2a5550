/*
 * Builds the text report of a run from the app's delegate, shared objects such as the device,
 * clock, database and preferences, and the transport's request records. text() puts it together:
 * the head lines, then the given table or else the test catalogue, then the requests. The journal
 * and the list of written files are separate pieces that text() does not include. Everything is
 * returned as a string and nothing is printed here. Words come from localized keys, so columns are
 * measured at run time before they are padded.
 */
#include "app/LaunchSummary.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "app/AppDelegate.h"
#include "app/TerminalText.h"
#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "core/DBHelper.h"
#include "hw/Device.h"
#include "net/Url.h"
#include "os/Clock.h"
#include "os/Format.h"
#include "os/Locale.h"
#include "os/LogText.h"
#include "os/NumberText.h"
#include "os/Sandbox.h"
#include "os/UserDefaults.h"
#include "simuser/SimulatedUser.h"

namespace {

// The server-configuration request, as its address names it.
constexpr const char* kConfigPath = "api/kvp_device/device_config";

std::string reportText(const std::string& key) {
    return CustomUtil::langStr(key);
}

// A count in words: one key's text for one, the other's for any other number.
std::string counted(const char* one, const char* other, int64_t count) {
    return os::format(reportText(count == 1 ? one : other), count);
}

// A request whose reply came back with a success status.
bool isAnswered(const net::RecordingTransport::Record& record) {
    // No transport error is not enough: a record with status 404 or 302 has none and still does
    // not count as answered.
    return record.finished && record.error == net::TransportError::None && record.status >= 200 &&
           record.status < 300;
}

// Without a default label, a compiler that checks enum switches can point out a value added later;
// until it has a case it reads as the kept database.
std::string migrationText(AppDelegate::DatabaseMigration migration) {
    switch (migration) {
        case AppDelegate::DatabaseMigration::FirstLaunch:
            return reportText("LOCALIZE_REPORT_LAUNCH_FIRST");
        case AppDelegate::DatabaseMigration::VersionChange:
            return reportText("LOCALIZE_REPORT_LAUNCH_VERSION_CHANGE");
        case AppDelegate::DatabaseMigration::None:
            break;
    }
    return reportText("LOCALIZE_REPORT_LAUNCH_KEPT");
}

// Said only when this launch found the database damaged. The damage is SQLite's own words.
std::string replacementText(const DBHelper::Replacement& replacement, bool open) {
    // The three outcomes, in order: the damaged file could not be moved away; it was moved, but no
    // database is open now; it was moved and a database is open, and then the replacement's two
    // score counts are told as well.
    if (replacement.keptAs.empty())
        return os::format(reportText("LOCALIZE_REPORT_DATABASE_NOT_MOVED"), replacement.damage);
    const std::string kept = std::filesystem::path(replacement.keptAs).filename().string();
    if (!open)
        return os::format(reportText("LOCALIZE_REPORT_DATABASE_NO_COPY"), replacement.damage, kept);
    return os::format(reportText("LOCALIZE_REPORT_DATABASE_REPLACED"), replacement.damage, kept,
                      replacement.testScores, replacement.benchmarkScores);
}

// Any code other than 0 and 2 reads as no network, 1 and negative numbers included.
std::string networkText(int32_t type) {
    switch (type) {
        case 0:
            return reportText("LOCALIZE_REPORT_NETWORK_WIFI");
        case 2:
            return reportText("LOCALIZE_REPORT_NETWORK_CELLULAR");
        default:
            return reportText("LOCALIZE_REPORT_NETWORK_NONE");
    }
}

// The language as the device or --lang gave it; the app's own setting, when it has one, wins.
std::string languageText() {
    // The list may be empty, where front() would be undefined; a dash then stands for the
    // language.
    const auto preferred = os::Locale::current().preferredLanguages();
    const std::string given = preferred.empty() ? std::string("-") : preferred.front();
    const std::string setting = CustomSetting::sharedInstance().defaultLanguage();
    if (setting.empty()) return given;
    return os::format(reportText("LOCALIZE_REPORT_LANGUAGE_SETTING"), given, setting);
}

// How the configuration requests of this run ended, by their records.
struct ConfigRequests {
    int64_t answered = 0, failed = 0;
};

// The path is looked for anywhere in the address, so the server's host makes no difference. A
// request still under way is neither answered nor failed, so the two counts may add up to less
// than the requests sent.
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
    const auto retries = static_cast<int64_t>(delegate.configAPIRetry());
    const ConfigRequests counts = configRequestsIn(requests);
    switch (delegate.configAPIStatus()) {
        case AppDelegate::kConfigDone:
            // Decided by the records and not by the retry count: with no request answered and,
            // say, 3 failed, the poll ended without any reply, and the line tells the 3. One
            // answered request is enough to go on to the cases below.
            if (counts.answered == 0 && counts.failed > 0)
                return counted("LOCALIZE_REPORT_CONFIG_GIVEN_UP_ONE",
                               "LOCALIZE_REPORT_CONFIG_GIVEN_UP_OTHER", counts.failed);
            // Replies came, but none was a configuration: nothing was applied.
            if (!delegate.configApplied())
                return counted("LOCALIZE_REPORT_CONFIG_NONE_USABLE_ONE",
                               "LOCALIZE_REPORT_CONFIG_NONE_USABLE_OTHER", retries + 1);
            // The first attempt counts beside its retries: with configAPIRetry() at 2 the text
            // says 3. Failed requests are within that number, so the clause added after it names a
            // part of the 3 and not more attempts.
            return counted("LOCALIZE_REPORT_CONFIG_APPLIED_ONE",
                           "LOCALIZE_REPORT_CONFIG_APPLIED_OTHER", retries + 1) +
                   (counts.failed > 0
                        ? os::format(reportText("LOCALIZE_REPORT_CONFIG_FAILED_AMONG"),
                                     counts.failed)
                        : std::string());
        // The request under way is unfinished and so not in the counts: failures told here belong
        // to earlier ones.
        case AppDelegate::kConfigRequesting:
            return reportText("LOCALIZE_REPORT_CONFIG_WAITING") +
                   (counts.failed > 0
                        ? counted("LOCALIZE_REPORT_CONFIG_EARLIER_FAILED_ONE",
                                  "LOCALIZE_REPORT_CONFIG_EARLIER_FAILED_OTHER", counts.failed)
                        : std::string());
        case AppDelegate::kConfigRetryDue: {
            // What is left of the retries after the failed requests are replies that held no
            // configuration: 3 retries with 1 failure leave 2 replies. The floor of 0 keeps a
            // negative count out of the text when the records hold more failures than the poll has
            // counted retries.
            const int64_t replies = std::max<int64_t>(0, retries - counts.failed);
            std::string why;
            if (replies > 0)
                why = counted("LOCALIZE_REPORT_CONFIG_REPLIES_WITHOUT_ONE",
                              "LOCALIZE_REPORT_CONFIG_REPLIES_WITHOUT_OTHER", replies);
            // Either reason can stand alone; the "; " goes in only when replies were named first.
            if (counts.failed > 0)
                why += (why.empty() ? "" : "; ") +
                       counted("LOCALIZE_REPORT_CONFIG_REQUESTS_FAILED_ONE",
                               "LOCALIZE_REPORT_CONFIG_REQUESTS_FAILED_OTHER", counts.failed);
            return why.empty()
                       ? reportText("LOCALIZE_REPORT_CONFIG_RETRYING")
                       : os::format(reportText("LOCALIZE_REPORT_CONFIG_RETRYING_BECAUSE"), why);
        }
        // Any status not named above ends here, so a new state of the poll needs a case of its own
        // or it is reported as not requested.
        default:
            return reportText("LOCALIZE_REPORT_CONFIG_NOT_REQUESTED");
    }
}

// The general text serves Failed and None alike. failureOf() asks only when there is an error, so
// None does not come from there.
std::string transportErrorText(net::TransportError error) {
    switch (error) {
        case net::TransportError::BadURL:
            return reportText("LOCALIZE_REPORT_NET_BAD_URL");
        case net::TransportError::CannotConnect:
            return reportText("LOCALIZE_REPORT_NET_CANNOT_CONNECT");
        case net::TransportError::NotConnected:
            return reportText("LOCALIZE_REPORT_NET_NOT_CONNECTED");
        case net::TransportError::TimedOut:
            return reportText("LOCALIZE_REPORT_NET_TIMED_OUT");
        case net::TransportError::Certificate:
            return reportText("LOCALIZE_REPORT_NET_CERTIFICATE");
        case net::TransportError::Cancelled:
            return reportText("LOCALIZE_REPORT_NET_CANCELLED");
        case net::TransportError::TooLarge:
            return reportText("LOCALIZE_REPORT_NET_TOO_LARGE");
        case net::TransportError::RedirectRefused:
            return reportText("LOCALIZE_REPORT_NET_REDIRECT_REFUSED");
        case net::TransportError::BadReply:
            return reportText("LOCALIZE_REPORT_NET_BAD_REPLY");
        case net::TransportError::Unfinished:
            return reportText("LOCALIZE_REPORT_NET_UNFINISHED");
        case net::TransportError::None:
        case net::TransportError::Failed:
            break;
    }
    return reportText("LOCALIZE_REPORT_NET_FAILED");
}

// Why a finished request failed, or empty when it was answered.
std::string failureOf(const net::RecordingTransport::Record& record) {
    // The transport's error outranks the status, so a record with both is named by the error. The
    // text returned is also the key under which requestsText() groups failures: two errors with
    // the same wording become one reason.
    if (record.error != net::TransportError::None) return transportErrorText(record.error);
    if (record.status >= 200 && record.status < 300) return {};
    return os::format("HTTP %ld", static_cast<int64_t>(record.status));
}

// "https://host:port" of an address, without its path, query or user information.
std::string hostOf(const std::string& url) {
    const auto parsed = net::Url::parse(url);
    // An address that cannot be taken apart is used whole, with its secrets redacted. In the
    // grouping by host, each distinct address of this kind then forms a group of its own.
    if (!parsed || parsed->host.empty()) return os::redactSecrets(url);
    // A colon inside the host means an IPv6 address, which needs brackets to keep the port apart:
    // host "::1" with port 8080 becomes "[::1]:8080".
    std::string host =
        parsed->host.find(':') != std::string::npos ? "[" + parsed->host + "]" : parsed->host;
    // A negative port stands for an address that names none, and nothing is added for it.
    if (parsed->port >= 0) host += ":" + std::to_string(parsed->port);
    return parsed->scheme + "://" + host;
}

// A label and its colon as the language writes it (French with a space before it), padded so
// that the values after it line up.
std::string labelText(const std::string& key) {
    return os::format(reportText("LOCALIZE_REPORT_LABEL"), reportText(key));
}

std::string reportLabel(const std::string& key, size_t width) {
    return TerminalText::padded(labelText(key), width);
}

// The width that lines up the values after these labels, one column after the longest.
size_t labelWidth(const std::string& key) {
    // Measures the same text that reportLabel() pads, colon included. Both have to go through
    // labelText(), or the values fall out of line.
    return TerminalText::columns(labelText(key)) + 1;
}

std::string scoreText(int64_t score) {
    // 0 is a real score; only a negative one means untested. catalogueText() draws the same line
    // when it counts the tested ones.
    if (score < 0) return reportText("LOCALIZE_REPORT_UNTESTED");
    return std::to_string(score);
}

}  // namespace

std::string LaunchSummary::text(const AppDelegate& delegate,
                                const std::vector<net::RecordingTransport::Record>& requests,
                                double ranSeconds, const std::string& table, bool verbose) {
    const auto& device = hw::Device::current();
    // The first lines' values line up; the longer labels below take one space.
    size_t width = 0;
    // Only these six labels set the column, since which of them is the longest depends on the
    // language. The labels passed with width 0 further down are left out, so that a long one does
    // not push all the values to the right.
    for (const char* key :
         {"LOCALIZE_REPORT_DEVICE", "LOCALIZE_REPORT_LANGUAGE", "LOCALIZE_REPORT_SANDBOX",
          "LOCALIZE_REPORT_CLOCK", "LOCALIZE_REPORT_LAUNCH", "LOCALIZE_REPORT_NETWORK"})
        width = std::max(width, labelWidth(key));
    std::ostringstream out;
    out << "Kestrelvale\n"
        << "  " << reportLabel("LOCALIZE_REPORT_DEVICE", width)
        << os::format(reportText("LOCALIZE_REPORT_DEVICE_VALUE"), CustomUtil::getMachName(),
                      CustomUtil::getMachRawName(), device.systemVersion(), device.name())
        << "\n"
        << "  " << reportLabel("LOCALIZE_REPORT_LANGUAGE", width) << languageText() << "\n"
        << "  " << reportLabel("LOCALIZE_REPORT_SANDBOX", width)
        << os::Sandbox::shared().home().string() << "\n"
        << "  " << reportLabel("LOCALIZE_REPORT_CLOCK", width)
        << os::format(reportText(os::Clock::shared().isVirtual() ? "LOCALIZE_REPORT_CLOCK_VIRTUAL"
                                                                 : "LOCALIZE_REPORT_CLOCK_REAL"),
                      os::localizedDecimal(ranSeconds, 1))
        << "\n"
        << "  " << reportLabel("LOCALIZE_REPORT_LAUNCH", width)
        << migrationText(delegate.databaseMigration()) << "\n";
    auto& database = DBHelper::getInstance();
    // Most launches have no such line: it appears only when a replacement is on record, and the
    // database's present state decides its wording.
    if (auto replacement = database.replacement())
        out << "  " << reportLabel("LOCALIZE_REPORT_DATABASE", 0)
            << replacementText(*replacement, database.isOpen()) << "\n";
    // Two levels of absence: no value means there is nothing to tell, while an empty path means
    // the unreadable file could not be moved aside.
    if (auto kept = os::UserDefaults::standard().unreadableFileKeptAs())
        out << "  " << reportLabel("LOCALIZE_REPORT_PREFERENCES", 0)
            << (kept->empty() ? reportText("LOCALIZE_REPORT_PREFERENCES_NOT_MOVED")
                              : os::format(reportText("LOCALIZE_REPORT_PREFERENCES_KEPT"),
                                           kept->filename().string()))
            << "\n";
    out << "  " << reportLabel("LOCALIZE_REPORT_NETWORK", width)
        << networkText(delegate.networkType()) << "\n"
        << "  " << reportLabel("LOCALIZE_REPORT_SERVER_CONFIGURATION", 0)
        << pollText(delegate, requests) << "\n\n"
        << (table.empty() ? catalogueText() : table) << "\n"
        << requestsText(requests, verbose);
    return out.str();
}

// Works in two passes: the first collects the rows, the totals and the widest name, the second
// prints. The summary and the headings come before the rows and already need the final figures.
std::string LaunchSummary::catalogueText() {
    struct Row {
        int64_t id;
        std::string name, support, score;
    };
    std::vector<Row> list;
    int total = 0, supported = 0, tested = 0;
    const std::string nameTitle = reportText("LOCALIZE_REPORT_COLUMN_NAME");
    const std::string supportTitle = reportText("LOCALIZE_REPORT_COLUMN_SUPPORT");
    const std::string yes = reportText("LOCALIZE_REPORT_SUPPORTED");
    const std::string no = reportText("LOCALIZE_REPORT_NOT_SUPPORTED");
    size_t nameWidth = TerminalText::columns(nameTitle);
    // The title and both answers are measured, as any of the three may be the longest in a given
    // language. The 2 is the gap before the score column.
    const size_t supportWidth = std::max({TerminalText::columns(supportTitle),
                                          TerminalText::columns(yes), TerminalText::columns(no)}) +
                                2;
    for (const auto& test : CustomSetting::enabledCatalogueRows()) {
        ++total;
        const bool isSupported = test.supported;
        const int64_t score = test.score;
        if (isSupported) ++supported;
        // Counted whether or not the test is supported, so a score kept for an unsupported test
        // raises this total too, and `tested` can exceed `supported`.
        if (score >= 0) ++tested;
        Row row{test.type, test.name, isSupported ? yes : no, scoreText(score)};
        // The name has to be measured before the row is moved into the list, which leaves its
        // strings unspecified.
        nameWidth = std::max(nameWidth, TerminalText::columns(row.name));
        list.push_back(std::move(row));
    }
    std::ostringstream out;
    out << os::format(reportText("LOCALIZE_REPORT_CATALOGUE_SUMMARY"), total, supported, tested)
        << "\n"
        << os::format("  %5@  ", "id") << TerminalText::padded(nameTitle, nameWidth + 2)
        << TerminalText::padded(supportTitle, supportWidth)
        << reportText("LOCALIZE_REPORT_COLUMN_SCORE") << "\n";
    for (const auto& row : list) {
        // The id's five columns and the spaces around it repeat those of the heading above; a
        // change to one needs the same change to the other.
        out << os::format("  %5ld  ", row.id) << TerminalText::padded(row.name, nameWidth + 2)
            << TerminalText::padded(row.support, supportWidth) << row.score << "\n";
    }
    return out.str();
}

// Walks the records once, putting each into one of three tallies that together make up the number
// of requests. Depending on the outcome and on `verbose`, a record also gets a line of its own or
// joins its host's group. The lines wait in `list`, because the summary with the finished tallies
// is printed ahead of them.
std::string LaunchSummary::requestsText(
    const std::vector<net::RecordingTransport::Record>& requests, bool verbose) {
    std::ostringstream list;
    int succeeded = 0, failed = 0, pending = 0;
    // Failed requests by host, in the order the hosts were first asked: each reason and its
    // count, in the order met.
    struct HostFailures {
        std::string host;
        int count = 0;
        // Kept as a vector because a map would sort the reasons and lose the order in which they
        // were met.
        std::vector<std::pair<std::string, int>> reasons;
    };
    std::vector<HostFailures> byHost;
    for (const auto& record : requests) {
        std::string outcome;
        if (!record.finished) {
            // An unanswered request gets its own line in the short report too, as it belongs to no
            // host's group.
            ++pending;
            outcome = reportText("LOCALIZE_REPORT_REQUEST_NO_REPLY");
        } else if (const std::string failure = failureOf(record); !failure.empty()) {
            ++failed;
            outcome = os::format(reportText("LOCALIZE_REPORT_REQUEST_FAILED"), failure);
            // The short report files the failure under its host and skips the line below. A
            // verbose one writes the line and leaves `byHost` empty, so the section by host is not
            // printed at the end.
            if (!verbose) {
                const std::string host = hostOf(record.url);
                auto group = std::find_if(byHost.begin(), byHost.end(),
                                          [&](const HostFailures& h) { return h.host == host; });
                // The insertion may move the vector's storage, so `group` takes the iterator that
                // insert() returns. For the same reason the host is searched for afresh with each
                // record and no iterator is kept between them.
                if (group == byHost.end()) group = byHost.insert(byHost.end(), {host, 0, {}});
                ++group->count;
                auto reason = std::find_if(group->reasons.begin(), group->reasons.end(),
                                           [&](const auto& r) { return r.first == failure; });
                if (reason == group->reasons.end())
                    group->reasons.emplace_back(failure, 1);
                else
                    ++reason->second;
                continue;
            }
        } else {
            ++succeeded;
            // Counted in the summary line; only a verbose report lists each one.
            if (!verbose) continue;
            outcome = os::format("HTTP %ld", static_cast<int64_t>(record.status));
        }
        // The report goes to the terminal like a log: a token in an address stays out of it.
        std::string address = os::redactSecrets(record.url);
        // The address a request was redirected to can carry a token as well, so it is redacted
        // like the first.
        if (!record.redirectedTo.empty())
            address += "  " + os::format(reportText("LOCALIZE_REPORT_REQUEST_REDIRECTED"),
                                         os::redactSecrets(record.redirectedTo));
        list << os::format("  %-5@ %@  -> %@\n", record.method, address, outcome);
    }
    std::ostringstream out;
    out << os::format(reportText("LOCALIZE_REPORT_REQUESTS_SUMMARY"),
                      static_cast<int64_t>(requests.size()), succeeded, failed, pending)
        << "\n"
        << list.str();
    if (!byHost.empty()) {
        // Hosts are measured over all groups first, so that the counts after them stand in one
        // column.
        size_t hostWidth = 0;
        for (const auto& group : byHost)
            hostWidth = std::max(hostWidth, TerminalText::columns(group.host));
        out << "  " << reportText("LOCALIZE_REPORT_FAILED_BY_HOST") << "\n";
        for (const auto& group : byHost) {
            std::string reasons;
            for (const auto& [reason, count] : group.reasons) {
                if (!reasons.empty()) reasons += ", ";
                // A single reason has the same count as the host, which is already printed before
                // it, so the number is left out. Three failures, two with status 500 and one with
                // 404, give "HTTP 500 (2), HTTP 404 (1)".
                reasons +=
                    group.reasons.size() == 1 ? reason : os::format("%@ (%d)", reason, count);
            }
            out << "    " << TerminalText::padded(group.host, hostWidth + 2)
                << os::format("%4d  ", group.count) << reasons << "\n";
        }
    }
    return out.str();
}

std::string LaunchSummary::journalText(const std::vector<std::string>& journal) {
    std::string out = reportText("LOCALIZE_REPORT_USER_DID") + ":\n";
    // A line said again and again in a row is said once, with how often. Each step is numbered
    // as the picture --screenshots keeps of it.
    const auto steps = simuser::SimulatedUser::steps(journal);
    // The last number is the longest, so its digits set the width: with 12 steps it is 2, and step
    // 3 is written as " 3". Without steps the loop does not run and only the heading is returned.
    const size_t width = std::to_string(steps.size()).size();
    for (size_t i = 0; i < steps.size(); ++i) {
        std::string number = std::to_string(i + 1);
        number.insert(0, width - number.size(), ' ');
        // The two escapes are the UTF-8 bytes of the multiplication sign. The % after them ends
        // the second escape; a hex digit in its place would be read as part of it.
        out += "  " + number + "  " + steps[i].line +
               (steps[i].times > 1 ? os::format(" (\xc3\x97%d)", static_cast<int>(steps[i].times))
                                   : "") +
               "\n";
    }
    return out;
}

std::string LaunchSummary::filesText(const Files& files) {
    // One table serves both loops, so the labels measured are the ones printed, and its order is
    // the order of the lines. The pointers refer into `files`, which outlives the call.
    const std::pair<const char*, const std::string*> lines[] = {
        {"LOCALIZE_REPORT_FILE_LOG", &files.log},
        {"LOCALIZE_REPORT_FILE_SCREENSHOT", &files.screenshot},
        {"LOCALIZE_REPORT_FILE_SCREENSHOTS", &files.screenshots},
        {"LOCALIZE_REPORT_FILE_CERTIFICATE", &files.certificate},
    };
    size_t width = 0;
    // A file that was not written has an empty path: it gets no line and does not widen the
    // column. With all the paths empty the result is an empty string.
    for (const auto& [key, path] : lines)
        if (!path->empty()) width = std::max(width, labelWidth(key));
    std::string out;
    for (const auto& [key, path] : lines)
        if (!path->empty()) out += reportLabel(key, width) + *path + "\n";
    return out;
}
