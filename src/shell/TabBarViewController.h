#pragma once
// The older tab shell, built on the platform's tab bar controller: the same four tabs, selection
// history, push message, home-page reload and mask view as the tab container. Nothing creates it
// by name; the storyboard "Main" can (the administrator console's reload installs the storyboard's
// initial controller). Its tabs are wrapped in navigationViewController; its bar is CustomTabBar.
#include <cstdint>
#include <memory>

#include "os/Value.h"
#include "shell/TabShell.h"
#include "shell/navigationViewController.h"
#include "ui/LegacyAlerts.h"
#include "ui/TabBarController.h"

// The tab bar of the older shell: on wide bars (500 points and more) each tab's icon and title
// sit side by side.
class CustomTabBar : public ui::TabBar {
  public:
    static constexpr double kWideBar = 500;
    static constexpr double kIconTitleGap = 5;
    void layoutSubviews() override;
};

class TabBarViewController : public ui::TabBarController,
                             public ui::TabBarControllerDelegate,
                             public ui::AlertViewDelegate,
                             public TabShell {
  public:
    TabBarViewController() = default;

    const os::Value& pushMsgDict() const { return pushMsgDict_; }
    bool isChecked() const { return isChecked_; }
    int64_t msgId() const { return msgId_; }
    gfx::Rect screenBounds() const { return screenBounds_; }
    // The web-page, check, share and status tabs.
    const std::shared_ptr<navigationViewController>& nc1() const { return nc1_; }
    const std::shared_ptr<navigationViewController>& nc2() const { return nc2_; }
    const std::shared_ptr<navigationViewController>& nc3() const { return nc3_; }
    const std::shared_ptr<navigationViewController>& nc4() const { return nc4_; }
    const std::shared_ptr<ui::View>& displayView() const { return displayView_; }
    double HEIGHT_TAB_BAR() const override { return heightTabBar_; }
    void setHEIGHT_TAB_BAR(double height) { heightTabBar_ = height; }

    // What the screens ask of the window's root, as of the tab container.
    void loadHomeRequestOnWebView() override;
    void isShowMaskView(bool hidden) override;
    void backToLastPage() override {}
    gfx::Image createImageWithColor(const gfx::Color& color);
    static gfx::Image createColor_rect(const gfx::Color& color, const gfx::Rect& rect);
    // Hides (true) or shows the tab bar; the status screens send it to their tab shell.
    void isHiddeCustomTabBar(bool hidden) override;

    // The push message.
    void getPushMessage();
    void showPushMessageAlert(const os::Value& reply);
    void alertView_clickedButtonAtIndex(ui::AlertView& alertView, long buttonIndex) override;

    // TabBarControllerDelegate: a tab the user chose.
    void tabBarController_didSelectViewController(ui::TabBarController& controller,
                                                  ui::ViewController& selected) override;

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    void viewWillAppear(bool animated) override;
    ui::StatusBar::Style preferredStatusBarStyle() const override;

  private:
    std::shared_ptr<navigationViewController> makeTab(const char* identifier,
                                                      const std::string& title, const char* image);

    os::Value pushMsgDict_;
    bool isChecked_ = false;
    int64_t msgId_ = 0;
    gfx::Rect screenBounds_;
    std::shared_ptr<navigationViewController> nc1_, nc2_, nc3_, nc4_;
    std::shared_ptr<ui::View> displayView_;
    std::weak_ptr<ui::View> termsView_;
    double heightTabBar_ = 0;
};
