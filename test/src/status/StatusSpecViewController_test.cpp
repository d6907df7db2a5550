// The model's facts page: the merge of the model's rows, the catalogue's facts and the server's
// specification, and the page as a person reads it.
#include "status/StatusSpecViewController.h"

#include <cmath>

#include "PictureChecks.h"
#include "StatusScreenTest.h"
#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "core/DBHelper.h"
#include "hw/Device.h"
#include "os/Format.h"
#include "os/Locale.h"
#include "os/Sandbox.h"
#include "os/UserDefaults.h"
#include "os/Value.h"
#include "ui/DeviceScreen.h"
#include "ui/Label.h"
#include "ui/ScrollView.h"

namespace kvtest {
namespace {

class StatusSpecTest : public StatusScreenTest {
  protected:
    std::shared_ptr<StatusSpecViewController> open() {
        auto screen = std::make_shared<StatusSpecViewController>();
        show(std::make_shared<ui::ViewController>());
        push(screen);
        return screen;
    }
    static void setServerSpec(const os::Value& spec) {
        CustomSetting::sharedInstance().modifyDeviceSpecification(
            [&](os::Value& kept) { kept = spec; });
    }
};

TEST_F(StatusSpecTest, CatalogueFactsAndMissingServerSpecification) {
    auto screen = open();
    const auto sup = CustomUtil::langStr("LOCALIZE_STATUSSPEC_SUPPORTED");
    EXPECT_EQ(screen->mach(), CustomUtil::getMachRawName());
    EXPECT_EQ(screen->specValue("SCREEN_MULTITOUCH"), sup);
    EXPECT_EQ(screen->specValue("SENSOR_GSENSOR"), sup);
    // No specification from the server in this run and none kept: dashes.
    for (const char* key : {"BASIC_DIMENSION", "BASIC_WEIGHT", "CAMERA_REAR", "CAMERA_FRONT"})
        EXPECT_EQ(screen->specValue(key), "-") << key;
    // The catalogue's screen: its diagonal, its pixels tall by wide and its density.
    EXPECT_EQ(screen->specValue("SCREEN_DIMENSION"), "6.1 Inch");
    EXPECT_EQ(screen->specValue("SCREEN_RESOLUTION"), "2556x1179 @ 460 PPI");
    EXPECT_TRUE(tester().isShowing(CustomUtil::langStr("LOCALIZE_STATUSSPEC_SENSOR")));
    EXPECT_TRUE(tester().isShowing(screen->mach()));
}

TEST_F(StatusSpecTest, PartsTheModelLacksReadNo) {
    struct Case {
        const char* profile;
        const char* key;
        const char* shown;
    };
    const Case cases[] = {
        {"iphone-15-pro", "SCREEN_3DTOUCH", "No"},    {"iphone-15-pro", "SENSOR_BAROMETER", "Yes"},
        {"iphone-15-pro", "SENSOR_PROXIMITY", "Yes"}, {"iphone-8", "SCREEN_3DTOUCH", "Yes"},
        {"ipod-touch-7", "SENSOR_BAROMETER", "No"},   {"ipod-touch-7", "SENSOR_PROXIMITY", "No"},
        {"ipod-touch-7", "SENSOR_GSENSOR", "Yes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.profile << " " << c.key);
        useDevice(c.profile);
        os::Locale::current().setPreferredLanguages({"en-US"});
        StatusSpecViewController screen;
        screen.getSpecInformation();
        EXPECT_EQ(screen.specValue(c.key), c.shown);
    }
    // The page shows the answer beside the part's name.
    useDevice("iphone-15-pro");
    os::Locale::current().setPreferredLanguages({"en-US"});
    open();
    EXPECT_TRUE(tester().isShowing("No"));
}

TEST_F(StatusSpecTest, ServerValuesReplaceTheRowsAndTheKeptCopyIsUsed) {
    auto& db = DBHelper::getInstance();
    const std::string mach = CustomUtil::getMachRawName();
    db.exeSQL("DELETE FROM mach_spec WHERE mach=?", {mach});
    ASSERT_TRUE(db.exeSQL("INSERT INTO mach_spec (mach, key, value) VALUES (?, ?, ?)",
                          {mach, "BASIC_WEIGHT", std::string("187 g\\n(with case)")}));
    // A server reply of this run wins over the rows and over the copy kept from an earlier run,
    // without units added.
    os::UserDefaults::standard().setValue("UserDefaultDeviceSpecification",
                                          os::Value{{"DIMENSION", "146.6 x 70.6 x 8.25 mm"}});
    setServerSpec({{"WEIGHT", "206"}, {"CAMREAR", "48 MP"}});
    {
        StatusSpecViewController screen;
        screen.getSpecInformation();
        EXPECT_EQ(screen.specValue("BASIC_WEIGHT"), "206");
        EXPECT_EQ(screen.specValue("CAMERA_REAR"), "48 MP");
        EXPECT_EQ(screen.specValue("CAMERA_FRONT"), "-");
        EXPECT_EQ(screen.specValue("BASIC_DIMENSION"), "-");
    }
    // Without one, the copy kept in user defaults.
    setServerSpec(os::Value::object());
    StatusSpecViewController screen;
    screen.getSpecInformation();
    EXPECT_EQ(screen.specValue("BASIC_DIMENSION"), "146.6 x 70.6 x 8.25 mm");
    EXPECT_EQ(screen.specValue("BASIC_WEIGHT"), "-");
}

// A model the catalogue has no screen for: its own rows give the screen's size, with the unit, and
// its resolution on the lines they were stored on.
TEST_F(StatusSpecTest, AModelOutsideTheCatalogueShowsItsOwnScreenRows) {
    os::Value profile = os::parseJSON(
        *os::file::read(*os::Sandbox::shared().resourcePath("devices/iphone-15-pro.json")));
    profile["modelIdentifier"] = "iPhone99,9";
    device().loadProfile(profile, "unlisted");
    ui::followDeviceScreen();
    os::Locale::current().setPreferredLanguages({"en-US"});
    auto& db = DBHelper::getInstance();
    for (const auto& [key, value] : {std::pair<const char*, const char*>{"SCREEN_DIMENSION", "6.1"},
                                     {"SCREEN_RESOLUTION", "2556x1179\\n460 PPI\\nOLED"}})
        ASSERT_TRUE(db.exeSQL("INSERT INTO mach_spec (mach, key, value) VALUES (?, ?, ?)",
                              {std::string("iPhone99,9"), std::string(key), std::string(value)}));
    auto screen = open();
    EXPECT_EQ(screen->specValue("SCREEN_DIMENSION"), "6.1 Inch");
    EXPECT_EQ(screen->specValue("SCREEN_RESOLUTION"), "2556x1179\n460 PPI\nOLED");
    EXPECT_TRUE(tester().isShowing("6.1 Inch"));
    EXPECT_TRUE(tester().isShowing("2556x1179\n460 PPI\nOLED"));
}

// Each row: its name from the left margin, its value against the right one, both in the rows' ink
// and centred on the row; a line of that ink under each row but a section's last. The page scrolls
// to its last row.
TEST_F(StatusSpecTest, EachRowReadsItsNameLeftAndItsValueRight) {
    os::Locale::current().setPreferredLanguages({"en-US"});
    auto screen = open();
    const gfx::Image picture = window->snapshot(1);
    const double w = window->bounds().width(), m = w / 18;
    const gfx::Color ink = CustomSetting::customColor(14);
    // The darkest pixel of `label`'s text, and that text's box in the window.
    auto drawnText = [&](const ui::Label& label) {
        const gfx::Rect box = label.convertRect(label.textRectForBounds(label.bounds()), nullptr);
        gfx::Color darkest = gfx::Color::white();
        for (int y = int(box.y()); y < int(box.maxY()); ++y)
            for (int x = int(box.x()); x < int(box.maxX()); ++x)
                if (const gfx::Color p = picture.pixel(x, y);
                    p.r + p.g + p.b < darkest.r + darkest.g + darkest.b)
                    darkest = p;
        return std::pair{box, darkest};
    };
    auto near = [](const gfx::Color& a, const gfx::Color& b) {
        return std::abs(a.r - b.r) < 0.05 && std::abs(a.g - b.g) < 0.05 &&
               std::abs(a.b - b.b) < 0.05;
    };
    struct Row {
        const char* key;
        std::string value;
        bool line;
    };
    const Row rows[] = {
        {"LOCALIZE_STATUSSPEC_BASIC_MODEL",
         os::format("%@ (%@)", CustomUtil::getMachName(), CustomUtil::getModelName().value_or("")),
         true},
        {"LOCALIZE_STATUSSPEC_BASIC_MACHINE", CustomUtil::getMachRawName(), true},
        {"LOCALIZE_STATUSSPEC_BASIC_WEIGHT", "-", true},
        {"LOCALIZE_STATUSSPEC_BASIC_OSVER", hw::Device::current().systemVersion(), false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.key);
        auto title =
            std::dynamic_pointer_cast<ui::Label>(tester().findByText(CustomUtil::langStr(r.key)));
        ASSERT_TRUE(title && title->superview());
        std::shared_ptr<ui::Label> value;
        for (const auto& v : title->superview()->subviews())
            if (auto label = std::dynamic_pointer_cast<ui::Label>(v); label && label != title)
                value = label;
        ASSERT_TRUE(value);
        EXPECT_EQ(value->text(), r.value);
        EXPECT_TRUE(seenWhole(tester(), *title, "the row's name"));
        EXPECT_TRUE(seenWhole(tester(), *value, "the row's value"));
        const auto [titleBox, titleInk] = drawnText(*title);
        const auto [valueBox, valueInk] = drawnText(*value);
        // 14-point lines: 16.3 points each.
        EXPECT_NEAR(titleBox.height(), 16.3, 0.5);
        EXPECT_NEAR(valueBox.height(), 16.3 * std::round(valueBox.height() / 16.3), 0.5);
        EXPECT_NEAR(titleBox.x(), m, 1);
        EXPECT_NEAR(valueBox.maxX(), w - m, 1);
        EXPECT_LT(titleBox.maxX(), valueBox.x());
        const gfx::Rect row =
            title->superview()->convertRect(title->superview()->bounds(), nullptr);
        EXPECT_NEAR(titleBox.midY(), row.midY(), 1);
        EXPECT_NEAR(valueBox.midY(), row.midY(), 1);
        EXPECT_TRUE(near(titleInk, ink));
        if (r.value.size() > 1) {
            EXPECT_TRUE(near(valueInk, ink));  // a dash is too thin to tell
        }
        // The line's one point may fall across two pixel rows.
        double under = 3;
        for (int y = int(row.maxY()) - 2; y <= int(row.maxY()); ++y) {
            const gfx::Color p = picture.pixel(int(w / 2), y);
            under = std::min(under, p.r + p.g + p.b);
        }
        EXPECT_EQ(under < 2.85 - 0.3, r.line) << under;
        // The line stops short of either edge.
        for (const double x : {0.03 * w, 0.97 * w})
            EXPECT_TRUE(near(picture.pixel(int(x), int(row.maxY()) - 1), {0.95, 0.95, 0.95, 1}))
                << x;
    }
    // Pulled up far enough, the page shows its last row whole.
    for (int i = 0; i < 6; ++i) {
        tester().drag({w / 2, 600}, {w / 2, 200}, 0.3, 6);
        runFor(2);
    }
    const auto last = tester().findByText(CustomUtil::langStr("LOCALIZE_BAROMETERTEST_TITLE"));
    ASSERT_TRUE(last);
    EXPECT_TRUE(seenWhole(tester(), *last, "the last row's name"));

    // A name on two lines: the value stays centred on the row.
    os::Locale::current().setPreferredLanguages({"it-IT"});
    open();
    auto title = std::dynamic_pointer_cast<ui::Label>(tester().findByText(
        CustomUtil::langStr("LOCALIZE_CHECKLIST_CAMERA_BACK_ULTRA_WIDE_TITLE")));
    ASSERT_TRUE(title && title->superview());
    const auto& row = *title->superview();
    std::shared_ptr<ui::Label> value;
    for (const auto& v : row.subviews())
        if (auto label = std::dynamic_pointer_cast<ui::Label>(v); label && label != title)
            value = label;
    ASSERT_TRUE(value);
    const gfx::Rect titleBox = title->convertRect(title->textRectForBounds(title->bounds()), &row);
    const gfx::Rect valueBox = value->convertRect(value->textRectForBounds(value->bounds()), &row);
    EXPECT_GT(titleBox.height(), 1.5 * valueBox.height());
    EXPECT_NEAR(valueBox.midY(), row.bounds().midY(), 1);
}

TEST_F(StatusSpecTest, PictureOnPhoneAndTabletInTwoLanguages) {
    struct Case {
        const char* profile;
        const char* language;
        const char* name;
    };
    for (const Case& c : {Case{"iphone-15-pro", "en-US", "status-spec-phone-en"},
                          Case{"ipad-air-wifi", "zh-Hant-TW", "status-spec-tablet-hant"}}) {
        useDevice(c.profile);
        os::Locale::current().setPreferredLanguages({c.language});
        auto screen = open();
        EXPECT_TRUE(tester().isShowing(CustomUtil::langStr("LOCALIZE_STATUSSPEC_BASIC")));
        EXPECT_TRUE(tester().isShowing(CustomUtil::langStr("LOCALIZE_PAGETITLE_STATUS_SPEC")));
        const gfx::Image picture = window->snapshot(1);
        // A section's name on a grey band, a twentieth of the width in from the left.
        const auto title = tester().findByText(CustomUtil::langStr("LOCALIZE_STATUSSPEC_BASIC"));
        ASSERT_TRUE(title && title->superview());
        EXPECT_TRUE(seenWhole(tester(), *title, "the first section's name"));
        const gfx::Rect band =
            title->superview()->convertRect(title->superview()->bounds(), nullptr);
        EXPECT_EQ(picture.pixel(2, int(band.midY())), (gfx::Color{0.8, 0.8, 0.8, 1}));
        const double w = band.width();
        int firstInk = -1;
        for (int x = 0; x < int(w) && firstInk < 0; ++x)
            for (int y = int(band.y()); y < int(band.maxY()); ++y)
                if (picture.pixel(x, y).b < 0.7) {
                    firstInk = x;
                    break;
                }
        EXPECT_NEAR(firstInk, w / 20, 3);
        // In the sections' blue.
        gfx::Color darkest = gfx::Color::white();
        for (int y = int(band.y()); y < int(band.maxY()); ++y)
            for (int x = 0; x < int(w); ++x)
                if (const gfx::Color p = picture.pixel(x, y); p.b < darkest.b) darkest = p;
        EXPECT_NEAR(darkest.r, 0.266, 0.03);
        EXPECT_NEAR(darkest.g, 0.426, 0.03);
        EXPECT_NEAR(darkest.b, 0.547, 0.03);
        const auto& heading = static_cast<const ui::Label&>(*title);
        const gfx::Rect headingBox =
            heading.convertRect(heading.textRectForBounds(heading.bounds()), nullptr);
        EXPECT_NEAR(headingBox.height(), 18.6, 0.4);  // a 16-point line
        // The page does not follow a pull past its top.
        ui::ScrollView* page = nullptr;
        for (const auto& v : screen->view()->subviews())
            if (auto* scroll = dynamic_cast<ui::ScrollView*>(v.get())) page = scroll;
        ASSERT_TRUE(page);
        const gfx::Point top = page->convertPoint({w / 2, 60}, nullptr);
        tester().drag(top, {top.x, top.y + 150}, 0.3, 6);
        EXPECT_EQ(page->contentOffset().y, 0);
        writeScreenshot(c.name);
    }
}

}  // namespace
}  // namespace kvtest
