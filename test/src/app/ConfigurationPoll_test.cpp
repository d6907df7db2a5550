// The launch posts and the server-configuration poll: states and retries on the 5-second timer,
// the network gate, what each reply key overwrites, the Taiwan-only offers (repair telephone
// number, insurance, report advertisement image from Base64 or a size-limited download).
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DeviceFixture.h"
#include "app/AppDelegate.h"
#include "core/CustomSetting.h"
#include "core/TestSpec.h"
#include "gfx/Image.h"
#include "net/FakeTransport.h"
#include "os/Locale.h"
#include "os/RunLoop.h"
#include "os/SystemLog.h"
#include "os/Timer.h"
#include "os/UserDefaults.h"
#include "os/Value.h"
#include "services/Crypto.h"

namespace {

using net::FakeTransport;

// The trailing slash matters: api() joins this and a path without adding one, and SetUp() gives
// the same string to the settings, so the addresses the tests match are built on the base the app
// uses.
constexpr const char* kServer = "https://api.test.example/";
constexpr const char* kImageURL = "https://img.test.example/report-ad.png";

std::string api(const std::string& path) {
    return kServer + path;
}
// The same string serves as the pattern of the reply rules and as the filter in configRequests(),
// so a request that gets a scripted reply is also one that is counted.
const std::string kConfigURL = api("api/kvp_device/device_config*");

// The rules a configuration reply may overwrite.
const char* const kRuleKeys[] = {
    "kCheckRuleSoundProStandard",
    "kCheckRuleWWANProSpeedStandard",
    "kCheckRuleWiFiProSpeedStandard",
    "kCheckRuleSBatteryAllowableStartingHighestLevel",
    "kCheckRuleSBatteryAllowableStartingLowestLevel",
    "kCheckRuleSBatteryChargeMinimumLevelRise",
    "kCheckRuleSBatteryChargeMaximumTimeForEachPercentage",
};

// One entry: frequency, microphone, sound source, channel, volume, then MEAN and SD.
const os::Value kAudioStandard = {
    {"300", {{"bottommic", {{"speaker", {{"Dual", {{"0.2", {{"MEAN", 71.5}, {"SD", 3}}}}}}}}}}}};

// Produces real encoded PNG bytes of one flat color, so that a test can tell which image was
// decoded by its size alone.
std::string pngOf(gfx::Color color, gfx::Size size) {
    return gfx::Image::withColor(color, size).pngData();
}

// Each test starts with its own fake transport and its own delegate, while CustomSetting, TestSpec
// and the locale are shared instances that a new delegate does not reset. Tests that loop over a
// table therefore call resetOffers() or restoreRules() for each row, or a row would see what the
// one before it left.
class ConfigurationPollTest : public kvtest::DeviceTest {
  protected:
    void SetUp() override {
        // The fake is installed before the delegate is created, so the delegate never meets
        // another shared transport.
        net::Transport::setShared(transport);
        os::SystemLog::shared().setEcho(false);
        CustomSetting::sharedInstance().setApiServerURL(kServer);
        for (const char* key : kRuleKeys) {
            // The null check guards the later comparisons. A misspelled key would read null both
            // here and in changedRules(), compare equal, and let every "nothing changed"
            // expectation pass without testing anything.
            savedRules[key] = TestSpec::rule(key);
            ASSERT_FALSE(savedRules[key].is_null()) << key;
        }
        app = std::make_shared<AppDelegate>();
    }

    // Gives up the timer that startPoll() set. Tests that never start the poll have an empty slot
    // here.
    void TearDown() override { timer.reset(); }

    // Clears what an applied reply can set for the offers. Without it a row that expects no offer
    // would find the values of an earlier Taiwan row. The device specification is not covered; a
    // test that needs it empty clears it itself.
    static void resetOffers() {
        auto& s = CustomSetting::sharedInstance();
        s.setRepairConfig(nullptr);
        s.setHasRepairFunction(false);
        s.setRepairPhoneNumber(std::nullopt);
        s.setInsuranceConfig(nullptr);
        s.setHasInsuranceFunction(false);
        s.setNeedToCheckTestMenuItems(false);
        s.setReportADConfig(nullptr);
        s.setReportADImage({});
        s.setHasReportAD(false);
        s.setActivityConfig(nullptr);
    }

    // Writes the values saved in SetUp() back into the shared rules, so that changedRules()
    // measures one table row and not the sum of the rows so far.
    void restoreRules() {
        for (const auto& [key, value] : savedRules.items())
            TestSpec::overwriteRule_object(key, value);
    }

