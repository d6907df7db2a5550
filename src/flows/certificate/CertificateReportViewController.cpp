/*
 * Renders the certificate to a PNG when the view loads, then shows that file in a scrolling screen
 * with share and close buttons. The first appearance builds the layout and may lay a report
 * advertisement over it, while each appearance also checks whether the activity promotion is due.
 * The image file links the stages: it must be written, and the certificate's size recorded, before
 * the layout reads both, and sharing loads the same file again. Share and two buttons without
 * images also feed a date-dependent tap sequence, which the close button evaluates. Closing then
 * shows the activity view if the promotion check asked for it.
 */
#include "flows/certificate/CertificateReportViewController.h"

#include <cmath>

#include "console/AdministratorModeEntry.h"
#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "flows/certificate/CertificateTemplateView.h"
#include "os/Calendar.h"
#include "os/Clock.h"
#include "os/Queue.h"
#include "os/Sandbox.h"
#include "os/SystemLog.h"
#include "os/UserDefaults.h"
#include "partner/PartnerUtil.h"
#include "ui/Button.h"
#include "ui/GestureRecognizers.h"
#include "ui/ImageView.h"
#include "ui/ScrollView.h"
#include "ui/SystemSheets.h"

namespace {

// The insets leave the picture 30 points of the button: 69.6 - 2 * 19.8. The rest of the square is
// tap area around it.
constexpr double kCertificateButtonSide = 69.6;
constexpr double kCertificateButtonInset = 19.8;
constexpr double kCertificateButtonMargin = 10.2;
constexpr double kCertificateDisplayedWidth = 500;
constexpr double kCertificateAdWidth = 280;
constexpr double kCertificateCommandDelay = 1;
constexpr int kCertificateActivityWebType = 4;

}  // namespace

// Returns the screen at once, whether or not it is on display yet. The presenter is held weakly:
// if it is gone when the block runs, nothing is presented and the completion is not called. The
// block owns the screen, so a caller may drop the returned pointer.
std::shared_ptr<CertificateReportViewController>
CertificateReportViewController::presentFromViewController_completion(
    const std::shared_ptr<ui::ViewController>& presenter, std::function<void()> completion) {
    auto screen = std::make_shared<CertificateReportViewController>();
    CustomSetting::sharedInstance().hideMakerIcon();
    screen->setModalTransitionStyle(ui::ModalTransitionStyle::FlipHorizontal);
    screen->setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
    std::weak_ptr<ui::ViewController> weakPresenter = presenter;
    CustomUtil::runBlockInMainThread([weakPresenter, screen, completion = std::move(completion)] {
        if (auto from = weakPresenter.lock()) from->presentViewController(screen, true, completion);
    });
    return screen;
}

// One fixed path serves the writer, the layout and the share sheet, so each new certificate
// replaces the one before it.
std::filesystem::path CertificateReportViewController::certificateImagePath() {
    return os::Sandbox::shared().documents() / "certImage.png";
}

// How many taps each step of the hidden sequence needs on the given date: the first hidden button,
// the second, then share. The first two counts run from 1 to 3 and follow the day and the month.
// On 14 March they are 1 + 14 % 3 = 3 and 1 + 3 % 3 = 1, so with the single share tap the sequence
// is five taps long.
std::array<int32_t, 3> CertificateReportViewController::hiddenSequenceCounts(
    double secondsSince1970) {
    const os::DateComponents today = os::Calendar::components(secondsSince1970);
    return {1 + today.day % 3, 1 + today.month % 3, 1};
}

// Splits the span into whole calendar days and a remainder in hours, minutes and seconds. When
// `to` lies before `from`, the two are swapped for the arithmetic and each field gets a minus
// sign. The division by 86400 is only a first guess; the two loops move it to the largest day
// count that does not pass the end. With no clock change, 100,000 seconds give 1 day and 13,600
// left over: 3 hours, 46 minutes, 40 seconds.
CertificateReportViewController::Elapsed CertificateReportViewController::elapsedBetween(
    double from, double to) {
    const double sign = to < from ? -1 : 1;
    const double start = std::min(from, to), end = std::max(from, to);
    // Whole calendar days first (a day across a daylight-saving change keeps its wall time).
    auto days = static_cast<int>(std::floor((end - start) / 86400));
    while (days > 0 && os::Calendar::addingDays(start, days) > end) --days;
    while (os::Calendar::addingDays(start, days + 1) <= end) ++days;
    // Never negative, because the loops stop at a day that is not past the end. On a day
    // lengthened by a clock change the remainder can exceed 86,400 seconds, so the hours can reach
    // 24.
    auto rest = static_cast<int64_t>(std::floor(end - os::Calendar::addingDays(start, days)));
    Elapsed e;
    e.days = static_cast<int64_t>(sign) * days;
    e.hours = static_cast<int64_t>(sign) * (rest / 3600);
    e.minutes = static_cast<int64_t>(sign) * (rest % 3600 / 60);
    e.seconds = static_cast<int64_t>(sign) * (rest % 60);
    return e;
}

