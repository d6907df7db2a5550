// The test screen's look: base view, the three layouts, the progress button and its touch
// feedback, and the view controller hooks.
#include "framework/TestViewController.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "framework/CheckOperator.h"
#include "framework/CustomImageMaker.h"
#include "os/Format.h"
#include "ui/AlertController.h"
#include "ui/Application.h"
#include "ui/Button.h"
#include "ui/GestureRecognizers.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/TextField.h"

namespace {

constexpr gfx::Color kLayoutTextColor{0.06, 0.09, 0.13};
constexpr gfx::Color kUnderlineColor{0.27, 0.65, 0.88};
constexpr gfx::Color kOptionPressedColor{0.98, 0.51, 0.45};

// Falls back to the system font of the same size where the named font is not available, so callers
// need no check of their own.
gfx::Font helvetica(double size) {
    return gfx::Font::named("Helvetica", size).value_or(gfx::Font::systemFont(size));
}

// Sets a label's text with the given line spacing.
void setSpacedText(ui::Label& label, const std::string& text, double lineSpacing,
                   gfx::TextAlignment alignment) {
    // Line spacing travels in a paragraph style, so the text is set as an attributed string. A
    // later plain setText() would not carry this spacing.
    gfx::ParagraphStyle style;
    style.alignment = alignment;
    style.lineBreakMode = gfx::LineBreakMode::WordWrap;
    style.lineSpacing = lineSpacing;
    gfx::TextAttributes attributes;
    attributes.paragraphStyle = style;
    label.setAttributedText(gfx::AttributedString(text, attributes));
    label.setTextAlignment(alignment);
}

// The shared start for titles, rows and options. Text too wide for the label may shrink to 0.3 of
// its size, so 12 points can go down to 3.6.
std::shared_ptr<ui::Label> layoutLabel(const gfx::Rect& frame, double fontSize) {
    auto label = std::make_shared<ui::Label>(frame);
    label->setFont(helvetica(fontSize));
    label->setTextColor(kLayoutTextColor);
    label->setAdjustsFontSizeToFitWidth(true);
    label->setMinimumScaleFactor(0.3);
    return label;
}

std::shared_ptr<ui::View> underline(const gfx::Rect& frame) {
    auto line = std::make_shared<ui::View>(frame);
    line->setBackgroundColor(kUnderlineColor);
    return line;
}

}  // namespace

TestViewController::TestViewController() = default;

TestViewController::~TestViewController() {
    // The operator is told to stop while this object's members still exist. The pointer is empty
    // if no operator was set.
    if (checkOperator_) checkOperator_->destroy();
}

// Keeps a missing key apart from a present but empty text. The layouts depend on this: a missing
// ITEM, QUESTION or OPTION key is what ends their loops.
std::optional<std::string> TestViewController::stringFor(const std::string& key) const {
    auto it = stringDict_.find(key);
    if (it == stringDict_.end()) return std::nullopt;
    return it->second;
}

void TestViewController::applyTitleText() {
    // May be called before the base view exists; setupBaseView() applies the title again once it
    // has made the label. If there is no title string, the label keeps its text.
    if (!titleLabel_) return;
    if (auto title = stringFor(kTestStringTitle)) titleLabel_->setText(CustomUtil::langStr(*title));
}

std::shared_ptr<ui::ViewController> TestViewController::alertPresenter() {
    // Outside one-tap mode the screen presents its own alerts. In one-tap mode the alert has to
    // come from whichever controller is in front in the window. The result can be null when there
    // is no window or no root controller, so check it before presenting.
    if (!isOneTap_) return shared_from_this();
    ui::Window* window = ui::Application::shared().keyWindow();
    if (!window) {
        // Without a key window, the last window in the application's list is used.
        auto windows = ui::Application::shared().windows();
        if (!windows.empty()) window = windows.back();
    }
    if (!window) return nullptr;
    // The front-most controller: one that is already presenting cannot present the alert.
    auto presenter = window->rootViewController();
    while (presenter && presenter->presentedViewController())
        presenter = presenter->presentedViewController();
    return presenter;
}

// ---- base view ----------------------------------------------------------------------------------

void TestViewController::setupWithFrame(const gfx::Rect& frame) {
    view()->setFrame(frame);
    // The size is stored before setupBaseView() runs, because the layouts work from viewWidth_ and
    // viewHeight_ and not from the view's frame.
    viewWidth_ = static_cast<float>(frame.width());
    viewHeight_ = static_cast<float>(frame.height());
    // A virtual call: a subclass that overrides setupBaseView() puts its own look in here.
    setupBaseView();
}