    // The rules that differ from their values before the test.
    std::vector<std::string> changedRules() const {
        // The result follows the order of kRuleKeys, not the order of the keys in a reply, and
        // expected lists have to be written in that order. A rule set to the value it already had
        // is not reported.
        std::vector<std::string> out;
        for (const char* key : kRuleKeys)
            if (TestSpec::rule(key) != savedRules[key]) out.push_back(key);
        return out;
    }

    // What the launch does: the repeating 5-second timer, and one direct call at once.
    void startPoll() {
        // The callback holds the delegate weakly, so the timer does not keep it alive. Once a test
        // replaces app, ticks meant for the old delegate do nothing.
        std::weak_ptr<AppDelegate> weak = app;
        timer = os::Timer::repeating(5.0, [weak](os::Timer& t) {
            if (auto self = weak.lock()) self->checkAPIStatus(&t);
        });
        // Without this direct call the first request would wait for the first tick, five seconds
        // later. It passes the same timer that the ticks pass.
        app->checkAPIStatus(timer.get());
    }

    // Counts requests sent, whatever became of them: one that fails to connect counts like one
    // that is answered.
    size_t configRequests() const { return transport->requestsTo(kConfigURL).size(); }

    // Both settings are needed. The region identifier alone does not open the offers when the
    // first preferred language is something else, such as zh-Hans-CN.
    static void useTaiwan() {
        os::Locale::current().setIdentifier("zh_TW");
        os::Locale::current().setPreferredLanguages({"zh-Hant-TW", "en-US"});
    }

    // A reply applied at once (it carries the audio standard) on a fresh delegate.
    void applyNow(os::Value reply) {
        // A first reply without this key would be dropped and counted as a retry. A row that
        // brings its own AUDIO_STANDARD keeps it, even one of the wrong shape, since the presence
        // of the key is what ends the poll.
        if (!reply.contains("AUDIO_STANDARD")) reply["AUDIO_STANDARD"] = kAudioStandard;
        // A new delegate starts with no retries and an unfinished poll, so several replies can be
        // applied one after another in a single test.
        app = std::make_shared<AppDelegate>();
        // The reply goes straight to the handler, without timer or transport. Any request seen
        // after applyNow() was therefore caused by the content of the reply.
        app->getInformationFromServerAudioStandard(reply);
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_EQ(app->configAPIStatus(), AppDelegate::kConfigDone);
    }

