/*
 * Connects the partner screens to the settings object, the storyboard and the shell, which reach
 * them through a link object and a callback.
 */
#include "partner/PartnerLinks.h"

#include "core/CustomSetting.h"
#include "partner/MCWebViewController.h"
#include "partner/PartnerUtil.h"
#include "partner/RepairWebViewController.h"
#include "partner/TermsView.h"
#include "partner/WebViewController.h"

std::shared_ptr<ui::ViewController> PartnerWebLink::makeBrowser(bool withToolbar) {
    return std::make_shared<MCWebViewController>(withToolbar);
}

std::shared_ptr<ui::ViewController> PartnerWebLink::makePromotionBrowser() {
    return RepairWebViewController::initWithoutToolbar();
}

void PartnerLinks::install() {
    CustomSetting::sharedInstance().setWebLink(std::make_shared<PartnerWebLink>());
    WebViewController::registerInStoryboard();
    // The home page opens the account flow through this callback. Only one branch runs, so each
    // may move the completion on, and the chosen screen reports the outcome to it.
    WebViewController::setLoginPresenter([](const std::shared_ptr<ui::ViewController>& from,
                                            bool registration,
                                            std::function<void(bool)> completion) {
        if (registration)
            PartnerUtil::showTarnRegister_withCompletionBlock(from, std::move(completion));
        else
            PartnerUtil::showTarnLogin_withCompletionBlock(from, std::move(completion));
    });
    TermsView::installInShell();
}
