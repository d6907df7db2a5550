#pragma once
// What the partner pages plug into the settings object: the in-app browsers its web openers show.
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
    // Installs the web link on the settings object. Once, at launch, on the main thread.
    static void install();
};
