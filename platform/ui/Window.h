#pragma once
// A window: the root of a view tree on the screen. It holds the root view controller, dispatches
// touches (recognisers first, then the hit view), keeps the first responder, shows the status bar
// and takes snapshots of the whole screen.
#include <cstddef>
#include <map>
#include <memory>
#include <vector>

#include "ui/View.h"

namespace ui {

class ViewController;  // defined with the view controllers; it derives from ViewOwner

// Light or dark look asked for by the app; Unspecified follows the system.
enum class UserInterfaceStyle { Unspecified, Light, Dark };

struct StatusBar {
    enum class Style { Default, LightContent, DarkContent };
    bool hidden = false;
    Style style = Style::Default;
};

class Window : public View {
  public:
    // A window covering the main screen.
    Window();
    explicit Window(const Rect& frame);
    ~Window() override;

    // Every view leaves every window of the screen, so each screen shown gets its disappearance
    // now. For the end of an app's launch: a window may outlive it, and its screens'
    // disappearance may reach what the launch owned.
    static void emptyAll();

    void makeKeyAndVisible();
    void makeKeyWindow();
    bool isKeyWindow() const;
    double windowLevel() const { return level_; }
    void setWindowLevel(double level) { level_ = level; }
    // Kept for the app to read back; nothing draws differently yet.
    UserInterfaceStyle overrideUserInterfaceStyle() const { return interfaceStyle_; }
    void setOverrideUserInterfaceStyle(UserInterfaceStyle style) { interfaceStyle_ = style; }

    // The root view controller's view fills the window. `VC` is ViewController or a subclass.
    template <typename VC>
    void setRootViewController(const std::shared_ptr<VC>& controller) {
        setRoot(controller, controller);
    }
    void setRootViewController(std::nullptr_t) { setRoot(nullptr, nullptr); }
    std::shared_ptr<ViewController> rootViewController() const { return rootController_; }

    // The screen's safe-area insets where they overlap this window.
    EdgeInsets windowSafeAreaInsets() const;
    StatusBar& statusBar() { return statusBar_; }
    const StatusBar& statusBar() const { return statusBar_; }
    // Height of the status bar area (0 when hidden).
    double statusBarHeight() const;
    // The edges whose system gestures the screen on show defers (0 none).
    uint64_t deferredScreenEdges() const { return deferredScreenEdges_; }
    void setDeferredScreenEdges(uint64_t edges) { deferredScreenEdges_ = edges; }

    // Touch delivery: a touch belongs to the view hit when it began.
    void sendEvent(const Event& event);
    // Touches still down.
    size_t activeTouchCount() const { return touches_.size(); }

    Responder* firstResponder() const { return firstResponder_; }
    // Text inputs call this when they become or stop being the first responder.
    void setFirstResponder(Responder* responder) { firstResponder_ = responder; }
    // The application sets itself as the window's next responder.
    void setNextResponder(Responder* responder) { next_ = responder; }
    Responder* nextResponder() const override { return next_; }

    // The whole screen area of the window: opaque, status bar included.
    Image snapshot(double scale = 0) override;

    // Internal: lays the window out on the run loop after setNeedsLayout.
    void scheduleLayout();

  protected:
    void drawStatusBar(gfx::Context& context) const;

  private:
    void setRoot(std::shared_ptr<ViewController> controller, std::shared_ptr<ViewOwner> owner);
    void deliver(const Touch& touch, const Event& event);

    struct TouchRecord {
        std::shared_ptr<View> view;
        std::vector<std::shared_ptr<GestureRecognizer>> recognizers;
        bool viewCancelled = false;
    };
    std::map<uint64_t, TouchRecord> touches_;
    std::shared_ptr<ViewController> rootController_;
    std::shared_ptr<ViewOwner> rootOwner_;
    std::shared_ptr<View> rootView_;
    StatusBar statusBar_;
    uint64_t deferredScreenEdges_ = 0;
    double level_ = 0;
    UserInterfaceStyle interfaceStyle_ = UserInterfaceStyle::Unspecified;
    Responder* firstResponder_ = nullptr;
    Responder* next_ = nullptr;
    bool layoutScheduled_ = false;
    // The last snapshot at each scale asked for: its pixels take the next one at that scale
    // once no one holds it any more.
    std::vector<Image> lastSnapshots_;
};

}  // namespace ui
