// The simulated user of the command line on the one-tap page: it starts the run with the start
// button, does what the prompts ask (headphones in, headphones out) and sees the run end; the
// score table then reads the run from the checkup table.
#include "simuser/SimulatedUser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "DeviceFixture.h"
#include "app/ScoreTable.h"
#include "app/TerminalText.h"
#include "audio/AudioSession.h"
#include "biometrics/AuthenticationContext.h"
#include "biometrics/Biometry.h"
#include "camera/CameraSystem.h"
#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "core/DBHelper.h"
#include "core/TestUtil.h"
#include "flows/CheckFlowHooks.h"
#include "flows/CheckOneTapViewController.h"
#include "framework/TestViewController.h"
#include "gfx/Color.h"
#include "gfx/Context.h"
#include "gfx/Image.h"
#include "hw/AudioRoute.h"
#include "hw/Device.h"
#include "hw/Faults.h"
#include "net/FakeTransport.h"
#include "os/Locale.h"
#include "os/RunLoop.h"
#include "radios/Bluetooth.h"
#include "radios/Nfc.h"
#include "tester/Tester.h"
#include "ui/Button.h"
#include "ui/DeviceScreen.h"
#include "ui/GestureRecognizers.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/TextField.h"
#include "ui/Window.h"

namespace {

using simuser::SimulatedUser;
using Outcome = ScoreTable::Outcome;

class SimulatedUserTest : public kvtest::DeviceTest {
  protected:
    void SetUp() override {
        ui::followDeviceScreen();
        net::Transport::setShared(transport);
        CustomSetting::sharedInstance().setApiServerURL("https://api.test.example/");
    }

    // The page of a general run over `types` in a key window, on `profile`.
    std::shared_ptr<CheckOneTapViewController> showPage(const char* profile,
                                                        const std::vector<CheckType>& types) {
        loadDevice(profile);
        os::Locale::current().setPreferredLanguages({"en"});
        audio::AudioSession::sharedInstance().setRecordPermission(audio::RecordPermission::Granted);
        CustomSetting::loadTestItemConfiguration();
        CustomSetting::hideUnsupportedTestItem();
        std::string list;
        for (CheckType t : types) list += (list.empty() ? "" : ",") + std::to_string(t);
        EXPECT_TRUE(
            DBHelper::getInstance().exeSQL("UPDATE checkup SET isEnabled = CASE WHEN id IN (" +
                                           list + ") THEN 1 ELSE 0 END, isSupported = 1"));
        window = std::make_shared<ui::Window>();
        auto host = std::make_shared<ui::ViewController>();
        window->setRootViewController(host);
        window->makeKeyAndVisible();
        CustomSetting::sharedInstance().setupAfterInitialization();
        auto page = std::make_shared<CheckOneTapViewController>();
        page->setViewHeight(static_cast<float>(host->view()->bounds().height()));
        host->addChildViewController(page);
        page->view()->setFrame(host->view()->bounds());
        host->view()->addSubview(page->view());
        os::RunLoop::main().runFor(0.01);
        return page;
    }

    SimulatedUser user(ui::Tester& tester) {
        return SimulatedUser(tester, *simuser::Vocabulary::forLanguage("en"));
    }

    std::shared_ptr<net::FakeTransport> transport = std::make_shared<net::FakeTransport>();
    std::shared_ptr<ui::Window> window;
};

struct RunCase {
    const char* profile;
    std::map<CheckType, Outcome> outcomes;
};

void PrintTo(const RunCase& c, std::ostream* os) {
    *os << c.profile;
}

class SimulatedRunTest : public SimulatedUserTest, public testing::WithParamInterface<RunCase> {};

// The earphone stage asks for headphones: the user plugs them in, so a healthy phone passes it. A
// dead motor fails only the vibration check; a test without a screen is never passed or failed.
TEST_P(SimulatedRunTest, TheUserFollowsARunToItsEnd) {
    const RunCase& c = GetParam();
    std::vector<CheckType> types;
    for (const auto& [type, outcome] : c.outcomes) types.push_back(type);
    auto page = showPage(c.profile, types);
    const auto before = ScoreTable::runCounts();
    ui::Tester tester(window);
    auto person = user(tester);
    ASSERT_TRUE(person.startOneTapRun());
    ASSERT_TRUE(person.followOneTapRun(300));
    EXPECT_TRUE(page->isFinishOneTap());

    const auto rows = ScoreTable::ofOneTapRun(before);
    ASSERT_EQ(rows.size(), types.size());
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ScoreTable::outcomeName(row.outcome),
                  std::string(ScoreTable::outcomeName(c.outcomes.at(row.id))));
    }
    const auto& journal = person.journal();
    EXPECT_NE(std::find(journal.begin(), journal.end(), "plugged in the headphones, as asked"),
              journal.end());
    EXPECT_EQ(journal.back(), "saw the run end");
}

