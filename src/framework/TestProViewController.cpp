// The professional screen's look: base view, the complete button as progress button, bottom
// buttons and notice line, result rows.
#include "framework/TestProViewController.h"

#include <algorithm>

#include "catalogue/iDeviceUtil.h"
#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "os/Format.h"
#include "ui/Button.h"
#include "ui/Label.h"

namespace {

constexpr gfx::Color kHeaderTextColor{0.06, 0.09, 0.13};

gfx::Color palette(uint64_t index) {
    return CustomSetting::customColor(index);
}

}  // namespace

TestProViewController::TestProViewController() = default;

void TestProViewController::setupWithFrame(const gfx::Rect& frame) {
    TestViewController::setupWithFrame(frame);
    // Copied after the base's set-up, so that it follows the view width in force from then on.
    infoContainerWidth_ = viewWidth_;
}

void TestProViewController::setupBaseView() {
    TestViewController::setupBaseView();
    // The traditional look keeps what the base has just built. Otherwise the same title label is
    // restyled, so the base must have created it by now.
    if (useTraditionalUI_) return;
    const double W = viewWidth_, H = viewHeight_;
    const double x0 = infoObjectOriginXWithContainerWidth(W);
    view()->setBackgroundColor(palette(28));
    titleLabel_->setFrame({x0, 0.1 * H, W - 2 * x0, 22});
    titleLabel_->setFont(gfx::Font::systemFont(18));
    titleLabel_->setTextColor(palette(23));
    // An empty title keeps one line's height.
    if (titleLabel_->text().empty()) titleLabel_->setText(" ");
    CustomSetting::setLabel_withLines_alignment(*titleLabel_, 1, gfx::TextAlignment::Center);
}

// ---- item list on the professional look ----------------------------------------------------

void TestProViewController::setupItemList() {
    const double W = viewWidth_, H = viewHeight_;
    const double x0 = infoObjectOriginXWithContainerWidth(W);
    // The button and its progress fill are made on the first call and kept for the redraws after
    // each stage. Once removeAllBottomButtonsAndLabel has dropped the button, the next call makes
    // a new one.
    if (!buttonComplete_) {
        showCompleteButtonWithCompletion_notice(nullptr, std::string(" "));
        // Showing the button attached completeButtonPressed, which passes the test when no
        // completion is set. The action is detached here, so that a press does nothing until
        // setNextBtnText_isEnabled_toMethod_target gives the button its own action.
        buttonComplete_->removeTarget(nullptr);
        const gfx::Rect bounds = buttonComplete_->bounds();
        // The fill starts with no width and lies at index 0, behind the button's other subviews.
        // It takes no touches, so that a press on the filled part still reaches the button.
        completeProgressView_ = std::make_shared<ui::View>(gfx::Rect(0, 0, 0, bounds.height()));
        completeProgressView_->setBackgroundColor(palette(26));
        completeProgressView_->setUserInteractionEnabled(false);
        buttonComplete_->insertSubview(completeProgressView_, 0);
    }
    // A questionnaire shown before the list gives way to it. With maxQuestion 0 nothing is hidden,
    // even if a view is found for index 0.
    if (auto answers = questionListView(static_cast<size_t>(maxQuestion()));
        answers && maxQuestion() > 0)
        answers->setHidden(true);
    if (auto title = stringFor(kTestStringTitle)) titleLabel_->setText(*title);
    if (auto header = stringFor(kTestStringItemHeader)) {
        if (!proItemHeaderLabel_) {
            proItemHeaderLabel_ = std::make_shared<ui::Label>();
            view()->addSubview(proItemHeaderLabel_);
        }
        // The header fills the space between the title and the rows, which start at 0.35 of the
        // height. With H 800 and a title ending at 102, it starts at 120 and is 280 - 18 - 102 =
        // 160 high, so it ends at 280, where the first row begins.
        const double top = titleLabel_->frame().maxY() + 18;
        proItemHeaderLabel_->setFrame(
            {x0 + 20, top, W - 2 * (x0 + 20), 0.35 * H - 18 - titleLabel_->frame().maxY()});
        proItemHeaderLabel_->setFont(gfx::Font::systemFont(14));
        proItemHeaderLabel_->setTextColor(kHeaderTextColor);
        proItemHeaderLabel_->setNumberOfLines(0);
        proItemHeaderLabel_->setLineBreakMode(gfx::LineBreakMode::WordWrap);
        proItemHeaderLabel_->setAdjustsFontSizeToFitWidth(true);
        gfx::ParagraphStyle style;
        style.alignment = gfx::TextAlignment::Left;
        style.lineSpacing = 7;
        gfx::TextAttributes attributes;
        attributes.paragraphStyle = style;
        proItemHeaderLabel_->setAttributedText(
            gfx::AttributedString(CustomUtil::langStr(*header), attributes));
        proItemHeaderLabel_->setTextAlignment(gfx::TextAlignment::Left);
    }
    // Rows are built once, since showResultDetailWithTitles_results_descriptions appends and would
    // lay a second set over the first. Later calls refresh only the title and the header; existing
    // rows change through updateResultDetailWithIndex_title_description and
    // showItemResultImgWithScore_ItemNo.
    if (!resultDetailTitleLabels_.empty()) return;
    std::vector<std::string> items;
    for (int n = 1; n <= kMaxItems; ++n) {
        auto item = stringFor(os::format("ITEM_%d", n));
        // The numbering must have no gap: with ITEM_1, ITEM_2 and ITEM_4 set, only two rows
        // appear.
        if (!item) break;
        items.push_back(*item);
    }
    // Without results and descriptions each row gets a clear badge and a blank description, to be
    // filled in as the test proceeds.
    showResultDetailWithTitles_results_descriptions(items, std::nullopt, std::nullopt);
}

