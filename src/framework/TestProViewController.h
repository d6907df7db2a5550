/*
 * Swaps the look of a test screen behind the base class's virtual hooks, so code that holds a
 * TestViewController reaches this version through the same calls. The info calls work as a chain:
 * setCurrentInfoContainer() stores a weak container pointer and its width, the calls that add a
 * view take their horizontal layout from that width and their parent from infoContainer(), and the
 * running y lives with the caller, who passes its address from one call to the next. Completions
 * and the current buttons, labels and result rows are kept as members.
 */
#pragma once
// The base of the professional test screens. It keeps the test screen's texts, countdown and
// outcomes and replaces the look: a palette background with a larger title, a bottom area of one
// or two rounded buttons with a notice line above them (the complete button doubles as the item
// list's progress button), result rows with coloured badges, and an info area that a screen fills
// line by line with measured values.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/TestViewController.h"

// Hold an instance in a shared_ptr before running its setup: the inherited setup code takes weak
// references to the screen through shared_from_this(), which needs an existing owner.
class TestProViewController : public TestViewController {
  public:
    using PassCompletion = std::function<void(bool passed)>;
    using CompleteCompletion = std::function<bool()>;
    using ButtonCompletion = std::function<void(int32_t buttonNumber)>;

    TestProViewController();

    bool useTraditionalUI() const { return useTraditionalUI_; }
    void setUseTraditionalUI(bool traditional) { useTraditionalUI_ = traditional; }

    // ---- overridden hooks of the base ----
    void setupWithFrame(const gfx::Rect& frame) override;
    // The base's setupWithFrame() makes this virtual call after it has stored the view's width and
    // height, so viewWidth_ and viewHeight_ are usable by then on that path.
    void setupBaseView() override;
    void setupItemList() override;
    // In the base, itemNo counts from 0 while the string keys count from 1, so 0 stands for the
    // row filled from ITEM_1.
    void showItemResultImgWithScore_ItemNo(CheckScore score, int32_t itemNo) override;
    // Overriding one overload hides the base's others of the same name from callers that hold this
    // type; the using declaration after it brings them back into view.
    void setNextBtnText_isEnabled_toMethod_target(const std::string& text, bool enabled,
                                                  Block action) override;
    using TestViewController::setNextBtnText_isEnabled_toMethod_target;
    // The base reads progress as a fraction, where 1 or more is full and a negative value is
    // empty.
    void setNextBtnProgress(float progress) override;
    // The base matches commands by their exact title, so a title offered here needs its
    // counterpart in runConsoleCommand().
    std::vector<std::string> consoleCommands() override;
    bool runConsoleCommand(const std::string& title) override;

    // ---- bottom area ----
    std::shared_ptr<ui::Button> showBottomSingleButtonWithTitle_notice(
        const std::string& title, const std::optional<std::string>& notice);
    std::vector<std::shared_ptr<ui::Button>> showBottomTwinButtons();
    std::vector<std::shared_ptr<ui::Button>> showBottomTwinButtonsWithTitle1_title2_notice(
        const std::string& title1, const std::string& title2,
        const std::optional<std::string>& notice);
    std::vector<std::shared_ptr<ui::Button>>
    showBottomTwinButtonsWithImage1_tintColor1_image2_tintColor2_notice(
        const gfx::Image& image1, const gfx::Color& tint1, const gfx::Image& image2,
        const gfx::Color& tint2, const std::optional<std::string>& notice);
    std::vector<std::shared_ptr<ui::Button>> showButtonsWithTitle1_title2_completion_notice(
        const std::string& title1, const std::string& title2, ButtonCompletion completion,
        const std::optional<std::string>& notice);
    std::shared_ptr<ui::Button> showCompleteButtonWithCompletion_notice(
        CompleteCompletion completion, const std::optional<std::string>& notice);
    std::shared_ptr<ui::Button> showCompleteButtonWithCompletion(CompleteCompletion completion);
    std::shared_ptr<ui::Button> showBackButtonWithCompletion_notice(
        Block completion, const std::optional<std::string>& notice);
    std::vector<std::shared_ptr<ui::Button>> showButtonsWithOKAndNGWithQuestion_completion(
        const std::string& question, PassCompletion completion);
    std::vector<std::shared_ptr<ui::Button>> showButtonsWithOKAndNGWithQuestion(
        const std::string& question);
    void setButtonCompleteEnabled(bool enabled);
    void setButtonOKEnabled(bool enabled);
    void setButtonNGEnabled(bool enabled);
    std::shared_ptr<ui::Label> showBottomLabelWithMessage_aboveButton(const std::string& message,
                                                                      const ui::View& button);
    void setBottomLabelTitle(const std::string& title);
    void setBottomLabelFontSize(double size);
    void removeAllBottomButtonsAndLabel();
    static void setBasicPropertiesForButton(ui::Button& button);
    static void setTextPropertiesForButton(ui::Button& button);
    void completeButtonPressed();
    void backButtonPressed();
    void customBottomButton2Pressed(int32_t buttonNumber);
    void setCompletButtonCompletion(CompleteCompletion completion);
    void setFailureViewTitle(const std::string& title);

