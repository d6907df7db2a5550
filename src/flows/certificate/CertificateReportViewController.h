#pragma once
// The certificate screen: renders the certificate once into certImage.png in Documents, shows that
// image, and offers close, share (the system activity sheet), the report advertisement the maker's
// server configures (once), the activity promotion page (at most once a day) and a hidden tap
// sequence that leads to the administrator's command prompt. It reads the scores itself and
// reports nothing back to its opener.
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "gfx/Geometry.h"
#include "os/Timer.h"
#include "ui/LegacyAlerts.h"
#include "ui/SystemSheets.h"
#include "ui/ViewController.h"

namespace ui {
class Button;
class ImageView;
class ScrollView;
class View;
}  // namespace ui

// User-defaults keys of the screen.
inline constexpr const char* kCertificateActivityTimeKey = "activityTime";
inline constexpr const char* UserDefaultReportADHasBeenShowed = "UserDefaultReportADHasBeenShowed";

class CertificateReportViewController : public ui::ViewController,
                                        public ui::AlertViewDelegate,
                                        public ui::ActionSheetDelegate,
                                        public ui::MailComposeViewControllerDelegate {
  public:
    CertificateReportViewController() = default;

    // As the check home and kiosk screens open it: the maker icon hidden, flipped in full screen.
    static std::shared_ptr<CertificateReportViewController> presentFromViewController_completion(
        const std::shared_ptr<ui::ViewController>& presenter, std::function<void()> completion);

    // Documents + "/certImage.png".
    static std::filesystem::path certificateImagePath();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    void createCertificateImage();
    void setLayout();

    void sharePressed();
    void closePressed();
    void closeCertificationReport();
    void adCloseButtonPressed();
    void adOpenButtonPressed();
    void hiddenButtonPressed();
    void hiddenButton2Pressed();
    // The rating prompt's hook; asks nothing yet. Its answers (RatingPrompt) are handled here.
    void rateAlert() {}
    void alertView_clickedButtonAtIndex(ui::AlertView& alertView, long buttonIndex) override;
    void sendEmail();

    // The six-way share chooser (nothing raises it yet): 0 Sina Weibo, 1 Tencent Weibo, 2
    // Facebook, 3 Twitter, 4 mail, 5 the photo album.
    void actionSheet_clickedButtonAtIndex(ui::ActionSheet& sheet, long buttonIndex) override;
    void sinaPressed();
    void tencentPressed();
    void fbPressed();
    void twitterPressed();
    void mailPressed();
    void saveToAlbum();
    // The feedback mail and the shared mail end here.
    void mailComposeController_didFinishWithResult_error(ui::MailComposeViewController& controller,
                                                         ui::MailComposeResult result,
                                                         const std::string* error) override;

    // The hidden sequence: taps on hidden button 1, then hidden button 2, then one on share,
    // before the close. The counts follow the device's date: 1 + day % 3 and 1 + month % 3.
    enum class HiddenStep { Hidden1, Hidden2, Share };
    static std::array<int32_t, 3> hiddenSequenceCounts(double secondsSince1970);

    // Whole days, hours, minutes and seconds from `from` to `to` in the device's calendar (days
    // counted across month ends, so a month-old time is some thirty days old).
    struct Elapsed {
        int64_t days = 0, hours = 0, minutes = 0, seconds = 0;
    };
    static Elapsed elapsedBetween(double from, double to);

    gfx::Size certificateViewSize() const { return certificateViewSize_; }
    int32_t openDebugModeStage() const { return openDebugModeStage_; }
    bool isInitialized() const { return isInitialized_; }
    std::shared_ptr<ui::View> advertisementView() const { return advertisementView_; }
    std::shared_ptr<ui::Button> closeBtn() const { return closeBtn_; }
    std::shared_ptr<ui::Button> shareBtn() const { return shareBtn_; }
    std::shared_ptr<ui::Button> hiddenBtn() const { return hiddenBtn_; }
    std::shared_ptr<ui::Button> hiddenBtn2() const { return hiddenBtn2_; }
    std::shared_ptr<ui::ImageView> certificateImageView() const { return imageView_; }

  private:
    // The compose sheet of a social service with the certificate; a post counts as `label`.
    void presentSocialSheet(const char* serviceType, const char* label);
    void showNotice(const std::string& title, const std::string& message,
                    const std::string& button);
    std::shared_ptr<CertificateReportViewController> self();
    void showReportAdvertisement();
    void checkActivityPromotion();
    void advanceHiddenSequence(HiddenStep step);
    std::shared_ptr<ui::Button> makeButton(const gfx::Rect& frame, const char* image,
                                           const char* identifier,
                                           void (CertificateReportViewController::*action)());

    gfx::Size certificateViewSize_;
    std::shared_ptr<ui::Button> closeBtn_, shareBtn_, hiddenBtn_, hiddenBtn2_;
    std::shared_ptr<ui::ScrollView> scrollView_;
    std::shared_ptr<ui::ImageView> imageView_;
    std::shared_ptr<ui::View> advertisementView_;
    int32_t openDebugModeStage_ = 0;
    bool isInitialized_ = false;
    os::TimerSlot rateTimer_;
};
