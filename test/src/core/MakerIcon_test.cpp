// The floating maker icon and the repair link button on the key window.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "DeviceFixture.h"
#include "TestEnvironment.h"
#include "core/CustomSetting.h"
#include "hw/Device.h"
#include "hw/UrlOpener.h"
#include "os/Bundle.h"
#include "os/Random.h"
#include "os/RunLoop.h"
#include "os/Sandbox.h"
#include "tester/Tester.h"
#include "ui/Application.h"
#include "ui/Button.h"
#include "ui/DeviceScreen.h"
#include "ui/ImageView.h"
#include "ui/Screen.h"
#include "ui/ViewController.h"
#include "ui/Window.h"

namespace {

// A browser screen that records what the openers ask of it.
class RecordingBrowser : public ui::ViewController, public WebBrowser {
  public:
    explicit RecordingBrowser(bool toolbar) : withToolbar(toolbar) {}
    void loadURL(const std::string& url) override { loaded.push_back("url:" + url); }
    void loadHTMLString(const std::string& html) override { loaded.push_back("html:" + html); }
    void setIsATM(bool atm) override { isATM = atm; }
    uint64_t webType() const override { return type; }
    void setWebType(uint64_t t) override { type = t; }
    bool withToolbar = true;
    bool isATM = false;
    uint64_t type = 0;
    std::vector<std::string> loaded;
};

class RecordingWebLink : public WebLink {
  public:
    std::shared_ptr<ui::ViewController> makeBrowser(bool withToolbar) override {
        made.push_back(std::make_shared<RecordingBrowser>(withToolbar));
        return made.back();
    }
    std::shared_ptr<ui::ViewController> makePromotionBrowser() override {
        return makeBrowser(false);
    }
    std::vector<std::shared_ptr<RecordingBrowser>> made;
};

class MakerIconTest : public kvtest::DeviceTest {
  protected:
    void SetUp() override {
        ui::followDeviceScreen();
        os::Random::shared().seed(7);
    }

    static CustomSetting& settings() { return CustomSetting::sharedInstance(); }
    static void runFor(double seconds) { os::RunLoop::main().runFor(seconds); }

    // A fresh key window on the current profile, then the settings object's set-up.
    void launchWindow() {
        window.reset();
        window = std::make_shared<ui::Window>();
        window->makeKeyAndVisible();
        settings().setupAfterInitialization();
    }
    // The profile `base` with another model identifier.
    void loadModel(const std::string& base, const std::string& model) {
        auto text =
            os::file::read(*os::Sandbox::shared().resourcePath("devices/" + base + ".json"));
        os::Value profile = os::parseJSON(*text);
        profile["modelIdentifier"] = model;
        device().loadProfile(profile);
    }
    std::shared_ptr<ui::View> repairLink() const { return window->viewWithTag(100); }
    size_t buttonsOnWindow() const {
        return std::count_if(window->subviews().begin(), window->subviews().end(),
                             [](const auto& v) { return dynamic_cast<ui::Button*>(v.get()); });
    }

    std::shared_ptr<ui::Window> window;
};

TEST_F(MakerIconTest, FirstShowLeavesAGhostThenSameCentreOnlyFadesIn) {
    launchWindow();
    auto icon = settings().makerButton();
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->superview(), window.get());
    EXPECT_TRUE(icon->isHidden());
    EXPECT_EQ(icon->alpha(), 0);
    EXPECT_FALSE(icon->isUserInteractionEnabled());
    const gfx::Point main = settings().makerButtonOriginalCenterP();
    EXPECT_EQ(icon->center(), (gfx::Point{74, main.y}));  // built 39 points right of its place
    EXPECT_EQ(buttonsOnWindow(), 1u);

    settings().showMakerIconForMainScreen();
    // The ghost fades out at the old place while the icon fades in at the main-screen centre.
    ASSERT_EQ(buttonsOnWindow(), 2u);
    std::shared_ptr<ui::View> ghost;
    for (const auto& v : window->subviews())
        if (dynamic_cast<ui::Button*>(v.get()) && v != icon) ghost = v;
    ASSERT_TRUE(ghost);
    EXPECT_EQ(ghost->center(), (gfx::Point{74, main.y}));
    EXPECT_FALSE(ghost->isUserInteractionEnabled());
    EXPECT_EQ(ghost->alpha(), 0);
    EXPECT_EQ(icon->center(), main);
    EXPECT_FALSE(icon->isHidden());
    EXPECT_EQ(icon->alpha(), 1);
    EXPECT_EQ(window->subviews().back(), icon);
    runFor(0.2);
    EXPECT_EQ(ghost->superview(), nullptr);
    EXPECT_EQ(buttonsOnWindow(), 1u);

