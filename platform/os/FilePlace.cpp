#include "os/FilePlace.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>
#include <vector>

#include "os/EnvironmentSlot.h"
#include "os/Sandbox.h"

namespace fs = std::filesystem;

namespace os::file {

namespace {

constexpr int kFolder = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

// The names of `relative`, or nullopt (EINVAL) when one of them climbs out or it is absolute.
std::optional<std::vector<std::string>> namesOf(const fs::path& relative) {
    if (relative.is_absolute()) {
        errno = EINVAL;
        return std::nullopt;
    }
    std::vector<std::string> names;
    for (const auto& part : relative) {
        const std::string name = part.string();
        if (name.empty() || name == ".") continue;
        if (name == "..") {
            errno = EXDEV;
            return std::nullopt;
        }
        names.push_back(name);
    }
    return names;
}

FileDescriptor walkBeneath(int base, const std::vector<std::string>& names, int flags,
                           mode_t mode) {
    if (names.empty()) return FileDescriptor(::openat(base, ".", flags | O_CLOEXEC));
    FileDescriptor held;
    int at = base;
    for (size_t i = 0; i + 1 < names.size(); ++i) {
        FileDescriptor next(::openat(at, names[i].c_str(), kFolder | O_NOFOLLOW));
        if (!next) return next;
        held = std::move(next);
        at = held.get();
    }
    return FileDescriptor(::openat(at, names.back().c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode));
}

// The data folder, when a sandbox is made; a path there is resolved strictly.
std::optional<fs::path> dataFolder() {
    if (const Sandbox* sandbox = EnvironmentSlot<Sandbox>::madeIfAny()) return sandbox->home();
    return std::nullopt;
}

// `path` relative to `home` when it lies beneath it (not the home itself).
std::optional<fs::path> beneath(const fs::path& path, const fs::path& home) {
    const fs::path relative = path.lexically_relative(home);
    if (relative.empty() || relative == "." || *relative.begin() == "..") return std::nullopt;
    return relative;
}

}  // namespace

FileDescriptor openBeneath(int base, const fs::path& relative, int flags, mode_t mode,
                           Resolution how) {
    const auto names = namesOf(relative);
    if (!names) return FileDescriptor();
    if (how == Resolution::Kernel) {
        open_how request{};
        request.flags = static_cast<uint64_t>(flags | O_CLOEXEC);
        request.mode = (flags & (O_CREAT | O_TMPFILE)) != 0 ? mode : 0;
        request.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
        const std::string text = relative.empty() ? std::string(".") : relative.string();
        const long fd = ::syscall(SYS_openat2, base, text.c_str(), &request, sizeof request);
        if (fd >= 0) return FileDescriptor(static_cast<int>(fd));
        // A kernel without it, or a filter that forbids it: a folder at a time.
        if (errno != ENOSYS && errno != EPERM) return FileDescriptor();
    }
    return walkBeneath(base, *names, flags, mode);
}

bool beneathDataFolder(const fs::path& path) {
    std::error_code ec;
    const fs::path full = fs::absolute(path, ec).lexically_normal();
    const auto home = dataFolder();
    return !ec && home && beneath(full, *home);
}

std::optional<Place> placeOf(const fs::path& path) {
    std::error_code ec;
    fs::path full = fs::absolute(path, ec).lexically_normal();
    if (ec) {
        errno = EINVAL;
        return std::nullopt;
    }
    if (!full.has_filename()) full = full.parent_path();  // "folder/" names the folder
    Place place;
    place.name = full.filename().string();
    if (place.name.empty() || place.name == "." || place.name == "..") {
        errno = EINVAL;
        return std::nullopt;
    }
    const fs::path parent = full.parent_path();
    const auto home = dataFolder();
    const auto relative = home ? beneath(full, *home) : std::nullopt;
    if (relative) {
        const FileDescriptor base(::open(home->c_str(), kFolder));
        if (!base) return std::nullopt;
        place.folder = openBeneath(base.get(), relative->parent_path(), kFolder);
    } else {
        // Outside the data folder the folder is the one named, wherever it leads.
        place.folder = FileDescriptor(::open(parent.c_str(), kFolder));
    }
    if (!place.folder) return std::nullopt;
    return place;
}

}  // namespace os::file
