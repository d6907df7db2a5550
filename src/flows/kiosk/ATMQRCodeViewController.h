#pragma once
// The kiosk's hand-over step: posts the exam results with the kiosk token to the kiosk server
// (up to five posts), then shows a QR code of the encrypted token and time, renewed every 10
// seconds until the user closes it. Five refused posts end the flow through an alert.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "gfx/Geometry.h"
#include "gfx/Image.h"
#include "os/Timer.h"
#include "os/Value.h"
#include "ui/ViewController.h"

namespace ui {
class ImageView;
class Label;
class View;
}  // namespace ui

// Interpolation qualities of a redrawn image.
enum class InterpolationQuality : int32_t { Default = 0, None = 1, Low = 2, Medium = 4, High = 3 };

class ATMQRCodeViewController : public ui::ViewController {
  public:
    ATMQRCodeViewController() = default;

    static constexpr int32_t kMaxRepeatedPosts = 4;
    static constexpr double kRefreshInterval = 10;
    static constexpr double kPostTimeOut = 10;

    void viewDidLoad() override;

    void initUI();
    // Reads the results into `examDict` and posts them.
    void getExamResults();
    void postATMExam();
    void checkATMExamReplied(const os::Value& reply);
    void setQRCodeImage();
    void qRCodeTimeout();
    void closePressed();
    void showLoadingView();
    void hiddenLoadingView();
    void setFontSizeThatFits(ui::Label& label);
    static gfx::Image resizeImage_withQuality_rate(const gfx::Image& image,
                                                   InterpolationQuality quality, double rate);

    // The request body: the results of the enabled and supported tests as compact JSON text
    // ("exams", check type -> passed) and the kiosk token ("token").
    static os::Value examResults();
    // Whether a reply to the post takes the results: only a "result" of 0 (a number, or text
    // that is wholly one) does; a word, a truth value or a fraction is not a yes.
    static bool takesTheResults(const os::Value& reply);
    // The text the QR code carries before encryption: the token, "T" and the UTC time.
    static std::string qrContentAt(const std::string& token, double secondsSince1970);

    const os::Value& examDict() const { return examDict_; }
    int32_t checkCnt() const { return checkCnt_; }
    bool isRefreshing() const { return timer_.isValid(); }
    // The text shown in the QR code now (empty before an accepted post or after a failure).
    const std::string& shownCode() const { return shownCode_; }
    const std::shared_ptr<ui::View>& navigationBarView() const { return navigationBarView_; }
    const std::shared_ptr<ui::View>& loadingView() const { return loadingView_; }
    const std::shared_ptr<ui::ImageView>& loadingImageView() const { return loadingImageView_; }
    const std::shared_ptr<ui::ImageView>& QRcodeImageView() const { return QRcodeImageView_; }

  private:
    std::shared_ptr<ui::View> navigationBarView_, loadingView_;
    std::shared_ptr<ui::ImageView> loadingImageView_, QRcodeImageView_;
    gfx::Rect screenBounds_;
    os::Value examDict_;
    int32_t checkCnt_ = 0;
    // What the last reply that came said, for the failure's alert ("result: 1"); empty when the
    // post had no answer the app could read.
    std::string lastAnswer_;
    os::TimerSlot timer_;
    std::string shownCode_;
};
