// The kiosk home's side menu, its questions before the grading page and its console commands.
#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "flows/certificate/CertificateReportViewController.h"
#include "flows/kiosk/CheckNewViewControllerForATM.h"
#include "flows/kiosk/KioskFlow.h"
#include "gfx/Font.h"
#include "gfx/Image.h"
#include "os/Format.h"
#include "partner/MCWebViewController.h"
#include "ui/AlertController.h"
#include "ui/Button.h"
#include "ui/GestureRecognizers.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/View.h"

namespace {

// Shared start of the keys: question("FINISH_TITLE") looks up
// LOCALIZE_ATM_RECYCLE_QUESTION_FINISH_TITLE.
constexpr const char* kQuestion = "LOCALIZE_ATM_RECYCLE_QUESTION_";

std::string question(const char* key) {
    return CustomUtil::langStr(std::string(kQuestion) + key);
}

}  // namespace

// --- Side menu ---

void CheckNewViewControllerForATM::initializeObjectsForMenu() {
    menuButtonsGapY_ = 10;
    auto weak = std::weak_ptr<CheckNewViewControllerForATM>(
        std::static_pointer_cast<CheckNewViewControllerForATM>(shared_from_this()));
    const double top = toolView_->frame().minY();
    // Covers the tool bar and the pages but leaves the tab bar free. With a status bar of 20 and a
    // viewSize_ height of 575, it starts at 20 and is 555 high, ending at 575.
    const gfx::Rect content(0, top, viewSize_.width, viewSize_.height - top);

    menuBlockView_ = std::make_shared<ui::View>(content);
    menuBlockView_->setHidden(true);
    // Hidden keeps the view from taking taps while the menu is closed; the zero alpha is where the
    // fade in showMenu starts.
    menuBlockView_->setAlpha(0);
    // The block view shows only with the menu, so a tap on it makes the toggle in showMenu close
    // the menu.
    auto tap = std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer&) {
        if (auto s = weak.lock()) s->showMenu();
    });
    tap->setNumberOfTapsRequired(1);
    tap->setNumberOfTouchesRequired(1);
    menuBlockView_->addGestureRecognizer(tap);
    view()->addSubview(menuBlockView_);

    menuView_ = std::make_shared<ui::View>(
        gfx::Rect(-kMenuWidth, content.minY(), kMenuWidth, content.height()));
    // Closed, it waits left of the screen hidden: the screen sliding in would carry it into view.
    menuView_->setHidden(true);
    // Added after the block view so that the menu lies above it and its items get their own taps.
    view()->addSubview(menuView_);

    // Read while the button still sits in the tool bar. The menu starts at the same height as that
    // bar, so the value fits both: 4 + 52 + 70 = 126. After the move at the end of this method the
    // frame would include the status bar as well.
    const double firstY = menuBtn_->frame().maxY() + 70;
    struct Item {
        // Points at the member to fill, so one loop can build the three buttons and store each in
        // its own field.
        std::shared_ptr<ui::Button>* button;
        const char* image;
        std::string title;
        int tag;
    };
    const Item items[] = {
        {&certBtn_, "onetap_certificate.png", CustomUtil::langStr("LOCALIZE_COMMON_CERTIFICATE"),
         MenuCertificate},
        {&repairBtn_, "maker_fix.png", CustomUtil::langStr("LOCALIZE_COMMON_MOBILE_REPAIR_CONSULT"),
         MenuRepair},
        {&activityBtn_, "maker_activity.png", "種樹進度", MenuActivity},
    };
    // Each row adds 50 and the gap of 10, so the three items start at 126, 186 and 246.
    double y = firstY;
    for (const auto& item : items) {
        auto button = std::make_shared<ui::Button>(gfx::Rect(0, y, kMenuWidth, kMenuItemHeight));
        button->setBackgroundImage(gfx::Image::withColor(gfx::Color(0.5, 0.5, 0.5, 0.5)),
                                   ui::ControlState::Highlighted);
        button->setTag(item.tag);
        // Centred in the row: (50 - 22) / 2 = 14 points from its top.
        auto icon =
            std::make_shared<ui::ImageView>(gfx::Rect(30, (kMenuItemHeight - 22) / 2, 22, 22));
        icon->setImage(
            gfx::Image::named(item.image).withRenderingMode(gfx::RenderingMode::AlwaysTemplate));
        icon->setTintColor(CustomSetting::customColor(23));
        icon->setContentMode(ui::ContentMode::ScaleAspectFit);
        button->addSubview(icon);
        // Starts 5 points right of the icon, which ends at 52, and reaches the menu's edge: 57 +
        // 103 = 160.
        auto label = std::make_shared<ui::Label>(gfx::Rect(57, 0, 103, kMenuItemHeight));
        label->setText(item.title);
        label->setFont(gfx::Font::systemFont(16));
        label->setTextColor(CustomSetting::customColor(23));
        label->setNumberOfLines(1);
        label->setTextAlignment(gfx::TextAlignment::Left);
        button->addSubview(label);
        button->addAction(
            [weak](ui::Control& control, const ui::Event*) {
                auto s = weak.lock();
                auto* b = dynamic_cast<ui::Button*>(&control);
                if (s && b) s->buttonsInMenuPressed(*b);
            },
            ui::ControlEvent::TouchUpInside);
        menuView_->addSubview(button);
        *item.button = button;
        y += kMenuItemHeight + menuButtonsGapY_;
    }
    // These two stay hidden until checkMenuItems finds that the settings offer them.
    repairBtn_->setHidden(true);
    activityBtn_->setHidden(true);

    // Above the menu, so that it stays visible and closes it again.
    const gfx::Rect inScreen = toolView_->convertRect(menuBtn_->frame(), view().get());
    menuBtn_->removeFromSuperview();
    menuBtn_->setFrame(inScreen);
    view()->addSubview(menuBtn_);
}

