// A person holding a phone and a tablet goes through each screen as the single-test list opens it:
// taps START, answers the quiz from what the phone's settings say, taps DONE. Each healthy device
// passes; a picture of each screen mid-test is kept for people to look at.
#include <string>
#include <vector>

#include "SystemScreensTest.h"
#include "core/CustomUtil.h"
#include "hw/Device.h"
#include "hw/SystemInfo.h"
#include "hw/Telephony.h"
#include "os/Format.h"
#include "os/Locale.h"
#include "simuser/SimulatedUser.h"
#include "simuser/skills/SystemTestSkill.h"

namespace {

class PersonDrivesScreensTest : public SystemScreensTest {};

TEST_F(PersonDrivesScreensTest, AHealthyPhoneAndTabletPassEachScreen) {
    struct Screen {
        CheckType type;
        const char* name;
    };
    const Screen screens[] = {{CheckTypeMemory, "memory"},
                              {CheckTypeCPU, "cpu"},
                              {CheckTypeHDD, "storage"},
                              {CheckTypeCalling, "calling"},
                              {CheckTypeSpec, "spec"}};
    for (const char* profile : {"iphone-8", "ipad-air-wifi"}) {
        loadDevice(profile);
        os::Locale::current().setPreferredLanguages({"en"});
        ui::followDeviceScreen();
        makeWindow();
        // Fast enough to pass every benchmark, and each run a little slower than the last.
        device().system().setPhysicalMemory(512ULL << 20);
        for (const auto& s : screens) {
            SCOPED_TRACE(os::format("%@ on %@", s.name, profile));
            if (s.type == CheckTypeCalling && profile == std::string("ipad-air-wifi"))
                continue;  // a Wi-Fi tablet has no SIM: its failure is the calling test's own
            host->scores.clear();
            scriptDurations({0.1, 0.4, 0.4, 0.4, 0.4, 0.4}, 1);
            auto screen = open<ItemListTestViewController>(s.type);
            ASSERT_TRUE(screen);
            ui::Tester tester(window);
            simuser::SimulatedUser person(tester, *simuser::Vocabulary::forLanguage("en"));
            simuser::SystemTestSkill skill;
            // The quiz's last row, the time since start-up, is on show with the facts.
            const std::string lastFact = CustomUtil::langStr("LOCALIZE_SPECTEST_ITEM05") + " : ";
            person.onGlance([&] {
                return tester.screenText().find(lastFact) != std::string::npos ? "facts" : "other";
            });
            std::vector<std::string> pictured;
            person.onNote([&](size_t, const std::string& line) {
                pictured.push_back(line + ": " +
                                   (!person.seen().empty() ? person.seen() : person.glance()));
            });
            bool shot = false;
            for (int look = 0; look < 200 && host->scores.empty(); ++look) {
                skill.answer(person);
                runFor(0.5);
                if (!shot && screen->stage() >= 2) {
                    shoot(os::format("hwtests_%@_%@.png", s.name, profile));
                    shot = true;
                }
            }
            ASSERT_EQ(host->scores.size(), 1u) << tester.screenText();
            EXPECT_EQ(host->scores[0], CheckScorePassed) << tester.screenText();
            EXPECT_TRUE(shot);
            if (s.type == CheckTypeSpec) {
                EXPECT_EQ(person.journal(),
                          (std::vector<std::string>{
                              "answered the model and storage questions from the phone's settings",
                              "read the phone's facts and tapped \"Done\""}));
                // Done closes the facts: the step's picture is of them as the person read them.
                EXPECT_EQ(pictured.back(), "read the phone's facts and tapped \"Done\": facts");
            }
        }
    }
}

TEST_F(PersonDrivesScreensTest, APhoneWithoutItsSimFailsTheCallingTest) {
    loadDevice("iphone-8");
    os::Locale::current().setPreferredLanguages({"en"});
    ui::followDeviceScreen();
    makeWindow();
    device().telephony().removeSIMCard();
    auto screen = open<ItemListTestViewController>(CheckTypeCalling);
    ASSERT_TRUE(screen);
    ui::Tester tester(window);
    simuser::SimulatedUser person(tester, *simuser::Vocabulary::forLanguage("en"));
    simuser::SystemTestSkill skill;
    const std::string noData =
        os::format("%@ : %@", CustomUtil::langStr("LOCALIZE_CALLINGTEST_ITEM01"),
                   CustomUtil::langStr("LOCALIZE_CALLINGTEST_NODATA"));
    bool reasonShown = false;
    for (int look = 0; look < 40 && !screen->isFailed(); ++look) {
        skill.answer(person);
        runFor(0.5);
        reasonShown = reasonShown || tester.isShowing(noData);
    }
    EXPECT_TRUE(reasonShown) << "the rows say there is no SIM data";
    EXPECT_TRUE(screen->isFailed());
}

}  // namespace
