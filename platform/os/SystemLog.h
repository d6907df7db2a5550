#pragma once
// Console lines of the system log. Tests capture them instead of printing.
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace os {

class SystemLog {
  public:
    static SystemLog& shared();
    SystemLog() = default;  // made by the environment
    // One console line (the app's "NSLog"), its secrets redacted (os::redactSecrets).
    void write(const std::string& line);

    // While capturing, lines are kept (and not printed) until stopCapture().
    void startCapture();
    std::vector<std::string> stopCapture();
    std::vector<std::string> captured() const;
    void setEcho(bool echo);  // print to stderr (default true)
    // Also appends every line to this file (empty path: no file), made readable by the owner
    // only; false when it cannot be opened.
    bool setFile(const std::filesystem::path& path);

  private:
    mutable std::mutex mutex_;
    bool capturing_ = false;
    bool echo_ = true;
    std::vector<std::string> lines_;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file_{nullptr, &std::fclose};
};

}  // namespace os
