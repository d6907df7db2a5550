#include "core/UncaughtExceptionHandler.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "core/TestUtil.h"
#include "hw/Device.h"
#include "os/Bundle.h"
#include "os/Clock.h"
#include "os/DateFormatter.h"
#include "os/EnvironmentSlot.h"
#include "os/LogText.h"
#include "os/NotificationCenter.h"
#include "os/OpenFolder.h"
#include "os/Queue.h"
#include "os/Sandbox.h"
#include "os/SystemLog.h"

namespace fs = std::filesystem;

namespace {

constexpr int kMaxFrames = 128;
// What the next launch reads of a saved report and its call stack: a report is a snapshot slot
// and the crash's reason, a stack a line per frame; anything larger was not written by a crash.
constexpr size_t kSavedReportLimit = 1024 * 1024;
constexpr size_t kSavedStackLimit = 256 * 1024;
// Each text of a crash record sent to the server.
constexpr size_t kRecordTextLimit = 256 * 1024;

// --- What a crash may use: fixed buffers prepared beforehand, read without locks or allocation ---

// The parts of a report that do not depend on the crash itself, as ready-escaped JSON members.
// Written into a ring of slots and published by index, so a signal handler always reads a complete
// slot while the app goes on refreshing the next one.
constexpr size_t kSlotSize = 64 * 1024;
constexpr int kSlots = 4;
struct Snapshot {
    char json[kSlotSize];
    size_t length = 0;
    double clockTime = 0;  // os::Clock at the refresh
    bool clockIsVirtual = false;
    timespec monotonic{};  // CLOCK_MONOTONIC at the refresh
};

// What the head of a report says, read from the settings and the screen; the bundle's development
// version is read with them whenever the head is built.
struct HeadInputs {
    std::optional<std::string> bundleID, appVersion, osVersion;
    std::optional<CheckType> testing;
    std::string language;  // of the testing name
    std::string topViewController;
    bool admin = false;
    bool operator==(const HeadInputs&) const = default;
};

HeadInputs currentHeadInputs() {
    auto& settings = CustomSetting::sharedInstance();
    HeadInputs in;
    in.bundleID = settings.appBundleID();
    in.appVersion = settings.appVersion();
    in.osVersion = settings.osVersion();
    in.testing = settings.testingID();
    if (in.testing) in.language = CustomUtil::getLang();
    in.topViewController = CustomSetting::topViewControllerClassName();
    in.admin = settings.isAdministrator();
    return in;
}

std::string headFrom(const HeadInputs& in) {
    std::string text;
    text += os::format("App Bundle ID: %@\n", in.bundleID.value_or("?"));
    text += os::format("App Version: %@\n", in.appVersion.value_or("?"));
    text += os::format("OS Version: %@\n", in.osVersion.value_or("?"));
    // Two keys, not a copy of the whole dictionary.
    const os::Value devShort =
        os::Bundle::main().objectForInfoDictionaryKey("makerBundleShortVersionString");
    const os::Value devBuild = os::Bundle::main().objectForInfoDictionaryKey("makerBundleVersion");
    if (!devShort.is_null() && !devBuild.is_null())
        text += os::format("App Version (Dev): %@\n", os::format("%@.%@", devShort, devBuild));
    if (in.testing) {
        text += os::format("Testing Name: %@\n",
                           os::format("%@ (ID: %@)", TestUtil::getTestName(*in.testing),
                                      std::to_string(*in.testing)));
    } else {
        text += os::format("Testing Name: %@\n", "Not testing.");
    }
    text += os::format("Top VC: %@\n", in.topViewController);
    if (in.admin) text += "***** Admin Mode is on! *****\n";
    return text;
}

}  // namespace

