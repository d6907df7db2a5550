#pragma once
// The application's one modal message panel: an opaque dark rounded square in the middle of the
// screen with a title, a spinning indicator, a one-line notice (count-downs) and one button.
// Requests are kept first in, first out; only the first is on screen. Every class operation may be
// called from any thread: the work on the queue and the panel is done on the main thread.
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <vector>

#include "ui/ActivityIndicatorView.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/View.h"

// Names of a request's fields.
inline constexpr const char* HUDInfoLabelTitle = "HUDInfoLabelTitle";
inline constexpr const char* HUDInfoButtonTitle = "HUDInfoButtonTitle";
inline constexpr const char* HUDInfoButtonTarget = "HUDInfoButtonTarget";
inline constexpr const char* HUDInfoButtonMethod = "HUDInfoButtonMethod";
inline constexpr const char* HUDInfoCloseAfterButtonPressed = "HUDInfoCloseAfterButtonPressed";

// The object a request's button calls and the method it calls on it (no argument). The target is
// held weakly: once it has gone, it no longer answers and the button calls nothing.
class HUDButtonTarget {
  public:
    HUDButtonTarget() = default;
    template <typename T>
    HUDButtonTarget(const std::shared_ptr<T>& target, void (T::*method)()) {
        if (!target || !method) return;
        std::weak_ptr<T> weak = target;
        object_ = std::weak_ptr<const void>(target);
        identity_ = target.get();
        call_ = [weak, method] {
            if (auto t = weak.lock()) ((*t).*method)();
        };
    }

    // The target still exists and has a method to call.
    bool answers() const { return call_ && !object_.expired(); }
    // Calls the method when the target answers.
    void perform() const {
        if (answers()) call_();
    }
    const void* target() const { return identity_; }

  private:
    std::weak_ptr<const void> object_;
    const void* identity_ = nullptr;
    std::function<void()> call_;
};

// One request: its title (also its identity in the queue), the button's title and action, and
// whether pressing the button also removes the request.
struct HUDInfo {
    std::string labelTitle;                // HUDInfoLabelTitle
    std::string buttonTitle;               // HUDInfoButtonTitle
    HUDButtonTarget target;                // HUDInfoButtonTarget and HUDInfoButtonMethod
    bool closeAfterButtonPressed = false;  // HUDInfoCloseAfterButtonPressed
};

class HUDView : public ui::View {
  public:
    // The panel, as one environment holds it.
    struct Shared;
    static std::shared_ptr<Shared> makeShared();

    // The panel, or null: a first call on the main thread creates it at once, a first call on
    // another thread has it created on the main queue and answers null meanwhile.
    static std::shared_ptr<HUDView> sharedInstance();
    // Drops the panel (tests start each case without one).
    static void resetSharedInstance();

    // Queues a request whose button leaves it queued.
    static void showWithAddedInfo_buttonTitle_target_method(const std::string& info,
                                                            const std::string& buttonTitle,
                                                            HUDButtonTarget target);
    template <typename T>
    static void showWithAddedInfo_buttonTitle_target_method(const std::string& info,
                                                            const std::string& buttonTitle,
                                                            const std::shared_ptr<T>& target,
                                                            void (T::*method)()) {
        showWithAddedInfo_buttonTitle_target_method(info, buttonTitle,
                                                    HUDButtonTarget(target, method));
    }
    // Queues a request whose button also removes it.
    static void showWithAddedInfo_closeButtonTitle_target_method(const std::string& info,
                                                                 const std::string& buttonTitle,
                                                                 HUDButtonTarget target);
    template <typename T>
    static void showWithAddedInfo_closeButtonTitle_target_method(const std::string& info,
                                                                 const std::string& buttonTitle,
                                                                 const std::shared_ptr<T>& target,
                                                                 void (T::*method)()) {
        showWithAddedInfo_closeButtonTitle_target_method(info, buttonTitle,
                                                         HUDButtonTarget(target, method));
    }
    // Queues a request unless one with the same title is queued; the first is shown.
    static void showWithAddedInfoDictionary(const HUDInfo& info);
    // Removes the first request with this title and updates the panel.
    static void removeInfo(const std::string& text);
    // Empties the queue, clears the notice and hides the panel.
    static void hide();
    // The notice line's text ("" clears it).
    static void setNotice(const std::string& text);
    // Puts a title and button on the panel and shows it, leaving the queue alone.
    static void showWithTitle_buttonTitle_target_method(const std::string& title,
                                                        const std::string& buttonTitle,
                                                        HUDButtonTarget target);

    // Read on the main thread.
    const std::shared_ptr<ui::Label>& hudLabel() const { return hudLabel_; }
    const std::shared_ptr<ui::Label>& countDownLabel() const { return countDownLabel_; }
    const std::shared_ptr<ui::Button>& skipBtn() const { return skipBtn_; }
    const std::shared_ptr<ui::ActivityIndicatorView>& activityIndicator() const {
        return activity_;
    }
    const std::vector<HUDInfo>& infoArray() const { return infoArray_; }
    const HUDButtonTarget& buttonTarget() const { return buttonTarget_; }

    // Instance steps (main thread).
    void initHUD();
    void showFirstInfo();
    void setButtonTitle_Target_method(const std::string& title, const HUDButtonTarget& target);
    void setLabelTitle(const std::string& text);
    void setCountDownLabelTitle(const std::string& text);
    void skipButtonPressed();

    HUDView();

  private:
    void addInfo(const HUDInfo& info);
    void removeInfoNow(const std::string& text);
    void hideNow();
    void showNow(const std::string& title, const std::string& buttonTitle,
                 const HUDButtonTarget& target);

    std::shared_ptr<ui::Label> hudLabel_;
    std::shared_ptr<ui::Label> countDownLabel_;
    std::shared_ptr<ui::Button> skipBtn_;
    std::shared_ptr<ui::ActivityIndicatorView> activity_;
    std::vector<HUDInfo> infoArray_;
    HUDButtonTarget buttonTarget_;
};
