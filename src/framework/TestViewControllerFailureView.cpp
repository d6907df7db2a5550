// The failure view of a failed single test: its title and message, the close button that reports
// the failure, and the repair offer when the server's configuration turned repairs on.
#include <algorithm>

#include "catalogue/iDeviceUtil.h"
#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "framework/TestViewController.h"
#include "ui/Application.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

namespace {

// Builds what the user sees after a single test has failed and handles the buttons on it.
// buildFailureView places the message and the close button before the title, because the title's
// position is read from the message, and then lets buildRepairOffer stack its parts above the
// close button. The views are kept in members and created only while those are null, so a second
// call reuses them. Button presses come back through weak references: the close button leads to
// closePressed, the two repair buttons to repairPressed, which tells them apart by address.
std::shared_ptr<ui::Label> failureLabel(const gfx::Rect& frame, const std::string& text) {
    auto label = std::make_shared<ui::Label>(frame);
    label->setFont(gfx::Font::systemFont(14));
    label->setTextColor(CustomSetting::customColor(23));
    label->setText(text);
    CustomSetting::setLabel_withLines_alignment(*label, 0, gfx::TextAlignment::Center);
    return label;
}

std::shared_ptr<ui::View> greyLine(const gfx::Rect& frame) {
    auto line = std::make_shared<ui::View>(frame);
    line->setBackgroundColor(gfx::Color::white(0.5));
    return line;
}

}  // namespace

void TestViewController::buildFailureView() {
    const double W = viewWidth_, H = viewHeight_;
    // The one margin `m` places the message and the title and, as W - 2 * m, sets the content
    // width of the repair offer, so their left and right edges line up.
    const double m = objectOriginXWithContainerWidth_preferredOriginX_maxWidth(W, 45, 500);
    if (titleLabel_) titleLabel_->setText("");
    if (!failedView_) {
        failedView_ = std::make_shared<ui::View>(gfx::Rect(0, 0, W, H));
        failedView_->setBackgroundColor(gfx::Color(0.9, 0.9, 0.9));
        view()->addSubview(failedView_);
    }

    // The text is read only while the label is being created, which is why
    // testFailedWithFailureMessage stores its message before it fails the test. Without a stored
    // message the general notice is shown.
    if (!failedMsgLabel_) {
        failedMsgLabel_ =
            failureLabel({m, H / 2 - 22.5 - 120, W - 2 * m, 20},
                         stringFor(kTestStringFailedMessage)
                             .value_or(CustomUtil::langStr("LOCALIZE_COMMON_TEST_FAILED_NOTICE")));
        failedView_->addSubview(failedMsgLabel_);
    }

    if (!failedCloseBtn_) {
        // Centred across the view, with its middle 105 above the bottom edge: in a view 800 high
        // it runs from 672.5 to 717.5.
        failedCloseBtn_ =
            std::make_shared<ui::Button>(gfx::Rect(W / 2 - 100, H - 105 - 22.5, 200, 45));
        // Half the height of 45, so the ends are full half circles. Clipping is needed as well,
        // since the fill is a background image that would otherwise keep its square corners.
        failedCloseBtn_->layer().setCornerRadius(22.5);
        failedCloseBtn_->setClipsToBounds(true);
        failedCloseBtn_->setTitle(CustomUtil::langStr("LOCALIZE_TESTVIEW_COMMON_FAILED_CLOSE"));
        failedCloseBtn_->setTitleColor(gfx::Color::white());
        failedCloseBtn_->titleLabel()->setFont(gfx::Font::systemFont(16));
        const gfx::Color fill = CustomSetting::customColor(26);
        failedCloseBtn_->setBackgroundImage(CustomSetting::imageWithColor(fill));
        failedCloseBtn_->setBackgroundImage(
            CustomSetting::imageWithColor(
                CustomUtil::getColorBetween_andColor_adjust(fill, gfx::Color::white(), 0.5f)),
            ui::ControlState::Highlighted);
        // The screen owns the button and the button owns its action, so a strong reference here
        // would be a cycle that keeps the screen alive.
        std::weak_ptr<TestViewController> weak =
            std::static_pointer_cast<TestViewController>(shared_from_this());
        failedCloseBtn_->addAction(
            [weak](ui::Control&, const ui::Event*) {
                if (auto self = weak.lock()) self->closePressed();
            },
            ui::ControlEvent::TouchUpInside);
        failedView_->addSubview(failedCloseBtn_);
        // This has to come before the title is made: the title is placed 60 above wherever the
        // message ends up.
        CustomSetting::shiftYForView_fromView_withMargin(*failedMsgLabel_, *failedCloseBtn_, 20);
    }

    if (!failedTitleLabel_) {
        failedTitleLabel_ =
            failureLabel({m, failedMsgLabel_->frame().y() - 60, W - 2 * m, 20},
                         stringFor(kTestStringFailedTitle)
                             .value_or(CustomUtil::langStr("LOCALIZE_COMMON_TEST_FAIL_TITLE")));
        failedView_->addSubview(failedTitleLabel_);
        const double cutOut =
            iDeviceUtil::isHardware_supported(38, CustomUtil::getMachRawName()) ? 30 : 0;
        // In a low view the title can land at or above the top edge: with a height of 400 the
        // message starts at 57.5 and the title at -2.5, before any adjustment. The content is then
        // shifted as a group. The repair offer does not exist yet on the first call, so it takes
        // no part in this.
        if (failedTitleLabel_->frame().y() <= cutOut)
            CustomSetting::shiftSubviewsToCenterInView_exceptedViews_inAxisX_inAxisY(
                *failedView_, {}, false, true);
    }

    // The close button's top is read here, after any shift above, so the offer follows the button
    // to its final place.
    if (CustomSetting::sharedInstance().hasRepairFunction() && !repairOfferView_)
        buildRepairOffer(failedCloseBtn_->frame().y(), W - 2 * m);
    // A reused failure view is not added again, so it must be raised above whatever has been put
    // on the screen since.
    view()->bringSubviewToFront(failedView_.get());
}

