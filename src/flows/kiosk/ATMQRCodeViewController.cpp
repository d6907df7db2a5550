/*
 * Hands the exam results to the kiosk server, then keeps an encrypted QR code fresh on the screen.
 * viewDidLoad builds the views and posts at once; a reply goes to checkATMExamReplied, which
 * starts the refresh timer, posts again, or gives up through qRCodeTimeout. The repeats send the
 * same examDict_, while the token and time in the code are read anew for each picture. The
 * request, the timer and the button actions hold the screen weakly, so none of them keeps it
 * alive.
 */
#include "flows/kiosk/ATMQRCodeViewController.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include "core/CheckTypes.h"
#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "core/NSStringAES.h"
#include "flows/kiosk/KioskFlow.h"
#include "gfx/Font.h"
#include "gfx/Text.h"
#include "os/Clock.h"
#include "os/DateFormatter.h"
#include "os/Format.h"
#include "server/APITarget.h"
#include "server/CustomAPI.h"
#include "ui/AlertController.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Screen.h"
#include "ui/View.h"

namespace {

void qrLog(const std::string& line) {
    CustomSetting::showInfoOnMonitor(line);
}

}  // namespace

// --- Results and the post ---

os::Value ATMQRCodeViewController::examResults() {
    // The kiosk leaves out the device facts, NFC and wireless charging, and a part the model
    // lacks: it has nothing to grade there, least of all a fault.
    os::Value exams = os::Value::object();
    for (const auto& [id, score] : CustomSetting::supportedTestScores()) {
        if (id == CheckTypeSpec || id == CheckTypeNFC || id == CheckTypeWirelessCharge) continue;
        // Only an untested score is dropped here. A missing part that does have a result is still
        // sent, and a present part that was not tested goes out as false.
        if (score == CheckScoreNotTested && CustomSetting::isPartMissing(id)) continue;
        // Just a pass gives true; a failure and an untested part look the same to the server. If
        // id 3 passed and id 5 failed, the text becomes {"3":true,"5":false}.
        exams[os::format("%d", static_cast<int>(id))] = score == CheckScorePassed;
    }
    return {{"exams", exams.dump()}, {"token", CustomSetting::sharedInstance().atmToken()}};
}

void ATMQRCodeViewController::getExamResults() {
    examDict_ = examResults();
    postATMExam();
}

void ATMQRCodeViewController::postATMExam() {
    showLoadingView();
    std::weak_ptr<ATMQRCodeViewController> weak =
        std::static_pointer_cast<ATMQRCodeViewController>(shared_from_this());
    CustomAPI::postToURL_parameters_target_method_urlDescription_timeOut(
        os::format("%@/api/app/send/exams", CustomSetting::sharedInstance().atmServerURL()),
        examDict_, APITarget(weak, &ATMQRCodeViewController::checkATMExamReplied), "post atm exam",
        kPostTimeOut);
}

bool ATMQRCodeViewController::takesTheResults(const os::Value& reply) {
    // A failed request's object has no "result"; the lenient reader would take a null, a list,
    // "abc", false or 0.5 as 0.
    const os::Value& result = os::valueForKey(reply, "result");
    // Compared as a double, so 0 and 0.0 are accepted and 0.5 is not cut down to 0. A truth value
    // does not count as a number here.
    if (result.is_number()) return result.get<double>() == 0;
    if (!result.is_string()) return false;
    const auto& text = result.get_ref<const std::string&>();
    // Starts away from 0 because from_chars leaves it untouched when it finds no number.
    double value = 1;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // The whole text has to be used up: "0" and "0.0" pass, "0abc" stops early, and "" or " 0"
    // fails at once because from_chars skips no white space.
    return error == std::errc() && stop == end && value == 0;
}

void ATMQRCodeViewController::checkATMExamReplied(const os::Value& reply) {
    // The request layer's own failure object is no answer of the server's.
    if (reply != CustomAPI::defaultFailureObject()) lastAnswer_ = CustomAPI::shownResult(reply);
    if (takesTheResults(reply)) {
        hiddenLoadingView();
        // A second accepted reply keeps the running timer and only redraws the code.
        if (!timer_.isValid()) {
            std::weak_ptr<ATMQRCodeViewController> weak =
                std::static_pointer_cast<ATMQRCodeViewController>(shared_from_this());
            timer_ = os::Timer::repeating(kRefreshInterval, [weak](os::Timer&) {
                if (auto self = weak.lock()) self->setQRCodeImage();
            });
        }
        // Draws the first code right away, without waiting out the timer's first interval.
        setQRCodeImage();
        return;
    }
    // Counts the repeats, not the first post. Refusals one to four raise the count from 0 to 4 and
    // post again at once; the fifth finds 4 and falls through, which makes five posts. The count
    // is not set back, so a later getExamResults would go on from it.
    if (checkCnt_ < kMaxRepeatedPosts) {
        ++checkCnt_;
        qrLog(os::format("Kiosk exam post refused, posting again (%d).", checkCnt_));
        postATMExam();
        return;
    }
    hiddenLoadingView();
    qRCodeTimeout();
}