void TestViewController::setupBaseView() {
    const double W = viewWidth_;
    // A one-tap screen inside the runner's page sits below the cut-out already.
    const double top = isOneTap_ && !isFullScreen_ ? 0 : CustomSetting::notchSize().height;
    auto root = view();
    root->setBackgroundColor(gfx::Color(0.9, 0.9, 0.9));

    // Setup can run more than once. The old button is taken out first, or a second one would lie
    // on top of it. The title label below is handled in the same way.
    if (closeBtn_) closeBtn_->removeFromSuperview();
    closeBtn_ = std::make_shared<ui::Button>(gfx::Rect(W - 70, 0, 70, 70));
    closeBtn_->setImage(gfx::Image::named("checkup_close_btn.png"));
    closeBtn_->setImageEdgeInsets({20, 20, 20, 20});
    closeBtn_->setAccessibilityIdentifier("TestViewController.close");
    // The button belongs to this screen and holds the action, so capturing a shared_ptr would form
    // a cycle and the screen would not be freed. shared_from_this() also means that setup cannot
    // run from the constructor.
    std::weak_ptr<TestViewController> weak =
        std::static_pointer_cast<TestViewController>(shared_from_this());
    closeBtn_->addAction(
        [weak](ui::Control&, const ui::Event*) {
            if (auto self = weak.lock()) self->closePressed();
        },
        ui::ControlEvent::TouchUpInside);
    // Applies a choice that setCloseBtnHidden() may have recorded before the button existed.
    closeBtn_->setHidden(hideCloseButton_);
    root->addSubview(closeBtn_);

    if (titleLabel_) titleLabel_->removeFromSuperview();
    // The 70 points left free on both sides match the close button's width, so a centred title
    // cannot run under it.
    titleLabel_ = layoutLabel({70, top + 20, W - 140, 30}, CustomSetting::scaledSizeOf(16));
    titleLabel_->setTextAlignment(gfx::TextAlignment::Center);
    // Lower than the 0.3 set by layoutLabel(), so that a long title still fits on its one line.
    titleLabel_->setMinimumScaleFactor(0.1);
    applyTitleText();
    root->addSubview(titleLabel_);
}

void TestViewController::setupString(const TestStrings& strings) {
    // Replaces the whole set and redraws nothing. Set the strings before the layout methods, which
    // read them as they build their labels.
    stringDict_ = strings;
}

void TestViewController::setCloseBtnHidden(bool hidden) {
    // Remembered as well as applied, so the choice survives a rebuild of the base view.
    hideCloseButton_ = hidden;
    if (closeBtn_) closeBtn_->setHidden(hidden);
}

void TestViewController::bringCloseButtonToFront() {
    if (closeBtn_ && closeBtn_->superview())
        closeBtn_->superview()->bringSubviewToFront(closeBtn_.get());
}

double TestViewController::objectOriginXWithContainerWidth_preferredOriginX_maxWidth(
    double containerWidth, double preferredOriginX, double maxWidth) {
    // Content is capped at maxWidth and centred when that fits between the two preferred margins;
    // otherwise the margin wins and the content narrows. With a margin of 30 and a maximum of 500,
    // a width of 1000 gives 250 and a width of 400 gives 30. At exactly 560 both branches give 30,
    // so there is no jump.
    if (maxWidth <= containerWidth - 2 * preferredOriginX) return (containerWidth - maxWidth) / 2;
    return preferredOriginX;
}

// ---- action-test layout ---------------------------------------------------------------------

void TestViewController::setupActionTest() {
    applyTitleText();
    const double W = viewWidth_, H = viewHeight_;
    // The label is made once and reused, so running the layout again does not stack a second
    // figure.
    if (!countdownLabel_) {
        countdownLabel_ = std::make_shared<ui::Label>();
        view()->addSubview(countdownLabel_);
    }
    // The middle half of the page: for a height of 800 it runs from 200 to 600, with a 360-point
    // font. keepCountdownClearOfContent() repeats this frame and font as the figure's home place,
    // so change both together.
    countdownLabel_->setFrame({0, H / 4, W, H / 2});
    countdownLabel_->setTextAlignment(gfx::TextAlignment::Center);
    countdownLabel_->setTextColor(gfx::Color(0, 0, 0, 0.1));
    countdownLabel_->setFont(helvetica(0.45 * H));
    countdownLabel_->setAdjustsFontSizeToFitWidth(true);
    countdownLabel_->setText(os::format("%d", remainTime_));
    // Started last, when the label already shows the initial time.
    startCountdownTimer();
}

