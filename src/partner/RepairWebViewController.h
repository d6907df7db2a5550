#pragma once
// The promotion page browser (repair, insurance and activity pages from the server
// configuration): the in-app browser without toolbar, with its web type and a back button that
// leaves the page. Its own navigation policy carries out the page's mail and decision-tree links
// (no kiosk commands), and only while it shows its own HTML. It is the mail composer's delegate
// for the page's mail form.
#include <cstdint>
#include <memory>
#include <string>

#include "partner/MCWebViewController.h"
#include "ui/SystemSheets.h"

class RepairWebViewController : public MCWebViewController,
                                public ui::MailComposeViewControllerDelegate {
  public:
    RepairWebViewController() : MCWebViewController(false) {}
    static std::shared_ptr<RepairWebViewController> initWithoutToolbar() {
        return std::make_shared<RepairWebViewController>();
    }

    uint64_t webType() const override { return webType_; }
    void setWebType(uint64_t webType) override { webType_ = webType; }
    const std::shared_ptr<ui::Button>& webBackBtn() const { return webBackBtn_; }

    bool originalLinkButtonShowing() const { return originalLinkButtonShowing_; }

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    // Leaves the page: web type 0, then dismissed.
    void webBackBtnPressed();

    void webView_decidePolicyForNavigationAction_decisionHandler(
        ui::WebView& webView, const ui::NavigationAction& action,
        std::function<void(ui::NavigationActionPolicy)> decide) override;

    void mailComposeController_didFinishWithResult_error(ui::MailComposeViewController& composer,
                                                         ui::MailComposeResult result,
                                                         const std::string* error) override;

  private:
    // Acts on a page action link (already known to begin with "tarnex://?").
    void handlePageAction(const std::string& url);

    uint64_t webType_ = 0;
    bool originalLinkButtonShowing_ = false;
    std::shared_ptr<ui::Button> webBackBtn_;
};