// Shows the optional items the settings offer and closes the gaps left by the others. The
// certificate item ends at 176, so the next visible one goes to 186; with repair hidden, activity
// moves up there from 246.
void CheckNewViewControllerForATM::checkMenuItems() {
    auto& settings = CustomSetting::sharedInstance();
    // Cleared so that showMenu skips this work until the settings ask for it again.
    settings.setNeedToCheckTestMenuItems(false);
    repairBtn_->setHidden(!settings.hasRepairFunction());
    activityBtn_->setHidden(!settings.hasActivity());
    double y = certBtn_->frame().maxY() + menuButtonsGapY_;
    for (const auto& item : {repairBtn_, activityBtn_}) {
        if (item->isHidden()) continue;
        auto frame = item->frame();
        frame.origin.y = y;
        item->setFrame(frame);
        y += frame.height() + menuButtonsGapY_;
    }
}

// A toggle, used by the menu button, the block view and the menu items alike. Opening unhides both
// views and then animates them; closing animates first and hides them only at the end, or the
// slide out would not be seen.
void CheckNewViewControllerForATM::showMenu() {
    CustomSetting::showInfoOnMonitorWithFormat("Invoking: %s", "showMenu");
    auto weak = std::weak_ptr<CheckNewViewControllerForATM>(
        std::static_pointer_cast<CheckNewViewControllerForATM>(shared_from_this()));
    isMenuShowing_ = !isMenuShowing_;
    if (isMenuShowing_) {
        // Done before the menu is unhidden, so that the items are in their places when it slides
        // in.
        if (CustomSetting::sharedInstance().needToCheckTestMenuItems()) checkMenuItems();
        menuBlockView_->setHidden(false);
        menuView_->setHidden(false);
        ui::View::animate(0.25, [this] {
            menuBlockView_->setAlpha(1);
            auto frame = menuView_->frame();
            frame.origin.x = 0;
            menuView_->setFrame(frame);
        });
        return;
    }
    ui::View::animate(
        0.25,
        [this] {
            menuBlockView_->setAlpha(0);
            auto frame = menuView_->frame();
            // Back to -160, the place left of the screen where the menu was built.
            frame.origin.x = -frame.width();
            menuView_->setFrame(frame);
        },
        [weak](bool) {
            auto s = weak.lock();
            // The menu can be opened again during the quarter second of closing; hiding it then
            // would take away a menu that is in use.
            if (!s || s->isMenuShowing_) return;
            s->menuBlockView_->setHidden(true);
            s->menuView_->setHidden(true);
        });
}

