#include "os/SystemLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <utility>

#include "os/EnvironmentSlot.h"
#include "os/FileDescriptor.h"
#include "os/LogText.h"
#include "os/Sandbox.h"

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
    // The log may hold device facts: readable by the owner only, never written through a link, and
    // never opened as a pipe that would wait for a reader.
    FileDescriptor fd = file::openRegular(path, O_WRONLY | O_CREAT | O_APPEND);
    if (!fd) return false;
    file_.reset(::fdopen(fd.get(), "a"));
    if (file_) fd.release();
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
