#include "flows/kiosk/CheckNewViewControllerForATM.h"

#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "flows/kiosk/KioskFlow.h"
#include "gfx/Font.h"
#include "gfx/Image.h"
#include "os/Format.h"
#include "os/Queue.h"
#include "os/SystemLog.h"
#include "shell/ShellSystem.h"
#include "ui/Button.h"
#include "ui/Layer.h"
#include "ui/NavigationController.h"
#include "ui/Screen.h"
#include "ui/ScrollView.h"
#include "ui/View.h"

namespace {

void consoleLog(const std::string& line) {
    os::SystemLog::shared().write(line);
}

}  // namespace

std::shared_ptr<CheckNewViewControllerForATM> CheckNewViewControllerForATM::self() {
    return std::static_pointer_cast<CheckNewViewControllerForATM>(shared_from_this());
}

// --- Life cycle ---

void CheckNewViewControllerForATM::viewDidLoad() {
    // The kiosk always checks in general mode; the saved mode returns at the exit.
    CustomSetting::sharedInstance().setExamMode(ExamModeGeneral);
    if (auto* navigation = navigationController()) navigation->setNavigationBarHidden(true);
    setTitle(CustomUtil::langStr("LOCALIZE_TAB_CHECK"));
    initializeObjects();
    setupObjectsWithExamMode(ExamModeGeneral);
    isViewFirstLoad_ = true;
}

void CheckNewViewControllerForATM::viewDidAppear(bool animated) {
    ui::ViewController::viewDidAppear(animated);
    CustomSetting::sharedInstance().showMakerIcon();
}

void CheckNewViewControllerForATM::viewWillDisappear(bool animated) {
    ui::ViewController::viewWillDisappear(animated);
    auto& settings = CustomSetting::sharedInstance();
    settings.hideMakerIcon();
    settings.setNeedToRefreshCheckList(true);
}

ui::StatusBar::Style CheckNewViewControllerForATM::preferredStatusBarStyle() const {
    return ShellSystem::isAtLeast(13) ? ui::StatusBar::Style::DarkContent
                                      : ui::StatusBar::Style::Default;
}

// --- Build ---

void CheckNewViewControllerForATM::initializeObjects() {
    auto& settings = CustomSetting::sharedInstance();
    screenBounds_ = ui::Screen::main().bounds();
    const double W = screenBounds_.width(), H = screenBounds_.height();
    viewSize_ = {W, H - KioskFlow::kTabBarHeight - settings.screenSafeEdgeInsets().bottom};
    const double statusBar = settings.heightOfStatusBar();
    auto weak = std::weak_ptr<CheckNewViewControllerForATM>(self());

    view()->setBackgroundColor(gfx::Color::white());
    gradientBGLayer_ = ui::GradientLayer::make();
    gradientBGLayer_->setFrame(view()->bounds());
    view()->layer().insertSublayer(gradientBGLayer_, 0);

    toolView_ = std::make_shared<ui::View>(gfx::Rect(0, statusBar, W, kToolBarHeight));
    view()->addSubview(toolView_);
    auto line = std::make_shared<ui::View>(gfx::Rect(0, statusBar + kToolBarHeight, W, 1));
    line->setBackgroundColor(KioskFlow::kLineGrey);
    view()->addSubview(line);

    menuBtn_ = std::make_shared<ui::Button>(gfx::Rect(3, 4, 52, 52));
    menuBtn_->setImageEdgeInsets({15, 15, 15, 15});
    menuBtn_->setImage(
        gfx::Image::named("maker_menu.png").withRenderingMode(gfx::RenderingMode::AlwaysOriginal));
    menuBtn_->setAccessibilityIdentifier("kioskMenu");
    menuBtn_->addAction(
        [weak](ui::Control&, const ui::Event*) {
            if (auto s = weak.lock()) s->showMenu();
        },
        ui::ControlEvent::TouchUpInside);
    toolView_->addSubview(menuBtn_);

    resetBtn_ = std::make_shared<ui::Button>(gfx::Rect(W - 55, 4, 52, 52));
    resetBtn_->setImage(gfx::Image::named("checkup_reset.png")
                            .withRenderingMode(gfx::RenderingMode::AlwaysTemplate));
    resetBtn_->setAlpha(0);
    resetBtn_->setUserInteractionEnabled(false);
    toolView_->addSubview(resetBtn_);

    pageIndicator_ = MCPageIndicator::pageIndicator();
    pageIndicator_->setMaximumWidthOfTab(200);
    pageIndicator_->setTitles({CustomUtil::langStr("功能檢測")});
    pageIndicator_->setTabFont(gfx::Font::boldSystemFont(18));
    pageIndicator_->setBarColor(gfx::Color::white());
    const double indicatorX = menuBtn_->frame().maxX();
    pageIndicator_->setFrame(
        {indicatorX, 0, resetBtn_->frame().minX() - indicatorX, kToolBarHeight - 10});
    pageIndicator_->setDelegate(weak);
    toolView_->addSubview(pageIndicator_);

    pageVC_ = std::make_shared<ui::PageViewController>(ui::PageTransitionStyle::Scroll,
                                                       ui::PageNavigationOrientation::Horizontal);
    pageVC_->setDelegate(weak);
    addChildViewController(pageVC_);
    const double pagesTop = statusBar + kToolBarHeight + 1;
    pageVC_->view()->setFrame({0, pagesTop, W, H - pagesTop});
    view()->addSubview(pageVC_->view());

    checkOneTapViewController_ = std::make_shared<CheckOneTapViewController>();
    checkListViewController_ = std::make_shared<CheckListViewController>();
    checkListViewController_->setIsATM(true);
    checkOneTapViewController_->setIsATM(true);
    checkOneTapViewController_->setCheckOneTapViewControllerDelegate(weak);
    checkOneTapViewController_->setViewHeight(
        static_cast<float>(H - KioskFlow::kTabBarHeight - settings.screenSafeEdgeInsets().bottom -
                           statusBar - kToolBarHeight));
    checkListViewController_->setCheckListViewControllerDelegate(weak);
    viewControllers_ = {checkOneTapViewController_, checkListViewController_};
    checkOneTapViewController_->setScrollViewBottomMargin(KioskFlow::kTabBarHeight);
    checkListViewController_->setScrollViewBottomMargin(KioskFlow::kTabBarHeight);

    bottomView_ = KioskFlow::makeTabBar(screenBounds_);
    auto pressed = [weak](ui::Button& button) {
        if (auto s = weak.lock()) s->btnPressed(button);
    };
    for (int slot = 0; slot < 3; ++slot)
        btns_[slot] = KioskFlow::addTabButton(*bottomView_, slot, slot, slot, pressed);
    btns_[1]->setTitle("列表檢測", ui::ControlState::Selected);
    btns_[1]->setImage(gfx::Image::named("tab_btn_atm_selected_01"), ui::ControlState::Selected);
    view()->addSubview(bottomView_);
    setButtonEnabled(false);

    initializeObjectsForMenu();
    showSingleCheckViewAndSetObjectsEnabled(true);
}