    // ---- result area ----
    std::shared_ptr<ui::Label> showResultTitle(const std::string& text);
    // Result types: 0 abnormal, 1 normal, 2 partly, 3 a fourth kind; -1 without types.
    void showResultDetailWithTitles_results_descriptions(
        const std::vector<std::string>& titles, const std::optional<std::vector<int64_t>>& results,
        const std::optional<std::vector<std::string>>& descriptions);
    void updateResultDetailWithIndex_title_description(
        int32_t index, const std::optional<std::string>& title,
        const std::optional<std::string>& description);
    double moveResultDetailObjectsToTopWithAnimation(bool animated);
    static gfx::Color scoreImageColorWithType(int64_t type);
    static std::string localizedTestItemStatusStringWithScore(CheckScore score);

    // ---- info area (each adds at *y and moves *y below what it added) ----
    void setCurrentInfoContainer(const std::shared_ptr<ui::View>& container);
    // Returns the chosen container while something else still owns it, and the screen's root view
    // once it is gone or when none was chosen.
    std::shared_ptr<ui::View> infoContainer();
    // A width taken when setCurrentInfoContainer() ran. It does not follow later changes of the
    // container's frame, so choose the container again after resizing it.
    double infoContainerWidth() const { return infoContainerWidth_; }
    // Makes a label at the origin without adding it to a view. The addInfo calls place it and give
    // it a parent.
    std::shared_ptr<ui::Label> labelWithWidth_title_alignment_lines_fontSize(
        double width, const std::string& title, gfx::TextAlignment alignment, int32_t lines,
        double fontSize);
    std::shared_ptr<ui::Label> titleLabelWithWidth_title_alignment_lines(
        double width, const std::string& title, gfx::TextAlignment alignment, int32_t lines);
    std::shared_ptr<ui::Label> infoLabelWithWidth_title_alignment_lines(
        double width, const std::string& title, gfx::TextAlignment alignment, int32_t lines);
    // y is read and written without a null check, so it must point to a live variable. On return
    // it holds the new label's bottom edge, ready for the next call.
    std::shared_ptr<ui::Label> addInfoAtOriginY_title_alignment_lines_fontSize(
        double* y, const std::string& title, gfx::TextAlignment alignment, int32_t lines,
        double fontSize);
    std::shared_ptr<ui::Label> addInfoAtOriginY_title_alignment_lines(double* y,
                                                                      const std::string& title,
                                                                      gfx::TextAlignment alignment,
                                                                      int32_t lines);
    // Uses narrower side margins than the plain lines, so the coloured band reaches past the text
    // lines above and below it.
    std::shared_ptr<ui::Label> addInfoWithHighlightBGColor_atOriginY_title_alignment_lines_fontSize(
        const gfx::Color& color, double* y, const std::string& title, gfx::TextAlignment alignment,
        int32_t lines, double fontSize);
    // Returns the title label first and the value label second. A screen that refreshes a measured
    // value keeps the second one. The lines and alignment arguments apply to the value; the title
    // is one left-aligned line.
    std::vector<std::shared_ptr<ui::Label>> addInfoAtOriginY_title_description_alignment_lines(
        double* y, const std::string& title, const std::string& description,
        gfx::TextAlignment alignment, int32_t lines);
    // Moves *y by the line's thickness alone. The two "Between" variants below add margins on both
    // sides of the line.
    std::shared_ptr<ui::View> addInfoSeparatorAtOriginY_lineWidth_edgeMargin_color(
        double* y, double lineWidth, double edgeMargin, const gfx::Color& color);
    std::shared_ptr<ui::View> addInfoSeparatorAtOriginY(double* y);
    std::shared_ptr<ui::View> addInfoSeparatorBetweenInfoAtOriginY(double* y);
    std::shared_ptr<ui::View> addInfoMajorSeparatorBetweenInfoAtOriginY(double* y);
    void addInfoMarginAtOriginY(double* y);
    // times may be a fraction: 0.5 moves *y by 7, half of the 14-point margin.
    void addInfoMarginAtOriginY_times(double* y, double times);
    // Returns four views: the title label, then the three dots from left to right.
    std::vector<std::shared_ptr<ui::View>> addInfoAtOriginY_title_score(double* y,
                                                                        const std::string& title,
                                                                        int64_t score);
    // The three origin helpers are static and depend on the given width alone, so they can be
    // asked before a container is chosen.
    static double infoObjectOriginXWithContainerWidth(double width);
    static double objectOriginXWithContainerWidth(double width);
    static double objectOriginXWithContainerWidth_deltaOriginX(double width, double delta);