struct UncaughtExceptionHandler::CrashState {
    Snapshot slots[kSlots];
    std::atomic<int> current{-1};
    std::atomic<int> next{0};
    char reportPath[4096] = {0};
    // The folder of the three, held open since the handler was installed, and their names in it:
    // a signal handler writes there whatever the path comes to lead to.
    std::optional<os::OpenFolder> reportFolder;
    char reportName[256] = {0};
    char partialName[256] = {0};
    char stackName[256] = {0};
    std::atomic<int> crashCounter{0};    // crashes of this run
    std::atomic<int> problemCounter{0};  // problem reports of this run
    std::atomic<bool> installed{false};
    os::NotificationCenter::Token testingObserver;  // a new test under way changes the report
    // The recent messages with the JSON text of each and its line end (no quotes), oldest first:
    // a refresh follows every logged message, so it escapes only the new one.
    std::mutex escapedMutex;
    std::deque<std::pair<std::string, std::string>> escapedLines;
    // The head of the last refresh and what it was made of: a refresh follows every logged
    // message, and the head changes far less often.
    std::mutex headMutex;
    std::optional<HeadInputs> headInputs;
    std::string head;
    std::string headJson;  // the head as a JSON string
    // The members a refresh writes, kept between refreshes (under escapedMutex): a dead part's
    // test logs thousands of lines, and a fresh text for each was most of what logging cost.
    std::string snapshotText;
};

std::shared_ptr<UncaughtExceptionHandler::CrashState> UncaughtExceptionHandler::makeCrashState() {
    return std::make_shared<CrashState>();
}

namespace {

using CrashState = UncaughtExceptionHandler::CrashState;

CrashState& state() {
    return os::shared<CrashState>();
}

// The state of the live environment, or null once it has ended (a crash at exit).
CrashState* liveState() {
    return os::EnvironmentSlot<CrashState>::madeIfAny();
}

// JSON text of a string (with quotes), for the snapshot.
std::string jsonString(const std::string& text) {
    return os::Value(text).dump(-1, ' ', false, os::Value::error_handler_t::replace);
}

// --- Async-signal-safe writing helpers ---

void writeAll(int fd, const char* data, size_t length) {
    while (length > 0) {
        const ssize_t n = ::write(fd, data, length);
        if (n <= 0) return;
        data += n;
        length -= static_cast<size_t>(n);
    }
}

void writeText(int fd, const char* text) {
    writeAll(fd, text, std::strlen(text));
}

void writeInteger(int fd, long long value) {
    char digits[32];
    int n = 0;
    const bool negative = value < 0;
    unsigned long long v = negative ? 0ULL - static_cast<unsigned long long>(value)
                                    : static_cast<unsigned long long>(value);
    do {
        digits[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v > 0 && n < 30);
    if (negative) digits[n++] = '-';
    char out[32];
    for (int i = 0; i < n; ++i) out[i] = digits[n - 1 - i];
    writeAll(fd, out, static_cast<size_t>(n));
}

// JSON-escaped text without the quotes.
void writeEscaped(int fd, const char* text) {
    static const char hex[] = "0123456789abcdef";
    for (const char* p = text; *p; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (c == '"' || c == '\\') {
            const char pair[2] = {'\\', static_cast<char>(c)};
            writeAll(fd, pair, 2);
        } else if (c < 0x20) {
            const char esc[6] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 15]};
            writeAll(fd, esc, 6);
        } else {
            writeAll(fd, p, 1);
        }
    }
}

// Writes the saved report: its crash-specific members, the latest snapshot and, beside it, the
// call stack. Uses only async-signal-safe calls.
void writeSavedReport(const char* description, const char* name, int signal) {
    CrashState* live = liveState();
    if (!live || live->reportPath[0] == '\0' || !live->reportFolder) return;
    CrashState& s = *live;
    const os::OpenFolder& folder = *s.reportFolder;
    // The call stack first, so that the report never names a stack file that is not there.
    void* frames[kMaxFrames];
    const int count = ::backtrace(frames, kMaxFrames);
    // Neither file is written through a link planted at its name, nor into a pipe or device.
    const int stackFd = folder.openForWritingFromSignal(s.stackName);
    if (stackFd >= 0) {
        ::backtrace_symbols_fd(frames, count, stackFd);
        ::close(stackFd);
    }

    const int fd = folder.openForWritingFromSignal(s.partialName);
    if (fd < 0) return;
    writeText(fd, "{\"NAME\":\"");
    writeEscaped(fd, name);
    writeText(fd, "\",\"DESCRIPTION\":\"");
    writeEscaped(fd, description);
    writeText(fd, "\",\"SIGNAL\":");
    writeInteger(fd, signal);
    const int slot = s.current.load();
    if (slot >= 0) {
        const Snapshot& snap = s.slots[slot];
        // The time of the crash: the clock at the last refresh, plus the real time since then when
        // the clock is real.
        double seconds = snap.clockTime;
        if (!snap.clockIsVirtual) {
            timespec now{};
            ::clock_gettime(CLOCK_MONOTONIC, &now);
            seconds += static_cast<double>(now.tv_sec - snap.monotonic.tv_sec) +
                       static_cast<double>(now.tv_nsec - snap.monotonic.tv_nsec) / 1e9;
        }
        writeText(fd, ",\"TIME\":");
        writeInteger(fd, static_cast<long long>(seconds));
        writeText(fd, ",");
        writeAll(fd, snap.json, snap.length);
    }
    writeText(fd, "}");
    ::close(fd);
    folder.renameFromSignal(s.partialName, s.reportName);
}

