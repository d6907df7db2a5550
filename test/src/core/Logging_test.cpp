// The logging entry point: levels, redaction, the recent list, the work log and the console.
#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>

#include "TestEnvironment.h"
#include "core/CustomSetting.h"
#include "os/Clock.h"
#include "os/RunLoop.h"
#include "os/Sandbox.h"

namespace fs = std::filesystem;

namespace {

// Stands in for the upload sender and keeps each line as it is handed over, so the tests can check
// text, date and level. The tests read `lines` without taking the lock, so logging must have
// finished by then.
struct RecordingSender : LogSenderLink {
    struct Line {
        std::string message;
        double date;
        uint64_t level;
    };
    // Setting the link on the settings object must lead to exactly one start: the first test
    // expects 1 here before it has logged anything.
    int started = 0;
    std::mutex mutex;
    std::vector<Line> lines;
    void start() override { ++started; }
    void addLog_date_level(const std::string& message, double date, uint64_t level) override {
        std::lock_guard lock(mutex);
        lines.push_back({message, date, level});
    }
};

// Stands in for the on-screen console. Ordinary and forced lines go into separate lists, and the
// monitor calls are merely counted, so a test can tell by which call a line came and that nothing
// happened when a count stays 0.
struct RecordingConsole : ConsoleLink {
    std::vector<std::pair<std::string, uint64_t>> lines;
    std::vector<std::string> forced;
    int raised = 0, stopped = 0, hidden = 0, cleared = 0;
    double frame[4] = {0, 0, 0, 0};
    void addInformation_type(const std::string& m, uint64_t t) override {
        lines.emplace_back(m, t);
    }
    void addInformation_ignoreShowingInfoPause(const std::string& m, bool) override {
        forced.push_back(m);
    }
    // A fixed height that the monitor test finds again as the fourth value of `frame`.
    double minHeight() const override { return 120; }
    void setViewFrame(double x, double y, double w, double h) override {
        frame[0] = x, frame[1] = y, frame[2] = w, frame[3] = h;
    }
    void bringToFront() override { ++raised; }
    void stopMonitoring() override { ++stopped; }
    void clearDelegate() override { ++cleared; }
    void hide() override { ++hidden; }
};

class LoggingTest : public kvtest::EnvironmentTest {
  protected:
    // Fresh recorders for each test, set on the process-wide settings object, so the counts start
    // at zero. Administrator mode is left alone: a test that expects console lines must turn it on
    // itself.
    void SetUp() override {
        sender = std::make_shared<RecordingSender>();
        console = std::make_shared<RecordingConsole>();
        auto& settings = CustomSetting::sharedInstance();
        settings.setLogSenderLink(sender);
        settings.setConsoleLink(console);
    }
    std::shared_ptr<RecordingSender> sender;
    std::shared_ptr<RecordingConsole> console;
};

// The upload level is not the type number: types 1 and 2 keep their number, 4 becomes 3, 5 becomes
// 4, and the rest go out as 0.
TEST_F(LoggingTest, TypesMapToUploadLevels) {
    EXPECT_EQ(sender->started, 1);
    const uint64_t expected[] = {0, 1, 2, 0, 3, 4, 0, 0, 0};
    for (InfoType type = 0; type <= 8; ++type) {
        CustomSetting::showInfoOnMonitorWithType_info(type, "message " + std::to_string(type));
        EXPECT_EQ(CustomSetting::logLevelForInfoType(type), expected[type]) << type;
    }
    ASSERT_EQ(sender->lines.size(), 9u);
    for (size_t i = 0; i < 9; ++i) {
        EXPECT_EQ(sender->lines[i].level, expected[i]);
        // An exact comparison of times holds because the test clock stands still unless a test
        // moves it.
        EXPECT_EQ(sender->lines[i].date, os::Clock::shared().now());
    }
    // These two follow the nine lines above, so they land at indexes 9 and 10. Type 5 must give
    // level 4 on the formatting path as well.
    CustomSetting::showInfoOnMonitorWithFormat("%@ = %d", "count", 3);
    CustomSetting::showInfoOnMonitorWithType_format(5, "failed: %@", "reason");
    EXPECT_EQ(sender->lines[9].message, "count = 3");
    EXPECT_EQ(sender->lines[10].message, "failed: reason");
    EXPECT_EQ(sender->lines[10].level, 4u);
}

// Sixty messages into a list of fifty push out 1 to 10, so 11 comes first. They also push out
// whatever the list held before, so the result does not depend on it. Only the end of a line is
// compared, as the time and a tab stand before the text.
TEST_F(LoggingTest, RecentListKeepsTheLastFiftyOldestFirst) {
    for (int i = 1; i <= 60; ++i) CustomSetting::showInfoOnMonitor("message " + std::to_string(i));
    auto lines = CustomSetting::sharedInstance().customMessages();
    ASSERT_EQ(lines.size(), 50u);
    EXPECT_TRUE(lines.front().ends_with("\tmessage 11"));
    EXPECT_TRUE(lines.back().ends_with("\tmessage 60"));
}

TEST_F(LoggingTest, EmptyMessageGoesOnlyToTheSenderAndConsole) {
    auto& settings = CustomSetting::sharedInstance();
    // The list need not be empty at this point, so it is compared with its earlier content and not
    // with nothing.
    const auto before = settings.customMessages();
    settings.setIsAdministrator(true);
    CustomSetting::showInfoOnMonitor("");
    EXPECT_EQ(settings.customMessages(), before);
    ASSERT_EQ(sender->lines.size(), 1u);
    EXPECT_EQ(sender->lines[0].message, "");
    // The sender has the line at once, but the console gets it from the main queue: without this
    // run the count below would be 0.
    os::RunLoop::main().runUntilIdle(1);
    ASSERT_EQ(console->lines.size(), 1u);
}

TEST_F(LoggingTest, SecretsAreRedactedBeforeGoingAnywhere) {
    auto& settings = CustomSetting::sharedInstance();
    // Without administrator mode the console would receive nothing, and its part of the check
    // below would pass on an empty list.
    settings.setIsAdministrator(true);
    // The same kind of value in several notations: JSON fields, a query string, a header, and
    // pairs written with " = " or ": ". Names that merely end in "Token" count too.
    const std::string messages[] = {
        R"(POST https://partner.example/app/phone/app_login body {"account":"ann@example.com","password":"hunter2"})",
        "token=s3cr3tT0ken&user=ann&atmToken=abc123",
        "Authorization: Bearer eyJhbGciOi.J9",
        "userToken = q1w2e3; uuid = 42",
        "api_key: K-9981",
        R"(POST https://inspect.example/login {"ENTRANCE_CODE":"731946","UUID":"D-1"})",
    };
    for (const auto& m : messages) CustomSetting::showInfoOnMonitorWithType_info(1, m);
    os::RunLoop::main().runUntilIdle(1);
    // Of the bearer token just the part before the dot is searched for. The account, user and uuid
    // values are not listed, since they must survive.
    const char* secrets[] = {"hunter2", "s3cr3tT0ken", "abc123", "eyJhbGciOi",
                             "q1w2e3",  "K-9981",      "731946"};
    auto recent = settings.customMessages();
    for (const char* secret : secrets) {
        for (const auto& line : recent) EXPECT_EQ(line.find(secret), std::string::npos) << line;
        for (const auto& line : sender->lines)
            EXPECT_EQ(line.message.find(secret), std::string::npos);
        for (const auto& [line, type] : console->lines)
            EXPECT_EQ(line.find(secret), std::string::npos);
    }
    // Everything else of the lines stays readable.
    EXPECT_NE(sender->lines[0].message.find("\"account\":\"ann@example.com\""), std::string::npos);
    EXPECT_NE(sender->lines[1].message.find("user=ann"), std::string::npos);
    EXPECT_NE(sender->lines[3].message.find("uuid = 42"), std::string::npos);
    // The word "key" alone does not mark a secret: a query with key='...' has to come through
    // unchanged.
    EXPECT_EQ(
        CustomSetting::redactedMessage("SELECT value FROM app_config WHERE key='APP_VERSION'"),
        "SELECT value FROM app_config WHERE key='APP_VERSION'");
}

// A line logged outside administrator mode is dropped for the console and not kept for later:
// after the switch "state" arrives alone. The forced line takes the console's other call and is
// uploaded at level 0.
TEST_F(LoggingTest, ConsoleGetsLinesOnlyInAdministratorMode) {
    CustomSetting::showInfoOnMonitorWithType_info(4, "before");
    os::RunLoop::main().runUntilIdle(1);
    EXPECT_TRUE(console->lines.empty());
    auto& settings = CustomSetting::sharedInstance();
    settings.setIsAdministrator(true);
    CustomSetting::showInfoOnMonitorWithType_info(4, "state");
    CustomSetting::showInfoForciblyOnMonitor("answer");
    EXPECT_TRUE(console->lines.empty());  // handed over on the main queue, later
    os::RunLoop::main().runUntilIdle(1);
    ASSERT_EQ(console->lines.size(), 1u);
    EXPECT_EQ(console->lines[0], (std::pair<std::string, uint64_t>{"state", 4}));
    EXPECT_EQ(console->forced, std::vector<std::string>{"answer"});
    EXPECT_EQ(sender->lines.back().level, 0u);
}

TEST_F(LoggingTest, MonitorIsPlacedOnlyInAdministratorModeAndClosedInAny) {
    auto& settings = CustomSetting::sharedInstance();
    settings.setScreenBounds({0, 0, 390, 844});
    settings.setMonitor();
    settings.bringMonitorToFront();
    // Longer than the delay before the console is raised, so a raise wrongly scheduled outside
    // administrator mode would show up here.
    os::RunLoop::main().runFor(2);
    EXPECT_EQ(console->raised, 0);
    settings.setIsAdministrator(true);
    settings.setMonitor();
    // The monitor starts at 60% of the screen height, 0.6 * 844 = 506.4, spans the full width and
    // takes its height from the console's minHeight().
    EXPECT_DOUBLE_EQ(console->frame[1], 0.6 * 844);
    EXPECT_DOUBLE_EQ(console->frame[2], 390);
    EXPECT_DOUBLE_EQ(console->frame[3], 120);
    // setMonitor() raises the console with a delay: not yet after 0.5 s, but once by 1.5 s.
    os::RunLoop::main().runFor(0.5);
    EXPECT_EQ(console->raised, 0);
    os::RunLoop::main().runFor(1);
    EXPECT_EQ(console->raised, 1);
    // Closing must work after the mode has been switched off, or a console opened earlier would
    // stay on screen.
    settings.setIsAdministrator(false);
    settings.closeMonitor();
    EXPECT_EQ(console->stopped, 1);
    EXPECT_EQ(console->cleared, 1);
    EXPECT_EQ(console->hidden, 1);
}

TEST_F(LoggingTest, WorkLogIsNamedByTheFirstMessageAndHoldsOneLinePerMessage) {
    // A launch of its own: the work log opens with the first message of a launch.
    env.relaunch();
    // Each check returns a number of its own, so the failure message tells which step went wrong,
    // and the later steps do not run on a bad state.
    const int failed = [] {
        os::Clock::shared().setNow(os::kDefaultVirtualStart + 3.25);  // 09:00:03.250 UTC
        auto& settings = CustomSetting::sharedInstance();
        if (!settings.workLogPath().empty()) return 1;
        CustomSetting::showInfoOnMonitor("");  // an empty message creates nothing
        if (!settings.workLogPath().empty()) return 2;
        CustomSetting::showInfoOnMonitor("first");
        // 3.25 s + 61.5 s = 64.75 s after the start, hence 09:01:04.750 for the second line. The
        // file keeps the name it got from the first message, whose time is cut to whole seconds:
        // 090003.
        os::Clock::shared().advance(61.5);
        CustomSetting::showInfoOnMonitorWithType_info(5, "second");
        const fs::path expected = os::Sandbox::shared().documents() / "WorkLogs_20260302090003.log";
        if (settings.workLogPath() != expected.string()) return 3;
        auto text = os::file::read(expected);
        if (!text || *text != "09:00:03.250\tfirst\n09:01:04.750\tsecond\n") return 4;
        auto lines = settings.customMessages();
        if (lines.size() < 2 || lines.back() != "09:01:04.750\tsecond") return 5;
        // The user's activity: readable by the owner only.
        const auto permissions = fs::status(expected).permissions();
        // Compared for equality, so one extra bit for the group or others fails the test.
        if (permissions != (fs::perms::owner_read | fs::perms::owner_write)) return 6;
        return 0;
    }();
    EXPECT_EQ(failed, 0);
}

}  // namespace