// --- The QR code ---

std::string ATMQRCodeViewController::qrContentAt(const std::string& token,
                                                 double secondsSince1970) {
    // The fixed zone and locale keep the text independent of the device's region, calendar and
    // 12-hour setting. Token "abc" at 0 seconds gives "abcT1970-01-01 00:00:00".
    os::DateFormatter formatter("yyyy-MM-dd HH:mm:ss");
    formatter.setTimeZone("UTC");
    formatter.setLocale("en_US_POSIX");
    return os::format("%@T%@", token, formatter.stringFromDate(secondsSince1970));
}

void ATMQRCodeViewController::setQRCodeImage() {
    const std::string content =
        qrContentAt(CustomSetting::sharedInstance().atmToken(), os::Clock::shared().now());
    const auto encrypted = NSString::aci_encryptWithAES(content);
    // On this failure and the next, the earlier picture and shownCode_ stay as they were, and the
    // timer's next tick tries again.
    if (!encrypted) {
        qrLog("Kiosk QR code: the text could not be encrypted.");
        return;
    }
    const gfx::Image symbol = CustomUtil::qrCodeWithString_width(*encrypted, 0);
    if (symbol.isNull()) {
        qrLog("Kiosk QR code: the text does not fit a symbol.");
        return;
    }
    // Stored only after both steps have succeeded, so that it matches the picture being shown.
    shownCode_ = *encrypted;
    if (QRcodeImageView_)
        QRcodeImageView_->setImage(
            resizeImage_withQuality_rate(symbol, InterpolationQuality::None, 5));
}

gfx::Image ATMQRCodeViewController::resizeImage_withQuality_rate(const gfx::Image& image,
                                                                 InterpolationQuality quality,
                                                                 double rate) {
    // Written as !(rate > 0) so that a NaN is turned away too, which rate <= 0 would let through.
    if (image.isNull() || !(rate > 0)) return {};
    const gfx::Size size = image.size();
    // Only None turns smoothing off; the other qualities all give the same result.
    return image.resized({size.width * rate, size.height * rate}, 1,
                         quality != InterpolationQuality::None);
}

void ATMQRCodeViewController::qRCodeTimeout() {
    // Stopped first, or a later tick could draw a code over the placeholder picture set below.
    timer_.reset();
    shownCode_.clear();
    std::weak_ptr<ATMQRCodeViewController> weak =
        std::static_pointer_cast<ATMQRCodeViewController>(shared_from_this());
    // The person, and whoever looks after the kiosk, learn what its server said.
    std::string message = CustomUtil::langStr("LOCALIZE_ATM_RECYCLE_QRCORE_ERROR_CONTENT");
    // Holds the last reply that was a real answer, even if the posts after it failed without one.
    // The message then ends in, say, " (result: 1)".
    if (!lastAnswer_.empty()) message += " (" + lastAnswer_ + ")";
    auto alert = ui::AlertController::alertControllerWithTitle_message_preferredStyle(
        CustomUtil::langStr("LOCALIZE_ATM_RECYCLE_QRCORE_ERROR_TITLE"), message,
        ui::AlertControllerStyle::Alert);
    alert->addAction(ui::AlertAction::actionWithTitle_style_handler(
        CustomUtil::langStr("LOCALIZE_APP_CONFIRM_TEXT"), ui::AlertActionStyle::Default,
        [weak](ui::AlertAction&) {
            if (auto self = weak.lock()) KioskFlow::leave(*self);
        }));
    presentViewController(alert, true);
    if (QRcodeImageView_) QRcodeImageView_->setImage(gfx::Image::named("img_atm_no_qrcode.png"));
}

void ATMQRCodeViewController::closePressed() {
    timer_.reset();
    KioskFlow::leave(*this);
}

// --- Screen ---

void ATMQRCodeViewController::viewDidLoad() {
    view()->setBackgroundColor(gfx::Color::rgb255(222, 239, 254));
    // Comes before the post: showLoadingView returns quietly while loadingView_ is null, so the
    // first post would run with no sign of it.
    initUI();
    getExamResults();
}

