#pragma once
// Probes of absolute paths. A path inside the app's sandbox is the app's own file; any other
// absolute path ("/bin/bash") resolves inside the device's root folder, never the host's. Writing
// outside the sandbox fails unless the device lets the app (a modified system does).
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "hw/Profile.h"

namespace hw {

class Device;

class FileProbe {
  public:
    explicit FileProbe(Device& device);
    void load(const Profile& profile);
    // Creates the profile's files in the device root (and removes those of the profile before).
    void createRootFiles(const Profile& profile);

    std::filesystem::path resolve(const std::string& absolutePath) const;
    bool fileExistsAtPath(const std::string& absolutePath) const;
    // Atomic UTF-8 write; false when refused or failed.
    bool writeString(const std::string& absolutePath, const std::string& text);
    bool removeItemAtPath(const std::string& absolutePath);

    // The device side.
    void createFile(const std::string& absolutePath, const std::string& contents = {});
    void setRootWritable(bool writable);
    bool isRootWritable() const;

  private:
    bool insideSandbox(const std::string& absolutePath) const;
    mutable std::mutex mutex_;
    bool rootWritable_ = false;
    std::vector<std::filesystem::path> created_;
};

}  // namespace hw
