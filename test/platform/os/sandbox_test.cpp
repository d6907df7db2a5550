// The sandbox's folders and files are private to the app, and damaged files are kept aside.
#include "os/Sandbox.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "FileSizeLimit.h"
#include "TestEnvironment.h"
#include "os/FileDescriptor.h"
#include "os/FilePlace.h"
#include "os/OpenFolder.h"
#include "os/SystemLog.h"
#include "os/UserDefaults.h"

namespace fs = std::filesystem;

namespace {

unsigned mode(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

class SandboxTest : public kvtest::EnvironmentTest {};

TEST_F(SandboxTest, FoldersArePrivateAndFilesReadableByTheOwnerOnly) {
    // A home that does not exist yet, two levels down.
    const fs::path home = env.root() / "new" / "home";
    os::Sandbox::shared().setHome(home);
    for (const fs::path& folder :
         {env.root() / "new", home, home / "Documents", home / "tmp", home / "Library",
          home / "Library/Caches", home / "Library/Preferences"}) {
        SCOPED_TRACE(folder);
        EXPECT_EQ(mode(folder), 0700u);
    }

    const fs::path written = home / "Documents" / "sub" / "written";
    ASSERT_TRUE(os::file::writeAtomically(written, "x"));
    EXPECT_EQ(mode(written.parent_path()), 0700u);
    // Replacing a file that others could read leaves one that they cannot.
    const fs::path open = home / "Documents" / "open";
    ASSERT_TRUE(os::file::writeAtomically(open, "old"));
    fs::permissions(open, fs::perms(0644));
    ASSERT_TRUE(os::file::writeAtomically(open, "new"));
    const fs::path appended = home / "Documents" / "appended.log";
    ASSERT_TRUE(os::file::append(appended, "a"));
    ASSERT_TRUE(os::file::append(appended, "b"));
    EXPECT_EQ(os::file::read(appended), "ab");
    const fs::path emptied = home / "Documents" / "emptied.log";
    ASSERT_TRUE(os::file::writeAtomically(emptied, "old"));
    fs::permissions(emptied, fs::perms(0644));
    ASSERT_TRUE(os::file::createEmpty(emptied));
    EXPECT_EQ(os::file::read(emptied), "");
    os::UserDefaults::standard().setInteger("n", 1);
    const fs::path log = home / "console.log";
    ASSERT_TRUE(os::SystemLog::shared().setFile(log));
    os::SystemLog::shared().setFile({});
    for (const fs::path& file :
         {written, open, appended, emptied, os::UserDefaults::storePath(), log}) {
        SCOPED_TRACE(file);
        EXPECT_EQ(mode(file), 0600u);
    }

    // A folder that was already there keeps its mode.
    const fs::path shared = env.root() / "shared";
    fs::create_directory(shared);
    fs::permissions(shared, fs::perms(0755));
    ASSERT_TRUE(os::file::createDirectories(shared / "inner"));
    EXPECT_EQ(mode(shared), 0755u);
    EXPECT_EQ(mode(shared / "inner"), 0700u);
    // A path through a file cannot be made.
    EXPECT_FALSE(os::file::createDirectories(written / "below"));
}

TEST_F(SandboxTest, MovingAsideKeepsEveryEarlierCopy) {
    const fs::path path = env.home() / "Documents" / "store.db";
    for (const char* content : {"first", "second", "third"}) {
        ASSERT_TRUE(os::file::writeAtomically(path, content));
        ASSERT_TRUE(os::file::moveAside(path, "damaged"));
        EXPECT_FALSE(os::file::exists(path));
    }
    EXPECT_EQ(os::file::read(env.home() / "Documents" / "store.db.damaged"), "first");
    EXPECT_EQ(os::file::read(env.home() / "Documents" / "store.db.damaged-2"), "second");
    EXPECT_EQ(os::file::read(env.home() / "Documents" / "store.db.damaged-3"), "third");
    EXPECT_FALSE(os::file::moveAside(path, "damaged"));  // nothing to move

    const fs::path other = env.home() / "Documents" / "other";
    ASSERT_TRUE(os::file::writeAtomically(other, "other"));
    EXPECT_FALSE(
        os::file::renameWithoutReplacing(other, env.home() / "Documents/store.db.damaged"));
    EXPECT_EQ(os::file::read(env.home() / "Documents" / "store.db.damaged"), "first");
    EXPECT_EQ(os::file::read(other), "other");
    EXPECT_TRUE(os::file::renameWithoutReplacing(other, path));
    EXPECT_EQ(os::file::read(path), "other");
}

TEST_F(SandboxTest, AFolderOfAnEarlierVersionIsMadePrivate) {
    // Folders 0755 and files 0644 as an older build left them; a link to a file outside.
    const fs::path data = env.root() / "data";
    const fs::path outside = env.root() / "outside.txt";
    ASSERT_TRUE(os::file::writeAtomically(data / "Documents" / "store.db", "db"));
    ASSERT_TRUE(os::file::writeAtomically(data / "kestrelvale.log", "log"));
    ASSERT_TRUE(os::file::writeAtomically(outside, "outside"));
    fs::permissions(outside, fs::perms(0644));
    fs::create_symlink(outside, data / "Documents" / "link");
    for (const fs::path& folder : {data, data / "Documents"})
        fs::permissions(folder, fs::perms(0755));
    for (const fs::path& file : {data / "Documents" / "store.db", data / "kestrelvale.log"})
        fs::permissions(file, fs::perms(0644));
    ASSERT_EQ(::mkfifo((data / "pipe").c_str(), 0644), 0);

    EXPECT_TRUE(os::file::makePrivate(data));
    EXPECT_EQ(mode(data), 0700u);
    EXPECT_EQ(mode(data / "Documents"), 0700u);
    EXPECT_EQ(mode(data / "Documents" / "store.db"), 0600u);
    EXPECT_EQ(mode(data / "kestrelvale.log"), 0600u);
    // What a link points at is not the folder's to change; a pipe is left as it is.
    EXPECT_EQ(mode(outside), 0644u);
    EXPECT_EQ(mode(data / "pipe"), 0644u);
}

TEST_F(SandboxTest, WritingOverOnlyANewOrRegularFile) {
    const fs::path folder = env.root() / "out";
    fs::create_directory(folder);
    const fs::path target = env.root() / "target.txt";
    ASSERT_TRUE(os::file::writeAtomically(target, "kept"));

    EXPECT_TRUE(os::file::writeOverRegularFile(folder / "new.png", "one"));
    EXPECT_EQ(os::file::read(folder / "new.png"), "one");
    EXPECT_TRUE(os::file::writeOverRegularFile(folder / "new.png", "two"));
    EXPECT_EQ(os::file::read(folder / "new.png"), "two");

    fs::create_symlink(target, folder / "link.png");
    fs::create_symlink(env.root() / "nowhere", folder / "dangling.png");
    ASSERT_EQ(::mkfifo((folder / "pipe.png").c_str(), 0600), 0);
    for (const char* name : {"link.png", "dangling.png", "pipe.png"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(os::file::writeOverRegularFile(folder / name, "png"));
    }
    EXPECT_TRUE(fs::is_symlink(folder / "link.png"));
    EXPECT_TRUE(fs::is_symlink(folder / "dangling.png"));
    EXPECT_TRUE(fs::is_fifo(folder / "pipe.png"));
    EXPECT_EQ(os::file::read(target), "kept");
    EXPECT_FALSE(fs::exists(env.root() / "nowhere"));
    // No folder is made for it, and no temporary file stays behind.
    EXPECT_FALSE(os::file::writeOverRegularFile(folder / "no-such" / "x.png", "png"));
    EXPECT_FALSE(fs::exists(folder / "no-such"));
    size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) ++entries;
    EXPECT_EQ(entries, 4u);
}

// A link planted at a file the app appends to or empties is never followed: the write fails and
// the file it points at keeps its content and mode.
TEST_F(SandboxTest, AppendingAndEmptyingNeverFollowALink) {
    const fs::path outside = env.root() / "outside.txt";
    ASSERT_TRUE(os::file::writeAtomically(outside, "kept"));
    ::chmod(outside.c_str(), 0644);
    const fs::path documents = os::Sandbox::shared().documents();
    fs::create_directories(documents);
    struct Case {
        const char* name;
        bool (*write)(const fs::path&);
    } cases[] = {
        {"append", [](const fs::path& p) { return os::file::append(p, "more"); }},
        {"createEmpty", [](const fs::path& p) { return os::file::createEmpty(p); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path link = documents / (std::string(c.name) + ".log");
        fs::create_symlink(outside, link);
        EXPECT_FALSE(c.write(link));
        EXPECT_EQ(errno, ELOOP);
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(os::file::read(outside), "kept");
        EXPECT_EQ(mode(outside), 0644u);
        // A file of its own at the name is written as before.
        fs::remove(link);
        EXPECT_TRUE(c.write(link));
    }
}

// A file of the data folder is read only as itself: a link planted at its name is not followed,
// and a pipe there is not waited on.
TEST_F(SandboxTest, ReadingNeverFollowsALink) {
    const fs::path outside = env.root() / "outside.txt";
    ASSERT_TRUE(os::file::writeAtomically(outside, "kept"));
    const fs::path folder = env.root() / "data";
    fs::create_directory(folder);
    ASSERT_TRUE(os::file::writeAtomically(folder / "own.log", "own"));
    fs::create_symlink(outside, folder / "link.log");
    fs::create_symlink(env.root() / "nowhere", folder / "dangling.log");
    ASSERT_EQ(::mkfifo((folder / "pipe.log").c_str(), 0600), 0);
    fs::create_directory(folder / "folder.log");
    EXPECT_EQ(os::file::read(folder / "own.log"), "own");
    for (const char* name : {"link.log", "dangling.log", "pipe.log", "folder.log", "missing.log"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(os::file::read(folder / name), std::nullopt);
    }
}

// A file of the data folder is written only as a regular file: a pipe, socket or device planted at
// its name is refused at once and said for what it is, whether a reader holds the pipe open (the
// open then succeeds and the kind is seen after it) or none does (an open that would wait). The log
// is opened the same way.
TEST_F(SandboxTest, WritingNeverWaitsOnAPipeOrReachesADevice) {
    const fs::path folder = env.root() / "data";
    fs::create_directory(folder);
    const fs::path pipe = folder / "pipe.log";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const fs::path socket = folder / "socket.log";
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        ASSERT_LT(socket.string().size(), sizeof address.sun_path);
        socket.string().copy(address.sun_path, sizeof address.sun_path - 1);
        os::FileDescriptor fd(::socket(AF_UNIX, SOCK_STREAM, 0));
        ASSERT_EQ(::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    }
    const fs::path device = folder / "device.log";
    const bool withDevice = ::mknod(device.c_str(), S_IFCHR | 0600, ::makedev(1, 3)) == 0;
    os::FileDescriptor reader;
    struct Case {
        const char* name;
        std::function<bool(const fs::path&)> write;
    };
    const Case writers[] = {
        {"append", [](const fs::path& p) { return os::file::append(p, "x"); }},
        {"createEmpty", [](const fs::path& p) { return os::file::createEmpty(p); }},
        {"openRegular",
         [](const fs::path& p) {
             return static_cast<bool>(os::file::openRegular(p, O_RDWR | O_CREAT));
         }},
        {"the log", [](const fs::path& p) { return os::SystemLog::shared().setFile(p); }},
    };
    struct Planted {
        fs::path path;
        const char* kind;
        bool readerHeld;
    };
    std::vector<Planted> planted = {
        {pipe, "a pipe (FIFO)", false}, {pipe, "a pipe (FIFO)", true}, {socket, "a socket", false}};
    if (withDevice) planted.push_back({device, "a device", false});
    for (const Planted& p : planted) {
        SCOPED_TRACE(p.path.filename().string() + (p.readerHeld ? " with a reader" : ""));
        reader = p.readerHeld ? os::FileDescriptor(::open(pipe.c_str(), O_RDONLY | O_NONBLOCK))
                              : os::FileDescriptor();
        EXPECT_EQ(os::file::notRegular(p.path), p.kind);
        for (const Case& c : writers) {
            SCOPED_TRACE(c.name);
            EXPECT_FALSE(c.write(p.path));
            EXPECT_EQ(errno, EINVAL);
        }
        char byte = 0;
        if (reader) {
            EXPECT_LE(::read(reader.get(), &byte, 1), 0) << "nothing reaches the reader";
        }
    }
    os::SystemLog::shared().setFile({});
    // A new file and a regular one are written as ever.
    for (const Case& c : writers) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(c.write(folder / "new.log"));
        EXPECT_TRUE(c.write(folder / "new.log"));
        EXPECT_EQ(os::file::notRegular(folder / "new.log"), std::nullopt);
        fs::remove(folder / "new.log");
    }
    os::SystemLog::shared().setFile({});
}

// The launch walk of the data folder names the first thing in it that is neither a file, a folder
// nor a link, whatever its kind, however deep it lies; files, folders and links pass.
struct PlantedKind {
    const char* name;
    // Makes the thing at `path`; false with errno set when the host refuses to.
    bool (*plant)(const fs::path& path);
    const char* said;
};

bool plantSocket(const fs::path& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.string().size() >= sizeof address.sun_path) {
        errno = ENAMETOOLONG;
        return false;
    }
    path.string().copy(address.sun_path, sizeof address.sun_path - 1);
    const os::FileDescriptor fd(::socket(AF_UNIX, SOCK_STREAM, 0));
    return fd && ::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

class PlantedProblemTest : public SandboxTest, public ::testing::WithParamInterface<PlantedKind> {};

TEST_P(PlantedProblemTest, TheLaunchWalkNamesWhatIsNeitherFileNorFolder) {
    const fs::path home = env.root() / "home";
    os::Sandbox sandbox;
    sandbox.setHome(home);
    const fs::path deep = home / "Documents" / "deep";
    fs::create_directories(deep);
    ASSERT_TRUE(os::file::writeAtomically(home / "Documents" / "kestrelvale4.sqlite", "db"));
    fs::create_symlink(home / "Documents", home / "link");
    fs::create_symlink(home / "nowhere", deep / "dangling");
    EXPECT_EQ(sandbox.plantedProblem(), std::nullopt);

    const fs::path planted = deep / "TestHistory.log";
    if (!GetParam().plant(planted)) {
        if (errno == EPERM) GTEST_SKIP() << "this host may not make " << GetParam().name;
        FAIL() << "could not make " << GetParam().name << ": " << std::strerror(errno);
    }
    EXPECT_EQ(sandbox.plantedProblem(), std::string("Documents/deep/TestHistory.log is ") +
                                            GetParam().said +
                                            ", where the app keeps only files and folders");
}

INSTANTIATE_TEST_SUITE_P(Kinds, PlantedProblemTest,
                         ::testing::Values(PlantedKind{"a FIFO",
                                                       [](const fs::path& p) {
                                                           return ::mkfifo(p.c_str(), 0600) == 0;
                                                       },
                                                       "a pipe (FIFO)"},
                                           PlantedKind{"a socket", plantSocket, "a socket"},
                                           PlantedKind{"a character device",
                                                       [](const fs::path& p) {
                                                           return ::mknod(p.c_str(), S_IFCHR | 0600,
                                                                          ::makedev(1, 3)) == 0;
                                                       },
                                                       "a device"},
                                           PlantedKind{"a block device",
                                                       [](const fs::path& p) {
                                                           return ::mknod(p.c_str(), S_IFBLK | 0600,
                                                                          ::makedev(7, 0)) == 0;
                                                       },
                                                       "a device"}),
                         [](const auto& info) {
                             std::string name;
                             for (const char c : std::string(info.param.name).substr(2))
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

// A file of the data folder is read no further than its bound, however large it is: a larger one
// is refused, or only its first or last whole lines are read, and the system log says which. A
// sparse file of 300 MB stands for a large one without filling the disk, and a file of the kernel's
// that gives no size for one that grew past its bound after it was looked at.
TEST_F(SandboxTest, ABoundedReadHoldsNoMoreThanItsBound) {
    const fs::path big = env.root() / "big.stack";
    {
        os::FileDescriptor fd(::open(big.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600));
        ASSERT_TRUE(fd);
        ASSERT_EQ(::pwrite(fd.get(), "first\n", 6, 0), 6);
        ASSERT_EQ(::ftruncate(fd.get(), 300 * 1024 * 1024), 0);
        ASSERT_EQ(::pwrite(fd.get(), "\nlast", 5, 300 * 1024 * 1024 - 5), 5);
    }
    const fs::path small = env.root() / "small.log";
    ASSERT_TRUE(os::file::writeAtomically(small, "0123456789"));
    struct Case {
        const char* name;
        fs::path file;
        size_t bound;
        os::file::Oversize oversize;
        std::optional<std::string> read;
        const char* logged;  // the end of the system log's line; null: none
        uint64_t holds = 0;  // the bytes the log says the file holds; 0: its size
    };
    const Case cases[] = {
        {"refused", big, 1024, os::file::Oversize::Refuse, std::nullopt, ": not read"},
        {"its start", big, 8, os::file::Oversize::KeepStart, "first\n",
         ": only its first whole lines are read"},
        {"its end", big, 7, os::file::Oversize::KeepEnd, "last",
         ": only its last whole lines are read"},
        {"a line longer than its bound", big, 5, os::file::Oversize::KeepStart, "",
         ": only its first whole lines are read"},
        {"a last line longer than its bound", big, 3, os::file::Oversize::KeepEnd, "",
         ": only its last whole lines are read"},
        {"grew while it was read", "/proc/self/status", 100, os::file::Oversize::Refuse,
         std::nullopt, ": not read (it grew while it was read)", 101},
        {"within its bound", small, 10, os::file::Oversize::Refuse, "0123456789", nullptr},
    };
    auto& log = os::SystemLog::shared();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.startCapture();
        errno = 0;
        EXPECT_EQ(os::file::read(c.file, c.bound, c.oversize), c.read);
        if (!c.read) {
            EXPECT_EQ(errno, EFBIG);
        }
        const auto lines = log.stopCapture();
        if (!c.logged) {
            EXPECT_TRUE(lines.empty()) << lines.front();
            continue;
        }
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_TRUE(lines[0].starts_with(c.file.filename().string() + " holds " +
                                         std::to_string(c.holds ? c.holds : fs::file_size(c.file)) +
                                         " bytes, more than the " + std::to_string(c.bound)))
            << lines[0];
        EXPECT_TRUE(lines[0].ends_with(c.logged)) << lines[0];
    }
}

// A folder held open keeps what is written in it, even when a link or another folder takes its
// name meanwhile; a link at its name is not opened as the folder.
TEST_F(SandboxTest, AFolderHeldOpenKeepsItsFilesWhateverTakesItsName) {
    const fs::path given = env.root() / "pictures";
    const fs::path moved = env.root() / "pictures-moved";
    const fs::path elsewhere = env.root() / "elsewhere";
    fs::create_directories(given);
    fs::create_directories(elsewhere);
    auto held = os::OpenFolder::open(given);
    ASSERT_TRUE(held);
    auto run = held->make("run-001", 0755);
    ASSERT_TRUE(run);
    EXPECT_EQ(run->path(), given / "run-001");
    EXPECT_FALSE(held->make("run-001", 0755));
    EXPECT_EQ(errno, EEXIST);
    fs::rename(given, moved);
    fs::create_directory_symlink(elsewhere, given);
    EXPECT_TRUE(run->writeOverRegularFile("001.png", "one"));
    EXPECT_TRUE(run->writeOverRegularFile("001.png", "two"));
    EXPECT_EQ(os::file::read(moved / "run-001" / "001.png"), "two");
    EXPECT_TRUE(fs::is_empty(elsewhere));
    // Over a link, a pipe or a folder inside it nothing is written.
    fs::create_symlink(elsewhere / "target.png", moved / "run-001" / "link.png");
    EXPECT_FALSE(run->writeOverRegularFile("link.png", "png"));
    EXPECT_FALSE(fs::exists(elsewhere / "target.png"));
    EXPECT_FALSE(os::OpenFolder::open(given));
    EXPECT_EQ(errno, ENOTDIR);  // as the system says of a link opened as a folder only
    EXPECT_TRUE(os::OpenFolder::open(given, os::OpenFolder::AtTheName::FolderOrLinkToOne));
}

// A link anywhere on a path beneath the data folder (at a folder of it, not only at its last name)
// is never followed, by any reader or writer: what lies at the link's end keeps its bytes and
// receives nothing. Outside the data folder a folder is the one named, as a file named on the
// command line may be reached through one.
TEST_F(SandboxTest, ALinkOnTheWayBeneathTheDataFolderIsNeverFollowed) {
    const fs::path theirs = env.root() / "theirs";
    fs::create_directory(theirs);
    ASSERT_TRUE(os::file::writeAtomically(theirs / "file", "theirs"));
    const fs::path documents = os::Sandbox::shared().documents();
    fs::create_directories(documents / "real");
    fs::create_directory_symlink(theirs, documents / "real" / "swapped");
    const fs::path through = documents / "real" / "swapped";
    struct Case {
        const char* name;
        std::function<bool()> act;
    } cases[] = {
        {"writeAtomically", [&] { return os::file::writeAtomically(through / "file", "x"); }},
        {"writeAtomically a new file",
         [&] { return os::file::writeAtomically(through / "new.png", "x"); }},
        {"writeOverRegularFile",
         [&] { return os::file::writeOverRegularFile(through / "file", "x"); }},
        {"append", [&] { return os::file::append(through / "file", "x"); }},
        {"createEmpty", [&] { return os::file::createEmpty(through / "file"); }},
        {"openRegular to read",
         [&] { return static_cast<bool>(os::file::openRegular(through / "file", O_RDONLY)); }},
        {"read", [&] { return os::file::read(through / "file").has_value(); }},
        {"remove", [&] { return os::file::remove(through / "file"); }},
        {"removeAll", [&] { return os::file::removeAll(through / "file"); }},
        {"rename out", [&] { return os::file::rename(through / "file", documents / "got"); }},
        {"rename in",
         [&] {
             EXPECT_TRUE(os::file::writeAtomically(documents / "mine", "mine"));
             return os::file::rename(documents / "mine", through / "file");
         }},
        {"createDirectories", [&] { return os::file::createDirectories(through / "inner"); }},
        {"a folder held open",
         [&] {
             // The system's word for a link opened as a folder only.
             const bool opened = os::OpenFolder::open(through).has_value();
             if (errno == ENOTDIR) errno = ELOOP;
             return opened;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        errno = 0;
        EXPECT_FALSE(c.act());
        EXPECT_EQ(errno, ELOOP);
        EXPECT_EQ(os::file::read(theirs / "file"), "theirs");
        size_t entries = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(theirs)) ++entries;
        EXPECT_EQ(entries, 1u);
    }
    // Removing the folder that holds the link takes the link, not what it leads to.
    EXPECT_TRUE(os::file::removeAll(documents / "real"));
    EXPECT_FALSE(fs::exists(documents / "real"));
    EXPECT_EQ(os::file::read(theirs / "file"), "theirs");
    // Outside the data folder the folder named is taken as it is named.
    fs::create_directory_symlink(theirs, env.root() / "named");
    EXPECT_EQ(os::file::read(env.root() / "named" / "file"), "theirs");
    EXPECT_TRUE(os::file::createDirectories(env.root() / "named"));
}

// Beneath an open folder a path is resolved the same way by the kernel and a folder at a time:
// a link at any level, "..", or an absolute path is refused; a path of real folders is opened.
TEST_F(SandboxTest, BothResolutionsRefuseALinkAtAnyLevel) {
    const fs::path base = env.root() / "base";
    fs::create_directories(base / "a" / "b");
    ASSERT_TRUE(os::file::writeAtomically(base / "a" / "b" / "file", "own"));
    fs::create_directory_symlink(base / "a", base / "link");
    fs::create_symlink(base / "a" / "b" / "file", base / "a" / "b" / "alias");
    const os::FileDescriptor folder(::open(base.c_str(), O_RDONLY | O_DIRECTORY));
    ASSERT_TRUE(folder);
    for (const auto how : {os::file::Resolution::Kernel, os::file::Resolution::Walk}) {
        SCOPED_TRACE(how == os::file::Resolution::Kernel ? "kernel" : "walk");
        EXPECT_TRUE(os::file::openBeneath(folder.get(), "a/b/file", O_RDONLY, 0, how));
        EXPECT_TRUE(os::file::openBeneath(folder.get(), "a/b", O_RDONLY | O_DIRECTORY, 0, how));
        EXPECT_TRUE(os::file::openBeneath(folder.get(), "", O_RDONLY | O_DIRECTORY, 0, how));
        for (const char* refused : {"link/b/file", "a/b/alias", "a/../a/b/file", "../base/a"}) {
            SCOPED_TRACE(refused);
            EXPECT_FALSE(os::file::openBeneath(folder.get(), refused, O_RDONLY, 0, how));
        }
        EXPECT_FALSE(
            os::file::openBeneath(folder.get(), base / "a" / "b" / "file", O_RDONLY, 0, how));
        // A file made beneath it lands in the folder, private.
        const std::string made = how == os::file::Resolution::Kernel ? "a/kernel" : "a/walk";
        EXPECT_TRUE(os::file::openBeneath(folder.get(), made, O_WRONLY | O_CREAT, 0600, how));
        EXPECT_EQ(mode(base / made), 0600u);
    }
}

// A file refused for want of room says so: the reason stays in errno for the caller, and no
// temporary file stays behind.
TEST_F(SandboxTest, AWriteTheSystemRefusesKeepsItsReason) {
    const fs::path folder = env.root() / "full";
    fs::create_directory(folder);
    bool written = true;
    int why = 0;
    {
        const kvtest::FileSizeLimit limit(1024);
        errno = 0;
        written = os::file::writeOverRegularFile(folder / "cert.png", std::string(4096, 'x'));
        why = errno;
    }
    EXPECT_FALSE(written);
    EXPECT_EQ(why, EFBIG);
    EXPECT_TRUE(fs::is_empty(folder));
}

// The sandbox's own folders must be folders of its own: a file or a link in the place of one is
// named, so nothing is written beside or through it.
TEST_F(SandboxTest, AFileOrALinkInThePlaceOfAFolderIsNamed) {
    const fs::path elsewhere = env.root() / "elsewhere";
    fs::create_directory(elsewhere);
    struct Case {
        const char* folder;
        bool link;
        const char* problem;
    } cases[] = {
        {"Documents", false, "Documents is not a folder (a file stands in its place)"},
        {"Library/Caches", true,
         "Library/Caches is a link (the app's own folders are never links)"},
        {"tmp", true, "tmp is a link (the app's own folders are never links)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        const fs::path home = env.root() / ("home-" + std::to_string(&c - cases));
        fs::create_directories((home / c.folder).parent_path());
        if (c.link)
            fs::create_directory_symlink(elsewhere, home / c.folder);
        else
            ASSERT_TRUE(os::file::writeAtomically(home / c.folder, "x"));
        os::Sandbox::shared().setHome(home);
        EXPECT_EQ(os::Sandbox::shared().folderProblem(), c.problem);
    }
    os::Sandbox::shared().setHome(env.root() / "sound");
    EXPECT_EQ(os::Sandbox::shared().folderProblem(), std::nullopt);
}

}  // namespace
