// Crash reports: a fatal signal or an uncaught exception saves the report, and the next launch
// hands it to the server link; problem reports go at once and leave the crash report unused.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <thread>
#include <tuple>

#include "TestEnvironment.h"
#include "core/CustomSetting.h"
#include "core/TestUtil.h"
#include "core/UncaughtExceptionHandler.h"
#include "os/Clock.h"
#include "os/RunLoop.h"
#include "os/Sandbox.h"
#include "os/SystemLog.h"

namespace fs = std::filesystem;

namespace {

// Keeps what is posted, and writes it into the sandbox so that the test process can read it.
struct RecordingServer : ServerLink {
    explicit RecordingServer(fs::path out, bool accepts = true)
        : out(std::move(out)), accepts(accepts) {}
    fs::path out;
    bool accepts;  // false: every post fails, as when the server cannot be reached
    int synchronous = 0, asynchronous = 0;
    void postExamLog(const os::Value&) override {}
    bool postCrashLog(const os::Value& record) override {
        ++synchronous;
        if (!accepts) return false;
        save("sync", record);
        return true;
    }
    void postAsyncCrashLog(const os::Value& record) override {
        ++asynchronous;
        save("async", record);
    }
    void save(const std::string& kind, const os::Value& record) {
        std::ofstream(out / (kind + ".json")) << record.dump();
    }
};

class CrashHandlerTest : public kvtest::EnvironmentTest {
  protected:
    fs::path out() const { return env.root(); }
    os::Value posted(const std::string& kind) const {
        auto text = os::file::read(out() / (kind + ".json"));
        return text ? os::parseJSON(*text) : os::Value();
    }
    // The next launch: installs the handler with a server link and lets the saved report go.
    void nextLaunch() {
        env.relaunch();
        auto server = std::make_shared<RecordingServer>(out());
        CustomSetting::sharedInstance().setServerLink(server);
        UncaughtExceptionHandler::installUncaughtExceptionHandler();
        os::RunLoop::main().runUntilIdle(10);
        ASSERT_EQ(server->synchronous, 1) << "the saved report was not handed to the server link";
    }
    // A launch that crashes: a child process of the test (a crash ends its process), which takes
    // the sandbox along.
    void crashingLaunch(const std::function<void()>& body, int signal) {
        EXPECT_EXIT(
            {
                env.relaunch();
                body();
                ::_exit(0);  // not reached
            },
            ::testing::KilledBySignal(signal), "");
    }
    // Work of the crashing run before its crash.
    static void prepareRun() {
        os::Clock::shared().setNow(os::kDefaultVirtualStart);  // 2026/03/02-09:00:00 UTC
        auto& settings = CustomSetting::sharedInstance();
        settings.checkNecessaryInfo();
        UncaughtExceptionHandler::installUncaughtExceptionHandler();
        CustomSetting::showInfoOnMonitor("opened the speaker test");
        CustomSetting::showInfoOnMonitor("playing 2000 Hz");
        settings.setTestingID(55);
    }
};

TEST_F(CrashHandlerTest, SignalSavesTheReportAndTheNextLaunchSendsIt) {
    crashingLaunch(
        [] {
            prepareRun();
            ::raise(SIGFPE);
        },
        SIGFPE);  // ended by the signal's own default action
    EXPECT_TRUE(fs::exists(UncaughtExceptionHandler::savedReportPath()));

    nextLaunch();
    const os::Value record = posted("sync");
    ASSERT_TRUE(record.is_object());
    const std::string description = "SIGFPE -- 程序浮點異常信號\n";
    EXPECT_EQ(record["TITLE"], description);
    EXPECT_EQ(record["OS"], "iOS");
    EXPECT_EQ(record["TYPE"], "KVP");
    EXPECT_EQ(record["CRITICAL"], 1);
    EXPECT_EQ(record["APP_VERSION"], "4.0.0");
    EXPECT_EQ(record["TARGET"], "Kestrelvale");
    EXPECT_EQ(record.size(), 10u);

    const std::string stack = record["CRASH_LOG"];
    EXPECT_TRUE(stack.starts_with("2026/03/02-09:00:00\n" + description + "\n")) << stack;
    EXPECT_GT(std::count(stack.begin(), stack.end(), '\n'), 4);  // call-stack lines follow

    const std::string message = record["CRASH_MSG"];
    const std::string expectedHead = "App Bundle ID: com.kestrelvale.app\nApp Version: 4.0.0.400\n";
    EXPECT_TRUE(message.starts_with(expectedHead)) << message;
    EXPECT_NE(message.find("Testing Name: " + TestUtil::getTestName(55) + " (ID: 55)\n"),
              std::string::npos);
    EXPECT_EQ(message.find("***** Admin Mode is on! *****"), std::string::npos);
    EXPECT_NE(message.find("Exception Description (2026/03/02-09:00:00):\n" + description +
                           "\n\nLast messages (Later one first):\n09:00:00.000\tplaying 2000 Hz\n"
                           "09:00:00.000\topened the speaker test\n"),
              std::string::npos)
        << message;
    // Sent once: the report is gone, and outside administrator mode there is no crash.log.
    EXPECT_FALSE(fs::exists(UncaughtExceptionHandler::savedReportPath() + ".previous"));
    EXPECT_FALSE(fs::exists(os::Sandbox::shared().documents() / "crash.log"));
}

// The head a signal finds is the one of the last logged message, made anew when what it says
// changed since the message before (administrator mode here, which posts no notification).
TEST_F(CrashHandlerTest, ASignalFindsTheHeadAsItStoodAtTheLastMessage) {
    crashingLaunch(
        [] {
            prepareRun();
            CustomSetting::sharedInstance().setIsAdministrator(true);
            CustomSetting::showInfoOnMonitor("administrator mode on");
            ::raise(SIGFPE);
        },
        SIGFPE);
    nextLaunch();
    const std::string message = posted("sync")["CRASH_MSG"];
    EXPECT_NE(message.find("***** Admin Mode is on! *****\n"), std::string::npos) << message;
    EXPECT_NE(message.find("Testing Name: " + TestUtil::getTestName(55) + " (ID: 55)\n"),
              std::string::npos);
    EXPECT_NE(message.find("\tadministrator mode on\n"), std::string::npos);
}

// Recent messages longer than the report can hold: the newest are kept, newest first.
TEST_F(CrashHandlerTest, TheNewestMessagesWinWhenTheyDoNotAllFit) {
    crashingLaunch(
        [] {
            prepareRun();
            for (int i = 0; i < 80; ++i)
                CustomSetting::showInfoOnMonitor(
                    "line " + std::to_string(i) + " " +
                    std::string(3000, static_cast<char>('a' + i % 26)));
            ::raise(SIGFPE);
        },
        SIGFPE);
    nextLaunch();
    const std::string message = posted("sync")["CRASH_MSG"];
    const auto at = [&](int i) { return message.find("\tline " + std::to_string(i) + " "); };
    ASSERT_NE(at(79), std::string::npos) << message.substr(0, 400);
    EXPECT_LT(at(79), at(78));
    EXPECT_NE(at(70), std::string::npos);
    EXPECT_EQ(at(45), std::string::npos) << "does not fit beside the newer ones";
    EXPECT_LT(message.size(), 64u * 1024);
}

TEST_F(CrashHandlerTest, UncaughtExceptionSavesTheReportAndTheNextLaunchSendsIt) {
    crashingLaunch(
        [] {
            prepareRun();
            CustomSetting::sharedInstance().setIsAdministrator(true);
            CustomSetting::sharedInstance().setTestingID(std::nullopt);
            // Nothing catches an exception that leaves a thread's function.
            std::thread([] { throw std::runtime_error("Crash Test"); }).join();
        },
        SIGABRT);

    nextLaunch();
    const os::Value record = posted("sync");
    ASSERT_TRUE(record.is_object());
    EXPECT_EQ(record["TITLE"], "Crash Test");
    const std::string message = record["CRASH_MSG"];
    EXPECT_NE(message.find("Testing Name: Not testing.\n"), std::string::npos);
    EXPECT_NE(message.find("***** Admin Mode is on! *****\n"), std::string::npos);
    // A run in administrator mode also keeps the stack text in crash.log.
    auto log = os::file::read(os::Sandbox::shared().documents() / "crash.log");
    ASSERT_TRUE(log.has_value());
    EXPECT_EQ(*log, record["CRASH_LOG"].get<std::string>());
}

// A report that could not go (no server link, or a post that failed) stays with its stack until
// a launch sends it.
TEST_F(CrashHandlerTest, SavedReportWaitsWithoutAServerLinkOrWhenItsSendFails) {
    crashingLaunch(
        [] {
            prepareRun();
            ::raise(SIGBUS);
        },
        SIGBUS);
    env.relaunch();  // no server link: the report stays
    UncaughtExceptionHandler::installUncaughtExceptionHandler();
    os::RunLoop::main().runUntilIdle(10);

    env.relaunch();  // a link whose post fails
    auto refusing = std::make_shared<RecordingServer>(out(), false);
    CustomSetting::sharedInstance().setServerLink(refusing);
    UncaughtExceptionHandler::installUncaughtExceptionHandler();
    os::RunLoop::main().runUntilIdle(10);
    EXPECT_EQ(refusing->synchronous, 1);
    const std::string saved = UncaughtExceptionHandler::savedReportPath();
    EXPECT_TRUE(fs::exists(saved + ".previous")) << "the report went with the failed post";
    EXPECT_TRUE(fs::exists(saved + ".stack.previous")) << "the stack went with the failed post";

    nextLaunch();
    const os::Value record = posted("sync");
    EXPECT_EQ(record["TITLE"], "SIGBUS -- 程序內存字節未對齊中止信號\n");
    const std::string stack = record["CRASH_LOG"];
    EXPECT_GT(std::count(stack.begin(), stack.end(), '\n'), 4) << stack;  // with its call stack
    EXPECT_FALSE(fs::exists(saved + ".previous"));
    EXPECT_FALSE(fs::exists(saved + ".stack.previous"));
}

TEST_F(CrashHandlerTest, ProblemReportGoesAtOnceAndLeavesTheCrashReportUnused) {
    crashingLaunch(
        [this] {
            prepareRun();
            auto server = std::make_shared<RecordingServer>(out());
            CustomSetting::sharedInstance().setServerLink(server);
            CustomSetting::sendCrashLogAsynchronously("Administrator login");
            CustomSetting::sendCrashLogAsynchronously("second problem");  // one per run
            if (server->asynchronous != 1 || server->synchronous != 0) ::_exit(1);
            ::raise(SIGILL);
        },
        SIGILL);

    const os::Value problem = posted("async");
    ASSERT_TRUE(problem.is_object());
    EXPECT_EQ(problem["TITLE"], "Administrator login");
    EXPECT_EQ(problem["CRASH_LOG"], "2026/03/02-09:00:00\nAdministrator login\n");
    EXPECT_FALSE(fs::exists(os::Sandbox::shared().documents() / "crash.log"));

    nextLaunch();
    EXPECT_EQ(posted("sync")["TITLE"], "SIGILL -- 程序非法指令信號\n");
}

TEST_F(CrashHandlerTest, ADamagedSavedReportIsDroppedOrReadForItsTextMembersOnly) {
    // 8,000 levels: printing a member that deep recursed once per level, and the report stayed
    // to crash every later launch as well.
    const std::string deep = std::string(8000, '[') + std::string(8000, ']');
    struct Case {
        const char* name;
        std::string report;
        bool sent;
    };
    const Case cases[] = {
        {"deep member", R"({"NAME":"","DESCRIPTION":"d","SIGNAL":0,"TIME":0,"HEAD":)" + deep + "}",
         false},
        {"deep report", deep, false},
        {"members of other types",
         R"({"DESCRIPTION":{"a":[1,2]},"TIME":"soon","HEAD":[7],"RECENT":{"x":1},"ADMIN":"yes"})",
         true},
        {"secret in the reason",
         R"({"DESCRIPTION":"login failed: password=hunter2","TIME":0,"HEAD":"H\n","RECENT":"R\n","ADMIN":true})",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        env.relaunch();
        const std::string path = UncaughtExceptionHandler::savedReportPath();
        os::file::writeAtomically(path, c.report);
        os::file::writeAtomically(path + ".stack", "frame 1\nframe 2\n");
        fs::remove(out() / "sync.json");
        auto server = std::make_shared<RecordingServer>(out());
        CustomSetting::sharedInstance().setServerLink(server);
        UncaughtExceptionHandler::installUncaughtExceptionHandler();
        os::RunLoop::main().runUntilIdle(10);
        EXPECT_EQ(server->synchronous, c.sent ? 1 : 0);
        // Sent or dropped, it is not read again.
        EXPECT_FALSE(fs::exists(path + ".previous"));
        EXPECT_FALSE(fs::exists(path + ".stack.previous"));
        if (!c.sent) continue;
        const os::Value record = posted("sync");
        const std::string message = record["CRASH_MSG"];
        EXPECT_EQ(message.find("[7]"), std::string::npos) << message;
        EXPECT_EQ(message.find("\"x\""), std::string::npos) << message;
        EXPECT_EQ(record["CRASH_LOG"].get<std::string>().find("hunter2"), std::string::npos);
        EXPECT_EQ(message.find("hunter2"), std::string::npos);
    }
    const os::Value last = posted("sync");
    EXPECT_EQ(last["TITLE"], "login failed: password=<redacted>");
    EXPECT_TRUE(last["CRASH_MSG"].get<std::string>().starts_with("H\nException Description"));
    // Only a report that says so in a boolean keeps its stack in crash.log.
    const auto crashLog = os::file::read(os::Sandbox::shared().documents() / "crash.log");
    ASSERT_TRUE(crashLog.has_value());
    EXPECT_EQ(*crashLog, last["CRASH_LOG"].get<std::string>());
}

// A saved report or call stack far larger than a crash writes (a sparse file of 300 MB) costs
// neither the time nor the memory to read it: a stack is cut to its first frames and the report
// goes with it, bounded; a report that large is dropped unsent. The log says so either way.
TEST_F(CrashHandlerTest, AHugeSavedReportOrStackIsCutOrDroppedUnread) {
    const auto sparse = [](const std::string& path, const std::string& start) {
        std::ofstream(path) << start;
        ASSERT_EQ(::truncate(path.c_str(), 300L * 1024 * 1024), 0);
    };
    const std::string report = R"({"DESCRIPTION":"d","TIME":0,"HEAD":"H\n","RECENT":"R\n"})";
    struct Case {
        const char* name;
        bool hugeReport;
        bool sent;
    } cases[] = {{"huge stack", false, true}, {"huge report", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        env.relaunch();
        const std::string path = UncaughtExceptionHandler::savedReportPath();
        fs::create_directories(fs::path(path).parent_path());
        if (c.hugeReport)
            sparse(path, report);
        else
            ASSERT_TRUE(os::file::writeAtomically(path, report));
        std::string frames;
        for (int i = 0; i < 200; ++i) frames += "frame " + std::to_string(i) + "\n";
        sparse(path + ".stack", frames);
        fs::remove(out() / "sync.json");
        auto server = std::make_shared<RecordingServer>(out());
        CustomSetting::sharedInstance().setServerLink(server);
        os::SystemLog::shared().startCapture();
        UncaughtExceptionHandler::installUncaughtExceptionHandler();
        os::RunLoop::main().runUntilIdle(10);
        const auto logged = os::SystemLog::shared().stopCapture();
        EXPECT_EQ(server->synchronous, c.sent ? 1 : 0);
        EXPECT_FALSE(fs::exists(path + ".previous"));
        EXPECT_FALSE(fs::exists(path + ".stack.previous"));
        const std::string said = c.hugeReport ? "PendingCrashReport.json.previous holds 314572800"
                                              : "PendingCrashReport.json.stack.previous holds";
        EXPECT_TRUE(std::any_of(logged.begin(), logged.end(), [&](const std::string& line) {
            return line.starts_with(said);
        })) << ::testing::PrintToString(logged);
        if (!c.sent) continue;
        const auto sent = os::file::read(out() / "sync.json");
        ASSERT_TRUE(sent);
        EXPECT_LT(sent->size(), 256u * 1024);
        const std::string stack = posted("sync")["CRASH_LOG"];
        // The innermost frames, a line each, no more than a crash writes.
        EXPECT_NE(stack.find("\nframe 0\nframe 1\n"), std::string::npos) << stack.substr(0, 200);
        EXPECT_NE(stack.find("\nframe 127\n"), std::string::npos);
        EXPECT_EQ(stack.find("frame 128"), std::string::npos);
    }
    // However long a crash's reason, each text of the record sent stays within its bound, cut
    // between whole letters with a note of what was left out.
    const std::string reason = std::string(256 * 1024 - 1, 'x') + "üy";
    const os::Value record = UncaughtExceptionHandler::crashRecord(reason, reason, reason);
    for (const char* member : {"CRASH_LOG", "CRASH_MSG", "TITLE"}) {
        SCOPED_TRACE(member);
        const std::string text = record[member];
        EXPECT_LT(text.size(), 256u * 1024 + 64);
        EXPECT_TRUE(text.ends_with("x\n… (3 more bytes)\n")) << text.substr(text.size() - 40);
    }
}

// A link planted in the saved report's place, or its stack's, is not read: what it points at is
// never sent. A crash does not write through links planted at the names it writes.
TEST_F(CrashHandlerTest, LinksAtTheReportsNamesAreNeitherReadNorWrittenThrough) {
    const fs::path outside = env.root() / "outside.txt";
    const std::string kept = "private line of another file\n";
    const std::string report = R"({"DESCRIPTION":"d","TIME":0,"HEAD":"H\n","RECENT":"R\n"})";
    struct Case {
        const char* name;
        bool reportLink, stackLink;
    } cases[] = {{"stack", false, true}, {"report", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        env.relaunch();
        ASSERT_TRUE(os::file::writeAtomically(outside, c.reportLink ? report : kept));
        const std::string path = UncaughtExceptionHandler::savedReportPath();
        fs::create_directories(fs::path(path).parent_path());
        for (const auto& [name, link, text] :
             {std::tuple{path, c.reportLink, report}, {path + ".stack", c.stackLink, kept}}) {
            if (link)
                fs::create_symlink(outside, name);
            else
                ASSERT_TRUE(os::file::writeAtomically(name, text));
        }
        fs::remove(out() / "sync.json");
        auto server = std::make_shared<RecordingServer>(out());
        CustomSetting::sharedInstance().setServerLink(server);
        UncaughtExceptionHandler::installUncaughtExceptionHandler();
        os::RunLoop::main().runUntilIdle(10);
        EXPECT_EQ(server->synchronous, c.reportLink ? 0 : 1);
        if (!c.reportLink) {
            EXPECT_EQ(posted("sync")["CRASH_LOG"].get<std::string>().find("private line"),
                      std::string::npos);
        }
        EXPECT_EQ(os::file::read(outside), c.reportLink ? report : kept);
    }

    ASSERT_TRUE(os::file::writeAtomically(outside, kept));
    crashingLaunch(
        [&outside] {
            prepareRun();
            const std::string path = UncaughtExceptionHandler::savedReportPath();
            for (const char* suffix : {".stack", ".partial"})
                fs::create_symlink(outside, path + suffix);
            ::raise(SIGFPE);
        },
        SIGFPE);
    EXPECT_EQ(os::file::read(outside), kept);
}

// The report's folder moved aside and its name taken by a link to another's folder after the
// handler was installed: the crash writes into the folder it was installed with, nothing at the
// link's end.
TEST_F(CrashHandlerTest, ACrashWritesInTheFolderItWasInstalledWith) {
    const fs::path theirs = env.root() / "theirs";
    const fs::path aside = env.root() / "documents-aside";
    fs::create_directory(theirs);
    crashingLaunch(
        [&] {
            prepareRun();
            const fs::path documents = os::Sandbox::shared().documents();
            fs::rename(documents, aside);
            fs::create_directory_symlink(theirs, documents);
            ::raise(SIGFPE);
        },
        SIGFPE);
    EXPECT_TRUE(fs::is_empty(theirs));
    const fs::path report = fs::path(UncaughtExceptionHandler::savedReportPath()).filename();
    EXPECT_TRUE(fs::is_regular_file(aside / report));
    EXPECT_TRUE(fs::is_regular_file(aside / (report.string() + ".stack")));
}

TEST_F(CrashHandlerTest, SignalDescriptionsByName) {
    EXPECT_EQ(UncaughtExceptionHandler::signalDescription(SIGBUS),
              "SIGBUS -- 程序內存字節未對齊中止信號\n");
    EXPECT_EQ(UncaughtExceptionHandler::signalDescription(SIGSEGV),
              "SIGSEGV -- 程序無效內存中止信號\n");
    EXPECT_EQ(UncaughtExceptionHandler::signalDescription(SIGUSR1),
              "Signal " + std::to_string(SIGUSR1) + " was raised!");
    EXPECT_EQ(UncaughtExceptionHandler::stackText("t", "d", {"a", "b"}), "t\nd\na\nb\n");
}

}  // namespace
