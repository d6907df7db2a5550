#include "os/SystemLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <utility>

#include "os/EnvironmentSlot.h"
#include "os/LogText.h"

namespace os {

SystemLog& SystemLog::shared() {
    return os::shared<SystemLog>();
}

void SystemLog::write(const std::string& text) {
    // Secrets never reach the console, its file or a capture.
    const std::string line = redactSecrets(text);
    std::lock_guard lock(mutex_);
    if (capturing_) {
        lines_.push_back(line);
        return;
    }
    if (echo_) std::fprintf(stderr, "%s\n", line.c_str());
    if (file_) {
        std::fprintf(file_.get(), "%s\n", line.c_str());
        std::fflush(file_.get());
    }
}

bool SystemLog::setFile(const std::filesystem::path& path) {
    std::lock_guard lock(mutex_);
    file_.reset();
    if (path.empty()) return true;
    // The log may hold device facts: readable by the owner only, and never written through a link.
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    file_.reset(::fdopen(fd, "a"));
    if (!file_) ::close(fd);
    return file_ != nullptr;
}

void SystemLog::startCapture() {
    std::lock_guard lock(mutex_);
    capturing_ = true;
    lines_.clear();
}

std::vector<std::string> SystemLog::stopCapture() {
    std::lock_guard lock(mutex_);
    capturing_ = false;
    return std::exchange(lines_, {});
}

std::vector<std::string> SystemLog::captured() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

void SystemLog::setEcho(bool echo) {
    std::lock_guard lock(mutex_);
    echo_ = echo;
}

}  // namespace os