INSTANTIATE_TEST_SUITE_P(Profiles, SimulatedRunTest,
                         testing::Values(RunCase{"iphone-8",
                                                 {{CheckTypeEarphone, Outcome::Passed},
                                                  {CheckTypeSpeaker, Outcome::Passed},
                                                  {CheckTypeVibrator, Outcome::Passed},
                                                  {CheckTypeGyroscope, Outcome::NotBuilt}}},
                                         RunCase{"iphone-8-worn",
                                                 {{CheckTypeEarphone, Outcome::Passed},
                                                  {CheckTypeSpeaker, Outcome::Passed},
                                                  {CheckTypeVibrator, Outcome::Failed},
                                                  {CheckTypeGyroscope, Outcome::NotBuilt}}}),
                         [](const testing::TestParamInfo<RunCase>& info) {
                             std::string name = info.param.profile;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

// The flashlight stage asks for the camera. The user has taken the prompts over from the profile,
// whose answer would be the opposite: allowing, the check passes; refusing, it fails for want of
// the camera, and the user's journal says what they decided.
struct CameraPromptCase {
    SimulatedUser::Permissions permissions;
    Outcome outcome;
    camera::AuthorizationStatus status;
    const char* decision;
};

class SimulatedCameraPromptTest : public SimulatedUserTest,
                                  public testing::WithParamInterface<CameraPromptCase> {};

TEST_P(SimulatedCameraPromptTest, TheUserAnswersTheCameraPrompt) {
    const CameraPromptCase& c = GetParam();
    auto page = showPage("iphone-8", {CheckTypeFlashlight});
    auto& cameras = camera::CameraSystem::shared();
    cameras.setAuthorizationStatus(camera::AuthorizationStatus::NotDetermined);
    cameras.setAuthorizationAnswer(c.permissions == SimulatedUser::Permissions::Decline);
    ui::Tester tester(window);
    tester.takeOverPrompts();
    const auto before = ScoreTable::runCounts();
    SimulatedUser person(tester, *simuser::Vocabulary::forLanguage("en"), c.permissions);
    ASSERT_TRUE(person.startOneTapRun());
    ASSERT_TRUE(person.followOneTapRun(120));
    EXPECT_EQ(cameras.accessRequests(), 1);
    EXPECT_EQ(cameras.authorizationStatus(), c.status);
    const auto rows =
        ScoreTable::ofOneTapRun(before, [&page](CheckType type) { return page->commentOf(type); });
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].outcome, c.outcome);
    if (c.outcome == Outcome::Failed) {
        EXPECT_EQ(rows[0].reason, "No camera access. Allow the camera in Settings.");
    }
    const auto& journal = person.journal();
    EXPECT_NE(std::find(journal.begin(), journal.end(), c.decision), journal.end());
}

INSTANTIATE_TEST_SUITE_P(
    Answers, SimulatedCameraPromptTest,
    testing::Values(
        CameraPromptCase{
            SimulatedUser::Permissions::Allow, Outcome::Passed,
            camera::AuthorizationStatus::Authorized,
            "will allow every permission prompt (location, microphone, camera, motion, photos)"},
        CameraPromptCase{
            SimulatedUser::Permissions::Decline, Outcome::Failed,
            camera::AuthorizationStatus::Denied,
            "will refuse every permission prompt (location, microphone, camera, motion, photos)"}),
    [](const testing::TestParamInfo<CameraPromptCase>& info) {
        return info.param.permissions == SimulatedUser::Permissions::Allow ? "Allow" : "Decline";
    });

// During a run the system asks for a tag and a finger: the user, who has taken the prompts over,
// holds their tag to the phone and puts a finger on the sensor, each once.
TEST_F(SimulatedUserTest, TheUserHoldsTheirTagAndTouchesTheSensor) {
    // A stage that waits for the user (Bluetooth is off) keeps the run going meanwhile.
    auto page = showPage("iphone-8", {CheckTypeBluetooth});
    radios::BluetoothRadio::current().setPoweredOn(false);
    ui::Tester tester(window);
    tester.takeOverPrompts();
    auto person = user(tester);
    ASSERT_TRUE(person.startOneTapRun());

    class TagReader : public radios::NdefReaderSessionDelegate {
      public:
        void readerSession_didInvalidateWithError(radios::NdefReaderSession&,
                                                  const radios::NfcError& error) override {
            ended = error.code;
        }
        void readerSession_didDetectNDEFs(radios::NdefReaderSession&,
                                          const std::vector<radios::NdefMessage>&) override {
            ++read;
        }
        std::atomic<int> read = 0, ended = 0;
    };
    auto reader = std::make_shared<TagReader>();
    auto session = radios::NdefReaderSession::create(reader, nullptr, true);
    session->begin();
    biometrics::AuthenticationContext context;
    std::atomic<int> fingerprint = 1;
    context.evaluatePolicy(biometrics::kPolicyDeviceOwnerAuthenticationWithBiometrics, "Unlock",
                           [&fingerprint](bool, int error) { fingerprint = error; });
    EXPECT_FALSE(person.followOneTapRun(2));
    os::RunLoop::main().runFor(0.5);
    EXPECT_EQ(reader->read, 1);
    EXPECT_EQ(reader->ended, radios::kNfcErrorFirstNDEFTagRead);
    EXPECT_EQ(fingerprint, 0) << "the owner's finger is enrolled";
    const auto& journal = person.journal();
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "held the tag to the phone, as asked"), 1);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "put a finger on the sensor, as asked"),
              1);
    ASSERT_TRUE(person.followOneTapRun(30));
}

