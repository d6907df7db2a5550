/*
 * Takes an exclusive flock on a file in the home folder and keeps the outcome as a state. The
 * constructor makes the folder, opens the file, then locks it, and returns at the first step that
 * fails. The state stays Failed, with a message, unless the lock is taken or another holder has
 * it.
 */
#include "os/SandboxLock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

#include "os/Sandbox.h"

namespace os {

SandboxLock::SandboxLock(const std::filesystem::path& home) : path_(home / kFileName) {
    if (!file::createDirectories(home)) {
        error_ = "cannot create " + home.string();
        return;
    }
    // The file stays when the lock ends: removing it would let two runs lock different files.
    FileDescriptor fd = file::openRegular(path_, O_RDWR | O_CREAT);
    if (!fd) {
        // Saved first, since the checks below can change errno.
        const int why = errno;
        if (const auto what = file::notRegular(path_)) {
            error_ =
                path_.filename().string() + " is " + *what + ", where the app keeps its lock file";
            return;
        }
        std::error_code ec;
        // No lock file yet and none can be made: the folder is what cannot be written.
        const bool made = std::filesystem::symlink_status(path_, ec).type() !=
                          std::filesystem::file_type::not_found;
        // EACCES with no file there blames the folder; EACCES with one there names the file.
        error_ = !made && (why == EACCES || why == EROFS || why == EPERM)
                     ? "the folder cannot be written (" + std::string(std::strerror(why)) + ")"
                     : "cannot open " + path_.string() + ": " + std::strerror(why);
        return;
    }
    int rc = 0;
    do {
        // LOCK_NB makes a lock held elsewhere fail at once with EWOULDBLOCK; only a call
        // interrupted by a signal is repeated.
        rc = ::flock(fd.get(), LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        if (errno == EWOULDBLOCK) {
            state_ = State::InUse;
        } else {
            error_ = "cannot lock " + path_.string() + ": " + std::strerror(errno);
        }
        return;
    }
    // The lock lasts while the descriptor is open, so the member must keep it beyond the
    // constructor.
    fd_ = std::move(fd);
    state_ = State::Held;
}

SandboxLock::SandboxLock(SandboxLock&& other) noexcept
    : path_(std::move(other.path_)),
      fd_(std::move(other.fd_)),
      state_(std::exchange(other.state_, State::Failed)),
      error_(std::move(other.error_)) {}

SandboxLock& SandboxLock::operator=(SandboxLock&& other) noexcept {
    // Without this test, a self-move would turn Held into Failed.
    if (this != &other) {
        path_ = std::move(other.path_);
        fd_ = std::move(other.fd_);
        state_ = std::exchange(other.state_, State::Failed);
        error_ = std::move(other.error_);
    }
    return *this;
}

}  // namespace os
