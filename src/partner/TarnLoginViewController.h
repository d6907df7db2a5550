#pragma once
// The partner sign-in screen: e-mail and password, the forgot-password link, the sign-in kits that
// the login configuration allows and the link to the sign-up screen. Always the first screen of a
// navigation controller presented full screen; its content is built once the login configuration
// has answered.
#include <memory>

#include "partner/TarnAccountViewController.h"

namespace ui {
class Button;
class Control;
class StackView;
}  // namespace ui

class TarnLoginViewController : public TarnAccountViewController {
  public:
    TarnLoginViewController();
    ~TarnLoginViewController() override;

    void viewDidLoad() override;
    void setupView() override;

    void signInButtonClick(ui::Control& sender);
    void fbLoginButtonClicked();
    void ggLoginButtonClicked();
    void appleIDLoginButtonClicked();
    void registerButtonClick();
    void pushToRegisterViewController();
    void forgetPWButtonClick();
    void emailFieldFinished();
    void passwordFieldFinished();

    const std::shared_ptr<ui::TextField>& emailTextField() const { return emailTextField_; }
    const std::shared_ptr<ui::TextField>& passwordTextField() const { return passwordTextField_; }
    const std::shared_ptr<ui::Button>& submitButton() const { return submitButton_; }
    const std::shared_ptr<ui::Button>& forgetPWButton() const { return forgetPWButton_; }
    const std::shared_ptr<ui::Button>& registerButton() const { return registerButton_; }
    const std::shared_ptr<ui::StackView>& thirdPartyStack() const { return thirdPartyStack_; }

  private:
    // The external sign-in's blocks: the cover, then YES and closing on success.
    void externalSignIn(int provider);

    std::shared_ptr<ui::TextField> emailTextField_, passwordTextField_;
    std::shared_ptr<ui::Button> submitButton_, forgetPWButton_, registerButton_;
    std::shared_ptr<ui::StackView> thirdPartyStack_;
    bool built_ = false;
};
