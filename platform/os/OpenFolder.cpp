#include "os/OpenFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <utility>

#include "os/FilePlace.h"
#include "os/Sandbox.h"

namespace os {

namespace {

constexpr int kFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

}  // namespace

std::optional<OpenFolder> OpenFolder::open(const std::filesystem::path& path, AtTheName accept) {
    const auto place = file::placeOf(path);
    if (!place) return std::nullopt;
    FileDescriptor fd(::openat(place->folder.get(), place->name.c_str(),
                               kFlags | (accept == AtTheName::FolderOnly ? O_NOFOLLOW : 0)));
    if (!fd) return std::nullopt;
    return OpenFolder(path, std::move(fd));
}

std::optional<OpenFolder> OpenFolder::make(const std::string& name, unsigned mode) const {
    if (::mkdirat(fd_.get(), name.c_str(), static_cast<mode_t>(mode)) != 0) return std::nullopt;
    // Made just now: a link in its place meanwhile is not it.
    FileDescriptor fd(::openat(fd_.get(), name.c_str(), kFlags | O_NOFOLLOW));
    if (!fd) return std::nullopt;
    return OpenFolder(path_ / name, std::move(fd));
}

int OpenFolder::openForWritingFromSignal(const char* name) const noexcept {
    const int fd = ::openat(
        fd_.get(), name,
        O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0600);
    struct stat info {};
    if (fd < 0 || (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode))) return fd;
    ::close(fd);
    return -1;
}

bool OpenFolder::renameFromSignal(const char* from, const char* to) const noexcept {
    return ::renameat(fd_.get(), from, fd_.get(), to) == 0;
}

bool OpenFolder::writeOverRegularFile(const std::string& name, const std::string& data) const {
    return file::writeOverRegularFileAt(fd_.get(), name, data);
}

}  // namespace os
