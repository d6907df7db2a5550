/*
 * Keeps the app's folder locations behind a mutex and does the file work on paths below them. Most
 * file functions split a path with placeOf into an open parent folder and a last name, then use
 * the *at calls relative to that descriptor, so that a look, a write and a rename all hit the same
 * folder even if the path is changed meanwhile. Replacing a file's content goes through a
 * temporary file in the same folder and a rename. Failures come back as false, nullopt or an empty
 * descriptor, and clean-up steps put errno back so that it still tells the cause.
 */
#include "os/Sandbox.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <optional>
#include <system_error>
#include <vector>

#include "os/EnvironmentSlot.h"
#include "os/FileDescriptor.h"
#include "os/FilePlace.h"
#include "os/SystemLog.h"

namespace fs = std::filesystem;

namespace os {

#ifndef KV_RESOURCE_DIR
// Relative, so it is looked up from the process's working directory.
#define KV_RESOURCE_DIR "resources"
#endif

// Until setHome is called the home is a folder per process, such as /tmp/kestrelvale-4711 for
// process 4711. Nothing is made on disk here; setHome creates the folders.
Sandbox::Sandbox() : resources_(KV_RESOURCE_DIR) {
    std::error_code ec;
    home_ = fs::temp_directory_path(ec) / ("kestrelvale-" + std::to_string(::getpid()));
}

Sandbox& Sandbox::shared() {
    return os::shared<Sandbox>();
}

void Sandbox::setHome(const fs::path& home) {
    // Fixed to an absolute path before it is stored, so a later change of working directory does
    // not move the home.
    const fs::path absolute = fs::absolute(home);
    {
        std::lock_guard lock(mutex_);
        home_ = absolute;
    }
    // Unlocked: the file module asks for the home to open folders beneath it.
    for (const char* sub : {"Documents", "tmp", "Library/Caches", "Library/Preferences"})
        file::createDirectories(absolute / sub);
}

// Returns a copy taken under the lock, so a path a caller is using does not change when setHome
// runs on another thread.
fs::path Sandbox::home() const {
    std::lock_guard lock(mutex_);
    return home_;
}
fs::path Sandbox::documents() const {
    return home() / "Documents";
}
fs::path Sandbox::tmp() const {
    return home() / "tmp";
}
fs::path Sandbox::caches() const {
    return home() / "Library" / "Caches";
}

// Reports the first problem found, or nullopt when all five folders pass. Library comes before its
// subfolders, so a missing Library is named itself and not through Library/Caches.
std::optional<std::string> Sandbox::folderProblem() const {
    const fs::path base = home();
    for (const char* sub :
         {"Documents", "tmp", "Library", "Library/Caches", "Library/Preferences"}) {
        const fs::path folder = base / sub;
        std::error_code ec;
        // Looks at the entry itself, so a link to a perfectly good folder is still seen as a link.
        // A missing entry comes back as the type not_found, which is why ec is not looked at.
        const auto type = fs::symlink_status(folder, ec).type();
        if (type == fs::file_type::symlink)
            return std::string(sub) + " is a link (the app's own folders are never links)";
        if (type == fs::file_type::not_found) return std::string(sub) + " is missing";
        if (type != fs::file_type::directory)
            return std::string(sub) + " is not a folder (a file stands in its place)";
        // Making or removing an entry in a folder takes both write and search permission. access
        // leaves the reason in errno, which becomes the message.
        if (::access(folder.c_str(), W_OK | X_OK) != 0)
            return std::string(sub) + ": " +
                   std::error_code(errno, std::generic_category()).message();
    }
    return std::nullopt;
}

// Walks everything below the home and describes the first entry that is not a folder, regular file
// or link. Links are passed over and not entered, since the iterator does not follow them by
// default. nullopt means that nothing was found in the part that could be walked.
std::optional<std::string> Sandbox::plantedProblem() const {
    const fs::path base = home();
    std::error_code ec;
    fs::recursive_directory_iterator it(base, fs::directory_options::skip_permission_denied, ec);
    for (const fs::recursive_directory_iterator end; !ec && it != end; it.increment(ec)) {
        const auto type = it->symlink_status(ec).type();
        if (ec) break;
        if (type == fs::file_type::directory || type == fs::file_type::regular ||
            type == fs::file_type::symlink)
            continue;
        // A second look at the same name: the entry may have gone or changed since, and then
        // notRegular gives nullopt and the general words are used.
        const auto what = file::notRegular(it->path());
        return it->path().lexically_relative(base).string() + " is " + what.value_or("not a file") +
               ", where the app keeps only files and folders";
    }
    return std::nullopt;
}

void Sandbox::setResourceDir(const fs::path& dir) {
    std::lock_guard lock(mutex_);
    resources_ = dir;
}

fs::path Sandbox::resourceDir() const {
    std::lock_guard lock(mutex_);
    return resources_;
}

// Gives the full path of an existing regular file in the bundle; a folder or a missing file yields
// nullopt, just as a refused name does.
std::optional<fs::path> Sandbox::resourcePath(const std::string& name) const {
    fs::path rel(name);
    // Resource names come from the app; still, never let one climb out of the bundle.
    if (name.empty() || rel.is_absolute()) return std::nullopt;
    // Compared part by part: "a..b" is an ordinary name, while "a/../b" is refused even though it
    // would stay inside.
    for (const auto& part : rel)
        if (part == "..") return std::nullopt;
    fs::path full = resourceDir() / rel;
    std::error_code ec;
    if (!fs::is_regular_file(full, ec)) return std::nullopt;
    return full;
}

void Sandbox::setDeviceRoot(const fs::path& root) {
    const fs::path absolute = fs::absolute(root);
    {
        std::lock_guard lock(mutex_);
        deviceRoot_ = absolute;
    }
    file::createDirectories(absolute);
}

fs::path Sandbox::deviceRoot() const {
    std::lock_guard lock(mutex_);
    // Reads home_ directly because mutex_ is already held; home() would lock it a second time.
    return deviceRoot_.empty() ? home_ / ".device-root" : deviceRoot_;
}

fs::path Sandbox::deviceRootPath(const std::string& absolutePath) const {
    // "/bin/bash" -> <root>/bin/bash; ".." never leaves the root.
    fs::path result = deviceRoot();
    // The leading slash goes first, so surplus ".." parts survive normalising and are then dropped
    // by the loop: "/a/../../b" becomes "../b" and ends as <root>/b. A trailing slash gives an
    // empty part, which is skipped too. This works on the text alone and does not look at the
    // disk.
    for (const auto& part : fs::path(absolutePath).relative_path().lexically_normal()) {
        if (part == ".." || part == "." || part.empty()) continue;
        result /= part;
    }
    return result;
}

namespace file {

namespace {

// nullopt is the good answer, a regular file. The words are used in messages, and openRegularAt
// also compares against "a link", so a change of that wording has to be made in both places.
std::optional<std::string> kindOf(mode_t mode) {
    switch (mode & S_IFMT) {
        case S_IFREG:
            return std::nullopt;
        case S_IFLNK:
            return "a link";
        case S_IFIFO:
            return "a pipe (FIFO)";
        case S_IFSOCK:
            return "a socket";
        case S_IFCHR:
        case S_IFBLK:
            return "a device";
        case S_IFDIR:
            return "a folder";
        default:
            return "not a regular file";
    }
}

}  // namespace

// nullopt stands for a regular file and also for a path that cannot be examined, so it does not
// prove that a file exists.
std::optional<std::string> notRegular(const fs::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return std::nullopt;
    return kindOf(info.st_mode);
}

FileDescriptor openRegularAt(int folder, const std::string& name, int flags, mode_t mode) {
    // Seen first, a pipe or device is never opened; one put there between the look and the open
    // is opened without waiting (a pipe with no reader fails at once) and closed unused.
    struct stat seen {};
    // A failed look is not an error yet: with O_CREAT the name may well be missing, and openat
    // below decides.
    if (::fstatat(folder, name.c_str(), &seen, AT_SYMLINK_NOFOLLOW) == 0) {
        if (const auto what = kindOf(seen.st_mode)) {
            // ELOOP is also what openat gives for a link under O_NOFOLLOW, so callers see the same
            // errno whichever step notices the link.
            errno = *what == "a link" ? ELOOP : EINVAL;
            return FileDescriptor();
        }
    }
    FileDescriptor fd(::openat(folder, name.c_str(),
                               flags | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, mode));
    if (!fd) {
        if (errno == ENXIO) errno = EINVAL;  // a pipe without a reader, or a socket
        return fd;
    }
    // Asks about the object actually opened and not about the name, so the answer holds whatever
    // happens to the name afterwards.
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) return FileDescriptor();
    if (!S_ISREG(info.st_mode)) {
        errno = EINVAL;
        return FileDescriptor();
    }
    // O_NONBLOCK was needed for the open alone; it is taken off so the caller gets ordinary
    // blocking reads and writes.
    const int status = ::fcntl(fd.get(), F_GETFL);
    if (status < 0 || ::fcntl(fd.get(), F_SETFL, status & ~O_NONBLOCK) != 0)
        return FileDescriptor();
    return fd;
}

FileDescriptor openRegular(const fs::path& path, int flags, mode_t mode) {
    const auto place = placeOf(path);
    if (!place) return FileDescriptor();
    return openRegularAt(place->folder.get(), place->name, flags, mode);
}

namespace {

// write may take less than it was given: if 4 of 10 bytes go out, the next round offers the 6 from
// offset 4. An interrupted call is repeated, and a result of 0 counts as failure so the loop
// cannot spin. Empty data succeeds without a write.
bool writeAll(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// `data` in a new file beside `name` (relative to the folder `at`), for a rename over it.
std::optional<fs::path> writeBeside(int at, const fs::path& name, const std::string& data) {
    // The suffix is added to the name itself, so the new file lies in the same folder and the
    // later rename stays within one file system.
    fs::path temp = name;
    temp += ".tmp-" + std::to_string(::getpid()) + "-" +
            std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
    // O_EXCL refuses a name that is already taken, even by a link, so nothing existing is written
    // to. The mode 0600 goes along with the rename: the final file is private to its owner
    // whatever mode the replaced one had.
    FileDescriptor fd(::openat(at, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!fd) return std::nullopt;
    // The result of close counts too, since some file systems report a failed write only there.
    if (!writeAll(fd.get(), data) || !fd.close()) {
        const int why = errno;  // the caller says why, not the clean-up
        ::unlinkat(at, temp.c_str(), 0);
        errno = why;
        return std::nullopt;
    }
    return temp;
}

// What is at `name` in the folder `at`, without following a link; nullopt when nothing is.
std::optional<mode_t> typeAt(int at, const fs::path& name) {
    struct stat info {};
    // Callers read errno after a nullopt: ENOENT means the name is free, anything else that it
    // could not be examined.
    if (::fstatat(at, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
    return info.st_mode & S_IFMT;
}

bool renameWithoutReplacing(int fromAt, const fs::path& from, int toAt, const fs::path& to) {
    if (::renameat2(fromAt, from.c_str(), toAt, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    // These two say that the flag is not supported here. Other errors, EEXIST among them, are the
    // real answer and go to the caller.
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without no-replace renames: look first.
    if (typeAt(toAt, to)) {
        // The same errno renameat2 gives for a taken name, so callers need not know which way was
        // used.
        errno = EEXIST;
        return false;
    }
    return ::renameat(fromAt, from.c_str(), toAt, to.c_str()) == 0;
}

// What is at `name` in `folder`, and everything inside it when it is a folder, without following
// a link anywhere.
bool removeTree(int folder, const std::string& name) {
    const auto type = typeAt(folder, name);
    // Something already gone counts as removed, so a removal can be repeated.
    if (!type) return errno == ENOENT;
    if (*type != S_IFDIR) return ::unlinkat(folder, name.c_str(), 0) == 0;
    // O_NOFOLLOW makes this fail if a link has replaced the folder since typeAt looked, so the
    // removal does not move on to the link's target.
    FileDescriptor inside(
        ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!inside) return false;
    std::vector<std::string> names;
    {
        // The listing has a descriptor of its own; `inside` stays for the removals.
        const int listed = ::dup(inside.get());
        // fdopendir takes over the descriptor it is given and closedir closes it, hence the
        // duplicate. When fdopendir fails the duplicate is still ours and is closed by hand.
        if (listed < 0) return false;
        const std::unique_ptr<DIR, int (*)(DIR*)> dir(::fdopendir(listed), &::closedir);
        if (!dir) {
            ::close(listed);
            return false;
        }
        // All names are collected before the first removal, because what readdir returns is
        // unspecified for entries removed during a listing. The listing is also closed before the
        // recursion, so each level keeps one descriptor open and not two.
        while (const dirent* entry = ::readdir(dir.get())) {
            const std::string entryName = entry->d_name;
            if (entryName != "." && entryName != "..") names.push_back(entryName);
        }
    }
    bool all = true;
    // The call stands to the left of && so that the remaining entries are still tried after one
    // has failed.
    for (const auto& entryName : names) all = removeTree(inside.get(), entryName) && all;
    return ::unlinkat(folder, name.c_str(), AT_REMOVEDIR) == 0 && all;
}

}  // namespace

bool writeOverRegularFile(const fs::path& path, const std::string& data) {
    const auto place = placeOf(path);
    return place && writeOverRegularFileAt(place->folder.get(), place->name, data);
}

// Replaces a regular file or makes a new one; a link, folder or other kind at the name is left
// alone and gives false. The first look picks the kind of rename at the end: with no file before,
// the rename must not replace anything.
bool writeOverRegularFileAt(int folder, const fs::path& name, const std::string& data) {
    const auto before = typeAt(folder, name);
    if (!before && errno != ENOENT) return false;
    if (before && *before != S_IFREG) return false;
    const auto temp = writeBeside(folder, name, data);
    if (!temp) return false;
    bool renamed = false;
    if (!before) {
        // Nothing may have appeared there meanwhile.
        renamed = renameWithoutReplacing(folder, *temp, folder, name);
    } else if (typeAt(folder, name) == S_IFREG) {
        // Reached after a second look, because renameat would replace a link or pipe put at the
        // name while the data was being written.
        renamed = ::renameat(folder, temp->c_str(), folder, name.c_str()) == 0;
    }
    if (!renamed) {
        const int why = errno;
        ::unlinkat(folder, temp->c_str(), 0);
        errno = why;
    }
    return renamed;
}

// Takes all rights from group and others, for the path itself and, when it is a folder, for
// everything beneath it. One failure does not stop the rest; it is remembered in the result.
bool makePrivate(const fs::path& path) {
    bool all = true;
    auto tighten = [&all](const fs::path& p) {
        // Opened without following a link, so that the mode changed is that of what was looked
        // at; pipes are opened without waiting for a writer, devices not at all.
        std::error_code ec;
        const auto type = fs::symlink_status(p, ec).type();
        // Links, pipes and other kinds are skipped and do not count as failures.
        if (type != fs::file_type::directory && type != fs::file_type::regular) return;
        const auto place = placeOf(p);
        FileDescriptor fd;
        if (place)
            fd =
                FileDescriptor(::openat(place->folder.get(), place->name.c_str(),
                                        O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
        struct stat st {};
        if (!fd || ::fstat(fd.get(), &st) != 0) {
            all = false;
            return;
        }
        if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode)) return;
        // A folder gets 0700, a file keeps just its owner's bits: 0644 becomes 0600, 0755 becomes
        // 0700 and 0444 becomes 0400.
        const mode_t wanted = S_ISDIR(st.st_mode) ? 0700 : (st.st_mode & 0700);
        // The mask takes in the set-user, set-group and sticky bits, so these are cleared as well:
        // 04755 becomes 0700. A mode that already fits is not written again.
        if ((st.st_mode & 07777) != wanted && ::fchmod(fd.get(), wanted) != 0) all = false;
    };
    // The top folder goes first: one with mode 0600 can be listed but not entered until this gives
    // it search permission.
    tighten(path);
    std::error_code ec;
    if (!fs::is_directory(fs::symlink_status(path, ec))) return all;
    fs::recursive_directory_iterator it(path, fs::directory_options::skip_permission_denied, ec);
    if (ec) return false;
    for (const fs::recursive_directory_iterator end; it != end; it.increment(ec)) {
        if (ec) return false;
        // Done before the iterator advances, so a subfolder has its owner's rights back by the
        // time the walk goes into it.
        tighten(it->path());
    }
    // A failed increment can leave the iterator equal to the end, which ends the loop quietly; ec
    // tells that apart from a finished walk.
    return all && !ec;
}

// A reader sees either the whole old content or the whole new one, because the rename swaps the
// name in one step. Unlike writeOverRegularFileAt, this does not ask what is there: a link at the
// name is itself replaced, while a folder makes the rename fail.
bool writeAtomically(const fs::path& path, const std::string& data) {
    if (path.has_parent_path()) createDirectories(path.parent_path());
    // Made and renamed in the one folder held open: a link put in the folder's place meanwhile
    // takes nothing elsewhere.
    const auto place = placeOf(path);
    if (!place) return false;
    const int folder = place->folder.get();
    const auto temp = writeBeside(folder, place->name, data);
    if (!temp) return false;
    if (::renameat(folder, temp->c_str(), folder, place->name.c_str()) != 0) {
        const int why = errno;
        ::unlinkat(folder, temp->c_str(), 0);
        errno = why;
        return false;
    }
    return true;
}

// O_APPEND puts each write at the file's current end, so another writer's lines are not
// overwritten. A missing file is created, its folder is not.
bool append(const fs::path& path, const std::string& data) {
    FileDescriptor fd = openRegular(path, O_WRONLY | O_CREAT | O_APPEND);
    return fd && writeAll(fd.get(), data) && fd.close();
}

bool createEmpty(const fs::path& path) {
    FileDescriptor fd = openRegular(path, O_WRONLY | O_CREAT | O_TRUNC);
    // The mode given to an open applies to a new file alone, so a file that was already there is
    // set to 0600 here.
    return fd && ::fchmod(fd.get(), 0600) == 0 && fd.close();
}

namespace {

// The folders of `path` as named, made where missing: outside the data folder.
bool createNamedDirectories(const fs::path& path) {
    if (path.empty()) return false;
    std::error_code ec;
    // Follows links, so a link to a folder counts as the folder in this variant.
    if (fs::is_directory(path, ec)) return true;
    const fs::path parent = path.parent_path();
    // Works upwards to the first folder that exists and creates on the way back: with just /a
    // present, /a/b/c makes /a/b and then c. The root is its own parent, which ends the recursion.
    if (!parent.empty() && parent != path && !createNamedDirectories(parent)) return false;
    // EEXIST is let through because someone else may have made the folder in the meantime; the
    // check that follows tells whether it is one.
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (fs::is_directory(path, ec)) return true;
    // Something else has the name: errno says so rather than "exists".
    errno = ENOTDIR;
    return false;
}

}  // namespace

bool createDirectories(const fs::path& path) {
    if (path.empty()) return false;
    // Outside the data folder a folder may be reached through a link (a home named by one).
    if (!beneathDataFolder(path)) return createNamedDirectories(path);
    auto place = placeOf(path);
    if (!place && errno == ENOENT) {
        // The folder that holds it is missing too: made first, then looked for once more.
        std::error_code ec;
        const fs::path full = fs::absolute(path, ec).lexically_normal();
        // A trailing slash leaves the last part empty, so one more step up is needed: /x/y/ gives
        // /x/y and then /x, the same parent as for /x/y.
        const fs::path parent =
            full.has_filename() ? full.parent_path() : full.parent_path().parent_path();
        // At the root the parent equals the path, and the recursion stops there.
        if (ec || parent == full || !createDirectories(parent)) return false;
        place = placeOf(path);
    }
    if (!place) return false;
    const int folder = place->folder.get();
    if (::mkdirat(folder, place->name.c_str(), 0700) != 0 && errno != EEXIST) return false;
    // Only a folder of its own, never a link to one, is taken as made.
    if (typeAt(folder, place->name) == S_IFDIR) return true;
    errno = ENOTDIR;
    return false;
}

bool renameWithoutReplacing(const fs::path& from, const fs::path& to) {
    const auto source = placeOf(from);
    if (!source) return false;
    const auto target = placeOf(to);
    return target && renameWithoutReplacing(source->folder.get(), source->name,
                                            target->folder.get(), target->name);
}

// Unlike renameWithoutReplacing, this replaces a file already at the target. Links at either end
// are moved or replaced themselves, not followed. Both ends must be in one file system.
bool rename(const fs::path& from, const fs::path& to) {
    const auto source = placeOf(from);
    if (!source) return false;
    const auto target = placeOf(to);
    return target && ::renameat(source->folder.get(), source->name.c_str(), target->folder.get(),
                                target->name.c_str()) == 0;
}

// With the tag "bad", save.dat becomes save.dat.bad, then save.dat.bad-2 and so on up to -1000.
// The rename does not replace, so copies set aside earlier are kept. Returns the name used.
std::optional<fs::path> moveAside(const fs::path& path, const std::string& tag) {
    constexpr int kAttempts = 1000;
    for (int n = 1; n <= kAttempts; ++n) {
        fs::path target = path;
        target += "." + tag + (n == 1 ? std::string() : "-" + std::to_string(n));
        if (renameWithoutReplacing(path, target)) return target;
        std::error_code ec;
        // Only a taken name is worth another try.
        if (fs::symlink_status(target, ec).type() == fs::file_type::not_found) return std::nullopt;
    }
    return std::nullopt;
}

std::optional<std::string> read(const fs::path& path) {
    return read(path, std::numeric_limits<size_t>::max());
}

// Reads at most maxBytes. A larger file is refused with EFBIG, or cut to whole lines at its start
// or end as oversize says; each such case is noted in the system log.
std::optional<std::string> read(const fs::path& path, size_t maxBytes, Oversize oversize) {
    // Not through a link on the way or at the name, and not waiting on a pipe put there.
    const auto place = placeOf(path);
    if (!place) return std::nullopt;
    FileDescriptor fd(::openat(place->folder.get(), place->name.c_str(),
                               O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    struct stat info {};
    if (!fd || ::fstat(fd.get(), &info) != 0) return std::nullopt;
    if (!S_ISREG(info.st_mode)) {
        errno = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
        return std::nullopt;
    }
    const auto size = static_cast<uint64_t>(std::max<off_t>(info.st_size, 0));
    const auto said = [&](uint64_t bytes, const std::string& what) {
        SystemLog::shared().write(path.filename().string() + " holds " + std::to_string(bytes) +
                                  " bytes, more than the " + std::to_string(maxBytes) +
                                  " it may: " + what);
    };
    bool cut = false;
    if (size > maxBytes) {
        if (oversize == Oversize::Refuse) {
            said(size, "not read");
            errno = EFBIG;
            return std::nullopt;
        }
        // With 100 bytes and a bound of 30, reading starts at offset 70.
        if (oversize == Oversize::KeepEnd &&
            ::lseek(fd.get(), static_cast<off_t>(size - maxBytes), SEEK_SET) < 0)
            return std::nullopt;
        said(size, oversize == Oversize::KeepStart ? "only its first whole lines are read"
                                                   : "only its last whole lines are read");
        cut = true;
    }
    // One byte past the bound tells a file that grew meanwhile.
    const size_t wanted = maxBytes == std::numeric_limits<size_t>::max() ? maxBytes : maxBytes + 1;
    std::string text;
    char buffer[65536];
    while (text.size() < wanted) {
        const ssize_t got = ::read(fd.get(), buffer, std::min(sizeof buffer, wanted - text.size()));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::nullopt;
        if (got == 0) break;
        text.append(buffer, static_cast<size_t>(got));
    }
    // Reached when the file grew, and also in the ordinary KeepStart case, where a bound of 10
    // lets 11 bytes in and the last one is dropped here.
    if (text.size() > maxBytes) {
        if (oversize == Oversize::Refuse) {
            said(text.size(), "not read (it grew while it was read)");
            errno = EFBIG;
            return std::nullopt;
        }
        if (oversize == Oversize::KeepEnd)
            text.erase(0, text.size() - maxBytes);
        else
            text.resize(maxBytes);
        cut = true;
    }
    // A cut keeps whole lines: the line it went through is left out.
    if (cut && oversize == Oversize::KeepEnd) {
        // What precedes the first line break is taken as the rest of a cut line: "cd\nef\n" leaves
        // "ef\n". Without a line break nothing whole remains and the text becomes empty.
        const size_t first = text.find('\n');
        text.erase(0, first == std::string::npos ? text.size() : first + 1);
    } else if (cut) {
        // "ab\ncd" leaves "ab\n", the line break included.
        const size_t last = text.rfind('\n');
        text.resize(last == std::string::npos ? 0 : last + 1);
    }
    return text;
}

namespace {

std::optional<BoundedRead::Problem> kindProblem(const struct stat& info, size_t maxBytes) {
    if (S_ISDIR(info.st_mode)) return BoundedRead::Problem::Folder;
    if (!S_ISREG(info.st_mode)) return BoundedRead::Problem::NotRegular;
    if (info.st_size < 0 || static_cast<uint64_t>(info.st_size) > maxBytes)
        return BoundedRead::Problem::TooLarge;
    return std::nullopt;
}

// The text stays empty; an error of 0 means that the problem itself says everything and no system
// call failed.
BoundedRead failedRead(BoundedRead::Problem problem, int error = 0) {
    BoundedRead out;
    out.problem = problem;
    out.error = error;
    return out;
}

}  // namespace

// Gives the whole file or a named problem, never a part of it. Unlike read, it goes by the plain
// path and follows links.
BoundedRead readRegularFile(const fs::path& path, size_t maxBytes) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        const int error = errno;
        // ENOTDIR means that something on the way is not a folder, so nothing can exist at the
        // path: as missing as with ENOENT.
        return failedRead(error == ENOENT || error == ENOTDIR ? BoundedRead::Problem::Missing
                                                              : BoundedRead::Problem::Unreadable,
                          error);
    }
    if (auto problem = kindProblem(info, maxBytes)) return failedRead(*problem);
    // Not blocking: a pipe put in the file's place meanwhile cannot hold the open.
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!fd) return failedRead(BoundedRead::Problem::Unreadable, errno);
    if (::fstat(fd.get(), &info) != 0) return failedRead(BoundedRead::Problem::Unreadable, errno);
    // Checked again on the opened file, since the name may have been given to something else after
    // the first look. The size used below comes from this second look.
    if (auto problem = kindProblem(info, maxBytes)) return failedRead(*problem);
    BoundedRead out;
    // The spare byte saves a resize: 100 bytes go into a buffer of 101, which is not full, so the
    // next read reports the end.
    out.text.resize(static_cast<size_t>(info.st_size) + 1);
    size_t used = 0;
    while (true) {
        if (used == out.text.size()) {
            if (used > maxBytes) return failedRead(BoundedRead::Problem::TooLarge);
            // Growth stops one byte past the bound, enough to prove the file too large. With a
            // bound of 1000, a full buffer of 101 grows to 1001 and not to 4298; if that fills as
            // well, the read fails.
            out.text.resize(std::min(maxBytes + 1, used * 2 + 4096));
        }
        const ssize_t got = ::read(fd.get(), out.text.data() + used, out.text.size() - used);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return failedRead(BoundedRead::Problem::Unreadable, errno);
        if (got == 0) break;
        used += static_cast<size_t>(got);
    }
    if (used > maxBytes) return failedRead(BoundedRead::Problem::TooLarge);
    out.text.resize(used);
    return out;
}

bool remove(const fs::path& path) {
    const auto place = placeOf(path);
    if (!place) return false;
    const int folder = place->folder.get();
    // Takes files and links. On a folder Linux answers EISDIR, while POSIX names EPERM, so both
    // lead to the second try, which fails if the folder is not empty.
    if (::unlinkat(folder, place->name.c_str(), 0) == 0) return true;
    // An empty folder goes as well.
    return (errno == EISDIR || errno == EPERM) &&
           ::unlinkat(folder, place->name.c_str(), AT_REMOVEDIR) == 0;
}

FileDescriptor openNullDevice(int flags) {
    // Close-on-exec is left to the caller's flags, so a child program inherits the descriptor
    // unless O_CLOEXEC is passed.
    return FileDescriptor(::open("/dev/null", flags | O_NOCTTY));
}

bool removeAll(const fs::path& path) {
    const auto place = placeOf(path);
    // If the folder that would hold it is missing, there is nothing left to remove, and that is a
    // success.
    if (!place) return errno == ENOENT;
    return removeTree(place->folder.get(), place->name);
}

// Follows links, so a link whose target is gone does not exist here; an error also gives false.
bool exists(const fs::path& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

std::optional<Attributes> attributes(const fs::path& path) {
    std::error_code ec;
    auto status = fs::status(path, ec);
    if (ec || !fs::exists(status)) return std::nullopt;
    Attributes a;
    a.isDirectory = fs::is_directory(status);
    // For a folder the size keeps its default value.
    if (!a.isDirectory) a.size = fs::file_size(path, ec);
    auto written = fs::last_write_time(path, ec);
    if (!ec) {
        // The file clock may count from another epoch than the system clock, so the time is
        // converted first; modified is then in seconds since 1970. If the time cannot be read, the
        // field keeps its default.
        auto sys = std::chrono::file_clock::to_sys(written);
        a.modified = std::chrono::duration<double>(sys.time_since_epoch()).count();
    }
    return a;
}

}  // namespace file
}  // namespace os