const char* describeSignal(int signal) {
    switch (signal) {
        case SIGILL:
            return "SIGILL -- 程序非法指令信號\n";
        case SIGFPE:
            return "SIGFPE -- 程序浮點異常信號\n";
        case SIGBUS:
            return "SIGBUS -- 程序內存字節未對齊中止信號\n";
        case SIGABRT:
            return "SIGABRT -- 程序中止命令中止信號\n";
        case SIGKILL:
            return "SIGKILL -- 程序結束接收中止信號\n";
        case SIGSEGV:
            return "SIGSEGV -- 程序無效內存中止信號\n";
        case SIGTERM:
            return "SIGTERM -- 程序kill中止信號\n";
        default:
            return nullptr;
    }
}

void signalHandler(int signal) {
    writeText(STDERR_FILENO, "SignalHandler\n");
    CrashState* s = liveState();
    if (s && s->crashCounter.fetch_add(1) <= 0) {
        if (const char* description = describeSignal(signal)) {
            writeSavedReport(description, UncaughtExceptionHandler::kSignalExceptionName, signal);
        } else {
            // "Signal %d was raised!" without formatting functions.
            char text[64] = "Signal ";
            char digits[16];
            int n = 0;
            unsigned v = static_cast<unsigned>(signal);
            do {
                digits[n++] = static_cast<char>('0' + v % 10);
                v /= 10;
            } while (v > 0 && n < 15);
            size_t at = std::strlen(text);
            while (n > 0) text[at++] = digits[--n];
            text[at] = '\0';
            std::strcat(text, " was raised!");
            writeSavedReport(text, UncaughtExceptionHandler::kSignalExceptionName, signal);
        }
    }
    // The faulting code must not run on: end the process with the signal's default action.
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

void refreshSnapshot(const std::vector<std::string>& recent, bool terminating = false);

void terminateHandler() {
    std::string reason = "Unknown exception";
    if (auto current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const std::exception& e) {
            reason = e.what();
        } catch (...) {
        }
    } else {
        reason = "Terminated without an exception";
    }
    os::SystemLog::shared().write("exception: " + reason);
    CrashState* s = liveState();
    if (s && s->crashCounter.fetch_add(1) <= 0) {
        // Not in a signal handler: the snapshot can be brought up to date first.
        refreshSnapshot(CustomSetting::sharedInstance().customMessages(), true);
        writeSavedReport(reason.c_str(), "", 0);
    }
    std::abort();
}

std::string recentSection(const std::vector<std::string>& recent) {
    std::string text = "Last messages (Later one first):\n";
    for (auto it = recent.rbegin(); it != recent.rend(); ++it) text += *it + "\n";
    return text;
}

// JSON text of a string without its quotes.
std::string jsonBody(const std::string& text) {
    std::string json = jsonString(text);
    return json.substr(1, json.size() - 2);
}

// Adds the head as it stands, as a JSON string: the kept one while what it is made of stays the
// same. Terminating, it is built anew without the lock (the thread may have ended inside a
// refresh).
void appendHeadJson(CrashState& s, bool terminating, std::string& out) {
    if (terminating) {
        out += jsonString(UncaughtExceptionHandler::messageHead());
        return;
    }
    HeadInputs in = currentHeadInputs();
    std::lock_guard lock(s.headMutex);
    if (!s.headInputs || !(*s.headInputs == in)) {
        s.head = headFrom(in);
        s.headJson = jsonString(s.head);
        s.headInputs = std::move(in);
    }
    out += s.headJson;
}