// ---- life cycle ---------------------------------------------------------------------------------

void CertificateReportViewController::viewDidLoad() {
    ui::ViewController::viewDidLoad();
    // Must come before the first viewWillAppear, whose layout needs both the file and
    // certificateViewSize_.
    createCertificateImage();
    view()->setBackgroundColor(gfx::Color{0.227, 0.588, 0.867, 1});
}

void CertificateReportViewController::viewWillAppear(bool animated) {
    ui::ViewController::viewWillAppear(animated);
    // The screen can appear again, for instance after something it presented is dismissed. Without
    // this flag each return would add a second set of views and buttons.
    if (!isInitialized_) {
        isInitialized_ = true;
        setLayout();
    }
    checkActivityPromotion();
}

void CertificateReportViewController::viewDidAppear(bool animated) {
    ui::ViewController::viewDidAppear(animated);
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    // Weak, so a pending timer does not keep a closed screen alive. Each appearance replaces the
    // timer and starts the two seconds afresh.
    rateTimer_ = os::Timer::once(2, [weak](os::Timer&) {
        if (auto self = std::static_pointer_cast<CertificateReportViewController>(weak.lock()))
            self->rateAlert();
    });
    auto& settings = CustomSetting::sharedInstance();
    if (settings.isAdministrator()) settings.bringMonitorToFront();
    if (!settings.isLinkButtonsShowing()) settings.showLinkButtons();
}

void CertificateReportViewController::viewWillDisappear(bool animated) {
    ui::ViewController::viewWillDisappear(animated);
    auto& settings = CustomSetting::sharedInstance();
    // A sheet of its own (share, alert) covers the screen for a while; the links stay meanwhile.
    if (!presentedViewController()) settings.hideLinkButtons();
    if (settings.isAdministrator()) settings.bringMonitorToFront();
}

// ---- the image ----------------------------------------------------------------------------------

void CertificateReportViewController::createCertificateImage() {
    auto certificate = CertificateTemplateView::create();
    // Kept because the template view is dropped at the end of this method, while the layout still
    // needs its proportions.
    certificateViewSize_ = certificate->frame().size;
    const gfx::Image image = certificate->snapshot(1);
    const std::string png = image.pngData();
    const std::filesystem::path path = certificateImagePath();
    // Removing first also means that a failed write leaves no earlier certificate behind to be
    // displayed or shared as the current one.
    os::file::remove(path);  // a failed removal is fine: the atomic write replaces the file
    if (png.empty() || !os::file::writeAtomically(path, png))
        CustomSetting::showInfoOnMonitorWithFormat("Certificate image not written to %@",
                                                   path.string());
}