// Lays the offer out from top to bottom in its own coordinates, with `y` as the running height,
// and positions the whole only at the end, when that height is known. It needs failedView_ to
// exist already.
void TestViewController::buildRepairOffer(double closeButtonTop, double contentWidth) {
    const double W = viewWidth_;
    const gfx::Color ink = CustomSetting::customColor(23);
    auto offer = std::make_shared<ui::View>(gfx::Rect(0, 0, W, 0));
    double y = 0;

    // The title over a line across the content.
    auto title = std::make_shared<ui::Label>();
    title->setFont(gfx::Font::boldSystemFont(14));
    title->setTextColor(ink);
    title->setText(CustomUtil::langStr("LOCALIZE_TESTVIEW_REPAIR_TITLE"));
    title->setTextAlignment(gfx::TextAlignment::Center);
    title->setBackgroundColor(gfx::Color(0.9, 0.9, 0.9));
    title->sizeToFit();
    const gfx::Size titleSize = title->frame().size;
    // The box is 20 wider than the text, and its background matches the failure view, so it leaves
    // a gap in the line behind it. In a width of 390, a text 100 wide gets a box from 135 to 255,
    // 10 clear on each side. The line must be added first, or it would cross the text.
    title->setFrame({(W - titleSize.width - 20) / 2, y, titleSize.width + 20, titleSize.height});
    offer->addSubview(
        greyLine({(W - contentWidth) / 2, y + titleSize.height / 2, contentWidth, 1}));
    offer->addSubview(title);
    y += titleSize.height + 15;

    const gfx::Image logo = gfx::Image::named("maker_repair_logo.png")
                                .withRenderingMode(gfx::RenderingMode::AlwaysTemplate);
    const gfx::Size logoSize = logo.size();
    // Keeps the picture's proportions at a height of 30: a 120 by 60 image becomes 60 wide. An
    // image without height gives a 30 by 30 square instead of a division by zero.
    const double logoWidth = logoSize.height > 0 ? 30 * logoSize.width / logoSize.height : 30;
    auto logoView =
        std::make_shared<ui::ImageView>(gfx::Rect((W - logoWidth) / 2, y, logoWidth, 30));
    logoView->setImage(logo);
    logoView->setTintColor(ink);
    offer->addSubview(logoView);
    y += 30 + 15;

    // The vendor's name in bold inside the notice.
    const std::string notice = CustomUtil::langStr("LOCALIZE_TESTVIEW_REPAIR_NOTICE_VENDOR");
    const std::string vendor = CustomUtil::langStr("LOCALIZE_TESTVIEW_REPAIR_VENDOR");
    gfx::TextAttributes plain;
    plain.font = gfx::Font::systemFont(10);
    plain.foregroundColor = gfx::Color::gray();
    gfx::TextAttributes bold;
    bold.font = gfx::Font::boldSystemFont(10);
    bold.foregroundColor = ink;
    gfx::AttributedString noticeText;
    // The notice is split around its placeholder so that the vendor can have its own font and
    // colour; at + 2 steps over the two characters of the placeholder. A translation without one
    // is shown whole, in the plain style.
    if (auto at = notice.find("%@"); at != std::string::npos) {
        noticeText.append(notice.substr(0, at), plain);
        noticeText.append(vendor, bold);
        noticeText.append(notice.substr(at + 2), plain);
    } else {
        noticeText.append(notice, plain);
    }
    auto noticeLabel =
        std::make_shared<ui::Label>(gfx::Rect((W - contentWidth) / 2, y, contentWidth, 12));
    noticeLabel->setFont(gfx::Font::systemFont(10));
    noticeLabel->setAttributedText(noticeText);
    CustomSetting::setLabel_withLines_alignment(*noticeLabel, 0, gfx::TextAlignment::Center);
    offer->addSubview(noticeLabel);
    // Taken from the label's frame after its text is set, not from the 12 it was created with, so
    // a taller notice moves the statement down.
    y = noticeLabel->frame().maxY() + 10;

    auto statement =
        std::make_shared<ui::Label>(gfx::Rect((W - contentWidth) / 2, y, contentWidth, 10));
    statement->setFont(gfx::Font::systemFont(8));
    statement->setTextColor(gfx::Color::gray());
    statement->setText(CustomUtil::langStr("LOCALIZE_TESTVIEW_REPAIR_NOTICE_STATEMENT"));
    CustomSetting::setLabel_withLines_alignment(*statement, 0, gfx::TextAlignment::Center);
    offer->addSubview(statement);
    y = statement->frame().maxY() + 25;

    std::weak_ptr<TestViewController> weak =
        std::static_pointer_cast<TestViewController>(shared_from_this());
    // Both buttons share one handler, and repairPressed compares the sender with the two members,
    // so the results must be stored there.
    auto makeButton = [&](double x, const char* key) {
        auto button = std::make_shared<ui::Button>(gfx::Rect(x, y, 110, 35));
        button->setTitle(CustomUtil::langStr(key));
        CustomSetting::setButton_withState(*button, 3);
        button->addAction(
            [weak](ui::Control& sender, const ui::Event*) {
                if (auto self = weak.lock()) self->repairPressed(sender);
            },
            ui::ControlEvent::TouchUpInside);
        offer->addSubview(button);
        return button;
    };
    // Two buttons of 110 with 30 between them make 250. In a width of 390 they start at 70 and
    // 210, and the second ends at 320, leaving 70 on the right too.
    const double pairX = (W - 250) / 2;
    repairPhoneCallConsultBtn_ = makeButton(pairX, "LOCALIZE_TESTVIEW_REPAIR_CONSULT_PHONECALL");
    repairOnlineConsultBtn_ = makeButton(pairX + 140, "LOCALIZE_TESTVIEW_REPAIR_CONSULT_ONLINE");
    y += 35 + 25;
    offer->addSubview(greyLine({(W - contentWidth) / 2, y, contentWidth, 1}));
    y += 1;

    // The offer's bottom edge stays 50 above the close button whatever its height: with the button
    // at 600 and a height of 200, it runs from 350 to 550.
    offer->setFrame({0, closeButtonTop - 50 - y, W, y});
    failedView_->addSubview(offer);
    repairOfferView_ = offer;
}

void TestViewController::repairPressed(ui::Control& sender) {
    if (&sender == repairPhoneCallConsultBtn_.get()) {
        const std::string number =
            CustomSetting::sharedInstance().repairPhoneNumber().value_or(std::string());
        ui::Application::shared().openURL("tel://" + number);
        return;
    }
    if (&sender != repairOnlineConsultBtn_.get()) return;
    // The delegate is passed along as a view controller because this screen is being dismissed by
    // then. The cast gives null when the delegate is not one.
    std::weak_ptr<TestViewController> weak =
        std::static_pointer_cast<TestViewController>(shared_from_this());
    // The failed test is closed, and reported, before the mail composer comes up.
    CustomSetting::
        tryToSendEmailFor_alertByVC_mailedByViewController_actionBeforePresentingAppleMail_forTestID(
            1, shared_from_this(),
            std::dynamic_pointer_cast<ui::ViewController>(testViewControllerDelegate()),
            [weak] {
                if (auto self = weak.lock()) self->closePressed();
            },
            testId_);
}
