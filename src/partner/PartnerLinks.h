#pragma once
// What the partner pages plug into the settings object and the shell: the in-app browsers the web
// openers show, the home web page of the first tab and the privacy-terms overlay.
#include <memory>

#include "core/CoreLinks.h"

class PartnerWebLink : public WebLink {
  public:
    std::shared_ptr<ui::ViewController> makeBrowser(bool withToolbar) override;
    std::shared_ptr<ui::ViewController> makePromotionBrowser() override;
};

class PartnerLinks {
  public:
    PartnerLinks() = delete;
    // Installs the web link on the settings object, the home page in the storyboard and the terms
    // overlay in the shell. Once, at launch, on the main thread, before the tab shell is made.
    static void install();
};
