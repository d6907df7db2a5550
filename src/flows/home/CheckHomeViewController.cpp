/*
 * Drives two pages, the one-tap run and the single-test list, inside one page view, and keeps the
 * controls around them in step. Each page change goes through one routine that locks the controls,
 * queues the transition on the main queue and, on completion, unlocks them and works out the
 * current page from what is really shown. The one-tap page reports the start and end of a run,
 * which lock the surroundings and then bring the list forward. The exam switch stores the mode in
 * the shared settings before passing it to the pages. Queued and delayed work holds the screen
 * weakly, so it does nothing once the screen is gone.
 */
#include "flows/home/CheckHomeViewController.h"

#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "flows/CheckFlowHooks.h"
#include "flows/CheckListViewController.h"
#include "flows/certificate/CertificateReportViewController.h"
#include "framework/TestViewController.h"
#include "os/EnvironmentSlot.h"
#include "os/Format.h"
#include "os/Queue.h"
#include "os/SystemLog.h"
#include "os/UserDefaults.h"
#include "ui/AlertController.h"
#include "ui/Button.h"
#include "ui/Layer.h"
#include "ui/PageControl.h"
#include "ui/TextField.h"

namespace {

constexpr const char* kSkipProfessionalNoticeKey = "UserDefaultSkipProfessionalOnetapNotice";

void consoleLog(const std::string& line) {
    os::SystemLog::shared().write(line);
}

}  // namespace

std::shared_ptr<CheckHomeViewController::ProcessFlags> CheckHomeViewController::makeProcessFlags() {
    return std::make_shared<ProcessFlags>();
}

CheckHomeViewController::ProcessFlags& CheckHomeViewController::processFlags() {
    return os::shared<ProcessFlags>();
}

CheckHomeViewController::CheckHomeViewController() = default;

CheckHomeViewController::~CheckHomeViewController() = default;

// --- Building ---

void CheckHomeViewController::setupBackgroundGradient() {
    // Colours and locations pair up by index, so both lists need four entries. The frame is copied
    // from the bounds at this moment, and index 0 puts the layer beneath the other sublayers.
    gradientBGLayer_ = ui::GradientLayer::make();
    gradientBGLayer_->setFrame(view()->bounds());
    gradientBGLayer_->setColors(std::vector<gfx::Color>(4, gfx::Color::white()));
    gradientBGLayer_->setLocations({0, 0.45, 0.75, 1});
    view()->layer().insertSublayer(gradientBGLayer_, 0);
}

// Must run once the screen is held by a shared pointer, since the delegate below comes from
// shared_from_this(); a call from the constructor would throw. The reset button is centred
// vertically and ends 3 before the right edge: with a width of 375 and a height of 60 it sits at
// (320, 4).
void CheckHomeViewController::setupToolView(double width, double height) {
    toolView_ = std::make_shared<ui::View>(gfx::Rect(0, 0, width, height));
    view()->addSubview(toolView_);

    // Kept for its place in the bar: transparent and inert, the screen offers no reset.
    resetBtn_ = std::make_shared<ui::Button>(gfx::Rect(width - 52 - 3, (height - 52) / 2, 52, 52));
    resetBtn_->setImage(gfx::Image::named("checkup_reset.png")
                            .withRenderingMode(gfx::RenderingMode::AlwaysTemplate));
    resetBtn_->setTintColor(gfx::Color::black());
    resetBtn_->setAlpha(0);
    resetBtn_->setUserInteractionEnabled(false);
    toolView_->addSubview(resetBtn_);

    pageIndicator_ = MCPageIndicator::pageIndicator();
    pageIndicator_->setMaximumWidthOfTab(200);
    pageIndicator_->setTitles({CustomUtil::langStr("LOCALIZE_CHECKVIEW_TEST_GENERAL"),
                               CustomUtil::langStr("LOCALIZE_CHECKVIEW_TEST_PROFESSIONAL")});
    // A named font may not be present on the device, so the system font of the same size and
    // weight stands in.
    pageIndicator_->setTabFont(gfx::Font::named("PingFangTC-Semibold", 14)
                                   .value_or(gfx::Font::systemFont(14, gfx::FontWeight::Semibold)));
    pageIndicator_->setFrame(gfx::Rect(0, 0, width, height - 10));
    pageIndicator_->setBarColor(CustomSetting::customColor(14));
    pageIndicator_->setDelegate(std::dynamic_pointer_cast<MCPageIndicatorDelegate>(
        std::static_pointer_cast<CheckHomeViewController>(shared_from_this())));
    // The tab starts on the stored mode, with the same numbering the change callback uses: 1 for
    // professional, 0 for general.
    pageIndicator_->moveToPage(
        CustomSetting::sharedInstance().examMode() == ExamModeProfessional ? 1 : 0);
    toolView_->addSubview(pageIndicator_);
}

