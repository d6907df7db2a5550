#pragma once
// The cellular plan panel laid over the network status screen: the monthly quota in MB, the
// payday (1-31) and the quota alarm switch. Typed entries are checked before they reach the
// recorder: a quota above the cap or a payday past 31 is replaced by the limit as it is saved;
// what is not a number is refused with the panel's own message.
#include <cstdint>
#include <memory>
#include <string>

#include "ui/TextField.h"
#include "ui/ViewController.h"

namespace ui {
class Button;
class Label;
class Switch;
class View;
}  // namespace ui

class StatusNetworkManagementViewControllerDelegate {
  public:
    virtual ~StatusNetworkManagementViewControllerDelegate() = default;
    virtual void closeNetworkManagementView() = 0;
};

class StatusNetworkManagementViewController : public ui::ViewController,
                                              public ui::TextFieldDelegate {
  public:
    ~StatusNetworkManagementViewController() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;

    std::shared_ptr<StatusNetworkManagementViewControllerDelegate>
    statusNetworkManagementViewControllerDelegate() const {
        return delegate_.lock();
    }
    void setStatusNetworkManagementViewControllerDelegate(
        std::weak_ptr<StatusNetworkManagementViewControllerDelegate> delegate) {
        delegate_ = std::move(delegate);
    }

    void addBtn();
    void addLabel();
    void createInputAccessoryView();
    void textFieldDidBeginEditing(ui::TextField& field) override;
    void textFieldDidEndEditing(ui::TextField& field) override;
    bool textField_shouldChangeCharactersInRange_replacementString(
        ui::TextField& field, ui::TextRange range, const std::string& replacement) override;
    void editQuota();
    void editPayday();
    void doneTyping();
    void alarmChanged();
    void closePressed();

    const std::shared_ptr<ui::TextField>& quotaField() const { return quotaField_; }
    const std::shared_ptr<ui::TextField>& paydayField() const { return paydayField_; }
    const std::shared_ptr<ui::Switch>& alarmSwitch() const { return alarmSwitch_; }
    // The panel's message about a refused entry; empty when there is none.
    std::string refusal() const;

  private:
    void refuse(const std::string& key);
    void showConfirmBar();
    void hideConfirmBar();

    std::shared_ptr<ui::Button> closeBtn_;
    std::shared_ptr<ui::TextField> quotaField_, paydayField_;
    std::shared_ptr<ui::Switch> alarmSwitch_;
    std::shared_ptr<ui::View> inputAccView_;
    std::shared_ptr<ui::Label> messageLabel_;
    int64_t monthQuota_ = 0;
    int payday_ = 1;
    bool isAlarmEnabled_ = false;
    bool built_ = false;
    std::weak_ptr<StatusNetworkManagementViewControllerDelegate> delegate_;
};
