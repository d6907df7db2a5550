// The check tab's home screen on the Tester, inside the launch's tab shell: the one-tap page first,
// pages turned only by the switch button, the exam-mode switch with its one member offer per
// process, the run lock, the certificate icon, the console commands and the appearance per mode.
#include <gtest/gtest.h>

#include "../FlowsTest.h"
#include "flows/CheckListViewController.h"
#include "flows/OneTapCircleView.h"
#include "flows/certificate/CertificateReportViewController.h"
#include "flows/home/CheckNewViewController.h"
#include "framework/CheckItemView.h"
#include "os/UserDefaults.h"
#include "shell/CustomTabBarButton.h"
#include "shell/CustomTabBarContainer.h"
#include "shell/CustomTabBarView.h"
#include "shell/ShellScreens.h"
#include "ui/Application.h"
#include "ui/BlurView.h"
#include "ui/Layer.h"
#include "ui/NavigationController.h"

namespace {

// Counts the offers and lets nobody in, as for a user who is not a signed-in member.
class RecordingGate : public ProfessionalMemberGate {
  public:
    // Refuses without ever calling the completion, so a mode switch that waited for either answer
    // would not happen in these tests.
    bool checkMemberForProfessionalTestInViewController_alertViewCompletion(
        const std::shared_ptr<ui::ViewController>&, std::function<void(bool)>) override {
        ++offers;
        return false;
    }
    int offers = 0;
};

// A test screen that takes exam settings from the console.
class SettingsScreen : public kvtest::GenericTestScreen {
  public:
    SettingsScreen() : kvtest::GenericTestScreen(kvtest::GenericScreenSetup::withAnswers()) {}
    // Announces that the screen takes settings. The text from stringForExamSettingInfo() then
    // appears as the message of the settings alert, and what is typed there comes back through
    // monitorExamSetting() into `received`.
    bool respondsToMonitorExamSetting() const override { return true; }
    void monitorExamSetting(const std::string& setting) override { received = setting; }
    std::optional<std::string> stringForExamSettingInfo() const override { return "volume=0.5"; }
    std::string received;
};

// Fixture that runs the home screen inside the real tab shell. Rows and screen registrations are
// prepared first, then launch() builds the shell; home() and the helpers based on it read
// `container` and may be used only after that.
class CheckHomeTest : public FlowsTest {
  protected:
    void SetUp() override {
        FlowsTest::SetUp();
        CheckFlowHooks::shared().setMemberGate(gate);
        // Has to come before launch(), or the check tab would be built without the check home in
        // it.
        CheckNewViewController::registerInStoryboard();
    }
    // The tab shell as the launch makes it, on the rows the test has set.
    void launch() {
        container = ShellScreens::makeTabBarContainer();
        window->setRootViewController(container);
        runFor(0.5);
    }

    // The check tab is the third one, index 2, and its navigation controller has the home screen
    // at the bottom of its stack. Gives null when either has another type; at() throws if there
    // are fewer than three tabs.
    std::shared_ptr<CheckNewViewController> home() const {
        auto navigation =
            std::dynamic_pointer_cast<ui::NavigationController>(container->viewControllers().at(2));
        return navigation ? std::dynamic_pointer_cast<CheckNewViewController>(
                                navigation->viewControllers().front())
                          : nullptr;
    }
    // Dereferences home() unchecked, so a test should first have made sure that the tab holds the
    // check home.
    ui::NavigationController& navigation() const { return *home()->navigationController(); }
    // Null when the page controller shows nothing, so a comparison with an expected page fails
    // instead of reading an empty list.
    std::shared_ptr<ui::ViewController> shownPage() const {
        const auto& pages = home()->pageVC()->viewControllers();
        return pages.empty() ? nullptr : pages.front();
    }
    // True means that the tap hit some view, not that the page turned; the tests check the page
    // separately after turn().
    bool tapJump() { return ui::Tester(window).tap(*home()->jumpButton()) != nullptr; }
    // Waits for a page change to settle.
    static void turn() { runFor(0.5); }
    // A title without a colour of its own counts as black, which fails the comparisons with blue
    // and white below without reading an empty optional.
    gfx::Color titleColor() const {
        return navigation().navigationBar()->titleTextAttributes().foregroundColor.value_or(
            gfx::Color::black());
    }