    std::shared_ptr<FakeTransport> transport = std::make_shared<FakeTransport>();
    std::shared_ptr<AppDelegate> app;
    os::TimerSlot timer;
    os::Value savedRules = os::Value::object();
};

// --- The poll ---

TEST_F(ConfigurationPollTest, FirstReplyWithTheAudioStandardIsAppliedAndEndsThePoll) {
    transport->reply("GET", kConfigURL,
                     FakeTransport::Reply::json({{"AUDIO_STANDARD", kAudioStandard}}, 200, 1.0));
    startPoll();
    // The direct call at launch sends at once.
    EXPECT_EQ(configRequests(), 1u);
    // The reply is handled only while the run loop runs, so right after startPoll() the request is
    // still open.
    EXPECT_EQ(app->configAPIStatus(), AppDelegate::kConfigRequesting);

    ASSERT_TRUE(os::RunLoop::main().runUntil(
        [&] { return app->configAPIStatus() == AppDelegate::kConfigDone; }, 10));
    // The retry count rises only for replies that are dropped, so a first reply that is accepted
    // leaves it at 0.
    EXPECT_EQ(app->configAPIRetry(), 0u);
    EXPECT_EQ(TestSpec::rule("kCheckRuleSoundProStandard"), kAudioStandard);

    // Ticks go on and do nothing.
    os::RunLoop::main().runFor(60);
    // About twelve ticks fall into these 60 seconds. A count above 1 would mean that a finished
    // poll had asked again.
    EXPECT_EQ(configRequests(), 1u);
    EXPECT_EQ(app->configAPIStatus(), AppDelegate::kConfigDone);
}

// The direct call sends request 1 and later ticks send requests 2 to 6. Replies 1 to 5 raise the
// retry count from 0 to 5 and are dropped whole. Reply 6 arrives with the count at 5 and is
// applied although it lacks the audio standard as well, so the count ends at 5 and not 6.
TEST_F(ConfigurationPollTest, FiveRepliesWithoutTheAudioStandardAreDroppedAndTheSixthIsApplied) {
    // Holds no AUDIO_STANDARD on purpose: it can only be applied because the retries are used up.
    // It covers the three kinds of target: the specification, a top-level standard and a value
    // inside CHARGE_STANDARD.
    const os::Value sixth = {{"DEVICE_SPEC", {{"WEIGHT", "187 g"}}},
                             {"SPEEDCELL_STANDARD", 42},
                             {"CHARGE_STANDARD", {{"LEVELS", 3}}}};
    // Its values differ from those of the sixth reply, and SPEEDWIFI_STANDARD is absent there, so
    // a dropped reply that leaked through would show up as a changed rule or a wrong weight.
    const os::Value dropped = {{"DEVICE_SPEC", {{"WEIGHT", "1 g"}}}, {"SPEEDWIFI_STANDARD", 99}};
    // Rules added later win: the first five requests get the dropped reply.
    transport->reply("GET", kConfigURL, FakeTransport::Reply::json(sixth, 200, 1.0));
    // The last argument limits this rule to five uses, after which the older rule above answers.
    transport->reply("GET", kConfigURL, FakeTransport::Reply::json(dropped, 200, 1.0), 5);

    startPoll();
    for (uint64_t retry = 1; retry <= 5; ++retry) {
        ASSERT_TRUE(
            os::RunLoop::main().runUntil([&] { return app->configAPIRetry() == retry; }, 10))
            << retry;
        // A dropped reply does not send again by itself; it leaves the status at kConfigRetryDue
        // for the next tick. The loop stops before that tick, so requests and retries are equal
        // here: at retry 3, three requests have gone out.
        EXPECT_EQ(app->configAPIStatus(), AppDelegate::kConfigRetryDue) << retry;
        EXPECT_EQ(configRequests(), retry);
        EXPECT_TRUE(changedRules().empty()) << retry;
        EXPECT_TRUE(CustomSetting::sharedInstance().deviceSpecification().empty()) << retry;
    }

    ASSERT_TRUE(os::RunLoop::main().runUntil(
        [&] { return app->configAPIStatus() == AppDelegate::kConfigDone; }, 10));
    EXPECT_EQ(configRequests(), 6u);
    EXPECT_EQ(app->configAPIRetry(), 5u);
    EXPECT_EQ(TestSpec::rule("kCheckRuleWWANProSpeedStandard"), 42);
    EXPECT_EQ(TestSpec::rule("kCheckRuleSBatteryChargeMinimumLevelRise"), 3);
    // Exactly two rules differ. The Wi-Fi speed rule is not among them, so nothing from the five
    // dropped replies was kept and applied later.
    EXPECT_EQ(changedRules(),
              (std::vector<std::string>{"kCheckRuleWWANProSpeedStandard",
                                        "kCheckRuleSBatteryChargeMinimumLevelRise"}));
    EXPECT_EQ(CustomSetting::sharedInstance().deviceSpecification(), sixth["DEVICE_SPEC"]);
    EXPECT_EQ(
        os::UserDefaults::standard().dictionaryForKey(AppDelegate::kUserDefaultDeviceSpecification),
        sixth["DEVICE_SPEC"]);

    os::RunLoop::main().runFor(60);
    EXPECT_EQ(configRequests(), 6u);
}

// A connection failure takes the same path as a dropped reply: five failures count up, and the
// sixth ends the poll with nothing to apply. The delegate does not go on asking for the rest of
// the run.
TEST_F(ConfigurationPollTest, FailedRequestsCountAsRepliesWithoutTheAudioStandard) {
    // No rule: every request fails to connect.
    startPoll();
    // The limit has to cover six requests spaced by the 5-second timer, hence far more than the 10
    // seconds used for a single reply.
    ASSERT_TRUE(os::RunLoop::main().runUntil(
        [&] { return app->configAPIStatus() == AppDelegate::kConfigDone; }, 120));
    EXPECT_EQ(configRequests(), 6u);
    EXPECT_EQ(app->configAPIRetry(), 5u);
    EXPECT_TRUE(changedRules().empty());
    EXPECT_FALSE(CustomSetting::sharedInstance().needToCheckTestMenuItems());
}

TEST_F(ConfigurationPollTest, ADeeplyNestedReplyIsRefusedLikeAMalformedOne) {
    // 8,000 levels under DEVICE_SPEC: the settings' copy without nulls, the echo and the
    // stored property list each recursed once per level.
    const std::string deep = std::string(8000, '[') + std::string(8000, ']');
    transport->reply("GET", kConfigURL,
                     FakeTransport::Reply::json({{"AUDIO_STANDARD", kAudioStandard}}));
    // The brackets are balanced, so the text is valid JSON and depth alone is the reason to refuse
    // it. It also carries AUDIO_STANDARD, so if it were parsed, the poll would end here instead of
    // counting a retry.
    transport->reply("GET", kConfigURL,
                     FakeTransport::Reply::text(
                         R"({"AUDIO_STANDARD":{"MEAN":1},"DEVICE_SPEC":{"X":)" + deep + "}}",
                         "application/json"),
                     1);
    startPoll();
    // A retry count of 1 shows that the whole reply was discarded, including the keys outside the
    // deep part.
    ASSERT_TRUE(os::RunLoop::main().runUntil([&] { return app->configAPIRetry() == 1; }, 10));
    EXPECT_TRUE(changedRules().empty());
    EXPECT_TRUE(CustomSetting::sharedInstance().deviceSpecification().empty());
    EXPECT_TRUE(os::UserDefaults::standard()
                    .objectForKey(AppDelegate::kUserDefaultDeviceSpecification)
                    .is_null());
    // The next reply is applied as usual.
    ASSERT_TRUE(os::RunLoop::main().runUntil(
        [&] { return app->configAPIStatus() == AppDelegate::kConfigDone; }, 10));
    EXPECT_EQ(TestSpec::rule("kCheckRuleSoundProStandard"), kAudioStandard);
}

// The gate is checked at each attempt. While the network type is -1 the status stays what it was,
// kConfigIdle or kConfigRetryDue, and no retry is used up; types 0 and 2 both let the request go.
TEST_F(ConfigurationPollTest, NoNetworkHoldsTheRequestUntilWiFiOrCellularReturns) {
    // Rules added later win: the first request gets a reply without the audio standard.
    transport->reply("GET", kConfigURL,
                     FakeTransport::Reply::json({{"AUDIO_STANDARD", kAudioStandard}}));
    transport->reply("GET", kConfigURL, FakeTransport::Reply::json(os::Value::object()), 1);

    // This has to come before startPoll(), whose direct call would otherwise send at once.
    app->setNetworkType(-1);
    startPoll();
    os::RunLoop::main().runFor(20);
    EXPECT_EQ(configRequests(), 0u);
    EXPECT_EQ(app->configAPIStatus(), AppDelegate::kConfigIdle);

    // The first tick with a usable network sends; its reply lacks the audio standard.
    app->setNetworkType(0);
    // A window as long as the timer's period holds one tick, so exactly one request is added.
    os::RunLoop::main().runFor(5);
    EXPECT_EQ(configRequests(), 1u);
    EXPECT_EQ(app->configAPIStatus(), AppDelegate::kConfigRetryDue);

    // A retry that is due waits for the network too.
    app->setNetworkType(-1);
    os::RunLoop::main().runFor(20);
    EXPECT_EQ(configRequests(), 1u);
    EXPECT_EQ(app->configAPIStatus(), AppDelegate::kConfigRetryDue);

    app->setNetworkType(2);
    // The one-use rule is spent by now, so this second request gets the reply with the audio
    // standard and the poll ends.
    os::RunLoop::main().runFor(5);
    EXPECT_EQ(configRequests(), 2u);
    EXPECT_EQ(app->configAPIStatus(), AppDelegate::kConfigDone);
}

// --- What the reply overwrites ---

TEST_F(ConfigurationPollTest, EachStandardOverwritesOnlyItsOwnRule) {
    // Each value must differ from the shipped one, because changedRules() sees only differences: a
    // row that sent a rule's current value would look as if the reply had been ignored.
    const struct {
        const char* name;
        os::Value reply;
        const char* rule;  // nullptr: none changes
        os::Value value;
    } cases[] = {
        {"audio",
         {{"AUDIO_STANDARD", kAudioStandard}},
         "kCheckRuleSoundProStandard",
         kAudioStandard},
        {"cellular speed", {{"SPEEDCELL_STANDARD", 12.5}}, "kCheckRuleWWANProSpeedStandard", 12.5},
        {"wifi speed", {{"SPEEDWIFI_STANDARD", 30}}, "kCheckRuleWiFiProSpeedStandard", 30},
        {"start max",
         {{"CHARGE_STANDARD", {{"START_MAX_LEVEL", 70}}}},
         "kCheckRuleSBatteryAllowableStartingHighestLevel",
         70},
        {"start min",
         {{"CHARGE_STANDARD", {{"START_MIN_LEVEL", 30}}}},
         "kCheckRuleSBatteryAllowableStartingLowestLevel",
         30},
        {"levels",
         {{"CHARGE_STANDARD", {{"LEVELS", 5}}}},
         "kCheckRuleSBatteryChargeMinimumLevelRise",
         5},
        {"seconds per level",
         {{"CHARGE_STANDARD", {{"MAX_SECOND_PER_LEVEL", 300}}}},
         "kCheckRuleSBatteryChargeMaximumTimeForEachPercentage",
         300},
        {"null standard", {{"SPEEDWIFI_STANDARD", nullptr}}, nullptr, nullptr},
        {"charge standard not a dictionary", {{"CHARGE_STANDARD", 30}}, nullptr, nullptr},
        {"activity only", {{"ACTIVITY_CONFIG", {{"URL", "x"}}}}, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        restoreRules();
        os::Value reply = c.reply;
        // Every reply but the audio row carries the audio standard as it already is, so that it
        // is applied at once and that rule stays as it was.
        if (!reply.contains("AUDIO_STANDARD"))
            reply["AUDIO_STANDARD"] = savedRules["kCheckRuleSoundProStandard"];
        applyNow(reply);
        if (c.rule) {
            // Comparing the whole list, not just the expected rule, is what proves that the other
            // rules were left alone.
            EXPECT_EQ(changedRules(), std::vector<std::string>{c.rule});
            EXPECT_EQ(TestSpec::rule(c.rule), c.value);
        } else {
            EXPECT_TRUE(changedRules().empty());
        }
        // This holds for the last row too: a reply with ACTIVITY_CONFIG leaves the setting null.
        EXPECT_TRUE(CustomSetting::sharedInstance().activityConfig().is_null());
    }
}

// An audio standard of another shape is no standard: the shipped one stays, while the reply's
// other values apply and the poll ends as for any reply that carries the key.
TEST_F(ConfigurationPollTest, AnAudioStandardOfAnotherShapeLeavesTheShippedOne) {
    // A usable standard nests frequency, microphone, sound source, channel and volume above an
    // entry whose MEAN and SD are both numbers. The later rows each miss that in one way: "a level
    // short" puts MEAN directly under "Dual" with no volume such as "0.2", another gives the mean
    // as the text "75", and the last has no SD.
    const struct {
        const char* name;
        os::Value standard;
    } cases[] = {
        {"number", 5},
        {"text", "x"},
        {"empty list", os::Value::array()},
        {"list of entries", os::Value::array({kAudioStandard})},
        {"empty object", os::Value::object()},
        {"true", true},
        {"flat table", {{"VOLUME", 1}}},
        {"entry at the top", {{"MEAN", 75}, {"SD", 3}}},
        {"a level short",
         {{"300", {{"bottommic", {{"speaker", {{"Dual", {{"MEAN", 75}, {"SD", 3}}}}}}}}}}},
        {"text in place of the mean",
         {{"300",
           {{"bottommic", {{"speaker", {{"Dual", {{"0.2", {{"MEAN", "75"}, {"SD", 3}}}}}}}}}}}}},
        {"no spread",
         {{"300", {{"bottommic", {{"speaker", {{"Dual", {{"0.2", {{"MEAN", 75}}}}}}}}}}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        restoreRules();
        // The Wi-Fi value is the witness that the reply was processed. Without it, an unchanged
        // audio rule could also mean that the whole reply had been dropped.
        applyNow({{"AUDIO_STANDARD", c.standard}, {"SPEEDWIFI_STANDARD", 31}});
        EXPECT_EQ(TestSpec::rule("kCheckRuleSoundProStandard"),
                  savedRules["kCheckRuleSoundProStandard"]);
        EXPECT_EQ(changedRules(), std::vector<std::string>{"kCheckRuleWiFiProSpeedStandard"});
    }
    // A standard with a single entry replaces the shipped one whole.
    restoreRules();
    applyNow({{"AUDIO_STANDARD", kAudioStandard}});
    EXPECT_EQ(TestSpec::rule("kCheckRuleSoundProStandard"), kAudioStandard);
}

// The settings and the stored copy end up different. In the settings the reply is merged over the
// old values: DIMENSION is replaced, CAMFRONT survives and WEIGHT is added as null. The stored
// copy holds only what the reply brought, less its nulls, so CAMFRONT is not in it.
TEST_F(ConfigurationPollTest, DeviceSpecificationIsMergedAndStoredForTheNextRun) {
    CustomSetting::sharedInstance().modifyDeviceSpecification([](os::Value& spec) {
        spec = {{"DIMENSION", "old"}, {"CAMFRONT", "12 MP"}};
    });

    applyNow({{"DEVICE_SPEC", {{"DIMENSION", "147 x 71 mm"}, {"WEIGHT", nullptr}}}});
    EXPECT_EQ(
        CustomSetting::sharedInstance().deviceSpecification(),
        (os::Value{{"DIMENSION", "147 x 71 mm"}, {"CAMFRONT", "12 MP"}, {"WEIGHT", nullptr}}));
    // A property list holds no null: the stored copy leaves that member out.
    EXPECT_EQ(
        os::UserDefaults::standard().dictionaryForKey(AppDelegate::kUserDefaultDeviceSpecification),
        (os::Value{{"DIMENSION", "147 x 71 mm"}}));

    // Not a dictionary: ignored.
    applyNow({{"DEVICE_SPEC", "147 x 71 mm"}});
    // A value of the wrong type neither replaces nor clears: both copies still hold what the first
    // reply set.
    EXPECT_EQ(CustomSetting::sharedInstance().deviceSpecification()["DIMENSION"], "147 x 71 mm");
    EXPECT_EQ(
        os::UserDefaults::standard().dictionaryForKey(AppDelegate::kUserDefaultDeviceSpecification),
        (os::Value{{"DIMENSION", "147 x 71 mm"}}));
}

// --- Taiwan-only offers ---

TEST_F(ConfigurationPollTest, OffersApplyOnlyForTraditionalChineseInTaiwan) {
    // IS_ENABLED comes in three forms here, true, "1" and 1, and each of them switches its offer
    // on.
    const os::Value reply = {
        {"DEVICE_SPEC", {{"WEIGHT", "187 g"}}},
        {"REPAIR_CONFIG",
         {{"IS_ENABLED", true}, {"HTML", "<a href='tarnex://?action=call&tel=0800'>"}}},
        {"INSURANCE_CONFIG", {{"IS_ENABLED", "1"}, {"HTML", "<p>insured</p>"}}},
        {"EXAM_REPORT_CONFIG", {{"IS_ENABLED", 1}}},
    };
    // Two conditions must both hold. The identifier has to be zh_TW exactly, so zh_Hant_TW fails.
    // The first preferred language has to be Traditional Chinese, where zh-HK counts too; Chinese
    // in second place does not help, and an empty list fails.
    const struct {
        const char* locale;
        std::vector<std::string> languages;
        bool taiwan;
    } cases[] = {
        {"zh_TW", {"zh-Hant-TW", "en-US"}, true},
        {"zh_TW", {"zh-TW"}, true},
        {"zh_TW", {"zh-HK"}, true},
        {"zh_TW", {"zh-Hans-CN"}, false},
        {"zh_TW", {"en-US", "zh-Hant-TW"}, false},
        {"zh_TW", {}, false},
        {"zh_HK", {"zh-Hant-HK"}, false},
        {"zh_Hant_TW", {"zh-Hant-TW"}, false},
        {"en_US", {"zh-Hant"}, false},
    };
    for (const auto& c : cases) {
        // front() must not be called on an empty vector, and one row has no languages.
        SCOPED_TRACE(std::string(c.locale) + " " +
                     (c.languages.empty() ? "(none)" : c.languages.front()));
        resetOffers();
        // Specifications are merged, so the value of an earlier row would hide a reply that failed
        // to set it.
        CustomSetting::sharedInstance().modifyDeviceSpecification(
            [](os::Value& spec) { spec = os::Value::object(); });
        os::Locale::current().setIdentifier(c.locale);
        os::Locale::current().setPreferredLanguages(c.languages);

        applyNow(reply);
        const auto& s = CustomSetting::sharedInstance();
        // The specification applies in every locale. This shows that the reply was processed, so
        // offers that are absent were held back by the locale check alone.
        EXPECT_EQ(s.deviceSpecification(), reply["DEVICE_SPEC"]);
        EXPECT_EQ(s.hasRepairFunction(), c.taiwan);
        EXPECT_EQ(s.repairConfig(), c.taiwan ? reply["REPAIR_CONFIG"] : os::Value());
        // "0800" is the text between the call link's "tel=" and the single quote that closes the
        // attribute.
        EXPECT_EQ(s.repairPhoneNumber(),
                  c.taiwan ? std::optional<std::string>("0800") : std::nullopt);
        EXPECT_EQ(s.hasInsuranceFunction(), c.taiwan);
        EXPECT_EQ(s.insuranceConfig(), c.taiwan ? reply["INSURANCE_CONFIG"] : os::Value());
        EXPECT_EQ(s.hasReportAD(), c.taiwan);
        EXPECT_EQ(s.reportADConfig(), c.taiwan ? reply["EXAM_REPORT_CONFIG"] : os::Value());
        EXPECT_EQ(s.needToCheckTestMenuItems(), c.taiwan);
    }
}

// The number runs from the end of the call link to the next single quote. In the first row that
// gives 0223456789. The third row closes its attribute with a double quote, so no end is found and
// the old number stays, as it does when there is no call link or no text at all.
TEST_F(ConfigurationPollTest, RepairTelephoneNumberIsCutFromTheCallLink) {
    useTaiwan();
    const struct {
        const char* name;
        os::Value html;
        std::optional<std::string> number;  // "old" when unchanged
        bool logged;
    } cases[] = {
        {"link and quote", "<a href='tarnex://?action=call&tel=0223456789'>Call us</a>",
         "0223456789", true},
        {"no call link", "<a href='tel:0223456789'>Call us</a>", "old", true},
        {"no quote after the link", "<a href=\"tarnex://?action=call&tel=0223456789\">Call</a>",
         "old", true},
        {"null html", nullptr, "old", false},
        {"html not text", 42, "old", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        resetOffers();
        // Set after resetOffers(), which clears the number. The marker separates a number left
        // alone from one that was cleared.
        CustomSetting::sharedInstance().setRepairPhoneNumber("old");
        // Restarted for each row, so that a line logged for an earlier row is not taken for one of
        // this row's.
        os::SystemLog::shared().startCapture();

        applyNow({{"REPAIR_CONFIG", {{"IS_ENABLED", true}, {"HTML", c.html}}},
                  {"INSURANCE_CONFIG", {{"IS_ENABLED", true}}},
                  {"EXAM_REPORT_CONFIG", {{"IS_ENABLED", true}}}});
        const auto& s = CustomSetting::sharedInstance();
        EXPECT_EQ(s.repairPhoneNumber(), c.number);
        EXPECT_TRUE(s.hasRepairFunction());
        // The rest of the reply applies whatever the page held.
        EXPECT_TRUE(s.hasInsuranceFunction());
        EXPECT_TRUE(s.hasReportAD());
        EXPECT_TRUE(s.needToCheckTestMenuItems());

        bool logged = false;
        // rfind with position 0 can match only at the start of the line, which makes it a prefix
        // test.
        for (const auto& line : os::SystemLog::shared().captured())
            logged = logged || line.rfind("this result is :", 0) == 0;
        // The log line depends only on the page being text, not on a number being found: rows two
        // and three log it and still keep the old number.
        EXPECT_EQ(logged, c.logged);
    }
}

// The switch and the image are handled independently. A config without IS_ENABLED turns the
// advertisement off and still sets its image, and text that cannot be decoded leaves the old image
// while the switch goes on. IMAGE may hold Base64 as well as an address, and IMAGE_BASE64 wins
// when both are usable.
TEST_F(ConfigurationPollTest, ReportAdvertisementSwitchAndBase64Image) {
    useTaiwan();
    const std::string png = pngOf(gfx::Color(1, 0, 0, 1), {3, 2});
    const std::string base64 = services::Crypto::base64Encode(png);
    const struct {
        const char* name;
        os::Value config;
        bool hasReportAD;
        std::optional<gfx::Size> image;  // nullopt: the image stays as it was
    } cases[] = {
        {"Base64 preferred over the address",
         {{"IMAGE_BASE64", base64}, {"IMAGE", kImageURL}, {"IS_ENABLED", true}},
         true,
         gfx::Size{3, 2}},
        {"Base64 under IMAGE", {{"IMAGE", base64}, {"IS_ENABLED", "1"}}, true, gfx::Size{3, 2}},
        {"no IS_ENABLED", {{"IMAGE_BASE64", base64}}, false, gfx::Size{3, 2}},
        {"IS_ENABLED 0", {{"IS_ENABLED", 0}}, false, std::nullopt},
        {"text that is not Base64",
         {{"IMAGE_BASE64", "***"}, {"IS_ENABLED", true}},
         true,
         std::nullopt},
        {"empty text", {{"IMAGE_BASE64", ""}, {"IS_ENABLED", true}}, true, std::nullopt},
    };
    const gfx::Image before = gfx::Image::withColor(gfx::Color(0, 0, 1, 1), {5, 5});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        resetOffers();
        // Starts from the opposite of the expected value, so the check passes only if the reply
        // really wrote the switch.
        CustomSetting::sharedInstance().setHasReportAD(!c.hasReportAD);
        // A 5 by 5 image cannot be confused with the 3 by 2 one from the reply, and shows whether
        // a failed decode left the old image in place.
        CustomSetting::sharedInstance().setReportADImage(before);

        applyNow({{"EXAM_REPORT_CONFIG", c.config}});
        os::RunLoop::main().runUntilIdle(30);
        const auto& s = CustomSetting::sharedInstance();
        EXPECT_EQ(s.reportADConfig(), c.config);
        EXPECT_EQ(s.hasReportAD(), c.hasReportAD);
        const gfx::Image image = s.reportADImage();
        if (c.image) {
            ASSERT_TRUE(image);
            EXPECT_EQ(image.size().width, c.image->width);
            EXPECT_EQ(image.size().height, c.image->height);
        } else {
            EXPECT_TRUE(image.sameAs(before));
        }
    }
    // Covers all rows, including the first, which offers an address too: once Base64 supplies the
    // image, nothing is downloaded.
    EXPECT_TRUE(transport->requests().empty());
}

TEST_F(ConfigurationPollTest, ReportAdvertisementImageDownload) {
    useTaiwan();
    const std::string png = pngOf(gfx::Color(0, 1, 0, 1), {4, 3});
    std::string oversized = png;
    // One byte above the limit. The data still begins with a complete PNG, so it is the size and
    // not the content that gets it refused.
    oversized.resize(AppDelegate::kMaxReportADImageBytes + 1, '\0');
    // No row has IS_ENABLED, so these downloads also show that the image is fetched while the
    // switch is off.
    const struct {
        const char* name;
        os::Value config;
        FakeTransport::Reply reply;
        bool downloaded;
    } cases[] = {
        {"png", {{"IMAGE", kImageURL}}, FakeTransport::Reply::text(png, "image/png"), true},
        {"address when IMAGE_BASE64 is null",
         {{"IMAGE_BASE64", nullptr}, {"IMAGE", kImageURL}},
         FakeTransport::Reply::text(png, "image/png"),
         true},
        {"oversized body",
         {{"IMAGE", kImageURL}},
         FakeTransport::Reply::text(oversized, "image/png"),
         false},
        {"not an image",
         {{"IMAGE", kImageURL}},
         FakeTransport::Reply::text("<html>gone</html>", "text/html"),
         false},
        {"transport failure",
         {{"IMAGE", kImageURL}},
         FakeTransport::Reply::failure(net::TransportError::TimedOut),
         false},
    };
    const gfx::Image before = gfx::Image::withColor(gfx::Color(0, 0, 1, 1), {5, 5});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        resetOffers();
        CustomSetting::sharedInstance().setReportADImage(before);
        // Rules and recorded requests both go, so that the reply and the count of one belong to
        // this row alone.
        transport->clearRules();
        transport->clearRequests();
        transport->reply("GET", kImageURL, c.reply);
        // This case's own monitor lines (the recent list keeps the earlier cases' too).
        std::vector<std::string> shown;
        // The observer is handed the list of recent lines with the newest last, so back() is the
        // line just added. It holds a reference to shown, a local of this loop, and has to be
        // removed before the iteration ends.
        CustomSetting::sharedInstance().setCustomMessagesObserver(
            [&shown](const std::vector<std::string>& lines) { shown.push_back(lines.back()); });

        applyNow({{"EXAM_REPORT_CONFIG", c.config}});
        // The download ends after applyNow() has returned, so its message and image exist only
        // once the run loop has settled; the observer stays in place until then.
        os::RunLoop::main().runUntilIdle(120);
        CustomSetting::sharedInstance().setCustomMessagesObserver(nullptr);
        // This holds for the failing rows as well: a download that fails is not tried again.
        EXPECT_EQ(transport->requestsTo(kImageURL).size(), 1u);
        const gfx::Image image = CustomSetting::sharedInstance().reportADImage();
        const char* outcome =
            c.downloaded ? "Report AD Image downloaded." : "Failed to download report AD Image.";
        // Exactly one line must report the outcome, so both a silent result and a repeated message
        // fail.
        EXPECT_EQ(std::count_if(shown.begin(), shown.end(),
                                [&](const std::string& line) {
                                    return line.find(outcome) != std::string::npos;
                                }),
                  1);
        if (c.downloaded) {
            ASSERT_TRUE(image);
            EXPECT_EQ(image.size().width, 4);
            EXPECT_EQ(image.size().height, 3);
        } else {
            EXPECT_TRUE(image.sameAs(before));
        }
    }
}

// --- Launch posts ---

TEST_F(ConfigurationPollTest, LaunchPostsBothRecordsUnlessThereIsNoNetwork) {
    // The order matters: the first record is the body of the device post, the second that of the
    // performance post.
    const os::Value records = CustomSetting::advancedDeviceInfo();
    ASSERT_TRUE(records.is_array());
    ASSERT_EQ(records.size(), 2u);
    const struct {
        int32_t networkType;
        bool posts;
    } cases[] = {{0, true}, {2, true}, {-1, false}};
    // No reply rule is set, so the posts fail to connect. The test looks only at what was sent,
    // not at how an answer is handled.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.networkType);
        transport->clearRequests();
        app->setNetworkType(c.networkType);
        app->sendInfoPost();
        os::RunLoop::main().runUntilIdle(60);

        const auto device = transport->requestsTo(api("api/kvp_device/update"));
        const auto perf = transport->requestsTo(api("api/kvp_device_performance/update"));
        if (!c.posts) {
            // Looks at all requests and not just the two addresses, so with no network nothing may
            // go out at all.
            EXPECT_TRUE(transport->requests().empty());
            continue;
        }
        ASSERT_EQ(device.size(), 1u);
        ASSERT_EQ(perf.size(), 1u);
        EXPECT_EQ(device[0].method, "POST");
        EXPECT_EQ(os::parseJSON(device[0].body), records[0]);
        EXPECT_EQ(os::parseJSON(perf[0].body), records[1]);
        // The total rules out extra requests elsewhere and repeats of the failed posts during the
        // wait.
        EXPECT_EQ(transport->requests().size(), 2u);
    }
}

}  // namespace
