#pragma once
// A folder held open from the moment it is opened or made: what is written in it lands in that
// folder, even when its name is later taken by a link or another folder.
#include <filesystem>
#include <optional>
#include <string>

#include "os/FileDescriptor.h"

namespace os {

class OpenFolder {
  public:
    enum class AtTheName { FolderOnly, FolderOrLinkToOne };
    // The folder at `path`; nullopt (errno says why) when none is there, or when a link is and
    // only a folder itself is taken.
    static std::optional<OpenFolder> open(const std::filesystem::path& path,
                                          AtTheName accept = AtTheName::FolderOnly);
    // Makes the folder `name` inside this one with `mode` and holds it; nullopt when the name is
    // taken (EEXIST) or the system refused (errno says why).
    std::optional<OpenFolder> make(const std::string& name, unsigned mode) const;

    const std::filesystem::path& path() const { return path_; }
    // As file::writeOverRegularFile, for the file `name` (a name, not a path) in this folder.
    bool writeOverRegularFile(const std::string& name, const std::string& data) const;

  private:
    OpenFolder(std::filesystem::path path, FileDescriptor fd)
        : path_(std::move(path)), fd_(std::move(fd)) {}

    std::filesystem::path path_;
    FileDescriptor fd_;
};

}  // namespace os