// Rebuilds the report members that a crash takes as they are, into the next slot of the ring.
void refreshSnapshot(const std::vector<std::string>& recent, bool terminating) {
    CrashState& s = state();
    if (!s.installed) return;
    auto& settings = CustomSetting::sharedInstance();
    // Terminating, the thread may have ended inside a refresh: the last snapshot stands then.
    std::unique_lock lock(s.escapedMutex, std::defer_lock);
    if (!terminating) {
        lock.lock();
    } else if (!lock.try_lock()) {
        return;
    }
    std::string& json = s.snapshotText;
    json.clear();
    json += "\"HEAD\":";
    appendHeadJson(s, terminating, json);
    json += settings.isAdministrator() ? ",\"ADMIN\":true" : ",\"ADMIN\":false";
    json += ",\"RECENT\":";
    // The same text as jsonString(recentSection(recent)), built from each line's cached escape.
    auto& cache = s.escapedLines;
    // The list only grows at its end and loses its oldest lines.
    while (!cache.empty() && !recent.empty() && cache.front().first != recent.front())
        cache.pop_front();
    size_t kept = 0;
    while (kept < cache.size() && kept < recent.size() && cache[kept].first == recent[kept]) ++kept;
    cache.resize(kept);
    for (size_t i = kept; i < recent.size(); ++i)
        cache.emplace_back(recent[i], jsonBody(recent[i] + "\n"));
    static const std::string heading = "\"" + jsonBody(recentSection({}));
    size_t size = json.size() + heading.size() + 1;
    for (const auto& line : cache) size += line.second.size();
    // The newest messages win when the whole list does not fit.
    size_t first = 0;
    while (size + 1024 > kSlotSize && first < cache.size()) size -= cache[first++].second.size();
    json += heading;
    for (size_t i = cache.size(); i > first; --i) json += cache[i - 1].second;
    json += '"';
    if (json.size() > kSlotSize) return;

    const int slot = s.next.fetch_add(1) % kSlots;
    Snapshot& snap = s.slots[slot];
    std::memcpy(snap.json, json.data(), json.size());
    snap.length = json.size();
    snap.clockTime = os::Clock::shared().now();
    snap.clockIsVirtual = os::Clock::shared().isVirtual();
    ::clock_gettime(CLOCK_MONOTONIC, &snap.monotonic);
    s.current.store(slot);
}

// A text member of a saved report; anything else reads as empty.
std::string textMember(const os::Value& report, const char* key) {
    const os::Value& value = os::valueForKey(report, key);
    return value.is_string() ? value.get<std::string>() : std::string();
}

// A text of a crash record within its bound, cut between whole letters with a note of what was
// left out.
std::string cutForRecord(const std::string& text) {
    if (text.size() <= kRecordTextLimit) return text;
    size_t cut = kRecordTextLimit;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return text.substr(0, cut) + "\n… (" + std::to_string(text.size() - cut) + " more bytes)\n";
}

void copyPath(char* target, size_t size, const std::string& path) {
    std::snprintf(target, size, "%s", path.c_str());
}

}  // namespace

// --- Report parts ---

std::string UncaughtExceptionHandler::signalDescription(int signal) {
    if (const char* description = describeSignal(signal)) return description;
    return os::format("Signal %d was raised!", signal);
}

std::string UncaughtExceptionHandler::timeStampOf(double date) {
    return os::DateFormatter("yyyy/MM/dd-HH:mm:ss").stringFromDate(date);
}

std::string UncaughtExceptionHandler::stackText(const std::string& timeStamp,
                                                const std::string& description,
                                                const std::vector<std::string>& callStack) {
    std::string text = os::format("%@\n%@\n", timeStamp, description);
    for (const auto& line : callStack) text += line + "\n";
    return text;
}

std::string UncaughtExceptionHandler::messageHead() {
    return headFrom(currentHeadInputs());
}