// Without a page to start, the user says so. Asked to turn on a radio they have switched off, they
// wait: a limit shorter than the stage is given up, and the stage's own time-out then fails it.
TEST_F(SimulatedUserTest, NoStartButtonAndAPromptTheUserCannotMeet) {
    auto page = showPage("iphone-8", {CheckTypeBluetooth});
    radios::BluetoothRadio::current().setPoweredOn(false);
    const auto before = ScoreTable::runCounts();
    ui::Tester tester(window);
    auto person = user(tester);
    page->view()->setHidden(true);
    EXPECT_FALSE(person.startOneTapRun());
    page->view()->setHidden(false);
    ASSERT_TRUE(person.startOneTapRun());
    EXPECT_FALSE(person.followOneTapRun(2));
    EXPECT_EQ(person.journal().back(), "gave up waiting for the run to end");
    EXPECT_TRUE(tester.isShowing("Please turn on Bluetooth.", false));
    ASSERT_TRUE(person.followOneTapRun(30));
    const auto rows = ScoreTable::ofOneTapRun(before);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].outcome, Outcome::Failed);
    EXPECT_FALSE(person.agreeToTermsIfShown()) << "no terms on this screen";
}

// What the user did is told in the words of the user's table, as the rest of the report is; a
// table without them leaves the English.
TEST_F(SimulatedUserTest, TheJournalIsKeptInTheRunsLanguage) {
    showPage("iphone-8", {CheckTypeVibrator});
    ui::Tester tester(window);
    SimulatedUser person(tester, *simuser::Vocabulary::forLanguage("hant"));
    ASSERT_TRUE(person.startOneTapRun());
    ASSERT_TRUE(person.followOneTapRun(60));
    EXPECT_EQ(person.journal(),
              (std::vector<std::string>{"將允許每個權限請求（位置、麥克風、相機、動作、照片）",
                                        "開始了一鍵檢測", "看到檢測結束"}));
    SimulatedUser bare(tester, simuser::Vocabulary());
    ASSERT_TRUE(bare.followOneTapRun(1));
    EXPECT_EQ(bare.journal().back(), "saw the run end");
}

// A line that repeats the one before is the same step again, as the printed journal says it
// once; a step written down after an act is pictured as the person saw it before acting, else as
// the screen is when it is written.
TEST_F(SimulatedUserTest, StepsAreNumberedAsTheJournalPrintsThem) {
    showPage("iphone-8", {CheckTypeVibrator});
    ui::Tester tester(window);
    auto person = user(tester);
    EXPECT_TRUE(person.glance().empty()) << "nobody keeps pictures";
    int pictures = 0;
    person.onGlance([&] { return "picture " + std::to_string(++pictures); });
    std::vector<std::pair<size_t, std::string>> noted;
    person.onNote([&](size_t step, const std::string& line) {
        noted.emplace_back(step, line + " / " + person.seen());
    });
    person.note("tapped START");
    const std::string before = person.glance();
    person.note("answered \"Got it\"", before);
    person.note("answered \"Got it\"");
    person.note("tapped START");
    person.note("saw the run end");
    EXPECT_EQ(noted,
              (std::vector<std::pair<size_t, std::string>>{{1, "tapped START / "},
                                                           {2, "answered \"Got it\" / picture 1"},
                                                           {2, "answered \"Got it\" / "},
                                                           {3, "tapped START / "},
                                                           {4, "saw the run end / "}}));
    const auto steps = SimulatedUser::steps(person.journal());
    ASSERT_EQ(steps.size(), 4u);
    EXPECT_EQ(steps[1].line, "answered \"Got it\"");
    EXPECT_EQ(steps[1].times, 2u);
    EXPECT_EQ(steps[3].times, 1u);
}

