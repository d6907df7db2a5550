#pragma once
// Where the file module's reads and writes happen: a name inside a folder held open. Under the data
// folder (the sandbox's home) every folder of a path is opened from the home's own descriptor and
// no link is followed at any level, so a link or a moved folder put anywhere on the path is refused
// rather than followed out. Outside the data folder (the bundle, /proc, a file named on the command
// line) the folder is opened as it was named and only the last name is never followed.
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>

#include "os/FileDescriptor.h"

namespace os::file {

struct Place {
    FileDescriptor folder;
    std::string name;  // one name, never "." or ".."
};

// Whether `path` lies beneath the data folder (not the data folder itself).
bool beneathDataFolder(const std::filesystem::path& path);

// The folder holding `path`, held open, and the name in it; nullopt (errno says why: ELOOP for a
// link on the way, ENOTDIR for a file in a folder's place) when there is none.
std::optional<Place> placeOf(const std::filesystem::path& path);

// How a path beneath an open folder is resolved: by the kernel in one call where it can, else a
// folder at a time. Both refuse a link at any level, "..", and an absolute path.
enum class Resolution { Kernel, Walk };
// Opens `relative` beneath the open folder `base` with `flags` (and `mode` when it creates).
FileDescriptor openBeneath(int base, const std::filesystem::path& relative, int flags,
                           mode_t mode = 0, Resolution how = Resolution::Kernel);

}  // namespace os::file