void CertificateReportViewController::setLayout() {
    auto v = view();
    const gfx::Rect frame = v->frame();
    const double w = std::min(frame.width(), kCertificateDisplayedWidth);
    // Keeps the certificate's proportions: one of 1000 by 1500 on a screen 390 wide is shown at
    // 390 by 585. A width of zero gives a height of zero instead of a division by zero.
    const double h = certificateViewSize_.width > 0
                         ? w * certificateViewSize_.height / certificateViewSize_.width
                         : 0;
    scrollView_ = std::make_shared<ui::ScrollView>(frame);
    // The content is exactly as wide as the scroll view, so only the height can call for
    // scrolling.
    scrollView_->setContentSize({frame.width(), h});
    scrollView_->setAccessibilityIdentifier("certificate.scroll");
    v->addSubview(scrollView_);
    imageView_ = std::make_shared<ui::ImageView>(gfx::Rect{(frame.width() - w) / 2, 0, w, h});
    imageView_->setImage(gfx::Image::fromFile(certificateImagePath()));
    imageView_->setAccessibilityIdentifier("certificate.image");
    scrollView_->addSubview(imageView_);

    const double notch = CustomSetting::notchSize().height;
    // The buttons go into the screen's view and not into the scroll view, so they stay in place
    // while the certificate moves. The offset 79.8 is the button's side plus its margin, 69.6 +
    // 10.2, which leaves the same gap at the right and bottom edges as at the left.
    closeBtn_ = makeButton({frame.width() - 79.8, notch + kCertificateButtonMargin,
                            kCertificateButtonSide, kCertificateButtonSide},
                           "rank_close_btn.png", "certificate.close",
                           &CertificateReportViewController::closePressed);
    shareBtn_ = makeButton({kCertificateButtonMargin, notch + kCertificateButtonMargin,
                            kCertificateButtonSide, kCertificateButtonSide},
                           "rank_share_btn.png", "certificate.share",
                           &CertificateReportViewController::sharePressed);
    hiddenBtn_ = makeButton({kCertificateButtonMargin, frame.height() - 79.8,
                             kCertificateButtonSide, kCertificateButtonSide},
                            nullptr, "certificate.hidden1",
                            &CertificateReportViewController::hiddenButtonPressed);
    // Placed relative to the close button, so closeBtn_ has to exist by now.
    hiddenBtn2_ = makeButton({closeBtn_->frame().x() - 128, frame.height() - 79.8,
                              kCertificateButtonSide, kCertificateButtonSide},
                             nullptr, "certificate.hidden2",
                             &CertificateReportViewController::hiddenButton2Pressed);

    // Last, so that the overlay lies above the certificate and all four buttons.
    showReportAdvertisement();
}

// A null image gives a button with nothing drawn that still takes taps, as the two hidden ones do.
// The target comes from shared_from_this, so the screen must already be owned by a shared_ptr,
// which presentFromViewController_completion sees to.
std::shared_ptr<ui::Button> CertificateReportViewController::makeButton(
    const gfx::Rect& frame, const char* image, const char* identifier,
    void (CertificateReportViewController::*action)()) {
    auto button = std::make_shared<ui::Button>(frame);
    if (image) button->setImage(gfx::Image::named(image));
    button->setImageEdgeInsets({kCertificateButtonInset, kCertificateButtonInset,
                                kCertificateButtonInset, kCertificateButtonInset});
    button->setAccessibilityIdentifier(identifier);
    button->addTarget(std::static_pointer_cast<CertificateReportViewController>(shared_from_this()),
                      action, ui::ControlEvent::TouchUpInside);
    view()->addSubview(button);
    return button;
}

// ---- report advertisement -----------------------------------------------------------------------