void TestProViewController::showItemResultImgWithScore_ItemNo(CheckScore score, int32_t itemNo) {
    // Counts from 0, while the text keys count from 1: the row of ITEM_1 is number 0 here. A
    // number without a row is ignored.
    if (itemNo < 0 || static_cast<size_t>(itemNo) >= resultDetailScoreViews_.size()) return;
    // Any score other than the three below stays at -1, which gives a clear colour and so hides
    // the badge.
    int64_t type = -1;
    if (score == CheckScoreFailed) type = 0;
    if (score == CheckScorePassed) type = 1;
    if (score == CheckScorePartlyPassed) type = 2;
    resultDetailScoreViews_[static_cast<size_t>(itemNo)]->setBackgroundColor(
        scoreImageColorWithType(type));
}

void TestProViewController::setNextBtnText_isEnabled_toMethod_target(const std::string& text,
                                                                     bool enabled, Block action) {
    // Before setupItemList has made the button there is nothing to set, and the call is dropped.
    if (!buttonComplete_) return;
    // An empty text keeps the present caption, so a caller can change the state or the action
    // alone.
    if (!text.empty()) buttonComplete_->setTitle(text);
    setButtonCompleteEnabled(enabled);
    // An empty action means that presses should do nothing, so the attached ones are detached.
    // Passing one between two captions also keeps the earlier action from running together with
    // the next.
    if (!action) {
        buttonComplete_->removeTarget(nullptr);
        return;
    }
    // Added beside the actions already there.
    buttonComplete_->addAction([action](ui::Control&, const ui::Event*) { action(); },
                               ui::ControlEvent::TouchUpInside);
}

void TestProViewController::setNextBtnProgress(float progress) {
    if (!buttonComplete_ || !completeProgressView_) return;
    const gfx::Rect bounds = buttonComplete_->bounds();
    // The width is held between nothing and the whole button: on a button 150 wide, 0.5 gives 75,
    // -1 gives 0 and 2 gives 150.
    const double width = progress >= 1 ? bounds.width() : bounds.width() * std::max(0.0f, progress);
    // The animation blocks hold the fill itself and not the controller, so they can finish after
    // the field has been reset.
    auto fill = completeProgressView_;
    ui::View::animate(
        0.25,
        [fill, width, bounds] {
            fill->setFrame({0, 0, width, bounds.height()});
        },
        [fill, progress, bounds](bool) {
            // A full bar is emptied once it has been shown, so the done button does not stay
            // covered by the fill.
            if (progress >= 1) fill->setFrame({0, 0, 0, bounds.height()});
        });
}

std::vector<std::string> TestProViewController::consoleCommands() {
    return TestViewController::consoleCommands();
}

bool TestProViewController::runConsoleCommand(const std::string& title) {
    return TestViewController::runConsoleCommand(title);
}

// ---- bottom buttons -----------------------------------------------------------------------

