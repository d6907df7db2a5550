#pragma once
// The kiosk edition of the check home: the single-test list first and the one-tap page behind a
// bottom tab bar (leave, switch page, next), a side menu (certificate, repair, activity) and the
// kiosk questions that let the user on to the cosmetic grading page only once every test passed.
// The kiosk always checks in general mode; the saved mode comes back when the flow ends.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "console/ConsoleCommandDelegate.h"
#include "flows/CheckListViewController.h"
#include "flows/CheckOneTapViewController.h"
#include "gfx/Geometry.h"
#include "shell/MCPageIndicator.h"
#include "ui/PageViewController.h"
#include "ui/ViewController.h"

namespace ui {
class Button;
class GradientLayer;
class View;
}  // namespace ui

class CheckNewViewControllerForATM : public ui::ViewController,
                                     public ui::PageViewControllerDelegate,
                                     public ui::PageViewControllerDataSource,
                                     public CheckOneTapViewControllerDelegate,
                                     public MCPageIndicatorDelegate,
                                     public CheckListViewControllerDelegate,
                                     public ConsoleViewControllerAddtionalCommandDelegate {
  public:
    CheckNewViewControllerForATM() = default;

    static constexpr double kToolBarHeight = 60;
    static constexpr double kMenuWidth = 160;
    static constexpr double kMenuItemHeight = 50;
    // Menu item tags.
    enum MenuItem : int { MenuCertificate = 0, MenuRepair = 1, MenuActivity = 2 };

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    ui::StatusBar::Style preferredStatusBarStyle() const override;

    // --- Build and appearance ---
    void initializeObjects();
    void initializeObjectsForMenu();
    void setupObjectsWithExamMode(ExamMode mode);

    // --- Bottom tabs ---
    void btnPressed(ui::Button& sender);
    void setButtonEnabled(bool enabled);
    void checkBtnEnabled();

    // --- Pages ---
    void changeCheckPage();
    void showOneTapCheckViewAndSetObjectsEnabled(bool lock);
    void showSingleCheckViewAndSetObjectsEnabled(bool lock);
    void showViewControllers_direction_setEnabled(
        const std::vector<std::shared_ptr<ui::ViewController>>& pages, int64_t direction,
        bool lock);
    void updateObjects();
    void setEnabledForObjectsExceptExamItem(bool enabled);
    void setObjectsEnabled(bool enabled);
    void setPageViewEnabled(bool enabled);
    std::shared_ptr<ui::ViewController> viewControllerAtIndex(size_t index) const;

    // --- Side menu ---
    void showMenu();
    void checkMenuItems();
    void buttonsInMenuPressed(ui::Button& sender);
    void showCertificateView();

    // --- Kiosk questions and the grading page ---
    void showAlertViewIsFirst(bool isFirst);
    void openCosmeticPage();
    // The grading page's address for this phone.
    static std::string cosmeticPageURL();

    // --- Delegates ---
    void startOneTap() override;
    void endOneTap() override;
    void needToUpdateScreenEdgesDeferringSystemGestures(uint64_t edges) override;
    void testFinished(int32_t position) override;
    void singleTestFinished(uint64_t testStatus) override;
    void pageViewController_didFinishAnimating_previousViewControllers_transitionCompleted(
        ui::PageViewController& pageViewController, bool finished,
        const std::vector<std::shared_ptr<ui::ViewController>>& previous, bool completed) override;
    std::shared_ptr<ui::ViewController> pageViewController_viewControllerBeforeViewController(
        ui::PageViewController& pageViewController, ui::ViewController& controller) override;
    std::shared_ptr<ui::ViewController> pageViewController_viewControllerAfterViewController(
        ui::PageViewController& pageViewController, ui::ViewController& controller) override;
    std::vector<std::string> consoleCommands() override;
    bool runConsoleCommand(const std::string& title) override;

    // --- State ---
    int32_t currentPage() const { return currentPage_; }
    bool isViewFirstLoad() const { return isViewFirstLoad_; }
    bool isMenuShowing() const { return isMenuShowing_; }
    uint64_t screenEdgesDeferringSystemGestures() const { return screenEdges_; }
    const std::array<std::shared_ptr<ui::Button>, 3>& btns() const { return btns_; }
    const std::shared_ptr<ui::View>& bottomView() const { return bottomView_; }
    const std::shared_ptr<ui::View>& toolView() const { return toolView_; }
    const std::shared_ptr<ui::Button>& menuBtn() const { return menuBtn_; }
    const std::shared_ptr<ui::View>& menuView() const { return menuView_; }
    const std::shared_ptr<ui::View>& menuBlockView() const { return menuBlockView_; }
    const std::shared_ptr<ui::Button>& certBtn() const { return certBtn_; }
    const std::shared_ptr<ui::Button>& repairBtn() const { return repairBtn_; }
    const std::shared_ptr<ui::Button>& activityBtn() const { return activityBtn_; }
    const std::shared_ptr<ui::Button>& resetBtn() const { return resetBtn_; }
    const std::shared_ptr<MCPageIndicator>& pageIndicator() const { return pageIndicator_; }
    const std::shared_ptr<ui::PageViewController>& pageVC() const { return pageVC_; }
    const std::shared_ptr<CheckOneTapViewController>& checkOneTapViewController() const {
        return checkOneTapViewController_;
    }
    const std::shared_ptr<CheckListViewController>& checkListViewController() const {
        return checkListViewController_;
    }

  private:
    std::shared_ptr<CheckNewViewControllerForATM> self();
    // The queued part of a page change that belongs to the kiosk: the question on the list's first
    // display, then tab 2 by the exact status.
    void listWillShow();

    gfx::Size viewSize_;
    gfx::Rect screenBounds_;
    std::shared_ptr<ui::View> toolView_, bottomView_, menuView_, menuBlockView_;
    std::shared_ptr<ui::Button> resetBtn_, menuBtn_, certBtn_, repairBtn_, activityBtn_;
    std::array<std::shared_ptr<ui::Button>, 3> btns_;
    std::shared_ptr<MCPageIndicator> pageIndicator_;
    std::shared_ptr<ui::GradientLayer> gradientBGLayer_;
    std::shared_ptr<ui::PageViewController> pageVC_;
    std::shared_ptr<CheckOneTapViewController> checkOneTapViewController_;
    std::shared_ptr<CheckListViewController> checkListViewController_;
    std::vector<std::shared_ptr<ui::ViewController>> viewControllers_;
    int32_t currentPage_ = 1;
    uint64_t screenEdges_ = 0;
    double menuButtonsGapY_ = 10;
    bool isMenuShowing_ = false;
    bool isViewFirstLoad_ = true;
};
