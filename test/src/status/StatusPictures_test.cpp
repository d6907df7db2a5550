// Pictures of the dashboard and every detail screen on a phone and a tablet, in English and in
// Traditional Chinese, as a person opens them from the tiles.
#include "Languages.h"
#include "PictureChecks.h"
#include "StatusScreenTest.h"
#include "core/CustomUtil.h"
#include "os/Locale.h"
#include "status/StatusCircleView.h"
#include "status/StatusViewController.h"

namespace kvtest {
namespace {

class StatusPicturesTest : public StatusScreenTest {};

TEST_F(StatusPicturesTest, EveryScreenOnAPhoneAndATablet) {
    struct Case {
        const char* profile;
        const char* language;
        const char* tag;
    };
    const char* names[] = {"battery", "storage", "cpu", "memory", "spec", "network"};
    for (const Case& c : {Case{"iphone-15-pro", "en-US", "phone-en"},
                          Case{"iphone-15-pro", "zh-Hant-TW", "phone-hant"},
                          Case{"ipad-air-wifi", "en-US", "tablet-en"},
                          Case{"ipad-air-wifi", "zh-Hant-TW", "tablet-hant"}}) {
        useDevice(c.profile);
        os::Locale::current().setPreferredLanguages({c.language});
        auto dashboard = std::make_shared<StatusViewController>();
        show(dashboard);
        EXPECT_TRUE(tester().isShowing(CustomUtil::langStr("LOCALIZE_STATUS_BATTERY")));
        writeScreenshot(std::string("status-dashboard-") + c.tag);
        for (int tag = 0; tag < 6; ++tag) {
            tester().tap(*dashboard->tile(static_cast<size_t>(tag)));
            runFor(1);
            ASSERT_EQ(navigation->viewControllers().size(), 2u) << c.tag << " " << tag;
            closeAlerts();
            writeScreenshot(std::string("status-") + names[tag] + "-" + c.tag);
            navigation->popViewControllerAnimated(false);
            runFor(1);
        }
    }
}

// Each text of the dashboard and of every detail screen shows whole, inside the window and
// uncovered, on a phone, a small phone and a tablet, in every language the app offers.
TEST_F(StatusPicturesTest, EveryTextOnEveryScreenShowsWhole) {
    const char* names[] = {"battery", "storage", "cpu", "memory", "spec", "network"};
    for (const char* profile : {"iphone-15-pro", "iphone-8", "ipad-air-wifi"}) {
        for (const char* language : kEveryLanguage) {
            SCOPED_TRACE(std::string(profile) + " " + language);
            useDevice(profile);
            os::Locale::current().chooseLanguage(language);
            auto dashboard = std::make_shared<StatusViewController>();
            show(dashboard);
            for (const std::string& why : unseenTexts(tester()))
                ADD_FAILURE() << "dashboard: " << why;
            for (int tag = 0; tag < 6; ++tag) {
                tester().tap(*dashboard->tile(static_cast<size_t>(tag)));
                runFor(1);
                closeAlerts();
                for (const std::string& why : unseenTexts(tester()))
                    ADD_FAILURE() << names[tag] << ": " << why;
                navigation->popViewControllerAnimated(false);
                runFor(1);
            }
        }
    }
}

}  // namespace
}  // namespace kvtest
