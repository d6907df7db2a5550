/*
 * Maps the app's absolute paths to real files and decides whether the app may change them. Reads,
 * writes and removals by the app pass the same sandbox test, and changes outside it also need the
 * writable flag. The mutex guards that flag and the list of created files, not the file operations
 * themselves.
 */
#include "hw/FileProbe.h"

#include "os/Sandbox.h"

namespace fs = std::filesystem;

namespace hw {

FileProbe::FileProbe(Device&) {}

void FileProbe::load(const Profile& profile) {
    std::lock_guard lock(mutex_);
    rootWritable_ = profile.rootWritable;
}

void FileProbe::createRootFiles(const Profile& profile) {
    std::vector<fs::path> previous;
    {
        // Takes the list and releases the lock at once: createFile below locks the same mutex,
        // which is not recursive. Removing the old files before creating the new ones keeps a path
        // that both profiles list.
        std::lock_guard lock(mutex_);
        previous.swap(created_);
    }
    for (const auto& path : previous) os::file::remove(path);
    for (const auto& path : profile.rootFiles) createFile(path);
}

bool FileProbe::insideSandbox(const std::string& absolutePath) const {
    fs::path home = os::Sandbox::shared().home();
    if (home.empty()) return false;
    fs::path path = fs::path(absolutePath).lexically_normal();
    auto rel = path.lexically_relative(home.lexically_normal());
    // With a home of /data/app, "/data/app/../x" normalizes to /data/x and is relative as "../x",
    // so it counts as outside.
    return !rel.empty() && *rel.begin() != ".." && rel.is_relative();
}

fs::path FileProbe::resolve(const std::string& absolutePath) const {
    if (insideSandbox(absolutePath)) return fs::path(absolutePath).lexically_normal();
    return os::Sandbox::shared().deviceRootPath(absolutePath);
}

bool FileProbe::fileExistsAtPath(const std::string& absolutePath) const {
    if (absolutePath.empty() || absolutePath.front() != '/') return false;
    std::error_code ec;
    return fs::exists(resolve(absolutePath), ec);
}

bool FileProbe::writeString(const std::string& absolutePath, const std::string& text) {
    if (absolutePath.empty() || absolutePath.front() != '/') return false;
    if (!insideSandbox(absolutePath) && !isRootWritable()) return false;
    return os::file::writeAtomically(resolve(absolutePath), text);
}

bool FileProbe::removeItemAtPath(const std::string& absolutePath) {
    if (absolutePath.empty() || absolutePath.front() != '/') return false;
    if (!insideSandbox(absolutePath) && !isRootWritable()) return false;
    const fs::path path = resolve(absolutePath);
    std::error_code ec;
    // Looks at the link itself, so a link whose target is gone can still be removed.
    if (fs::symlink_status(path, ec).type() == fs::file_type::not_found) return false;
    return os::file::removeAll(path);
}

void FileProbe::createFile(const std::string& absolutePath, const std::string& contents) {
    // Goes straight to the device root, without the sandbox or writable test that writeString
    // applies.
    fs::path path = os::Sandbox::shared().deviceRootPath(absolutePath);
    if (os::file::writeAtomically(path, contents)) {
        std::lock_guard lock(mutex_);
        created_.push_back(path);
    }
}

void FileProbe::setRootWritable(bool writable) {
    std::lock_guard lock(mutex_);
    rootWritable_ = writable;
}

bool FileProbe::isRootWritable() const {
    std::lock_guard lock(mutex_);
    return rootWritable_;
}

}  // namespace hw