void TestProViewController::setBasicPropertiesForButton(ui::Button& button) {
    button.layer().setBorderWidth(1);
    button.layer().setCornerRadius(15);
    button.setBackgroundImage({}, ui::ControlState::Normal);
    button.setBackgroundImage(CustomSetting::imageWithColor(gfx::Color::white(0.9)),
                              ui::ControlState::Highlighted);
    // Keeps the highlight image and the progress fill inside the rounded corners.
    button.setClipsToBounds(true);
}

void TestProViewController::setTextPropertiesForButton(ui::Button& button) {
    button.setTitleColor(palette(23), ui::ControlState::Normal);
    // The title changes colour with the control state by itself. Border and tint do not, which is
    // why setButtonEnabled sets them by hand.
    button.setTitleColor(palette(25), ui::ControlState::Disabled);
    button.titleLabel()->setFont(gfx::Font::systemFont(16));
    button.setTintColor(palette(26));
    button.layer().setBorderColor(palette(26));
}

std::vector<std::shared_ptr<ui::Button>> TestProViewController::makeBottomButtons(size_t count) {
    const double W = viewWidth_, H = viewHeight_;
    // One button is 150 wide and centred. Two are 110 wide with a gap of 30, together 250: with W
    // 375 they start at 62.5 and 202.5. Both layouts end 60 above the bottom edge.
    const double w = count == 1 ? 150 : 110;
    const double x1 = count == 1 ? (W - 150) / 2 : (W - 250) / 2;
    std::vector<std::shared_ptr<ui::Button>> buttons;
    for (size_t k = 0; k < count; ++k) {
        auto button = std::make_shared<ui::Button>(
            gfx::Rect(x1 + static_cast<double>(k) * (w + 30), H - 105, w, 45));
        setBasicPropertiesForButton(*button);
        view()->addSubview(button);
        buttons.push_back(button);
    }
    // A replaced button stays on screen; only the field changes.
    if (bottomButton1_)
        CustomSetting::showInfoOnMonitorWithType_format(5, "bottomButton1 has been replaced.");
    // The first button is read without a check, so count must be at least 1. A single button
    // leaves bottomButton2_ as it was.
    bottomButton1_ = buttons[0];
    if (count > 1) {
        if (bottomButton2_)
            CustomSetting::showInfoOnMonitorWithType_format(5, "bottomButton2 has been replaced.");
        bottomButton2_ = buttons[1];
    }
    return buttons;
}

void TestProViewController::placeButton(const std::shared_ptr<ui::Button>& button, Block action) {
    // The action is called unchecked, so it must not be empty. It is added to those the button
    // already has.
    button->addAction([action](ui::Control&, const ui::Event*) { action(); },
                      ui::ControlEvent::TouchUpInside);
}

std::shared_ptr<ui::Button> TestProViewController::showBottomSingleButtonWithTitle_notice(
    const std::string& title, const std::optional<std::string>& notice) {
    auto button = makeBottomButtons(1).front();
    button->setTitle(title);
    setTextPropertiesForButton(*button);
    if (notice) showBottomLabelWithMessage_aboveButton(*notice, *button);
    return button;
}

std::vector<std::shared_ptr<ui::Button>> TestProViewController::showBottomTwinButtons() {
    // The pair comes without captions, colours or actions, which are left to the caller.
    return makeBottomButtons(2);
}

std::vector<std::shared_ptr<ui::Button>>
TestProViewController::showBottomTwinButtonsWithTitle1_title2_notice(
    const std::string& title1, const std::string& title2,
    const std::optional<std::string>& notice) {
    auto buttons = makeBottomButtons(2);
    buttons[0]->setTitle(title1);
    buttons[1]->setTitle(title2);
    for (auto& b : buttons) setTextPropertiesForButton(*b);
    // Both buttons share one top edge, so either can serve to place the notice.
    if (notice) showBottomLabelWithMessage_aboveButton(*notice, *buttons[0]);
    return buttons;
}

