#pragma once
// The app's sandbox (Documents, tmp, Library/Caches), its bundle's resource folder and the device's
// own root folder, which absolute paths that the app probes resolve into.
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "os/FileDescriptor.h"

namespace os {

class Sandbox {
  public:
    static Sandbox& shared();
    Sandbox();  // made by the environment

    // Points the sandbox at `home` (created if missing) with Documents, tmp and Library/Caches.
    // Folders made here are private to the app (0700).
    void setHome(const std::filesystem::path& home);
    std::filesystem::path home() const;
    std::filesystem::path documents() const;
    std::filesystem::path tmp() const;
    std::filesystem::path caches() const;
    // Why the sandbox cannot hold the app's files: the first of its folders that is missing, a
    // link, not a folder or not writable, named from the home ("Documents is not a folder"), with
    // the system's reason; nullopt when every one is a folder of its own that can be written.
    std::optional<std::string> folderProblem() const;
    // The first thing in the sandbox that is neither a folder, a regular file nor a link (a pipe,
    // socket or device put there), named from the home with what it is; nullopt when there is
    // none. The app never makes one, and opening one could wait for ever or reach a device.
    std::optional<std::string> plantedProblem() const;

    // The bundle's resource folder (the build's resources unless overridden).
    void setResourceDir(const std::filesystem::path& dir);
    std::filesystem::path resourceDir() const;
    // Path of a resource, or nullopt when the bundle has no such file.
    std::optional<std::filesystem::path> resourcePath(const std::string& name) const;

    // The device's root folder: "/bin/bash" probed by the app means <deviceRoot>/bin/bash.
    void setDeviceRoot(const std::filesystem::path& root);
    std::filesystem::path deviceRoot() const;
    std::filesystem::path deviceRootPath(const std::string& absolutePath) const;

  private:
    mutable std::mutex mutex_;
    std::filesystem::path home_, resources_, deviceRoot_;
};

// File helpers: the one way the app opens, makes, renames or removes a file or folder. Failures
// are reported through the return value, never by throwing. Files they create are readable by
// the owner only (0600), folders they create are private (0700). Beneath the data folder (the
// home) each folder of a path is opened from the home's own descriptor and no link is followed at
// any level: a link, or a file in a folder's place, anywhere on the way fails the call (errno
// ELOOP or ENOTDIR). Outside it (the bundle, /proc, a file named on the command line) the folder
// is the one named. A link at the name a file is read from or written to is never followed: it is
// replaced (the atomic writes) or the read or write fails.
namespace file {
// What stands at `path` in place of a regular file ("a link", "a pipe (FIFO)", "a socket",
// "a device", "a folder"), without following a link; nullopt when a regular file or nothing does.
std::optional<std::string> notRegular(const std::filesystem::path& path);
// Opens `path` with `flags` (O_RDONLY, O_WRONLY or O_RDWR, with O_CREAT, O_APPEND, O_TRUNC or
// O_DIRECT) only when it is, or is made, a regular file. A link is not followed, and a pipe, socket
// or device at the name is refused without waiting for a reader or being opened at all where it is
// seen first; a refusal leaves errno ELOOP for a link, EINVAL for the rest (notRegular says what
// was there). The descriptor is a blocking one.
FileDescriptor openRegular(const std::filesystem::path& path, int flags, mode_t mode = 0600);
// The same for `name` inside the folder open as `folder`.
FileDescriptor openRegularAt(int folder, const std::string& name, int flags, mode_t mode = 0600);
// Writes a new file beside `path` and renames it over `path`, both within the folder held open.
bool writeAtomically(const std::filesystem::path& path, const std::string& data);
bool append(const std::filesystem::path& path, const std::string& data);
// Creates `path` empty (or empties it), readable by the owner only.
bool createEmpty(const std::filesystem::path& path);
// Creates the missing folders of `path`, each private; folders already there keep their mode.
bool createDirectories(const std::filesystem::path& path);
// As writeAtomically, but only in place of a new or regular file, and without making folders: a
// link, pipe, device or folder at `path` is left as it is and the write fails. A write the system
// refused leaves its reason in errno (ENOSPC on a full disk).
bool writeOverRegularFile(const std::filesystem::path& path, const std::string& data);
// The same for `name` inside the folder open as `folder` (a descriptor, or AT_FDCWD): the file
// stays in that folder whatever its name comes to lead to meanwhile.
bool writeOverRegularFileAt(int folder, const std::filesystem::path& name, const std::string& data);
// Takes group and other permissions away from `path` and everything inside it (folders become
// 0700, files 0600 or 0700), as a folder made by an older version may have them. Links are not
// followed. False when something could not be changed.
bool makePrivate(const std::filesystem::path& path);
// Renames `from` to `to` only when nothing is at `to`: never replaces a file.
bool renameWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to);
// Renames `from` to `to`, replacing what is at `to` (a link there is replaced, not followed).
bool rename(const std::filesystem::path& from, const std::filesystem::path& to);
// Moves a damaged or unreadable file out of the way and keeps it: renames it to "<path>.<tag>", or
// "<path>.<tag>-2", ... when that name is taken. The new path, or nullopt when it was not moved.
std::optional<std::filesystem::path> moveAside(const std::filesystem::path& path,
                                               const std::string& tag);
// The whole of a regular file. A link at the name is not followed, and a pipe or device there is
// not read: each gives nullopt, as a missing file does.
std::optional<std::string> read(const std::filesystem::path& path);
// What a bounded read does with a file larger than its bound.
enum class Oversize {
    Refuse,     // nothing is read: nullopt, errno EFBIG
    KeepStart,  // its first whole lines that fit the bound
    KeepEnd     // its last whole lines that fit the bound (the newest lines of a log)
};
// As read, but never more than `maxBytes` of the file, however large it is or grows while it is
// read; a file over the bound is refused or cut as `oversize` says, and the system log says so.
std::optional<std::string> read(const std::filesystem::path& path, size_t maxBytes,
                                Oversize oversize = Oversize::Refuse);
// A file named from outside (a command-line option): only a regular file of at most `maxBytes`
// is read. A folder, pipe, device or socket is refused without being waited on, and a larger
// file (or one that grows past the bound while it is read) before more than the bound is held.
struct BoundedRead {
    enum class Problem { None, Missing, Folder, NotRegular, TooLarge, Unreadable };
    Problem problem = Problem::None;
    int error = 0;  // the system's error number of a missing or unreadable file
    std::string text;
};
BoundedRead readRegularFile(const std::filesystem::path& path, size_t maxBytes);
// Removes the file, link or empty folder at `path` (a link, not what it leads to).
bool remove(const std::filesystem::path& path);
// The null device, for a standard stream the process was started without (`flags` as given: the
// stream keeps it across a program it starts).
FileDescriptor openNullDevice(int flags);
// Removes `path` and everything in it, without following a link anywhere; true when nothing is
// left there (also when nothing was).
bool removeAll(const std::filesystem::path& path);
bool exists(const std::filesystem::path& path);
struct Attributes {
    uint64_t size = 0;
    double modified = 0;  // seconds since 1970
    bool isDirectory = false;
};
std::optional<Attributes> attributes(const std::filesystem::path& path);
}  // namespace file

}  // namespace os