    // Whether a tap reached `target` (or a view inside it), not a view over it.
    static bool landedOn(const std::shared_ptr<ui::View>& hit, const ui::View& target) {
        // No hit at all counts as a miss. This lets a test tell a control that refused a tap from
        // one that the tap never reached.
        return hit && (hit.get() == &target || hit->isDescendantOf(&target));
    }

    // Shared with the flow hooks; the fixture keeps its own reference to read the number of
    // offers. Each test gets a new gate and so starts counting at zero.
    std::shared_ptr<RecordingGate> gate = std::make_shared<RecordingGate>();
    std::shared_ptr<CustomTabBarContainer> container;
};

TEST_F(CheckHomeTest, TheCheckTabOpensOnTheOneTapPageWithTheSwitchNamingTheList) {
    launch();
    ASSERT_EQ(container->selectedIndex(), 2) << "an English launch starts on the check tab";
    auto screen = home();
    ASSERT_TRUE(screen) << "the tab holds the check home, not a placeholder";
    EXPECT_EQ(shownPage(), screen->checkOneTapViewController());
    EXPECT_EQ(screen->currentPage(), 0);
    const std::string listTitle = CustomUtil::langStr("LOCALIZE_PAGETITLE_CHECK_LIST");
    EXPECT_EQ(screen->jumpButton()->currentTitle(), listTitle);
    EXPECT_TRUE(screen->jumpButton()->isEnabled());
    ui::Tester tester(window);
    EXPECT_TRUE(tester.isShowing(listTitle));
    EXPECT_TRUE(tester.isVisible(*screen->checkOneTapViewController()->circleView()->startBtn()));
    EXPECT_TRUE(tester.isShowing(CustomUtil::langStr("LOCALIZE_CHECKVIEW_TEST_GENERAL")));
    EXPECT_TRUE(tester.isShowing(CustomUtil::langStr("LOCALIZE_CHECKVIEW_TEST_PROFESSIONAL")));
    // This list has the check list first, although the one-tap page is the one with page number 0
    // and the one shown at launch.
    EXPECT_EQ(screen->viewControllers(),
              (std::vector<std::shared_ptr<ui::ViewController>>{
                  screen->checkListViewController(), screen->checkOneTapViewController()}));
    // The reset button belongs to the list and stays hidden on the one-tap page; the next test
    // sees it appear after the switch.
    EXPECT_TRUE(screen->resetBtn()->isHidden());
    EXPECT_EQ(navigation().navigationBar()->rightItemViews().size(), 1u);
}

TEST_F(CheckHomeTest, TheSwitchButtonTurnsBetweenThePagesAndNamesTheOtherOne) {
    launch();
    auto screen = home();
    const std::string listTitle = CustomUtil::langStr("LOCALIZE_PAGETITLE_CHECK_LIST");
    const std::string oneTapTitle = CustomUtil::langStr("LOCALIZE_PAGETITLE_CHECK_ONETAP");
    ASSERT_TRUE(tapJump());
    // Read directly after the tap, before the run loop turns again, because the lock lasts only as
    // long as the page change.
    EXPECT_FALSE(screen->jumpButton()->isEnabled()) << "locked while the page turns";
    turn();
    EXPECT_EQ(shownPage(), screen->checkListViewController());
    EXPECT_EQ(screen->currentPage(), 1);
    EXPECT_EQ(screen->jumpButton()->currentTitle(), oneTapTitle);
    EXPECT_TRUE(screen->jumpButton()->isEnabled());
    EXPECT_FALSE(screen->resetBtn()->isHidden());
    EXPECT_TRUE(ui::Tester(window).isShowing(oneTapTitle));

    ASSERT_TRUE(tapJump());
    turn();
    EXPECT_EQ(shownPage(), screen->checkOneTapViewController());
    EXPECT_EQ(screen->currentPage(), 0);
    EXPECT_EQ(screen->jumpButton()->currentTitle(), listTitle);

    // A second tap while the page turns is ignored: one change, not two.
    ASSERT_TRUE(tapJump());
    // The result is left unchecked, as the locked button may not take the tap at all. Had it
    // counted, the pages would have gone from 0 to 1 and back to 0, so page 1 below proves a
    // single change.
    ui::Tester(window).tap(*screen->jumpButton());
    turn();
    EXPECT_EQ(shownPage(), screen->checkListViewController());
    EXPECT_EQ(screen->currentPage(), 1);
}

TEST_F(CheckHomeTest, SwipesOverThePagesNeverTurnThem) {
    launch();
    auto screen = home();
    ui::Tester tester(window);
    const auto& pageView = *screen->pageVC()->view();
    // The first round swipes over the one-tap page and the second over the list. Both directions
    // are tried on each, because a page has its neighbour on one side only.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const auto before = shownPage();
        for (auto direction : {ui::Tester::Direction::Left, ui::Tester::Direction::Right}) {
            tester.swipe(pageView, direction, 250);
            turn();
            EXPECT_EQ(shownPage(), before);
        }
        // Again on the list, after a page change has switched the page view's scrolling on.
        ASSERT_TRUE(tapJump());
        turn();
    }
}

