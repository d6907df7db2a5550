#pragma once
// The kiosk edition of the check home: the single-test list first and the one-tap page behind a
// bottom tab bar (leave, switch page, next), a side menu (certificate, repair, activity) and the
// kiosk questions that let the user on to the cosmetic grading page only once every test passed.
// The kiosk always checks in general mode; the saved mode comes back when the flow ends. The
// pages, their locked changes, the run lock and the console commands are the check home's.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "flows/CheckListViewController.h"
#include "flows/home/CheckHomeViewController.h"

namespace ui {
class Button;
class View;
}  // namespace ui

class CheckNewViewControllerForATM : public CheckHomeViewController,
                                     public CheckListViewControllerDelegate {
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
    void setupObjectsWithExamMode(ExamMode mode) override;

    // --- Bottom tabs ---
    void btnPressed(ui::Button& sender);
    void setButtonEnabled(bool enabled);
    void checkBtnEnabled();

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

    // --- Locks and delegates ---
    void setEnabledForObjectsExceptExamItem(bool enabled) override;
    void updateObjects() override;
    void endOneTap() override;
    void singleTestFinished(uint64_t testStatus) override;

    // --- State ---
    bool isViewFirstLoad() const { return isViewFirstLoad_; }
    bool isMenuShowing() const { return isMenuShowing_; }
    const std::array<std::shared_ptr<ui::Button>, 3>& btns() const { return btns_; }
    const std::shared_ptr<ui::View>& bottomView() const { return bottomBar_; }
    const std::shared_ptr<ui::Button>& menuBtn() const { return menuBtn_; }
    const std::shared_ptr<ui::View>& menuView() const { return menuView_; }
    const std::shared_ptr<ui::View>& menuBlockView() const { return menuBlockView_; }
    const std::shared_ptr<ui::Button>& certBtn() const { return certBtn_; }
    const std::shared_ptr<ui::Button>& repairBtn() const { return repairBtn_; }
    const std::shared_ptr<ui::Button>& activityBtn() const { return activityBtn_; }

  protected:
    // Notes that the list is about to show; updateObjects asks its question once it is in place.
    void willShowPage(const std::shared_ptr<ui::ViewController>& page) override;

  private:
    std::shared_ptr<CheckNewViewControllerForATM> self();

    std::shared_ptr<ui::View> menuView_, menuBlockView_;
    std::shared_ptr<ui::Button> menuBtn_, certBtn_, repairBtn_, activityBtn_;
    std::array<std::shared_ptr<ui::Button>, 3> btns_;
    double menuButtonsGapY_ = 10;
    bool isMenuShowing_ = false;
    bool isViewFirstLoad_ = true;
    bool listShowing_ = false;  // a change to the list is under way
};
