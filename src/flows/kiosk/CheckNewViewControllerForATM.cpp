/*
 * Runs the kiosk's check screen: it builds a tool bar, the page area, a bottom tab bar and a side
 * menu over the check home base class, then shows the list first. viewDidLoad builds everything
 * before it colours it, because the colouring step dereferences the views made by the build. A
 * press on a bottom tab goes through btnPressed, while page changes come in through willShowPage
 * and updateObjects. These two share listShowing_, so the first question and the state of the
 * third tab wait until the list is in place.
 */
#include "flows/kiosk/CheckNewViewControllerForATM.h"

#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "flows/kiosk/KioskFlow.h"
#include "gfx/Font.h"
#include "gfx/Image.h"
#include "shell/ShellSystem.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/Layer.h"
#include "ui/NavigationController.h"
#include "ui/Screen.h"
#include "ui/View.h"

// shared_from_this returns a base type, hence the cast. It works only while a shared_ptr owns the
// controller, so it can't be called from the constructor.
std::shared_ptr<CheckNewViewControllerForATM> CheckNewViewControllerForATM::self() {
    return std::static_pointer_cast<CheckNewViewControllerForATM>(shared_from_this());
}

// --- Life cycle ---

void CheckNewViewControllerForATM::viewDidLoad() {
    CheckHomeViewController::viewDidLoad();
    // The kiosk always checks in general mode; the saved mode returns at the exit.
    CustomSetting::sharedInstance().setExamMode(ExamModeGeneral);
    if (auto* navigation = navigationController()) navigation->setNavigationBarHidden(true);
    setTitle(CustomUtil::langStr("LOCALIZE_TAB_CHECK"));
    initializeObjects();
    // Must follow initializeObjects: it uses the menu, its items and the menu button without null
    // checks.
    setupObjectsWithExamMode(ExamModeGeneral);
    // Stays set until updateObjects has put the first question, which then clears it.
    isViewFirstLoad_ = true;
}

void CheckNewViewControllerForATM::viewDidAppear(bool animated) {
    CheckHomeViewController::viewDidAppear(animated);
    CustomSetting::sharedInstance().showMakerIcon();
}

void CheckNewViewControllerForATM::viewWillDisappear(bool animated) {
    CheckHomeViewController::viewWillDisappear(animated);
    auto& settings = CustomSetting::sharedInstance();
    settings.hideMakerIcon();
    settings.setNeedToRefreshCheckList(true);
}

ui::StatusBar::Style CheckNewViewControllerForATM::preferredStatusBarStyle() const {
    return ShellSystem::lightScreenStatusBarStyle();
}

// --- Build ---

void CheckNewViewControllerForATM::initializeObjects() {
    auto& settings = CustomSetting::sharedInstance();
    screenBounds_ = ui::Screen::main().bounds();
    const double W = screenBounds_.width(), H = screenBounds_.height();
    const double safeBottom = settings.screenSafeEdgeInsets().bottom;
    // The area above the tab bar and the bottom inset; the menu is sized from it later. A 375 by
    // 667 screen without an inset gives 375 by 575.
    viewSize_ = {W, H - KioskFlow::kTabBarHeight - safeBottom};
    const double statusBar = settings.heightOfStatusBar();
    // The handlers below hold the controller weakly. It owns the buttons that keep them, so a
    // strong pointer would form a cycle and neither would be freed.
    auto weak = std::weak_ptr<CheckNewViewControllerForATM>(self());

    view()->setBackgroundColor(gfx::Color::white());
    setupBackgroundGradient();

    // The check home's tool bar, below the status bar, with one tab: the kiosk has no exam switch.
    setupToolView(W, kToolBarHeight);
    toolView_->setFrame({0, statusBar, W, kToolBarHeight});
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

    pageIndicator_->setTitles({CustomUtil::langStr("功能檢測")});
    pageIndicator_->setTabFont(gfx::Font::boldSystemFont(18));
    // The one title shrinks to its line beside the menu (Russian on the iPod), not cut.
    for (const auto& label : pageIndicator_->labels()) {
        label->setNumberOfLines(1);
        label->setAdjustsFontSizeToFitWidth(true);
        label->setMinimumScaleFactor(0.6);
    }
    pageIndicator_->setBarColor(gfx::Color::white());
    // The indicator fills the gap between the two buttons: the menu button ends at 3 + 52 = 55,
    // and the width runs from there to the left edge of the reset button.
    const double indicatorX = menuBtn_->frame().maxX();
    pageIndicator_->setFrame(
        {indicatorX, 0, resetBtn_->frame().minX() - indicatorX, kToolBarHeight - 10});

    const double pagesTop = statusBar + kToolBarHeight + 1;
    // The page area runs to the bottom of the screen, under the tab bar, while the second value
    // leaves the bar out. With a height of 667, a status bar of 20 and no inset, the area is 586
    // high and the second value is 495.
    setupPages(
        gfx::Rect(0, pagesTop, W, H - pagesTop),
        static_cast<float>(H - KioskFlow::kTabBarHeight - safeBottom - statusBar - kToolBarHeight));
    checkListViewController_->setIsATM(true);
    checkOneTapViewController_->setIsATM(true);
    checkListViewController_->setCheckListViewControllerDelegate(weak);
    // The tab bar lies over the bottom of both pages, so their scroll views get its height as a
    // margin to bring the last content clear of it.
    checkOneTapViewController_->setScrollViewBottomMargin(KioskFlow::kTabBarHeight);
    checkListViewController_->setScrollViewBottomMargin(KioskFlow::kTabBarHeight);

    bottomBar_ = KioskFlow::makeTabBar(screenBounds_);
    auto pressed = [weak](ui::Button& button) {
        if (auto s = weak.lock()) s->btnPressed(button);
    };
    // The slot number serves as tag, title index and picture index at once; btnPressed tells the
    // tabs apart by that tag.
    for (int slot = 0; slot < 3; ++slot)
        btns_[slot] = KioskFlow::addTabButton(*bottomBar_, slot, slot, slot, pressed);
    btns_[1]->setTitle("列表檢測", ui::ControlState::Selected);
    btns_[1]->setImage(gfx::Image::named("tab_btn_atm_selected_01"), ui::ControlState::Selected);
    view()->addSubview(bottomBar_);
    // The third tab starts disabled and is opened by checkBtnEnabled or endOneTap.
    setButtonEnabled(false);

    // Needs viewSize_, the placed tool bar and the menu button, so it comes after them. It also
    // moves the menu button out of the tool bar.
    initializeObjectsForMenu();
    // The list comes first here.
    showSingleCheckViewAndSetObjectsEnabled(true);
}

