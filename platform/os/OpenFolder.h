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
    // only a folder itself is taken. Beneath the data folder no link is followed on the way.
    static std::optional<OpenFolder> open(const std::filesystem::path& path,
                                          AtTheName accept = AtTheName::FolderOnly);
    // Makes the folder `name` inside this one with `mode` and holds it; nullopt when the name is
    // taken (EEXIST) or the system refused (errno says why).
    std::optional<OpenFolder> make(const std::string& name, unsigned mode) const;

    const std::filesystem::path& path() const { return path_; }
    // As file::writeOverRegularFile, for the file `name` (a name, not a path) in this folder.
    bool writeOverRegularFile(const std::string& name, const std::string& data) const;

    // For a crash handler, with async-signal-safe calls only: `name` in this folder opened for
    // writing (made, or emptied) when it is a new or regular file, never through a link and never
    // waiting on a pipe; -1 when it is something else or cannot be opened. The caller closes it.
    int openForWritingFromSignal(const char* name) const noexcept;
    // Renames `from` to `to` within this folder, with async-signal-safe calls only.
    bool renameFromSignal(const char* from, const char* to) const noexcept;

  private:
    OpenFolder(std::filesystem::path path, FileDescriptor fd)
        : path_(std::move(path)), fd_(std::move(fd)) {}

    std::filesystem::path path_;
    FileDescriptor fd_;
};

}  // namespace os
