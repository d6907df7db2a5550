#pragma once
// Console lines of the system log. Tests capture them instead of printing.
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace os {

class SystemLog {
public:
    static SystemLog& shared();
    void write(const std::string& line);  // one console line (the app's "NSLog")

    // While capturing, lines are kept (and not printed) until stopCapture().
    void startCapture();
    std::vector<std::string> stopCapture();
    std::vector<std::string> captured() const;
    void setEcho(bool echo);  // print to stderr (default true)

private:
    SystemLog() = default;
    mutable std::mutex mutex_;
    bool capturing_ = false;
    bool echo_ = true;
    std::vector<std::string> lines_;
};

}  // namespace os
