/*
 * Puts a dimmed overlay with a centred panel over the frame it is given and holds it there until
 * the terms are accepted. The panel is laid out from both ends: the title from the top, then
 * button, check box and link from the bottom upward, and the scrolling text takes what is left
 * between them. Ticking the box enables the button, and pressing the button stores the agreement
 * and fades the overlay out. The overlay has to be made through the static creator, because
 * building it needs a shared pointer to the view.
 */
#include "partner/TermsView.h"

#include <string>

#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "core/Deployment.h"
#include "gfx/Font.h"
#include "gfx/Text.h"
#include "os/Bundle.h"
#include "os/Hyphenator.h"
#include "os/Sandbox.h"
#include "os/UserDefaults.h"
#include "partner/MCWebViewController.h"
#include "shell/MCCheckBox.h"
#include "shell/ShellScreens.h"
#include "ui/Button.h"
#include "ui/GestureRecognizers.h"
#include "ui/Label.h"
#include "ui/Screen.h"
#include "ui/TextView.h"
#include "ui/Window.h"

namespace {

constexpr double kPanelWidth = 280;
constexpr double kPanelHeight = 420;
constexpr double kInsetX = 30;
constexpr double kContentWidth = 220;
constexpr double kDismissDuration = 0.25;
// How many letters a line keeps on either side of a hyphen inside a word.
constexpr int kHyphenEdge = 3;

// The title as it is laid out in `width`: a word too long for a line breaks, with a hyphen, where
// its language's hyphenation patterns allow, not wherever the line runs out. A word that fits a
// line gets no break points, so the line before it ends at a space rather than inside it.
std::string titleText(const std::string& text, const gfx::Font& font, double width) {
    gfx::TextLayoutOptions options;
    options.font = font;
    options.numberOfLines = 0;
    // When no word breaks at this width, the text goes back unchanged and no hyphenator is made.
    if (!gfx::measureText(text, width, options).brokeWord) return text;
    const os::Hyphenator hyphenator(CustomUtil::getLang());
    std::string out;
    size_t start = 0;
    // The bound is inclusive so that a trailing space still ends the loop properly: for "a " the
    // second pass starts at 2, takes an empty word and moves to 3.
    while (start <= text.size()) {
        size_t end = text.find(' ', start);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(start, end - start);
        // Each word is measured alone against the full width, so one that merely lands at the end
        // of a crowded line is left whole.
        out += gfx::measureText(word, width, options).brokeWord
                   ? hyphenator.softHyphenated(word, kHyphenEdge)
                   : word;
        // A space goes back just where one was found, so repeated spaces survive as empty words
        // between them.
        if (end < text.size()) out += ' ';
        start = end + 1;
    }
    return out;
}

}  // namespace

TermsView::TermsView(const gfx::Rect& frame) : ui::View(frame) {}

// Building is a second step because shared_from_this() works only once a shared pointer owns the
// view, which is not yet so inside the constructor.
std::shared_ptr<TermsView> TermsView::initWithFrame(const gfx::Rect& frame) {
    auto view = std::make_shared<TermsView>(frame);
    view->build();
    return view;
}

void TermsView::installInShell() {
    ShellScreens::setTermsViewFactory(
        [](const gfx::Rect& frame) -> std::shared_ptr<ui::View> { return initWithFrame(frame); });
}

// Both Chinese codes share one file; an unknown or empty code falls through to English.
const char* TermsView::termsFileForLanguage(const std::string& code) {
    return code == "hant" || code == "hans" ? "privacy_terms_hant" : "privacy_terms_en";
}

// Trailing slashes are cut first, so a setting that ends in "/" or "//" still gets a single slash
// before "10".
std::string TermsView::termsPageURL() {
    std::string site = Deployment::string("makerWebsiteURL");
    while (!site.empty() && site.back() == '/') site.pop_back();
    return site + "/10";
}