// The countdown's faint figure is drawn behind the screen's pictures: where one lies across it,
// the digits show through the picture's gaps as grey blocks. Where the screen's content reaches
// the figure's place, the figure moves into the tallest band of the page that content leaves
// free, between the title and the hint, and is made small enough to stand in it whole.
void TestViewController::keepCountdownClearOfContent() {
    // The frames compared below are in the root view's coordinates, so a label with another parent
    // is left alone.
    if (!countdownLabel_ || countdownLabel_->superview() != view().get()) return;
    constexpr double kGap = 8;
    const double W = viewWidth_, H = viewHeight_;
    const gfx::Rect home{0, H / 4, W, H / 2};
    const gfx::Font homeFont = helvetica(0.45 * H);
    // The free range starts as the whole page, then shrinks to below the title and close button
    // and above the hint. Hidden ones take no room.
    double top = 0, bottom = H;
    for (const std::shared_ptr<ui::View>& edge : {std::static_pointer_cast<ui::View>(titleLabel_),
                                                  std::static_pointer_cast<ui::View>(closeBtn_)})
        if (edge && edge->superview() == view().get() && !edge->isHidden())
            top = std::max(top, edge->frame().maxY());
    if (hintView_ && hintView_->superview() == view().get() && !hintView_->isHidden())
        bottom = std::min(bottom, hintView_->frame().minY());
    // What the screen shows between them: its own views, not a backdrop over the whole page, and
    // what it draws on layers.
    std::vector<gfx::Rect> content = picturesOnLayers();
    // Skips the page furniture handled above and views that cannot be seen, including nearly
    // transparent ones.
    for (const auto& child : view()->subviews()) {
        if (child == countdownLabel_ || child == titleLabel_ || child == closeBtn_ ||
            child == hintView_ || child->isHidden() || child->alpha() < 0.01)
            continue;
        const gfx::Rect f = child->frame();
        // Both sides must reach 90 percent for a view to count as a backdrop. On a 375 by 800
        // page, a banner 375 wide and 100 high is still content.
        if (f.isEmpty() || (f.width() >= 0.9 * W && f.height() >= 0.9 * H)) continue;
        content.push_back(f);
    }
    // From here on only vertical extents matter: each remaining rectangle becomes a top and bottom
    // pair, cut to the free range. Rectangles beside the page or outside the range are dropped.
    std::vector<std::pair<double, double>> taken;
    for (const gfx::Rect& f : content) {
        if (f.maxY() <= top || f.minY() >= bottom || f.maxX() <= 0 || f.minX() >= W) continue;
        taken.emplace_back(std::max(f.minY(), top), std::min(f.maxY(), bottom));
    }
    // Back to the home place and full size before measuring. Otherwise a second call would measure
    // the figure as an earlier call had shrunk it, and it could not return when content goes away.
    countdownLabel_->setFrame(home);
    countdownLabel_->setFont(homeFont);
    // Content clear of the figure in its own place leaves it there.
    const gfx::Rect digits = countdownLabel_->textRectForBounds(countdownLabel_->bounds());
    // The digits are shorter than the label, so their own text rectangle is tested. It is relative
    // to the label, hence the added home.minY() to get page coordinates.
    const double digitsTop = home.minY() + digits.minY(),
                 digitsBottom = home.minY() + digits.maxY();
    // The comparisons are strict: content that just touches the digits' edge does not move them.
    if (std::none_of(taken.begin(), taken.end(), [&](const auto& span) {
            return span.first < digitsBottom && span.second > digitsTop;
        }))
        return;
    // Sorted by top edge, so one downward pass finds the gaps. With a range of 100 to 700 and
    // content at 200-300 and 250-450, the gaps are 100-200 and 450-700, and the second wins with
    // 250.
    std::sort(taken.begin(), taken.end());
    double bandTop = top, bandBottom = top, from = top;
    for (const auto& [spanTop, spanBottom] : taken) {
        if (spanTop - from > bandBottom - bandTop) bandTop = from, bandBottom = spanTop;
        // The maximum matters when a span lies inside an earlier, taller one: its bottom edge must
        // not pull the position back up.
        from = std::max(from, spanBottom);
    }
    // The loop looks at gaps above content; the one between the last content and the bottom limit
    // is compared here.
    if (bottom - from > bandBottom - bandTop) bandTop = from, bandBottom = bottom;
    // Leaves 8 points free above and below, so a band of 250 gives 234. A band smaller than the
    // two gaps gives 0 and not a negative height.
    const double height = std::max(0.0, bandBottom - bandTop - 2 * kGap);
    countdownLabel_->setFrame({0, bandTop + kGap, W, height});
    // The font is only ever made smaller. It scales by the ratio of heights: 360 points with a
    // line height of 414 in a space of 234 becomes about 203 points.
    if (homeFont.lineHeight() > height && homeFont.lineHeight() > 0)
        countdownLabel_->setFont(
            homeFont.withSize(homeFont.pointSize() * height / homeFont.lineHeight()));
}

// ---- item-list layout -----------------------------------------------------------------------

