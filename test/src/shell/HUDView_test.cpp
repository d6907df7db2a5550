// The HUD: its panel geometry by screen width, the shared instance from the main and from other
// threads, the request queue's order and duplicates, the button calling the target of the request
// it belonged to, hiding, the notice line, and calls from other threads done on main.
#include "shell/HUDView.h"

#include <gtest/gtest.h>

#include <thread>

#include "AppShellFixture.h"
#include "Languages.h"
#include "TestEnvironment.h"
#include "core/CustomUtil.h"
#include "os/Locale.h"
#include "os/Queue.h"
#include "ui/Label.h"
#include "ui/Screen.h"

namespace {

// A screen that queues notices and counts the presses of their button.
class Operator {
  public:
    void skip() {
        ++presses;
        // Like the test operators, it reads which notice was on screen.
        if (auto hud = HUDView::sharedInstance()) seen.push_back(hud->hudLabel()->text());
    }
    void other() { ++others; }
    int presses = 0, others = 0;
    std::vector<std::string> seen;
};

class HUDViewTest : public AppShellTest {
  protected:
    void SetUp() override {
        AppShellTest::SetUp();
        makeWindow();
    }
    std::shared_ptr<HUDView> hud() { return HUDView::sharedInstance(); }
    std::vector<std::string> queued() {
        std::vector<std::string> out;
        for (const auto& i : hud()->infoArray()) out.push_back(i.labelTitle);
        return out;
    }
    bool showing() { return !hud()->isHidden(); }
    std::string onScreen() { return hud()->hudLabel()->text(); }
    // Presses the panel's button as a person would.
    void pressButton() {
        ui::Tester tester(window);
        tester.tap(*hud()->skipBtn());
    }
    // Runs `work` on another thread and waits for it; what it posts to main runs later.
    static void onBackgroundThread(const std::function<void()>& work) {
        std::thread t(work);
        t.join();
    }

