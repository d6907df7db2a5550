#include "os/Sandbox.h"

#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <system_error>

#include "os/EnvironmentSlot.h"

namespace fs = std::filesystem;

namespace os {

#ifndef KV_RESOURCE_DIR
#define KV_RESOURCE_DIR "resources"
#endif

Sandbox::Sandbox() : resources_(KV_RESOURCE_DIR) {
    std::error_code ec;
    home_ = fs::temp_directory_path(ec) / ("kestrelvale-" + std::to_string(::getpid()));
}

Sandbox& Sandbox::shared() {
    return os::shared<Sandbox>();
}

void Sandbox::setHome(const fs::path& home) {
    std::lock_guard lock(mutex_);
    home_ = fs::absolute(home);
    std::error_code ec;
    for (const char* sub : {"Documents", "tmp", "Library/Caches", "Library/Preferences"})
        fs::create_directories(home_ / sub, ec);
}

fs::path Sandbox::home() const {
    std::lock_guard lock(mutex_);
    return home_;
}
fs::path Sandbox::documents() const {
    return home() / "Documents";
}
fs::path Sandbox::tmp() const {
    return home() / "tmp";
}
fs::path Sandbox::caches() const {
    return home() / "Library" / "Caches";
}

void Sandbox::setResourceDir(const fs::path& dir) {
    std::lock_guard lock(mutex_);
    resources_ = dir;
}

fs::path Sandbox::resourceDir() const {
    std::lock_guard lock(mutex_);
    return resources_;
}

std::optional<fs::path> Sandbox::resourcePath(const std::string& name) const {
    fs::path rel(name);
    // Resource names come from the app; still, never let one climb out of the bundle.
    if (name.empty() || rel.is_absolute()) return std::nullopt;
    for (const auto& part : rel)
        if (part == "..") return std::nullopt;
    fs::path full = resourceDir() / rel;
    std::error_code ec;
    if (!fs::is_regular_file(full, ec)) return std::nullopt;
    return full;
}

void Sandbox::setDeviceRoot(const fs::path& root) {
    std::lock_guard lock(mutex_);
    deviceRoot_ = fs::absolute(root);
    std::error_code ec;
    fs::create_directories(deviceRoot_, ec);
}

fs::path Sandbox::deviceRoot() const {
    std::lock_guard lock(mutex_);
    return deviceRoot_.empty() ? home_ / ".device-root" : deviceRoot_;
}

fs::path Sandbox::deviceRootPath(const std::string& absolutePath) const {
    // "/bin/bash" -> <root>/bin/bash; ".." never leaves the root.
    fs::path result = deviceRoot();
    for (const auto& part : fs::path(absolutePath).relative_path().lexically_normal()) {
        if (part == ".." || part == "." || part.empty()) continue;
        result /= part;
    }
    return result;
}

namespace file {

bool writeAtomically(const fs::path& path, const std::string& data) {
    std::error_code ec;
    if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
    fs::path temp = path;
    temp += ".tmp-" + std::to_string(::getpid()) + "-" +
            std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out.write(data.data(), static_cast<std::streamsize>(data.size()));
        out.flush();
        if (!out) {
            out.close();
            fs::remove(temp, ec);
            return false;
        }
    }
    fs::rename(temp, path, ec);
    if (ec) {
        fs::remove(temp, ec);
        return false;
    }
    return true;
}

bool append(const fs::path& path, const std::string& data) {
    std::ofstream out(path, std::ios::binary | std::ios::app);
    if (!out) return false;
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    return static_cast<bool>(out);
}

std::optional<std::string> read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return buffer.str();
}

bool remove(const fs::path& path) {
    std::error_code ec;
    return fs::remove(path, ec) && !ec;
}

bool exists(const fs::path& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

std::optional<Attributes> attributes(const fs::path& path) {
    std::error_code ec;
    auto status = fs::status(path, ec);
    if (ec || !fs::exists(status)) return std::nullopt;
    Attributes a;
    a.isDirectory = fs::is_directory(status);
    if (!a.isDirectory) a.size = fs::file_size(path, ec);
    auto written = fs::last_write_time(path, ec);
    if (!ec) {
        auto sys = std::chrono::file_clock::to_sys(written);
        a.modified = std::chrono::duration<double>(sys.time_since_epoch()).count();
    }
    return a;
}

}  // namespace file
}  // namespace os