void TestViewController::setupItemList() {
    const double W = viewWidth_, H = viewHeight_;
    const double s = CustomSetting::scaledSizeOf(12);
    const double w = 0.7 * W, o = 1.3 * s;
    // The answers page sits at index maxQuestion_, just after the questions. It is hidden so that
    // the item list does not appear over it.
    if (auto answers = questionListView_[static_cast<size_t>(maxQuestion_)];
        answers && maxQuestion_ > 0)
        answers->setHidden(true);
    applyTitleText();

    const double titleHeight = titleLabel_ ? titleLabel_->frame().height() : 30;
    // List, header and rows are created on first use and refitted on later calls, so icons already
    // set stay in place when the list is laid out again.
    if (!itemListView_) {
        itemListView_ = std::make_shared<ui::View>();
        view()->addSubview(itemListView_);
    }
    itemListView_->setFrame({(W - w) / 2, 2 * titleHeight, w, 0.7 * H});

    double y = 0;
    if (auto header = stringFor(kTestStringItemHeader)) {
        if (!itemHeaderLabel_) {
            itemHeaderLabel_ = layoutLabel({}, s);
            itemListView_->addSubview(itemHeaderLabel_);
        }
        // The header takes a fixed share of the height whatever its text length. The rows start
        // below it, or at 0 when there is no header.
        itemHeaderLabel_->setFrame({0, 0, w, 0.245 * H});
        itemHeaderLabel_->setNumberOfLines(0);
        itemHeaderLabel_->setLineBreakMode(gfx::LineBreakMode::WordWrap);
        setSpacedText(*itemHeaderLabel_, CustomUtil::langStr(*header), s / 2,
                      gfx::TextAlignment::Left);
        itemHeaderLabel_->setHidden(false);
        y = itemHeaderLabel_->frame().maxY() + o;
    } else if (itemHeaderLabel_) {
        itemHeaderLabel_->setHidden(true);
    }

    // Rows count from 0 and keys from 1: row 0 reads ITEM_1.
    for (size_t row = 0; row < kMaxItems; ++row) {
        auto text = stringFor(os::format("ITEM_%d", static_cast<int>(row + 1)));
        if (!text) {
            // Rows stop at the first missing key.
            for (size_t rest = row; rest < kMaxItems; ++rest) {
                if (itemLabel_[rest]) itemLabel_[rest]->setHidden(true);
                if (itemResultImg_[rest]) itemResultImg_[rest]->setHidden(true);
                if (itemUnderlineView_[rest]) itemUnderlineView_[rest]->setHidden(true);
            }
            break;
        }
        // Label, icon and underline are created together, so the label's presence stands for all
        // three.
        if (!itemLabel_[row]) {
            itemLabel_[row] = layoutLabel({}, s);
            itemListView_->addSubview(itemLabel_[row]);
            itemResultImg_[row] = std::make_shared<ui::ImageView>();
            itemListView_->addSubview(itemResultImg_[row]);
            itemUnderlineView_[row] = underline({});
            itemListView_->addSubview(itemUnderlineView_[row]);
        }
        auto& label = *itemLabel_[row];
        label.setHidden(false);
        // The width is set before sizeToFit() so the text has a line length to wrap at. The fitted
        // frame is then capped to that width again, which keeps it clear of the icon.
        label.setFrame({10, y, w - o - 30, 2 * o});
        label.setNumberOfLines(2);
        label.setLineBreakMode(gfx::LineBreakMode::WordWrap);
        setSpacedText(label, *text, 0.3 * s, gfx::TextAlignment::Left);
        label.sizeToFit();
        gfx::Rect fitted = label.frame();
        label.setFrame({10, y, std::min(fitted.width(), w - o - 30), fitted.height()});
        const double labelHeight = label.frame().height();

        auto& icon = *itemResultImg_[row];
        icon.setHidden(false);
        // Centres the icon on the text: with a label height of 30 and an icon of 15.6, it starts
        // 7.2 below the row's top.
        icon.setFrame({w - 10 - o, y + (labelHeight - o) / 2, o, o});
        icon.layer().setCornerRadius(o / 2);
        icon.setClipsToBounds(true);

        itemUnderlineView_[row]->setHidden(false);
        itemUnderlineView_[row]->setFrame({0, y + labelHeight + 0.2 * s, w, 1});
        // The underline sits 0.2 s below the text and the next row starts 0.5 s after it. With s
        // at 12 and a label of 30, the next row begins 38.4 lower.
        y += labelHeight + 0.2 * s + 0.5 * s;
    }
    buildNextButton();
}

void TestViewController::showItemResultImgWithScore_ItemNo(CheckScore score, int32_t itemNo) {
    // itemNo is the zero-based row. Numbers outside the table are ignored, as are rows for which
    // no icon was ever built.
    if (itemNo < 0 || itemNo >= kMaxItems) return;
    auto& icon = itemResultImg_[static_cast<size_t>(itemNo)];
    if (!icon) return;
    icon->setImage(CustomImageMaker::imageWithCheckScore(score));
}