    std::shared_ptr<Operator> op = std::make_shared<Operator>();
};

struct Geometry {
    double width, height;
    double side, title, notice, button;
};

TEST_F(HUDViewTest, ThePanelScalesWithTheScreenUpTo400Points) {
    for (const auto& c :
         {Geometry{320, 568, 256, 20, 16, 24}, Geometry{393, 852, 314.4, 24.5625, 19.65, 29.475},
          Geometry{768, 1024, 400, 31.25, 25, 37.5}}) {
        SCOPED_TRACE(c.width);
        HUDView::resetSharedInstance();
        ui::Screen::main().configure({c.width, c.height}, 2, {}, 20);
        makeWindow();
        auto panel = hud();
        ASSERT_TRUE(panel);
        const double S = c.side;
        EXPECT_NEAR(panel->frame().width(), S, 1e-4);
        EXPECT_NEAR(panel->frame().x(), (c.width - S) / 2, 1e-4);
        EXPECT_NEAR(panel->frame().y(), (c.height - S) / 2, 1e-4);
        EXPECT_NEAR(panel->layer().cornerRadius(), 0.05 * S, 1e-4);
        EXPECT_TRUE(panel->clipsToBounds());
        EXPECT_EQ(panel->alpha(), 1.0);
        EXPECT_EQ(panel->backgroundColor(), gfx::Color::black());
        EXPECT_NEAR(panel->hudLabel()->font().pointSize(), c.title, 1e-3);
        EXPECT_NEAR(panel->countDownLabel()->font().pointSize(), c.notice, 1e-3);
        EXPECT_NEAR(panel->skipBtn()->titleLabel()->font().pointSize(), c.button, 1e-3);
        EXPECT_TRUE(
            nearRect(panel->hudLabel()->frame(), {0.05 * S, 0.05 * S, 0.9 * S, S / 3}, 1e-3));
        EXPECT_TRUE(nearRect(panel->skipBtn()->frame(),
                             {0.2 * S, 0.85 * S - c.button, 0.6 * S, 1.2 * c.button}, 1e-3));
        // The notice line sits midway between the indicator and the button.
        const double mid =
            (panel->activityIndicator()->frame().maxY() + panel->skipBtn()->frame().minY()) / 2;
        EXPECT_NEAR(panel->countDownLabel()->center().y, mid, 1e-4);
        EXPECT_NEAR(panel->activityIndicator()->center().x, S / 2, 1e-4);
        EXPECT_TRUE(panel->activityIndicator()->isAnimating());
        EXPECT_EQ(panel->skipBtn()->titleColor(ui::ControlState::Normal), gfx::Color::white());
        EXPECT_EQ(panel->skipBtn()->titleColor(ui::ControlState::Highlighted),
                  gfx::Color::lightGray());
        // It waits hidden in the application's window.
        EXPECT_EQ(panel->window(), window.get());
        EXPECT_TRUE(panel->isHidden());
        EXPECT_TRUE(panel->infoArray().empty());
    }
}

// Over a screen full of text the panel shows none of it, and its button's word fits whole in every
// language, on the narrowest phone screen and a common one.
TEST_F(HUDViewTest, ThePanelHidesWhatIsBehindItAndItsButtonWordFits) {
    for (const double width : {320.0, 375.0}) {
        SCOPED_TRACE(width);
        HUDView::resetSharedInstance();
        ui::Screen::main().configure({width, 667}, 2, {}, 20);
        makeWindow();
        // Light text under the panel, where the one-tap list shows its rows.
        auto behind = std::make_shared<ui::Label>(window->bounds());
        behind->setText(std::string(400, 'W'));
        behind->setNumberOfLines(0);
        behind->setTextColor(gfx::Color::white());
        behind->setBackgroundColor(gfx::Color::white());
        window->addSubview(behind);
        auto panel = hud();
        ASSERT_TRUE(panel);
        for (const char* language : kvtest::kEveryLanguage) {
            SCOPED_TRACE(language);
            os::Locale::current().setPreferredLanguages({language});
            const std::string skip = CustomUtil::langStr("LOCALIZE_COMMON_SKIP");
            HUDView::hide();
            HUDView::showWithAddedInfo_closeButtonTitle_target_method("Turn on mobile data", skip,
                                                                      op, &Operator::skip);
            window->layoutIfNeeded();
            const auto& title = *panel->skipBtn()->titleLabel();
            ASSERT_EQ(title.text(), skip);
            const double natural = title.sizeThatFits({0, 0}).width;
            // Within the rounding of the natural width to whole points.
            EXPECT_LE(natural * title.fontScaleForBounds(), title.bounds().width() + 1);
            EXPECT_LE(title.frame().maxX(), panel->skipBtn()->bounds().width() + 0.5);
            EXPECT_GE(title.fontScaleForBounds(), 0.5);
            if (width == 375 && std::string(language) == "de") {
                EXPECT_TRUE(window->writeSnapshotPNG(kvtest::Environment::outputDir() /
                                                     "hud-panel-375-de.png"));
            }
        }
        // Black where the panel draws nothing, however light what lies under it.
        const gfx::Image picture = window->snapshot(1);
        const gfx::Rect f = panel->frame();
        for (const double y : {0.2, 0.5, 0.97})
            EXPECT_EQ(picture.pixel(int(f.x() + 0.1 * f.width()), int(f.y() + y * f.height())),
                      gfx::Color::black())
                << y;
    }
}

TEST_F(HUDViewTest, TheSharedPanelIsMadeOnceAndOnTheMainThread) {
    std::shared_ptr<HUDView> first, second;
    onBackgroundThread([&] {
        first = HUDView::sharedInstance();
        second = HUDView::sharedInstance();
    });
    EXPECT_FALSE(first);  // a first call off the main thread answers nothing
    EXPECT_FALSE(second);
    runFor(0.1);
    std::shared_ptr<HUDView> later;
    onBackgroundThread([&] { later = HUDView::sharedInstance(); });
    ASSERT_TRUE(later);
    EXPECT_EQ(later, HUDView::sharedInstance());
    // Only one panel went into the window.
    int panels = 0;
    for (const auto& v : window->subviews()) panels += dynamic_cast<HUDView*>(v.get()) != nullptr;
    EXPECT_EQ(panels, 1);
}

TEST_F(HUDViewTest, OnlyTheFirstQueuedRequestIsOnScreen) {
    HUDView::showWithAddedInfo_buttonTitle_target_method("A", "Skip", op, &Operator::skip);
    HUDView::showWithAddedInfo_buttonTitle_target_method("B", "Cancel", op, &Operator::other);
    EXPECT_EQ(queued(), (std::vector<std::string>{"A", "B"}));
    EXPECT_TRUE(showing());
    EXPECT_EQ(onScreen(), "A");
    EXPECT_EQ(hud()->skipBtn()->title(ui::ControlState::Normal), "Skip");
    ui::Tester tester(window);
    EXPECT_TRUE(tester.isShowing("A"));
    EXPECT_FALSE(tester.isShowing("B"));

    HUDView::removeInfo("B");  // not on screen: the panel stays as it is
    EXPECT_EQ(onScreen(), "A");
    EXPECT_EQ(queued(), (std::vector<std::string>{"A"}));
    HUDView::showWithAddedInfo_buttonTitle_target_method("B", "Cancel", op, &Operator::other);
    EXPECT_EQ(onScreen(), "A");
    HUDView::removeInfo("A");
    EXPECT_EQ(onScreen(), "B");
    EXPECT_EQ(hud()->skipBtn()->title(ui::ControlState::Normal), "Cancel");
    HUDView::removeInfo("B");
    EXPECT_FALSE(showing());
    EXPECT_TRUE(queued().empty());
    EXPECT_EQ(onScreen(), "B");  // the title keeps its last text
}

TEST_F(HUDViewTest, ATitleAlreadyQueuedIsRefused) {
    HUDView::showWithAddedInfo_buttonTitle_target_method("A", "Skip", op, &Operator::skip);
    HUDView::showWithAddedInfo_closeButtonTitle_target_method("A", "Other", op, &Operator::other);
    EXPECT_EQ(queued(), (std::vector<std::string>{"A"}));
    EXPECT_FALSE(hud()->infoArray()[0].closeAfterButtonPressed);
    HUDView::removeInfo("A");
    EXPECT_TRUE(queued().empty());
    EXPECT_FALSE(showing());
    // A text that matches nothing but is still on the panel hides it again.
    HUDView::removeInfo("A");
    EXPECT_FALSE(showing());
}

TEST_F(HUDViewTest, TheButtonCallsTheTargetOfTheRequestItBelongedTo) {
    auto second = std::make_shared<Operator>();
    HUDView::showWithAddedInfo_closeButtonTitle_target_method("A", "Skip", op, &Operator::skip);
    HUDView::showWithAddedInfo_buttonTitle_target_method("B", "Cancel", second, &Operator::skip);
    pressButton();
    EXPECT_EQ(op->presses, 1);
    EXPECT_EQ(second->presses, 0);
    EXPECT_EQ(op->seen, (std::vector<std::string>{"B"}));  // A had already made way for B
    EXPECT_EQ(queued(), (std::vector<std::string>{"B"}));
    EXPECT_EQ(onScreen(), "B");

    // B stays queued after its press: the owner removes it.
    pressButton();
    EXPECT_EQ(second->presses, 1);
    EXPECT_EQ(second->seen, (std::vector<std::string>{"B"}));
    EXPECT_EQ(queued(), (std::vector<std::string>{"B"}));
    EXPECT_TRUE(showing());
}

TEST_F(HUDViewTest, AGoneTargetIsNotCalledButItsRequestStillCloses) {
    auto gone = std::make_shared<Operator>();
    HUDView::showWithAddedInfo_closeButtonTitle_target_method("A", "Skip", gone, &Operator::skip);
    gone.reset();
    pressButton();  // nothing to call; no crash
    EXPECT_TRUE(queued().empty());
    EXPECT_FALSE(showing());

    // A request without a live target leaves the pair in force: the earlier target is called.
    HUDView::showWithAddedInfo_buttonTitle_target_method("B", "Skip", op, &Operator::skip);
    auto ghost = std::make_shared<Operator>();
    HUDView::showWithAddedInfo_closeButtonTitle_target_method("C", "Skip", ghost, &Operator::skip);
    ghost.reset();
    HUDView::removeInfo("B");
    EXPECT_EQ(onScreen(), "C");
    pressButton();
    EXPECT_EQ(op->presses, 1);
    EXPECT_TRUE(queued().empty());
}

TEST_F(HUDViewTest, HidingDropsEveryRequestAndClearsTheNotice) {
    for (const char* t : {"A", "B", "C"})
        HUDView::showWithAddedInfo_buttonTitle_target_method(t, "Skip", op, &Operator::skip);
    HUDView::setNotice("9");
    HUDView::hide();
    EXPECT_TRUE(queued().empty());
    EXPECT_FALSE(showing());
    EXPECT_EQ(hud()->countDownLabel()->text(), "");
    EXPECT_EQ(window->subviews().front(), hud());  // sent to the back
    HUDView::showWithAddedInfo_buttonTitle_target_method("D", "Skip", op, &Operator::skip);
    EXPECT_EQ(onScreen(), "D");
    EXPECT_TRUE(showing());
    EXPECT_EQ(window->subviews().back(), hud());  // brought to the front
}

TEST_F(HUDViewTest, ANoticeSetWhileHiddenShowsWithTheNextRequest) {
    HUDView::setNotice("Left 7 s");
    HUDView::showWithAddedInfo_buttonTitle_target_method("A", "Skip", op, &Operator::skip);
    ui::Tester tester(window);
    EXPECT_TRUE(tester.isShowing("Left 7 s"));
    HUDView::setNotice("Left 6 s");
    EXPECT_TRUE(tester.isShowing("Left 6 s"));
    HUDView::removeInfo("A");
    EXPECT_EQ(hud()->countDownLabel()->text(), "");  // the hide cleared it
    HUDView::setNotice("");
    HUDView::showWithAddedInfo_buttonTitle_target_method("B", "Skip", op, &Operator::skip);
    EXPECT_EQ(hud()->countDownLabel()->text(), "");
}

TEST_F(HUDViewTest, CallsFromOtherThreadsAreCarriedOutOnMainInOrder) {
    hud();  // made on main first, as the launch does
    onBackgroundThread([&] {
        HUDView::showWithAddedInfo_buttonTitle_target_method("A", "Skip", op, &Operator::skip);
        HUDView::showWithAddedInfo_closeButtonTitle_target_method("B", "Skip", op, &Operator::skip);
        HUDView::setNotice("3");
        HUDView::removeInfo("A");
    });
    runFor(0.1);
    EXPECT_EQ(queued(), (std::vector<std::string>{"B"}));
    EXPECT_EQ(onScreen(), "B");
    EXPECT_EQ(hud()->countDownLabel()->text(), "3");
    onBackgroundThread([] { HUDView::hide(); });
    EXPECT_TRUE(showing());  // not yet: the hide waits for the main thread
    runFor(0.1);
    EXPECT_FALSE(showing());
}

TEST_F(HUDViewTest, RequestsBeforeThePanelExistsDoNothing) {
    onBackgroundThread([&] {
        HUDView::showWithAddedInfo_buttonTitle_target_method("A", "Skip", op, &Operator::skip);
    });
    runFor(0.1);
    EXPECT_TRUE(queued().empty());
    EXPECT_FALSE(showing());
}

}  // namespace
