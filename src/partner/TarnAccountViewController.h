#pragma once
// What the four partner account screens share: the completion block, the busy cover over the
// window, the keyboard observers, closing with its tab choice, the status bar, the stop item, the
// logo, the row styles, and for sign-in and sign-up the login configuration and the blocks of an
// external account.
#include <functional>
#include <memory>
#include <string>

#include "os/NotificationCenter.h"
#include "os/Value.h"
#include "ui/GestureRecognizer.h"
#include "ui/TextField.h"
#include "ui/ViewController.h"

namespace ui {
class ActivityIndicatorView;
class Button;
class ImageView;
class ScrollView;
}  // namespace ui

class TarnAccountViewController : public ui::ViewController,
                                  public ui::TextFieldDelegate,
                                  public ui::GestureRecognizerDelegate {
  public:
    // YES after a sign-in (or an external sign-up), NO when the flow is closed.
    using CompletionBlock = std::function<void(bool)>;
    // The tag of the stop item in the navigation bar.
    static constexpr int kStopItemTag = 7101;

    TarnAccountViewController();
    ~TarnAccountViewController() override;

    void setCompletionBlock(CompletionBlock block) { completionBlock_ = std::move(block); }
    const CompletionBlock& completionBlock() const { return completionBlock_; }

    // Closing: reports NO, chooses the tab, then dismisses the whole presented flow.
    virtual void dismissView();
    void closePressed();
    // The partner service's public web site in the system browser (no control calls it).
    void webTap();

    bool textFieldShouldReturn(ui::TextField& field) override;
    void unResignOnTap();
    // Ends editing; shows the busy cover for true, hides it for false.
    void animationView(bool show);
    virtual void keyboardWillChangeFrame(const os::Notification& notification);
    virtual void keyboardWillHide(const os::Notification& notification);

    // Builds the screen's content.
    virtual void setupView() = 0;

    // The login configuration's reply: keeps its LOGIN_METHOD (or notes that it had none), then
    // builds the screen.
    void getInformationFromServerLoginConfig(const os::Value& reply);
    const os::Value& loginDict() const { return loginDict_; }
    bool loginServerEorror() const { return loginServerEorror_; }

    const std::shared_ptr<ui::View>& coverView() const { return coverView_; }
    const std::shared_ptr<ui::ScrollView>& mainScrollView() const { return mainScrollView_; }

    // The ending tap leaves touches on the screen's controls to them.
    bool gestureRecognizer_shouldReceiveTouch(ui::GestureRecognizer& recognizer,
                                              const ui::Touch& touch) override;

    ui::StatusBar::Style preferredStatusBarStyle() const override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

  protected:
    // What an external sign-in or sign-up runs: the cover while it works, then YES and closing.
    struct ExternalAccountBlocks {
        std::function<void()> setup, finish, success;
    };

    // Asks for the login configuration; the reply comes to getInformationFromServerLoginConfig.
    void requestLoginConfig();
    // Whether the configuration allows the provider's button.
    bool allows(const char* provider) const;
    ExternalAccountBlocks externalAccountBlocks();
    // The keyboard observers, held until the screen is released.
    void observeKeyboard();
    // The system stop item calling dismissView.
    void setStopItem();
    // White, opaque bar with the given tint and hidden back button.
    void styleNavigationBar(const ui::Color& tint);
    // The logo, 80 high and centred, `top` below the view's top.
    std::shared_ptr<ui::ImageView> addLogo(double top);
    // A cover as large as the screen over the key window, hidden.
    void makeCoverView();
    // A one-finger tap on `target` ends editing.
    void addEndEditingTap(ui::View& target);
    // Offsets the scroll view by what does not fit, then scrolls back to the top 0.25 s later.
    void showContentThenScrollBack();
    // Whether this screen leaves for good (popped, or its flow dismissed).
    bool isLeaving() const;
    // Whether the model's display has rounded corners.
    static bool hasRoundedDisplay();
    // The image scaled to `width`, keeping its aspect (0 for a missing image).
    static double heightOfImage_scaledToWidth(const std::string& name, double width);
    // "hant" for Traditional Chinese, else "en".
    static std::string imageLanguage();
    // A white plate with a soft black shadow behind a button of the same frame.
    static std::shared_ptr<ui::View> shadowPlate(const ui::Rect& frame, double opacity);

    CompletionBlock completionBlock_;
    std::shared_ptr<ui::ScrollView> mainScrollView_;
    std::shared_ptr<ui::View> coverView_;

  private:
    os::NotificationCenter::Token keyboardChange_, keyboardHide_;
    os::Value loginDict_;
    bool loginServerEorror_ = false;
};