// ---- progress button ------------------------------------------------------------------------

void TestViewController::buildNextButton() {
    // Both the item list and the questionnaire call this, so the first call builds the button and
    // later ones keep it with its text, action and progress.
    if (nextBtnView_) return;
    const double W = viewWidth_, H = viewHeight_;
    // On a 375 by 800 page the button is 300 by 80 and starts at y 680, which leaves half its
    // height free below it.
    const double a = 0.8 * W, b = 0.1 * H;
    nextBtnView_ = std::make_shared<ui::View>(gfx::Rect((W - a) / 2, H - 1.5 * b, a, b));
    // Clipping keeps the square-edged progress fill inside the rounded corners.
    nextBtnView_->setClipsToBounds(true);
    nextBtnView_->layer().setCornerRadius(0.1 * b);
    nextBtnView_->setBackgroundColor(CustomSetting::customColor(17));
    nextBtnView_->setTag(kNextButtonTag);

    // Added first, so the border and the text are drawn over the fill. It starts with no width.
    nextBtnProgressView_ = std::make_shared<ui::View>(gfx::Rect(0, 0, 0, b));
    nextBtnProgressView_->setBackgroundColor(CustomSetting::customColor(21));
    // The fill, border and label take no touches, so a press lands on nextBtnView_ itself.
    // setNextButtonBorderForTouch() relies on this, because it recognises the button by the tag of
    // the touched view.
    nextBtnProgressView_->setUserInteractionEnabled(false);
    nextBtnView_->addSubview(nextBtnProgressView_);

    const double inset = b / 15;
    nextBtnBorderView_ =
        std::make_shared<ui::View>(gfx::Rect(inset, inset, a - 2 * inset, b - 2 * inset));
    nextBtnBorderView_->layer().setBorderColor(gfx::Color::white());
    nextBtnBorderView_->layer().setBorderWidth(2);
    nextBtnBorderView_->layer().setCornerRadius((b - 2 * inset) / 10);
    nextBtnBorderView_->setUserInteractionEnabled(false);
    // Shown as press feedback while a finger is on the button.
    nextBtnBorderView_->setHidden(true);
    nextBtnView_->addSubview(nextBtnBorderView_);

    nextBtnLabel_ = std::make_shared<ui::Label>(gfx::Rect(0.05 * a, 0, 0.9 * a, b));
    nextBtnLabel_->setText(CustomUtil::langStr("LOCALIZE_TESTVIEW_COMMON_TEST_START"));
    nextBtnLabel_->setTextColor(gfx::Color::white());
    nextBtnLabel_->setFont(helvetica(0.4 * b));
    nextBtnLabel_->setTextAlignment(gfx::TextAlignment::Center);
    nextBtnLabel_->setLineBreakMode(gfx::LineBreakMode::WordWrap);
    nextBtnLabel_->setNumberOfLines(2);
    nextBtnLabel_->setAdjustsFontSizeToFitWidth(true);
    nextBtnLabel_->setUserInteractionEnabled(false);
    nextBtnView_->addSubview(nextBtnLabel_);
    view()->addSubview(nextBtnView_);
}

void TestViewController::setNextBtnText_isEnabled_toMethod_target(const std::string& text,
                                                                  bool enabled, Block action) {
    if (!nextBtnView_) return;
    // An empty text keeps the present one, so a caller can change the state or action alone.
    if (!text.empty()) nextBtnLabel_->setText(text);
    nextBtnView_->setUserInteractionEnabled(enabled);
    // A button disabled in mid-press may not see the finger lift, so its border is taken away
    // here.
    if (!enabled) nextBtnBorderView_->setHidden(true);
    // A copy of the list, because the loop removes recognizers from the view while it walks. Old
    // taps must go, or an earlier action would fire together with the new one.
    const auto recognizers = nextBtnView_->gestureRecognizers();
    for (const auto& recognizer : recognizers)
        if (dynamic_cast<ui::TapGestureRecognizer*>(recognizer.get()))
            nextBtnView_->removeGestureRecognizer(recognizer.get());
    // With no action the button is left without a tap, even if it is enabled.
    if (!action) return;
    auto tap = std::make_shared<ui::TapGestureRecognizer>(
        [action = std::move(action)](ui::GestureRecognizer& r) {
            if (r.state() == ui::GestureRecognizer::State::Ended) action();
        });
    tap->setNumberOfTapsRequired(1);
    tap->setNumberOfTouchesRequired(1);
    nextBtnView_->addGestureRecognizer(tap);
}