// Each outcome from the stored score, the run counts and whether a screen exists; reasons read
// from the page's comments, and the tests the run did not reach.
TEST_F(SimulatedUserTest, TheScoreTableNamesEachOutcomeAndItsReason) {
    showPage("iphone-8", {CheckTypeSpeaker, CheckTypeVibrator, CheckTypeGPS, CheckTypeBluetooth,
                          CheckTypeBarometer, CheckTypeGyroscope});
    const auto before = ScoreTable::runCounts();
    const auto store = [](CheckType type, int64_t score) {
        ASSERT_TRUE(DBHelper::getInstance().exeSQL(
            "UPDATE checkup SET score=?, times=times+1 WHERE id=?", {score, int64_t{type}}));
    };
    store(CheckTypeSpeaker, CheckScorePassed);
    store(CheckTypeVibrator, CheckScoreFailed);
    store(CheckTypeGPS, CheckScoreFailed);
    store(CheckTypeBluetooth, CheckScoreNotTested);
    store(CheckTypeGyroscope, CheckScorePassed);  // a stale score of a test not built
    // The barometer keeps a score of an earlier run, but this one did not reach it.
    ASSERT_TRUE(DBHelper::getInstance().exeSQL("UPDATE checkup SET score=100 WHERE id=?",
                                               {int64_t{CheckTypeBarometer}}));
    const auto rows = ScoreTable::ofOneTapRun(before, [](CheckType type) {
        return type == CheckTypeGPS ? std::optional<std::string>("Location is off") : std::nullopt;
    });
    struct Expected {
        Outcome outcome;
        const char* reason;
    };
    const std::map<CheckType, Expected> expected = {
        {CheckTypeSpeaker, {Outcome::Passed, ""}},
        {CheckTypeVibrator, {Outcome::Failed, "the check found a fault"}},
        {CheckTypeGPS, {Outcome::Failed, "Location is off"}},
        {CheckTypeBluetooth, {Outcome::Skipped, "skipped"}},
        {CheckTypeBarometer, {Outcome::NotRun, "the run did not reach it"}},
        {CheckTypeGyroscope, {Outcome::NotBuilt, "its test screen is not built yet"}},
    };
    ASSERT_EQ(rows.size(), expected.size());
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.outcome, expected.at(row.id).outcome);
        EXPECT_EQ(row.reason, expected.at(row.id).reason);
    }
    const std::string text = ScoreTable::text(rows);
    EXPECT_NE(text.find("6 tests, 1 passed, 2 failed, 1 skipped, 1 not built, 1 not run"),
              std::string::npos)
        << text;
    EXPECT_TRUE(text.starts_with("One-tap run: ")) << text;
    EXPECT_TRUE(ScoreTable::text(rows, ScoreTable::Run::Professional)
                    .starts_with("Professional run: 6 tests, "));
    // A test skipped from an alert or panel has only the button's word under it on the page.
    const auto skippedRows = ScoreTable::ofOneTapRun(before, [](CheckType type) {
        return type == CheckTypeBluetooth ? std::optional<std::string>("Skip") : std::nullopt;
    });
    for (const auto& row : skippedRows) {
        if (row.id == CheckTypeBluetooth) {
            EXPECT_EQ(row.reason, "Skip was chosen when the test asked for something.");
        }
    }
    EXPECT_EQ(text.find("not built  its test screen is not built yet"), text.find("not built  "))
        << "a test not built shows no score";
    // Wide letters take two columns: the score column lines up under a name in Chinese too.
    auto wideRows = rows;
    wideRows.front().name = "揚聲器";
    const std::string wide = ScoreTable::text(wideRows);
    const auto scoreColumn = [](const std::string& table, const std::string& name) {
        const size_t line = table.find(name);
        const size_t start = table.rfind('\n', line) + 1;
        size_t column = 0;
        for (size_t i = start; i < line; ++i) column += (table[i] & 0xC0) != 0x80;
        column += name == "揚聲器" ? 6 : name.size();
        size_t i = line + name.size();
        while (table[i] == ' ') ++i, ++column;
        return column;
    };
    EXPECT_EQ(scoreColumn(wide, "揚聲器"), scoreColumn(wide, rows.back().name)) << wide;
    EXPECT_EQ(ScoreTable::testNamed("speaker"), CheckTypeSpeaker);
    EXPECT_EQ(ScoreTable::testNamed(std::to_string(CheckTypeGPS)), CheckTypeGPS);
    EXPECT_EQ(ScoreTable::testNamed("no such test"), std::nullopt);

    // A screen a subsystem registers makes its test a built one.
    CheckFlowHooks::shared().registerScreen({CheckTypeGyroscope}, OneTapStage::embedded(true),
                                            [](CheckType) { return nullptr; });
    for (const auto& row : ScoreTable::ofOneTapRun(before)) {
        if (row.id == CheckTypeGyroscope) {
            EXPECT_EQ(row.outcome, Outcome::Passed);
        }
    }
}

// A test is named in the run's language or in any other of the app's; the row and the list then
// name it in the run's language, and the list of every test (for a name that matches none) too.
TEST_F(SimulatedUserTest, SingleTestsAreNamedInAnyOfTheAppsLanguages) {
    loadDevice("ipad-air-wifi");
    CustomSetting::loadTestItemConfiguration();
    CustomSetting::hideUnsupportedTestItem();
    struct Case {
        const char* language;
        const char* given;
        CheckType id;
        const char* name;  // in the run's language
    };
    const Case cases[] = {
        {"en", "Lautsprecher", CheckTypeSpeaker, "Speaker"},
        {"en", "陀螺儀", CheckTypeGyroscope, "Gyroscope"},
        {"en", "SPEAKER", CheckTypeSpeaker, "Speaker"},
        {"de", "gyroscope", CheckTypeGyroscope, "Gyroskop"},
        {"ja-JP", "Vibration", CheckTypeVibrator, "バイブレーション"},
        {"zh-Hant-TW", "speaker", CheckTypeSpeaker, "揚聲器"},
        // A word of one test's name, in any case and language, names it.
        {"en", "Lidar", CheckTypeLidar, "LiDAR Scanner"},
        {"de", "lidar", CheckTypeLidar, "LiDAR-Scanner"},
        {"ja-JP", "SCANNER", CheckTypeLidar, "LiDARスキャナ"},
        {"en", "jack", CheckTypeEarphoneJack, "Headphone Jack"},
        {"en", "phone", CheckTypeCalling, "Phone Call"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + c.given);
        os::Locale::current().setPreferredLanguages({c.language});
        const auto test = ScoreTable::catalogueTest(c.given);
        ASSERT_TRUE(test);
        EXPECT_EQ(test->id, c.id);
        EXPECT_EQ(test->name, c.name);
    }
    os::Locale::current().setPreferredLanguages({"en"});
    EXPECT_FALSE(ScoreTable::catalogueTest("Flux Capacitor"));
    // A word of several tests' names names none of them; the run says which they are.
    EXPECT_FALSE(ScoreTable::catalogueTest("camera"));
    const auto cameras = ScoreTable::namesWithWords("camera");
    EXPECT_EQ(cameras.size(), 6u);
    EXPECT_EQ(cameras.front(), "Front Camera");
    // Part of a word is no word: a microphone is no phone, nor "Lid" a LiDAR.
    EXPECT_EQ(ScoreTable::namesWithWords("phone"), std::vector<std::string>{"Phone Call"});
    EXPECT_FALSE(ScoreTable::catalogueTest("Lid"));
    // A near miss in another language is offered as it is spelt there.
    EXPECT_EQ(ScoreTable::nearestTestName("Lautsprecer"), "Lautsprecher");
    EXPECT_EQ(ScoreTable::nearestTestName("Gyroskpo"), "Gyroskop");
    // Every test, by its name in the run's language and its id, on lines that fit a terminal; a
    // professional one marked, since a general one may have its name (NFC, 49 and 549).
    os::Locale::current().setPreferredLanguages({"de"});
    const std::string list = ScoreTable::catalogueText(80);
    const auto professional = CustomSetting::allProfessionalTests();
    for (CheckType id : CustomSetting::allAvailableTests()) {
        const bool marked =
            std::find(professional.begin(), professional.end(), id) != professional.end();
        EXPECT_TRUE(list.find(TestUtil::getTestName(id) + " (" + std::to_string(id) +
                              (marked ? ", professional)" : ")")) != std::string::npos)
            << id << "\n"
            << list;
    }
    EXPECT_TRUE(list.find("NFC (49),") != std::string::npos) << list;
    EXPECT_TRUE(list.find("NFC (549, professional)") != std::string::npos) << list;
    EXPECT_TRUE(list.find("Lautsprecher (") != std::string::npos) << list;
    size_t start = 0;
    for (size_t end = list.find('\n'); end != std::string::npos;
         start = end + 1, end = list.find('\n', start)) {
        EXPECT_TRUE(list.compare(start, 2, "  ") == 0) << list;
        EXPECT_LE(TerminalText::columns(list.substr(start, end - start)), 80u + 3u)
            << list;  // with its indent and comma
    }
}

