// The one logging entry point: log sender, recent messages, the run's work log and the console.
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "core/CustomSetting.h"
#include "hw/Device.h"
#include "os/Bundle.h"
#include "os/Clock.h"
#include "os/DateFormatter.h"
#include "os/FileDescriptor.h"
#include "os/LogText.h"
#include "os/Queue.h"
#include "os/Sandbox.h"
#include "ui/Screen.h"

struct CustomSetting::WorkLog {
    os::DateFormatter lineTime{"HH:mm:ss.SSS"};
    std::string path;
    os::FileDescriptor file;
};

namespace {

constexpr size_t kMaxRecentMessages = 50;

// What every destination of a monitor line gets: without secrets, then cut to a bounded length
// (a cut first could leave part of a secret that no longer reads as one).
std::string logLine(const std::string& message) {
    return os::clipForLog(os::redactSecrets(message), CustomSetting::kMaxLogLineBytes);
}

}  // namespace

uint64_t CustomSetting::logLevelForInfoType(InfoType type) {
    static constexpr std::array<uint64_t, 5> kLevels = {1, 2, 0, 3, 4};
    return (type - 1) <= 4 ? kLevels[type - 1] : 0;
}

std::string CustomSetting::redactedMessage(const std::string& message) {
    return os::redactSecrets(message);
}

void CustomSetting::showInfoOnMonitorWithType_info(InfoType type, const std::string& message) {
    const double date = os::Clock::shared().now();
    // Secrets are removed here, before the line reaches any of its destinations (the log sender
    // and the console also redact what reaches them by other ways, with the same function).
    const std::string line = logLine(message);
    auto& settings = sharedInstance();
    if (auto sender = settings.logSenderLink())
        sender->addLog_date_level(line, date, logLevelForInfoType(type));
    settings.addCustomMessageWithInfo_time(line, date);
    if (settings.isAdministrator()) {
        if (auto console = settings.consoleLink()) {
            os::Queue::main().async(
                [console, line, type] { console->addInformation_type(line, type); });
        }
    }
}

void CustomSetting::showInfoOnMonitor(const std::string& message) {
    showInfoOnMonitorWithType_info(0, message);
}

void CustomSetting::showInfoForciblyOnMonitor(const std::string& message) {
    const double date = os::Clock::shared().now();
    const std::string line = logLine(message);
    auto& settings = sharedInstance();
    if (auto sender = settings.logSenderLink()) sender->addLog_date_level(line, date, 0);
    settings.addCustomMessageWithInfo_time(line, date);
    if (settings.isAdministrator()) {
        if (auto console = settings.consoleLink()) {
            os::Queue::main().async(
                [console, line] { console->addInformation_ignoreShowingInfoPause(line, true); });
        }
    }
}

void CustomSetting::addCustomMessageWithInfo_time(const std::string& message, double time) {
    if (message.empty()) return;
    std::lock_guard lock(messagesMutex_);
    if (!workLog_) {
        // The first message of the run names and creates the work log.
        workLog_ = std::make_shared<WorkLog>();
        const os::DateFormatter fileTime("yyyyMMddHHmmss");
        workLog_->path =
            (os::Sandbox::shared().documents() /
             os::format("WorkLogs_%@.log", fileTime.stringFromDate(os::Clock::shared().now())))
                .string();
        // Readable by the owner only; a link or a pipe put at the name is not opened.
        workLog_->file =
            os::file::openRegular(workLog_->path, O_WRONLY | O_CREAT | O_TRUNC | O_APPEND);
    }
    std::string line = os::format("%@\t%@", workLog_->lineTime.stringFromDate(time), message);
    customMessages_.push_back(line);
    if (customMessages_.size() > kMaxRecentMessages) customMessages_.erase(customMessages_.begin());
    if (workLog_->file) {
        // A failed write is ignored; the message stays in the recent list.
        line += '\n';
        for (size_t done = 0; done < line.size();) {
            const ssize_t n = ::write(workLog_->file.get(), line.data() + done, line.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
    }
    if (messagesObserver_) messagesObserver_(customMessages_);
}

std::string CustomSetting::workLogPath() const {
    std::lock_guard lock(messagesMutex_);
    return workLog_ ? workLog_->path : std::string();
}

std::vector<std::string> CustomSetting::customMessages() const {
    std::lock_guard lock(messagesMutex_);
    return customMessages_;
}

void CustomSetting::setCustomMessagesObserver(
    std::function<void(const std::vector<std::string>&)> observer) {
    std::lock_guard lock(messagesMutex_);
    messagesObserver_ = std::move(observer);
}

void CustomSetting::checkNecessaryInfo() {
    auto& bundle = os::Bundle::main();
    auto shortVersion = bundle.shortVersion();
    auto build = bundle.buildVersion();
    if (shortVersion && build) setAppVersion(os::format("%@.%@", *shortVersion, *build));
    if (auto identifier = bundle.identifier()) setAppBundleID(*identifier);
    const std::string system = hw::Device::current().systemVersion();
    if (!system.empty()) setOsVersion(system);
}

void CustomSetting::setMonitor() {
    if (!isAdministrator()) return;
    auto console = consoleLink();
    if (!console) return;
    const gfx::Rect screen = ui::Screen::main().bounds();
    console->setViewFrame(0, 0.6 * screen.height(), screen.width(), console->minHeight());
    os::Queue::main().after(1.0, [console] { console->bringToFront(); });
}

void CustomSetting::bringMonitorToFront() {
    if (!isAdministrator()) return;
    if (auto console = consoleLink()) console->bringToFront();
}

void CustomSetting::closeMonitor() {
    if (auto console = consoleLink()) {
        console->stopMonitoring();
        console->clearDelegate();
        console->hide();
    }
}