// Needs the one offer of the process to be still unmade when the test begins, or the first count
// below would be 0.
TEST_F(CheckHomeTest, TheProfessionalTabOffersMembershipOncePerProcessAndSwitchesAnyway) {
    launch();
    auto screen = home();
    ui::Tester tester(window);
    const std::string general = CustomUtil::langStr("LOCALIZE_CHECKVIEW_TEST_GENERAL");
    const std::string professional = CustomUtil::langStr("LOCALIZE_CHECKVIEW_TEST_PROFESSIONAL");
    auto& settings = CustomSetting::sharedInstance();

    ASSERT_TRUE(tester.tap(professional));
    runFor(0.5);
    EXPECT_EQ(gate->offers, 1);
    EXPECT_EQ(settings.examMode(), ExamModeProfessional) << "the switch happens without sign-in";
    // Index 1 is the professional tab and 0 the general one, the same numbers that the page
    // indicator's callback gets further down.
    EXPECT_EQ(screen->pageIndicator()->pageIndex(), 1u);

    ASSERT_TRUE(tester.tap(general));
    runFor(0.5);
    EXPECT_EQ(settings.examMode(), ExamModeGeneral);
    ASSERT_TRUE(tester.tap(professional));
    runFor(0.5);
    EXPECT_EQ(settings.examMode(), ExamModeProfessional);
    EXPECT_EQ(gate->offers, 1) << "no second offer in the same process";

    // A new screen of the same process offers nothing either.
    ASSERT_TRUE(tester.tap(general));
    auto another = std::make_shared<CheckNewViewController>();
    // The view has to be loaded before pageIndicator() is dereferenced in the next line.
    another->loadViewIfNeeded();
    // This second screen is in no window and cannot be tapped, so the test calls the indicator's
    // callback itself, reporting a change to page 1 from page 0.
    another->mcPageIndicator_didChangePage_fromPage(*another->pageIndicator(), 1, 0);
    EXPECT_EQ(gate->offers, 1);
}

