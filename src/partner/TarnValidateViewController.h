#pragma once
// Activates a new partner account with the code the partner service mailed, and asks for the mail
// again with a 60-second wait before the next resend. It sends its two requests itself.
#include <cstdint>
#include <memory>
#include <string>

#include "os/Timer.h"
#include "os/Value.h"
#include "partner/TarnAccountViewController.h"

namespace ui {
class Button;
class Label;
}  // namespace ui

class TarnValidateViewController : public TarnAccountViewController {
  public:
    TarnValidateViewController();
    ~TarnValidateViewController() override;

    const std::string& emailString() const { return emailString_; }
    void setEmailString(std::string email) { emailString_ = std::move(email); }

    void viewDidLoad() override;
    void viewDidDisappear(bool animated) override;
    void setupView() override;

    void snedValiDateAction();
    void validDateResults(const os::Value& reply);
    void reSendValidDate();
    void reSendValidDateResults(const os::Value& reply);
    void countDownTime();
    // YES: the resend button's active blue; NO: the waiting grey.
    void setBtnStatus(bool active);
    void hideErrorLB();
    // Reports NO when a block is set, then takes the whole flow away (no tab choice).
    void dismissView() override;
    void emailFieldFinished() {}
    void passwordFieldFinished() {}

    const std::shared_ptr<ui::TextField>& emailTextField() const { return emailTextField_; }
    const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<ui::Label>& errorLabel() const { return errorLabel_; }
    const std::shared_ptr<ui::Button>& validateBtn() const { return validateBtn_; }
    const std::shared_ptr<ui::Button>& confirmButton() const { return ConfirmButton_; }
    int32_t validTime() const { return validTime_; }
    bool isCountingDown() const { return validTimer_.isValid(); }
    bool isErrorTimerRunning() const { return validLBTimer_.isValid(); }
    double preferredNextStepButtonOriginY() const { return preferredNextStepButtonOriginY_; }

  private:
    void stopTimers();
    void showError(std::optional<std::string> key);

    std::string emailString_;
    std::shared_ptr<ui::TextField> emailTextField_, passwordTextField2_;
    std::shared_ptr<ui::Label> titleLabel_, errorLabel_;
    std::shared_ptr<ui::Button> validateBtn_, ConfirmButton_;
    int32_t validTime_ = 0;
    os::TimerSlot validTimer_, validLBTimer_;
    double preferredNextStepButtonOriginY_ = 0;
};
