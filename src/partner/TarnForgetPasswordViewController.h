#pragma once
// Asks the partner service to mail a password-reset link. Two pages side by side: the e-mail page
// and, after the request succeeded, the mail-sent page that slides in from the right.
#include <memory>

#include "os/Value.h"
#include "partner/TarnAccountViewController.h"

namespace ui {
class Button;
class Label;
}  // namespace ui

class TarnForgetPasswordViewController : public TarnAccountViewController {
  public:
    TarnForgetPasswordViewController();
    ~TarnForgetPasswordViewController() override;

    void viewDidLoad() override;
    void setupView() override;

    void submitButtonPressed();
    // The reset reply: the sent page on success, else an alert with the server's reason.
    void submitReplied(const os::Value& reply);
    void completeButtonPressed();
    void emailFieldFinished() {}

    const std::shared_ptr<ui::TextField>& emailTextField() const { return emailTextField_; }
    const std::shared_ptr<ui::Button>& submitButton() const { return submitButton_; }
    const std::shared_ptr<ui::View>& emailView() const { return emailView_; }
    const std::shared_ptr<ui::View>& successView() const { return successView_; }
    bool isSent() const { return sent_; }

  private:
    std::shared_ptr<ui::View> emailView_, successView_;
    std::shared_ptr<ui::TextField> emailTextField_;
    std::shared_ptr<ui::Button> submitButton_;
    std::shared_ptr<ui::Label> successNoticeLabel_;
    bool sent_ = false;
};
