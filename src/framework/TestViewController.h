#pragma once
// The base of every test screen: one look (grey page, close button, centred title), the texts of
// the test text dictionary, three layouts (action test with a countdown, item list with a progress
// button, two-question questionnaire), the hint bubble, the preparation alert, the console hooks,
// and the outcomes through which a screen tells the flow that opened it how the test ended.
//
// A screen ends with exactly one outcome: the first outcome operation wins, later ones are logged
// and dropped (a delayed pass after the countdown's failure, a permission answer after the test
// stopped). A failed single test keeps its failure view up until the user closes it; that close is
// the failure's report.
#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/ConsoleCommandDelegate.h"
#include "core/CheckTypes.h"
#include "framework/CheckOperatorDelegate.h"
#include "framework/TestViewControllerDelegate.h"
#include "os/Timer.h"
#include "ui/ViewController.h"

class CheckOperator;

namespace ui {
class AlertController;
class Button;
class Control;
class GestureRecognizer;
class ImageView;
class Label;
}  // namespace ui

// Keys of the test text dictionary.
inline constexpr const char* kTestStringTitle = "TITLE";
inline constexpr const char* kTestStringHint = "HINT_MESSAGE";
inline constexpr const char* kTestStringFailedTitle = "FAILED_TITLE";
inline constexpr const char* kTestStringFailedMessage = "FAILED_MESSAGE";
inline constexpr const char* kTestStringItemHeader = "ITEM_HEADER";
inline constexpr const char* kTestStringQuestionFinal = "QUESTION_FINAL";