std::vector<std::shared_ptr<ui::Button>>
TestProViewController::showBottomTwinButtonsWithImage1_tintColor1_image2_tintColor2_notice(
    const gfx::Image& image1, const gfx::Color& tint1, const gfx::Image& image2,
    const gfx::Color& tint2, const std::optional<std::string>& notice) {
    auto buttons = makeBottomButtons(2);
    const std::pair<const gfx::Image*, gfx::Color> looks[] = {{&image1, tint1}, {&image2, tint2}};
    for (size_t k = 0; k < 2; ++k) {
        auto& button = *buttons[k];
        // A template image is drawn in the tint colour, so the tint set below decides how the icon
        // looks.
        button.setImage(looks[k].first->withRenderingMode(gfx::RenderingMode::AlwaysTemplate));
        // The icon is a square of 0.6 of the button's height, centred by equal insets. In a button
        // of 110 by 45 the side is 27, with 41.5 left and right and 9 above and below.
        const double side = 0.6 * button.frame().height();
        const double dx = (button.frame().width() - side) / 2;
        const double dy = (button.frame().height() - side) / 2;
        button.setImageEdgeInsets({dy, dx, dy, dx});
        button.setTintColor(looks[k].second);
        button.layer().setBorderColor(looks[k].second);
    }
    if (notice) showBottomLabelWithMessage_aboveButton(*notice, *buttons[1]);
    return buttons;
}

std::vector<std::shared_ptr<ui::Button>>
TestProViewController::showButtonsWithTitle1_title2_completion_notice(
    const std::string& title1, const std::string& title2, ButtonCompletion completion,
    const std::optional<std::string>& notice) {
    // Kept in a field and not in the buttons' actions, so a press runs whichever completion was
    // set last.
    customBottomButton2Completion_ = std::move(completion);
    auto buttons = showBottomTwinButtonsWithTitle1_title2_notice(title1, title2, notice);
    // The controller holds the buttons and the buttons hold their actions; a strong pointer in an
    // action would close that circle and keep the screen alive.
    std::weak_ptr<TestProViewController> weak =
        std::static_pointer_cast<TestProViewController>(shared_from_this());
    // The completion receives 1 for the left button and 2 for the right, one more than their
    // index.
    for (int32_t number : {1, 2})
        placeButton(buttons[static_cast<size_t>(number - 1)], [weak, number] {
            if (auto self = weak.lock()) self->customBottomButton2Pressed(number);
        });
    return buttons;
}

void TestProViewController::customBottomButton2Pressed(int32_t buttonNumber) {
    // A press without a completion only leaves a message on the monitor; the test goes on.
    if (!customBottomButton2Completion_) {
        CustomSetting::showInfoOnMonitorWithType_format(5,
                                                        "customBottomButton2Completion isn't set.");
        return;
    }
    customBottomButton2Completion_(buttonNumber);
}

std::shared_ptr<ui::Button> TestProViewController::showCompleteButtonWithCompletion_notice(
    CompleteCompletion completion, const std::optional<std::string>& notice) {
    // The action attached below reads this field at the time of the press, so
    // setCompletButtonCompletion can replace the completion without touching the button.
    completeButtonCompletion_ = std::move(completion);
    auto button = showBottomSingleButtonWithTitle_notice(
        CustomUtil::langStr("LOCALIZE_COMMON_COMPLETE"), notice);
    buttonComplete_ = button;
    std::weak_ptr<TestProViewController> weak =
        std::static_pointer_cast<TestProViewController>(shared_from_this());
    placeButton(button, [weak] {
        if (auto self = weak.lock()) self->completeButtonPressed();
    });
    return button;
}

std::shared_ptr<ui::Button> TestProViewController::showCompleteButtonWithCompletion(
    CompleteCompletion completion) {
    return showCompleteButtonWithCompletion_notice(std::move(completion), std::nullopt);
}

void TestProViewController::setCompletButtonCompletion(CompleteCompletion completion) {
    completeButtonCompletion_ = std::move(completion);
}

void TestProViewController::completeButtonPressed() {
    // The completion's answer is the verdict. With none set, pressing the button counts as a pass.
    if (!completeButtonCompletion_ || completeButtonCompletion_())
        testPassed();
    else
        testFailed();
}

std::shared_ptr<ui::Button> TestProViewController::showBackButtonWithCompletion_notice(
    Block completion, const std::optional<std::string>& notice) {
    backButtonCompletion_ = std::move(completion);
    auto button =
        showBottomSingleButtonWithTitle_notice(CustomUtil::langStr("LOCALIZE_COMMON_BACK"), notice);
    buttonBack_ = button;
    std::weak_ptr<TestProViewController> weak =
        std::static_pointer_cast<TestProViewController>(shared_from_this());
    placeButton(button, [weak] {
        if (auto self = weak.lock()) self->backButtonPressed();
    });
    return button;
}