void TestViewController::setNextBtnProgress(float progress) {
    if (!nextBtnView_) return;
    const gfx::Rect button = nextBtnView_->frame();
    // Clamped to the button: at a width of 300, 0.25 gives 75, 1.5 gives 300 and -1 gives 0.
    const double width = progress >= 1 ? button.width() : button.width() * std::max(0.0f, progress);
    // The animation captures this copy and not the screen, so the fill stays alive however long
    // the block is kept.
    auto fill = nextBtnProgressView_;
    ui::View::animate(0.3, [fill, width, button] {
        fill->setFrame({0, 0, width, button.height()});
    });
}

// ---- questionnaire --------------------------------------------------------------------------

void TestViewController::setupQuestionList() {
    applyTitleText();
    const double W = viewWidth_, H = viewHeight_;
    const double s = CustomSetting::scaledSizeOf(12);
    // With s at 12 an option is 31.2 high with a gap of 6, so options follow one another at steps
    // of 37.2.
    const double w = 0.7 * W, h = 2.6 * s, c = s / 2;
    const double titleHeight = titleLabel_ ? titleLabel_->frame().height() : 30;
    const gfx::Rect pageFrame((W - w) / 2, 2 * titleHeight, w, 0.7 * H);
    std::weak_ptr<TestViewController> weak =
        std::static_pointer_cast<TestViewController>(shared_from_this());

    // Builds one page afresh and drops its predecessor, unlike the item list, which reuses its
    // views. Pages lie on the same frame, and page 0 alone starts visible.
    auto makePage = [&](size_t page, const std::string& header) {
        if (questionListView_[page]) questionListView_[page]->removeFromSuperview();
        auto list = std::make_shared<ui::View>(pageFrame);
        list->setHidden(page != 0);
        view()->addSubview(list);
        questionListView_[page] = list;
        auto headerLabel = layoutLabel({0, 0, w, 0.21 * H}, s);
        headerLabel->setNumberOfLines(5);
        headerLabel->setLineBreakMode(gfx::LineBreakMode::WordWrap);
        setSpacedText(*headerLabel, CustomUtil::langStr(header), s / 2, gfx::TextAlignment::Left);
        list->addSubview(headerLabel);
        questionHeaderLabel_[page] = headerLabel;
        return list;
    };

    int32_t questions = 0;
    // Question and option keys count from 0, unlike the item keys. The first missing question ends
    // the questionnaire, and the first missing option ends its question.
    for (int q = 0; q < kMaxQuestions; ++q) {
        auto question = stringFor(os::format("QUESTION_%d", q));
        if (!question) break;
        auto page = makePage(static_cast<size_t>(q), *question);
        double y = 0.21 * H + c;
        for (int o = 0; o < kMaxOptions; ++o) {
            auto option = stringFor(os::format("OPTION_%d_%d", q, o));
            if (!option) break;
            auto label = layoutLabel({10, y, w - 20, h}, s);
            setSpacedText(*label, *option, 0.3 * s, gfx::TextAlignment::Left);
            label->setNumberOfLines(1);
            // The tag carries the option's index to questionTap(), which subtracts the base again.
            // It also marks the label for the press highlight.
            label->setTag(kOptionTagBase + o);
            label->setUserInteractionEnabled(true);
            // The label keeps the recognizer and the screen keeps the label, so the screen is
            // captured weakly to avoid a cycle.
            auto tap = std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer& r) {
                if (r.state() != ui::GestureRecognizer::State::Ended) return;
                if (auto self = weak.lock()) self->questionTap(r);
            });
            label->addGestureRecognizer(tap);
            page->addSubview(label);
            questionLabel_[static_cast<size_t>(q)][static_cast<size_t>(o)] = label;
            auto line = underline({0, y + h, w, 1});
            page->addSubview(line);
            questionUnderlineView_[static_cast<size_t>(q)][static_cast<size_t>(o)] = line;
            y += h + c;
        }
        ++questions;
    }
    // Set before the answers page is made, since the count is that page's index. The page arrays
    // therefore need one slot more than kMaxQuestions, and the label rows must hold at least
    // kMaxQuestions entries.
    maxQuestion_ = questions;

    // The answers page: one right-aligned line per question, filled once all are answered.
    auto answers = makePage(static_cast<size_t>(maxQuestion_),
                            stringFor(kTestStringQuestionFinal).value_or(std::string()));
    // Needed when there are no questions: the answers page is then page 0, which makePage() shows.
    answers->setHidden(true);
    double y = 0.21 * H + c;
    for (int q = 0; q < maxQuestion_; ++q) {
        auto label = layoutLabel({10, y, w - 20, h}, s);
        label->setTextAlignment(gfx::TextAlignment::Right);
        answers->addSubview(label);
        questionLabel_[static_cast<size_t>(maxQuestion_)][static_cast<size_t>(q)] = label;
        auto line = underline({0, y + h, w, 1});
        answers->addSubview(line);
        questionUnderlineView_[static_cast<size_t>(maxQuestion_)][static_cast<size_t>(q)] = line;
        y += h + c;
    }
    buildNextButton();
    // Starts again at the first question, with -1 as the mark for no answer.
    currentQuestion_ = 0;
    selectedOption_ = {-1, -1};
}