void CheckNewViewControllerForATM::setupObjectsWithExamMode(ExamMode mode) {
    if (mode != ExamModeGeneral) return;  // the kiosk has only the general appearance
    // Four equal colours make the gradient a flat white; their number matches the four locations
    // below.
    gradientBGLayer_->setColors(std::vector<gfx::Color>(4, gfx::Color::white()));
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
    // The tag is the slot given in initializeObjects: 0 leaves the kiosk, 1 switches between list
    // and one-tap page, and the remaining tab asks the kiosk question.
    switch (sender.tag()) {
        case 0:
            CustomSetting::sharedInstance().hideMakerIcon();
            KioskFlow::leave(*this);
            break;
        case 1:
            // The selected look marks that the other page is showing, so it flips with each press;
            // endOneTap clears it when the list returns without a press.
            sender.setSelected(!sender.isSelected());
            changeCheckPage();
            break;
        default:
            // Comes before the question, which chooses its text from the list's testStatus().
            checkListViewController_->getTestStatusForATM();
            showAlertViewIsFirst(false);
            break;
    }
}

void CheckNewViewControllerForATM::setButtonEnabled(bool enabled) {
    // The button is null until initializeObjects has made it, and a call before then does nothing.
    if (btns_[2]) KioskFlow::setTabButtonEnabled(*btns_[2], enabled);
}

void CheckNewViewControllerForATM::checkBtnEnabled() {
    // Status 0 keeps the third tab disabled; any other value opens it, even when tests have
    // failed. The question behind the tab does the finer check.
    setButtonEnabled(checkListViewController_->testStatus() != 0);
}

// The status passed in is ignored; the list's own testStatus() decides.
void CheckNewViewControllerForATM::singleTestFinished(uint64_t) {
    checkBtnEnabled();
}

// --- Pages and locks ---

void CheckNewViewControllerForATM::willShowPage(const std::shared_ptr<ui::ViewController>& page) {
    // Going to another page clears the flag, so updateObjects won't take that change for the
    // list's arrival.
    listShowing_ = page == checkListViewController_;
}

void CheckNewViewControllerForATM::updateObjects() {
    CheckHomeViewController::updateObjects();
    // Once the list is in place (it builds its rows and status when it first shows): the question
    // on its first display, then tab 2 by the exact status.
    if (!listShowing_ || currentPage_ != 1) return;
    // Cleared before the question is put, so that a further call for the same page change stops at
    // the check above.
    listShowing_ = false;
    if (isViewFirstLoad_) {
        showAlertViewIsFirst(true);
        isViewFirstLoad_ = false;
    }
    checkListViewController_->getTestStatusForATM();
    checkBtnEnabled();
}

void CheckNewViewControllerForATM::setEnabledForObjectsExceptExamItem(bool enabled) {
    CheckHomeViewController::setEnabledForObjectsExceptExamItem(enabled);
    // Tab 2 follows the kiosk status, not the lock.
    for (const auto& button : {btns_[0], btns_[1], menuBtn_, certBtn_, repairBtn_, activityBtn_})
        if (button) button->setEnabled(enabled);
}

void CheckNewViewControllerForATM::endOneTap() {
    setObjectsEnabled(false);
    btns_[1]->setSelected(false);
    bottomBar_->setHidden(false);
    // The controls come back when the list's transition ends.
    showSingleCheckViewAndSetObjectsEnabled(true);
    updateObjects();
    // Comes last so that the third tab ends up enabled here, whatever updateObjects has just made
    // of the status.
    setButtonEnabled(true);
}