    // At the centre it already has: no ghost, only the fade.
    settings().hideMakerIconWithAnimation(false);
    EXPECT_TRUE(icon->isHidden());
    settings().showMakerIcon();
    EXPECT_EQ(buttonsOnWindow(), 1u);
    EXPECT_FALSE(icon->isHidden());
    EXPECT_EQ(icon->alpha(), 1);

    // The full-screen-test place is another centre: a ghost again.
    settings().showMakerIconForFullScreenTest();
    EXPECT_EQ(buttonsOnWindow(), 2u);
    EXPECT_EQ(icon->center(), (gfx::Point{35, 35}));
    runFor(0.2);
    EXPECT_EQ(buttonsOnWindow(), 1u);
}

TEST_F(MakerIconTest, ResumeActsOnlyWhenTheSavedStateDiffers) {
    launchWindow();
    auto icon = settings().makerButton();
    settings().showMakerIconForMainScreen();
    runFor(0.2);

    // Equal states while the fade-out runs: nothing happens, the hide completes.
    settings().hideMakerIcon();
    settings().saveMakerIconState();
    settings().resumeMakerIconState();
    EXPECT_FALSE(icon->isHidden());
    runFor(0.2);
    EXPECT_TRUE(icon->isHidden());

    // Saved hidden, now shown: resume hides.
    settings().showMakerIcon();
    settings().resumeMakerIconState();
    runFor(0.2);
    EXPECT_TRUE(icon->isHidden());

    // Saved shown, now hidden: resume shows at the last centre.
    settings().showMakerIconForFullScreenTest();
    settings().saveMakerIconState();
    settings().hideMakerIconWithAnimation(false);
    settings().resumeMakerIconState();
    runFor(0.2);
    EXPECT_FALSE(icon->isHidden());
    EXPECT_EQ(icon->center(), (gfx::Point{35, 35}));

    // A show during the fade-out wins over the fade's end.
    settings().hideMakerIcon();
    settings().showMakerIcon();
    runFor(0.2);
    EXPECT_FALSE(icon->isHidden());
}

TEST_F(MakerIconTest, MainScreenCentreFollowsTheIslandModels) {
    struct Case {
        const char* model;
        double offset;
    };
    const Case cases[] = {
        {"iPhone17,5", 22},  // island, but this model keeps the lower offset
        {"iPhone17,1", 44}, {"iPhone18,1", 44}, {"iPhone16,1", 22},  // island before major 17
        {"iPhone10,3", 22},                                          // notch, no island
        {"iPhone10,1", 22},                                          // neither
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        loadModel("iphone-15-pro", c.model);
        launchWindow();
        const double statusBar = window->statusBarHeight();
        EXPECT_EQ(settings().heightOfStatusBar(), statusBar);
        EXPECT_EQ(settings().makerButtonOriginalCenterP(), (gfx::Point{35, c.offset + statusBar}));
        EXPECT_EQ(settings().makerButtonCurrentCenterP(), settings().makerButtonOriginalCenterP());
        EXPECT_EQ(settings().makerButton()->frame(),
                  (gfx::Rect{37, c.offset + statusBar - 37, 74, 74}));
    }
}

TEST_F(MakerIconTest, TheLogoSitsInTheNavigationBarNotOverTheStatusBar) {
    for (const char* profile : {"iphone-8", "ipad-air-wifi", "iphone-15-pro"}) {
        SCOPED_TRACE(profile);
        loadDevice(profile);
        launchWindow();
        settings().showMakerIconForMainScreen();
        runFor(0.2);
        auto icon = settings().makerButton();
        ASSERT_TRUE(icon);
        icon->layoutIfNeeded();
        const gfx::Rect logo = icon->imageView()->convertRect(icon->imageView()->bounds(), nullptr);
        const double statusBar = window->statusBarHeight();
        EXPECT_GT(logo.height(), 20);
        EXPECT_GE(logo.minY(), statusBar);
        EXPECT_LE(logo.maxY(), statusBar + 44);  // the navigation bar below it
    }
}