// Builds the container first and the pages second, because showing a page needs both. The first
// page is not on screen when this returns: its display is queued, and the controls stay locked
// until that transition completes.
void CheckHomeViewController::setupPages(const gfx::Rect& frame, float oneTapHeight) {
    auto self = std::static_pointer_cast<CheckHomeViewController>(shared_from_this());
    pageVC_ = std::make_shared<ui::PageViewController>(ui::PageTransitionStyle::Scroll,
                                                       ui::PageNavigationOrientation::Horizontal);
    pageVC_->setDelegate(std::static_pointer_cast<ui::PageViewControllerDelegate>(self));
    // No data source: the pages are reached only through the screen's own switch.
    pageVC_->view()->setFrame(frame);
    pageVC_->panGestureRecognizer()->setEnabled(false);
    addChildViewController(pageVC_);
    view()->addSubview(pageVC_->view());
    pageVC_->didMoveToParentViewController(this);

    checkOneTapViewController_ = std::make_shared<CheckOneTapViewController>();
    checkListViewController_ = std::make_shared<CheckListViewController>();
    checkOneTapViewController_->setViewHeight(oneTapHeight);
    checkOneTapViewController_->setCheckOneTapViewControllerDelegate(
        std::static_pointer_cast<CheckOneTapViewControllerDelegate>(self));
    // The order here is not the page number: the list comes first in this vector, yet currentPage_
    // is 1 for the list and 0 for the one-tap page.
    viewControllers_ = {checkListViewController_, checkOneTapViewController_};
    checkOneTapViewController_->setScrollViewBottomMargin(kBottomBarHeight);
    checkListViewController_->setScrollViewBottomMargin(kBottomBarHeight);
    showOneTapCheckViewAndSetObjectsEnabled(true);
}

bool CheckHomeViewController::isOneTapPage(const ui::ViewController* page) const {
    return page && page == checkOneTapViewController_.get();
}

// --- Pages ---

void CheckHomeViewController::changeCheckPage() {
    // currentPage_ changes only when a transition has completed, so a second call made during one
    // would ask for the same page again rather than switch back.
    if (currentPage_ == 1)
        showOneTapCheckViewAndSetObjectsEnabled(true);
    else
        showSingleCheckViewAndSetObjectsEnabled(true);
}

// The page button is updated at once, ahead of the queued transition. Direction 1 makes the
// one-tap page arrive in reverse and the list forward, so the two seem to lie side by side.
void CheckHomeViewController::showOneTapCheckViewAndSetObjectsEnabled(bool lock) {
    updatePageButtonForPage(true);
    showViewControllers_direction_setEnabled({checkOneTapViewController_}, 1, lock);
}

void CheckHomeViewController::showSingleCheckViewAndSetObjectsEnabled(bool lock) {
    updatePageButtonForPage(false);
    showViewControllers_direction_setEnabled({checkListViewController_}, 0, lock);
}

void CheckHomeViewController::showViewControllers_direction_setEnabled(
    const std::vector<std::shared_ptr<ui::ViewController>>& pages, int64_t direction, bool lock) {
    // Leaving before the lock matters: with nothing to show there would be no completion to turn
    // the controls back on.
    if (pages.empty() || !pages.front() || !pageVC_) return;
    const std::string name =
        isOneTapPage(pages.front().get()) ? "CheckOneTapViewController" : "CheckListViewController";
    CustomSetting::showInfoOnMonitorWithFormat("Exam Page: %@", name);
    consoleLog(os::format("showViewControllers - %@, %ld", name, static_cast<long>(direction)));
    if (lock) setObjectsEnabled(false);
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    // The pages are captured by value, which keeps them alive until the queue gets here. The
    // screen is captured weakly and looked up again.
    os::Queue::main().async([weak, pages, direction, lock] {
        auto self = std::static_pointer_cast<CheckHomeViewController>(weak.lock());
        if (!self || !self->pageVC_) return;
        self->willShowPage(pages.front());
        // The completion also takes a weak pointer: the screen owns the page view, so a strong one
        // held there could keep the screen alive.
        std::weak_ptr<ui::ViewController> weakSelf = self;
        self->pageVC_->setViewControllers(
            pages,
            direction == 0 ? ui::PageNavigationDirection::Forward
                           : ui::PageNavigationDirection::Reverse,
            true, [weakSelf, lock](bool) {
                // The flag saying whether the animation finished is ignored, so an interrupted
                // transition unlocks the controls too. updateObjects() then reads the page from
                // the page view instead of assuming the requested one.
                auto screen = std::static_pointer_cast<CheckHomeViewController>(weakSelf.lock());
                if (!screen) return;
                if (lock) screen->setObjectsEnabled(true);
                screen->updateObjects();
            });
    });
}