TEST_F(CheckHomeTest, ARunLocksTheScreenAndTheListComesForwardWhenItEnds) {
    // The vibrator is checked by the runner itself, so nothing covers the screen meanwhile: the
    // taps below reach the professional tab and the certificate icon, which refuse them.
    onlyTests({CheckTypeVibrator});
    launch();
    auto screen = home();
    auto page = screen->checkOneTapViewController();
    ui::Tester tester(window);
    const std::string professional = CustomUtil::langStr("LOCALIZE_CHECKVIEW_TEST_PROFESSIONAL");
    ASSERT_TRUE(tester.tap(*page->circleView()->startBtn()));
    runFor(0.2);
    // The expectations that follow mean something only during a run, so the test stops here if it
    // has not started or is already over.
    ASSERT_TRUE(page->isTesting());

    EXPECT_FALSE(screen->canShowCert());
    EXPECT_FALSE(screen->jumpButton()->isEnabled());
    EXPECT_FALSE(tester.isVisible(*screen->jumpButton())) << "the bottom bar is hidden";
    auto professionalTab = tester.findByText(professional);
    ASSERT_TRUE(professionalTab);
    // Shows that the tap really arrived at the indicator. The unchanged exam mode further down is
    // then a refusal by the screen and not a tap caught by another view.
    EXPECT_TRUE(landedOn(tester.tap(*professionalTab), *screen->pageIndicator()));
    EXPECT_TRUE(
        landedOn(tester.tap(*screen->certificateIconView()), *screen->certificateIconView()));
    const auto& pause = *page->circleView()->pauseBtn();
    // hitTest() on the window wants window coordinates, so the button's bounds are converted
    // before their centre is used.
    const gfx::Rect pauseFrame = pause.convertRect(pause.bounds(), window.get());
    // Only asks which view lies at that point. A real tap would act on the run, which has to go on
    // for the checks below.
    EXPECT_TRUE(landedOn(window->hitTest({pauseFrame.midX(), pauseFrame.midY()}, nullptr), pause))
        << "the pause button can be reached";
    // Gives a mode switch, a certificate or a page change the time to show itself before the test
    // states that none came.
    turn();
    EXPECT_EQ(CustomSetting::sharedInstance().examMode(), ExamModeGeneral);
    EXPECT_EQ(gate->offers, 0);
    EXPECT_FALSE(screen->presentedViewController()) << "no certificate during a run";
    EXPECT_EQ(shownPage(), page);
    ASSERT_TRUE(page->isTesting()) << "the run outlasts the taps";

    ASSERT_TRUE(os::RunLoop::main().runUntil([&] { return !page->isTesting(); }, 60));
    // The certificate and the bottom bar are back as soon as the run is over, while the turn to
    // the list is expected only after the unlock delay that the next wait covers.
    EXPECT_TRUE(screen->canShowCert());
    EXPECT_TRUE(tester.isVisible(*screen->jumpButton()));
    runFor(CheckHomeViewController::kRunUnlockDelay);
    EXPECT_EQ(shownPage(), screen->checkListViewController()) << "the results come forward";
    EXPECT_EQ(screen->currentPage(), 1);
    EXPECT_TRUE(screen->jumpButton()->isEnabled());
    EXPECT_EQ(screen->jumpButton()->currentTitle(),
              CustomUtil::langStr("LOCALIZE_PAGETITLE_CHECK_ONETAP"));
    // Repeats the two taps that were refused during the run; now both must work, which shows that
    // the lock was the reason and that it has been lifted.
    ASSERT_TRUE(tester.tap(professional));
    runFor(0.5);
    EXPECT_EQ(CustomSetting::sharedInstance().examMode(), ExamModeProfessional);
    // The list has come forward by itself, so the test goes back to the one-tap page before it
    // tries the certificate icon.
    ASSERT_TRUE(tapJump());
    turn();
    EXPECT_EQ(shownPage(), page);
    ASSERT_TRUE(tester.tap(*screen->certificateIconView()));
    runFor(1);
    // The cast gives null both when nothing is presented and when it is some other screen, so this
    // single check covers both.
    EXPECT_TRUE(std::dynamic_pointer_cast<CertificateReportViewController>(
        screen->presentedViewController()));
}

