#pragma once
// One run of the app per sandbox, as a phone runs one copy of an app: an exclusive lock on the
// sandbox folder for the life of the object. The lock is an flock on a file in the folder, so the
// system drops it however the process ends, and a second lock on the folder, from this process or
// another, is refused while the first is held.
#include <filesystem>
#include <string>

#include "os/FileDescriptor.h"

namespace os {

class SandboxLock {
  public:
    static constexpr const char* kFileName = ".sandbox.lock";

    enum class State {
        Held,   // this object holds the folder
        InUse,  // another holder has it
        Failed  // the lock file could not be made or locked
    };

    // Locks `home`, creating it (private) when missing. Never blocks.
    explicit SandboxLock(const std::filesystem::path& home);
    // A moved-from lock holds nothing.
    SandboxLock(SandboxLock&& other) noexcept;
    SandboxLock& operator=(SandboxLock&& other) noexcept;
    SandboxLock(const SandboxLock&) = delete;
    SandboxLock& operator=(const SandboxLock&) = delete;
    // Ends the lock (closing the file releases it).
    ~SandboxLock() = default;

    State state() const { return state_; }
    bool held() const { return state_ == State::Held; }
    // What went wrong when the state is Failed.
    const std::string& error() const { return error_; }
    std::filesystem::path path() const { return path_; }

  private:
    std::filesystem::path path_;
    FileDescriptor fd_;
    State state_ = State::Failed;
    std::string error_;
};

}  // namespace os