void TestProViewController::backButtonPressed() {
    // A completion replaces the default close, so it has to leave the screen itself if that is
    // wanted.
    if (backButtonCompletion_)
        backButtonCompletion_();
    else
        closePressed();
}

std::vector<std::shared_ptr<ui::Button>>
TestProViewController::showButtonsWithOKAndNGWithQuestion_completion(const std::string& question,
                                                                     PassCompletion completion) {
    passButtonCompletion_ = std::move(completion);
    auto buttons = showBottomTwinButtonsWithImage1_tintColor1_image2_tintColor2_notice(
        gfx::Image::named("common_cross.png"), palette(27), gfx::Image::named("common_tick.png"),
        palette(26), question);
    // On screen the cross is on the left and the tick on the right, while the returned vector
    // below has OK first. Callers must not take the returned order for the screen order.
    buttonNG_ = buttons[0];
    buttonOK_ = buttons[1];
    std::weak_ptr<TestProViewController> weak =
        std::static_pointer_cast<TestProViewController>(shared_from_this());
    placeButton(buttonNG_, [weak] {
        // The locked pointer lasts to the end of the block, so the controller outlives the
        // completion even if that lets go of the screen.
        auto self = weak.lock();
        if (!self) return;
        // The completion hears the answer before the outcome is set. It cannot change it: the
        // cross fails the test and the tick passes it.
        if (self->passButtonCompletion_) self->passButtonCompletion_(false);
        self->testFailed();
    });
    placeButton(buttonOK_, [weak] {
        auto self = weak.lock();
        if (!self) return;
        if (self->passButtonCompletion_) self->passButtonCompletion_(true);
        self->testPassed();
    });
    return {buttonOK_, buttonNG_};
}

std::vector<std::shared_ptr<ui::Button>> TestProViewController::showButtonsWithOKAndNGWithQuestion(
    const std::string& question) {
    return showButtonsWithOKAndNGWithQuestion_completion(question, nullptr);
}

void TestProViewController::setButtonEnabled(const std::shared_ptr<ui::Button>& button,
                                             bool enabled, uint64_t enabledPalette) {
    // Lets the setters below be called before their button exists or after it has been removed.
    if (!button) return;
    button->setEnabled(enabled);
    // Disabled buttons share colour 25. An enabled one returns to its own, 27 for NG and 26 for
    // the other two, so the caller has to name it.
    const gfx::Color colour = palette(enabled ? enabledPalette : 25);
    button->layer().setBorderColor(colour);
    button->setTintColor(colour);
}

void TestProViewController::setButtonCompleteEnabled(bool enabled) {
    setButtonEnabled(buttonComplete_, enabled, 26);
}

void TestProViewController::setButtonOKEnabled(bool enabled) {
    setButtonEnabled(buttonOK_, enabled, 26);
}

void TestProViewController::setButtonNGEnabled(bool enabled) {
    setButtonEnabled(buttonNG_, enabled, 27);
}

std::shared_ptr<ui::Label> TestProViewController::showBottomLabelWithMessage_aboveButton(
    const std::string& message, const ui::View& button) {
    if (bottomLabel_)
        CustomSetting::showInfoOnMonitorWithType_format(5, "bottomLabel has been replaced.");
    const double W = viewWidth_;
    auto label = std::make_shared<ui::Label>(gfx::Rect(30, 0, W - 60, 20));
    label->setTextColor(palette(23));
    label->setAdjustsFontSizeToFitWidth(true);
    label->setFont(gfx::Font::systemFont(14));
    label->setText(message);
    CustomSetting::setLabel_withLines_alignment(*label, 2, gfx::TextAlignment::Center);
    // The height is read only after the text has been laid out, since the label is placed by its
    // lower edge, 20 above the button. With a button at 695 and a height of 20 it goes to 655. Its
    // y of 0 until then is provisional.
    const double height = label->frame().height();
    label->setFrame({30, button.frame().y() - 20 - height, W - 60, height});
    view()->addSubview(label);
    bottomLabel_ = label;
    return label;
}

void TestProViewController::setBottomLabelTitle(const std::string& title) {
    if (!bottomLabel_) return;
    // The centre is saved because the new layout may change the label's size. Putting it back
    // makes the label grow or shrink evenly on both sides.
    const gfx::Point centre = bottomLabel_->center();
    bottomLabel_->setText(title);
    CustomSetting::setLabel_withLines_alignment(*bottomLabel_, 2, gfx::TextAlignment::Center);
    bottomLabel_->setCenter(centre);
}