TEST_F(CheckHomeTest, TheCertificateIconOpensTheCertificateOutsideARun) {
    launch();
    auto screen = home();
    ui::Tester tester(window);
    ASSERT_TRUE(tester.tap(*screen->certificateIconView()));
    runFor(1);
    auto certificate = std::dynamic_pointer_cast<CertificateReportViewController>(
        screen->presentedViewController());
    // Stops here if another screen or none is presented, as the two lines below dereference the
    // pointer.
    ASSERT_TRUE(certificate);
    EXPECT_EQ(certificate->modalPresentationStyle(), ui::ModalPresentationStyle::FullScreen);
    EXPECT_EQ(certificate->modalTransitionStyle(), ui::ModalTransitionStyle::FlipHorizontal);
}

TEST_F(CheckHomeTest, ExamSettingsIsOfferedOnlyWithATestScreenOpenOverTheList) {
    onlyTests({CheckTypeMultitouch});
    // Declared before the registration because the factory writes to it by reference; the factory
    // may therefore not be called once this test has returned.
    std::weak_ptr<SettingsScreen> opened;
    CheckFlowHooks::shared().registerScreen({CheckTypeMultitouch}, OneTapStage::embedded(true),
                                            [&opened](CheckType) {
                                                auto screen = std::make_shared<SettingsScreen>();
                                                opened = screen;
                                                return screen;
                                            });
    launch();
    auto screen = home();
    // The commands offered in every state, in the order expected. The vectors are compared whole,
    // so a changed order fails as well.
    const std::vector<std::string> always = {"Enable Pro. Test Notice", "Reset Report AD"};
    EXPECT_EQ(screen->consoleCommands(), always) << "one-tap page";
    // A command that is not in the list must also be refused when it is called by name, not merely
    // left out of the list.
    EXPECT_FALSE(screen->runConsoleCommand("Exam Settings"));

    ASSERT_TRUE(tapJump());
    turn();
    EXPECT_EQ(screen->consoleCommands(), always) << "the list with nothing open over it";
    EXPECT_FALSE(screen->runConsoleCommand("Exam Settings"));

    auto list = screen->checkListViewController();
    auto tile = list->itemViewForType(CheckTypeMultitouch);
    ASSERT_TRUE(tile);
    ui::Tester tester(window);
    ASSERT_TRUE(tester.tap(*tile));
    runFor(1);
    ASSERT_TRUE(opened.lock());
    std::vector<std::string> withSettings = {"Exam Settings"};
    // "Exam Settings" is expected in front of the two permanent commands, not after them.
    withSettings.insert(withSettings.end(), always.begin(), always.end());
    EXPECT_EQ(screen->consoleCommands(), withSettings);

    ASSERT_TRUE(screen->runConsoleCommand("Exam Settings"));
    runFor(0.5);
    EXPECT_EQ(tester.alertTitle(), "Input setting");
    // The text comes from the open screen's stringForExamSettingInfo(), so the alert starts from
    // that screen's current settings.
    EXPECT_EQ(tester.alertMessage(), "volume=0.5");
    ASSERT_TRUE(tester.typeIntoAlertField(0, "volume=0.8"));
    ASSERT_TRUE(tester.tapAlertAction("OK"));
    runFor(0.5);
    // The whole round trip: "volume=0.5" was shown, "volume=0.8" was typed, and after OK the
    // screen received exactly the typed text.
    EXPECT_EQ(opened.lock()->received, "volume=0.8");
    // An unknown name is refused even now, with a test screen open and all three commands on
    // offer.
    EXPECT_FALSE(screen->runConsoleCommand("No Such Command"));
}