void CheckNewViewControllerForATM::buttonsInMenuPressed(ui::Button& sender) {
    CustomSetting::showInfoOnMonitorWithFormat("Invoking: %s", "buttonsInMenuPressed");
    // The items can be pressed only while the menu is open, so this call closes it before the
    // choice is carried out.
    showMenu();
    switch (sender.tag()) {
        case MenuCertificate:
            showCertificateView();
            break;
        case MenuRepair:
            CustomSetting::sharedInstance().openMakerWebsiteWithWebType(1);
            break;
        case MenuActivity:
            CustomSetting::sharedInstance().openMakerWebsiteWithWebType(3);
            break;
        default:
            break;
    }
}

void CheckNewViewControllerForATM::showCertificateView() {
    // The empty second argument means that nothing is to run on completion.
    CertificateReportViewController::presentFromViewController_completion(shared_from_this(), {});
}

// --- Kiosk questions ---

void CheckNewViewControllerForATM::showAlertViewIsFirst(bool isFirst) {
    const uint64_t status = checkListViewController_->testStatus();
    std::string title, message;
    // Tested before isFirst, so a first display with status 4 already gets the finished text.
    if (status == 4) {
        title = question("FINISH_TITLE");
        message = question("FINISH_CONTENT");
    } else if (isFirst) {
        title = question("UNDONE_TITLE");
        message = question("FIRST_CONTENT");
    } else {
        // On later displays both parts follow the status: 0 gives the undone title and text, 1 the
        // not-passed title with the undone text, 2 the not-passed title and text, and any other
        // value, such as 3, the combined text.
        title = question(status == 0 ? "UNDONE_TITLE" : "NOTPASS_TITLE");
        message = question(status == 0   ? "UNDONE_CONTENT"
                           : status == 1 ? "UNDONE_CONTENT"
                           : status == 2 ? "NOTPASS_CONTENT"
                                         : "NOTPASSANDUNDONE_CONTENT");
    }
    auto weak = std::weak_ptr<CheckNewViewControllerForATM>(
        std::static_pointer_cast<CheckNewViewControllerForATM>(shared_from_this()));
    auto alert = ui::AlertController::alertControllerWithTitle_message_preferredStyle(
        title, message, ui::AlertControllerStyle::Alert);
    // The handler reads the status again at the press instead of keeping the one the text was
    // chosen by. Below 4 it does nothing more.
    alert->addAction(ui::AlertAction::actionWithTitle_style_handler(
        CustomUtil::langStr("LOCALIZE_APP_CONFIRM_TEXT"), ui::AlertActionStyle::Default,
        [weak](ui::AlertAction&) {
            auto s = weak.lock();
            // The grading page only once every test passed.
            if (s && s->checkListViewController_->testStatus() == 4) s->openCosmeticPage();
        }));
    // Cancel ends the whole kiosk flow, not just the question, and so brings back the saved exam
    // mode.
    alert->addAction(ui::AlertAction::actionWithTitle_style_handler(
        CustomUtil::langStr("LOCALIZE_COMMON_CANCEL"), ui::AlertActionStyle::Cancel,
        [weak](ui::AlertAction&) {
            if (auto s = weak.lock()) KioskFlow::leave(*s);
        }));
    presentViewController(alert, true);
}

// Gives the page the height of the blank at the top of the screen, the raw model name and the
// storage size. The cast makes the last argument match %llu, whatever integer type getSpaceSize
// returns.
std::string CheckNewViewControllerForATM::cosmeticPageURL() {
    return os::format("%@/webview/app/cosmetic?margin=%d&model=%@&capacity=%llu",
                      CustomSetting::sharedInstance().atmServerURL(), KioskFlow::topCenterBlank(),
                      CustomUtil::getMachRawName(),
                      static_cast<unsigned long long>(CustomUtil::getSpaceSize()));
}

void CheckNewViewControllerForATM::openCosmeticPage() {
    auto browser = MCWebViewController::initWithoutToolbar();
    browser->setIsATM(true);
    browser->loadURL(cosmeticPageURL());
    // Without a navigation controller the page is made but not shown.
    if (auto* navigation = navigationController()) navigation->pushViewController(browser, true);
}