void CheckNewViewControllerForATM::setupObjectsWithExamMode(ExamMode mode) {
    if (mode != ExamModeGeneral) return;  // the kiosk has only the general appearance
    gradientBGLayer_->setColors(
        {gfx::Color::white(), gfx::Color::white(), gfx::Color::white(), gfx::Color::white()});
    gradientBGLayer_->setLocations({0, 0.25, 0.55, 1});
    menuBtn_->setTintColor(gfx::Color::black());
    resetBtn_->setTintColor(gfx::Color::black());
    pageIndicator_->setTabFontColor(gfx::Color::black());
    menuBlockView_->setBackgroundColor(gfx::Color(0, 0, 0, 0.5));
    menuView_->setBackgroundColor(gfx::Color::white());
    const gfx::Color tint = CustomSetting::customColor(23);
    for (const auto& item : {certBtn_, repairBtn_, activityBtn_}) {
        item->setTintColor(tint);
        item->setTitleColor(tint);
    }
}

// --- Bottom tabs ---

void CheckNewViewControllerForATM::btnPressed(ui::Button& sender) {
    switch (sender.tag()) {
        case 0:
            CustomSetting::sharedInstance().hideMakerIcon();
            KioskFlow::leave(*this);
            break;
        case 1:
            sender.setSelected(!sender.isSelected());
            changeCheckPage();
            break;
        default:
            checkListViewController_->getTestStatusForATM();
            showAlertViewIsFirst(false);
            break;
    }
}

void CheckNewViewControllerForATM::setButtonEnabled(bool enabled) {
    if (btns_[2]) KioskFlow::setTabButtonEnabled(*btns_[2], enabled);
}

void CheckNewViewControllerForATM::checkBtnEnabled() {
    setButtonEnabled(checkListViewController_->testStatus() != 0);
}

void CheckNewViewControllerForATM::singleTestFinished(uint64_t) {
    checkBtnEnabled();
}

// --- Pages ---

void CheckNewViewControllerForATM::changeCheckPage() {
    if (currentPage_ == 1)
        showOneTapCheckViewAndSetObjectsEnabled(true);
    else
        showSingleCheckViewAndSetObjectsEnabled(true);
}

void CheckNewViewControllerForATM::showOneTapCheckViewAndSetObjectsEnabled(bool lock) {
    showViewControllers_direction_setEnabled({checkOneTapViewController_}, 1, lock);
}

