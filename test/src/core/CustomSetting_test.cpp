// The settings object: set-up at launch, the request counter, the exam-log hand-over and the
// test-history file.
#include "core/CustomSetting.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TestEnvironment.h"
#include "hw/Device.h"
#include "os/Clock.h"
#include "os/Locale.h"
#include "os/NotificationCenter.h"
#include "os/PropertyList.h"
#include "os/Sandbox.h"
#include "os/SystemLog.h"
#include "ui/Screen.h"

namespace fs = std::filesystem;

namespace {

// Checks the settings object from outside: fakes stand in for its location and server links, and
// the history tests look at the file it leaves in the sandbox. Tests that need fresh settings pass
// a body to the fixture, which relaunches and then runs it; the body returns 0 or the number of
// the first failed check. Locale, screen and links have to be in place before the set-up call,
// which reads them. What is on disk outlives a relaunch, so one launch can read what an earlier
// one, or the test itself, wrote.
struct FakeLocation : LocationLink {
    bool grant = true;
    double interval = 0;
    bool waits = false;
    // Stays empty until updates are started, so a test can tell from it whether set-up got that
    // far, and can call it to deliver a position.
    std::function<void(const os::Value&)> handler;
    void configure(double updateInterval, bool wait) override {
        interval = updateInterval;
        waits = wait;
    }
    // Answers before returning, so the outcome of the authorization can be checked as soon as
    // set-up returns.
    void checkAuthorizationStatusWithCompletion(std::function<void(bool)> completion) override {
        completion(grant);
    }
    void startUpdatingLocationWithHandler(std::function<void(const os::Value&)> h) override {
        handler = std::move(h);
    }
};

// Keeps the exam logs in the order they arrive; the crash-log overrides record nothing.
struct ExamServer : ServerLink {
    std::vector<os::Value> examLogs;
    void postExamLog(const os::Value& log) override { examLogs.push_back(log); }
    bool postCrashLog(const os::Value&) override { return true; }
    void postAsyncCrashLog(const os::Value&) override {}
};

class CustomSettingTest : public kvtest::EnvironmentTest {
  protected:
    fs::path historyFile() const { return os::Sandbox::shared().documents() / "TestHistory.log"; }
    // Runs the body as a launch of its own (the settings object starts fresh there).
    void expectLaunch(const std::function<int()>& body) {
        // Comes before the body, so files a test prepared beforehand are what the new launch
        // finds.
        env.relaunch();
        // Bodies return a number because the ASSERT macros of GoogleTest only work in functions
        // returning void.
        const int failed = body();
        // EXPECT rather than ASSERT, with the number in the message: a failed launch does not stop
        // the later launches of the same test.
        EXPECT_EQ(failed, 0) << "check " << failed << " failed in the launch";
    }
};

TEST_F(CustomSettingTest, PropertiesStartAtTheirDefaults) {
    expectLaunch([] {
        auto& s = CustomSetting::sharedInstance();
        if (s.isAdministrator() || s.isExamItemAssignedDirectly()) return 1;
        if (!s.isMonitoringServer() || !s.isMonitoringDatabase()) return 2;
        if (s.tarnexHomeURLPath() != "app/phone/price" || !s.defaultLanguage().empty()) return 3;
        // The empty() test has to come first, as back() on an empty string is undefined. This
        // address ends in a slash, while the one in check 6 must not.
        if (s.apiServerURL().empty() || s.apiServerURL().back() != '/') return 4;
        // rfind with position 0 matches only at the start, so it is a prefix test; passing it also
        // means the string is not empty when back() is called.
        if (s.tarnexURL().rfind("https://", 0) != 0 || s.tarnexURL().back() != '/') return 5;
        if (s.atmServerURL().empty() || s.atmServerURL().back() == '/') return 6;
        if (s.afURL() || s.repairConfig() != nullptr || s.appVersion() || s.testingID()) return 7;
        if (!s.deviceSpecification().is_object() || !s.apiResults().is_array()) return 8;
        if (s.examMode() != 0 || !s.selectedHistory().empty() || s.isLinkButtonsShowing()) return 9;
        return 0;
    });
}

TEST_F(CustomSettingTest, RequestCounterCountsFromOne) {
    expectLaunch([] {
        auto& s = CustomSetting::sharedInstance();
        // && evaluates its left side first, so the first call must give 1 and the second 2. A
        // counter starting at 0 fails at the first comparison.
        return s.getAPIIndex() == 1 && s.getAPIIndex() == 2 ? 0 : 1;
    });
}

TEST_F(CustomSettingTest, SetupSwitchesToTheTaiwanHostForTraditionalChinese) {
    expectLaunch([] {
        os::Locale::current().setPreferredLanguages({"zh-Hant-TW"});
        auto& s = CustomSetting::sharedInstance();
        s.setupAfterInitialization();
        // The third launch shows the default host starting with "www"; here that label has become
        // "tw".
        return s.tarnexURL() == "https://tw.tarnex.example/" ? 0 : 1;
    });
    expectLaunch([] {
        os::Locale::current().setPreferredLanguages({"zh-Hant-TW"});
        auto& s = CustomSetting::sharedInstance();
        // Set before set-up, which rewrites the address it finds: the label "test" becomes
        // "test-tw", and the path /app/ is kept.
        s.setTarnexURL("https://test.tarnex.example/app/");
        s.setupAfterInitialization();
        return s.tarnexURL() == "https://test-tw.tarnex.example/app/" ? 0 : 1;
    });
    expectLaunch([] {
        // The counter-case: with another preferred language the default host must come through
        // set-up unchanged.
        os::Locale::current().setPreferredLanguages({"ja-JP"});
        auto& s = CustomSetting::sharedInstance();
        s.setupAfterInitialization();
        return s.tarnexURL() == "https://www.tarnex.example/" ? 0 : 1;
    });
}

TEST_F(CustomSettingTest, SetupFillsIdentityScreenAndLocation) {
    expectLaunch([] {
        ui::Screen::main().configure({375, 667}, 2, {20, 0, 0, 0}, 20);
        auto& s = CustomSetting::sharedInstance();
        auto location = std::make_shared<FakeLocation>();
        s.setLocationLink(location);
        s.setupAfterInitialization();
        if (s.appVersion() != "4.0.0.400" || s.appBundleID() != "com.kestrelvale.app") return 1;
        if (s.osVersion() != hw::Device::current().systemVersion()) return 2;
        // The bounds are the configured 375 by 667; the 2 passed to configure does not multiply
        // them.
        if (s.screenBounds() != gfx::Rect(0, 0, 375, 667) || s.heightOfStatusBar() != 20) return 3;
        if (s.screenSafeEdgeInsets().top != 20) return 4;
        // 600.0 and the wait flag come from set-up's call to configure; a filled handler shows
        // that the granted authorization led on to starting the updates.
        if (location->interval != 600.0 || !location->waits || !location->handler) return 5;
        // Plays the location service after set-up has returned, so the handler it registered must
        // still write into the settings.
        location->handler({{"latitude", 25.03}, {"longitude", 121.56}});
        if (s.currentLocation()["latitude"] != 25.03) return 6;
        return 0;
    });
    expectLaunch([] {
        auto& s = CustomSetting::sharedInstance();
        auto location = std::make_shared<FakeLocation>();
        // Must precede set-up, which asks for authorization. Refused, it registers no handler, and
        // the location stays null.
        location->grant = false;
        s.setLocationLink(location);
        s.setupAfterInitialization();
        return !location->handler && s.currentLocation().is_null() ? 0 : 1;
    });
}

TEST_F(CustomSettingTest, ExamLogGoesToTheServerLinkUnchanged) {
    auto& s = CustomSetting::sharedInstance();
    s.postExamLogToServerWithExamLog({{"EXAM", "speaker"}});  // no link yet: nothing happens
    auto server = std::make_shared<ExamServer>();
    s.setServerLink(server);
    const os::Value log = {{"EXAM", "speaker"}, {"RESULT", 1}, {"DATA", os::Value::array()}};
    s.postExamLogToServerWithExamLog(log);
    // The settings object is shared, so without this the fake would stay linked after the test.
    // The local pointer keeps the recorded logs readable.
    s.setServerLink(nullptr);
    // Exactly one: the post made before the link existed was dropped, not held back and sent
    // later. ASSERT, because the next line indexes the first element.
    ASSERT_EQ(server->examLogs.size(), 1u);
    EXPECT_EQ(server->examLogs[0], log);
}

TEST_F(CustomSettingTest, TestingIdChangesAreObserved) {
    auto& s = CustomSetting::sharedInstance();
    int changes = 0;
    auto token = os::NotificationCenter::defaultCenter().addObserver(
        CustomSettingTestingIDDidChangeNotification, &s,
        [&](const os::Notification&) { ++changes; });
    // 12 counts as the first change, the repeated 12 as none, and clearing the id as the second.
    // The count is read straight afterwards, so observers must be told before the setter returns.
    s.setTestingID(12);
    s.setTestingID(12);
    s.setTestingID(std::nullopt);
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(s.testingID(), std::nullopt);
}

TEST_F(CustomSettingTest, TestHistoryKeepsTheLastThreeOldestFirst) {
    expectLaunch([this] {
        auto& s = CustomSetting::sharedInstance();
        if (!s.historyOfTest(54).empty() || s.hasTestHistoryOfTest(54)) return 1;
        // Four results against a limit of three: 1 is pushed out, and 2, 3 and 4 remain.
        for (int i = 1; i <= 4; ++i) {
            os::Clock::shared().advance(60);
            s.addTestHistoryToTest_withResult(54, {{"kTestHistoryBatteryChargeResult", i}});
        }
        const double ownDate = 1600000000;
        // An entry that brings its own date must keep it, whereas the entries above bring none and
        // are dated when added.
        s.addTestHistoryToTest_withResult(3,
                                          {{"kTestHistoryDate", os::PropertyList::date(ownDate)}});
        os::Value history = s.historyOfTest(54);
        if (history.size() != 3 || !s.hasTestHistoryOfTest(54)) return 2;
        for (int i = 0; i < 3; ++i) {
            // Oldest first, so index 0 holds 2, index 1 holds 3 and index 2 holds 4.
            if (history[i]["kTestHistoryBatteryChargeResult"] != i + 2) return 3;
            if (!os::PropertyList::isDate(history[i]["kTestHistoryDate"])) return 4;
        }
        if (os::PropertyList::dateOf(s.historyOfTest(3)[0]["kTestHistoryDate"]) != ownDate)
            return 5;
        // The file is an XML property list keyed by the check type as text.
        auto text = os::file::read(historyFile());
        // Nothing asked for a save, so adding a result must itself have written the file.
        if (!text || text->find("<?xml") != 0 || text->find("<key>54</key>") == std::string::npos)
            return 6;
        return 0;
    });
    // The next launch reads it back.
    expectLaunch([] {
        auto& s = CustomSetting::sharedInstance();
        s.readTestHistory();
        os::Value history = s.historyOfTest(54);
        return history.size() == 3 && history[2]["kTestHistoryBatteryChargeResult"] == 4 ? 0 : 1;
    });
}

// The history is written to a new file that then takes the old one's place, never into the old
// file: a second name of the old file keeps the old content, and no partial file stays behind.
TEST_F(CustomSettingTest, TheTestHistoryReplacesItsFileWhole) {
    fs::create_directories(historyFile().parent_path());
    // The small "h" matters: the search for "History" at the end is case-sensitive and must not
    // count this second name.
    const fs::path other = historyFile().parent_path() / "history-before";
    // An empty dictionary is a valid history, so reading it succeeds and the later change to the
    // file comes from the added result alone.
    const std::string before =
        *os::PropertyList::serialize(os::Value::object(), os::PropertyList::Format::XML);
    std::ofstream(historyFile()) << before;
    // Both names now lead to the same file, so a write in place would show up under the other name
    // too.
    fs::create_hard_link(historyFile(), other);
    expectLaunch([] {
        auto& s = CustomSetting::sharedInstance();
        s.readTestHistory();
        s.addTestHistoryToTest_withResult(54, {{"kTestHistoryBatteryChargeResult", 1}});
        return s.hasTestHistoryOfTest(54) ? 0 : 1;
    });
    EXPECT_EQ(os::file::read(other), before);
    const auto text = os::file::read(historyFile());
    ASSERT_TRUE(text);
    EXPECT_NE(text->find("<key>54</key>"), std::string::npos);
    // The names must have parted: the history's name leads to a new file, the other still to the
    // old one.
    EXPECT_FALSE(fs::equivalent(historyFile(), other));
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(historyFile().parent_path()))
        if (entry.path().filename().string().find("History") != std::string::npos)
            names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"TestHistory.log"});
}