TEST_F(CheckHomeTest, TheConsoleCommandsResetTheNoticeAndTheAdvertisement) {
    launch();
    auto screen = home();
    auto& defaults = os::UserDefaults::standard();
    // Both flags are set first, so that each command has something to undo and the test can see
    // that it leaves the other flag alone.
    defaults.setBool("UserDefaultSkipProfessionalOnetapNotice", true);
    defaults.setBool(UserDefaultReportADHasBeenShowed, true);
    EXPECT_TRUE(screen->runConsoleCommand("Enable Pro. Test Notice"));
    EXPECT_FALSE(defaults.boolForKey("UserDefaultSkipProfessionalOnetapNotice"));
    EXPECT_TRUE(defaults.boolForKey(UserDefaultReportADHasBeenShowed));
    EXPECT_TRUE(screen->runConsoleCommand("Reset Report AD"));
    // Stricter than the check of the notice flag: the entry itself has to be gone, where a stored
    // false would not be enough.
    EXPECT_TRUE(defaults.objectForKey(UserDefaultReportADHasBeenShowed).is_null());
}

TEST_F(CheckHomeTest, EachExamModeHasItsAppearanceAndTheTitleTurnsBlueOnReturn) {
    launch();
    auto screen = home();
    ui::Tester tester(window);
    const gfx::Color blue = CheckNewViewController::titleBlue();
    EXPECT_EQ(titleColor(), blue);
    EXPECT_EQ(ui::Application::shared().statusBarStyle(), ui::StatusBar::Style::DarkContent);
    tester.writeScreenshot(kvtest::Environment::outputDir() / "check_home_general.png");

    ASSERT_TRUE(tester.tap(CustomUtil::langStr("LOCALIZE_CHECKVIEW_TEST_PROFESSIONAL")));
    runFor(0.5);
    EXPECT_EQ(titleColor(), gfx::Color::white());
    EXPECT_EQ(navigation().navigationBar()->barTintColor(), gfx::Color::rgb255(59, 59, 59));
    // Compares only the first colour of the gradient, here and below; the others are not covered
    // by this test.
    EXPECT_EQ(screen->gradientBGLayer()->colors().front(), gfx::Color::rgb255(59, 59, 59));
    EXPECT_EQ(screen->bottomBlurView()->style(), ui::BlurView::Style::SystemMaterialDark);
    EXPECT_EQ(ui::Application::shared().statusBarStyle(), ui::StatusBar::Style::LightContent);
    // The home screen's own preference is checked next to the style in force, as the application's
    // style could also be right because of another controller.
    EXPECT_EQ(screen->preferredStatusBarStyle(), ui::StatusBar::Style::LightContent);
    tester.writeScreenshot(kvtest::Environment::outputDir() / "check_home_professional.png");

    // Away to the first tab and back, by the tab bar.
    const auto& tabs = container->customTabBar()->tabButtons();
    // Leaves and returns through the real tab buttons, so that the home screen goes through its
    // ordinary disappearing and appearing.
    ASSERT_TRUE(tester.tap(*tabs.at(0)));
    runFor(0.5);
    ASSERT_EQ(container->selectedIndex(), 0);
    ASSERT_TRUE(tester.tap(*tabs.at(2)));
    runFor(0.5);
    ASSERT_EQ(container->selectedIndex(), 2);
    // The mode is still professional here. Coming back resets the title colour alone, so blue now
    // stands on the dark bar that had a white title before.
    EXPECT_EQ(titleColor(), blue) << "the title is blue again";
    EXPECT_EQ(navigation().navigationBar()->barTintColor(), gfx::Color::rgb255(59, 59, 59))
        << "the rest stays dark";
    EXPECT_EQ(screen->gradientBGLayer()->colors().front(), gfx::Color::rgb255(59, 59, 59));

    ASSERT_TRUE(tester.tap(CustomUtil::langStr("LOCALIZE_CHECKVIEW_TEST_GENERAL")));
    runFor(0.5);
    // Going back to general must undo each of the dark values checked above: the bar, the gradient
    // and the blur.
    EXPECT_EQ(navigation().navigationBar()->barTintColor(), gfx::Color::white());
    EXPECT_EQ(screen->gradientBGLayer()->colors().front(), gfx::Color::white());
    EXPECT_EQ(screen->bottomBlurView()->style(), ui::BlurView::Style::SystemMaterial);
}