TEST_F(MakerIconTest, RepairLinkSitsAboveTheHomeIndicator) {
    struct Case {
        const char* profile;
        double margin;
    };
    for (const Case c : {Case{"iphone-15-pro", 30}, Case{"iphone-8", 15}}) {
        SCOPED_TRACE(c.profile);
        loadDevice(c.profile);
        launchWindow();
        const gfx::Size screen = ui::Screen::main().bounds().size;
        auto link = repairLink();
        ASSERT_TRUE(link);
        EXPECT_EQ(link->frame(),
                  (gfx::Rect{screen.width - 68, screen.height - c.margin - 50, 50, 50}));
        EXPECT_TRUE(link->isHidden());
        EXPECT_EQ(link->alpha(), 0);
        EXPECT_FALSE(settings().isLinkButtonsShowing());
    }
}

TEST_F(MakerIconTest, LinkButtonsBounceEvenWhenTheRepairOfferIsOff) {
    launchWindow();
    auto link = repairLink();
    const gfx::Point rest = link->center();

    settings().showLinkButtons();
    EXPECT_TRUE(settings().isLinkButtonsShowing());
    EXPECT_TRUE(link->isHidden());  // no repair offer: nothing shows
    // The bounce timer still lifts the hidden button 16 points and brings it back.
    ASSERT_TRUE(os::RunLoop::main().runUntil([&] { return link->center().y < rest.y; }, 1));
    EXPECT_EQ(link->center(), (gfx::Point{rest.x, rest.y - 16}));
    runFor(0.5);
    EXPECT_EQ(link->center(), rest);
    // The next bounce waits more than two seconds after the last one ended.
    runFor(1.5);
    EXPECT_EQ(link->center(), rest);
    ASSERT_TRUE(os::RunLoop::main().runUntil([&] { return link->center().y < rest.y; }, 2));

    // With the offer on, showing fades the button in; hiding fades it out and stops the bounce.
    runFor(1);
    settings().setHasRepairFunction(true);
    settings().showLinkButtons();
    EXPECT_FALSE(link->isHidden());
    EXPECT_EQ(link->alpha(), 1);
    settings().hideLinkButtons();
    EXPECT_FALSE(settings().isLinkButtonsShowing());
    runFor(0.5);
    EXPECT_TRUE(link->isHidden());
    EXPECT_FALSE(os::RunLoop::main().runUntil([&] { return link->center().y < rest.y; }, 5));

    // Bringing them to the front while hidden shows them again.
    settings().bringLinkButtonsToFront();
    EXPECT_TRUE(settings().isLinkButtonsShowing());
    EXPECT_EQ(window->subviews().back(), link);
    EXPECT_FALSE(link->isHidden());
}

TEST_F(MakerIconTest, RepairPressHidesTheHintAndAsksForThePromotionPage) {
    launchWindow();
    settings().setHasRepairFunction(true);
    settings().showLinkButtons();
    runFor(0.3);
    ui::Tester tester(window);
    auto link = repairLink();
    std::shared_ptr<ui::ImageView> hint;
    for (const auto& v : link->subviews())
        if (auto image = std::dynamic_pointer_cast<ui::ImageView>(v);
            image && image->frame() == gfx::Rect{38, 0, 12, 12})
            hint = image;
    ASSERT_TRUE(hint);
    EXPECT_FALSE(hint->isHidden());
    // It fades in and bounces now and then; a person waits for it to stand still.
    EXPECT_TRUE(tester.waitForText("Repair"));

    settings().setRepairConfig({{"HTML", "<p>##FAILED_COUNT## failed</p>"}});
    auto link2 = std::make_shared<RecordingWebLink>();
    settings().setWebLink(link2);
    window->setRootViewController(std::make_shared<ui::ViewController>());
    tester.tap(*link->subviews().front());
    EXPECT_TRUE(hint->isHidden());
    // The repair page opens in a promotion browser over the top-most screen.
    ASSERT_EQ(link2->made.size(), 1u);
    auto page = link2->made.front();
    EXPECT_FALSE(page->withToolbar);
    EXPECT_EQ(page->webType(), 1u);
    runFor(1);
    EXPECT_EQ(window->rootViewController()->presentedViewController(), page);
    EXPECT_EQ(page->loaded, (std::vector<std::string>{"html:<p>0 failed</p>"}));
    EXPECT_EQ(settings().linkWebVC(), page);
}