void TestProViewController::setBottomLabelFontSize(double size) {
    if (!bottomLabel_) return;
    const gfx::Point centre = bottomLabel_->center();
    bottomLabel_->setFont(gfx::Font::systemFont(size));
    CustomSetting::setLabel_withLines_alignment(*bottomLabel_, 2, gfx::TextAlignment::Center);
    bottomLabel_->setCenter(centre);
}

void TestProViewController::removeAllBottomButtonsAndLabel() {
    // One button can be in two fields, as bottomButton1_ and buttonComplete_ are after
    // showCompleteButtonWithCompletion_notice, so every field is cleared by itself. Buttons
    // replaced earlier are in no field any more and are not reached from here.
    for (auto* field : {&bottomButton1_, &bottomButton2_, &buttonOK_, &buttonNG_, &buttonComplete_,
                        &buttonBack_}) {
        if (*field) (*field)->removeFromSuperview();
        field->reset();
    }
    if (bottomLabel_) bottomLabel_->removeFromSuperview();
    bottomLabel_.reset();
    // The fill leaves the screen with its button. Without it setNextBtnProgress returns at once,
    // until setupItemList builds both anew.
    completeProgressView_.reset();
}

void TestProViewController::setFailureViewTitle(const std::string& title) {
    if (failedTitleLabel()) failedTitleLabel()->setText(title);
}

// ---- result rows --------------------------------------------------------------------------

gfx::Color TestProViewController::scoreImageColorWithType(int64_t type) {
    // Types 0, 1 and 2 are what showItemResultImgWithScore_ItemNo uses for failed, passed and
    // partly passed. Type 3 comes only from a caller's own results. Any other value, such as the
    // -1 of a row without a result, makes the badge invisible.
    switch (type) {
        case 0:
            return palette(27);
        case 1:
            return palette(26);
        case 2:
            return palette(24);
        case 3:
            return palette(25);
        default:
            return gfx::Color::clear();
    }
}

std::string TestProViewController::localizedTestItemStatusStringWithScore(CheckScore score) {
    switch (score) {
        case CheckScorePassed:
            return CustomUtil::langStr("LOCALIZE_COMMON_TEST_GOOD");
        case CheckScorePartlyPassed:
            return CustomUtil::langStr("LOCALIZE_COMMON_TEST_NOT_GOOD");
        case CheckScoreFailed:
            return CustomUtil::langStr("LOCALIZE_COMMON_TEST_BAD");
        default:
            // A score without a verdict has no text, so callers get an empty string.
            return {};
    }
}

std::shared_ptr<ui::Label> TestProViewController::showResultTitle(const std::string& text) {
    const double W = viewWidth_, H = viewHeight_;
    const double x0 = infoObjectOriginXWithContainerWidth(W);
    // The label is created once; later calls restyle and refill it, so titles do not pile up.
    if (!resultTitleLabel_) {
        resultTitleLabel_ = std::make_shared<ui::Label>();
        view()->addSubview(resultTitleLabel_);
    }
    resultTitleLabel_->setFrame({x0, 0.2 * H, W - 2 * x0, 22});
    resultTitleLabel_->setFont(gfx::Font::systemFont(18));
    resultTitleLabel_->setTextColor(palette(23));
    resultTitleLabel_->setText(text);
    CustomSetting::setLabel_withLines_alignment(*resultTitleLabel_, 0, gfx::TextAlignment::Center);
    return resultTitleLabel_;
}