// Single tests are found by name or id over the whole catalogue, the model quiz too: one the model
// lacks is not on its list and reads "not available" with the reason, never failed; a
// professional one is marked.
TEST_F(SimulatedUserTest, SingleTestsAreFoundByNameAndAPartTheModelLacksIsNotAvailable) {
    loadDevice("ipad-air-wifi");
    os::Locale::current().setPreferredLanguages({"en"});
    CustomSetting::loadTestItemConfiguration();
    CustomSetting::hideUnsupportedTestItem();

    const auto speaker = ScoreTable::catalogueTest("SPEAKER");
    ASSERT_TRUE(speaker);
    EXPECT_EQ(speaker->id, CheckTypeSpeaker);
    EXPECT_TRUE(speaker->offered);
    EXPECT_FALSE(speaker->professional);
    EXPECT_EQ(ScoreTable::catalogueTest(std::to_string(CheckTypeSpeaker))->name, speaker->name);
    EXPECT_FALSE(ScoreTable::catalogueTest("no such test"));
    // A mistyped name gets the nearest one as a suggestion; a name far from all gets none.
    EXPECT_EQ(ScoreTable::nearestTestName("Speakr"), "Speaker");
    EXPECT_EQ(ScoreTable::nearestTestName("VIBRATON"), "Vibration");
    EXPECT_EQ(ScoreTable::nearestTestName("no such test"), std::nullopt);
    // The model quiz is on the list like the rest, so it is offered too.
    EXPECT_EQ(ScoreTable::nearestTestName("Specificatons"), "Specifications");
    // The model quiz opens like any other test on the list.
    const auto quiz = ScoreTable::catalogueTest(std::to_string(CheckTypeSpec));
    ASSERT_TRUE(quiz);
    EXPECT_EQ(quiz->id, CheckTypeSpec);
    EXPECT_TRUE(quiz->offered);
    EXPECT_TRUE(ScoreTable::catalogueTest(std::to_string(CheckTypeCellularPro))->professional);

    // A Wi-Fi tablet has no cellular radio.
    const auto cellular = ScoreTable::catalogueTest(std::to_string(CheckTypeCellular));
    ASSERT_TRUE(cellular);
    EXPECT_FALSE(cellular->offered);
    const auto before = ScoreTable::runCounts();
    const auto absent = ScoreTable::ofSingleTest(*cellular, before);
    EXPECT_EQ(absent.outcome, Outcome::NotAvailable);
    EXPECT_EQ(absent.reason, "This model does not have the part this test checks.");

    // An offered test that was not run, and one run and failed.
    ASSERT_TRUE(DBHelper::getInstance().exeSQL(
        "UPDATE checkup SET score=0, times=times+1 WHERE id=?", {int64_t{CheckTypeSpeaker}}));
    CheckFlowHooks::shared().registerScreen({CheckTypeSpeaker}, OneTapStage::listOnly(),
                                            [](CheckType) { return nullptr; });
    const auto failed = ScoreTable::ofSingleTest(*speaker, before);
    EXPECT_EQ(failed.outcome, Outcome::Failed);
    EXPECT_EQ(ScoreTable::ofSingleTest(*speaker, ScoreTable::runCounts()).outcome, Outcome::NotRun);
    // Closed before it could start: the screen's own words say why.
    const auto closed = ScoreTable::ofSingleTest(*speaker, ScoreTable::runCounts(),
                                                 std::string("Wi-Fi is not connected."));
    EXPECT_EQ(closed.outcome, Outcome::NotRun);
    EXPECT_EQ(closed.reason, "Wi-Fi is not connected.");
    // Closed by the person on seeing the part not work: a close stores nothing, so the row is not
    // run, with their words and why nothing was stored; a failure the screen stored stays failed.
    const auto closedOnFault = ScoreTable::ofSingleTest(*speaker, ScoreTable::runCounts(),
                                                        std::string("The jack did not sense them."),
                                                        nullptr, ScoreTable::Left::ClosedOnFault);
    EXPECT_EQ(closedOnFault.outcome, Outcome::NotRun);
    EXPECT_EQ(closedOnFault.reason,
              "what was seen (\"The jack did not sense them.\") was not stored: the test was "
              "closed before it ended, and the app stores no result for a test closed so");
    // With nothing read, the row says a fault was found.
    EXPECT_EQ(
        ScoreTable::ofSingleTest(*speaker, ScoreTable::runCounts(), std::string(), nullptr,
                                 ScoreTable::Left::ClosedOnFault)
            .reason,
        "what was seen (\"the check found a fault\") was not stored: the test was closed before "
        "it ended, and the app stores no result for a test closed so");
    EXPECT_EQ(
        ScoreTable::ofSingleTest(*speaker, before, std::string("The jack did not sense them."),
                                 nullptr, ScoreTable::Left::ClosedOnFault)
            .outcome,
        Outcome::Failed);
    CheckFlowHooks::shared().removeScreen(CheckTypeSpeaker);
    EXPECT_EQ(ScoreTable::ofSingleTest(*speaker, before).outcome, Outcome::NotBuilt);

    const std::string text = ScoreTable::singleTestsText({absent, failed});
    EXPECT_NE(text.find("Single tests: 2 tests, 0 passed, 1 failed, 0 skipped, 0 not built, 0 "
                        "not run, 1 not available"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("-      not available  This model does not have"), std::string::npos)
        << text;
    EXPECT_TRUE(ScoreTable::singleTestsText({failed}).starts_with(
        "Single test: 1 test, 0 passed, 1 failed, 0 skipped"));
    // In French each count follows its word, which needs no agreement with it.
    os::Locale::current().chooseLanguage("fr");
    EXPECT_TRUE(ScoreTable::singleTestsText({absent, failed})
                    .starts_with("Tests isolés : 2 tests, réussis : 0, échoués : 1, ignorés : 0, "
                                 "non construits : 0, non exécutés : 0, non disponibles : 1\n"))
        << ScoreTable::singleTestsText({absent, failed});
}

// A bare screen in a key window, on the iPhone 8, for what is drawn on it by hand.
class PressTest : public SimulatedUserTest {
  protected:
    void SetUp() override {
        SimulatedUserTest::SetUp();
        loadDevice("iphone-8");
        window = std::make_shared<ui::Window>();
        host = std::make_shared<ui::ViewController>();
        window->setRootViewController(host);
        window->makeKeyAndVisible();
        os::RunLoop::main().runFor(0.01);
    }
    void deadZones(std::vector<hw::FaultZone> zones) {
        hw::Fault touch;
        touch.zones = std::move(zones);
        device().setFault("touch", touch);
    }
    std::shared_ptr<ui::ViewController> host;
};

// A switch of two parts as a page's tool bar draws it: one box takes the taps, a caption names
// each half, and a bar lies under the part chosen (over a track under both, when drawn).
// `stubborn` taps change nothing first.
struct PageSwitch {
    std::shared_ptr<ui::View> box, bar;
    std::vector<int> chosen;  // the part each felt tap chose
    int stubborn = 0;
};

std::shared_ptr<PageSwitch> drawSwitch(ui::View& on, bool track = false) {
    auto made = std::make_shared<PageSwitch>();
    made->box = std::make_shared<ui::View>(gfx::Rect(0, 64, 375, 40));
    on.addSubview(made->box);
    const char* titles[] = {"General", "Professional"};
    for (int part = 0; part < 2; ++part) {
        auto caption = std::make_shared<ui::Label>(gfx::Rect(part * 187.5, 0, 187.5, 36));
        caption->setText(titles[part]);
        made->box->addSubview(caption);
    }
    if (track) {
        auto under = std::make_shared<ui::View>(gfx::Rect(0, 38, 375, 2));
        under->setBackgroundColor(gfx::Color::gray());
        made->box->addSubview(under);
    }
    made->bar = std::make_shared<ui::View>(gfx::Rect(0, 37, 187.5, 3));
    made->bar->setBackgroundColor(gfx::Color::black());
    made->box->addSubview(made->bar);
    std::weak_ptr<PageSwitch> weak = made;
    made->box->addGestureRecognizer(
        std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer& tap) {
            auto self = weak.lock();
            if (!self || tap.state() != ui::GestureRecognizer::State::Ended) return;
            const int part = tap.locationInView(self->box.get()).x < 187.5 ? 0 : 1;
            self->chosen.push_back(part);
            if (self->stubborn > 0) {
                --self->stubborn;
                return;
            }
            self->bar->setFrame({part * 187.5, 37, 187.5, 3});
        }));
    return made;
}