void ATMQRCodeViewController::initUI() {
    screenBounds_ = ui::Screen::main().bounds();
    const double W = screenBounds_.width(), H = screenBounds_.height();
    const double top = CustomSetting::sharedInstance().heightOfStatusBar();
    std::weak_ptr<ATMQRCodeViewController> weak =
        std::static_pointer_cast<ATMQRCodeViewController>(shared_from_this());

    navigationBarView_ = std::make_shared<ui::View>(gfx::Rect(0, top, W, 60));
    view()->addSubview(navigationBarView_);
    auto title = std::make_shared<ui::Label>(gfx::Rect(0.2 * W, 0, 0.6 * W, 60));
    title->setText("行動條碼");
    title->setTextColor(gfx::Color::black());
    title->setFont(gfx::Font::boldSystemFont(CustomSetting::scaledSizeOf(18)));
    title->setTextAlignment(gfx::TextAlignment::Center);
    navigationBarView_->addSubview(title);
    auto close = std::make_shared<ui::Button>(gfx::Rect(0.8 * W, 0, 60, 60));
    close->setImage(gfx::Image::named(os::format(KioskFlow::kTabImageFormat, 0)));
    close->imageView()->setContentMode(ui::ContentMode::ScaleAspectFill);
    close->setAccessibilityIdentifier("kioskQRClose");
    close->addAction(
        [weak](ui::Control&, const ui::Event*) {
            if (auto self = weak.lock()) self->closePressed();
        },
        ui::ControlEvent::TouchUpInside);
    navigationBarView_->addSubview(close);

    const double squareTop = top + 60;
    auto square = std::make_shared<ui::View>(gfx::Rect(0, squareTop, W, W));
    square->setBackgroundColor(gfx::Color::white());
    view()->addSubview(square);
    const double inset = 0.07 * W;
    QRcodeImageView_ =
        std::make_shared<ui::ImageView>(gfx::Rect(inset, inset, W - 2 * inset, W - 2 * inset));
    QRcodeImageView_->setImage(gfx::Image::named("img_atm_no_qrcode.png"));
    QRcodeImageView_->setContentMode(ui::ContentMode::ScaleAspectFit);
    square->addSubview(QRcodeImageView_);

    // With W 390, H 844 and a status bar of 47, the square spans 107 to 497 and the text starts at
    // 497 + 16.88 = 513.88, leaving 313.24 for its height. On a wide, short screen the remainder
    // turns negative, which the max below holds at 0.
    const double infoTop = squareTop + W + 0.02 * H;
    auto info = KioskFlow::makeBodyText(
        gfx::Rect(inset, infoTop, W - 2 * inset, std::max(0.0, H - 0.02 * H - infoTop)),
        "LOCALIZE_ATM_RECYCLE_QRCORE_INFO_TITLE", 18, 10);
    view()->addSubview(info);
    setFontSizeThatFits(*info);

    // Covers the whole screen, navigation bar included, and is added after the other views so that
    // it dims them all.
    loadingView_ = std::make_shared<ui::View>(gfx::Rect(0, 0, W, H));
    loadingView_->setBackgroundColor(gfx::Color(0, 0, 0, 0.4));
    loadingView_->setHidden(true);
    view()->addSubview(loadingView_);
    const double side = W / 4;
    // Centred on the QR square, not on the screen: with the same numbers the side is 97.5 and the
    // top is 107 + 195 - 48.75 = 253.25.
    loadingImageView_ = std::make_shared<ui::ImageView>(
        gfx::Rect(W / 2 - side / 2, squareTop + W / 2 - side / 2, side, side));
    loadingImageView_->setContentMode(ui::ContentMode::ScaleAspectFit);
    const gfx::Image loading = gfx::Image::named("img_atm_loading.gif");
    if (loading.isAnimated()) {
        loadingImageView_->setAnimationImages(loading.frames());
        loadingImageView_->setAnimationDuration(loading.duration());
    }
    // The first frame is what remains in view when the animation is stopped; a picture without
    // frames is shown as a still.
    loadingImageView_->setImage(loading.isAnimated() ? loading.frames().front() : loading);
    loadingImageView_->setHidden(true);
    loadingView_->addSubview(loadingImageView_);
}

// Tries the largest size first and steps down until the text fits the label's height. At the
// smallest size it stops even if the text is still too tall.
void ATMQRCodeViewController::setFontSizeThatFits(ui::Label& label) {
    const auto attributed = label.attributedText();
    if (!attributed) return;
    const double smallest = CustomSetting::scaledSizeOf(12);
    double size = CustomSetting::scaledSizeOf(18);
    const gfx::Rect bounds = label.bounds();
    auto withSize = [&](double points) {
        // Takes the attributes of the first character for the whole text and swaps only the font,
        // so the spacing stays but differences within the text would be lost.
        gfx::TextAttributes attributes = attributed->attributesAt(0);
        attributes.font = gfx::Font::systemFont(points);
        return gfx::AttributedString(attributed->string(), attributes);
    };
    label.setAttributedText(withSize(size));
    while (size > smallest &&
           label.sizeThatFits({bounds.width(), std::numeric_limits<double>::max()}).height >
               bounds.height()) {
        // The max stops the last step at the floor when the range is not a whole number: from 12.9
        // with a floor of 12.6 it goes to 12.6, not 11.9.
        size = std::max(smallest, size - 1);
        label.setAttributedText(withSize(size));
    }
}

void ATMQRCodeViewController::showLoadingView() {
    // initUI creates both loading views in one go, so this single check covers loadingImageView_
    // as well.
    if (!loadingView_) return;
    loadingView_->setHidden(false);
    loadingImageView_->setHidden(false);
    if (!loadingImageView_->animationImages().empty()) loadingImageView_->startAnimating();
}

void ATMQRCodeViewController::hiddenLoadingView() {
    if (!loadingView_) return;
    loadingView_->setHidden(true);
    loadingImageView_->setHidden(true);
    loadingImageView_->stopAnimating();
}