void TestProViewController::showResultDetailWithTitles_results_descriptions(
    const std::vector<std::string>& titles, const std::optional<std::vector<int64_t>>& results,
    const std::optional<std::vector<std::string>>& descriptions) {
    // Results and descriptions must match the titles one to one. Otherwise nothing is drawn,
    // rather than some rows with another row's data.
    if (titles.empty()) return;
    if (results && results->size() != titles.size()) return;
    if (descriptions && descriptions->size() != titles.size()) return;
    const double W = viewWidth_, H = viewHeight_;
    const double x0 = infoObjectOriginXWithContainerWidth(W);
    const double content = W - 2 * x0;
    double y = 0.35 * H;
    for (size_t i = 0; i < titles.size(); ++i) {
        const int64_t type = results ? (*results)[i] : -1;
        auto title = std::make_shared<ui::Label>(gfx::Rect(x0, y, content, 17));
        title->setFont(gfx::Font::systemFont(14));
        title->setTextColor(palette(23));
        title->setText(titles[i]);
        CustomSetting::setLabel_withLines_alignment(*title, 1, gfx::TextAlignment::Left);
        // Measured with practically no limit, to get the width of the text on a single line.
        const gfx::Size natural = title->sizeThatFits({1e6, 1e6});
        double titleWidth = natural.width;
        // A long title shrinks instead of pushing its description away.
        if (titleWidth > 0.8 * content) {
            // With a content width of 335 the title gets at most 268, and at least 67 is left for
            // the description.
            titleWidth = 0.8 * content;
            title->setAdjustsFontSizeToFitWidth(true);
            title->setMinimumScaleFactor(0.3);
        }
        title->setFrame({x0, y, titleWidth, title->frame().height()});
        view()->addSubview(title);
        resultDetailTitleLabels_.push_back(title);

        std::string text = descriptions ? (*descriptions)[i] : std::string();
        // Given descriptions are shown as they are. Otherwise type 0 and 1 get a standard word,
        // and every other type a space, so that the label still has a line to measure.
        if (!descriptions)
            text = type == 0   ? CustomUtil::langStr("LOCALIZE_COMMON_TEST_ABNORMAL")
                   : type == 1 ? CustomUtil::langStr("LOCALIZE_COMMON_TEST_NORMAL")
                               : std::string(" ");
        // The description first gets all the room right of the title, then shrinks to its text and
        // moves to the right margin. With W 375, margin 20 and a title 100 wide, the room is 235;
        // a text 60 wide ends up at x 295.
        const double descX = title->frame().maxX();
        auto desc = std::make_shared<ui::Label>(gfx::Rect(descX, y, W - x0 - descX, 17));
        desc->setFont(gfx::Font::systemFont(14));
        desc->setTextColor(palette(23));
        desc->setText(text);
        CustomSetting::setLabel_withLines_alignment(*desc, 0, gfx::TextAlignment::Right);
        const gfx::Size fitted = desc->sizeThatFits({W - x0 - descX, 1e6});
        const double descWidth = std::min(fitted.width, W - x0 - descX);
        desc->setFrame({W - x0 - descWidth, y, descWidth, desc->frame().height()});
        view()->addSubview(desc);
        resultDetailDescLabels_.push_back(desc);

        auto badge = std::make_shared<ui::View>(gfx::Rect(0, 0, 12, 12));
        // Half the side of 12, which makes the square view a circle.
        badge->layer().setCornerRadius(6);
        badge->setBackgroundColor(scoreImageColorWithType(type));
        // The centre lies half a badge plus a gap of 10 left of the description: for a description
        // at 295 it is 279, and the badge ends at 285.
        badge->setCenter({desc->frame().x() - 10 - 6, desc->frame().midY()});
        view()->addSubview(badge);
        // The title, description, badge and separator vectors grow together, so one index means
        // the same row in all four. Updating and moving rows relies on this.
        resultDetailScoreViews_.push_back(badge);

        y = std::max(title->frame().maxY(), desc->frame().maxY());
        // The separator call gets y by pointer, and the next row starts at the value it leaves
        // there.
        resultDetailSeparators_.push_back(addInfoSeparatorBetweenInfoAtOriginY(&y));
    }
}