TEST_F(CheckHomeTest, TheRunnersDeferredEdgesReachTheWindowUntilTheTestEnds) {
    launch();
    auto screen = home();
    screen->needToUpdateScreenEdgesDeferringSystemGestures(15);
    // The value must arrive unchanged at two places, the controller's preference and the window.
    // The test asks for no update of its own, so the screen has to pass it on itself.
    EXPECT_EQ(screen->preferredScreenEdgesDeferringSystemGestures(), 15u);
    EXPECT_EQ(window->deferredScreenEdges(), 15u);
    // The end of a test has to clear both again, or the window would go on deferring system
    // gestures after the test is gone.
    screen->testFinished(3);
    EXPECT_EQ(screen->preferredScreenEdgesDeferringSystemGestures(), 0u);
    EXPECT_EQ(window->deferredScreenEdges(), 0u);
}

TEST_F(CheckHomeTest, LayoutPassesFitThePagesAndSizeTheOneTapPageOncePerProcess) {
    launch();
    auto screen = home();
    const gfx::Rect bounds = screen->view()->bounds();
    // The pages take all the height below the tool view. With a view 800 high and a tool view
    // ending at 100, that makes 700. The bottom bar also ends at the view's lower edge, so it lies
    // over the last part of the page and takes nothing from its height.
    const double pageHeight = bounds.height() - screen->toolView()->frame().maxY();
    EXPECT_EQ(screen->viewSize(), bounds.size);
    EXPECT_DOUBLE_EQ(screen->pageVC()->view()->frame().height(), pageHeight);
    // Set by the first pass, which may come before the tab container has placed its tab bar.
    const float oneTapHeight = screen->checkOneTapViewController()->viewHeight();
    EXPECT_GT(oneTapHeight, 0.0f);
    EXPECT_DOUBLE_EQ(screen->bottomBlurView()->frame().maxY(), bounds.height());
    EXPECT_DOUBLE_EQ(screen->bottomBlurView()->frame().height(),
                     CheckHomeViewController::kBottomBarHeight);

    // A later pass follows the new size but leaves the one-tap page's height alone.
    gfx::Rect frame = screen->view()->frame();
    // Taking 100 off the view has to take exactly 100 off the page, 700 to 600 in the example
    // above, and move the bottom bar up with the lower edge.
    frame.size.height -= 100;
    screen->view()->setFrame(frame);
    screen->view()->layoutIfNeeded();
    EXPECT_DOUBLE_EQ(screen->pageVC()->view()->frame().height(), pageHeight - 100);
    EXPECT_DOUBLE_EQ(screen->bottomBlurView()->frame().maxY(), frame.height());
    EXPECT_FLOAT_EQ(screen->checkOneTapViewController()->viewHeight(), oneTapHeight);
    // Nor does the first pass of another screen in the same process.
    auto another = std::make_shared<CheckNewViewController>();
    another->loadViewIfNeeded();
    // Read before the first layout with the smaller frame, to have the height that the page got
    // when it was built.
    const float built = another->checkOneTapViewController()->viewHeight();
    frame = another->view()->frame();
    frame.size.height -= 50;
    another->view()->setFrame(frame);
    another->view()->layoutIfNeeded();
    // Guards the last check. The height that a sizing pass would give, the page height less the
    // bottom bar, must differ from the one the page was built with; if the two were equal, an
    // unchanged value would prove nothing.
    EXPECT_NE(
        another->pageVC()->view()->frame().height() - CheckHomeViewController::kBottomBarHeight,
        built);
    EXPECT_FLOAT_EQ(another->checkOneTapViewController()->viewHeight(), built);
}

}  // namespace