void TermsView::build() {
    const auto bounds = this->bounds();
    setBackgroundColor(gfx::Color(0, 0, 0, 0.75));
    auto self = std::static_pointer_cast<TermsView>(shared_from_this());
    // The controls belong to this view, so their handlers hold it weakly; a strong capture would
    // make a cycle that keeps the overlay alive.
    std::weak_ptr<TermsView> weak = self;

    auto panel = std::make_shared<ui::View>(ui::Rect((bounds.width() - kPanelWidth) / 2,
                                                     (bounds.height() - kPanelHeight) / 2,
                                                     kPanelWidth, kPanelHeight));
    panel->setBackgroundColor(gfx::Color::white());
    panel->layer().setCornerRadius(10);
    panel->setClipsToBounds(true);
    addSubview(panel);

    auto title = std::make_shared<ui::Label>(ui::Rect(kInsetX, 20, kContentWidth, 22));
    title->setFont(gfx::Font::boldSystemFont(18));
    // The font has to be set before this, since the text is measured with title->font().
    title->setText(
        titleText(CustomUtil::langStr("LOCALIZE_TERMS_TITLE"), title->font(), kContentWidth));
    title->setTextColor(CustomSetting::customColor(23));
    // A long title (German, French, Russian) takes a second line rather than losing its end;
    // the terms' text begins below it.
    CustomSetting::setLabel_withLines_alignment(*title, 0, gfx::TextAlignment::Center);
    panel->addSubview(title);
    titleLabel_ = title;

    agreeButton_ = std::make_shared<ui::Button>(ui::Rect(kInsetX, 365, kContentWidth, 35));
    const gfx::Color agree = CustomSetting::customColor(14);
    agreeButton_->setBackgroundImage(CustomSetting::imageWithColor(agree));
    agreeButton_->setBackgroundImage(
        CustomSetting::imageWithColor(
            CustomUtil::getColorBetween_andColor_adjust(agree, gfx::Color::white(), 0.5)),
        ui::ControlState::Highlighted);
    agreeButton_->layer().setCornerRadius(5);
    agreeButton_->setClipsToBounds(true);
    agreeButton_->setTitle(CustomUtil::langStr("LOCALIZE_COMMON_AGREE"));
    agreeButton_->setTitleColor(gfx::Color::white());
    agreeButton_->titleLabel()->setFont(gfx::Font::systemFont(14));
    agreeButton_->setAccessibilityIdentifier("terms.agree");
    agreeButton_->addTarget(self, &TermsView::agreeButtonPressed, ui::ControlEvent::TouchUpInside);
    // The button starts locked. agreeButtonPressed() does not look at the box again, so this state
    // is what ties agreeing to the tick.
    agreeButton_->setEnabled(false);
    panel->addSubview(agreeButton_);

    const double agreeTop = agreeButton_->frame().y();
    // This position is provisional; the final one follows once the height is fitted to the text.
    checkBox_ = MCCheckBox::checkBoxWithFrame_imageSize_imageAlignment(
        ui::Rect(kInsetX, agreeTop - 40, kContentWidth, 30), 20, MCSelectableButton::ImageCenter);
    checkBox_->setText_alignment_font(CustomUtil::langStr("LOCALIZE_TERMS_CHECKBOX"),
                                      gfx::TextAlignment::Left, gfx::Font::systemFont(12));
    checkBox_->setTextColor(CustomSetting::customColor(23));
    checkBox_->setTintColor(CustomSetting::customColor(23));
    checkBox_->setAccessibilityIdentifier("terms.checkbox");
    checkBox_->addTarget_action_forControlEvents(
        [weak](ui::Control&, const ui::Event*) {
            if (auto strong = weak.lock()) strong->checkBoxDidChanged();
        },
        ui::ControlEvent::TouchUpInside);
    checkBox_->setHeightToFit();
    {
        // The bottom edge stays 10 above the button, so a longer text grows upward. With a height
        // of 30 the top is 365 - 10 - 30 = 325.
        auto frame = checkBox_->frame();
        checkBox_->setFrame(
            ui::Rect(frame.x(), agreeTop - 10 - frame.height(), frame.width(), frame.height()));
    }
    panel->addSubview(checkBox_);

    linkLabel_ = std::make_shared<ui::Label>(ui::Rect(kInsetX, 0, kContentWidth, 16));
    linkLabel_->setFont(gfx::Font::systemFont(12));
    linkLabel_->setText(CustomUtil::langStr("LOCALIZE_TERMS_LINK"));
    linkLabel_->setTextColor(CustomSetting::customColor(6));
    CustomSetting::setLabel_withLines_alignment(*linkLabel_, 0, gfx::TextAlignment::Left);
    {
        // The frame is read after the line setup, which may have changed its height. A 16-high
        // link over a box at 325 lands at 325 - 10 - 16 = 299.
        auto frame = linkLabel_->frame();
        linkLabel_->setFrame(ui::Rect(frame.x(), checkBox_->frame().y() - 10 - frame.height(),
                                      frame.width(), frame.height()));
    }
    linkLabel_->setUserInteractionEnabled(true);
    auto tap = std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer&) {
        if (auto strong = weak.lock()) strong->linkButtonPressed();
    });
    tap->setNumberOfTapsRequired(1);
    tap->setNumberOfTouchesRequired(1);
    linkLabel_->addGestureRecognizer(tap);
    panel->addSubview(linkLabel_);

    const auto titleFrame = title->frame();
    // With a 22-high title the text starts at 20 + 22 + 20 = 62, and with the link at 299 it ends
    // at 279, which leaves 217. The clamp below keeps the height from going negative when long
    // labels use up the room.
    const double textTop = titleFrame.y() + titleFrame.height() + 20;
    const double textBottom = linkLabel_->frame().y() - 20;
    textView_ = std::make_shared<ui::TextView>(
        ui::Rect(kInsetX, textTop, kContentWidth, std::max(0.0, textBottom - textTop)));
    textView_->setEditable(false);
    textView_->setFont(gfx::Font::systemFont(14));
    textView_->setTextColor(CustomSetting::customColor(23));
    // A file that is not found or cannot be read leaves the text view empty and does not stop the
    // build.
    std::string text;
    if (auto path =
            os::Bundle::main().resourcePath(termsFileForLanguage(CustomUtil::getLang()), "txt"))
        text = os::file::read(*path).value_or("");
    textView_->setText(text);
    panel->addSubview(textView_);
}