// Anything but the one-tap page in front counts as page 1, including an empty list. Without a page
// view the fallback vector is used, whose first entry is the list, so the result is 1 there as
// well.
void CheckHomeViewController::updateObjects() {
    const auto& shown = pageVC_ ? pageVC_->viewControllers() : viewControllers_;
    currentPage_ = !shown.empty() && isOneTapPage(shown.front().get()) ? 0 : 1;
    if (resetBtn_) resetBtn_->setHidden(currentPage_ == 0);
}

void CheckHomeViewController::
    pageViewController_didFinishAnimating_previousViewControllers_transitionCompleted(
        ui::PageViewController&, bool, const std::vector<std::shared_ptr<ui::ViewController>>&,
        bool completed) {
    // A turn that was abandoned leaves the old page in place, so the state must not change.
    if (completed) updateObjects();
}

// --- Locks ---

void CheckHomeViewController::setEnabledForObjectsExceptExamItem(bool enabled) {
    // Asking for the view could load it early, hence the check. Unlocking also turns on the pan
    // recogniser that setupPages() switched off; with no data source, a swipe still has no
    // neighbouring page to turn to.
    if (pageVC_ && pageVC_->isViewLoaded()) {
        pageVC_->panGestureRecognizer()->setEnabled(enabled);
        for (const auto& sub : pageVC_->view()->subviews())
            if (auto dots = std::dynamic_pointer_cast<ui::PageControl>(sub))
                dots->setEnabled(enabled);
    }
    // Each control is optional, because an edition may not have built it.
    if (jumpButton_) jumpButton_->setEnabled(enabled);
    if (resetBtn_) resetBtn_->setEnabled(enabled);
    if (pageIndicator_) pageIndicator_->setEnabled(enabled);
}

// Extends the lock to the contents of both pages. startOneTap() uses the narrower version instead,
// so that the running page is not disabled by its own run.
void CheckHomeViewController::setObjectsEnabled(bool enabled) {
    setEnabledForObjectsExceptExamItem(enabled);
    if (checkOneTapViewController_) checkOneTapViewController_->setObjectsEnabled(enabled);
    if (checkListViewController_) checkListViewController_->setObjectsEnabled(enabled);
}

// Blocks touches on the page area as a whole and leaves the enabled state of the individual
// controls as it was.
void CheckHomeViewController::setPageViewEnabled(bool enabled) {
    if (pageVC_ && pageVC_->isViewLoaded()) pageVC_->view()->setUserInteractionEnabled(enabled);
}

// --- Exam mode ---

void CheckHomeViewController::mcPageIndicator_didChangePage_fromPage(MCPageIndicator&,
                                                                     uint64_t page, uint64_t) {
    auto& settings = CustomSetting::sharedInstance();
    if (page == 1) {
        CustomSetting::showInfoOnMonitorWithFormat("Exam Mode: Professional");
        settings.setExamMode(ExamModeProfessional);
        // Only an offer to sign in or up, once per process: the switch happens either way.
        auto& flags = processFlags();
        // exchange() sets the flag and returns its old value in one step, so a single caller in
        // the process sees false. The flag is used up even when no member gate is registered, and
        // the offer is then not made later.
        if (!flags.memberOfferShown.exchange(true)) {
            if (auto gate = CheckFlowHooks::shared().memberGate())
                gate->checkMemberForProfessionalTestInViewController_alertViewCompletion(
                    shared_from_this(), nullptr);
        }
    } else if (page == 0) {
        CustomSetting::showInfoOnMonitorWithFormat("Exam Mode: General");
        settings.setExamMode(ExamModeGeneral);
    }
    // The mode is read back from the settings, so a page index other than 0 or 1 simply reapplies
    // the current mode.
    changeExamMode(settings.examMode());
}

void CheckHomeViewController::changeExamMode(ExamMode mode) {
    if (checkOneTapViewController_) checkOneTapViewController_->changeExamMode(mode);
    // A list whose view has not been loaded is passed over; the one-tap page is told in either
    // case.
    if (checkListViewController_ && checkListViewController_->isViewLoaded())
        checkListViewController_->changeExamMode(mode);
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    // Property changes an edition makes in setupObjectsWithExamMode() fall inside this
    // quarter-second animation. The base version does nothing.
    ui::View::animate(0.25, [weak, mode] {
        if (auto self = std::static_pointer_cast<CheckHomeViewController>(weak.lock()))
            self->setupObjectsWithExamMode(mode);
    });
}

// --- The one-tap run ---