std::string UncaughtExceptionHandler::messageText(const std::string& head,
                                                  const std::string& timeStamp,
                                                  const std::string& description,
                                                  const std::vector<std::string>& recentMessages) {
    return head + os::format("Exception Description (%@):\n%@\n\n", timeStamp, description) +
           recentSection(recentMessages);
}

os::Value UncaughtExceptionHandler::crashRecord(const std::string& stackText,
                                                const std::string& messageText,
                                                const std::string& title) {
    auto& bundle = os::Bundle::main();
    // A crash report is an upload like the log: the reason and the recent lines lose their
    // secrets the same way.
    return {
        {"CRASH_LOG", os::redactSecrets(cutForRecord(stackText))},
        {"CRASH_MSG", os::redactSecrets(cutForRecord(messageText))},
        // A missing bundle value must not stop the record: an empty text stands in.
        {"APP_VERSION", bundle.shortVersion().value_or("")},
        {"OS_VERSION", hw::Device::current().systemVersion()},
        {"MODEL", CustomUtil::getMachName()},
        {"OS", "iOS"},
        {"TYPE", "KVP"},
        {"TARGET", bundle.name().value_or("")},
        {"CRITICAL", 1},
        {"TITLE", os::redactSecrets(cutForRecord(title))},
    };
}

void UncaughtExceptionHandler::appendToCrashLog(const std::string& stackText) {
    os::file::append(os::Sandbox::shared().documents() / "crash.log", os::redactSecrets(stackText));
}

std::vector<std::string> UncaughtExceptionHandler::backtrace() {
    os::SystemLog::shared().write("backtrace");
    void* frames[kMaxFrames];
    const int count = ::backtrace(frames, kMaxFrames);
    std::unique_ptr<char*, decltype(&std::free)> symbols(::backtrace_symbols(frames, count),
                                                         &std::free);
    std::vector<std::string> lines;
    if (!symbols) return lines;
    for (int i = 0; i < count; ++i) lines.emplace_back(symbols.get()[i]);
    return lines;
}

// --- Installing and reporting ---

std::string UncaughtExceptionHandler::savedReportPath() {
    return (os::Sandbox::shared().documents() / "PendingCrashReport.json").string();
}

void UncaughtExceptionHandler::installUncaughtExceptionHandler() {
    CrashState& s = state();
    const std::string report = savedReportPath();
    const std::string stack = report + ".stack";
    // A report saved by the previous run is moved aside before this run may save its own.
    bool hasSaved = false;
    {
        std::error_code ec;
        hasSaved = fs::exists(report, ec);
    }
    copyPath(s.reportPath, sizeof s.reportPath, report);
    s.reportFolder = os::OpenFolder::open(fs::path(report).parent_path());
    copyPath(s.reportName, sizeof s.reportName, fs::path(report).filename().string());
    copyPath(s.partialName, sizeof s.partialName,
             fs::path(report + ".partial").filename().string());
    copyPath(s.stackName, sizeof s.stackName, fs::path(stack).filename().string());
    if (hasSaved) {
        // The stack file goes with its report; a crash of this run writes new ones under the same
        // names, so the earlier pair is renamed for sending.
        os::file::rename(report, report + ".previous");
        os::file::rename(stack, stack + ".previous");
    }

    // Loads the unwinder now, so that the first backtrace in a signal handler does not allocate.
    void* warm[4];
    ::backtrace(warm, 4);

    s.installed = true;
    auto& settings = CustomSetting::sharedInstance();
    settings.setCustomMessagesObserver(
        [](const std::vector<std::string>& recent) { refreshSnapshot(recent); });
    refreshSnapshot(settings.customMessages());
    s.testingObserver = os::NotificationCenter::defaultCenter().addObserver(
        CustomSettingTestingIDDidChangeNotification, nullptr, [](const os::Notification&) {
            refreshSnapshot(CustomSetting::sharedInstance().customMessages());
        });

    std::set_terminate(terminateHandler);
    struct sigaction action {};
    action.sa_handler = signalHandler;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGILL, SIGFPE, SIGBUS}) ::sigaction(signal, &action, nullptr);

    // The report goes out with a request that blocks: on a thread made for I/O.
    os::Queue::io().async([] { sendSavedCrashReport(); });
}