// The part of a switch the person wants is the control: a retry stays on it, and a tap counts
// once the bar lies under it. Where that part feels nothing the person is stuck there, named,
// and the other part was never chosen.
TEST_F(PressTest, ASwitchIsPressedOnTheWantedPartUntilItShowsThatPartChosen) {
    struct Case {
        const char* name;
        std::vector<hw::FaultZone> zones;
        int stubborn;
        bool switched;
        const char* said;    // a line of the journal
        bool track = false;  // a track lies under both parts: no part's mark
    };
    const Case cases[] = {
        {"healthy", {}, 0, true, "switched to the professional tests"},
        {"healthy, over a track", {}, 0, true, "switched to the professional tests", true},
        {"the part's middle dead",
         {{250, 64, 60, 40}},
         0,
         true,
         "tapped again, further along: the first tap was not felt"},
        {"the first tap felt but nothing changed",
         {},
         1,
         true,
         "tapped again, further along: the tap before was felt but changed nothing"},
        {"the part dead",
         {{188, 64, 187, 39}},
         0,
         false,
         "\"Professional\" did not respond to touch wherever on it it was tapped; it lies at x 188 "
         "to 375, y 64 to 100 on the screen (points); it was tapped at its middle, near each end, "
         "near its top and its bottom, and towards its four corners"},
        {"no tap ever changes it", {}, 99, false, "\"Professional\" did not respond to touch"},
        {"no tap ever changes it, over a track",
         {},
         99,
         false,
         "\"Professional\" did not respond to touch",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        deadZones(c.zones);
        auto drawn = drawSwitch(*host->view(), c.track);
        drawn->stubborn = c.stubborn;
        ui::Tester tester(window);
        auto person = user(tester);
        EXPECT_EQ(person.switchTestPage(true, std::nullopt), c.switched);
        EXPECT_EQ(person.stuckAt().has_value(), !c.switched);
        const auto& journal = person.journal();
        EXPECT_TRUE(std::any_of(journal.begin(), journal.end(), [&](const std::string& line) {
            return line.starts_with(c.said);
        })) << c.said;
        EXPECT_EQ(std::count(drawn->chosen.begin(), drawn->chosen.end(), 0), 0)
            << "the General part was chosen";
        if (!c.switched) {
            EXPECT_EQ(
                std::count(journal.begin(), journal.end(), "switched to the professional tests"),
                0);
        }
        drawn->box->removeFromSuperview();
    }
}

// Text goes only into a field that took the keyboard: a tap the field felt through a button laid
// over its middle (a show-password eye) leaves the keyboard with the field before, so the person
// taps further along the field before typing; the words never land in the other field.
TEST_F(PressTest, TextIsTypedOnlyIntoTheFieldThatTookTheKeyboard) {
    struct Case {
        const char* name;
        bool eye;  // a button over the field's middle takes taps there
        std::vector<hw::FaultZone> zones;
        bool typed;
        int eyeTaps;  // taps the eye took: each on its own spot of the field
    };
    const Case cases[] = {
        {"a plain field", false, {}, true, 0},
        {"an eye over its middle", true, {}, true, 1},
        {"an eye over its middle, the rest dead",
         true,
         {{20, 240, 120, 44}, {260, 240, 95, 44}},
         false,
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        deadZones(c.zones);
        auto email = std::make_shared<ui::TextField>(gfx::Rect(20, 185, 335, 44));
        auto password = std::make_shared<ui::TextField>(gfx::Rect(20, 240, 335, 44));
        host->view()->addSubview(email);
        host->view()->addSubview(password);
        int eyeTaps = 0;
        if (c.eye) {
            auto eye = ui::Button::make();
            eye->setFrame({120, 0, 120, 44});
            eye->addAction([&eyeTaps](ui::Control&, const ui::Event*) { ++eyeTaps; },
                           ui::ControlEvent::TouchUpInside);
            password->addSubview(eye);
        }
        ASSERT_TRUE(email->becomeFirstResponder());
        ui::Tester tester(window);
        auto person = user(tester);
        EXPECT_EQ(person.typeInto(*password, "pw-1"), c.typed);
        EXPECT_EQ(password->text(), c.typed ? "pw-1" : "");
        EXPECT_EQ(email->text(), "") << "typed into the field that had the keyboard";
        EXPECT_EQ(eyeTaps, c.eyeTaps);
        EXPECT_EQ(person.stuckAt().has_value(), !c.typed);
        email->removeFromSuperview();
        password->removeFromSuperview();
    }
}

// A control is tried all over before the person gives up: thin strips through its middle, its
// ends and its edges do not stop them. Before calling the whole screen dead they touch it where
// it offers nothing; only when that is not felt either is the screen said to feel nothing.
TEST_F(PressTest, AControlIsTriedAllOverAndTheScreenIsDeadOnlyWhereNothingIsFelt) {
    struct Case {
        const char* name;
        std::vector<hw::FaultZone> zones;
        bool pressed;
        bool screenDead;
        bool covered = false;
    };
    const Case cases[] = {
        {"strips through its spots", {{90, 503, 196, 7}, {184, 489, 8, 35}}, true, false},
        {"dead over it", {{70, 480, 240, 50}}, false, false},
        {"dead all over", {{0, 0, 375, 667}}, false, true},
        // A card over its right end, which offers a button of its own there: never pressed.
        {"dead in its middle, a card over its end", {{130, 480, 120, 50}}, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        deadZones(c.zones);
        auto agree = ui::Button::make();
        agree->setFrame({78, 489, 220, 35});
        agree->setTitle("Agree");
        int taps = 0;
        agree->addAction([&taps](ui::Control&, const ui::Event*) { ++taps; },
                         ui::ControlEvent::TouchUpInside);
        host->view()->addSubview(agree);
        auto card = std::make_shared<ui::View>(gfx::Rect(250, 470, 125, 80));
        card->setBackgroundColor(gfx::Color::white());
        auto other = ui::Button::make();
        other->setFrame(card->bounds());
        other->setTitle("Other");
        int otherTaps = 0;
        other->addAction([&otherTaps](ui::Control&, const ui::Event*) { ++otherTaps; },
                         ui::ControlEvent::TouchUpInside);
        card->addSubview(other);
        if (c.covered) host->view()->addSubview(card);
        ui::Tester tester(window);
        auto person = user(tester);
        EXPECT_EQ(person.press(*agree), c.pressed);
        EXPECT_EQ(taps, c.pressed ? 1 : 0);
        EXPECT_EQ(otherTaps, 0);
        const auto& journal = person.journal();
        const auto said = [&](const std::string& line) {
            return std::count(journal.begin(), journal.end(), line) > 0;
        };
        if (c.pressed) {
            EXPECT_FALSE(person.stuckAt());
        } else {
            ASSERT_TRUE(person.stuckAt());
            EXPECT_EQ(person.stuckAt()->name, "Agree");
            EXPECT_EQ(person.stuckAt()->screenFeltNothing, c.screenDead);
            EXPECT_TRUE(person.stuckAt()->said.ends_with(
                "it was tapped at its middle, near each end, near its top and its bottom, and "
                "towards its four corners"));
            EXPECT_EQ(said("tapped the screen where it offers nothing: that tap was felt"),
                      !c.screenDead);
            EXPECT_EQ(said("the screen did not respond to touch, wherever it was tapped"),
                      c.screenDead);
        }
        agree->removeFromSuperview();
        card->removeFromSuperview();
    }
}

// The person shows the kiosk's scanner the code only once one is in sight: black modules on
// white fill a good share of the largest picture on the screen. A blank picture, the picture the
// app shows when it has no code, a light picture with a few dark lines and a dark one are no code.
TEST_F(SimulatedUserTest, OnlyACodeIsACodeInSight) {
    loadDevice("iphone-15-pro");
    window = std::make_shared<ui::Window>();
    window->setRootViewController(std::make_shared<ui::ViewController>());
    window->makeKeyAndVisible();
    const auto page = window->rootViewController()->view();
    const double side = 0.86 * page->bounds().width();
    const auto filled = [](const std::function<void(gfx::Context&)>& draw) {
        gfx::Context c({200, 200}, 1, true);
        c.setFillColor(gfx::Color::white());
        c.fillAll();
        draw(c);
        return c.makeImage();
    };
    // Dark lines over a twentieth of the picture.
    const gfx::Image fewLines = filled([](gfx::Context& c) {
        c.setFillColor(gfx::Color::black());
        for (int i = 0; i < 5; ++i) c.fillRect({0, 20 + 40.0 * i, 200, 2});
    });
    const gfx::Image symbol =
        CustomUtil::qrCodeWithString_width("KIOSK-51c0T2026-03-02 09:00:00", 0);
    ASSERT_FALSE(symbol.isNull());
    struct Case {
        const char* name;
        gfx::Image picture;
        bool code;
    };
    const Case cases[] = {
        {"code", symbol.resized({5 * symbol.size().width, 5 * symbol.size().height}, 1, false),
         true},
        {"blank", filled([](gfx::Context&) {}), false},
        {"no code", gfx::Image::named("img_atm_no_qrcode.png"), false},
        {"a few dark lines", fewLines, false},
        {"dark", filled([](gfx::Context& c) {
             c.setFillColor(gfx::Color::black());
             c.fillAll();
         }),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.picture.isNull());
        auto square = std::make_shared<ui::View>(
            gfx::Rect(0, 120, page->bounds().width(), page->bounds().width()));
        square->setBackgroundColor(gfx::Color::white());
        auto shown = std::make_shared<ui::ImageView>(gfx::Rect(
            (page->bounds().width() - side) / 2, (page->bounds().width() - side) / 2, side, side));
        shown->setImage(c.picture);
        shown->setContentMode(ui::ContentMode::ScaleAspectFit);
        square->addSubview(shown);
        // Smaller pictures around it, as the screen's buttons have: the largest picture counts.
        std::vector<std::shared_ptr<ui::ImageView>> icons;
        for (const double y : {40.0, 140.0 + page->bounds().width()}) {
            icons.push_back(std::make_shared<ui::ImageView>(gfx::Rect(20, y, 60, 60)));
            icons.back()->setImage(filled([](gfx::Context&) {}));
        }
        page->addSubview(icons[0]);
        page->addSubview(square);
        page->addSubview(icons[1]);
        os::RunLoop::main().runFor(0.01);
        ui::Tester tester(window);
        EXPECT_EQ(user(tester).codeInSight(), c.code);
        for (const auto& gone : {std::static_pointer_cast<ui::View>(square),
                                 std::static_pointer_cast<ui::View>(icons[0]),
                                 std::static_pointer_cast<ui::View>(icons[1])})
            gone->removeFromSuperview();
    }
}

}  // namespace
