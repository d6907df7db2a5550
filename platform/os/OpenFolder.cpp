#include "os/OpenFolder.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <utility>

#include "os/Sandbox.h"

namespace os {

namespace {

constexpr int kFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

}  // namespace

std::optional<OpenFolder> OpenFolder::open(const std::filesystem::path& path, AtTheName accept) {
    FileDescriptor fd(
        ::open(path.c_str(), kFlags | (accept == AtTheName::FolderOnly ? O_NOFOLLOW : 0)));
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

bool OpenFolder::writeOverRegularFile(const std::string& name, const std::string& data) const {
    return file::writeOverRegularFileAt(fd_.get(), name, data);
}

}  // namespace os