void CertificateReportViewController::showReportAdvertisement() {
    auto& settings = CustomSetting::sharedInstance();
    // The configuration download stores the image under the settings object's lock.
    const gfx::Image image = settings.reportADImage();
    auto& defaults = os::UserDefaults::standard();
    // Leaving here does not set the flag, so an image that is not there yet can still be shown on
    // a later certificate screen. The width test also protects the division that sizes the
    // picture.
    if (!settings.hasReportAD() || image.isNull() || image.size().width <= 0 ||
        defaults.boolForKey(UserDefaultReportADHasBeenShowed))
        return;
    // Stored before the overlay is built: one showing uses up the advertisement, however the user
    // leaves it.
    defaults.setBool(UserDefaultReportADHasBeenShowed, true);

    auto v = view();
    // The recognizers belong to views this screen owns. A strong pointer in their handlers would
    // form a cycle and the screen would never be freed.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    auto self = [weak] {
        return std::static_pointer_cast<CertificateReportViewController>(weak.lock());
    };
    advertisementView_ = std::make_shared<ui::View>(v->bounds());
    advertisementView_->setBackgroundColor(gfx::Color{0, 0, 0, 0.4});
    advertisementView_->setAccessibilityIdentifier("certificate.ad");
    v->addSubview(advertisementView_);

    // Fixed width, height in proportion: an image of 560 by 800 is shown at 280 by 400.
    const double height = kCertificateAdWidth * image.size().height / image.size().width;
    auto picture = std::make_shared<ui::ImageView>(
        gfx::Rect{(v->bounds().width() - kCertificateAdWidth) / 2,
                  (v->bounds().height() - height) / 2, kCertificateAdWidth, height});
    picture->setImage(image);
    picture->setUserInteractionEnabled(true);
    picture->setAccessibilityIdentifier("certificate.ad.image");
    picture->addGestureRecognizer(
        std::make_shared<ui::TapGestureRecognizer>([self](ui::GestureRecognizer&) {
            if (auto screen = self()) screen->adOpenButtonPressed();
        }));
    advertisementView_->addSubview(picture);

    auto close = std::make_shared<ui::Button>(
        gfx::Rect{picture->frame().maxX() - 45, picture->frame().y(), 45, 45});
    close->setTintColor(gfx::Color::lightGray());
    close->setImage(gfx::Image::named("rank_close_btn.png")
                        .withRenderingMode(gfx::RenderingMode::AlwaysTemplate));
    close->setImageEdgeInsets({15, 15, 15, 15});
    close->setAccessibilityIdentifier("certificate.ad.close");
    close->addTarget(std::static_pointer_cast<CertificateReportViewController>(shared_from_this()),
                     &CertificateReportViewController::adCloseButtonPressed,
                     ui::ControlEvent::TouchUpInside);
    advertisementView_->addSubview(close);

    // Taps on the picture and its close button are theirs; the rest of the overlay closes it.
    std::weak_ptr<ui::View> weakPicture = picture, weakClose = close;
    auto outside = std::make_shared<ui::TapGestureRecognizer>(
        [self, weakPicture, weakClose](ui::GestureRecognizer& tap) {
            auto screen = self();
            if (!screen) return;
            for (const auto& weakView : {weakPicture, weakClose})
                if (auto own = weakView.lock();
                    own && own->bounds().contains(tap.locationInView(own.get())))
                    return;
            screen->adCloseButtonPressed();
        });
    // Lets touches still reach the views underneath, so the close button keeps working although
    // this recognizer covers the whole overlay.
    outside->setCancelsTouchesInView(false);
    advertisementView_->addGestureRecognizer(outside);
}

void CertificateReportViewController::adCloseButtonPressed() {
    // The local copy, captured by both blocks, keeps the overlay alive until the fade has ended.
    // The overlay is then hidden, not removed from the view.
    auto overlay = advertisementView_;
    if (!overlay) return;
    ui::View::animate(
        0.25, [overlay] { overlay->setAlpha(0); }, [overlay](bool) { overlay->setHidden(true); });
}

void CertificateReportViewController::adOpenButtonPressed() {
    const os::Value config = CustomSetting::sharedInstance().reportADConfig();
    // The configuration is downloaded data, so its shape is checked step by step. Without a
    // non-empty string under ACTION the tap does nothing and the overlay stays up.
    if (!config.is_object()) return;
    auto it = config.find("ACTION");
    if (it == config.end() || !it->is_string() || it->get<std::string>().empty()) return;
    PartnerUtil::checkBasicActionURL_viewController(it->get<std::string>(), shared_from_this());
}

// ---- activity promotion -------------------------------------------------------------------------

void CertificateReportViewController::checkActivityPromotion() {
    // Runs on each appearance but acts at most once per calendar day, counted from the last time
    // it acted. With no stored date it is due at once.
    auto& settings = CustomSetting::sharedInstance();
    if (!settings.hasActivity()) return;
    auto& defaults = os::UserDefaults::standard();
    const double now = os::Clock::shared().now();
    const std::optional<double> stored = defaults.dateForKey(kCertificateActivityTimeKey);
    bool due = true;
    if (stored) {
        const Elapsed e = elapsedBetween(*stored, now);
        CustomSetting::showInfoOnMonitorWithType_format(
            1, "Validity Period start :%ldDay %ldHour %ldMinut &%ldSecon", e.days, e.hours,
            e.minutes, e.seconds);
        // Whole days only: 23 hours and 59 minutes is not yet due. If the clock was set back and
        // the stored date lies ahead, the days are zero or negative, so it is not due either.
        due = e.days >= 1;
    }
    if (!due) return;
    // Read back by closeCertificationReport, which shows the activity view after the dismissal and
    // clears the flag.
    settings.setIsShowActivityView(true);
    defaults.setDate(kCertificateActivityTimeKey, now);
    settings.openMakerWebsiteWithWebType(kCertificateActivityWebType);
}