void TestProViewController::updateResultDetailWithIndex_title_description(
    int32_t index, const std::optional<std::string>& title,
    const std::optional<std::string>& description) {
    if (index < 0 || static_cast<size_t>(index) >= resultDetailTitleLabels_.size()) return;
    const size_t i = static_cast<size_t>(index);
    const double W = viewWidth_;
    auto& titleLabel = *resultDetailTitleLabels_[i];
    auto& desc = *resultDetailDescLabels_[i];
    auto& badge = *resultDetailScoreViews_[i];
    // Taken before any text changes, to find out afterwards how far the rows below must move.
    const double oldBottom = std::max(titleLabel.frame().maxY(), desc.frame().maxY());
    if (title) titleLabel.setText(*title);
    if (description) desc.setText(*description);
    const double x = titleLabel.frame().x();
    // The frame was cut to the old text, so the title gets the full width back before the new text
    // is laid out and measured.
    titleLabel.setFrame({x, titleLabel.frame().y(), W - 2 * x, titleLabel.frame().height()});
    CustomSetting::setLabel_withLines_alignment(titleLabel, 1, titleLabel.textAlignment());
    const double titleWidth = titleLabel.sizeThatFits({1e6, 1e6}).width;
    const double descNatural = desc.sizeThatFits({1e6, 1e6}).width;
    titleLabel.setFrame(
        {x, titleLabel.frame().y(), std::min(titleWidth, W - 2 * x), titleLabel.frame().height()});
    double descY = titleLabel.frame().y();
    double descMaxWidth = W - 2 * x - titleLabel.frame().width();
    // Compared with the whole view width. With W 375 and a title of 100, a description of 200
    // gives 332 and stays beside it; one of 250 gives 382 and moves below.
    if (titleWidth + descNatural + 32 > W) {
        // No room beside the title: the description takes a line of its own.
        descY = titleLabel.frame().maxY() + 7;
        descMaxWidth = W - 2 * x;
    }
    // A title that fills the line can leave no width at all, so at least 1 is kept for measuring
    // and layout.
    desc.setFrame({x, descY, std::max(descMaxWidth, 1.0), desc.frame().height()});
    CustomSetting::setLabel_withLines_alignment(desc, 0, gfx::TextAlignment::Right);
    const gfx::Size fitted = desc.sizeThatFits({std::max(descMaxWidth, 1.0), 1e6});
    const double descWidth = std::min(fitted.width, std::max(descMaxWidth, 1.0));
    desc.setFrame({W - x - descWidth, descY, descWidth, desc.frame().height()});
    // The same place as when the row was built, 10 + 6 left of the description.
    badge.setCenter({desc.frame().x() - 16, desc.frame().midY()});

    // Positive when the row grew and negative when it shrank. If a row 17 high gets its
    // description on a second line of 17, the gap of 7 makes d 24.
    const double d = std::max(titleLabel.frame().maxY(), desc.frame().maxY()) - oldBottom;
    if (d == 0) return;
    auto shift = [d](ui::View& v) {
        gfx::Rect f = v.frame();
        v.setFrame({f.x(), f.y() + d, f.width(), f.height()});
    };
    // This row's labels and badge are already placed, so only its separator moves here; the rows
    // after it move whole.
    shift(*resultDetailSeparators_[i]);
    for (size_t k = i + 1; k < resultDetailTitleLabels_.size(); ++k) {
        shift(*resultDetailTitleLabels_[k]);
        shift(*resultDetailDescLabels_[k]);
        shift(*resultDetailScoreViews_[k]);
        shift(*resultDetailSeparators_[k]);
    }
}

double TestProViewController::moveResultDetailObjectsToTopWithAnimation(bool animated) {
    if (resultDetailTitleLabels_.empty()) return 0;
    double top = 0;
    if (proItemHeaderLabel_)
        top = proItemHeaderLabel_->frame().maxY();
    else if (titleLabel_)
        top = titleLabel_->frame().maxY();
    else
        top = iDeviceUtil::isHardware_supported(38, CustomUtil::getMachRawName()) ? 30 : 0;
    // The distance that puts the first row 20 below the header or, without one, the title. A row
    // at 280 under a title ending at 102 gives 158, upwards. A header that itself ends at 280
    // gives -20, and the rows move down. A second call finds 0.
    const double c = resultDetailTitleLabels_.front()->frame().y() - top - 20;
    // The block keeps its own pointers to the views, so it needs neither the controller nor the
    // row vectors while an animation runs.
    std::vector<std::shared_ptr<ui::View>> views;
    for (size_t k = 0; k < resultDetailTitleLabels_.size(); ++k) {
        views.push_back(resultDetailTitleLabels_[k]);
        views.push_back(resultDetailDescLabels_[k]);
        views.push_back(resultDetailScoreViews_[k]);
        views.push_back(resultDetailSeparators_[k]);
    }
    auto move = [views, c] {
        for (const auto& v : views) {
            gfx::Rect f = v->frame();
            v->setFrame({f.x(), f.y() - c, f.width(), f.height()});
        }
    };
    if (animated)
        ui::View::animate(0.25, move);
    else
        move();
    // The change in y, negative for a move up, so a caller can shift its own views by the same
    // amount. It is returned without waiting for the animation.
    return -c;
}