void TestViewController::questionTap(ui::GestureRecognizer& recognizer) {
    // After the last answer currentQuestion_ equals maxQuestion_, so a late tap changes nothing
    // and cannot write beyond the answers.
    if (currentQuestion_ >= maxQuestion_) return;
    ui::View* tapped = recognizer.view();
    if (!tapped) return;
    const double s = CustomSetting::scaledSizeOf(12);
    selectedOption_[static_cast<size_t>(currentQuestion_)] = tapped->tag() - kOptionTagBase;
    // Hidden before the counter moves on, while the index still points at the page just answered.
    if (auto page = questionListView_[static_cast<size_t>(currentQuestion_)]) page->setHidden(true);
    ++currentQuestion_;
    if (currentQuestion_ == maxQuestion_) {
        for (int q = 0; q < maxQuestion_; ++q) {
            auto& line = questionLabel_[static_cast<size_t>(maxQuestion_)][static_cast<size_t>(q)];
            // Builds the chosen option's key again: option 2 of question 1 is OPTION_1_2. If that
            // string is missing, the line is left as it is.
            auto text =
                stringFor(os::format("OPTION_%d_%d", q, selectedOption_[static_cast<size_t>(q)]));
            if (line && text) setSpacedText(*line, *text, s / 2, gfx::TextAlignment::Right);
        }
        questionDone();
    }
    // After the last question this index is the answers page; before that it is the next question.
    if (auto page = questionListView_[static_cast<size_t>(currentQuestion_)])
        page->setHidden(false);
}

int32_t TestViewController::getSelectedOption(int32_t question) const {
    // -1 is returned for a number outside the current questionnaire as well as for a question not
    // yet answered.
    if (question < 0 || question >= maxQuestion_ || question >= kMaxQuestions) return -1;
    return selectedOption_[static_cast<size_t>(question)];
}

// ---- item strings without a caller in the screens ---------------------------------------------

void TestViewController::setTestItemStrings_withTestItemCount(
    const std::vector<std::string>& suffixes, int32_t count) {
    testItemStrings_ = suffixes;
    // A single suffix for a single item is dropped, so the looked-up key ends in _ITEM without a
    // suffix.
    if (testItemStrings_.size() == 1 && count == 1) testItemStrings_ = {std::string()};
}

void TestViewController::setTestItemStringsToDictionary_withPrefix_testItemCount(
    TestStrings& strings, const std::string& prefix, int32_t count) const {
    // Writes the keys from ITEM_1 onwards, as setupItemList() reads them. With prefix P and a
    // second suffix of _B, ITEM_2 gets the translation of P_ITEM_B. Existing entries are
    // overwritten.
    for (int32_t n = 1; n <= count; ++n) {
        // If there are fewer suffixes than items, the later items get none, which avoids reading
        // past the end of the list.
        const std::string suffix = static_cast<size_t>(n - 1) < testItemStrings_.size()
                                       ? testItemStrings_[static_cast<size_t>(n - 1)]
                                       : std::string();
        strings[os::format("ITEM_%d", n)] =
            CustomUtil::langStr(os::format("%@_ITEM%@", prefix, suffix));
    }
}

// ---- touch feedback -------------------------------------------------------------------------

void TestViewController::setNextButtonBorderForTouch(const ui::Touch& touch, bool lifted) {
    if (!nextBtnView_ || !nextBtnBorderView_) return;
    // The touch holds its view weakly, so the view may be gone by the time the touch is handled.
    auto hit = touch.view.lock();
    if (!hit || hit->tag() != kNextButtonTag) return;
    if (lifted) {
        nextBtnBorderView_->setHidden(true);
        return;
    }
    const ui::Point p = touch.location(nextBtnView_.get());
    // Follows the finger: sliding off the button hides the border and sliding back shows it again.
    nextBtnBorderView_->setHidden(!nextBtnView_->bounds().contains(p));
}

void TestViewController::setOptionHighlightForTouch(const ui::Touch& touch, bool lifted) {
    auto hit = touch.view.lock();
    // Any view tagged at or above the base is treated as an option and coloured, so tags for other
    // views on this screen must stay below it.
    if (!hit || hit->tag() < kOptionTagBase) return;
    const ui::Point p = touch.location(hit.get());
    const bool inside = !lifted && hit->bounds().contains(p);
    // No colour clears the background, both on lifting and when the finger leaves the option.
    hit->setBackgroundColor(inside ? std::optional<gfx::Color>(kOptionPressedColor) : std::nullopt);
}

