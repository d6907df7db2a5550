// The main job end to end: `kestrelvale --one-tap` on every shipped profile, each against a
// loopback server of its own. A healthy phone passes every built test; a worn one fails exactly
// the built tests its faults touch. The score table, the certificate (decoded, its result icons
// read) and the score lists the app posts with its home page are checked against one another.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "AppCommand.h"
#include "ScoreTableRows.h"
#include "TestEnvironment.h"
#include "core/CheckTypes.h"
#include "core/CustomSetting.h"
#include "flows/certificate/CertificateTemplateView.h"
#include "framework/CustomImageMaker.h"
#include "gfx/Color.h"
#include "gfx/Geometry.h"
#include "gfx/Image.h"
#include "hw/Device.h"
#include "os/Format.h"
#include "os/Locale.h"
#include "os/Sandbox.h"
#include "ui/ImageView.h"

namespace fs = std::filesystem;

namespace {

using kvtest::LoopbackServer;
using namespace kvtest::e2e;

// What each shipped profile must show. The expectations come from the profiles' faults and from
// what the built tests (the one-tap run's inline checks and benchmarks) can observe; the app
// itself never reads a fault.
struct ProfileCase {
    const char* profile;
    std::set<CheckType> failing;  // built tests that fail; every other built test passes
    // Built tests of parts the model lacks though the catalogue offers them: skipped with the
    // reason "this device has no ...", never failed.
    std::set<CheckType> absent = {};
    // Failing tests whose reason is checked here, by a part of it.
    std::map<CheckType, const char*> reasons = {};
    // A shipped healthy profile worn further for the case: its `faults` (JSON).
    const char* faults = nullptr;
};

// What the camera tests measured when the person answered No.
constexpr const char* kStayedBlack = "The picture stayed black.";
constexpr const char* kDidNotChange = "The picture did not change at all";

const ProfileCase kProfiles[] = {
    {"iphone-8", {}},
    {"iphone-15-pro", {}},
    // Healthy; a Wi-Fi iPad has no GPS receiver (the catalogue still offers that check), which the
    // platform says, so it is not counted as a fault.
    {"ipad-air-wifi", {}, {CheckTypeGPS}},
    // Healthy; the model has no torch and no GPS receiver while the catalogue offers those checks
    // (its owner's Location Services switch does not matter without a receiver).
    {"ipod-touch-7", {}, {CheckTypeFlashlight, CheckTypeGPS}},
    // Dead motor, burnt-out torch, dead Bluetooth, noisy barometer, weak GPS (no fix), deaf NFC
    // reader, a stuck gyroscope (no jump however hard the phone is twisted), a dead fingerprint
    // sensor, a dead volume-down button, a pixel stuck red that the person sees on the black
    // stage and a panel that senses no pressure (the person presses the circle, it never grows).
    // The rattling speaker and the weak bottom microphone still hear the one-tap's tones; the
    // front microphone hisses in the quiet room it hears before them, and fails on that;
    // the panel's dead corner lies away from the multi-touch circles, but the block in that
    // corner can never be wiped off (Touch Dead Zones); the worn battery and slow charger are
    // judged by the charge-rate test of the professional run; its coil works (laid on the pad, it
    // passes wireless charging). Its worn-out storage gives back empty files, which fails the
    // storage benchmark however fast the host is.
    {"iphone-8-worn",
     {CheckTypeVibrator, CheckTypeFlashlight, CheckTypeBluetooth, CheckTypeBarometer, CheckTypeGPS,
      CheckTypeGyroscope, CheckTypeTouchID, CheckTypeNFC, CheckTypeVolumeButton, CheckTypeDeadPixel,
      CheckTypeDeadZone, CheckType3DTouch, CheckTypeHDD, CheckTypeMicFront},
     {},
     {{CheckTypeMicFront,
       "The Front Microphone heard mostly its own noise in a quiet room, so its tones were not "
       "judged."},
      {CheckTypeGyroscope, "Time ran out before the gyroscope sensed 3 sharp twists: it sensed 0."},
      {CheckTypeVolumeButton, "Time ran out before volume down was pressed, after volume up."}}},
    // Dead earpiece, blocked rear microphone, dead barometer; a dead back wide camera fails its
    // camera and face tests and the flashlight check, which films through it and says so rather
    // than blaming the healthy torch.
    {"iphone-15-pro-aged",
     {CheckTypeReceiver, CheckTypeMicBack, CheckTypeBarometer, CheckTypeCameraBack,
      CheckTypeBackFace, CheckTypeFlashlight},
     {},
     {{CheckTypeCameraBack, kStayedBlack},
      {CheckTypeBackFace, "Time ran out before the rear camera saw a face."},
      {CheckTypeFlashlight, "The back camera could not watch the flashlight"},
      // The dead barometer gave no reading at all, not a few too few.
      {CheckTypeBarometer, "The barometer gave no reading within 5 seconds."}}},
    // A dead compass (no heading), a noisy accelerometer (its samples jump far beyond a hand's
    // tremor; the vibration check still sees the motor), a dead depth camera (no depth on the
    // face), a dead wireless charging coil, a dead front camera (its camera and face tests), a
    // dead side button (the screenshot pair stays silent) and a stuck proximity sensor. The weak
    // torch still changes the light the flashlight check sees (the professional test's levels
    // find it); the slow Wi-Fi keeps its link (only the speed test measures its pace); the
    // catalogue offers no ring/silent switch test for this model.
    {"iphone-15-pro-worn",
     {CheckTypeCompass, CheckTypeDirection, CheckTypeFaceID, CheckTypeWirelessCharge,
      CheckTypeCameraFront, CheckTypeFrontFace, CheckTypeSleepButton, CheckTypeApproach},
     {},
     {{CheckTypeCameraFront, kStayedBlack},
      {CheckTypeCompass, "The compass gave no heading."},
      {CheckTypeApproach, "Time ran out before the proximity sensor sensed a hand over it."},
      {CheckTypeSleepButton, "the side and volume up buttons, pressed together, took a screenshot"},
      {CheckTypeWirelessCharge, "Time ran out before the phone charged on the wireless charger"},
      {CheckTypeFrontFace, "Time ran out before the front camera saw a face."}}},
    // A depth camera with holes in its map, a dead depth scanner (no mesh), a frozen front camera
    // (its picture does not change, no face shows) and a dead telephoto camera. The short line
    // of dead pixels lies in the strip the panel no longer feels: the person sees it on the white
    // stage and marks it by tapping just beside it. That strip lies away from the multi-touch
    // circles, but over a whole row of dead-zone blocks, which never go however often the person
    // wipes them (Touch Dead Zones).
    {"iphone-15-pro-cracked",
     {CheckTypeDeadPixel, CheckTypeFaceID, CheckTypeLidar, CheckTypeCameraFront, CheckTypeFrontFace,
      CheckTypeCameraBackTelephoto, CheckTypeDeadZone},
     {},
     {{CheckTypeCameraFront, kDidNotChange},
      {CheckTypeCameraBackTelephoto, kStayedBlack},
      {CheckTypeFrontFace, "Time ran out before the front camera saw a face."},
      {CheckTypeLidar, "Time ran out before the depth scanner mapped enough of the room"}}},
    // A dead ultra-wide camera, a deaf NFC reader and a dead GPS receiver (no fix).
    {"iphone-15-pro-water-damaged",
     {CheckTypeCameraBackUltraWide, CheckTypeNFC, CheckTypeGPS},
     {},
     {{CheckTypeCameraBackUltraWide, kStayedBlack}}},
    // The jack does not sense the headset (so the earphone check, which needs it, fails too), the
    // home button does not click (the screenshot pair is top and home on this model), and the
    // charging port takes no power. Its microphones are the model's, and sound.
    {"ipod-touch-7-worn",
     {CheckTypeEarphone, CheckTypeEarphoneJack, CheckTypeHomeButton, CheckTypeSleepButton,
      CheckTypeConnector},
     {CheckTypeFlashlight, CheckTypeGPS},
     {{CheckTypeEarphoneJack, "Time ran out before the headphone jack sensed a plug going in."},
      {CheckTypeHomeButton, "Time ran out before the home button was pressed."},
      {CheckTypeSleepButton, "the top and home buttons, pressed together, took a screenshot"},
      {CheckTypeConnector, "Time ran out before the charging port sensed the cable going in"}}},
    // A dead charging port on a phone with a working coil: the person lays it on the wireless
    // charger, which passes Wireless Charging, and picks it up when that test ends; the cable the
    // Charging Port test then asks for brings no power. A barometer that has lost its
    // calibration reads a steady tenth of the air's pressure, which no air at the surface has.
    {"iphone-8",
     {CheckTypeConnector, CheckTypeBarometer},
     {},
     {{CheckTypeBarometer, "reads an air pressure found nowhere on the Earth's surface"}},
     R"({"connector": {"dead": true}, "barometer": {"gainDb": -20}})"},
    // A patch of the panel 30 pt across under the Yes of the run's alerts (the wireless charger's
    // and the NFC tag's questions): the person's first tap is not felt, and they tap again further
    // along the button. A barometer noisy by 1 kPa spreads its five readings too far.
    {"iphone-8",
     {CheckTypeBarometer},
     {},
     {{CheckTypeBarometer, "The air pressure readings vary too much."}},
     R"({"touch": {"zones": [[239, 371, 30, 30]]}, "barometer": {"noise": 1}})"},
    // A dead patch two blocks tall under the same Yes: the run goes on past its alerts, and the
    // blocks it covers are never wiped (Touch Dead Zones); the right multi-touch circle lies in it.
    {"iphone-8",
     {CheckTypeDeadZone, CheckTypeMultitouch},
     {},
     {{CheckTypeDeadZone, "parts of the screen do not respond to touch"}},
     R"({"touch": {"zones": [[210, 330, 62, 118]]}})"},
    // A dead default microphone (the tablet's rear one, the iPod's top one): the speaker check
    // listens through the other microphone and passes; only the dead one's own check fails.
    {"ipad-air-wifi",
     {CheckTypeMicBack},
     {CheckTypeGPS},
     {{CheckTypeMicBack, "Only 0 of the 4 test tones were heard"}},
     R"({"backMicrophone": {"dead": true}})"},
    {"ipod-touch-7",
     {CheckTypeMicTop},
     {CheckTypeFlashlight, CheckTypeGPS},
     {{CheckTypeMicTop, "Only 0 of the 4 test tones were heard"}},
     R"({"topMicrophone": {"dead": true}})"},
};

// The storage, memory and CPU benchmarks measure the host, which these tests share with others
// (and run sanitized): they must run and be scored, but on a healthy part their verdict is the
// host's speed. A faulted part fails them whatever the host's speed.
const std::set<CheckType> kHostMeasured = {CheckTypeHDD, CheckTypeMemory, CheckTypeCPU};

// The reasons a test gives when a permission it needs was refused.
const std::set<std::string> kNoPermissionReasons = {
    "No location permission. Allow location access in Settings.",
    "No microphone permission. Allow the microphone in Settings.",
    "No camera access. Allow the camera in Settings."};

struct ProfileRun {
    AppRun run;
    fs::path data, certificate, shot;
    std::unique_ptr<LoopbackServer> server;
};

class OneTapCommandTest : public kvtest::EnvironmentTest {
  protected:
    // Starts the profile's run on a loopback server of its own; the partner's home page answers.
    std::future<AppRun> start(const ProfileCase& c, ProfileRun& run,
                              const std::string& extra = "") {
        run.server = std::make_unique<LoopbackServer>();
        serveMaker(*run.server);
        run.server->route(
            "POST", "/partner/app/phone/price",
            LoopbackServer::Reply::with(
                200, "<html><body><h1>Trade in your phone</h1></body></html>", "text/html"));
        const fs::path folder = env.home() / c.profile;
        fs::create_directories(folder);
        run.data = folder / "data";
        run.certificate = folder / "certificate.png";
        run.shot = folder / "check.png";
        std::string device = c.profile;
        if (c.faults) {
            os::Value profile = os::parseJSON(*os::file::read(*os::Sandbox::shared().resourcePath(
                std::string("devices/") + c.profile + ".json")));
            const os::Value faults = os::parseJSON(c.faults);
            for (const auto& [part, fault] : faults.items()) profile["faults"][part] = fault;
            device = (folder / "worn.json").string();
            os::file::writeAtomically(device, profile.dump());
        }
        const fs::path config = folder / "config.json";
        os::file::writeAtomically(config, loopbackConfig(*run.server).dump());
        const std::string arguments = os::format(
            "--one-tap --device '%@' --data '%@' --config '%@' --lang en --certificate '%@' "
            "--screenshot '%@' %@",
            device, run.data.string(), config.string(), run.certificate.string(), run.shot.string(),
            extra);
        return std::async(std::launch::async, [arguments] { return runApp(arguments, true); });
    }
};

// The certificate from the run's database, laid out here to find each icon; the PNG the app
// wrote must show, at each icon's centre, the result that the table gives.
void expectCertificateShows(const ProfileRun& run, const ProfileCase& c,
                            const std::map<CheckType, TableRow>& rows) {
    const gfx::Image image = gfx::Image::fromFile(run.certificate);
    ASSERT_FALSE(image.isNull());
    os::Sandbox::shared().setHome(run.data);
    hw::Device::current().loadProfile(
        os::parseJSON(*os::file::read(
            *os::Sandbox::shared().resourcePath(std::string("devices/") + c.profile + ".json"))),
        c.profile);
    os::Locale::current().setPreferredLanguages({"en"});
    CustomSetting::initializeDatabase();
    auto content = CertificateTemplateView::create();
    ASSERT_TRUE(content);
    EXPECT_EQ(image.pixelWidth(), static_cast<int>(content->frame().width()));
    EXPECT_EQ(image.pixelHeight(), static_cast<int>(content->frame().height()));
    const auto centreColour = [](CheckScore score) {
        const gfx::Image icon = CustomImageMaker::imageWithCheckScore(score);
        return icon.pixel(icon.pixelWidth() / 2, icon.pixelHeight() / 2);
    };
    const gfx::Color passed = centreColour(CheckScorePassed);
    const gfx::Color failed = centreColour(CheckScoreFailed);
    ASSERT_NE(passed, failed);
    auto panel = content->generalPanel();
    ASSERT_TRUE(panel);
    int shown = 0;
    for (const auto& [id, row] : rows) {
        if (row.outcome != "passed" && row.outcome != "failed") continue;
        std::shared_ptr<ui::View> icon;
        for (const auto& view : panel->subviews())
            if (view->accessibilityIdentifier() == os::format("item%d.icon", id)) icon = view;
        ASSERT_TRUE(icon) << id;
        const gfx::Point centre = icon->convertPoint(icon->bounds().center(), content.get());
        const gfx::Color drawn =
            image.pixel(static_cast<int>(centre.x), static_cast<int>(centre.y));
        EXPECT_EQ(drawn, row.outcome == "passed" ? passed : failed) << "test " << id;
        ++shown;
    }
    EXPECT_GT(shown, 5);
}

// One profile's run: its table against the expectations, the score lists the app posted, the
// screenshot and the certificate.
void expectRunShows(const ProfileCase& c, const ProfileRun& run) {
    ASSERT_EQ(run.run.status, 0) << run.run.output;
    const auto rows = tableRows(run.run.output);
    ASSERT_GT(rows.size(), 10u) << run.run.output;
    std::set<std::string> passedIds, failedIds;
    for (const auto& [id, row] : rows) {
        SCOPED_TRACE(id);
        if (row.outcome == "not built") {
            EXPECT_EQ(row.score, "-") << "a test not built is never scored";
            EXPECT_FALSE(c.failing.count(id)) << "expected to fail, but it is not built";
            continue;
        }
        if (c.absent.count(id)) {
            EXPECT_EQ(row.outcome, "skipped") << run.run.output;
            EXPECT_EQ(row.score, "-1");
            EXPECT_TRUE(contains(row.reason, "This device has no")) << row.reason;
            continue;
        }
        if (kHostMeasured.count(id) && !c.failing.count(id)) {
            // Scored, whichever way the host's speed decides.
            EXPECT_TRUE(row.outcome == "passed" || row.outcome == "failed") << row.outcome;
        } else {
            const bool fails = c.failing.count(id) > 0;
            EXPECT_EQ(row.outcome, fails ? "failed" : "passed") << run.run.output;
        }
        EXPECT_EQ(row.score, row.outcome == "passed" ? "100" : "0");
        (row.outcome == "passed" ? passedIds : failedIds).insert(std::to_string(id));
    }
    // Every failed row says why, in words of its own test: what was missing, never only that
    // time ran out.
    for (const auto& [id, row] : rows) {
        if (row.outcome != "failed") continue;
        EXPECT_FALSE(row.reason.empty()) << "test " << id;
        for (const char* bare :
             {"the check found a fault", "time ran out before the test saw the part work",
              "Please try this test again"})
            EXPECT_NE(row.reason, bare) << "test " << id;
    }
    for (const auto& [id, reason] : c.reasons) {
        ASSERT_TRUE(rows.count(id)) << "test " << id;
        EXPECT_TRUE(contains(rows.at(id).reason, reason))
            << "test " << id << ": " << rows.at(id).reason;
    }
    for (CheckType id : c.failing) EXPECT_TRUE(rows.count(id)) << "test " << id << " ran";
    for (CheckType id : c.absent) EXPECT_TRUE(rows.count(id)) << "test " << id << " ran";
    // The user allows every prompt, whenever the app asks: no test lacks a permission.
    for (const auto& [id, row] : rows)
        EXPECT_FALSE(kNoPermissionReasons.count(row.reason)) << "test " << id << ": " << row.reason;
    EXPECT_TRUE(contains(run.run.output, "plugged in the headphones, as asked"));
    // Laid on the wireless charger, the phone is picked up again when that test ends.
    EXPECT_EQ(contains(run.run.output, "laid the phone on the wireless charger, as asked"),
              contains(run.run.output, "took the phone off the wireless charger after the test"))
        << run.run.output;

    // The app reported the scores with its home page's request.
    std::vector<LoopbackServer::Request> posts;
    for (const auto& request : run.server->requests())
        if (request.path == "/partner/app/phone/price") posts.push_back(request);
    ASSERT_FALSE(posts.empty()) << "the home page posted no scores";
    const os::Value body = os::parseJSON(posts.back().body);
    std::set<std::string> postedPass, postedFailed;
    for (const auto& id : body["pass"]) postedPass.insert(id.get<std::string>());
    for (const auto& id : body["exams"]) postedFailed.insert(id.get<std::string>());
    // A camera's face detection is posted within the camera's own score: it passes only when
    // both passed.
    const std::map<std::string, std::string> postedAs = {{"2015", "15"}, {"2016", "16"}};
    const auto posted = [&postedAs](const std::string& id) {
        auto it = postedAs.find(id);
        return it == postedAs.end() ? id : it->second;
    };
    for (const auto& id : failedIds) EXPECT_TRUE(postedFailed.count(posted(id))) << "failed " << id;
    for (const auto& id : passedIds) {
        const std::string as = posted(id);
        bool pairFailed = failedIds.count(as) > 0;
        for (const auto& [face, camera] : postedAs)
            if (camera == as && failedIds.count(face)) pairFailed = true;
        EXPECT_TRUE(pairFailed ? postedFailed.count(as) : postedPass.count(as)) << "passed " << id;
    }

    // The screenshot ends on the check tab, and the certificate shows the scores.
    EXPECT_FALSE(gfx::Image::fromFile(run.shot).isNull());
    expectCertificateShows(run, c, rows);
}

// Every profile that ships has its line in the table above.
TEST_F(OneTapCommandTest, EveryShippedProfileHasItsExpectations) {
    std::set<std::string> shipped;
    for (const auto& entry :
         fs::directory_iterator(os::Sandbox::shared().resourceDir() / "devices"))
        if (entry.path().extension() == ".json") shipped.insert(entry.path().stem().string());
    std::set<std::string> covered;
    for (const auto& c : kProfiles)
        if (!c.faults) covered.insert(c.profile);
    EXPECT_EQ(shipped, covered);
}

// One profile's whole run; each profile is a test suite of its own (so ctest runs them side by
// side, each its own process).
class OneTapProfileTest : public OneTapCommandTest,
                          public testing::WithParamInterface<ProfileCase> {};

TEST_P(OneTapProfileTest, ScoresWhatItsFaultsTouch) {
    const ProfileCase& c = GetParam();
    ProfileRun run;
    run.run = start(c, run).get();
    expectRunShows(c, run);
    if (std::string(c.profile) == "iphone-8-worn") {
        // The worn flash fails the storage row for what it is, not for a speed.
        const auto rows = tableRows(run.run.output);
        ASSERT_TRUE(rows.count(CheckTypeHDD));
        EXPECT_EQ(rows.at(CheckTypeHDD).reason,
                  "The storage did not give back all of the files written to it.");
        // A certificate and a screenshot to look at.
        fs::copy_file(run.certificate, kvtest::Environment::outputDir() / "onetap-certificate.png",
                      fs::copy_options::overwrite_existing);
        fs::copy_file(run.shot, kvtest::Environment::outputDir() / "onetap-check-tab.png",
                      fs::copy_options::overwrite_existing);
    }
}

void PrintTo(const ProfileCase& c, std::ostream* os) {
    *os << c.profile;
}

std::string profileName(const testing::TestParamInfo<ProfileCase>& info) {
    std::string name = info.param.profile;
    std::replace(name.begin(), name.end(), '-', '_');
    if (info.param.faults) name += "_worn_further";
    return name;
}

#define KV_ONE_TAP_PROFILE(suite, index)                                                  \
    INSTANTIATE_TEST_SUITE_P(suite, OneTapProfileTest, testing::Values(kProfiles[index]), \
                             profileName)
KV_ONE_TAP_PROFILE(Iphone8, 0);
KV_ONE_TAP_PROFILE(Iphone15Pro, 1);
KV_ONE_TAP_PROFILE(IpadAirWifi, 2);
KV_ONE_TAP_PROFILE(IpodTouch7, 3);
KV_ONE_TAP_PROFILE(Iphone8Worn, 4);
KV_ONE_TAP_PROFILE(Iphone15ProAged, 5);
KV_ONE_TAP_PROFILE(Iphone15ProWorn, 6);
KV_ONE_TAP_PROFILE(Iphone15ProCracked, 7);
KV_ONE_TAP_PROFILE(Iphone15ProWaterDamaged, 8);
KV_ONE_TAP_PROFILE(IpodTouch7Worn, 9);
KV_ONE_TAP_PROFILE(Iphone8DeadPortMiscalibratedBarometer, 10);
KV_ONE_TAP_PROFILE(Iphone8SmallPatchNoisyBarometer, 11);
KV_ONE_TAP_PROFILE(Iphone8PatchUnderAlert, 12);
KV_ONE_TAP_PROFILE(IpadAirWifiDeadRearMic, 13);
KV_ONE_TAP_PROFILE(IpodTouch7DeadTopMic, 14);
#undef KV_ONE_TAP_PROFILE

// A run started with `mode` on the shipped `profile` whose touch panel has the fault `touch`, in
// `folder` (its profile and data folder); the run goes on beside the others. `faults` adds the
// faults of other parts.
// With `agreedFirst` the terms were agreed on the folder in an earlier run, with the panel whole.
std::future<AppRun> startWithTouchFault(const fs::path& folder, const std::string& profile,
                                        const os::Value& touch, const std::string& mode,
                                        const os::Value& faults = os::Value::object(),
                                        bool agreedFirst = false) {
    fs::create_directories(folder);
    os::Value device = os::parseJSON(
        *os::file::read(*os::Sandbox::shared().resourcePath("devices/" + profile + ".json")));
    for (const auto& [part, fault] : faults.items()) device["faults"][part] = fault;
    std::string before;
    if (agreedFirst) {
        const fs::path whole = folder / "whole.json";
        os::file::writeAtomically(whole, device.dump());
        before = os::format("--tab check --device '%@' --data '%@' --lang en", whole.string(),
                            (folder / "data").string());
    }
    device["faults"]["touch"] = touch;
    const fs::path file = folder / "worn.json";
    os::file::writeAtomically(file, device.dump());
    const std::string arguments = os::format("%@ --device '%@' --data '%@' --lang en", mode,
                                             file.string(), (folder / "data").string());
    return std::async(std::launch::async, [arguments, before] {
        if (!before.empty()) runApp(before);
        return runApp(arguments, true);
    });
}

// Whether a list's tile is drawn round `frame` (points) in `shot`, a picture of a screen `width`
// points wide: the blue ring of its circle runs just inside the frame's top and sides and the
// foot of the circle they make, with nothing blue just outside it (a tile drawn a few points
// off, or none, has its ring or its picture elsewhere).
bool tileDrawnAt(const gfx::Image& shot, double width, const gfx::Rect& frame) {
    const double scale = shot.pixelWidth() / width;
    const auto blueAt = [&](double x, double y) {
        const int px = static_cast<int>(x * scale), py = static_cast<int>(y * scale);
        if (px < 0 || py < 0 || px >= shot.pixelWidth() || py >= shot.pixelHeight()) return false;
        const gfx::Color c = shot.pixel(px, py);
        return c.b > 0.55 && c.r < 0.35 && c.g < 0.6;
    };
    const double across = frame.width(), middle = frame.minY() + across / 2;
    struct Edge {
        double x, y, outX, outY;  // a point of the frame, and which way is out of the circle
    };
    const Edge edges[] = {{frame.midX(), frame.minY(), 0, -1},
                          {frame.minX(), middle, -1, 0},
                          {frame.maxX(), middle, 1, 0},
                          {frame.midX(), frame.minY() + across, 0, 1}};
    for (const Edge& e : edges) {
        bool ring = false, outside = false;
        for (double t = -5; t <= 1; t += 0.5)
            ring = ring || blueAt(e.x + e.outX * t, e.y + e.outY * t);
        for (const double t : {4.0, 5.0, 6.0})
            outside = outside || blueAt(e.x + e.outX * t, e.y + e.outY * t);
        if (!ring || outside) return false;
    }
    return true;
}

// A touch panel that feels nothing anywhere: the person taps the terms, the tab and the start
// button in vain. On every base model the run cannot be operated: the journal and standard error
// say that the screen did not respond to touch, the status says so, and no test is scored. Single
// tests opened from the list end the same way.
TEST_F(OneTapCommandTest, ADeadTouchPanelCannotBeOperated) {
    struct Case {
        const char* profile;
        const char* mode;
    };
    const Case cases[] = {{"iphone-8", "--one-tap"},
                          {"iphone-15-pro", "--one-tap"},
                          {"ipad-air-wifi", "--one-tap"},
                          {"ipod-touch-7", "--one-tap"},
                          {"iphone-8", "--test Speaker,Vibration"},
                          {"ipad-air-wifi", "--test 4"}};
    std::vector<std::future<AppRun>> runs;
    for (const Case& c : cases)
        runs.push_back(startWithTouchFault(
            env.home() / (std::string("dead-panel-") + c.profile + (c.mode[2] == 'o' ? "" : "-t")),
            c.profile, {{"dead", true}}, c.mode));
    for (size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(std::string(cases[i].profile) + " " + cases[i].mode);
        const AppRun run = runs[i].get();
        EXPECT_TRUE(WIFEXITED(run.status)) << run.output;
        EXPECT_EQ(WEXITSTATUS(run.status), 16) << run.output;
        EXPECT_TRUE(
            contains(run.output, "the screen did not respond to touch, wherever it was tapped"))
            << run.output;
        EXPECT_TRUE(
            contains(run.output, "could not be operated: the screen did not respond to touch"))
            << run.output;
        const bool oneTap = std::string(cases[i].mode) == "--one-tap";
        const auto rows = tableRows(run.output, oneTap ? "One-tap run:" : "Single test");
        ASSERT_FALSE(rows.empty()) << run.output;
        for (const auto& [id, row] : rows)
            EXPECT_TRUE(row.outcome == "not run" || row.outcome == "not available")
                << "test " << id << " " << row.outcome;
    }
}

// A strip of the panel that feels nothing over a control the run needs, on each base model: the
// terms' Agree, the start button, the Test List bar, a test's own START. The person taps it all
// along and says which control did not respond and where it lies; the run ends with the panel's
// status and no later step is tried or claimed. Some taps were felt, so nobody says the screen
// felt nothing "wherever it was tapped". A tile in a list is scrolled out from under the strip,
// and the run goes on. A tap counts once the screen shows it (the switch marks its part, a
// tile's screen comes), and a list is seen whole only once it has been moved to its ends. A run
// already going stops at the control, failing no part for it, and keeps what its tests measured;
// a run that is complete before a later step's control did not respond ends with its own status.
// A failure page whose Close does not respond leaves its test unscored, its row saying what the
// test found; every row agrees with the score stored. The member gate's fields and button are
// controls the run needs.
struct DeadStripCase {
    const char* name;
    const char* profile;
    const char* mode;
    const char* zones;    // the touch panel's dead zones (JSON)
    const char* control;  // the control named as not responding; none: the run goes on
    const char* said;     // a line the journal says
    // The run meets a loopback partner: its member gate takes the account the person signs
    // in with, its trade-in page offers the kiosk.
    bool partner = false;
    const char* faults = "{}";  // other parts' faults (JSON)
    // A test that fails for what it measured: the only failed row.
    CheckType measured = -1;
    // The run was going when the control did not respond: the tests it ended keep their
    // scores and none fails for the control.
    bool runGoing = false;
    int status = 16;    // with a control
    bool list = false;  // the control is a list that no drag moved
    // The control is a colour filling the screen that two fingers tapped together did not
    // take on to the next one.
    bool twoFingers = false;
    // The strips cross the screen: a test of the touch panel the run ended before may fail
    // for what it measured under them.
    bool acrossTheScreen = false;
    // A line the journal never says: a drag's tap named by a test whose screen did not come.
    const char* unsaid = nullptr;
    // The terms were agreed on the folder before, while the whole panel felt.
    bool agreedFirst = false;
    // The run keeps its pictures: the last step's shows the tile its line names, where it
    // says it lies.
    bool pictured = false;
    // The test the person was held up in: its row reads not run and says where they stopped.
    CheckType stoppedIn = -1;
};

// A row, as a failure names it.
void PrintTo(const DeadStripCase& c, std::ostream* out) {
    *out << c.name;
}

// The rows, each a run of its own.
std::vector<DeadStripCase> deadStripCases() {
    // Each of the display test's five colours was looked at and found sound.
    const char* const kDisplayLookedFine = "saw nothing wrong on the colour and went on (\u00d75)";
    const DeadStripCase cases[] = {
        {"sign-in-email", "iphone-8", "--test 518", "[[20, 185, 335, 44]]", "E-mail", "", true},
        {"sign-in-email-patch", "iphone-8", "--test 518", "[[167.5, 197, 40, 20]]", nullptr,
         "tapped again, further along: the first tap was not felt", true},
        {"sign-in-password", "iphone-8", "--test 518", "[[20, 240, 335, 44]]", "Password", "",
         true},
        {"sign-in-button", "iphone-8", "--test 518", "[[20, 330, 335, 46]]", "Sign In", "", true},
        // A failure is stored once its page is closed: one that cannot be closed is stored as
        // nothing, and its row says what the test found. A part that passes needs no Close.
        {"failure-close", "iphone-8", "--test 4,7", "[[85, 537, 205, 50]]", "Close",
         "the failure it showed (\"Too few of the test tones were heard", false,
         R"({"speaker": {"dead": true}})"},
        {"failure-close-healthy", "iphone-8", "--test 4,7", "[[85, 537, 205, 50]]", nullptr,
         "saw the test \"Accelerometer\" end"},
        {"camera-yes", "iphone-8", "--one-tap", "[[116, 575, 42, 42]]", "Yes", "", false, "{}", -1,
         true},
        {"trade-in-after-run", "iphone-8", "--one-tap", "[[0, 580, 96, 87]]", "Trade-In",
         "saw the run end", false, "{}", CheckTypeDeadZone, true, 17},
        {"dead-pixels-finger", "iphone-8", "--test \"Dead Pixels\"", "[[181, 327, 14, 14]]",
         nullptr, ""},
        {"dead-pixels-finger-15", "iphone-15-pro", "--test 0", "[[190, 420, 14, 14]]", nullptr, ""},
        {"dead-pixels-finger-ipad", "ipad-air-wifi", "--test 0", "[[404, 583, 14, 14]]", nullptr,
         ""},
        {"dead-pixels-finger-ipod", "ipod-touch-7", "--test 0", "[[154, 277, 14, 14]]", nullptr,
         ""},
        // The same under a finger of the display test's two-finger tap; on a display with a dead
        // pixel where the felt finger lands, the paint it wiped is put back and the test fails.
        {"display-finger", "iphone-8", "--test \"Screen Display\"", "[[181, 327, 14, 14]]", nullptr,
         kDisplayLookedFine, true},
        {"display-finger-15", "iphone-15-pro", "--test 89", "[[190, 420, 14, 14]]", nullptr,
         kDisplayLookedFine, true},
        {"display-finger-ipad", "ipad-air-wifi", "--test 89", "[[404, 583, 14, 14]]", nullptr,
         kDisplayLookedFine, true},
        {"display-finger-ipod", "ipod-touch-7", "--test 89", "[[154, 277, 14, 14]]", nullptr,
         kDisplayLookedFine, true},
        // A crack under one finger from top to bottom: both fingers go across it.
        {"display-finger-crack", "iphone-8", "--test 89", "[[181, 0, 14, 667]]", nullptr,
         kDisplayLookedFine, true},
        // Cracks under one finger at both places tried first: further across the screen. Under
        // one finger wherever across it the two are put: the person stops at the colour, each
        // mark taken back, and the test is not run.
        {"dead-pixels-cracks", "iphone-8", "--test 0", "[[181, 0, 14, 667], [88, 0, 14, 667]]",
         nullptr, ""},
        {"dead-pixels-cracks-ipad", "ipad-air-wifi", "--test 0",
         "[[404, 0, 14, 1180], [199, 0, 14, 1180]]", nullptr, ""},
        {"display-cracks", "iphone-8", "--test 89", "[[181, 0, 14, 667], [88, 0, 14, 667]]",
         nullptr, kDisplayLookedFine, true},
        {"display-cracks-ipad", "ipad-air-wifi", "--test 89",
         "[[404, 0, 14, 1180], [199, 0, 14, 1180]]", nullptr, kDisplayLookedFine, true},
        {"dead-pixels-cracks-everywhere", "iphone-8", "--test 0",
         "[[181, 0, 14, 667], [88, 0, 14, 667], [275, 0, 14, 667], [31, 0, 14, 667], [312, 0, "
         "14, 667]]",
         "the colour filling the screen", "saw nothing wrong on the colour (\u00d72)\n", false,
         "{}", -1, false, 16, false, true},
        {"display-cracks-everywhere", "iphone-8", "--test 89",
         "[[181, 0, 14, 667], [88, 0, 14, 667], [275, 0, 14, 667], [31, 0, 14, 667], [312, 0, "
         "14, 667]]",
         "the colour filling the screen", "saw nothing wrong on the colour\n", true, "{}", -1,
         false, 16, false, true},
        // A run stopped at the colour: the window is taken down after the report, its screens
        // leaving it while the app's shared objects still live (no abort at exit).
        {"dead-pixels-cracks-one-tap", "iphone-8", "--one-tap",
         "[[181, 0, 14, 667], [88, 0, 14, 667], [275, 0, 14, 667], [31, 0, 14, 667], [312, 0, "
         "14, 667]]",
         "the colour filling the screen", "", false, "{}", -1, true, 16, false, true, true},
        {"dead-pixels-cracks-one-tap-ipad", "ipad-air-wifi", "--one-tap",
         "[[403, 0, 14, 1180], [198, 0, 14, 1180], [608, 0, 14, 1180], [86, 0, 14, 1180], [701, "
         "0, 14, 1180]]",
         "the colour filling the screen", "", false, "{}", -1, true, 16, false, true, true},
        {"dead-pixels-cracks-one-tap-ipod", "ipod-touch-7", "--one-tap",
         "[[152, 0, 16, 568], [72, 0, 16, 568], [232, 0, 16, 568], [24, 0, 16, 568], [264, 0, "
         "16, 568]]",
         "the colour filling the screen", "", false, "{}", -1, true, 16, false, true, true},
        {"dead-pixels-cracks-recycle", "iphone-8", "--recycle",
         "[[181, 0, 14, 667], [88, 0, 14, 667], [275, 0, 14, 667], [31, 0, 14, 667], [312, 0, "
         "14, 667]]",
         "the colour filling the screen", "", true, "{}", -1, true, 16, false, true, true},
        // The professional run held up by its Mobile Data page's Complete names it, not the
        // clock.
        {"complete-professional", "iphone-8", "--professional", "[[203, 529, 110, 45]]", "Complete",
         "", true, "{}", -1, true},
        {"complete-professional-15", "iphone-15-pro", "--professional", "[[212, 704, 110, 45]]",
         "Complete", "", true, "{}", -1, true},
        {"complete-professional-ipad", "ipad-air-wifi", "--professional", "[[425, 1016, 110, 45]]",
         "Complete", "", true, "{}", -1, true},
        {"display-finger-faulted", "iphone-8", "--test 89", "[[181, 327, 14, 14]]", nullptr,
         "Faults were marked on the screen on these colours: White, Grey, Red, Green.", true,
         R"({"display": {"pixels": [[414, 667], [415, 667]]}})", CheckTypeScreenDisplay},
        {"kiosk-link", "iphone-8", "--recycle", "[[0, 40, 375, 30]]",
         "Recycle this phone at a kiosk", "", true},
        {"agree-ipod", "ipod-touch-7", "--test 4", "[[0, 420, 320, 66]]", "Agree", ""},
        {"agree-iphone-8", "iphone-8", "--one-tap", "[[0, 484, 375, 45]]", "Agree", ""},
        {"agree-iphone-15-pro", "iphone-15-pro", "--test 4", "[[0, 577, 393, 45]]", "Agree", ""},
        {"agree-ipad", "ipad-air-wifi", "--one-tap", "[[0, 741, 820, 45]]", "Agree", ""},
        {"start", "iphone-8", "--one-tap", "[[131, 135.5, 105.5, 105]]", "\u25b6 (start)", ""},
        {"list-bar", "ipad-air-wifi", "--test 4", "[[0, 1020, 820, 66]]", "Test List", ""},
        {"test-start", "ipad-air-wifi", "--test 4,1", "[[100, 990, 620, 140]]", "Start",
         "opened the test \"Speaker\""},
        {"tile", "ipad-air-wifi", "--test Multi-Touch,Accelerometer", "[[0, 760, 820, 262]]",
         nullptr,
         "\"Accelerometer\" did not respond where it lay: scrolled the list to move it and tapped "
         "it there"},
        // The part of the page switch the person wants is the control: a retry never lands on
        // the other part.
        {"switch-iphone-8", "iphone-8", "--professional", "[[188, 64, 187, 39]]", "Professional",
         ""},
        {"switch-iphone-15-pro", "iphone-15-pro", "--professional", "[[197, 103, 196, 53]]",
         "Professional", ""},
        {"switch-ipad", "ipad-air-wifi", "--professional", "[[411, 68, 409, 77]]", "Professional",
         ""},
        {"switch-ipod", "ipod-touch-7", "--professional", "[[161, 64, 159, 32]]", "Professional",
         ""},
        // A hairline crack down the list: it is dragged elsewhere across it, and the test found.
        {"list-hairline", "iphone-8", "--test 10,1", "[[181, 0, 12, 667]]", nullptr,
         "opened the test \"Compass\""},
        {"list-hairline-iphone-15-pro", "iphone-15-pro", "--test 4,38,2,10", "[[190, 0, 12, 852]]",
         nullptr, "opened the test \"Compass\""},
        // Dead wherever a drag across the list would start or go: it never moves, so nobody says
        // the list has no such test.
        {"list-unmoved", "iphone-8", "--test 10",
         "[[69, 100, 12, 500], [181, 100, 12, 500], [294, 100, 12, 500]]", "the list of tests", "",
         false, "{}", -1, false, 16, true},
        // A band across the list's middle, where a drag first goes: it is dragged above the band
        // (and below it), where the list feels, and the test found.
        {.name = "list-band-ipod",
         .profile = "ipod-touch-7",
         .mode = "--test 2015",
         .zones = "[[0, 209, 320, 193]]",
         .control = nullptr,
         .said = "opened the test \"Front Camera Face Detection\""},
        {.name = "list-band-iphone-15-pro",
         .profile = "iphone-15-pro",
         .mode = "--test 2016",
         .zones = "[[0, 350, 393, 270]]",
         .control = nullptr,
         .said = "opened the test \"Rear Camera Face Detection\"",
         .agreedFirst = true},
        // A status tile is opened only when its screen comes; its caption alone dead: elsewhere.
        {"tile-battery", "iphone-8", "--tab status --open Battery", "[[26, 84, 146, 146]]",
         "Battery", ""},
        {"tile-battery-ipod", "ipod-touch-7", "--tab status --open Battery", "[[0, 60, 154, 200]]",
         "Battery", ""},
        {"tile-battery-ipad", "ipad-air-wifi", "--tab status --open Battery", "[[0, 60, 412, 400]]",
         "Battery", ""},
        {"tile-caption", "iphone-8", "--tab status --open Battery", "[[70, 184, 60, 20]]", nullptr,
         "opened the \"Battery\" tile"},
        // Only the first control dead: the rest of the screen feels, so the control is named.
        {"terms-box", "iphone-8", "--one-tap", "[[77, 436, 222, 44]]",
         "I have read and agree to the terms of use and the privacy policy.", ""},
        // Two thin strips through Agree's middle, ends and edges: more of it is tried.
        {"agree-strips", "iphone-8", "--test 4", "[[90, 503, 196, 7], [184, 489, 8, 35]]", nullptr,
         "agreed to the terms of use"},
        // The kiosk's run stops at a control it needs, and its journal with it: nothing is said
        // of links or checks after it. A link whose middle alone is dead is tapped further along.
        {"recycle-agree", "iphone-8", "--recycle", "[[78, 489, 220, 35]]", "Agree", "", true},
        {"recycle-kiosk-ok", "iphone-8", "--recycle", "[[188, 365, 135, 44], [110, 40, 30, 30]]",
         "OK", "tapped the link \"Recycle this phone at a kiosk\"", true},
        // The pressure circle whose centre alone is dead is pressed further out on it.
        {"pressure-centre", "iphone-8", "--test 35", "[[181, 327, 14, 14]]", nullptr,
         "pressed again further out on the circle"},
        {"pressure-pro-strip", "iphone-8", "--test 535", "[[0, 327, 375, 14]]", nullptr,
         "pressed again further out on the circle", true},
        // A drag felt only where the finger came down is a tap: what it opened is said and
        // closed, and a list that no drag moved is no list without the test.
        {"list-drag-tapped", "ipod-touch-7", "--test 16", "[[0, 0, 320, 380]]", "\u2715 (close)",
         "dragged the list, but only a tap was felt, which opened"},
        // The same where the test's Close still feels: each test a drag opened is closed again,
        // and the list that no drag moved is named. What feels above the bar, 10 points, is too
        // short for any drag to move the list: it follows a finger once it has moved 10 points
        // where it is felt.
        {"list-drag-tapped-closed", "ipod-touch-7", "--test 16", "[[0, 70, 320, 343]]",
         "the list of tests", "which the drag had opened", false, "{}", -1, false, 16, true},
        // The tile is carried up out of a wide strip by a drag on the live list above it.
        {"tile-rescue", "iphone-8", "--test 31", "[[0, 290, 375, 140]]", nullptr,
         "\"Earpiece\" did not respond where it lay: scrolled the list to move it and tapped it "
         "there"},
        // A rescue drag felt only where it came down opened a test ("Charging Port"), which is
        // closed: the tile is still the control that did not respond, named where it was first
        // tapped all over.
        {"tile-rescue-tapped", "iphone-8", "--test Multi-Touch", "[[0, 70, 375, 400]]",
         "Multi-Touch",
         "\"Multi-Touch\" did not respond to touch wherever on it it was tapped; it lies at x 30 "
         "to 123, y 137 to 278"},
        // What a drag's tap opened is dealt with as it shows: a test under its alert, whose
        // buttons lie where nothing is felt, is named there (the drags first tried are not felt at
        // all); another test, or the one-tap page, is taken away and the tile carried out. The
        // list holds the test, so it is never said not to.
        {"drag-opened-alert", "iphone-8", "--test 7", "[[0, 100, 375, 350], [0, 450, 260, 30]]",
         "Skip", "which opened \"Wireless Charging\""},
        {"drag-opened-ipod", "ipod-touch-7", "--test 16", "[[96, 131, 128, 250]]", nullptr,
         "closed \"Top Microphone\", which the drag had opened"},
        {"drag-opened-iphone-8", "iphone-8", "--test 16,38", "[[112, 150, 150, 300]]", nullptr,
         "\"Charging Port\" did not respond where it lay: scrolled the list to move it and "
         "tapped it there"},
        // Only the list's foot feels: each drag moves it a little, and the person keeps on.
        {"list-foot-live", "iphone-8", "--test 7", "[[0, 100, 375, 337]]", nullptr,
         "opened the test \"Accelerometer\""},
        {"list-foot-live-ipod", "ipod-touch-7", "--test 7", "[[0, 100, 320, 264]]", nullptr,
         "opened the test \"Accelerometer\""},
        // Only a strip at the foot, shorter than any band, feels: short drags there move it.
        {"list-foot-strip-ipod", "ipod-touch-7", "--test 15", "[[0, 115, 320, 262]]", nullptr,
         "opened the test \"Front Camera\""},
        // A band taller than the tile: the rescue drag starts clear of the band, not only of the
        // tile.
        {"tall-band", "iphone-8", "--test 2016,38", "[[0, 42, 375, 250]]", nullptr,
         "\"Charging Port\" did not respond where it lay: scrolled the list to move it and "
         "tapped it there",
         true},
        {"tall-band-ipod", "ipod-touch-7", "--test 2016,38", "[[0, 170, 320, 168]]", nullptr,
         "\"Charging Port\" did not respond where it lay: scrolled the list to move it and "
         "tapped it there",
         true},
        {"tall-band-iphone-15-pro", "iphone-15-pro", "--test 16,38", "[[118, 200, 157, 380]]",
         nullptr,
         "\"Charging Port\" did not respond where it lay: scrolled the list to move it and "
         "tapped it there"},
        // A band over the middle column and both its neighbours: the tile is carried from the
        // live side, up where the band ends; a drag felt as a tap on the way names what came, not
        // the tile the finger came down on.
        {.name = "tile-band-both-columns-ipod",
         .profile = "ipod-touch-7",
         .mode = "--test 29,38",
         .zones = "[[113, 144, 199, 293]]",
         .control = nullptr,
         .said = "\"Volume Buttons\" did not respond where it lay: scrolled the list to move it "
                 "and tapped it there",
         .unsaid = "which opened \"Accelerometer\""},
        // A band over the middle column: the tile is carried up from a live side column, not
        // down and out of sight.
        {.name = "tile-band-middle-column-ipod",
         .profile = "ipod-touch-7",
         .mode = "--test 2016,38",
         .zones = "[[96, 187, 128, 250]]",
         .control = nullptr,
         .said = "\"Rear Camera Face Detection\" did not respond where it lay: scrolled the list "
                 "to move it and tapped it there"},
        // The list feels only in a short strip above the One-Tap bar: the tile, left at the
        // list's head by the test before, is carried down to it in strokes that fit the strip.
        {.name = "tile-foot-strip",
         .profile = "iphone-8",
         .mode = "--test 24,11",
         .zones = "[[0, 107, 375, 329]]",
         .control = nullptr,
         .said = "\"Storage\" did not respond where it lay: scrolled the list to move it and "
                 "tapped it there",
         .agreedFirst = true},
        // Only the foot of the tile's column feels, from the bar over the list's head down: the
        // tile is carried no further than keeps its name on show, above the bar at its foot.
        {.name = "tile-column-foot-ipod",
         .profile = "ipod-touch-7",
         .mode = "--test 12",
         .zones = "[[207, 100, 96, 277]]",
         .control = nullptr,
         .said = "\"Memory\" did not respond where it lay: scrolled the list to move it and "
                 "tapped it there"},
        // A band the tile cannot leave: the drags that tried carried the list elsewhere, and the
        // stop is pictured as the tile was tapped all over, where its line says it lies.
        {.name = "tile-stop-pictured",
         .profile = "iphone-8",
         .mode = "--test 27,5,2015",
         .zones = "[[235, 94, 124, 497]]",
         .control = "Home Button",
         .said = "",
         .pictured = true},
        {.name = "tile-stop-pictured-ipad",
         .profile = "ipad-air-wifi",
         .mode = "--test 38",
         .zones = "[[259, 154, 443, 436]]",
         .control = "Charging Port",
         .said = "",
         .pictured = true},
        // Held up at the notice that the model has no GPS: the test ended nothing, so its row
        // says where the person stopped, not that the part is missing.
        {.name = "gps-notice-ipod",
         .profile = "ipod-touch-7",
         .mode = "--test 19,8",
         .zones = "[[0, 197, 320, 191]]",
         .control = "Got it",
         .said = "",
         .partner = true,
         .agreedFirst = true,
         .stoppedIn = CheckTypeGPS},
        {.name = "gps-notice-ipad",
         .profile = "ipad-air-wifi",
         .mode = "--test 8,19",
         .zones = "[[0, 135, 820, 868]]",
         .control = "Got it",
         .said = "",
         .partner = true,
         .runGoing = true,
         .agreedFirst = true,
         .stoppedIn = CheckTypeGPS},
        // The list feels only in a strip a little taller than a drag needs to begin, above the
        // One-Tap bar: drags that reach the bar's edge move it, and the test is found.
        {.name = "list-foot-strip-15",
         .profile = "iphone-15-pro",
         .mode = "--test 22",
         .zones = "[[0, 154, 393, 529]]",
         .control = nullptr,
         .said = "opened the test \"Wi-Fi\"",
         .agreedFirst = true},
        // A strip that leaves a finger hardly more than those 10 points: only a drag from the
        // very edge of the bar moves the list.
        {.name = "list-foot-strip-11",
         .profile = "iphone-15-pro",
         .mode = "--test 22",
         .zones = "[[0, 154, 393, 532]]",
         .control = nullptr,
         .said = "opened the test \"Wi-Fi\"",
         .agreedFirst = true},
        // A strip across the list's middle, which the drags cross too fast to move it: felt
        // there only as a tap, the list is stroked through the strip slowly and moves; the tile,
        // which no stroke carries into the strip, is named where it lay.
        {.name = "list-middle-strip",
         .profile = "iphone-8",
         .mode = "--test 22",
         .zones = "[[0, 100, 375, 200], [0, 314, 375, 220]]",
         .control = "Wi-Fi",
         .said = "",
         .agreedFirst = true},
        // The same at the list's head: the list moves, and the tile, which no stroke there carries
        // up into the strip, is named where it lay.
        {.name = "list-head-strip-ipod",
         .profile = "ipod-touch-7",
         .mode = "--test 22",
         .zones = "[[0, 118, 320, 315]]",
         .control = "Wi-Fi",
         .said = "",
         .agreedFirst = true},
        // The tile is carried up towards a strip at the list's head, but not into it, and tapped
        // in vain there too: it is named where every spot of it was first tapped.
        {.name = "tile-head-strip-carried",
         .profile = "iphone-8",
         .mode = "--test 22",
         .zones = "[[0, 130.4, 375, 401.6]]",
         .control = "Wi-Fi",
         .said =
             "\"Wi-Fi\" did not respond to touch wherever on it it was tapped; it lies at x 253 "
             "to 345, y 407 to 549",
         .agreedFirst = true},
        // The panel feels only along its top and bottom edges: that is felt, so the terms' box is
        // named, not the whole screen.
        {"terms-panel-edges", "ipod-touch-7", "--test 29", "[[0, 85, 320, 431]]",
         "I have read and agree to the terms of use and the privacy policy.", ""},
    };
    return {std::begin(cases), std::end(cases)};
}

class OneTapDeadStripTest : public OneTapCommandTest,
                            public ::testing::WithParamInterface<DeadStripCase> {};

TEST_P(OneTapDeadStripTest, ADeadStripOverAControlTheRunNeedsIsNamedWhereItLies) {
    const DeadStripCase& c = GetParam();
    // The partner, and the account the person signs in with.
    LoopbackServer partner;
    serveMaker(partner);
    servePartner(partner, "strip@example.com");
    partner.route("POST", "/partner/app/phone/price",
                  LoopbackServer::Reply::with(200,
                                              "<html><body><h1>Trade in your phone</h1><a "
                                              "href=\"tarnex://?action=ATM_Recycle\">Recycle this "
                                              "phone at a kiosk</a></body></html>",
                                              "text/html"));
    partner.route("GET", "/kiosk/webview/app/ad",
                  LoopbackServer::Reply::with(200,
                                              "<html><body><a href=\"atm://?action=ad_close\">"
                                              "Start the check</a></body></html>",
                                              "text/html"));
    os::Value partnerConfig = loopbackConfig(partner);
    partnerConfig["deployment"]["atmServerURL"] = partner.url("/kiosk");
    // A speed-test site: the professional run's network pages end with their measured speed.
    constexpr size_t kSpeedFileBytes = 200 * 1024;
    const os::Value speedConfig = {
        {"IP", "203.0.113.9"},
        {"NETWORK_NAME", "Loopback Net"},
        {"SPEED_CONFIG",
         {{{"NAME", "Loopback"}, {"URL", partner.url("/speed.bin")}, {"SIZE", kSpeedFileBytes}}}}};
    partner.route("GET", "/api/kvp_checkup/netspeed_cfg",
                  LoopbackServer::Reply::with(200, speedConfig.dump()));
    partner.route("GET", "/speed.bin", [](const LoopbackServer::Request&) {
        return LoopbackServer::Reply::throttled(std::string(kSpeedFileBytes, 's'), 400 * 1024);
    });
    // The kiosk's first page, which starts its one-tap run.
    partner.route("GET", "/kiosk/webview/app/ad",
                  LoopbackServer::Reply::with(200,
                                              "<html><body><a href=\"atm://?action=ad_close\">"
                                              "Start the check</a></body></html>",
                                              "text/html"));
    const fs::path config = env.home() / "strip-config.json",
                   account = env.home() / "strip-account.json";
    os::file::writeAtomically(config, partnerConfig.dump());
    os::file::writeAtomically(account, R"({"email":"strip@example.com","password":"strip-Pw-1"})");
    const auto withPartner = [&](const std::string& mode) {
        return mode + os::format(" --config '%@'", config.string()) +
               (mode == "--recycle" ? std::string()
                                    : os::format(" --account '%@'", account.string()));
    };
    const fs::path folder = env.home() / (std::string("dead-strip-") + c.name);
    std::string mode = c.partner ? withPartner(c.mode) : std::string(c.mode);
    if (c.pictured) {
        fs::create_directories(folder / "pictures");
        mode += " --screenshots '" + (folder / "pictures").string() + "'";
    }
    const AppRun run = startWithTouchFault(folder, c.profile, {{"zones", os::parseJSON(c.zones)}},
                                           mode, os::parseJSON(c.faults), c.agreedFirst)
                           .get();
    ASSERT_TRUE(WIFEXITED(run.status)) << run.output;
    EXPECT_FALSE(contains(run.output, "wherever it was tapped")) << run.output;
    if (*c.said) {
        EXPECT_TRUE(contains(run.output, c.said)) << run.output;
    }
    if (c.unsaid) {
        EXPECT_FALSE(contains(run.output, c.unsaid)) << run.output;
    }
    // A row that reads passed or failed is the score the app stored; any other row's test
    // has none.
    const fs::path data = env.home() / (std::string("dead-strip-") + c.name) / "data";
    for (const auto& [id, row] :
         tableRows(run.output, c.mode[2] == 'o' ? "One-tap run:" : "Single test")) {
        const std::optional<int> stored = storedScore(data, id);
        if (row.outcome == "passed") {
            EXPECT_EQ(stored, CheckScorePassed) << "test " << id;
        } else if (row.outcome == "failed") {
            EXPECT_TRUE(stored && *stored != CheckScorePassed && *stored != CheckScoreNotTested)
                << "test " << id;
        } else {
            EXPECT_TRUE(!stored || *stored == CheckScoreNotTested)
                << "test " << id << " stored " << *stored;
        }
    }
    if (!c.control) {
        EXPECT_EQ(WEXITSTATUS(run.status), 0) << run.output;
        for (const auto& [id, row] : tableRows(run.output, "Single test"))
            EXPECT_EQ(row.outcome, id == c.measured ? "failed" : "passed") << "test " << id;
        return;
    }
    EXPECT_EQ(WEXITSTATUS(run.status), c.status) << run.output;
    const std::string line =
        c.list ? os::format("%@ did not move wherever on it it was dragged", c.control)
        : c.twoFingers
            ? os::format(
                  "\"%@\" did not go on to the next colour wherever on it two fingers "
                  "were tapped together, at 5 places across it; it lies at x ",
                  c.control)
            : os::format(
                  "\"%@\" did not respond to touch wherever on it it was tapped; it lies at x ",
                  c.control);
    const size_t said = run.output.find(line, run.output.find("What the user did:"));
    ASSERT_NE(said, std::string::npos) << run.output;
    if (c.pictured) {
        std::smatch at;
        const std::string stop = run.output.substr(said, run.output.find('\n', said) - said);
        ASSERT_TRUE(std::regex_search(
            stop, at, std::regex("it lies at x (\\d+) to (\\d+), y (\\d+) to (\\d+)")))
            << stop;
        std::vector<fs::path> pictures;
        for (const auto& entry : fs::directory_iterator(
                 env.home() / (std::string("dead-strip-") + c.name) / "pictures" / "run-001"))
            pictures.push_back(entry.path());
        ASSERT_FALSE(pictures.empty());
        const fs::path last = *std::max_element(pictures.begin(), pictures.end());
        const os::Value device = os::parseJSON(*os::file::read(
            *os::Sandbox::shared().resourcePath("devices/" + std::string(c.profile) + ".json")));
        const auto point = [&](size_t i) { return std::stod(at[i].str()); };
        EXPECT_TRUE(
            tileDrawnAt(gfx::Image::fromFile(last), device["screen"]["bounds"][0].get<double>(),
                        gfx::Rect(point(1), point(3), point(2) - point(1), point(4) - point(3))))
            << last;
    }
    const char* verdict =
        c.status == 17 ? "but a later step could not be done" : "could not be operated";
    EXPECT_TRUE(contains(
        run.output,
        c.list ? os::format("%@: %@ did not move, wherever on it the person dragged it", verdict,
                            c.control)
        : c.twoFingers
            ? os::format("%@: the next colour did not come, wherever on \"%@\" the person "
                         "tapped two fingers together",
                         verdict, c.control)
            : os::format("%@: the screen did not respond to touch on \"%@\"", verdict, c.control)))
        << run.output;
    // Nothing that did not happen, and nothing tried or said once the run could go no
    // further.
    for (const char* claim : {"no run began", "found no test", "started the one-tap run"})
        EXPECT_TRUE(!contains(run.output, claim) || c.runGoing) << claim;
    // The journal ends with the line that names the control: nothing after it happened.
    const size_t next = run.output.find('\n', said);
    const std::string following =
        run.output.substr(next + 1, run.output.find('\n', next + 1) - next - 1);
    const size_t first = following.find_first_not_of(' ');
    EXPECT_FALSE(first != std::string::npos && first > 0 &&
                 std::isdigit(static_cast<unsigned char>(following[first])))
        << following;
    const std::string after = run.output.substr(next, run.output.find("Console log:", next) - next);
    for (const char* tried :
         {"opened the", "tapped", "agreed to", "signed in", "tried to sign in",
          "and closed the test", "answered", "saw the", "as asked", "switched to the"})
        EXPECT_FALSE(contains(after, tried)) << tried;
    // The test the person was in says which control did not respond. A part is failed only
    // for what its test measured.
    int stopRows = 0;
    for (const auto& [id, row] :
         tableRows(run.output, c.mode[2] == 'o' ? "One-tap run:" : "Single test")) {
        if (id == c.measured) {
            EXPECT_EQ(row.outcome, "failed") << "test " << id;
        } else if (c.runGoing) {
            EXPECT_TRUE(row.outcome != "failed" || c.acrossTheScreen)
                << "test " << id << " " << row.reason;
        } else {
            EXPECT_TRUE(row.outcome == "not run" || row.outcome == "not available")
                << "test " << id << " " << row.outcome;
        }
        if (id == CheckTypeSpeaker && *c.said && !c.runGoing) {
            EXPECT_TRUE(contains(row.reason, line));
        }
        // A test whose tile did not respond says so, not that the run never came to it; the
        // tests after it were not reached.
        if (row.name == c.control) {
            EXPECT_TRUE(contains(row.reason, line)) << row.reason;
        }
        if (id == c.stoppedIn) {
            EXPECT_EQ(row.outcome, "not run") << row.reason;
            EXPECT_TRUE(contains(row.reason, line)) << row.reason;
        }
        stopRows += contains(row.reason, line) ? 1 : 0;
    }
    EXPECT_LE(stopRows, 1) << run.output;
}

// A row's name, as GoogleTest takes it.
std::string deadStripRowName(const ::testing::TestParamInfo<DeadStripCase>& info) {
    std::string name = info.param.name;
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
}

INSTANTIATE_TEST_SUITE_P(Rows, OneTapDeadStripTest, ::testing::ValuesIn(deadStripCases()),
                         deadStripRowName);

// The user refuses every permission prompt, the location prompt too, which the app raises at
// launch before the user has decided: it waits for their answer, not the profile's (which would
// allow it). The tests that need the location, the microphone or the camera fail for want of it,
// and say so; the others pass.
TEST_F(OneTapCommandTest, DecliningPermissionsFailsTheTestsThatNeedThem) {
    const ProfileCase c{"iphone-15-pro", {}};
    ProfileRun run;
    run.run = start(c, run, "--decline-permissions").get();
    ASSERT_EQ(run.run.status, 0) << run.run.output;
    const auto rows = tableRows(run.run.output);
    ASSERT_GT(rows.size(), 10u) << run.run.output;
    EXPECT_TRUE(contains(
        run.run.output,
        "will refuse every permission prompt (location, microphone, camera, motion, photos)"));
    const std::map<CheckType, std::string> refused = {
        {CheckTypeGPS, "No location permission. Allow location access in Settings."},
        {CheckTypeFlashlight, "No camera access. Allow the camera in Settings."},
        {CheckTypeSpeaker, "No microphone permission. Allow the microphone in Settings."},
        {CheckTypeEarphone, "No microphone permission. Allow the microphone in Settings."}};
    for (const auto& [id, reason] : refused) {
        SCOPED_TRACE(id);
        ASSERT_TRUE(rows.count(id)) << run.run.output;
        EXPECT_EQ(rows.at(id).outcome, "failed");
        EXPECT_EQ(rows.at(id).reason, reason);
    }
    for (const auto& [id, row] : rows) {
        SCOPED_TRACE(id);
        if (row.outcome != "failed" || kHostMeasured.count(id)) continue;
        EXPECT_TRUE(kNoPermissionReasons.count(row.reason)) << "failed for " << row.reason;
    }
}

// The web tab's home page in a screenshot: the terms are agreed first, then the user taps the tab
// and the partner's page (from the loopback server) loads with the device's scores.
TEST_F(OneTapCommandTest, ScreenshotOfTheWebTabShowsThePartnersPage) {
    LoopbackServer server;
    serveMaker(server);
    server.route(
        "POST", "/partner/app/phone/price",
        LoopbackServer::Reply::with(
            200, "<html><body><h1>Trade in your phone</h1><p>Best offer today</p></body></html>",
            "text/html"));
    const fs::path config = env.home() / "config.json";
    os::file::writeAtomically(config, loopbackConfig(server).dump());
    struct Case {
        const char* tab;
        bool postsHomePage;
    };
    for (const Case c : {Case{"web", true}, Case{"2", false}}) {
        SCOPED_TRACE(c.tab);
        const fs::path data = env.home() / (std::string("data-") + c.tab);
        const fs::path shot = env.home() / (std::string("tab-") + c.tab + ".png");
        const AppRun run = runApp(
            os::format("--data '%@' --config '%@' --seconds 1 --lang en --tab %@ --screenshot '%@'",
                       data.string(), config.string(), c.tab, shot.string()),
            true);
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_TRUE(contains(run.output, "agreed to the terms of use")) << run.output;
        EXPECT_TRUE(contains(run.output,
                             c.postsHomePage ? "opened the Trade-In tab" : "opened the Check tab"))
            << run.output;
        const gfx::Image image = gfx::Image::fromFile(shot);
        ASSERT_FALSE(image.isNull());
        size_t posts = 0;
        for (const auto& request : server.requests())
            if (request.path == "/partner/app/phone/price") ++posts;
        if (c.postsHomePage) {
            EXPECT_EQ(posts, 1u);
            fs::copy_file(shot, kvtest::Environment::outputDir() / "web-tab.png",
                          fs::copy_options::overwrite_existing);
        }
    }
    EXPECT_EQ(runApp("--tab nowhere", true).status >> 8, 2) << "a tab that does not exist";
}

}  // namespace