// ---- share and close ----------------------------------------------------------------------------

void CertificateReportViewController::sharePressed() {
    // Counted before the image is loaded, so the share step of the sequence advances even when
    // there is nothing to share.
    advanceHiddenSequence(HiddenStep::Share);
    const gfx::Image image = gfx::Image::fromFile(certificateImagePath());
    if (image.isNull()) {
        // Nothing readable to hand over: an empty sheet would share nothing.
        CustomSetting::showInfoOnMonitorWithFormat("Certificate image unreadable; nothing shared");
        return;
    }
    auto sheet = std::make_shared<ui::ActivityViewController>(
        std::vector<ui::ActivityItem>{ui::ActivityItem::withImage(image)});
    sheet->setModalPresentationStyle(ui::ModalPresentationStyle::Popover);
    // A popover needs a view to point at, here the share button. The pointer may be null, in which
    // case there is nothing to anchor.
    if (auto* popover = sheet->popoverPresentationController(); popover && shareBtn_) {
        popover->setSourceView(shareBtn_);
        popover->setSourceRect(shareBtn_->bounds());
    }
    presentViewController(sheet, true);
}

void CertificateReportViewController::closePressed() {
    const auto counts = hiddenSequenceCounts(os::Clock::shared().now());
    // Compared before the reset, and for equality: the sequence must be complete, with no tap
    // after its last one. The counts come from the current date, so a sequence begun before
    // midnight may not match after it.
    const bool unlocked = openDebugModeStage_ == counts[0] + counts[1] + counts[2];
    openDebugModeStage_ = 0;
    setModalTransitionStyle(ui::ModalTransitionStyle::CoverVertical);
    closeCertificationReport();
    // The delayed block captures nothing of this screen, which may be gone by the time it runs.
    if (unlocked)
        os::Queue::main().after(kCertificateCommandDelay,
                                [] { AdministratorModeEntry::showHiddenCommand(); });
}

void CertificateReportViewController::closeCertificationReport() {
    // A strong pointer on purpose: it keeps the screen alive until the block has run, even if the
    // caller lets go of it.
    auto self = shared_from_this();
    CustomUtil::runBlockInMainThread([self] {
        auto& settings = CustomSetting::sharedInstance();
        // Undoes the hiding done when the screen was presented. If the activity view follows, the
        // icon is hidden again in the completion.
        settings.showMakerIcon();
        self->dismissViewControllerAnimated(true, [] {
            auto& shown = CustomSetting::sharedInstance();
            if (!shown.isShowActivityView()) return;
            shown.hideMakerIcon();
            shown.showActivityView();
            shown.setIsShowActivityView(false);
        });
    });
}

// ---- hidden sequence ----------------------------------------------------------------------------

void CertificateReportViewController::hiddenButtonPressed() {
    advanceHiddenSequence(HiddenStep::Hidden1);
}

void CertificateReportViewController::hiddenButton2Pressed() {
    advanceHiddenSequence(HiddenStep::Hidden2);
}

// Moves the sequence on by one tap or sets it back. With counts of 3, 1 and 1, three taps on the
// first hidden button bring the stage to 3, where the second button is expected. A fourth tap on
// the first is wrong there, but it counts as the start of a new try, so the stage becomes 1. A
// wrong tap on the second button or on share gives 0. Once the sequence is complete no step is
// expected, so any further tap loses it.
void CertificateReportViewController::advanceHiddenSequence(HiddenStep step) {
    const auto counts = hiddenSequenceCounts(os::Clock::shared().now());
    // The step the sequence expects after `stage` right taps.
    auto expected = [&counts](int32_t stage) -> std::optional<HiddenStep> {
        if (stage < counts[0]) return HiddenStep::Hidden1;
        if (stage < counts[0] + counts[1]) return HiddenStep::Hidden2;
        if (stage < counts[0] + counts[1] + counts[2]) return HiddenStep::Share;
        return std::nullopt;
    };
    if (expected(openDebugModeStage_) == step)
        ++openDebugModeStage_;
    else
        openDebugModeStage_ = expected(0) == step ? 1 : 0;  // a wrong tap may begin anew
}
