#pragma once
// The partner sign-up screen: nickname, e-mail, password and its confirmation, the sign-up kits
// that the login configuration allows and the terms line. A successful e-mail sign-up goes on to
// the e-mail validation screen; a successful external sign-up closes the flow.
#include <memory>

#include "partner/TarnAccountViewController.h"

namespace ui {
class Button;
}  // namespace ui

class TarnRegisterViewController : public TarnAccountViewController {
  public:
    TarnRegisterViewController();
    ~TarnRegisterViewController() override;

    void viewDidLoad() override;
    void setupView() override;

    void signInButtonClick();
    void fbLoginButtonClicked();
    void ggLoginButtonClicked();
    void appleIDLoginButtonClicked();
    // The maker's terms page in the in-app browser.
    void contractOnTap();
    void emailFieldFinished() {}
    void passwordFieldFinished() {}
    void checkOnTap() {}

    // Nothing sets it; when positive the scroll view and the button start from it.
    double preferredNextStepButtonOriginY() const { return preferredNextStepButtonOriginY_; }
    void setPreferredNextStepButtonOriginY(double y) { preferredNextStepButtonOriginY_ = y; }

    // The address of the maker's terms page.
    static std::string termsPageURL();

    const std::shared_ptr<ui::TextField>& nameTextField() const { return nameTextField_; }
    const std::shared_ptr<ui::TextField>& emailTextField() const { return emailTextField_; }
    const std::shared_ptr<ui::TextField>& passwordTextField() const { return passwordTextField_; }
    const std::shared_ptr<ui::TextField>& passwordTextField2() const { return passwordTextField2_; }
    const std::shared_ptr<ui::Button>& registerButton() const { return registerButton_; }
    const std::shared_ptr<ui::Button>& termsButton() const { return termsButton_; }
    // The external sign-up buttons, in their order on screen.
    const std::vector<std::shared_ptr<ui::Button>>& providerButtons() const {
        return providerButtons_;
    }

  private:
    void externalSignUp(int provider);

    std::shared_ptr<ui::TextField> nameTextField_, emailTextField_, passwordTextField_,
        passwordTextField2_;
    std::shared_ptr<ui::Button> registerButton_, termsButton_;
    std::vector<std::shared_ptr<ui::Button>> providerButtons_;
    double preferredNextStepButtonOriginY_ = 0;
    bool built_ = false;
};