    // ---- fields for the screens and tests ----
    const std::shared_ptr<ui::Button>& bottomButton1() const { return bottomButton1_; }
    // These accessors return a reference to the member itself, so the result changes when the
    // member is reassigned. Copy the shared_ptr to hold on to one particular button.
    const std::shared_ptr<ui::Button>& bottomButton2() const { return bottomButton2_; }
    const std::shared_ptr<ui::Button>& buttonOK() const { return buttonOK_; }
    const std::shared_ptr<ui::Button>& buttonNG() const { return buttonNG_; }
    const std::shared_ptr<ui::Button>& buttonComplete() const { return buttonComplete_; }
    const std::shared_ptr<ui::Button>& buttonBack() const { return buttonBack_; }
    const std::shared_ptr<ui::Label>& bottomLabel() const { return bottomLabel_; }
    // The four row accessors below give direct references to the member vectors. Don't keep
    // iterators into them across a call that rebuilds the rows.
    const std::vector<std::shared_ptr<ui::Label>>& resultDetailTitleLabels() const {
        return resultDetailTitleLabels_;
    }
    const std::vector<std::shared_ptr<ui::Label>>& resultDetailDescLabels() const {
        return resultDetailDescLabels_;
    }
    const std::vector<std::shared_ptr<ui::View>>& resultDetailScoreViews() const {
        return resultDetailScoreViews_;
    }
    const std::vector<std::shared_ptr<ui::View>>& resultDetailSeparators() const {
        return resultDetailSeparators_;
    }
    const std::shared_ptr<ui::View>& completeProgressView() const { return completeProgressView_; }

  protected:
    std::shared_ptr<ui::Button> bottomButton1_, bottomButton2_, buttonOK_, buttonNG_,
        buttonComplete_, buttonBack_;
    std::shared_ptr<ui::Label> bottomLabel_;
    std::vector<std::shared_ptr<ui::Label>> resultDetailTitleLabels_;
    std::vector<std::shared_ptr<ui::Label>> resultDetailDescLabels_;
    std::vector<std::shared_ptr<ui::View>> resultDetailScoreViews_;
    std::vector<std::shared_ptr<ui::View>> resultDetailSeparators_;

  private:
    // Makes `count` bottom buttons of the single (150) or pair (110) width.
    std::vector<std::shared_ptr<ui::Button>> makeBottomButtons(size_t count);
    void setButtonEnabled(const std::shared_ptr<ui::Button>& button, bool enabled,
                          uint64_t enabledPalette);
    void placeButton(const std::shared_ptr<ui::Button>& button, Block action);

    PassCompletion passButtonCompletion_;
    CompleteCompletion completeButtonCompletion_;
    Block backButtonCompletion_;
    ButtonCompletion customBottomButton2Completion_;
    // Must be set before the first info line is added. At 0 the inset would be 45 and a label's
    // width 0 - 2 * 45 = -90.
    double infoContainerWidth_ = 0;
    bool useTraditionalUI_ = false;
    // Weak, so this class does not keep a discarded container alive. When it expires,
    // infoContainer() falls back to the root view while infoContainerWidth_ keeps the width stored
    // last.
    std::weak_ptr<ui::View> currentInfoContainer_;
    std::shared_ptr<ui::Label> proItemHeaderLabel_;
    std::shared_ptr<ui::Label> resultTitleLabel_;
    std::shared_ptr<ui::View> completeProgressView_;
};
