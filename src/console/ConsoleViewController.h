#pragma once
// The administrator console: a translucent panel over the whole application, added straight to
// the application's window above every screen. It shows every logged line in administrator mode
// (newest on top, time-stamped, coloured by information type; one finger scrolls down to older
// ones), collapses to a tab at the right edge, moves and resizes with one or two fingers, pauses,
// polls an optional monitor source, browses the server call records, and opens the menus of
// administrator commands.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "console/ConsoleCommandDelegate.h"
#include "console/ConsoleMenu.h"
#include "gfx/Text.h"
#include "os/Timer.h"
#include "os/Value.h"
#include "ui/LegacyAlerts.h"
#include "ui/SystemSheets.h"
#include "ui/ViewController.h"

namespace ui {
class Button;
class Label;
class GestureRecognizer;
class TextView;
class WebView;
}  // namespace ui

class ConsoleLogBuffer;

class ConsoleViewController : public ui::ViewController,
                              public ui::GestureRecognizerDelegate,
                              public ui::ActionSheetDelegate,
                              public ui::AlertViewDelegate,
                              public ui::MailComposeViewControllerDelegate {
  public:
    // Made on first use, under a lock; lives until the process ends.
    static std::shared_ptr<ConsoleViewController> sharedInstance();
    // Drops the shared console (its view leaves the window) so that the next sharedInstance makes
    // a fresh one, as at a new launch. For tests and scripted runs; main thread.
    static void discardSharedInstance();
    // The shared console, as one environment holds it.
    struct Shared;
    static std::shared_ptr<Shared> makeShared();

    ConsoleViewController();  // use sharedInstance
    ~ConsoleViewController() override;

    // --- Placement ---
    // Remembers the frame (the content's place on screen) and lays the panel out for it.
    void setViewFrame(const gfx::Rect& frame);
    // Lays the panel out for a frame without remembering it.
    void setViewTempFrame(const gfx::Rect& frame);
    void bringToFront();
    void showView();
    void hideView();
    // Full screen height, or back to the frame before.
    void toFullHeight();
    void hideViewEntirelyForSeconds(double seconds);
    double minHeight() const { return minHeight_; }
    gfx::Rect viewSetFrame() const { return viewSetFrame_; }
    gfx::Rect viewLastSetFrame() const { return viewLastSetFrame_; }
    const std::shared_ptr<ui::Button>& settingBtn() const { return settingBtn_; }
    void setSettingBtn(std::shared_ptr<ui::Button> button);
    const std::shared_ptr<ui::Button>& closeBtn() const { return closeBtn_; }
    const std::shared_ptr<ui::TextView>& monitorTextView() const { return monitorTextView_; }
    void setMonitorTextView(std::shared_ptr<ui::TextView> textView);
    const std::shared_ptr<ui::Label>& monitorLabel() const { return monitorLabel_; }
    bool isShowing() const { return showing_; }
    bool isMonitoring() const { return monitoring_; }
    bool isNeverMonitor() const { return neverMonitor_; }
    bool isShowingInfoPaused() const;
    double monitorTimeInterval() const { return monitorTimeInterval_; }

    // --- Information ---
    void addInformation(const std::string& text);
    // In the type's colour; types 4 and 5 pass a paused display.
    void addInformation_type(const std::string& text, uint64_t type);
    // YES: a forced line in the colour of type 4; NO: an unforced line of type 0.
    void addInformation_ignoreShowingInfoPause(const std::string& text, bool ignore);
    void addAttributedInformation(const gfx::AttributedString& line);
    void addInformation_withTime_forced_color(const std::string& text, double time, bool forced,
                                              const gfx::Color& color);
    void addAttributedInformation_withTime_forced(const gfx::AttributedString& line, double time,
                                                  bool forced);
    static gfx::Color colorOfInfoType(uint64_t type);
    void clearInformation();
    void switchShowingInfoPaused();
    // Mails the shown text.
    void sendInformation();
    // The lines shown.
    gfx::AttributedString shownInformation() const;

    // --- Monitor poll ---
    std::shared_ptr<ConsoleMonitorSource> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<ConsoleMonitorSource> delegate);
    void setMonitorTimeInterval(double seconds);
    void startMonitoring();
    void stopMonitoring();
    void getMonitorInformation();
    void switchNeverMonitor();
    void changeMonitorInterval();

    // --- Server call records ---
    void showAPIResults();
    // `object` null: the call has no reply.
    void showAPIResult_object(const os::Value& record, const os::Value& object);

    // --- The test under way (the settings object's "testingID") ---
    void observeValueForKeyPath_ofObject_change_context(const std::string& keyPath);

    // --- Touches ---
    void touchesBegan(const ui::Touches& touches, const ui::Event& event) override;
    void touchesMoved(const ui::Touches& touches, const ui::Event& event) override;
    void touchesEnded(const ui::Touches& touches, const ui::Event& event) override;
    void touchesCancelled(const ui::Touches& touches, const ui::Event& event) override;
    // The touches down on the panel, at most two: their places in the window and their moves
    // since the last event; answers how many (0, 1 or 2).
    size_t touchCountWithTouchSet_points_vectors(gfx::Point points[2], gfx::Point vectors[2]) const;
    bool gestureRecognizer_shouldReceiveTouch(ui::GestureRecognizer& recognizer,
                                              const ui::Touch& touch) override;
    bool gestureRecognizerShouldBegin(ui::GestureRecognizer& recognizer) override;

    // --- Menus and commands ---
    void showSetting();
    void showSettingActiveSheetWithPage(int page);
    // What the pages depend on, now.
    ConsoleMenuState menuState() const;
    // Runs the command of the sheet's button at `index` (menu sheets only).
    void actionSheet_clickedButtonAtIndex(ui::ActionSheet& sheet, long index) override;
    void mailComposeController_didFinishWithResult_error(ui::MailComposeViewController& composer,
                                                         ui::MailComposeResult result,
                                                         const std::string* error) override;
    // The screen on top of the application's window (alert controllers do not count).
    std::shared_ptr<ui::ViewController> topViewController() const;
    static std::shared_ptr<ui::ViewController> topViewControllerOf(
        const std::shared_ptr<ui::ViewController>& controller);
    // Makes the window's content again from the main storyboard.
    void reloadObjects();
    static bool isStringNumeric(const std::optional<std::string>& text);
    // Saves the top tools; at termination.
    void actionBeforeTermination();
    const std::string& topTool1() const { return topTool1_; }
    const std::string& topTool2() const { return topTool2_; }
    void setTopTool(int which);
    void addInformationManually();
    void logoutAdministrator();
    void showTips();
    void testMethod();
    void showCrashLog();
    void cleanCrashLog();
    void showScoreArray();
    void passAllTests();
    void failAllTests();
    void initializeAllTests();
    void showTestHistories();

    // --- Server, web and inspection tools ---
    void changeTarnexServer();
    void changeTarnexHomeURLPath();
    void logOutLocalTarnexAccount();
    void clearTarnexCookies();
    void webviewRequest();
    void webviewReload();
    void changeLanguage();
    void checkUI();
    void checkUIForView_depth_colorized(const std::shared_ptr<ui::View>& view, int depth,
                                        bool colorize);
    // The web view of a screen that has one (null for none or a null controller).
    static std::shared_ptr<ui::WebView> getWebViewForViewController(
        const std::shared_ptr<ui::ViewController>& controller);
    // The home web page screen's web view.
    static std::shared_ptr<ui::WebView> getTabBarControllerWebView();
    void commandLine();
    // The command line's typed line.
    void runCommandLine(const std::string& line);
    static std::vector<std::string> settableCustomSettingStringProperties();
    static std::vector<std::string> settableCustomSettingNumberProperties();
    static std::vector<std::string> settableCustomSettingBooleanProperties();
    static std::optional<os::Value> tryGettingValueOfCustomSetting(const std::string& key);
    static bool trySettingValueOfCustomSetting_value(const std::string& key,
                                                     const os::Value& value);
    // Views coloured by "Check UI" and their colours before.
    size_t checkedViewCount() const { return viewContainer_.size(); }

    // --- Hooks the console needs from elsewhere ---
    // The window the console lives in: the application's key window.
    static ui::Window* applicationWindow();

  protected:
    void loadView() override;

  private:
    void setUp();
    void layoutButtons(bool expanded);
    void runCommand(const std::string& title);
    void setScoreOfEnabledTests(int64_t score);
    void applyTarnexServerChoice(const std::string& title);
    void applyTarnexHomeURLPath();
    // The web view the web commands use: the top screen's, else the home web page's (whose tab
    // is then selected).
    std::shared_ptr<ui::WebView> webViewForWebCommands();
    // What "OK" of "WebView Request" does with the typed address.
    void loadWebViewRequest(const std::string& typed);
    void setMonitorLabelText(const std::string& text);
    // Whether it is the text view's own recogniser, the one that scrolls the lines.
    bool isTextScrolling(const ui::GestureRecognizer& recognizer) const;

    std::shared_ptr<ui::TextView> monitorTextView_;
    os::TimerSlot monitorTimer_;
    gfx::Rect viewSetFrame_;
    gfx::Rect viewLastSetFrame_;
    std::shared_ptr<ui::Button> settingBtn_;
    std::shared_ptr<ui::Button> closeBtn_;
    gfx::Rect screenBounds_;
    std::shared_ptr<ConsoleLogBuffer> buffer_;
    // Where the two chosen top tools are kept between launches.
    static constexpr const char* kTopTool1Key = "__USER_DEFAULTS_TM_TOP_TOOL1";
    static constexpr const char* kTopTool2Key = "__USER_DEFAULTS_TM_TOP_TOOL2";
    std::string topTool1_, topTool2_;
    std::vector<std::weak_ptr<ui::View>> viewContainer_;
    std::vector<std::optional<gfx::Color>> originalColorOfViews_;
    std::shared_ptr<ui::Label> monitorLabel_;
    bool showing_ = false;
    bool monitoring_ = false;
    bool neverMonitor_ = false;
    double monitorTimeInterval_ = 0.5;
    double minHeight_ = 120;
    std::weak_ptr<ConsoleMonitorSource> delegate_;
    bool recognizersMade_ = false;
    std::shared_ptr<void> testingObservation_;
    // Touches down on the panel, by identifier: where they are now and their last move.
    struct TrackedTouch {
        uint64_t identifier = 0;
        gfx::Point location;
        gfx::Point vector;
    };
    std::vector<TrackedTouch> touches_;
};