TEST_F(MakerIconTest, TintKeepsAlphaAndTakesTheColour) {
    // A 2 x 2 image: opaque blue, half-transparent green, clear, a faint white.
    const uint8_t rgba[] = {0, 0, 255, 255, 0, 255, 0, 128, 0, 0, 0, 0, 255, 255, 255, 40};
    const gfx::Image image = gfx::Image::fromRGBA(2, 2, rgba, 2);
    const gfx::Color red = gfx::Color::red();
    const gfx::Image tinted = CustomSetting::changeColorOfImage_toColor(image, red);
    ASSERT_FALSE(tinted.isNull());
    EXPECT_EQ(tinted.size(), image.size());
    EXPECT_EQ(tinted.scale(), 2);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 2; ++x) {
            SCOPED_TRACE(x + 2 * y);
            const gfx::Color before = image.pixel(x, y), after = tinted.pixel(x, y);
            EXPECT_NEAR(after.a, before.a, 1.5 / 255);
            if (before.a > 0.1) {
                EXPECT_NEAR(after.r, 1, 0.02);
                EXPECT_NEAR(after.g, 0, 0.02);
                EXPECT_NEAR(after.b, 0, 0.02);
            }
        }
    }
    EXPECT_TRUE(CustomSetting::changeColorOfImage_toColor({}, red).isNull());

    // The icon takes the tinted logo as its normal image.
    launchWindow();
    settings().changeMakerButtonColor(gfx::Color::systemBlue());
    const gfx::Image logo = gfx::Image::named("maker_rabbit_circle_large.png");
    const gfx::Image shown = settings().makerButton()->image(ui::ControlState::Normal);
    ASSERT_EQ(shown.pixelWidth(), logo.pixelWidth());
    const int cx = logo.pixelWidth() / 2, cy = logo.pixelHeight() / 2;
    EXPECT_NEAR(shown.pixel(cx, cy).a, logo.pixel(cx, cy).a, 1.5 / 255);
    if (logo.pixel(cx, cy).a > 0.5) {
        EXPECT_NEAR(shown.pixel(cx, cy).b, 1, 0.02);
    }
}

TEST_F(MakerIconTest, IconPressOpensTheMakerSiteOnlyWhenPressable) {
    launchWindow();
    settings().showMakerIconForMainScreen();
    runFor(0.2);
    auto icon = settings().makerButton();
    ui::Tester tester(window);
    auto& urls = device().urls();
    urls.clearOpened();

    tester.tap(*icon);  // no touches yet
    runFor(0.1);
    EXPECT_TRUE(urls.openedURLs().empty());

    settings().setMakerIconPressable(true);
    EXPECT_EQ(tester.tap(*icon), icon);
    runFor(0.1);
    ASSERT_EQ(urls.openedURLs().size(), 1u);
    EXPECT_EQ(urls.openedURLs()[0].url, "https://www.kestrelvale.example/");
}

TEST_F(MakerIconTest, SnapshotWithIconAndRepairLink) {
    launchWindow();
    window->setBackgroundColor(gfx::Color::white());
    settings().setHasRepairFunction(true);
    settings().showMakerIconForMainScreen();
    settings().showLinkButtons();
    runFor(1);  // the fades and the first bounce are over
    settings().hideLinkWarnButtons();
    ui::Tester tester(window);
    const auto path = kvtest::Environment::outputDir() / "core_maker_icon.png";
    EXPECT_TRUE(tester.writeScreenshot(path));
    // The repair button's grey shows near its bottom edge, inside its circle.
    const gfx::Image shot = tester.screenshot(1);
    const gfx::Rect frame = repairLink()->frame();
    const gfx::Color grey =
        shot.pixel(static_cast<int>(frame.midX()), static_cast<int>(frame.maxY() - 3));
    EXPECT_NEAR(grey.r, 0.5, 0.05);
}

}  // namespace