// A link planted at the history file is not read: the history of the file it points at is not
// taken, and that file stays as it was.
TEST_F(CustomSettingTest, ALinkAtTheTestHistoryIsNotRead) {
    const fs::path outside = env.root() / "history-elsewhere.plist";
    // A well-formed history with a result in it: if the link were followed, the history would not
    // be empty, so an empty one cannot be put down to unreadable content.
    const std::string history = *os::PropertyList::serialize(
        os::Value{{"54", os::Value::array({{{"kTestHistoryBatteryChargeResult", 9}}})}},
        os::PropertyList::Format::XML);
    ASSERT_TRUE(os::file::writeAtomically(outside, history));
    fs::create_directories(historyFile().parent_path());
    fs::create_symlink(outside, historyFile());
    expectLaunch([&] {
        auto& s = CustomSetting::sharedInstance();
        s.readTestHistory();
        return s.testHistory().empty() && os::file::read(outside) == history ? 0 : 1;
    });
}

TEST_F(CustomSettingTest, BrokenTestHistoryFiles) {
    fs::create_directories(historyFile().parent_path());
    // Not a property list: the history stays empty and the file stays.
    std::ofstream(historyFile()) << "not a property list";
    expectLaunch([this] {
        auto& s = CustomSetting::sharedInstance();
        s.readTestHistory();
        return s.testHistory().empty() && fs::exists(historyFile()) ? 0 : 1;
    });
    // Far larger than a count per test (a sparse file of 300 MB): not read, and left as it is.
    ASSERT_EQ(::truncate(historyFile().c_str(), 300L * 1024 * 1024), 0);
    expectLaunch([this] {
        auto& s = CustomSetting::sharedInstance();
        // Started after the settings object is fetched, so that only lines logged by the read are
        // counted.
        os::SystemLog::shared().startCapture();
        s.readTestHistory();
        const auto lines = os::SystemLog::shared().stopCapture();
        // The size is tested first, which keeps lines[0] from being reached when nothing was
        // logged.
        const bool said = lines.size() == 1 &&
                          lines[0].starts_with("TestHistory.log holds 314572800 bytes, more than");
        return said && s.testHistory().empty() && fs::file_size(historyFile()) == 300u * 1024 * 1024
                   ? 0
                   : 1;
    });
    // A property list whose root is an array is deleted.
    std::ofstream(historyFile(), std::ios::trunc)
        << *os::PropertyList::serialize(os::Value::array({1, 2}), os::PropertyList::Format::XML);
    expectLaunch([this] {
        auto& s = CustomSetting::sharedInstance();
        s.readTestHistory();
        // Unlike the two cases before, this file parses but cannot be keyed by test, and here the
        // file must be gone afterwards.
        return s.testHistory().empty() && !fs::exists(historyFile()) ? 0 : 1;
    });
}

}  // namespace