void TestViewController::touchesBegan(const ui::Touches& touches, const ui::Event&) {
    for (const auto& t : touches) {
        setNextButtonBorderForTouch(t, false);
        setOptionHighlightForTouch(t, false);
    }
}

// Handled like the start of a touch, because the finger may have crossed an edge since the last
// event.
void TestViewController::touchesMoved(const ui::Touches& touches, const ui::Event&) {
    for (const auto& t : touches) {
        setNextButtonBorderForTouch(t, false);
        setOptionHighlightForTouch(t, false);
    }
}

void TestViewController::touchesEnded(const ui::Touches& touches, const ui::Event&) {
    for (const auto& t : touches) {
        setNextButtonBorderForTouch(t, true);
        setOptionHighlightForTouch(t, true);
    }
}

void TestViewController::touchesCancelled(const ui::Touches& touches, const ui::Event& event) {
    // A cancelled touch gets no separate end, so the border and highlight are cleared here too;
    // otherwise they would stay on.
    touchesEnded(touches, event);
}

// ---- view controller hooks ------------------------------------------------------------------

void TestViewController::viewWillAppear(bool animated) {
    ui::ViewController::viewWillAppear(animated);
    ui::Application::shared().setStatusBarHidden(true);
}

void TestViewController::viewDidAppear(bool animated) {
    ui::ViewController::viewDidAppear(animated);
    // The hint first: the countdown's figure keeps clear of it from its first second.
    if (!showingPreparationCheckAlert_) showHint();
    keepCountdownClearOfContent();
    // This hook can run again, for instance after a covering controller closes, so the alert is
    // presented only if it is not already on screen or on its way.
    if (preCheckAlertController_ && !preCheckAlertController_->presentingViewController() &&
        !preCheckAlertController_->isBeingPresented())
        presentViewController(preCheckAlertController_, true);
}

void TestViewController::viewWillDisappear(bool animated) {
    ui::ViewController::viewWillDisappear(animated);
    // The status bar comes back when the screen itself leaves. If it is presenting another
    // controller it is merely covered, and the bar stays hidden.
    if (!presentedViewController()) ui::Application::shared().setStatusBarHidden(false);
}

// ---- console --------------------------------------------------------------------------------

std::vector<std::string> TestViewController::consoleCommands() {
    // The titles double as identifiers: runConsoleCommand() compares them as written here, so
    // rename them in both places.
    std::vector<std::string> commands;
    if (!isOneTap_) commands.push_back("Exam Settings");
    commands.push_back("Stop Count Down");
    // Offered only while an alert is the presented controller.
    if (std::dynamic_pointer_cast<ui::AlertController>(presentedViewController()))
        commands.push_back("Close Alert");
    return commands;
}

bool TestViewController::runConsoleCommand(const std::string& title) {
    if (title == "Exam Settings") {
        // A screen that takes no settings shows no dialog, even though the command is listed.
        if (!respondsToMonitorExamSetting()) return false;
        auto alert = ui::AlertController::alertControllerWithTitle_message_preferredStyle(
            "Input setting", stringForExamSettingInfo().value_or(std::string()),
            ui::AlertControllerStyle::Alert);
        alert->addTextFieldWithConfigurationHandler([](ui::TextField& field) {
            field.setBorderStyle(ui::TextBorderStyle::RoundedRect);
            field.setPlaceholder("Setting");
        });
        // The alert owns its action and the action owns this handler, so a strong alert pointer
        // would keep the alert alive for good. The screen is held weakly too, and the handler does
        // nothing if either is gone.
        std::weak_ptr<TestViewController> weak =
            std::static_pointer_cast<TestViewController>(shared_from_this());
        std::weak_ptr<ui::AlertController> weakAlert = alert;
        alert->addAction(ui::AlertAction::actionWithTitle_style_handler(
            "OK", ui::AlertActionStyle::Default, [weak, weakAlert](ui::AlertAction&) {
                auto self = weak.lock();
                auto a = weakAlert.lock();
                if (!self || !a || a->textFields().empty()) return;
                self->monitorExamSetting(a->textFields().front()->text());
            }));
        alert->addAction(
            ui::AlertAction::actionWithTitle_style_handler("Cancel", ui::AlertActionStyle::Cancel));
        presentViewController(alert, true);
        return true;
    }
    if (title == "Stop Count Down") {
        stopCountdownTimer();
    } else if (title == "Close Alert") {
        // Checked again at the time of the call, since the alert may have closed after the list
        // was made, and another kind of controller must not be dismissed.
        if (std::dynamic_pointer_cast<ui::AlertController>(presentedViewController()))
            dismissViewControllerAnimated(true);
    }
    // True is returned only when the settings dialog was put up; the other commands and unknown
    // titles give false.
    return false;
}