void CheckNewViewControllerForATM::showSingleCheckViewAndSetObjectsEnabled(bool lock) {
    showViewControllers_direction_setEnabled({checkListViewController_}, 0, lock);
}

void CheckNewViewControllerForATM::showViewControllers_direction_setEnabled(
    const std::vector<std::shared_ptr<ui::ViewController>>& pages, int64_t direction, bool lock) {
    if (pages.empty()) return;
    const bool isList = pages.front() == checkListViewController_;
    const std::string name = isList ? "CheckListViewController" : "CheckOneTapViewController";
    CustomSetting::showInfoOnMonitorWithFormat("Exam Page: %@", name);
    consoleLog(os::format("showViewControllers - %@, %ld", name, static_cast<long>(direction)));
    if (lock) setObjectsEnabled(false);
    auto weak = std::weak_ptr<CheckNewViewControllerForATM>(self());
    os::Queue::main().async([weak, pages, direction, lock, isList] {
        auto s = weak.lock();
        if (!s) return;
        s->pageVC_->setViewControllers(pages,
                                       direction == 0 ? ui::PageNavigationDirection::Forward
                                                      : ui::PageNavigationDirection::Reverse,
                                       true, [weak, lock](bool) {
                                           auto again = weak.lock();
                                           if (!again) return;
                                           if (lock) again->setObjectsEnabled(true);
                                           again->updateObjects();
                                       });
        if (isList) s->listWillShow();
    });
}

void CheckNewViewControllerForATM::listWillShow() {
    if (isViewFirstLoad_) {
        showAlertViewIsFirst(true);
        isViewFirstLoad_ = false;
    }
    checkListViewController_->getTestStatusForATM();
    checkBtnEnabled();
}

void CheckNewViewControllerForATM::updateObjects() {
    const auto& shown = pageVC_->viewControllers();
    currentPage_ = !shown.empty() && shown.front() == checkOneTapViewController_ ? 0 : 1;
    resetBtn_->setHidden(currentPage_ == 0);
}

void CheckNewViewControllerForATM::setEnabledForObjectsExceptExamItem(bool enabled) {
    setPageViewEnabled(enabled);
    for (const auto& button : btns_)
        if (button && button != btns_[2]) button->setEnabled(enabled);
    for (const auto& item : {menuBtn_, certBtn_, repairBtn_, activityBtn_})
        if (item) item->setEnabled(enabled);
    resetBtn_->setEnabled(enabled);
    pageIndicator_->setEnabled(enabled);
}

void CheckNewViewControllerForATM::setObjectsEnabled(bool enabled) {
    setEnabledForObjectsExceptExamItem(enabled);
    checkOneTapViewController_->setObjectsEnabled(enabled);
    checkListViewController_->setObjectsEnabled(enabled);
}

void CheckNewViewControllerForATM::setPageViewEnabled(bool enabled) {
    pageVC_->view()->setUserInteractionEnabled(enabled);
}

std::shared_ptr<ui::ViewController> CheckNewViewControllerForATM::viewControllerAtIndex(
    size_t index) const {
    return index < viewControllers_.size() ? viewControllers_[index] : nullptr;
}

void CheckNewViewControllerForATM::
    pageViewController_didFinishAnimating_previousViewControllers_transitionCompleted(
        ui::PageViewController&, bool, const std::vector<std::shared_ptr<ui::ViewController>>&,
        bool completed) {
    if (completed) updateObjects();
}

std::shared_ptr<ui::ViewController>
CheckNewViewControllerForATM::pageViewController_viewControllerBeforeViewController(
    ui::PageViewController&, ui::ViewController& controller) {
    if (&controller == checkOneTapViewController_.get()) return nullptr;
    return checkOneTapViewController_;
}

std::shared_ptr<ui::ViewController>
CheckNewViewControllerForATM::pageViewController_viewControllerAfterViewController(
    ui::PageViewController&, ui::ViewController& controller) {
    if (&controller == checkListViewController_.get()) return nullptr;
    return checkListViewController_;
}

// --- One-tap run ---

void CheckNewViewControllerForATM::startOneTap() {
    setEnabledForObjectsExceptExamItem(false);
    bottomView_->setHidden(true);
}

void CheckNewViewControllerForATM::endOneTap() {
    setObjectsEnabled(false);
    btns_[1]->setSelected(false);
    bottomView_->setHidden(false);
    showSingleCheckViewAndSetObjectsEnabled(true);
    updateObjects();
    setButtonEnabled(true);
}

void CheckNewViewControllerForATM::needToUpdateScreenEdgesDeferringSystemGestures(uint64_t edges) {
    screenEdges_ = edges;
}

void CheckNewViewControllerForATM::testFinished(int32_t) {
    screenEdges_ = 0;
}