// Works in both directions: clearing the tick locks the button again.
void TermsView::checkBoxDidChanged() {
    if (agreeButton_ && checkBox_) agreeButton_->setEnabled(checkBox_->isSelected());
}

// The flag is written and synchronized before the fade starts, so the stored agreement does not
// depend on the animation finishing.
void TermsView::agreeButtonPressed() {
    auto& defaults = os::UserDefaults::standard();
    defaults.setBool(ShellScreens::kPrivacyTermsAgreedKey, true);
    defaults.synchronize();
    dismiss();
}

// Both blocks hold the view strongly, so it lives until the fade has ended and it has left its
// superview.
void TermsView::dismiss() {
    auto self = std::static_pointer_cast<TermsView>(shared_from_this());
    ui::View::animate(
        kDismissDuration, [self] { self->setAlpha(0); },
        [self](bool) { self->removeFromSuperview(); });
}

void TermsView::linkButtonPressed() {
    auto browser = std::make_shared<MCWebViewController>(true);
    browser->setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
    // The app's one window: its root presents over the overlay, which stays for when it closes.
    ui::Window* window = ui::Screen::main().keyWindow();
    auto root = window ? window->rootViewController() : nullptr;
    if (!root) return;
    // The page is loaded once the presentation has completed; if the browser is gone by then,
    // nothing is loaded.
    std::weak_ptr<MCWebViewController> weak = browser;
    root->presentViewController(browser, true, [weak] {
        if (auto strong = weak.lock()) strong->loadURL(termsPageURL());
    });
}
