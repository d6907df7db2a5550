#pragma once
// The share tab: seven full-width rows (rate, website, authenticity check or Tencent Weibo,
// Facebook, Twitter, LINE, contact mail). A row opens a page or another application, or presents
// a system sheet; most record a "SharePage" event. While on top it offers the console two commands.
#include <memory>
#include <string>
#include <vector>

#include "console/ConsoleCommandDelegate.h"
#include "ui/SystemSheets.h"
#include "ui/ViewController.h"

class ShareCircleView;

class ShareViewController_KVP : public ui::ViewController,
                                public ui::MailComposeViewControllerDelegate,
                                public ConsoleViewControllerAddtionalCommandDelegate {
  public:
    // Its storyboard identifier in "Main".
    static constexpr const char* kIdentifier = "ShareViewController_KVP";
    static void registerInStoryboard();

    ShareViewController_KVP() = default;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    ui::StatusBar::Style preferredStatusBarStyle() const override;

    void initUIView();
    void refreshUI();
    void rebuildUI();

    void ratePressed();
    void weiboPressed();
    void afPressed();
    void tencentPressed();
    void fbPressed();
    void twitterPressed();
    void friendPressed();
    void contactPressed();

    // Opens an address on the main queue a moment later, when something can open it.
    void OpenURLFunction(const std::string& url);
    void presentActivityController(const std::shared_ptr<ui::ActivityViewController>& activity);

    std::vector<std::string> consoleCommands() override;
    bool runConsoleCommand(const std::string& title) override;

    void mailComposeController_didFinishWithResult_error(ui::MailComposeViewController& controller,
                                                         ui::MailComposeResult result,
                                                         const std::string* error) override;

    // The fixed recommendation text of the Twitter post and the LINE message, ending with the
    // download address.
    static std::string recommendationText();

    float screenWidth() const { return screenWidth_; }
    float screenHeight() const { return screenHeight_; }
    const std::shared_ptr<ShareCircleView>& rateView() const { return rateView_; }
    const std::shared_ptr<ShareCircleView>& weiboView() const { return weiboView_; }
    const std::shared_ptr<ShareCircleView>& afView() const { return afView_; }
    const std::shared_ptr<ShareCircleView>& tencentView() const { return tencentView_; }
    const std::shared_ptr<ShareCircleView>& fbView() const { return fbView_; }
    const std::shared_ptr<ShareCircleView>& twitterView() const { return twitterView_; }
    const std::shared_ptr<ShareCircleView>& friendView() const { return friendView_; }
    const std::shared_ptr<ShareCircleView>& contactView() const { return contactView_; }
    const std::shared_ptr<ui::ComposeViewController>& social() const { return social_; }

  private:
    std::shared_ptr<ShareCircleView>& tileField(int field);
    void presentComposeSheet(const std::shared_ptr<ui::ComposeViewController>& sheet);
    void showNotice(const std::string& key);
    std::shared_ptr<ShareViewController_KVP> self();

    float screenWidth_ = 0;
    float screenHeight_ = 0;
    std::shared_ptr<ShareCircleView> rateView_, weiboView_, afView_, tencentView_, fbView_,
        twitterView_, friendView_, contactView_;
    std::shared_ptr<ui::ComposeViewController> social_;
};