void CheckHomeViewController::startOneTap() {
    // Only the surroundings are locked, and endOneTap() is the counterpart that must follow to
    // show the bar and release them.
    setEnabledForObjectsExceptExamItem(false);
    if (bottomBar_) bottomBar_->setHidden(true);
}

void CheckHomeViewController::endOneTap() {
    if (bottomBar_) bottomBar_->setHidden(false);
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    // This unlock is independent of the one at the end of the page change below. Either may come
    // first, and both end with the controls enabled.
    os::Queue::main().after(kRunUnlockDelay, [weak] {
        if (auto self = std::static_pointer_cast<CheckHomeViewController>(weak.lock()))
            self->setObjectsEnabled(true);
    });
    // The list with the run's results comes forward.
    showSingleCheckViewAndSetObjectsEnabled(true);
    // Runs before the queued page change, so it still sees the page shown during the run. The
    // transition's completion calls it again with the list in front.
    updateObjects();
}

void CheckHomeViewController::needToUpdateScreenEdgesDeferringSystemGestures(uint64_t edges) {
    // The value is stored before the update is requested, because the system answers that request
    // by reading preferredScreenEdgesDeferringSystemGestures(), which returns this member.
    screenEdges_ = edges;
    setNeedsUpdateOfScreenEdgesDeferringSystemGestures();
}

void CheckHomeViewController::testFinished(int32_t) {
    // Zero means no edge is deferred, so system gestures respond normally again after a test,
    // whichever position it had.
    screenEdges_ = 0;
    setNeedsUpdateOfScreenEdgesDeferringSystemGestures();
}

// --- Console ---

std::shared_ptr<TestViewController> CheckHomeViewController::screenOverList() const {
    // The cast gives null both when nothing is presented and when what is presented is not a test
    // screen, so callers need a single check.
    if (!checkListViewController_) return nullptr;
    return std::dynamic_pointer_cast<TestViewController>(
        checkListViewController_->presentedViewController());
}

std::vector<std::string> CheckHomeViewController::consoleCommands() {
    std::vector<std::string> commands;
    // The exam settings are offered only while the list is the current page and a test is open
    // over it. The titles double as identifiers: runConsoleCommand() compares the same strings, so
    // a change of wording must be made in both places.
    if (currentPage_ == 1 && screenOverList()) commands.push_back("Exam Settings");
    commands.push_back("Enable Pro. Test Notice");
    commands.push_back("Reset Report AD");
    return commands;
}

// The result tells whether the command was handled here. An unknown title gives false, and so does
// "Exam Settings" when no suitable test screen is open.
bool CheckHomeViewController::runConsoleCommand(const std::string& title) {
    auto& defaults = os::UserDefaults::standard();
    if (title == "Enable Pro. Test Notice") {
        defaults.setBool(kSkipProfessionalNoticeKey, false);
        return true;
    }
    if (title == "Reset Report AD") {
        defaults.removeObjectForKey(UserDefaultReportADHasBeenShowed);
        return true;
    }
    if (title == "Exam Settings") return runExamSettings();
    return false;
}

bool CheckHomeViewController::runExamSettings() {
    // The screen is looked up afresh, since the test may have closed after the command list was
    // made. It must also declare that it accepts a setting.
    auto screen = screenOverList();
    if (!screen || !screen->respondsToMonitorExamSetting()) return false;
    auto alert = ui::AlertController::alertControllerWithTitle_message_preferredStyle(
        "Input setting", screen->stringForExamSettingInfo().value_or(std::string()),
        ui::AlertControllerStyle::Alert);
    alert->addTextFieldWithConfigurationHandler([](ui::TextField& field) {
        field.setBorderStyle(ui::TextBorderStyle::RoundedRect);
        field.setPlaceholder("Setting");
    });
    // The alert owns its action and the action owns the handler, so a strong pointer to the alert
    // would form a cycle and neither would be freed. If the test screen has gone by the time OK is
    // pressed, nothing is applied.
    std::weak_ptr<TestViewController> weakScreen = screen;
    std::weak_ptr<ui::AlertController> weakAlert = alert;
    alert->addAction(ui::AlertAction::actionWithTitle_style_handler(
        "OK", ui::AlertActionStyle::Default, [weakScreen, weakAlert](ui::AlertAction&) {
            auto target = weakScreen.lock();
            auto a = weakAlert.lock();
            if (!target || !a || a->textFields().empty()) return;
            target->monitorExamSetting(a->textFields().front()->text());
        }));
    alert->addAction(
        ui::AlertAction::actionWithTitle_style_handler("Cancel", ui::AlertActionStyle::Cancel));
    // Over the test screen: this screen sits under it and could not show the alert.
    screen->presentViewController(alert, true);
    return true;
}
