// The whole app against a loopback server: `kestrelvale` launched and relaunched on two device
// profiles in a sandbox folder, and, in process, the life-cycle handlers and an opened push.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "AppCommand.h"
#include "BinaryPlist.h"
#include "FileSizeLimit.h"
#include "LaunchFixture.h"
#include "LoopbackServer.h"
#include "app/HostLimits.h"
#include "core/DBHelper.h"
#include "core/TestSpec.h"
#include "hw/Device.h"
#include "os/Bundle.h"
#include "os/Clock.h"
#include "os/Format.h"
#include "os/Sandbox.h"
#include "os/SandboxLock.h"
#include "os/UserDefaults.h"
#include "os/Value.h"
#include "services/PushClient.h"

namespace fs = std::filesystem;

namespace {

using kvtest::LoopbackServer;
using namespace kvtest::e2e;

// One statement on the app's database file, outside the app.
int64_t queryInt(const fs::path& database, const std::string& sql) {
    sqlite3* raw = nullptr;
    int64_t value = -1;
    if (sqlite3_open_v2(database.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(raw, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            value = sqlite3_column_int64(statement, 0);
        sqlite3_finalize(statement);
    }
    sqlite3_close(raw);
    return value;
}

bool execute(const fs::path& database, const std::string& sql) {
    sqlite3* raw = nullptr;
    bool done =
        sqlite3_open_v2(database.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
        sqlite3_exec(raw, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(raw);
    return done;
}

class CommandLaunchTest : public kvtest::EnvironmentTest,
                          public testing::WithParamInterface<const char*> {
  protected:
    fs::path data() const { return env.home() / "data"; }
    fs::path database() const {
        return data() / "Documents" /
               (std::string(DBHelper::kDatabaseName) + DBHelper::kDatabaseExtension);
    }
    // Runs the app for a few virtual seconds with the loopback configuration and `extra`.
    AppRun launch(const LoopbackServer& server, os::Value extra = os::Value::object()) {
        os::Value config = loopbackConfig(server);
        config.merge_patch(extra);
        const fs::path file = env.home() / "config.json";
        os::file::writeAtomically(file, config.dump());
        return runApp(
            os::format("--device %@ --data '%@' --config '%@' --seconds 6 --lang en --verbose",
                       GetParam(), data().string(), file.string()));
    }
};

TEST_P(CommandLaunchTest,
       FirstLaunchPostsAndAppliesTheConfigurationAndAVersionChangeRefillsMachSpec) {
    LoopbackServer server;
    serveMaker(server);

    const AppRun first = launch(server);
    ASSERT_EQ(first.status, 0) << first.output;
    EXPECT_TRUE(contains(first.output, "launch:   first launch")) << first.output;
    EXPECT_TRUE(contains(first.output, "server configuration: applied after 1 request"))
        << first.output;
    EXPECT_GT(queryInt(database(), "SELECT COUNT(*) FROM phone_info"), 0);

    int devicePosts = 0, performancePosts = 0, configRequests = 0;
    for (const auto& request : server.requests()) {
        if (request.path == "/api/kvp_device/update") {
            ++devicePosts;
            EXPECT_TRUE(os::parseJSON(request.body).is_object()) << request.body;
        }
        if (request.path == "/api/kvp_device_performance/update") ++performancePosts;
        if (request.path == "/api/kvp_device/device_config") ++configRequests;
    }
    EXPECT_EQ(devicePosts, 1);
    EXPECT_EQ(performancePosts, 1);
    EXPECT_EQ(configRequests, 1) << "the first reply carried the audio standard";
    // Nothing left the machine: every request the app reported went to the loopback server.
    const size_t list = first.output.find("Server requests:");
    ASSERT_NE(list, std::string::npos);
    for (size_t at = first.output.find("  -> ", list); at != std::string::npos;
         at = first.output.find("  -> ", at + 1)) {
        const size_t lineStart = first.output.rfind('\n', at) + 1;
        EXPECT_TRUE(contains(first.output.substr(lineStart, at - lineStart), server.url("/")))
            << first.output.substr(lineStart, at - lineStart);
    }

    // The device facts the server sent were kept for the next runs.
    os::Sandbox::shared().setHome(data());
    os::UserDefaults::standard().reload();
    EXPECT_EQ(
        os::UserDefaults::standard().dictionaryForKey("UserDefaultDeviceSpecification")["WEIGHT"],
        "187 g");

    // A relaunch of the same version leaves the table alone; a new version refills it.
    const int64_t rows = queryInt(database(), "SELECT COUNT(*) FROM mach_spec");
    ASSERT_GT(rows, 0);
    ASSERT_TRUE(execute(database(), "DELETE FROM mach_spec"));
    ASSERT_EQ(queryInt(database(), "SELECT COUNT(*) FROM mach_spec"), 0);
    const AppRun same = launch(server);
    ASSERT_EQ(same.status, 0) << same.output;
    EXPECT_TRUE(contains(same.output, "launch:   relaunch: database kept")) << same.output;
    EXPECT_EQ(queryInt(database(), "SELECT COUNT(*) FROM mach_spec"), 0);

    const AppRun updated = launch(server, {{"Info", {{"CFBundleShortVersionString", "99.0"}}}});
    ASSERT_EQ(updated.status, 0) << updated.output;
    EXPECT_TRUE(contains(updated.output, "relaunch after a version change")) << updated.output;
    EXPECT_EQ(queryInt(database(), "SELECT COUNT(*) FROM mach_spec"), rows);

    // The console log is kept across launches, with a line where each begins.
    const std::string log = os::file::read(data() / "kestrelvale.log").value_or("");
    size_t marks = 0;
    for (size_t at = log.find("==== kestrelvale launched "); at != std::string::npos;
         at = log.find("==== kestrelvale launched ", at + 1))
        ++marks;
    EXPECT_EQ(marks, 3u) << log;
    EXPECT_TRUE(contains(log, " UTC: --device " + std::string(GetParam()) + " --data ")) << log;
}

INSTANTIATE_TEST_SUITE_P(Profiles, CommandLaunchTest,
                         testing::Values("iphone-15-pro", "ipad-air-wifi"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             for (char& c : name)
                                 if (c == '-') c = '_';
                             return name;
                         });

TEST(CommandLineTest, ScreenshotIsAPngOfTheShellAndBadInputIsRefused) {
    kvtest::Environment env;
    LoopbackServer server;
    serveMaker(server);
    const fs::path config = env.home() / "config.json";
    os::file::writeAtomically(config, loopbackConfig(server).dump());
    const fs::path png = env.home() / "shell.png";
    const AppRun result =
        runApp(os::format("--data '%@' --config '%@' --seconds 1 --screenshot '%@'",
                          (env.home() / "data").string(), config.string(), png.string()));
    ASSERT_EQ(result.status, 0) << result.output;
    // The report's list of files names the screenshot.
    EXPECT_TRUE(contains(result.output, " " + png.string() + "\n")) << result.output;
    const auto bytes = os::file::read(png);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->substr(1, 3), "PNG");
    const gfx::Image image = gfx::Image::fromFile(png);
    ASSERT_FALSE(image.isNull());
    EXPECT_GT(image.pixelWidth(), 0);

    EXPECT_NE(runApp(os::format("--data '%@' --device no-such-phone", (env.home() / "d2").string()))
                  .status,
              0);
    const fs::path broken = env.home() / "broken.json";
    os::file::writeAtomically(broken, "{not json");
    EXPECT_NE(runApp(os::format("--data '%@' --config '%@'", (env.home() / "d3").string(),
                                broken.string()))
                  .status,
              0);
}

TEST(CommandLineTest, DeeplyNestedConfigurationAndDeviceFilesAreRefusedCleanly) {
    kvtest::Environment env;
    // 8,000 levels in a 16 KB file: merging or copying them recursed once per level.
    const std::string deep = std::string(8000, '[') + std::string(8000, ']');
    const fs::path config = env.home() / "deep-config.json";
    os::file::writeAtomically(config, R"({"deployment":{"apiServerURL":)" + deep + "}}");
    const fs::path device = env.home() / "deep-device.json";
    os::file::writeAtomically(device, R"({"modelIdentifier":)" + deep + "}");
    const std::string runs[] = {
        os::format("--data '%@' --config '%@' --seconds 1", (env.home() / "d1").string(),
                   config.string()),
        os::format("--data '%@' --device '%@' --seconds 1", (env.home() / "d2").string(),
                   device.string()),
    };
    for (const auto& arguments : runs) {
        const AppRun run = runApp(arguments);
        // Refused as malformed JSON, not ended by a signal.
        ASSERT_TRUE(WIFEXITED(run.status)) << arguments;
        EXPECT_EQ(WEXITSTATUS(run.status), 4) << arguments;
    }
}

// Each kind of error has its reason on standard error and a status of its own, and is found
// before the data folder is made (a mistyped --device used to leave one behind).
TEST(CommandLineTest, ErrorsGoToStandardErrorWithTheirOwnStatus) {
    kvtest::Environment env;
    const fs::path data = env.home() / "data";
    const fs::path errors = env.home() / "errors.txt";
    const auto file = [&](const std::string& name, const std::string& text) {
        const fs::path path = env.home() / name;
        os::file::writeAtomically(path, text);
        return path.string();
    };
    struct Case {
        std::string arguments;
        int status;
        const char* error;
        const char* launcher = "";  // what the app is started under
    };
    const Case cases[] = {
        // An address-space limit under what a run needs: refused before the run, not ended by a
        // signal halfway through it.
        {"--one-tap", 19, "the address-space limit (ulimit -v) is 400000 KB, under the ",
         "prlimit --as=409600000 "},
        {"--professional", 19, "the address-space limit (ulimit -v) is 600000 KB, under the ",
         "prlimit --as=614400000 "},
        {"--seconds abc", 2, "--seconds: \"abc\" is not a number"},
        {"--lang xx", 2, "zh-Hans, zh-Hant"},
        {"--device no-such-phone", 6, "no device profile named \"no-such-phone\""},
        {"--device '" + file("cut.json", "{\"modelIdentifier\": \"iPhone10,1\",\n") + "'", 4,
         "is not valid JSON: line 2, column 1"},
        {"--config '" + file("broken.json", "{not json") + "'", 4,
         "is not valid JSON: line 1, column 3 (byte 2)"},
        {"--config '" + file("list.json", "[1, 2]") + "'", 5, "must be a JSON object"},
        {"--screenshot '" + (env.home() / "missing" / "shot.png").string() + "'", 7,
         "does not exist"},
        {"--config '" + (env.home() / "missing" / "config.json").string() + "'", 10,
         "--config: no such file"},
        {"--device '" + env.home().string() + "'", 6, "is a folder"},
        {"--device", 2, "--device: its value is missing"},
        {"--device --one-tap", 2, "--device: its value is missing"},
        {"--decline-permissions", 2, "only with --one-tap"},
        {"--professional --account '" + file("account.json", "[1]") + "'", 13,
         "must be a JSON object with \"email\" and \"password\" strings"},
        // A value's control characters are written out: no colour, no line of its own.
        {"--device \"$(printf 'no\\033[31mphone\\nnext')\"", 6,
         "no device profile named \"no\\x1b[31mphone\\nnext\""},
        {"--config \"$(printf '/no/such\\033[2J\\rfile')\"", 10, "/no/such\\x1b[2J\\rfile"},
        {"--tab \"$(printf 'web\\033[2J')\"", 2, "\"web\\x1b[2J\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        if (!launcherFitsTheApp(c.launcher)) continue;
        const AppRun run = runWith(os::format("--data '%@' %@", data.string(), c.arguments),
                                   " 2>'" + errors.string() + "'", c.launcher);
        ASSERT_TRUE(WIFEXITED(run.status));
        EXPECT_EQ(WEXITSTATUS(run.status), c.status);
        const std::string said = os::file::read(errors).value_or("");
        EXPECT_TRUE(contains(said, c.error)) << said;
        EXPECT_EQ(said.rfind("kestrelvale: ", 0), 0u) << said;
        EXPECT_EQ(said.find_first_of("\x1b\r"), std::string::npos) << said;
        EXPECT_TRUE(run.output.empty()) << run.output;
        EXPECT_FALSE(fs::exists(data)) << "nothing is made before the arguments are checked";
        EXPECT_FALSE(fs::exists(env.home() / "missing"));
    }

    // A data folder that cannot be one.
    const std::string notAFolder = file("data-file", "");
    const AppRun run = runApp(os::format("--data '%@'", notAFolder), errors);
    ASSERT_TRUE(WIFEXITED(run.status));
    EXPECT_EQ(WEXITSTATUS(run.status), 8);
    EXPECT_TRUE(contains(os::file::read(errors).value_or(""), "is not a folder"));
    // A folder that cannot be made: the system says why.
    const AppRun inside = runApp(os::format("--data '%@/sub'", notAFolder), errors);
    ASSERT_TRUE(WIFEXITED(inside.status));
    EXPECT_EQ(WEXITSTATUS(inside.status), 8);
    EXPECT_TRUE(contains(os::file::read(errors).value_or(""), "/sub: Not a directory"))
        << os::file::read(errors).value_or("");
    // A folder that cannot be written is named, not the lock file the run would make in it. Root
    // writes in any folder of its own, so it is given one of the kernel's.
    fs::path readOnly = env.home() / "read-only";
    if (::geteuid() == 0) {
        readOnly = "/sys/kernel";
    } else {
        fs::create_directories(readOnly);
        fs::permissions(readOnly, fs::perms(0500));
    }
    if (fs::is_directory(readOnly)) {
        const AppRun locked = runApp(os::format("--data '%@'", readOnly.string()), errors);
        const std::string said = os::file::read(errors).value_or("");
        ASSERT_TRUE(WIFEXITED(locked.status));
        EXPECT_EQ(WEXITSTATUS(locked.status), 8) << said;
        EXPECT_TRUE(contains(said, "kestrelvale: cannot use the data folder " + readOnly.string() +
                                       ": the folder cannot be written ("))
            << said;
        EXPECT_FALSE(contains(said, ".sandbox.lock")) << said;
    }
    // Mistyped options are refused before anything is made, with the option meant.
    for (const auto& [arguments, error] : std::vector<std::pair<std::string, std::string>>{
             {"--tset Speaker", "kestrelvale: --tset: no such option; did you mean --test?"},
             {"--one-tap=no", "kestrelvale: --one-tap: takes no value"},
             {"--lang jp", "did you mean \"ja\"?"}}) {
        const AppRun run = runApp(os::format("--data '%@' %@", data.string(), arguments), errors);
        EXPECT_EQ(WEXITSTATUS(run.status), 2) << arguments;
        EXPECT_TRUE(contains(os::file::read(errors).value_or(""), error)) << arguments;
        EXPECT_FALSE(fs::exists(data));
    }
}

// The report is the run's main output: standard output that does not take it (a full disk, or
// closed) ends the run with 18 and a line on standard error, as it does --help. A closed output
// is not taken by a file the run opens: the report lands in neither the log nor the database.
TEST(CommandLineTest, AReportStandardOutputDoesNotTakeIsSaidWithItsStatus) {
    kvtest::Environment env;
    LoopbackServer server;
    serveMaker(server);
    const fs::path config = env.home() / "config.json";
    os::file::writeAtomically(config, loopbackConfig(server).dump());
    const fs::path errors = env.home() / "errors.txt";
    // A pipe whose reader has gone before anything is written to it, held open for the runs on
    // a descriptor the shell can name (0 to 9).
    int pipeEnds[2] = {-1, -1};
    ASSERT_EQ(::pipe(pipeEnds), 0);
    ::close(pipeEnds[0]);
    const int gonePipe = ::fcntl(pipeEnds[1], F_DUPFD, 3);
    ::close(pipeEnds[1]);
    ASSERT_TRUE(gonePipe >= 3 && gonePipe <= 9) << gonePipe;
    const std::string toGonePipe = os::format(">&%d", gonePipe);
    struct Case {
        const char* name;
        const char* arguments;
        std::string output;  // how standard output is given
        const char* said;
    };
    const Case cases[] = {
        {"pipe", "--seconds 1", toGonePipe,
         "kestrelvale: the report could not be written to standard output: Broken pipe; what the "
         "app stored is kept in the data folder "},
        {"help to a pipe", "--help", toGonePipe,
         "kestrelvale: --help could not be written to standard output: Broken pipe\n"},
        {"full", "--seconds 1", ">/dev/full",
         "kestrelvale: the report could not be written to standard output: No space left on "
         "device; what the app stored is kept in the data folder "},
        {"closed", "--seconds 1", ">&-",
         "kestrelvale: the report could not be written to standard output: standard output is "
         "closed; what the app stored is kept in the data folder "},
        {"help on a full disk", "--help", ">/dev/full",
         "kestrelvale: --help could not be written to standard output: No space left on device\n"},
        {"help closed", "--help", ">&-",
         "kestrelvale: --help could not be written to standard output: standard output is "
         "closed\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path data = env.home() / c.name;
        const AppRun run = runWith(os::format("--data '%@' --config '%@' --lang en %@",
                                              data.string(), config.string(), c.arguments),
                                   " " + c.output + " 2>'" + errors.string() + "'",
                                   // As a shell starts it: this process may ignore SIGPIPE.
                                   "env --default-signal=PIPE ");
        const std::string said = os::file::read(errors).value_or("");
        ASSERT_TRUE(WIFEXITED(run.status)) << run.status;
        EXPECT_EQ(WEXITSTATUS(run.status), 18) << said;
        EXPECT_EQ(said.rfind(c.said, 0), 0u) << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        for (const char* file : {"kestrelvale.log", "Documents/kestrelvale4.sqlite"})
            EXPECT_FALSE(contains(os::file::read(data / file).value_or(""), "Kestrelvale\n"))
                << file;
    }
    ::close(gonePipe);
}

// Ctrl-C or SIGTERM in the middle of a run ends it with the shell's status for the signal, saying
// what it keeps and writing no report. The signal comes with the run's first request, once the
// data folder is in use; on the real clock the run would last two minutes more.
TEST(CommandLineTest, ASignalStopsARunWithTheShellsStatus) {
    kvtest::Environment env;
    const fs::path pidFile = env.home() / "pid";
    const fs::path errors = env.home() / "errors.txt";
    const struct {
        int signal;
        int status;
        const char* how;
    } cases[] = {
        {SIGINT, 130, "interrupted (Ctrl-C)"},
        {SIGTERM, 143, "terminated (SIGTERM)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        LoopbackServer server;
        std::atomic<bool> sent = false;
        server.route("POST", "/api/kvp_device/update", [&](const LoopbackServer::Request&) {
            // Never 0 or -1, which would signal this process's group or every process.
            const long pid = std::strtol(os::file::read(pidFile).value_or("").c_str(), nullptr, 10);
            if (pid > 1 && !sent.exchange(true)) ::kill(static_cast<pid_t>(pid), c.signal);
            return LoopbackServer::Reply::with(200, R"({"RESULT":0})");
        });
        const fs::path config = env.home() / "config.json";
        os::file::writeAtomically(config, loopbackConfig(server).dump());
        const fs::path data = env.home() / std::to_string(c.status);
        // The shell becomes the app, keeping its process id; the signals as a shell leaves them.
        const AppRun run = runWith(os::format("--data '%@' --config '%@' --real-time --seconds 120",
                                              data.string(), config.string()),
                                   " 2>'" + errors.string() + "'",
                                   "echo $$ >'" + pidFile.string() +
                                       "'; exec env --default-signal=INT,TERM " + admittedLimits());
        const std::string said = os::file::read(errors).value_or("");
        EXPECT_TRUE(sent);
        ASSERT_TRUE(WIFEXITED(run.status)) << run.status << said;
        EXPECT_EQ(WEXITSTATUS(run.status), c.status) << said;
        EXPECT_TRUE(contains(said, std::string("kestrelvale: ") + c.how +
                                       ": the run stopped before its end, so no report"))
            << said;
        std::error_code ec;
        EXPECT_TRUE(contains(said, "Kept: the data folder " + fs::canonical(data, ec).string()))
            << said;
        EXPECT_TRUE(run.output.empty()) << run.output;
    }
}

// The address space the launch asks for is enough: the tablet's one-tap run, among the largest,
// runs to its end under a limit of exactly that much (as every run of these tests does).
TEST(CommandLineTest, ARunWithinTheAddressSpaceItAsksForEndsAsAsked) {
    const std::string launcher =
        "prlimit --as=" + std::to_string(HostLimits::kAddressSpaceKiB * 1024) + " ";
    if (!launcherFitsTheApp(launcher)) GTEST_SKIP() << "the sanitized app cannot start under it";
    kvtest::Environment env;
    LoopbackServer server;
    serveMaker(server);
    const fs::path config = env.home() / "config.json";
    os::file::writeAtomically(config, loopbackConfig(server).dump());
    const fs::path errors = env.home() / "errors.txt";
    const AppRun run =
        runWith(os::format("--one-tap --device ipad-air-wifi --lang en --data '%@' --config '%@'",
                           (env.home() / "data").string(), config.string()),
                " 2>'" + errors.string() + "'", launcher);
    const std::string said = os::file::read(errors).value_or("");
    ASSERT_TRUE(WIFEXITED(run.status)) << said;
    EXPECT_EQ(WEXITSTATUS(run.status), 0) << said;
    EXPECT_TRUE(contains(run.output, "One-tap run:")) << run.output;
}

// The built program and its bundle are read by every user who runs them, as an installed
// program's are: a picture its owner alone could read would be missing for everyone else. (The
// build system's own bookkeeping in the folder is no part of the bundle.)
TEST(BundleTest, EveryFileOfTheBuiltBundleIsReadableByEveryUser) {
    using fs::perms;
    const fs::path bundle = KV_RESOURCE_DIR;
    ASSERT_TRUE(fs::is_regular_file(bundle / "images" / "PerfTestImage.png"));
    std::vector<std::string> closed;
    size_t files = 0;
    for (auto it = fs::recursive_directory_iterator(bundle);
         it != fs::recursive_directory_iterator(); ++it) {
        const auto permissions = it->symlink_status().permissions();
        if (it->is_directory() && it->path().filename() == "CMakeFiles") {
            it.disable_recursion_pending();
        } else if (it->is_directory()) {
            if ((permissions & (perms::others_read | perms::others_exec)) !=
                (perms::others_read | perms::others_exec))
                closed.push_back(it->path().string());
        } else if (it->is_regular_file()) {
            ++files;
            if ((permissions & perms::others_read) == perms::none)
                closed.push_back(it->path().string());
        }
    }
    EXPECT_GT(files, 500u);
    EXPECT_TRUE(closed.empty()) << closed.size() << " closed to others, the first "
                                << closed.front();
    EXPECT_NE(fs::status(KV_APP_EXECUTABLE).permissions() & perms::others_exec, perms::none);
}

// A user id that holds no process now, found in /proc: the process limit counts a user's
// processes, and other work on the machine may run as any named user (nobody among them).
uid_t anIdleUserId() {
    std::set<uid_t> busy;
    std::error_code ec;
    for (fs::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
        std::ifstream status(it->path() / "status");
        for (std::string line; std::getline(status, line);) {
            if (!line.starts_with("Uid:")) continue;
            std::istringstream ids(line.substr(4));
            for (uid_t id = 0; ids >> id;) busy.insert(id);
        }
    }
    uid_t id = 61000;
    while (busy.contains(id)) ++id;
    return id;
}

// A process of user `uid` that waits until it is ended: one of the user's other processes, as the
// process limit counts them. Made by root; it has taken its user when the constructor returns.
class ProcessOfUser {
  public:
    explicit ProcessOfUser(uid_t uid) {
        int ready[2];
        if (::pipe(ready) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            // Only system calls in the copy of a process with threads.
            const bool became = ::syscall(SYS_setgroups, 0, nullptr) == 0 &&
                                ::syscall(SYS_setresgid, uid, uid, uid) == 0 &&
                                ::syscall(SYS_setresuid, uid, uid, uid) == 0;
            if (!became || ::write(ready[1], "1", 1) != 1) ::_exit(1);
            while (true) ::pause();
        }
        ::close(ready[1]);
        char byte = 0;
        became_ = pid_ > 0 && ::read(ready[0], &byte, 1) == 1;
        ::close(ready[0]);
    }
    ~ProcessOfUser() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    ProcessOfUser(const ProcessOfUser&) = delete;
    ProcessOfUser& operator=(const ProcessOfUser&) = delete;
    bool became() const { return became_; }

  private:
    pid_t pid_ = -1;
    bool became_ = false;
};

// A limit of the host that a run cannot work under is refused at launch with 19 and a line that
// names the limit and what a run needs, before anything is made: healthy parts are never stored as
// failed for want of files, and no library ends the run by a signal for want of a thread. The
// process limit counts a user's processes, and the system holds root to none: its rows run as a
// user who holds no other process but those the row makes, and the line says how many of the
// limit they take. A thread that cannot start all the same (the user's processes out of the run's
// sight, in another process space) is said before the run began, with nothing run.
TEST(HostLimitsTest, ALimitARunCannotWorkUnderIsRefusedWithItsLine) {
    kvtest::Environment env;
    const bool root = ::geteuid() == 0;
    const uid_t user = anIdleUserId();
    const std::string asUser = os::format("setpriv --reuid=%@ --regid=%@ --clear-groups ",
                                          std::to_string(user), std::to_string(user));
    const bool apart = root && std::system("unshare --pid --fork --mount-proc true") == 0;
    struct Case {
        std::string launcher;
        const char* arguments;
        const char* line;
        bool needsRoot = false;
        size_t othersOfUser = 0;
    };
    const Case cases[] = {
        {"prlimit --nofile=10 ", "--one-tap",
         "the open-file limit (ulimit -n) is 10 files, under "},
        {"prlimit --nofile=12 ", "--one-tap --device iphone-8",
         "the open-file limit (ulimit -n) is 12 files, under the 64 a run needs open at once"},
        {"prlimit --nofile=13 ", "--test Processor",
         "the open-file limit (ulimit -n) is 13 files, under the 64 a run needs open at once"},
        {asUser + "prlimit --nproc=3 ", "--one-tap",
         "the process limit (ulimit -u) is 3 processes and threads of this user, 0 of them in use "
         "by its other processes, which leaves 3, under the 32 a run needs",
         true},
        {asUser + "prlimit --nproc=6 ", "--recycle",
         "the process limit (ulimit -u) is 6 processes and threads of this user", true},
        // The run's first thread is not started before the check.
        {asUser + "prlimit --nproc=1 ", "--one-tap",
         "the process limit (ulimit -u) is 1 processes and threads of this user, 0 of them", true},
        {asUser + "prlimit --nproc=40 ", "--one-tap",
         "the process limit (ulimit -u) is 40 processes and threads of this user, 12 of them in "
         "use by its other processes, which leaves 28, under the 32 a run needs; raise it with "
         "`ulimit -u 44` or more, or end some of those processes",
         true, 12},
        {apart ? "unshare --pid --fork --mount-proc " + asUser + "prlimit --nproc=32 " : "",
         "--one-tap",
         "a thread could not be started before the run began (Resource temporarily "
         "unavailable; is `ulimit -u` too small?); nothing was run",
         true, 31},
        {"prlimit --as=1073741823 ", "--professional",
         "the address-space limit (ulimit -v) is 1048575 KB, under the 1048576 KB a run needs"},
    };
    std::vector<std::unique_ptr<ProcessOfUser>> others;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.launcher + c.arguments);
        if (c.launcher.empty() || !launcherFitsTheApp(c.launcher) || (c.needsRoot && !root))
            continue;
        others.resize(std::min(others.size(), c.othersOfUser));
        while (others.size() < c.othersOfUser) {
            others.push_back(std::make_unique<ProcessOfUser>(user));
            ASSERT_TRUE(others.back()->became());
        }
        const fs::path data = env.home() / "data";
        const fs::path errors = env.home() / "errors.txt";
        const AppRun run =
            runWith(os::format("--data '%@' --lang en %@", data.string(), c.arguments),
                    " 2>'" + errors.string() + "'", c.launcher);
        const std::string said = os::file::read(errors).value_or("");
        ASSERT_TRUE(WIFEXITED(run.status)) << "ended by a signal: " << run.status << "\n" << said;
        EXPECT_EQ(WEXITSTATUS(run.status), 19) << said;
        EXPECT_EQ(said.rfind(std::string("kestrelvale: ") + c.line, 0), 0u) << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        EXPECT_TRUE(run.output.empty()) << run.output;
        // Nothing was run, so nothing was stored: no part is failed for the host's limit.
        EXPECT_FALSE(fs::exists(data));
    }
    others.clear();
    // Under a limit no run fits in, --help and a mistyped argument answer as ever: they need no
    // thread.
    if (!root || !launcherFitsTheApp("prlimit --nproc=1 ")) return;
    const fs::path errors = env.home() / "errors.txt";
    const std::string launcher = asUser + "prlimit --nproc=1 ";
    const AppRun help = runWith("--help", " 2>'" + errors.string() + "'", launcher);
    EXPECT_EQ(help.status, 0) << os::file::read(errors).value_or("");
    EXPECT_TRUE(contains(help.output, "--one-tap")) << help.output;
    const AppRun mistyped = runWith("--one-tapp", " 2>'" + errors.string() + "'", launcher);
    ASSERT_TRUE(WIFEXITED(mistyped.status));
    EXPECT_EQ(WEXITSTATUS(mistyped.status), 2);
    EXPECT_TRUE(contains(os::file::read(errors).value_or(""), "--one-tapp"))
        << os::file::read(errors).value_or("");
}

// The user's processes that grow once the launch has checked the limit take the room a thread of
// the run needed: the run ends with 19 and the app's line, what it stored kept, and never by a
// library's own abort (the text engine's font threads start as fonts are first looked up). The
// user's other processes stand in a process space apart, out of the launch's sight as those
// started after it are; as they take one more of the limit each time, the refused start comes
// earlier in the run, reaching the text engine's first font thread among them.
TEST(HostLimitsTest, TheUsersProcessesGrowingMidRunEndItWithItsLineNeverASignal) {
    kvtest::Environment env;
    const uid_t user = anIdleUserId();
    const std::string launcher = os::format(
        "unshare --pid --fork --mount-proc setpriv --reuid=%@ --regid=%@ "
        "--clear-groups prlimit --nproc=32 ",
        std::to_string(user), std::to_string(user));
    if (::geteuid() != 0 || std::system("unshare --pid --fork --mount-proc true") != 0 ||
        !launcherFitsTheApp(launcher))
        GTEST_SKIP() << "needs root, process spaces of its own and an app that starts under a "
                        "process limit";
    // The run's user makes its data folder beside root's files.
    const fs::path place = env.home() / "user";
    fs::create_directories(place);
    ASSERT_EQ(::chown(place.c_str(), user, user), 0);
    for (const fs::path& up : {env.root(), env.home()})
        fs::permissions(up, fs::perms::others_exec, fs::perm_options::add);
    std::vector<std::unique_ptr<ProcessOfUser>> others;
    bool textEngineMet = false;
    // The run holds two threads (its own and its signal listener's) before its first text.
    for (size_t count = 26; count <= 30; ++count) {
        SCOPED_TRACE(std::to_string(count) + " other processes");
        while (others.size() < count) {
            others.push_back(std::make_unique<ProcessOfUser>(user));
            ASSERT_TRUE(others.back()->became());
        }
        const fs::path data = place / ("data-" + std::to_string(count));
        const fs::path errors = env.home() / "errors.txt";
        const AppRun run =
            runWith(os::format("--data '%@' --lang en --test Flashlight", data.string()),
                    " 2>'" + errors.string() + "'", launcher);
        const std::string said = os::file::read(errors).value_or("");
        ASSERT_TRUE(WIFEXITED(run.status)) << "ended by a signal: " << run.status << "\n" << said;
        if (WEXITSTATUS(run.status) == 0) continue;
        EXPECT_EQ(WEXITSTATUS(run.status), 19) << said;
        EXPECT_TRUE(contains(said, "kestrelvale: the run stopped: a thread could not be started ("))
            << said;
        EXPECT_TRUE(contains(said, "; the scores stored before then are kept in the data folder"))
            << said;
        EXPECT_TRUE(fs::exists(data / "kestrelvale.log"));
        textEngineMet = textEngineMet || contains(said, "thread could not be started ([pango] ");
    }
    EXPECT_TRUE(textEngineMet) << "no run met the shortage at a thread of the text engine";
}

// A run puts minutes of virtual time into seconds of real time: the next run on the same folder
// starts its clock after the newest date the first stored, so none of its dates falls before.
TEST(DataFolderTest, ARunsDatesNeverFallBeforeTheLastRunsOnTheSameFolder) {
    kvtest::Environment env;
    const fs::path data = env.home() / "data";
    const fs::path database = data / "Documents" / "kestrelvale4.sqlite";
    const auto run = [&](const std::string& arguments) {
        const AppRun done = runApp(
            os::format("--data '%@' --device iphone-8 --lang en %@", data.string(), arguments));
        ASSERT_TRUE(WIFEXITED(done.status) && WEXITSTATUS(done.status) == 0) << done.output;
    };
    // Ten virtual minutes in a second or so, from the real present.
    const auto started = static_cast<double>(std::time(nullptr));
    run("--seconds 600");
    // The local dates are the device's: the iPhone 8 profile's zone.
    os::Clock::shared().setTimeZone("Asia/Taipei");
    const auto newest = DBHelper::newestStoredDate(database).newest;
    ASSERT_TRUE(newest);
    EXPECT_GE(*newest, started + 600);
    run("--test Flashlight");
    const auto seconds = [&](const std::string& sql) {
        return static_cast<double>(
            queryInt(database, "SELECT CAST(strftime('%s', " + sql + ") AS INTEGER)"));
    };
    // The second run's score (a local date), its launch and its end.
    const double scored = seconds("(SELECT date FROM checkup WHERE id=18 AND score>=0), 'utc'");
    const double launched =
        seconds("(SELECT value FROM app_config WHERE key='APP_LAST_LAUNCH_TIMESTAMP')");
    const double ended =
        seconds("(SELECT value FROM app_config WHERE key='APP_LAST_TERMINATION_TIMESTAMP')");
    EXPECT_GT(launched, *newest) << "a relaunch happens later than the run before ended";
    EXPECT_GE(scored, *newest);
    EXPECT_GE(ended, scored);
    // A folder whose dates all lie long past: the clock starts at the real present, not then.
    ASSERT_TRUE(execute(database,
                        "UPDATE checkup SET date='2020-01-01 00:00:00';"
                        "UPDATE charge_history SET time='2020-01-01 00:00:00';"
                        "UPDATE push_history SET DATE='2020-01-01 00:00:00';"
                        "UPDATE network_usage SET date='2020-01-01';"
                        "UPDATE charge_usage SET date='2020-01-01';"
                        "UPDATE app_config SET value=0 WHERE key GLOB '*_TIMESTAMP'"));
    const auto relaunched = static_cast<double>(std::time(nullptr));
    run("--seconds 1");
    EXPECT_GE(seconds("(SELECT value FROM app_config WHERE key='APP_LAST_LAUNCH_TIMESTAMP')"),
              relaunched);
    os::Clock::shared().setTimeZone("UTC");
}

// A date no run on the folder could have made (a database edited or restored, or written under a
// broken clock) is passed over with one warning line naming it: the next run ends in its usual
// time and stores dates of the present, whole. A number below zero and text that is no date are
// no date at all, and are not said.
TEST(DataFolderTest, AStoredDateNoRunCouldHaveMadeIsPassedOverWithAWarning) {
    kvtest::Environment env;
    const fs::path first = env.home() / "first";
    ASSERT_EQ(
        runApp(os::format("--data '%@' --device iphone-8 --seconds 1", first.string())).status, 0);
    // The bound lies 100 years (of 365.25 days) past the real present.
    constexpr double kReach = 100 * 365.25 * 24 * 3600;
    const auto utcText = [](std::int64_t date) {
        const auto time = static_cast<std::time_t>(date);
        std::tm utc{};
        gmtime_r(&time, &utc);
        char text[32];
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &utc);
        return std::string(text);
    };
    struct Case {
        std::string planted;
        // The warning's words for it ("": those of the date planted); none when it is not said.
        const char* named;
        double ahead = 0;  // planted this far past the present instead, just before the run
    };
    const Case cases[] = {
        {"253402300799", "(253402300799 s since 1970, 9999-12-31 23:59:59 UTC)"},
        {"253402300800", "(253402300800 s since 1970)"},  // a year of five digits
        {"'9999-12-31 23:59:59'", "(253402300799 s since 1970, 9999-12-31 23:59:59 UTC)"},
        {"1000000000000000", "(1000000000000000 s since 1970)"},
        {"9223372036854775807", "(9223372036854775807 s since 1970)"},
        {"99999999999", "(99999999999 s since 1970, 5138-11-16 09:46:39 UTC)"},
        {"-1000000000", nullptr},
        {"'garbage'", nullptr},
        // An hour either side of the bound, and five years ahead (where one long run of
        // --seconds takes a folder): within the bound the run's clock starts after the date.
        {"", "", kReach + 3600},
        {"", nullptr, kReach - 3600},
        {"", nullptr, 5 * 365.25 * 24 * 3600},
    };
    // The local dates are the device's: the iPhone 8 profile's zone.
    os::Clock::shared().setTimeZone("Asia/Taipei");
    int row = 0;
    for (const Case& c : cases) {
        const fs::path data = env.home() / ("data-" + std::to_string(++row));
        fs::copy(first, data, fs::copy_options::recursive);
        const fs::path database = data / "Documents" / "kestrelvale4.sqlite";
        const auto relaunched = static_cast<double>(std::time(nullptr));
        const auto plantedDate = static_cast<std::int64_t>(relaunched + c.ahead);
        const std::string planted = c.ahead != 0 ? std::to_string(plantedDate) : c.planted;
        const std::string named =
            !c.named   ? std::string()
            : *c.named ? c.named
                       : "(" + planted + " s since 1970, " + utcText(plantedDate) + " UTC)";
        SCOPED_TRACE(planted);
        ASSERT_TRUE(execute(database,
                            "INSERT INTO app_config (key, value) VALUES "
                            "('RESTORED_TIMESTAMP', " +
                                planted + ")"));
        const fs::path errors = env.home() / "errors.txt";
        // A run held up by its clock is ended long after its usual few seconds.
        const AppRun run = runWith(
            os::format("--data '%@' --device iphone-8 --lang en --test Flashlight", data.string()),
            " 2>'" + errors.string() + "'", "timeout -s KILL 240 " + admittedLimits());
        const std::string said = os::file::read(errors).value_or("");
        ASSERT_TRUE(WIFEXITED(run.status)) << "ended by a signal: " << run.status << "\n" << said;
        EXPECT_EQ(WEXITSTATUS(run.status), 0) << said;
        std::vector<std::string> warnings;
        std::istringstream lines(said);
        for (std::string line; std::getline(lines, line);)
            if (contains(line, "warning")) warnings.push_back(line);
        if (c.named) {
            EXPECT_EQ(warnings.size(), 1u) << said;
            EXPECT_EQ(warnings.empty() ? said : warnings[0],
                      "kestrelvale: warning: the data folder's database holds a date more than "
                      "100 years ahead " +
                          named +
                          ", which no run on it could have made; the run's clock does not start "
                          "after it");
        } else {
            EXPECT_TRUE(warnings.empty()) << said;
        }
        // A date within the bound is one a run could have made: this run begins after it.
        const bool within = c.ahead != 0 && !c.named;
        const double from = within ? static_cast<double>(plantedDate) + 1 : relaunched;
        // The score, the launch and the end are dated, in the present (or just after a date
        // within the bound): not before it, and within the day (the run puts minutes into its
        // seconds).
        const auto seconds = [&](const std::string& sql) {
            return queryInt(database,
                            "SELECT coalesce(CAST(strftime('%s', " + sql + ") AS INTEGER), -1)");
        };
        for (const char* date :
             {"(SELECT date FROM checkup WHERE id=18 AND score>=0), 'utc'",
              "(SELECT value FROM app_config WHERE key='APP_LAST_LAUNCH_TIMESTAMP')",
              "(SELECT value FROM app_config WHERE key='APP_LAST_TERMINATION_TIMESTAMP')"}) {
            SCOPED_TRACE(date);
            const auto stored = static_cast<double>(seconds(date));
            EXPECT_GE(stored, from);
            EXPECT_LT(stored, from + 24 * 3600);
        }
    }
    os::Clock::shared().setTimeZone("UTC");
}

// Errors found only once the app has run: a status tile --open does not find, and pictures
// --screenshots could not write, each end the run with its own status after its report, and
// stand beside a run that went well.
TEST(CommandLineTest, ATileNotFoundOrAPictureNotWrittenEndsWithItsStatusAfterTheReport) {
    kvtest::Environment env;
    LoopbackServer server;
    serveMaker(server);
    const fs::path config = env.home() / "config.json";
    os::file::writeAtomically(config, loopbackConfig(server).dump());
    const fs::path errors = env.home() / "errors.txt";
    const auto run = [&](const std::string& name, const std::string& arguments) {
        return runApp(os::format("--data '%@' --config '%@' --lang en %@",
                                 (env.home() / name).string(), config.string(), arguments),
                      errors);
    };

    const AppRun opened = run("opened", "--tab status --open Battery");
    ASSERT_TRUE(WIFEXITED(opened.status));
    EXPECT_EQ(WEXITSTATUS(opened.status), 0) << os::file::read(errors).value_or("");
    // The report says how long the run took on the clock: the launch and the tab, a few seconds.
    std::smatch ran;
    ASSERT_TRUE(
        std::regex_search(opened.output, ran, std::regex(R"(clock: +virtual, ran ([0-9.]+) s)")))
        << opened.output;
    EXPECT_GT(std::stod(ran[1]), 1.0) << opened.output;
    EXPECT_LT(std::stod(ran[1]), 120.0) << opened.output;
    const AppRun unknown = run("unknown", "--tab status --open Batery");
    ASSERT_TRUE(WIFEXITED(unknown.status));
    EXPECT_EQ(WEXITSTATUS(unknown.status), 11);
    const std::string said = os::file::read(errors).value_or("");
    EXPECT_TRUE(contains(said,
                         "--open: the status tab shows no tile named \"Batery\" (did you "
                         "mean \"Battery\"?)"))
        << said;
    EXPECT_TRUE(contains(unknown.output, "Kestrelvale")) << "the report is printed all the same";

    // A folder so deep that its pictures' full paths are past the longest the system takes: they
    // are written all the same, in the run's folder held open, by their names alone.
    fs::path deep = env.home() / "deep";
    constexpr size_t kDepth = 4030;  // + "/run-001/" + a picture's name reaches 4096
    while (deep.string().size() < kDepth) {
        const size_t left = kDepth - deep.string().size() - 1;
        deep /= std::string(std::min<size_t>(left, 200), 'b');
    }
    fs::create_directories(deep);
    ASSERT_EQ(deep.string().size(), kDepth);
    const AppRun far = run("far", "--tab web --screenshots '" + deep.string() + "'");
    ASSERT_TRUE(WIFEXITED(far.status));
    EXPECT_EQ(WEXITSTATUS(far.status), 0) << os::file::read(errors).value_or("").substr(0, 300);
    size_t pictured = 0;
    std::error_code ec;
    for (fs::directory_iterator it(deep / "run-001", ec), end; !ec && it != end; it.increment(ec))
        ++pictured;
    EXPECT_GE(pictured, 3u) << ec.message();

    // A disk with room for the launch's own writes, not for a picture: the pictures are not
    // written, and the run ends with 7 after its report.
    const fs::path shots = env.home() / "shots";
    fs::create_directories(shots);
    AppRun lost;
    {
        const kvtest::FileSizeLimit limit(64 * 1024);
        lost = run("opened", "--tab web --screenshots '" + shots.string() + "'");
    }
    ASSERT_TRUE(WIFEXITED(lost.status));
    EXPECT_EQ(WEXITSTATUS(lost.status), 7);
    const std::string lostSaid = os::file::read(errors).value_or("");
    EXPECT_TRUE(contains(
        lostSaid, " of the pictures could not be written in " + (shots / "run-001").string()))
        << lostSaid.substr(0, 300);
    EXPECT_TRUE(contains(lost.output, "Kestrelvale")) << "the report is printed all the same";

    // The same limit as a shell's `ulimit -f` sets it, where passing it raises SIGXFSZ: the same
    // status and word, and no picture's temporary file left behind. A relaunch on that folder,
    // whose kestrelvale.log is then past the limit, runs to its end (its few pictures fit).
    struct Limited {
        const char* shots;
        bool logPastTheLimit;
        int status;
    };
    for (const Limited& l : {Limited{"limited-shots", false, 7}, Limited{"again-shots", true, 0}}) {
        SCOPED_TRACE(l.shots);
        const fs::path limitedShots = env.home() / l.shots;
        fs::create_directories(limitedShots);
        if (l.logPastTheLimit) {
            ASSERT_TRUE(os::file::append(env.home() / "limited" / "kestrelvale.log",
                                         std::string(200 * 1024, 'x')));
        }
        const AppRun limited = runWith(
            os::format("--data '%@' --config '%@' --lang en --tab web --screenshots '%@'",
                       (env.home() / "limited").string(), config.string(), limitedShots.string()),
            " 2>'" + errors.string() + "'", "prlimit --fsize=133120 ");
        const std::string limitedSaid = os::file::read(errors).value_or("");
        ASSERT_TRUE(WIFEXITED(limited.status)) << limited.status;
        EXPECT_EQ(WEXITSTATUS(limited.status), l.status) << limitedSaid;
        EXPECT_EQ(contains(limitedSaid, " of the pictures could not be written in " +
                                            (limitedShots / "run-001").string()),
                  l.status == 7)
            << limitedSaid.substr(0, 300);
        EXPECT_TRUE(contains(limited.output, "Kestrelvale")) << "the report is printed";
        size_t pictures = 0;
        for (const auto& entry : fs::directory_iterator(limitedShots / "run-001")) {
            EXPECT_FALSE(contains(entry.path().filename().string(), ".tmp")) << entry.path();
            ++pictures;
        }
        EXPECT_GE(pictures, 1u);
    }

    // One picture not written, the others written: the same status. Files are bounded to halfway
    // between the largest picture's size and the next: a picture's size moves a little from run to
    // run (the status bar's clock shows the minute the run started in).
    const AppRun kept = run("kept", "--tab web --screenshots '" + env.home().string() + "'");
    ASSERT_EQ(WEXITSTATUS(kept.status), 0) << os::file::read(errors).value_or("");
    std::vector<uintmax_t> sizes;
    for (const auto& entry : fs::directory_iterator(env.home() / "run-001"))
        sizes.push_back(entry.file_size());
    std::sort(sizes.rbegin(), sizes.rend());
    ASSERT_GE(sizes.size(), 2u);
    ASSERT_GT(sizes[0], sizes[1] + 8 * 1024) << "no picture is the largest by far";
    const fs::path one = env.home() / "one";
    fs::create_directories(one);
    AppRun oneLost;
    {
        const kvtest::FileSizeLimit limit(static_cast<size_t>((sizes[0] + sizes[1]) / 2));
        oneLost = run("one", "--tab web --screenshots '" + one.string() + "'");
    }
    ASSERT_TRUE(WIFEXITED(oneLost.status));
    EXPECT_EQ(WEXITSTATUS(oneLost.status), 7);
    const std::string oneSaid = os::file::read(errors).value_or("");
    EXPECT_TRUE(contains(oneSaid, "--screenshots: 1 of the pictures could not be written in " +
                                      (one / "run-001").string()))
        << oneSaid.substr(0, 300);
    size_t written = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(one / "run-001")) ++written;
    EXPECT_EQ(written, sizes.size() - 1);
}

// An address without its trailing slash reached "...:8080api/..." before; unknown keys are named,
// and the run goes on.
TEST(CommandLineTest, AnAddressWithoutItsSlashIsTakenAndUnknownKeysAreNamed) {
    kvtest::Environment env;
    LoopbackServer server;
    serveMaker(server);
    std::string base = server.url("/");
    base.pop_back();
    os::Value config = loopbackConfig(server);
    config["deployment"]["apiServerURL"] = base;
    config["deployment"]["apiServerUrl"] = base + "/";
    const fs::path file = env.home() / "config.json";
    os::file::writeAtomically(file, config.dump());
    const fs::path errors = env.home() / "errors.txt";
    const AppRun run = runApp(os::format("--data '%@' --config '%@' --seconds 2",
                                         (env.home() / "data").string(), file.string()),
                              errors);
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string said = os::file::read(errors).value_or("");
    EXPECT_TRUE(contains(said, "kestrelvale: warning: --config: deployment.apiServerURL: \"" +
                                   base + "\" taken as \"" + base + "/\""))
        << said;
    EXPECT_TRUE(contains(said, "unknown key \"deployment.apiServerUrl\"")) << said;
    EXPECT_TRUE(contains(run.output, "server configuration: applied after 1 request"))
        << run.output;
    for (const auto& request : server.requests())
        EXPECT_EQ(request.path.rfind("/api/", 0), 0u) << request.path;
}

// A data folder left by an earlier run with a damaged database and a preferences file that made
// libplist abort; then a second run on a folder that another run holds.
TEST(DataFolderTest, DamagedFilesAreKeptAsideAndASecondRunOnTheFolderIsRefused) {
    kvtest::Environment env;
    LoopbackServer server;
    serveMaker(server);
    const fs::path config = env.home() / "config.json";
    os::file::writeAtomically(config, loopbackConfig(server).dump());
    const fs::path data = env.home() / "data";
    const fs::path database = data / "Documents" / "kestrelvale4.sqlite";
    const fs::path preferences = data / "Library" / "Preferences" / "com.kestrelvale.app.plist";
    const std::string garbage(8192, '\x5a');
    const std::string nulKey =
        kvtest::bplist::oneEntryDictionary(std::u16string_view(u"UserDefault\0Token", 17));
    ASSERT_TRUE(os::file::writeAtomically(database, garbage));
    ASSERT_TRUE(os::file::writeAtomically(preferences, nulKey));
    // Modes an earlier version left: everyone could read the folder.
    for (const fs::path& folder : {data, data / "Documents", data / "Library"})
        fs::permissions(folder, fs::perms(0755));
    const fs::path oldNote = data / "Documents" / "note.txt";
    ASSERT_TRUE(os::file::writeAtomically(oldNote, "n"));
    fs::permissions(oldNote, fs::perms(0644));
    const std::string arguments =
        os::format("--data '%@' --config '%@' --seconds 1", data.string(), config.string());

    const AppRun damaged = runApp(arguments);
    ASSERT_EQ(damaged.status, 0) << damaged.output;
    EXPECT_TRUE(contains(damaged.output, "launch:   first launch")) << damaged.output;
    EXPECT_TRUE(contains(damaged.output,
                         "database: damaged (file is not a database), kept aside as "
                         "kestrelvale4.sqlite.damaged and replaced by the shipped copy"))
        << damaged.output;
    EXPECT_GT(queryInt(database, "SELECT COUNT(*) FROM checkup WHERE isEnabled=1"), 0);
    EXPECT_EQ(os::file::read(database.string() + ".damaged"), garbage);
    EXPECT_EQ(os::file::read(preferences.string() + ".unreadable"), nulKey);
    EXPECT_TRUE(contains(damaged.output,
                         "preferences: unreadable, kept aside as com.kestrelvale.app.plist."
                         "unreadable; started with empty settings"))
        << damaged.output;
    const std::string log = os::file::read(data / "kestrelvale.log").value_or("");
    EXPECT_TRUE(contains(log, "unreadable preferences file")) << log;
    // The folder was made private when opened.
    for (const fs::path& folder : {data, data / "Documents", data / "Library"})
        EXPECT_EQ(fs::status(folder).permissions(), fs::perms(0700)) << folder;
    EXPECT_EQ(fs::status(oldNote).permissions(), fs::perms(0600));

    // While another run holds the folder, a second is refused and touches nothing.
    const os::SandboxLock holder(data);
    ASSERT_TRUE(holder.held());
    const AppRun second = runApp(arguments, true);
    ASSERT_TRUE(WIFEXITED(second.status));
    EXPECT_EQ(WEXITSTATUS(second.status), 3);
    EXPECT_TRUE(contains(second.output, "kestrelvale: the data folder " + data.string() +
                                            " is in use by another run"))
        << second.output;
    EXPECT_EQ(os::file::read(data / "kestrelvale.log").value_or(""), log);
    const AppRun help = runApp("--help");
    EXPECT_TRUE(contains(help.output, "  3  the data folder is in use")) << help.output;
}

// A data folder that one short run against a loopback maker has set up; `arguments` run the app on
// it again.
struct UsedFolder {
    fs::path data, database;
    std::string arguments;
};

UsedFolder useFolder(const kvtest::Environment& env, const LoopbackServer& server) {
    const fs::path config = env.home() / "config.json";
    os::file::writeAtomically(config, loopbackConfig(server).dump());
    UsedFolder folder;
    folder.data = env.home() / "data";
    folder.database = folder.data / "Documents" / "kestrelvale4.sqlite";
    folder.arguments =
        os::format("--data '%@' --config '%@'", folder.data.string(), config.string());
    const AppRun first = runApp(folder.arguments + " --seconds 1");
    EXPECT_EQ(first.status, 0) << first.output;
    return folder;
}

// Another program holds the database's lock for the whole run: the one-tap run waits for it a
// while, then stops before its tests with status 3, says so on standard error and in the log,
// and what the folder held before is still there once the lock is let go.
TEST(DataFolderTest, AOneTapRunOnALockedDatabaseStopsAndLosesNothing) {
    kvtest::Environment env;
    LoopbackServer server;
    serveMaker(server);
    const auto [data, database, arguments] = useFolder(env, server);
    const int64_t facts = queryInt(database, "SELECT COUNT(*) FROM phone_info");
    ASSERT_GT(facts, 0);
    const std::string logBefore = os::file::read(data / "kestrelvale.log").value_or("");

    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open_v2(database.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    std::unique_ptr<sqlite3, int (*)(sqlite3*)> holder(raw, &sqlite3_close);
    ASSERT_EQ(sqlite3_exec(raw,
                           "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; "
                           "UPDATE phone_info SET value=value WHERE 0",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    const AppRun locked = runApp(arguments + " --one-tap", env.home() / "errors.txt");
    const std::string errors = os::file::read(env.home() / "errors.txt").value_or("");
    ASSERT_TRUE(WIFEXITED(locked.status)) << locked.output;
    EXPECT_EQ(WEXITSTATUS(locked.status), 3) << errors << locked.output;
    EXPECT_TRUE(contains(
        errors, "kestrelvale: the database " + database.string() + " is locked by another program"))
        << errors;
    EXPECT_FALSE(contains(locked.output, "One-tap run:")) << locked.output;
    const std::string log = os::file::read(data / "kestrelvale.log").value_or("");
    EXPECT_TRUE(contains(log.substr(logBefore.size()), "is locked by another program")) << log;

    ASSERT_EQ(sqlite3_exec(raw, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
    holder.reset();
    EXPECT_EQ(queryInt(database, "SELECT COUNT(*) FROM phone_info"), facts);
    EXPECT_FALSE(fs::exists(database.string() + ".damaged"));
}

// The disk fills during a one-tap run: the database, refused first, decides the status (8) over
// the certificate the same disk refuses after it, and standard error says what the database keeps.
TEST(DataFolderTest, ADiskThatFillsMidRunEndsWithTheDatabasesStatus) {
    kvtest::Environment env;
    LoopbackServer server;
    serveMaker(server);
    const auto [data, database, arguments] = useFolder(env, server);
    AppRun full;
    {
        // Room for the launch's own writes, not for a run's scores and its certificate.
        const kvtest::FileSizeLimit limit(64 * 1024);
        full = runApp(arguments + " --one-tap", env.home() / "errors.txt");
    }
    const std::string errors = os::file::read(env.home() / "errors.txt").value_or("");
    ASSERT_TRUE(WIFEXITED(full.status)) << full.output << errors;
    EXPECT_EQ(WEXITSTATUS(full.status), 8) << errors << full.output;
    EXPECT_TRUE(contains(errors, "could not write the certificate")) << errors;
    EXPECT_TRUE(contains(errors, "its scores so far) is kept")) << errors;
    EXPECT_FALSE(contains(errors, "nothing of this run is stored")) << errors;
}

// A first launch whose database copy the system refuses (a file-size limit under its size) ends 8
// and says the system's own reason for it, not that the file is missing; so does a run whose
// database outgrows the limit later (SQLite's own word for it is "disk I/O error").
TEST(DataFolderTest, AFirstLaunchWhoseDatabaseCannotBeMadeSaysWhy) {
    kvtest::Environment env;
    struct Case {
        const char* name;
        const char* launcher;
        const char* reason;
    };
    // Too few open files for a copy are refused before the launch (HostLimitsTest).
    const Case cases[] = {{"file-size", "prlimit --fsize=102400 ", ": File too large"},
                          {"file-size-mid-run", "prlimit --fsize=153600 ", ": File too large"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!launcherFitsTheApp(c.launcher)) continue;
        const fs::path errors = env.home() / (std::string(c.name) + ".txt");
        const AppRun run =
            runWith(os::format("--one-tap --lang en --data '%@'", (env.home() / c.name).string()),
                    " 2>'" + errors.string() + "'", c.launcher);
        const std::string said = os::file::read(errors).value_or("");
        ASSERT_TRUE(WIFEXITED(run.status)) << said;
        EXPECT_EQ(WEXITSTATUS(run.status), 8) << said;
        EXPECT_TRUE(contains(said, "kestrelvale: the database ")) << said;
        EXPECT_TRUE(contains(said, c.reason)) << said;
        EXPECT_FALSE(contains(said, "No such file or directory")) << said;
    }
}

// A socket bound at `path`, left there when it is closed.
void bindSocket(const fs::path& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.string().size(), sizeof address.sun_path) << path;
    path.string().copy(address.sun_path, sizeof address.sun_path - 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << path;
    ::close(fd);
}

// A data folder whose own folders or log were put out of shape is refused with status 8 and says
// what it found, before anything is written through a link or waits on a pipe: a pipe, socket or
// device at any of its files (the log, the lock, the database's journal, the test history, the
// device's key) is never opened to wait for a reader.
TEST(DataFolderTest, AFolderWithAFileOrALinkInThePlaceOfItsOwnIsRefused) {
    kvtest::Environment env;
    const fs::path outside = env.home() / "outside";
    fs::create_directories(outside);
    const fs::path kept = outside / "kept.txt";
    struct Case {
        const char* name;
        std::function<void(const fs::path& data)> spoil;
        const char* error;
    };
    std::vector<Case> cases = {
        {"Documents is a file",
         [](const fs::path& data) { os::file::writeAtomically(data / "Documents", "x"); },
         "Documents is not a folder"},
        {"Documents is a link",
         [&](const fs::path& data) { fs::create_directory_symlink(outside, data / "Documents"); },
         "Documents is a link"},
        {"the log is a link",
         [&](const fs::path& data) { fs::create_symlink(kept, data / "kestrelvale.log"); },
         "kestrelvale.log: it is a link"},
        {"the log is a pipe",
         [](const fs::path& data) { ::mkfifo((data / "kestrelvale.log").c_str(), 0600); },
         "kestrelvale.log is a pipe (FIFO), where the app keeps only files and folders"},
        {"the lock is a pipe",
         [](const fs::path& data) { ::mkfifo((data / ".sandbox.lock").c_str(), 0600); },
         ".sandbox.lock is a pipe (FIFO), where the app keeps its lock file"},
        {"the database's journal is a pipe",
         [](const fs::path& data) {
             fs::create_directories(data / "Documents");
             ::mkfifo((data / "Documents" / "kestrelvale4.sqlite-journal").c_str(), 0600);
         },
         "Documents/kestrelvale4.sqlite-journal is a pipe (FIFO)"},
        {"the test history is a socket",
         [](const fs::path& data) {
             fs::create_directories(data / "Documents");
             bindSocket(data / "Documents" / "TestHistory.log");
         },
         "Documents/TestHistory.log is a socket"},
        {"the device's key is a socket",
         [](const fs::path& data) {
             const fs::path keys = data / "device-root" / "private" / "var" / "Keychains";
             fs::create_directories(keys);
             bindSocket(keys / "device.key");
         },
         "device-root/private/var/Keychains/device.key is a socket"},
    };
    // A device only where this host lets the test make one.
    const fs::path probe = env.home() / "probe.device";
    if (::mknod(probe.c_str(), S_IFCHR | 0600, ::makedev(1, 3)) == 0)
        cases.push_back({"the test history is a device",
                         [](const fs::path& data) {
                             fs::create_directories(data / "Documents");
                             ::mknod((data / "Documents" / "TestHistory.log").c_str(),
                                     S_IFCHR | 0600, ::makedev(1, 3));
                         },
                         "Documents/TestHistory.log is a device, where the app keeps only files "
                         "and folders"});
    fs::remove(probe);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path data = env.home() / "data";
        fs::remove_all(data);
        fs::create_directories(data);
        ASSERT_TRUE(os::file::writeAtomically(kept, "keep me"));
        c.spoil(data);
        const AppRun run = runApp(os::format("--data '%@' --one-tap", data.string()), true);
        ASSERT_TRUE(WIFEXITED(run.status));
        EXPECT_EQ(WEXITSTATUS(run.status), 8) << run.output;
        EXPECT_TRUE(contains(run.output, c.error)) << run.output;
        EXPECT_EQ(os::file::read(kept), "keep me");
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(outside))
            left.push_back(entry.path().filename());
        EXPECT_EQ(left, std::vector<std::string>{"kept.txt"});
    }
    // A data folder given as a link is the folder it leads to: that one is used and made private.
    const fs::path target = env.home() / "target";
    fs::create_directories(target);
    fs::permissions(target, fs::perms(0755));
    fs::create_directory_symlink(target, env.home() / "linked");
    const AppRun linked =
        runApp(os::format("--data '%@' --seconds 1", (env.home() / "linked").string()));
    ASSERT_EQ(linked.status, 0) << linked.output;
    EXPECT_TRUE(contains(linked.output, "sandbox:  " + target.string())) << linked.output;
    EXPECT_EQ(fs::status(target).permissions(), fs::perms(0700));
    EXPECT_TRUE(fs::exists(target / "Documents" / "kestrelvale4.sqlite"));
}

// In process, against the loopback server: the life-cycle handlers and an opened push.
class LoopbackLaunchTest : public kvtest::LaunchTest {
  protected:
    void SetUp() override {
        LaunchTest::SetUp();
        net::Transport::setShared(nullptr);  // the real transport
        serveMaker(server);
        os::Bundle::main().setConfigurationOverrides(loopbackConfig(server));
    }
    LoopbackServer server;
};

TEST_F(LoopbackLaunchTest, LifeCycleAndAnUntrustedPush) {
    auto& app = launch();
    ASSERT_TRUE(os::RunLoop::main().runUntil(
        [&] { return app.configAPIStatus() == AppDelegate::kConfigDone; }, 30));
    EXPECT_EQ(record->networkSamples, 1);
    // The server's standards replaced the rules' own; its audio standard, a flat table with no
    // entry, is no standard, so the shipped one stays.
    EXPECT_EQ(TestSpec::rule("kCheckRuleWiFiProSpeedStandard"), os::Value({{"DOWNLOAD", 42}}));
    EXPECT_FALSE(TestSpec::rule("kCheckRuleSoundProStandard").contains("MEAN"));
    EXPECT_TRUE(TestSpec::rule("kCheckRuleSoundProStandard").contains("300"));

    auto& application = ui::Application::shared();
    application.enterBackground();
    application.enterForeground();
    EXPECT_EQ(record->networkSamples, 3);

    services::PushClient::shared().openNotification(
        {{"custom", {{"a", {{"url", "tarnex://?action=tab&url=https://phish.example/login"}}}}}});
    services::PushClient::shared().openNotification(
        {{"custom", {{"a", {{"url", "tarnex://?action=call&tel=0800123456"}}}}}});
    os::RunLoop::main().runFor(1);
    ASSERT_EQ(record->actionLinks.size(), 1u) << "only the call link is acted on";
    EXPECT_EQ(record->actionLinks[0].first, "tarnex://?action=call&tel=0800123456");

    const fs::path path = DBHelper::getInstance().getDatabaseFullPath();
    application.terminate();
    EXPECT_FALSE(DBHelper::getInstance().isOpen());
    EXPECT_EQ(queryInt(path,
                       "SELECT value IS NOT NULL FROM app_config WHERE "
                       "key='APP_LAST_TERMINATION_TIMESTAMP'"),
              1);
}

// A device whose profile has no network reaches no server, whatever the app asks of it.
TEST_F(LoopbackLaunchTest, AProfileWithoutNetworkReachesNoServer) {
    os::Value offline = device().profile().json;
    offline["network"]["reachability"] = "none";
    device().loadProfile(offline, "offline");
    auto& app = launch();
    runFor(12);
    EXPECT_EQ(app.networkType(), -1);
    EXPECT_TRUE(server.requests().empty()) << server.requests().front().path;
}

}  // namespace
