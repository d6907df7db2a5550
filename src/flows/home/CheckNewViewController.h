#pragma once
// The check tab's root screen: the one-tap page (shown first) and the single-test list, switched by
// the button in the bottom bar; the exam-mode switch in the tool bar; the certificate icon in the
// navigation bar. The screen takes a light appearance in general mode and a dark one in
// professional mode, and locks its controls while a one-tap run is going.
#include <functional>
#include <memory>

#include "flows/home/CheckHomeViewController.h"

namespace ui {
class BlurView;
class ImageView;
}  // namespace ui

class CheckNewViewController : public CheckHomeViewController {
  public:
    // The storyboard identifier the shell's check tab is made from.
    static constexpr const char* kIdentifier = "CheckNewViewController";
    // Registers the screen in the app's storyboard under its identifier.
    static void registerInStoryboard();

    CheckNewViewController() = default;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;
    ui::StatusBar::Style preferredStatusBarStyle() const override;
    bool prefersStatusBarHidden() const override { return false; }

    void initializeObjects();
    void setupNavigationBarRightButton();
    void setupObjectsWithExamMode(ExamMode mode) override;
    // Ignored while the page switch is disabled (a run or another change is going).
    void changeCheckPage() override;

    void startOneTap() override;
    void endOneTap() override;

    // Opens the certificate, unless a one-tap run is going.
    void showCertificateView();
    void showCertificateViewWithCompletion(std::function<void()> completion);

    bool canShowCert() const { return canShowCert_; }
    const std::shared_ptr<ui::BlurView>& bottomBlurView() const { return bottomBlurView_; }
    const std::shared_ptr<ui::ImageView>& certificateIcon() const { return imageView_; }
    const std::shared_ptr<ui::View>& certificateIconView() const { return certificateItemView_; }

    // The blue of the general appearance.
    static gfx::Color titleBlue();

  protected:
    void updatePageButtonForPage(bool oneTap) override;

  private:
    // The recolouring that goes with the status bar style of the exam mode.
    void recolourForStatusBarStyle(ExamMode mode);
    void setNavigationTitleColor(const gfx::Color& color);

    std::shared_ptr<ui::BlurView> bottomBlurView_;
    std::shared_ptr<ui::View> certificateItemView_;
    std::shared_ptr<ui::ImageView> imageView_;
    bool canShowCert_ = true;
};
