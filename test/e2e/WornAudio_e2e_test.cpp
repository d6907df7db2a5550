// Worn audio parts end to end: each shipped healthy base with one audio part dead, or with its
// audio parts weakened by 30 or 50 dB, runs its audio tests as a person opens them from the list
// (`kestrelvale --test`, without a whole run's other tests); where a one-tap run routes a check
// otherwise, the case runs that. The audio checks hear tones by their pitch: a dead part fails its
// own check (and the checks that play or listen through it); a part weakened but still heard above
// the room's noise passes, as nothing in that rule looks at the level. Each run is a test suite of
// its own, so ctest runs them side by side.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "AppCommand.h"
#include "ScoreTableRows.h"
#include "TestEnvironment.h"
#include "core/CheckTypes.h"
#include "os/Format.h"
#include "os/Sandbox.h"

namespace fs = std::filesystem;

namespace {

using kvtest::LoopbackServer;
using namespace kvtest::e2e;

// The general run's audio checks: each plays a tone file through one output and listens on one
// input. Speaker: speaker to a built-in microphone; Receiver: earpiece to a built-in microphone;
// Earphone: the headset's outputs to its own microphone; the microphone checks: speaker to the
// microphone they name.
const std::set<CheckType> kAudioChecks = {CheckTypeEarphone, CheckTypeSpeaker,   CheckTypeReceiver,
                                          CheckTypeMicTop,   CheckTypeMicBottom, CheckTypeMicFront,
                                          CheckTypeMicBack};

// The checks a phone's speaker plays for (no phone here has a top microphone check).
const std::set<CheckType> kSpeakerPlays = {CheckTypeSpeaker, CheckTypeMicBottom, CheckTypeMicFront,
                                           CheckTypeMicBack};

struct WornCase {
    const char* name;  // the suite's name
    const char* base;  // a shipped healthy profile
    // Part -> loss in dB (0: dead).
    std::map<std::string, double> worn;
    std::set<CheckType> failing;  // audio checks that fail; the other audio checks pass
    const char* reason;
    // Run as part of a one-tap run rather than opened alone: where the general run routes a check
    // otherwise than its screen does.
    bool oneTap = false;
    // The tests opened, in this order (default: every audio test, by id).
    const char* tests = nullptr;
    // A text the output must show (a row's reason).
    const char* says = nullptr;
};

// Microphone checks the catalogue offers for a model whose device has no such microphone: the
// platform lists none, so the check is not available (skipped, with its reason) rather than
// measuring another microphone or counting as a fault. Every shipped base has the microphones its
// model's catalogue entry names.
std::set<CheckType> absentMicrophones(const std::string&) {
    return {};
}

// Every audio part of a base, weakened by `db`.
std::map<std::string, double> allWeak(const std::vector<std::string>& parts, double db) {
    std::map<std::string, double> out;
    for (const auto& part : parts) out[part] = db;
    return out;
}

// Each audio check plays through one output and listens on one input, so weakening all outputs
// (or all inputs) at once weakens each check's path by the loss once.
const std::vector<std::string> kPhoneOutputs = {"speaker", "receiver", "earphone"};
const std::vector<std::string> kPhoneInputs = {"bottomMicrophone", "frontMicrophone",
                                               "backMicrophone", "headsetMicrophone"};
const std::vector<std::string> kIpadOutputs = {"speaker", "earphone"};
const std::vector<std::string> kIpadInputs = {"topMicrophone", "backMicrophone",
                                              "headsetMicrophone"};
const std::vector<std::string> kIpodOutputs = {"speaker", "earphone"};
const std::vector<std::string> kIpodInputs = {"topMicrophone", "backMicrophone",
                                              "headsetMicrophone"};

constexpr const char* kWeakReason =
    "every tone stays well above the room's noise and the microphones' self-noise after the loss, "
    "and the general rule judges pitch, not level";

const WornCase kCases[] = {
    // iPhone 8 and iPhone 15 Pro: speaker, earpiece, three built-in microphones, a headset.
    {"Iphone8DeadSpeaker",
     "iphone-8",
     {{"speaker", 0}},
     kSpeakerPlays,
     "the speaker plays the tones of its own check and of every microphone check"},
    {"Iphone8DeadReceiver",
     "iphone-8",
     {{"receiver", 0}},
     {CheckTypeReceiver},
     "only the earpiece check plays through the earpiece"},
    {"Iphone8DeadBottomMic",
     "iphone-8",
     {{"bottomMicrophone", 0}},
     {CheckTypeMicBottom},
     "the speaker test listens through the front microphone once the bottom one hears nothing; "
     "the earpiece test listens on the front one first, the earphone test on the headset's"},
    {"Iphone8DeadFrontMic",
     "iphone-8",
     {{"frontMicrophone", 0}},
     {CheckTypeMicFront},
     "only the front microphone check listens on it"},
    {"Iphone8DeadBackMic",
     "iphone-8",
     {{"backMicrophone", 0}},
     {CheckTypeMicBack},
     "only the rear microphone check listens on it"},
    {"Iphone8DeadEarphone",
     "iphone-8",
     {{"earphone", 0}},
     {CheckTypeEarphone},
     "the headset plays nothing into its microphone"},
    {"Iphone8DeadHeadsetMic",
     "iphone-8",
     {{"headsetMicrophone", 0}},
     {CheckTypeEarphone},
     "the general run's earphone check listens on the headset's microphone, never a built-in one",
     true},
    {"Iphone8Weak30Outputs", "iphone-8", allWeak(kPhoneOutputs, -30), {}, kWeakReason},
    {"Iphone8Weak30Inputs", "iphone-8", allWeak(kPhoneInputs, -30), {}, kWeakReason},
    {"Iphone8Weak50Outputs", "iphone-8", allWeak(kPhoneOutputs, -50), {}, kWeakReason},
    {"Iphone8Weak50Inputs", "iphone-8", allWeak(kPhoneInputs, -50), {}, kWeakReason},
    {"Iphone15ProDeadSpeaker",
     "iphone-15-pro",
     {{"speaker", 0}},
     kSpeakerPlays,
     "the speaker plays the tones of its own check and of every microphone check"},
    {"Iphone15ProDeadReceiver",
     "iphone-15-pro",
     {{"receiver", 0}},
     {CheckTypeReceiver},
     "only the earpiece check plays through the earpiece"},
    {"Iphone15ProDeadBottomMic",
     "iphone-15-pro",
     {{"bottomMicrophone", 0}},
     {CheckTypeMicBottom},
     "the speaker test listens through the front microphone once the bottom one hears nothing; "
     "the earpiece test listens on the front one first, the earphone test on the headset's"},
    {"Iphone15ProDeadFrontMic",
     "iphone-15-pro",
     {{"frontMicrophone", 0}},
     {CheckTypeMicFront},
     "only the front microphone check listens on it"},
    {"Iphone15ProDeadBackMic",
     "iphone-15-pro",
     {{"backMicrophone", 0}},
     {CheckTypeMicBack},
     "only the rear microphone check listens on it"},
    {"Iphone15ProDeadEarphone",
     "iphone-15-pro",
     {{"earphone", 0}},
     {CheckTypeEarphone},
     "the headset plays nothing into its microphone"},
    {"Iphone15ProDeadHeadsetMic",
     "iphone-15-pro",
     {{"headsetMicrophone", 0}},
     {CheckTypeEarphone},
     "the general run's earphone check listens on the headset's microphone",
     true},
    {"Iphone15ProWeak30Outputs", "iphone-15-pro", allWeak(kPhoneOutputs, -30), {}, kWeakReason},
    {"Iphone15ProWeak30Inputs", "iphone-15-pro", allWeak(kPhoneInputs, -30), {}, kWeakReason},
    {"Iphone15ProWeak50Outputs", "iphone-15-pro", allWeak(kPhoneOutputs, -50), {}, kWeakReason},
    {"Iphone15ProWeak50Inputs", "iphone-15-pro", allWeak(kPhoneInputs, -50), {}, kWeakReason},
    // The Wi-Fi iPad: a speaker, a top and a rear microphone, no earpiece. The catalogue offers
    // its Speaker, Top and Rear microphone and Earphones checks.
    {"IpadAirWifiDeadSpeaker",
     "ipad-air-wifi",
     {{"speaker", 0}},
     {CheckTypeSpeaker, CheckTypeMicTop, CheckTypeMicBack},
     "the speaker plays the tones of its own check and of both microphone checks"},
    {"IpadAirWifiDeadBackMic",
     "ipad-air-wifi",
     {{"backMicrophone", 0}},
     {CheckTypeMicBack},
     "the speaker test listens through the top microphone, whatever the tablet's default input"},
    {"IpadAirWifiDeadTopMic",
     "ipad-air-wifi",
     {{"topMicrophone", 0}},
     {CheckTypeMicTop},
     "only the top microphone check listens on it"},
    {"IpadAirWifiDeadEarphone",
     "ipad-air-wifi",
     {{"earphone", 0}},
     {CheckTypeEarphone},
     "the headset plays nothing into its microphone"},
    {"IpadAirWifiDeadHeadsetMic",
     "ipad-air-wifi",
     {{"headsetMicrophone", 0}},
     {CheckTypeEarphone},
     "the earphone check listens on the headset"},
    {"IpadAirWifiWeak30Outputs", "ipad-air-wifi", allWeak(kIpadOutputs, -30), {}, kWeakReason},
    {"IpadAirWifiWeak30Inputs", "ipad-air-wifi", allWeak(kIpadInputs, -30), {}, kWeakReason},
    {"IpadAirWifiWeak50Outputs", "ipad-air-wifi", allWeak(kIpadOutputs, -50), {}, kWeakReason},
    {"IpadAirWifiWeak50Inputs", "ipad-air-wifi", allWeak(kIpadInputs, -50), {}, kWeakReason},
    // The iPod: a speaker, a top and a rear microphone.
    {"IpodTouch7DeadSpeaker",
     "ipod-touch-7",
     {{"speaker", 0}},
     {CheckTypeSpeaker, CheckTypeMicTop, CheckTypeMicBack},
     "the speaker plays the tones of its own check and of both microphone checks"},
    {"IpodTouch7DeadBackMic",
     "ipod-touch-7",
     {{"backMicrophone", 0}},
     {CheckTypeMicBack},
     "only the rear microphone check listens on it"},
    {"IpodTouch7DeadTopMic",
     "ipod-touch-7",
     {{"topMicrophone", 0}},
     {CheckTypeMicTop},
     "the speaker test listens through the rear microphone once the top one hears nothing"},
    {"IpodTouch7DeadEarphone",
     "ipod-touch-7",
     {{"earphone", 0}},
     {CheckTypeEarphone},
     "the headset plays nothing into its microphone"},
    {"IpodTouch7DeadHeadsetMic",
     "ipod-touch-7",
     {{"headsetMicrophone", 0}},
     {CheckTypeEarphone},
     "the earphone check listens on the headset"},
    {"IpodTouch7Weak30Outputs", "ipod-touch-7", allWeak(kIpodOutputs, -30), {}, kWeakReason},
    {"IpodTouch7Weak30Inputs", "ipod-touch-7", allWeak(kIpodInputs, -30), {}, kWeakReason},
    {"IpodTouch7Weak50Outputs", "ipod-touch-7", allWeak(kIpodOutputs, -50), {}, kWeakReason},
    {"IpodTouch7Weak50Inputs", "ipod-touch-7", allWeak(kIpodInputs, -50), {}, kWeakReason},
    // A healthy output is never failed by a dead microphone, whatever test ran before it and
    // whatever microphone the model hears by default: each test sets its own input.
    {"IpadAirWifiDeadTopMicMicFirst",
     "ipad-air-wifi",
     {{"topMicrophone", 0}},
     {CheckTypeMicTop},
     "the speaker test sets its microphone itself, not the one the top microphone test left",
     false,
     "25,4"},
    {"IpadAirWifiDeadBackMicMicFirst",
     "ipad-air-wifi",
     {{"backMicrophone", 0}},
     {CheckTypeMicBack},
     "the speaker test sets its microphone itself, not the one the rear microphone test left",
     false,
     "37,4"},
    {"IpodTouch7DeadBackMicMicFirst",
     "ipod-touch-7",
     {{"backMicrophone", 0}},
     {CheckTypeMicBack},
     "the speaker test sets its microphone itself, not the one the rear microphone test left",
     false,
     "37,4"},
    {"IpodTouch7DeadTopMicMicFirst",
     "ipod-touch-7",
     {{"topMicrophone", 0}},
     {CheckTypeMicTop},
     "the speaker test sets its microphone itself, not the one the top microphone test left",
     false,
     "25,4"},
    {"Iphone8DeadBottomMicMicFirst",
     "iphone-8",
     {{"bottomMicrophone", 0}},
     {CheckTypeMicBottom},
     "the speaker and earpiece tests set their microphones themselves",
     false,
     "32,4,31"},
    {"IpadAirWifiDeadBackMicOneTap",
     "ipad-air-wifi",
     {{"backMicrophone", 0}},
     {CheckTypeMicBack},
     "the general run's speaker check listens through the top microphone once the tablet's "
     "default one hears nothing",
     true},
    {"IpodTouch7DeadTopMicOneTap",
     "ipod-touch-7",
     {{"topMicrophone", 0}},
     {CheckTypeMicTop},
     "the general run's speaker check listens through the rear microphone once the iPod's "
     "default one hears nothing",
     true},
    {"Iphone8DeadBottomMicOneTap",
     "iphone-8",
     {{"bottomMicrophone", 0}},
     {CheckTypeMicBottom},
     "the general run's speaker check listens through the front microphone once the bottom one "
     "hears nothing",
     true},
    // With every built-in microphone dead nothing can hear the outputs: the reason names the
    // microphones that listened.
    {"IpadAirWifiDeadMicsOneTap",
     "ipad-air-wifi",
     {{"topMicrophone", 0}, {"backMicrophone", 0}},
     {CheckTypeMicTop, CheckTypeMicBack, CheckTypeSpeaker},
     "the speaker check listened through both microphones and heard nothing",
     true,
     nullptr,
     "Only 0 of the 4 test tones were heard (300 Hz to 12 kHz). Listened through: Top "
     "Microphone, Rear Microphone."},
    {"Iphone8DeadMics",
     "iphone-8",
     {{"bottomMicrophone", 0}, {"frontMicrophone", 0}, {"backMicrophone", 0}},
     {CheckTypeMicBottom, CheckTypeMicFront, CheckTypeMicBack, CheckTypeSpeaker, CheckTypeReceiver},
     "the speaker and earpiece tests listened through every microphone and heard nothing",
     false,
     nullptr,
     "Too few of the test tones were heard. Listened through: Bottom Microphone, Front "
     "Microphone, Rear Microphone."},
};

// Every audio test's id, as `--test` takes them.
std::string audioTestIds() {
    std::string ids;
    for (CheckType id : kAudioChecks) ids += (ids.empty() ? "" : ",") + std::to_string(id);
    return ids;
}

// The audio rows of the printed table that the model offers: test id -> outcome.
std::map<CheckType, std::string> audioOutcomes(const std::string& output, bool oneTap) {
    std::map<CheckType, std::string> rows;
    for (const auto& [id, row] : tableRows(output, oneTap ? "One-tap run:" : "Single test"))
        if (kAudioChecks.count(id) && row.outcome != "not available") rows[id] = row.outcome;
    return rows;
}

class WornAudioTest : public kvtest::EnvironmentTest,
                      public testing::WithParamInterface<WornCase> {};

TEST_P(WornAudioTest, FailsWhatTheWornPartsTouch) {
    const WornCase& c = GetParam();
    SCOPED_TRACE(c.reason);
    os::Value profile = os::parseJSON(*os::file::read(
        *os::Sandbox::shared().resourcePath(std::string("devices/") + c.base + ".json")));
    for (const auto& [part, db] : c.worn) {
        os::Value fault = os::Value::object();
        if (db == 0)
            fault["dead"] = true;
        else
            fault["gainDb"] = db;
        profile["faults"][part] = fault;
    }
    LoopbackServer server;
    serveMaker(server);
    const fs::path folder = env.home() / c.name;
    fs::create_directories(folder);
    const fs::path device = folder / (std::string(c.name) + ".json");
    const fs::path config = folder / "config.json";
    os::file::writeAtomically(device, profile.dump());
    os::file::writeAtomically(config, loopbackConfig(server).dump());
    const AppRun run =
        runApp(os::format("%@ --device '%@' --data '%@' --config '%@' --lang en",
                          c.oneTap  ? std::string("--one-tap")
                          : c.tests ? std::string("--test ") + c.tests
                                    : "--test " + audioTestIds(),
                          device.string(), (folder / "data").string(), config.string()),
               true);
    ASSERT_EQ(run.status, 0) << run.output;
    if (!c.tests) {
        EXPECT_TRUE(contains(run.output, "plugged in the headphones, as asked")) << run.output;
    }
    if (c.says) {
        EXPECT_TRUE(contains(run.output, c.says)) << run.output;
    }
    const auto outcomes = audioOutcomes(run.output, c.oneTap);
    ASSERT_FALSE(outcomes.empty()) << run.output;
    for (CheckType id : c.failing) EXPECT_TRUE(outcomes.count(id)) << "test " << id << " ran";
    for (const auto& [id, outcome] : outcomes) {
        const char* expected = absentMicrophones(c.base).count(id) ? "skipped"
                               : c.failing.count(id)               ? "failed"
                                                                   : "passed";
        EXPECT_EQ(outcome, expected) << "test " << id << "\n" << run.output;
    }
}

void PrintTo(const WornCase& c, std::ostream* os) {
    *os << c.name;
}

std::string caseName(const testing::TestParamInfo<WornCase>& info) {
    return info.param.name;
}

// One suite per run, so each ctest entry is a single run of the app; a new case in the table
// above gets its line here.
#define KV_WORN_AUDIO(index)                                                                  \
    INSTANTIATE_TEST_SUITE_P(WornAudio##index, WornAudioTest, testing::Values(kCases[index]), \
                             caseName)
KV_WORN_AUDIO(0);
KV_WORN_AUDIO(1);
KV_WORN_AUDIO(2);
KV_WORN_AUDIO(3);
KV_WORN_AUDIO(4);
KV_WORN_AUDIO(5);
KV_WORN_AUDIO(6);
KV_WORN_AUDIO(7);
KV_WORN_AUDIO(8);
KV_WORN_AUDIO(9);
KV_WORN_AUDIO(10);
KV_WORN_AUDIO(11);
KV_WORN_AUDIO(12);
KV_WORN_AUDIO(13);
KV_WORN_AUDIO(14);
KV_WORN_AUDIO(15);
KV_WORN_AUDIO(16);
KV_WORN_AUDIO(17);
KV_WORN_AUDIO(18);
KV_WORN_AUDIO(19);
KV_WORN_AUDIO(20);
KV_WORN_AUDIO(21);
KV_WORN_AUDIO(22);
KV_WORN_AUDIO(23);
KV_WORN_AUDIO(24);
KV_WORN_AUDIO(25);
KV_WORN_AUDIO(26);
KV_WORN_AUDIO(27);
KV_WORN_AUDIO(28);
KV_WORN_AUDIO(29);
KV_WORN_AUDIO(30);
KV_WORN_AUDIO(31);
KV_WORN_AUDIO(32);
KV_WORN_AUDIO(33);
KV_WORN_AUDIO(34);
KV_WORN_AUDIO(35);
KV_WORN_AUDIO(36);
KV_WORN_AUDIO(37);
KV_WORN_AUDIO(38);
KV_WORN_AUDIO(39);
KV_WORN_AUDIO(40);
KV_WORN_AUDIO(41);
KV_WORN_AUDIO(42);
KV_WORN_AUDIO(43);
KV_WORN_AUDIO(44);
KV_WORN_AUDIO(45);
KV_WORN_AUDIO(46);
KV_WORN_AUDIO(47);
KV_WORN_AUDIO(48);
KV_WORN_AUDIO(49);
#undef KV_WORN_AUDIO

}  // namespace
