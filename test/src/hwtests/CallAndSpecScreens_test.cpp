// The calling and SIM screen against the telephony service and the carrier table, and the
// model quiz: its options for every storage size, a model the catalogue lacks, and the
// answers tapped as a person taps them.
#include <algorithm>
#include <map>
#include <set>

#include "SystemScreensTest.h"
#include "catalogue/iDeviceUtil.h"
#include "hw/Device.h"
#include "hw/SystemInfo.h"
#include "hw/Telephony.h"
#include "hwtests/calling/CallTestViewController.h"
#include "hwtests/spec/SpecTestViewController.h"
#include "os/Clock.h"
#include "os/DateFormatter.h"
#include "os/Format.h"
#include "os/Locale.h"
#include "os/Sandbox.h"
#include "os/Value.h"

namespace {

// Opens the two test screens and carries them to their reported score, with the device, clock or
// database prepared first. The usual path is to change the shared device, open a screen by its
// check type, let time run until it is done, then compare what it shows with the score that finish
// returns and, for calling, with the rows in phone_info. Static helpers of both screens are also
// called directly, without a screen. Device and host carry over from one loop pass to the next, so
// a pass has to reset what it depends on before it opens its screen.
class CallAndSpecScreensTest : public SystemScreensTest {};

TEST_F(CallAndSpecScreensTest, TheCallingTestPassesOnCompleteCarrierFactsAndStoresThemIntact) {
    // Single quotes, double quotes, a semicolon and a comment mark: pasted into SQL text, this
    // name would end the literal early. It has to come back from phone_info character for
    // character.
    const std::string quoted = "O'Brien \"Mobile\"; DROP TABLE phone_info;--";
    // The values are bound to placeholders, so their quotes need no escaping here. MCC 999 and MNC
    // 0'1 are those of the first case's SIM, which is how that case can expect this row's
    // NETWORK_NAME.
    ASSERT_TRUE(DBHelper::getInstance().exeSQL(
        "INSERT INTO carrier_info (MCC, MNC, NETWORK_NAME, BRAND_NAME, STATUS) VALUES (?, ?, ?, "
        "?, ?)",
        {std::string("999"), std::string("0'1"), std::string("Net 'of' O'Brien"), quoted,
         std::string("Operational")}));
    struct Case {
        const char* what;
        // Empty means no SIM at all, which is a different case from a SIM whose ISO country code
        // is an empty string; both must fail.
        std::optional<hw::Carrier> carrier;
        std::optional<std::string> radio;
        // Decides the expected score and the expected rows. The stored list reads through the
        // optional carrier whenever this is true, so a passing case must have a carrier.
        bool passes;
        // A dash stands for a network that the table does not know. That alone does not fail the
        // test: the second case shows two dashes and still passes.
        const char* network;
        const char* rat;
    };
    const Case cases[] = {
        {"quotes in every fact", hw::Carrier{quoted, "999", "0'1", "x'y", false},
         std::string("LTE"), true, "Net 'of' O'Brien", "LTE"},
        {"not in the table, no radio", hw::Carrier{"Tiny", "998", "01", "zz", true}, std::nullopt,
         true, "-", "-"},
        {"no ISO country code", hw::Carrier{"Tiny", "998", "01", "", true}, std::nullopt, false,
         "-", "-"},
        {"no SIM", std::nullopt, std::nullopt, false, "-", "-"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        host->scores.clear();
        // Puts a known marker in the four rows, so that a failing case can prove nothing was
        // written and a passing one cannot succeed on values left by the case before. UPDATE only
        // touches rows that already exist.
        ASSERT_TRUE(DBHelper::getInstance().exeSQL(
            "UPDATE phone_info SET value='unset' WHERE key IN ('SIM_NAME', 'SIM_MCC', 'SIM_MNC', "
            "'SIM_ISO')"));
        // Set before the screen opens, so that its whole run sees this SIM and radio.
        device().telephony().setCarrier(c.carrier);
        device().telephony().setRadio(c.radio);
        auto screen = open<CallTestViewController>(CheckTypeCalling);
        ASSERT_TRUE(screen);
        runToDone(*screen);
        EXPECT_EQ(screen->carrierNetwork(), c.network);
        EXPECT_EQ(screen->carrierRAT(), c.rat);
        ui::Tester tester(window);
        const std::string noData = CustomUtil::langStr("LOCALIZE_CALLINGTEST_NODATA");
        // The no-data row is expected in exactly two situations, no SIM or an empty country code.
        // The test for a missing carrier comes first because the right-hand side reads through it.
        EXPECT_EQ(tester.isShowing(os::format(
                      "%@ : %@", CustomUtil::langStr("LOCALIZE_CALLINGTEST_ITEM01"), noData)),
                  !c.carrier || c.carrier->isoCountryCode.empty());
        if (c.carrier && c.passes) shoot("hwtests_calling_phone.png");
        EXPECT_EQ(finish(*screen), c.passes ? CheckScorePassed : CheckScoreFailed);
        // A pass stores the SIM's four facts as they are; a failed test writes nothing.
        const std::pair<const char*, std::string> stored[] = {
            {"SIM_NAME", c.passes ? c.carrier->carrierName : "unset"},
            {"SIM_MCC", c.passes ? c.carrier->mobileCountryCode : "unset"},
            {"SIM_MNC", c.passes ? c.carrier->mobileNetworkCode : "unset"},
            {"SIM_ISO", c.passes ? c.carrier->isoCountryCode : "unset"}};
        for (const auto& [key, value] : stored) EXPECT_EQ(phoneInfo(key), value) << key;
    }
}

// The technology name is what follows the CTRadioAccessTechnology prefix: with it, NRNSA is left
// over; a bare LTE or an empty string has no prefix to remove and gives a dash.
TEST_F(CallAndSpecScreensTest, ARadioValueWithoutItsPrefixShowsNone) {
    EXPECT_EQ(CallTestViewController::radioTechnologyName("CTRadioAccessTechnologyNRNSA"), "NRNSA");
    EXPECT_EQ(CallTestViewController::radioTechnologyName("LTE"), "-");
    EXPECT_EQ(CallTestViewController::radioTechnologyName(""), "-");
}

TEST_F(CallAndSpecScreensTest, ADeadCellularRadioFailsTheCallingTest) {
    // The SIM is left as the profile has it, so the dead radio alone must bring about the failure.
    device().setFault("cellular", hw::Fault{.dead = true});
    auto screen = open<CallTestViewController>(CheckTypeCalling);
    ASSERT_TRUE(screen);
    runToDone(*screen);
    EXPECT_FALSE(screen->isPass());
    EXPECT_EQ(finish(*screen), CheckScoreFailed);
    // What was measured, as the one-tap row says it, not the common notice.
    EXPECT_EQ(screen->failureReason(), "No mobile network operator was found.");
}

TEST_F(CallAndSpecScreensTest, StorageOptionsHoldTheSizeForEverySizeFrom4GBTo2TB) {
    // Sizes are powers of two in GB: exponent 2 gives 4, exponent 11 gives 2048.
    for (int exponent = 2; exponent <= 11; ++exponent) {
        const uint64_t size = uint64_t{1} << exponent;
        std::set<uint64_t> firsts;
        // The random source is replaced by one that returns the same number at each call, which
        // makes every result repeatable. Eight draws are enough to bring up all four possible
        // starts for 128 GB.
        for (uint32_t draw = 0; draw < 8; ++draw) {
            SCOPED_TRACE(
                os::format("%llu GB, draw %u", static_cast<unsigned long long>(size), draw));
            const auto options =
                SpecTestViewController::storageOptions(size, [draw] { return draw; });
            ASSERT_EQ(options.size(), 4u);
            // Four options, each double the one before, are fully fixed by the first: a start of
            // 16 gives 16, 32, 64, 128.
            for (size_t i = 1; i < options.size(); ++i) EXPECT_EQ(options[i], options[i - 1] * 2);
            EXPECT_NE(std::find(options.begin(), options.end(), size), options.end());
            // Only 8 to 1024 GB keep all options within those bounds. A 4 GB device needs 4 in its
            // list and a 2048 GB one needs 2048, so both ends are exempt.
            if (exponent >= 3 && exponent <= 10) {
                EXPECT_GE(options.front(), 8u);
                EXPECT_LE(options.back(), 1024u);
            }
            firsts.insert(options.front());
        }
        // Where the lowest option may start, for the sizes that pin it down.
        const std::map<uint64_t, std::set<uint64_t>> expectedFirsts = {
            {4, {4}}, {128, {16, 32, 64, 128}}, {1024, {128}}, {2048, {256}}};
        // Comparing whole sets demands that each listed start turns up and that no other does. For
        // 1024 the only start is 128, as a higher one would run past 1024. Sizes not in the map
        // are skipped.
        if (const auto it = expectedFirsts.find(size); it != expectedFirsts.end()) {
            EXPECT_EQ(firsts, it->second);
        }
    }
}

TEST_F(CallAndSpecScreensTest, AModelMissingFromTheCatalogueStillGetsFourOptions) {
    os::Value json = os::parseJSON(*os::file::read(
        *os::Sandbox::shared().resourcePath("devices/" + device().profileName() + ".json")));
    // Only the identifier changes; the rest stays a complete, real profile, so the screen differs
    // from a normal run in nothing but the unknown model.
    json["modelIdentifier"] = "iPhone99,9";
    device().loadProfile(json, "unknown-model");
    const auto ranked = SpecTestViewController::rankCandidates("iPhone99,9", "Unknown");
    // Four are needed to fill the question, and front() below needs at least one, hence an
    // assertion that stops the test.
    ASSERT_GE(ranked.size(), 4u);
    for (size_t i = 1; i < ranked.size(); ++i)
        EXPECT_LE(ranked[i - 1].difference, ranked[i].difference);
    auto screen = open<SpecTestViewController>(CheckTypeSpec);
    ASSERT_TRUE(screen);
    const auto& strings = screen->stringDict();
    // ansArray holds, for each question, the index of its right option, and stringDict holds the
    // texts under OPTION_question_index. The index is checked before it is used to build a key.
    const int32_t right = screen->ansArray()[0];
    ASSERT_GE(right, 0);
    ASSERT_LT(right, 4);
    // With no exact match to offer, the candidate with the smallest difference counts as the right
    // answer.
    EXPECT_EQ(strings.at(os::format("OPTION_0_%d", right)), ranked.front().marketName);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(strings.count(os::format("OPTION_0_%d", i))) << i;
    EXPECT_FALSE(strings.count("OPTION_0_4"));
}

TEST_F(CallAndSpecScreensTest, TheQuizPassesRightAnswersAndFailsAWrongOne) {
    struct Case {
        const char* what;
        bool rightModel, rightSize;
        CheckScore score;
    };
    const Case cases[] = {{"both right", true, true, CheckScorePassed},
                          {"wrong model", false, true, CheckScoreFailed},
                          {"wrong size", true, false, CheckScoreFailed}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        host->scores.clear();
        auto screen = open<SpecTestViewController>(CheckTypeSpec);
        ASSERT_TRUE(screen);
        ui::Tester tester(window);
        // START before the answers: the warning, and the questions stay.
        ASSERT_TRUE(tester.tap(*screen->nextBtnView()));
        runFor(0.5);
        EXPECT_EQ(tester.alertMessage(), CustomUtil::langStr("LOCALIZE_SPECTEST_WARN"));
        ASSERT_TRUE(tester.tapAlertAction(CustomUtil::langStr("LOCALIZE_COMMON_UNDERSTAND")));
        runFor(0.5);
        // Closing the warning must not have started the run either.
        EXPECT_EQ(screen->stage(), ItemListTestViewController::kNotStarted);
        const auto& strings = screen->stringDict();
        for (int q = 0; q < 2; ++q) {
            const int32_t right = screen->ansArray()[static_cast<size_t>(q)];
            const bool answerRight = q == 0 ? c.rightModel : c.rightSize;
            // The next option, wrapping round: right 1 gives 2, right 3 gives 0. It is a valid
            // index and differs from the right one.
            const int32_t pick = answerRight ? right : (right + 1) % 4;
            const std::string option = strings.at(os::format("OPTION_%d_%d", q, pick));
            // Taken with the first question answered and the second still open. The std::string
            // makes this compare text, not pointers.
            if (q == 1 && c.what == std::string("both right")) shoot("hwtests_spec_question.png");
            ASSERT_TRUE(tester.tap(option)) << option;
            runFor(0.3);
        }
        runToDone(*screen);
        if (c.score == CheckScorePassed) shoot("hwtests_spec_phone.png");
        EXPECT_EQ(finish(*screen), c.score);
    }
}

// The facts after the answers, in the person's language: the boot time in the locale's medium
// date and time, the time since boot in its abbreviated units, and the system with its build. The
// locale is the chosen language with the profile's region, as the command line's --lang sets it.
TEST_F(CallAndSpecScreensTest, TheQuizShowsItsFactsInTheLocale) {
    struct Case {
        const char* profile;
        const char* language;  // none: the profile's own
        const char* boot;
        const char* uptime;
    };
    // A region's own hour cycle stays: Taiwan and the United States read 12 hours.
    const Case cases[] = {
        {"iphone-15-pro", nullptr, "Mar 2, 2026, 10:00:00\u202fPM", "2 days, 3 hr, 0 min, 1 sec"},
        {"iphone-8", nullptr, "2026年3月2日 晚上10:00:00", "2 天 3 小時 0 分鐘 1 秒"},
        {"iphone-8", "de", "02.03.2026, 10:00:00\u202fPM", "2 Tg., 3 Std., 0 Min. und 1 Sek."},
        {"iphone-15-pro", "de", "02.03.2026, 10:00:00\u202fPM", "2 Tg., 3 Std., 0 Min. und 1 Sek."},
        {"ipod-touch-7", nullptr, "02.03.2026, 22:00:00", "2 Tg., 3 Std., 0 Min. und 1 Sek."},
        {"ipod-touch-7", "en", "2 Mar 2026, 22:00:00", "2 days, 3 hrs, 0 mins, 1 sec"},
        // The units in the language's own words, not Latin letters ("2d3h0m1s").
        {"ipod-touch-7", "ja", "2026/03/02 22:00:00", "2 日 3 時間 0 分 1 秒"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.profile) + " " + (c.language ? c.language : "-"));
        host->scores.clear();
        // Booted at 2026-03-02 22:00:00 UTC, 2 days, 3 hours and 1 second ago.
        os::Clock::shared().setNow(1772488800.0 + 183601);
        os::Value json = os::parseJSON(*os::file::read(
            *os::Sandbox::shared().resourcePath(std::string("devices/") + c.profile + ".json")));
        // 2 x 86400 + 3 x 3600 + 1 seconds. It must equal the amount added to the clock above,
        // since the boot time shown is now less the uptime.
        json["uptime"] = 183601;
        // The expected boot texts are for 22:00 UTC; another zone in the profile would shift them.
        json["timeZone"] = "UTC";
        device().loadProfile(json, c.profile);
        // Follows loadProfile because the language is laid over the region that the profile
        // brings: German reads 10 PM on the iphone-8 profile and 22:00 on ipod-touch-7.
        if (c.language) os::Locale::current().chooseLanguage(c.language);
        auto screen = open<SpecTestViewController>(CheckTypeSpec);
        ASSERT_TRUE(screen);
        // Returns the time since boot in words, not a time of day. Checked before the run, while
        // the count still stands at 1 second.
        EXPECT_EQ(screen->getWakeUpTime(), c.uptime);
        ui::Tester tester(window);
        const auto& strings = screen->stringDict();
        for (int q = 0; q < 2; ++q) {
            const int32_t right = screen->ansArray()[static_cast<size_t>(q)];
            ASSERT_TRUE(tester.tap(strings.at(os::format("OPTION_%d_%d", q, right))));
            runFor(0.3);
        }
        runToDone(*screen);
        // Builds a row as the screen words it; item 3 becomes LOCALIZE_SPECTEST_ITEM03, then a
        // colon and the value.
        const auto line = [](int item, const std::string& value) {
            return os::format("%@ : %@",
                              CustomUtil::langStr(os::format("LOCALIZE_SPECTEST_ITEM%02d", item)),
                              value);
        };
        EXPECT_TRUE(tester.isShowing(line(3, hw::Device::current().operatingSystemVersionString())))
            << tester.screenText();
        EXPECT_TRUE(tester.isShowing(line(4, c.boot))) << tester.screenText();
        // The row is filled in a few seconds after the start, in the same words.
        bool uptimeShown = false;
        // The exact second is not known, so 183601 to 183611 are tried and the first match ends
        // the loop. The boot time does not move, which is why its row is matched exactly.
        for (int later = 0; later <= 10 && !uptimeShown; ++later)
            uptimeShown =
                tester.isShowing(line(5, os::DateFormatter::abbreviatedDuration(183601 + later)));
        EXPECT_TRUE(uptimeShown) << tester.screenText();
        // The null check has to come first, as a std::string cannot be built from a null pointer.
        // Two German cases reach this, so the profile goes into the file name.
        if (c.language && std::string(c.language) == "de")
            shoot(std::string("hwtests_spec_facts_de_") + c.profile + ".png");
        EXPECT_EQ(finish(*screen), CheckScorePassed);
    }
}

}  // namespace