class TestViewController : public ui::ViewController,
                           public ConsoleViewControllerAddtionalCommandDelegate,
                           public CheckOperatorDelegate {
  public:
    using TestStrings = std::map<std::string, std::string>;
    using Block = std::function<void()>;

    // Tag of the progress button; option labels of the questionnaire count from 1000.
    static constexpr int kNextButtonTag = 100;
    static constexpr int kOptionTagBase = 1000;
    static constexpr int kMaxItems = 5;
    static constexpr int kMaxQuestions = 2;
    static constexpr int kMaxOptions = 5;

    TestViewController();
    ~TestViewController() override;

    // ---- what the creator sets before the view loads ----
    CheckType testId() const { return testId_; }
    void setTestId(CheckType testId) { testId_ = testId; }
    bool isOneTap() const { return isOneTap_; }
    void setIsOneTap(bool oneTap) { isOneTap_ = oneTap; }
    bool isFullScreen() const { return isFullScreen_; }
    void setIsFullScreen(bool fullScreen) { isFullScreen_ = fullScreen; }
    std::shared_ptr<TestViewControllerDelegate> testViewControllerDelegate() const {
        return delegate_.lock();
    }
    void setTestViewControllerDelegate(std::weak_ptr<TestViewControllerDelegate> delegate) {
        delegate_ = std::move(delegate);
    }

    // ---- set-up and layouts (main thread) ----
    virtual void setupWithFrame(const gfx::Rect& frame);
    virtual void setupBaseView();
    // Keeps a copy of the texts, replacing the earlier ones.
    void setupString(const TestStrings& strings);
    const TestStrings& stringDict() const { return stringDict_; }
    // Action-test layout; starts the countdown.
    void setupActionTest();
    // Item-list layout; may be called again after the texts changed.
    virtual void setupItemList();
    void setupQuestionList();
    // Caption (when not empty), enabled state and action of the progress button; without an
    // action every tap recogniser of the button goes. Nothing before the button exists.
    virtual void setNextBtnText_isEnabled_toMethod_target(const std::string& text, bool enabled,
                                                          Block action);
    template <typename T>
    void setNextBtnText_isEnabled_toMethod_target(const std::string& text, bool enabled,
                                                  void (T::*method)(),
                                                  const std::shared_ptr<T>& target) {
        Block action;
        if (method && target) {
            std::weak_ptr<T> weak = target;
            action = [weak, method] {
                if (auto t = weak.lock()) ((*t).*method)();
            };
        }
        setNextBtnText_isEnabled_toMethod_target(text, enabled, std::move(action));
    }
    virtual void setNextBtnProgress(float progress);
    // Row `itemNo` (from 0) shows the result icon of the score.
    virtual void showItemResultImgWithScore_ItemNo(CheckScore score, int32_t itemNo);
    // The chosen option of a question; -1 when unanswered or beyond the questionnaire.
    int32_t getSelectedOption(int32_t question) const;
    // Centred when at most `maxWidth` wide fits within the preferred margins, else the margin.
    static double objectOriginXWithContainerWidth_preferredOriginX_maxWidth(double containerWidth,
                                                                            double preferredOriginX,
                                                                            double maxWidth);
    void setTestItemStrings_withTestItemCount(const std::vector<std::string>& suffixes,
                                              int32_t count);
    void setTestItemStringsToDictionary_withPrefix_testItemCount(TestStrings& strings,
                                                                 const std::string& prefix,
                                                                 int32_t count) const;

    // ---- hint bubble ----
    void showHint();
    void showHintAboveOriginY(double y);
    void showHintAboveOriginY_withWidthRatio_maxWidth(double y, double widthRatio, double maxWidth);
    void hideHintWithDelay(double seconds);
    // Where the top of the bubble that showHint() shows lies, in the screen's view; its height when
    // the screen has no hint. Lets a screen keep what it draws near the bottom clear of the hint.
    double hintTop() const;
    // Where the foot of that bubble stands: near the foot of the page, or higher on a screen that
    // draws what the person must press there.
    virtual double hintBottom() const;

    // ---- preparation alerts (the caller localises the texts) ----
    void checkPreparationWithTitle_message_confirmationBlock(const std::string& title,
                                                             const std::string& message,
                                                             Block confirmation);
    void checkPreparationNoticeWithTitle_message_confirmationBlock(const std::string& title,
                                                                   const std::string& message,
                                                                   Block confirmation);

    void setCloseBtnHidden(bool hidden);
    void bringCloseButtonToFront();
    void questionTap(ui::GestureRecognizer& recognizer);

    // ---- countdown (1 s ticks from 10, or 15 for the depth scanner) ----
    void startCountdownTimer();
    void resetCounter();
    void stopCountdownTimer();
    // One tick of the countdown now (a second less at once).
    void countdown() { countdownTick(); }
    // Hook at zero: stops the countdown and the test, then fails it.
    virtual void countdownTimerReachZero();

    // ---- outcomes ----
    // Stops the countdown, the HUD and the operator; a one-tap screen's view leaves the runner.
    // Screens add their own clean-up; it may run more than once.
    virtual void stopTest();
    void testPassed();
    void testFailed();
    void testFailed(int32_t ignored);
    void testSkipped();
    // The device lacks what the test needs: no score. A single test explains `reason` in an
    // alert first; a one-tap run records it as the reason.
    void testUnavailableWithReason(const std::string& reason);
    // The user declined the preparation.
    void testInitialized();
    void testFailedAfterAlertViewWithTitle_message(const std::string& title,
                                                   const std::string& message);
    void testCancelledWithTitle_message(const std::string& title, const std::string& message);
    void testFailedWithFailureMessage(const std::string& message);
    // The close button: ends the test as it stands (a failure's report, or no report).
    virtual void closePressed();
    void confirmClosePressedWithCompletion(Block completion);
    void repairPressed(ui::Control& sender);

    // ---- why it ended, for the run's score table (the screen keeps its own texts) ----
    enum class Permission { Camera, Microphone, Location };
    // The screen tells the person that `permission`, which it needs, was refused; it then closes
    // without a score.
    void permissionRefused(Permission permission);
    // Why the test could not start for a refused permission; empty when none was refused.
    const std::string& refusalReason() const { return refusalReason_; }
    // The part the device lacks, as `testUnavailableWithReason` told it; empty when it has it.
    const std::string& unavailableReason() const { return unavailableReason_; }
    // Why the screen failed or closed unfinished: its failure message, its comment, the permission
    // it was refused, what it still waited for when its countdown ran out, or why it could not
    // start; none when it has nothing to say. Read on the main thread once the test has ended.
    std::optional<std::string> failureReason() const;

    // ---- hooks a screen may define ----
    // The last question of the questionnaire was answered.
    virtual void questionDone() {}
    // The "Exam Settings" console command reaches screens that answer true here.
    virtual bool respondsToMonitorExamSetting() const { return false; }
    virtual void monitorExamSetting(const std::string& setting) { (void)setting; }
    virtual std::optional<std::string> stringForExamSettingInfo() const { return std::nullopt; }

    // ---- console ----
    std::vector<std::string> consoleCommands() override;
    bool runConsoleCommand(const std::string& title) override;

    // ---- view controller hooks ----
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    bool prefersStatusBarHidden() const override { return true; }
    void touchesBegan(const ui::Touches& touches, const ui::Event& event) override;
    void touchesMoved(const ui::Touches& touches, const ui::Event& event) override;
    void touchesEnded(const ui::Touches& touches, const ui::Event& event) override;
    void touchesCancelled(const ui::Touches& touches, const ui::Event& event) override;

    // ---- state for flows and tests ----
    bool isFailed() const { return isFailed_; }
    // The countdown reached zero at least once (a screen may judge then rather than fail).
    bool countdownRanOut() const { return countdownRanOut_; }
    // Why the test was cancelled or failed at its start, as its alert told the person.
    const std::string& startFailureMessage() const { return startFailureMessage_; }
    // An outcome has been chosen (the failure view of a single test may still be up).
    bool hasEnded() const { return ending_.load() != Ending::Running; }
    int32_t remainTime() const { return remainTime_; }
    int32_t maxQuestion() const { return maxQuestion_; }
    int32_t currentQuestion() const { return currentQuestion_; }
    bool isShowingPreparationCheckAlert() const { return showingPreparationCheckAlert_; }
    const std::shared_ptr<ui::Button>& closeBtn() const { return closeBtn_; }
    const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<ui::Label>& countdownLabel() const { return countdownLabel_; }
    const std::shared_ptr<ui::View>& itemListView() const { return itemListView_; }
    const std::shared_ptr<ui::Label>& itemHeaderLabel() const { return itemHeaderLabel_; }
    const std::shared_ptr<ui::Label>& itemLabel(size_t row) const { return itemLabel_.at(row); }
    const std::shared_ptr<ui::ImageView>& itemResultImg(size_t row) const {
        return itemResultImg_.at(row);
    }
    const std::shared_ptr<ui::View>& nextBtnView() const { return nextBtnView_; }
    const std::shared_ptr<ui::View>& nextBtnBorderView() const { return nextBtnBorderView_; }
    const std::shared_ptr<ui::Label>& nextBtnLabel() const { return nextBtnLabel_; }
    const std::shared_ptr<ui::View>& nextBtnProgressView() const { return nextBtnProgressView_; }
    const std::shared_ptr<ui::View>& questionListView(size_t page) const {
        return questionListView_.at(page);
    }
    const std::shared_ptr<ui::Label>& questionLabel(size_t page, size_t option) const {
        return questionLabel_.at(page).at(option);
    }
    const std::shared_ptr<ui::View>& hintView() const { return hintView_; }
    const std::shared_ptr<ui::Label>& hintLabel() const { return hintLabel_; }
    const std::shared_ptr<ui::View>& failedView() const { return failedView_; }
    const std::shared_ptr<ui::Label>& failedTitleLabel() const { return failedTitleLabel_; }
    const std::shared_ptr<ui::Label>& failedMsgLabel() const { return failedMsgLabel_; }
    const std::shared_ptr<ui::Button>& failedCloseBtn() const { return failedCloseBtn_; }
    const std::shared_ptr<ui::Button>& repairPhoneCallConsultBtn() const {
        return repairPhoneCallConsultBtn_;
    }
    const std::shared_ptr<ui::Button>& repairOnlineConsultBtn() const {
        return repairOnlineConsultBtn_;
    }
    const std::shared_ptr<CheckOperator>& checkOperator() const { return checkOperator_; }
    void setCheckOperator(std::shared_ptr<CheckOperator> op) { checkOperator_ = std::move(op); }
    float viewWidth() const { return viewWidth_; }
    float viewHeight() const { return viewHeight_; }

  protected:
    // Fields the screens use directly.
    std::shared_ptr<ui::Button> closeBtn_;
    std::shared_ptr<ui::Label> titleLabel_;
    std::shared_ptr<ui::Label> countdownLabel_;
    CheckType testId_ = 0;
    bool isOneTap_ = false;
    int32_t remainTime_ = 0;
    float viewWidth_ = 0, viewHeight_ = 0;
    std::string comment_;
    int32_t testScore_ = 0;
    std::shared_ptr<CheckOperator> checkOperator_;
    std::shared_ptr<ui::AlertController> preCheckAlertController_;
    bool callingClosePressedAutomatically_ = false;

    // The title label's text from the dictionary, when it has one.
    void applyTitleText();
    // A text of the dictionary, or nullopt.
    std::optional<std::string> stringFor(const std::string& key) const;
    // Where alerts of this screen are presented from: itself, or in a one-tap run the key
    // window's root.
    std::shared_ptr<ui::ViewController> alertPresenter();
    // What the screen still waited for, from its own state, as a sentence for the score table:
    // read on the main thread when its countdown runs out (before the test stops) and when it
    // failed without a message. None: nothing it can name.
    virtual std::optional<std::string> whatWasMissing() const { return std::nullopt; }

    // Lays the countdown's figure out where the screen's content leaves room for it; done as
    // the screen appears, at each second of the countdown and once a screen has drawn its picture.
    void keepCountdownClearOfContent();
    // What the screen draws on layers of its own rather than as views (rings a person presses), in
    // its view's coordinates: the countdown keeps clear of it as of the views.
    virtual std::vector<gfx::Rect> picturesOnLayers() const { return {}; }

  private:
    enum class Ending { Running, FailureShown, Ended };
    // Claims the outcome named `what`; false (logged) when the test already has one.
    bool claimEnding(Ending to, const char* what);
    void restoreMakerIcon();
    // Dismisses a single test and then runs `after` on the main thread.
    void dismissThen(Block after);
    void updateCountdownLabel();
    void countdownTick();
    void buildNextButton();
    void buildFailureView();
    void buildRepairOffer(double closeButtonTop, double contentWidth);
    void closeWithReport();
    void presentPreparationAlert(const std::shared_ptr<ui::AlertController>& alert);
    void showStartFailureAlert(const std::string& kind, const std::string& title,
                               const std::string& message, bool failsTest);
    void setNextButtonBorderForTouch(const ui::Touch& touch, bool lifted);
    void setOptionHighlightForTouch(const ui::Touch& touch, bool lifted);

    std::weak_ptr<TestViewControllerDelegate> delegate_;
    bool isFullScreen_ = false;
    bool isFailed_ = false;
    bool countdownRanOut_ = false;
    std::string startFailureMessage_;
    std::string refusalReason_;
    std::string unavailableReason_;
    std::optional<std::string> missingWhenTimeRanOut_;
    std::atomic<Ending> ending_{Ending::Running};
    TestStrings stringDict_;
    os::TimerSlot countdownTimer_;

    std::array<std::shared_ptr<ui::View>, kMaxQuestions + 1> questionListView_;
    std::array<std::shared_ptr<ui::Label>, kMaxQuestions + 1> questionHeaderLabel_;
    std::array<std::array<std::shared_ptr<ui::Label>, kMaxOptions>, kMaxQuestions + 1>
        questionLabel_;
    std::array<std::array<std::shared_ptr<ui::View>, kMaxOptions>, kMaxQuestions + 1>
        questionUnderlineView_;
    std::shared_ptr<ui::View> itemListView_;
    std::shared_ptr<ui::Label> itemHeaderLabel_;
    std::array<std::shared_ptr<ui::Label>, kMaxItems> itemLabel_;
    std::array<std::shared_ptr<ui::ImageView>, kMaxItems> itemResultImg_;
    std::array<std::shared_ptr<ui::View>, kMaxItems> itemUnderlineView_;
    std::shared_ptr<ui::View> nextBtnView_;
    std::shared_ptr<ui::View> nextBtnBorderView_;
    std::shared_ptr<ui::Label> nextBtnLabel_;
    std::shared_ptr<ui::View> nextBtnProgressView_;
    std::shared_ptr<ui::View> failedView_;
    std::shared_ptr<ui::Label> failedMsgLabel_;
    std::shared_ptr<ui::Label> failedTitleLabel_;
    std::shared_ptr<ui::Button> failedCloseBtn_;
    std::shared_ptr<ui::View> repairOfferView_;
    std::shared_ptr<ui::Button> repairPhoneCallConsultBtn_;
    std::shared_ptr<ui::Button> repairOnlineConsultBtn_;

    int32_t currentQuestion_ = 0;
    int32_t maxQuestion_ = 0;
    std::array<int32_t, kMaxQuestions> selectedOption_{-1, -1};
    std::vector<std::string> testItemStrings_;
    Block closePressedCompletion_;
    bool hideCloseButton_ = false;
    std::shared_ptr<ui::Label> hintLabel_;  // the last bubble's label, kept after it went
    std::shared_ptr<ui::View> hintView_;
    bool hintHiding_ = false;
    bool showingPreparationCheckAlert_ = false;
};