bool UncaughtExceptionHandler::sendSavedCrashReport() {
    const std::string report = savedReportPath() + ".previous";
    const std::string stack = savedReportPath() + ".stack.previous";
    auto text = os::file::read(report, kSavedReportLimit);
    if (!text && errno != EFBIG) return false;
    const os::Value saved = text ? os::parseJSON(*text) : os::Value();
    if (!saved.is_object()) {
        // A report cut short by the crash, or far larger than a crash writes, cannot be sent; it
        // is dropped rather than retried forever.
        os::file::remove(report);
        os::file::remove(stack);
        return false;
    }
    auto server = CustomSetting::sharedInstance().serverLink();
    if (!server) return false;

    std::vector<std::string> callStack;
    // A crash writes a line for each of at most kMaxFrames frames: the innermost are kept.
    if (auto lines = os::file::read(stack, kSavedStackLimit, os::file::Oversize::KeepStart)) {
        size_t start = 0;
        while (start < lines->size()) {
            size_t end = lines->find('\n', start);
            if (end == std::string::npos) end = lines->size();
            if (end > start && callStack.size() < static_cast<size_t>(kMaxFrames))
                callStack.push_back(lines->substr(start, end - start));
            start = end + 1;
        }
    }
    // Only the members this run's handler writes, as it writes them: anything else in a damaged
    // file is left alone rather than printed.
    const std::string description = textMember(saved, "DESCRIPTION");
    const os::Value& time = os::valueForKey(saved, "TIME");
    const std::string timeStamp =
        timeStampOf(time.is_number() ? static_cast<double>(os::intValue(time)) : 0.0);
    const std::string stackTxt = stackText(timeStamp, description, callStack);
    const std::string head = textMember(saved, "HEAD");
    const std::string message =
        head + os::format("Exception Description (%@):\n%@\n\n", timeStamp, description) +
        textMember(saved, "RECENT");
    const os::Value record = crashRecord(stackTxt, message, description);
    const os::Value& admin = os::valueForKey(saved, "ADMIN");
    if (admin.is_boolean() && admin.get<bool>()) appendToCrashLog(stackTxt);
    if (!server->postCrashLog(record)) return false;
    os::file::remove(report);
    os::file::remove(stack);
    return true;
}

void UncaughtExceptionHandler::handleException(const Exception& exception) {
    handleException_asynchronously(exception, false);
}

void UncaughtExceptionHandler::handleExceptionAsynchronously(const Exception& exception) {
    handleException_asynchronously(exception, true);
}

void UncaughtExceptionHandler::handleException_asynchronously(const Exception& exception,
                                                              bool asynchronously) {
    // One report per run of each kind: a problem report leaves the run's crash report unused.
    CrashState& s = state();
    std::atomic<int>& counter = asynchronously ? s.problemCounter : s.crashCounter;
    if (counter.fetch_add(1) > 0) return;

    std::vector<std::string> callStack = exception.callStackSymbols;
    if (callStack.empty()) {
        const os::Value& addresses = os::valueForKey(exception.userInfo, kAddressesKey);
        if (addresses.is_array())
            for (const auto& line : addresses) callStack.push_back(os::stringValue(line));
    }
    const std::string timeStamp = timeStampOf(os::Clock::shared().now());
    auto& settings = CustomSetting::sharedInstance();
    const std::string stack = stackText(timeStamp, exception.reason, callStack);
    const std::string message =
        messageText(messageHead(), timeStamp, exception.reason, settings.customMessages());
    const os::Value record = crashRecord(stack, message, exception.reason);
    if (auto server = settings.serverLink()) {
        if (asynchronously) {
            server->postAsyncCrashLog(record);
        } else {
            server->postCrashLog(record);
        }
    }
    if (settings.isAdministrator()) appendToCrashLog(stack);
    os::SystemLog::shared().write("handleException");
}

void CustomSetting::sendCrashLogAsynchronously(const std::string& message) {
    UncaughtExceptionHandler::Exception exception{"", message, {}, nullptr};
    CustomUtil::runAndWaitBlockInMainThread([exception] {
        UncaughtExceptionHandler handler;
        handler.handleExceptionAsynchronously(exception);
    });
}
