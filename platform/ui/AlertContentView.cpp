/*
 * Builds and lays out the panel of an alert or a sheet from plain data: texts, fields and one spec
 * per button. configure() throws the old panels away and makes new ones, and layoutSubviews()
 * later gives the views their frames. specs_, buttons_ and separators_ run in parallel: the same
 * index means the same action in all three, whatever order the buttons take on screen. A tap is
 * reported with that index.
 */
#include "ui/AlertContentView.h"

#include <algorithm>

#include "ui/Screen.h"

namespace ui {

namespace {
constexpr double kAlertWidth = 270;
constexpr double kAlertButtonHeight = 44;
constexpr double kSheetButtonHeight = 57;
const Color kPanelColor = Color::white(0.97);
const Color kSeparatorColor = Color::white(0.8);
const Color kDestructive = Color::rgb255(255, 59, 48);
}  // namespace

AlertContentView::AlertContentView() : View(Screen::main().bounds()) {
    setBackgroundColor(Color(0, 0, 0, 0.4));
    setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
}

std::vector<std::string> AlertContentView::buttonTitles() const {
    std::vector<std::string> out;
    for (auto& s : specs_) out.push_back(s.title);
    return out;
}

// Labels, buttons and separators are made anew, while the text fields are the caller's own objects
// and just move into the new panel, so they outlive a rebuild.
void AlertContentView::configure(Kind kind, const std::string& title, const std::string& message,
                                 std::vector<std::shared_ptr<TextField>> fields,
                                 std::vector<ButtonSpec> specs, std::function<void(size_t)> onTap) {
    kind_ = kind;
    title_ = title;
    message_ = message;
    specs_ = std::move(specs);
    if (panel_) panel_->removeFromSuperview();
    if (cancelPanel_) cancelPanel_->removeFromSuperview();
    buttons_.clear();
    separators_.clear();
    fields_ = std::move(fields);

    panel_ = std::make_shared<View>();
    panel_->setBackgroundColor(kPanelColor);
    panel_->layer().setCornerRadius(kind == Kind::Alert ? 14 : 13);
    panel_->setClipsToBounds(true);
    addSubview(panel_);
    titleLabel_ = std::make_shared<Label>();
    titleLabel_->setText(title);
    titleLabel_->setNumberOfLines(0);
    titleLabel_->setTextAlignment(TextAlignment::Center);
    titleLabel_->setFont(kind == Kind::Alert ? Font::boldSystemFont(17)
                                             : Font::systemFont(13, gfx::FontWeight::Semibold));
    titleLabel_->setTextColor(kind == Kind::Alert ? Color::black() : Color::gray());
    // An empty text gets no frame in layoutSubviews(), so its label is hidden instead.
    titleLabel_->setHidden(title.empty());
    panel_->addSubview(titleLabel_);
    messageLabel_ = std::make_shared<Label>();
    messageLabel_->setText(message);
    messageLabel_->setNumberOfLines(0);
    messageLabel_->setTextAlignment(TextAlignment::Center);
    messageLabel_->setFont(Font::systemFont(13));
    messageLabel_->setTextColor(kind == Kind::Alert ? Color::black() : Color::gray());
    messageLabel_->setHidden(message.empty());
    panel_->addSubview(messageLabel_);
    for (auto& f : fields_) {
        f->setBorderStyle(TextBorderStyle::Line);
        f->setFont(Font::systemFont(13));
        panel_->addSubview(f);
    }

    bool sheet = kind == Kind::Sheet;
    if (sheet) {
        cancelPanel_ = std::make_shared<View>();
        cancelPanel_->setBackgroundColor(Color::white());
        cancelPanel_->layer().setCornerRadius(13);
        cancelPanel_->setClipsToBounds(true);
        addSubview(cancelPanel_);
    }
    for (size_t i = 0; i < specs_.size(); ++i) {
        const ButtonSpec& s = specs_[i];
        auto b = std::make_shared<Button>(Button::Type::Custom);
        b->setTitle(s.title);
        Color color = s.style == AlertActionStyle::Destructive ? kDestructive : tintColor();
        b->setTitleColor(color);
        b->setTitleColor(color.withAlpha(0.4), ControlState::Disabled);
        b->setTitleColor(color.withAlpha(0.6), ControlState::Highlighted);
        bool bold = s.preferred || (s.style == AlertActionStyle::Cancel);
        double size = sheet ? 20 : 17;
        b->titleLabel()->setFont(bold ? Font::systemFont(size, gfx::FontWeight::Semibold)
                                      : Font::systemFont(size));
        b->setEnabled(s.enabled);
        // The index is captured by value and is the place in specs_, not on screen: with Cancel
        // first of three alert actions, its button is drawn last yet still reports 0.
        b->addAction(
            [onTap, i](Control&, const Event*) {
                if (onTap) onTap(i);
            },
            ControlEvent::TouchUpInside);
        // Has to agree with the choice in layoutSubviews(), which sets frames in the coordinates
        // of the panel picked here. An alert's cancel button stays in panel_, even when it is laid
        // out last.
        bool apart = sheet && s.style == AlertActionStyle::Cancel;
        (apart ? cancelPanel_ : panel_)->addSubview(b);
        buttons_.push_back(b);
        // Added after its button, so it lies on top; with interaction off it takes no touches from
        // the button.
        auto sep = std::make_shared<View>();
        sep->setBackgroundColor(kSeparatorColor);
        sep->setUserInteractionEnabled(false);
        (apart ? cancelPanel_ : panel_)->addSubview(sep);
        separators_.push_back(sep);
    }
    setNeedsLayout();
}

// One running y goes down the panel in the panel's own coordinates; where it ends is the panel's
// height, and only then is the panel placed within the bounds.
void AlertContentView::layoutSubviews() {
    if (!panel_) return;
    Rect b = bounds();
    bool sheet = kind_ == Kind::Sheet;
    EdgeInsets safe = safeAreaInsets();
    // A sheet leaves 8 free on each side up to a width of 420: bounds 375 wide give 359, bounds
    // 1024 wide give 420.
    double width = sheet ? std::min(b.width() - 16, 420.0) : kAlertWidth;
    double pad = 16;
    double y = (title_.empty() && message_.empty()) ? 0 : (sheet ? 14 : 20);
    double textWidth = width - 2 * pad;
    if (!title_.empty()) {
        Size s = titleLabel_->sizeThatFits({textWidth, 1e6});
        titleLabel_->setFrame({pad, y, textWidth, s.height});
        y += s.height + 4;
    }
    if (!message_.empty()) {
        Size s = messageLabel_->sizeThatFits({textWidth, 1e6});
        messageLabel_->setFrame({pad, y, textWidth, s.height});
        y += s.height;
    }
    // In an alert, a title 21 high and a message 16 high end at 20 + 21 + 4 + 16 + 16 = 77, where
    // the fields or buttons begin.
    if (!title_.empty() || !message_.empty()) y += sheet ? 14 : 16;
    for (auto& f : fields_) {
        f->setFrame({pad, y, textWidth, 28});
        y += 28 + 8;
    }
    if (!fields_.empty()) y += 4;

    // Alerts: two actions side by side, more stacked with the cancel action last.
    // Sheets: actions stacked, the cancel action in its own panel below.
    std::vector<size_t> inPanel, apart;
    // Sorts indices, not views. An alert with Cancel, A, B gives inPanel {1, 2} and apart {0} and
    // so shows A, B, Cancel; with just two actions apart stays empty and the side-by-side branch
    // decides.
    for (size_t i = 0; i < specs_.size(); ++i) {
        if (specs_[i].style == AlertActionStyle::Cancel && (sheet || specs_.size() > 2))
            apart.push_back(i);
        else
            inPanel.push_back(i);
    }
    double bh = sheet ? kSheetButtonHeight : kAlertButtonHeight;
    if (!sheet && specs_.size() == 2) {
        double w = width / 2;
        // The cancel action goes on the left.
        bool swap = specs_[1].style == AlertActionStyle::Cancel &&
                    specs_[0].style != AlertActionStyle::Cancel;
        // k is the place on screen, i the spec. For OK, Cancel the swap puts spec 1 at x = 0 and
        // spec 0 at x = 135. The left one's separator becomes the line above both, the right one's
        // the line between them.
        for (size_t k = 0; k < 2; ++k) {
            size_t i = swap ? 1 - k : k;
            buttons_[i]->setFrame({w * static_cast<double>(k), y, w, bh});
            separators_[i]->setFrame(k == 0 ? Rect{0, y, width, 0.5} : Rect{w, y, 0.5, bh});
        }
        y += bh;
    } else {
        std::vector<size_t> order = inPanel;
        if (!sheet) order.insert(order.end(), apart.begin(), apart.end());
        for (size_t i : order) {
            separators_[i]->setFrame({0, y, width, 0.5});
            buttons_[i]->setFrame({0, y, width, bh});
            y += bh;
        }
    }
    double panelH = y;
    if (!sheet) {
        double maxH = b.height() - safe.top - safe.bottom - 20;
        panelH = std::min(panelH, maxH);
        panel_->setFrame({b.midX() - width / 2, b.midY() - panelH / 2, width, panelH});
        return;
    }
    // A sheet is stacked from the bottom up. With bounds ending at 667, no safe area and one
    // cancel action, the cancel panel takes 602 to 659, and after the gap of 8 the main panel ends
    // at 594.
    double bottom = b.maxY() - std::max(safe.bottom, 8.0);
    double cancelH = 0;
    if (!apart.empty()) {
        double cy = 0;
        for (size_t i : apart) {
            separators_[i]->setFrame({0, cy, width, 0});
            buttons_[i]->setFrame({0, cy, width, bh});
            cy += bh;
        }
        cancelH = cy;
        cancelPanel_->setFrame({b.midX() - width / 2, bottom - cancelH, width, cancelH});
        bottom -= cancelH + 8;
    }
    if (cancelPanel_) cancelPanel_->setHidden(apart.empty());
    // A sheet with only a cancel action and no texts or fields leaves y at 0, so the empty panel
    // is not shown.
    panel_->setHidden(panelH <= 0);
    panel_->setFrame({b.midX() - width / 2, bottom - panelH, width, panelH});
    // The first separator of a sheet without a title sits on the panel's edge.
    if (!inPanel.empty() && title_.empty() && message_.empty())
        separators_[inPanel.front()]->setHidden(true);
}

}  // namespace ui
