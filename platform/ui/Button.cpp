/*
 * Resolves a button's per-state titles, colours and images and shows them through a label and an
 * image view made on first need. Setters change a map keyed by state bits, then applyState pushes
 * the values for the current state into those subviews and asks for layout. layoutSubviews derives
 * both frames from one content rectangle, so image and title are placed as a single block. The
 * background has no subview: draw paints it straight into the context. Lookups try the exact state
 * first and then Normal, so a combined state does not fall back to one of its parts.
 */
#include "ui/Button.h"

#include <algorithm>
#include <cmath>

#include "gfx/Context.h"

namespace ui {

namespace {
// A darker copy of an image for its highlighted look.
Image darkened(const Image& img) {
    // An empty image has no pixels to darken and goes back as it came.
    if (!img) return img;
    gfx::Context ctx(img.size(), img.scale());
    Rect r{{0, 0}, img.size()};
    // AlwaysOriginal makes the copy start from the image's own pixels; the caller's rendering mode
    // is put back on the result.
    ctx.drawImage(img.withRenderingMode(gfx::RenderingMode::AlwaysOriginal), r);
    // SourceAtop paints only where the image already has coverage, so transparent areas stay clear
    // instead of becoming a grey box. At 0.3 alpha a channel of 1.0 ends at 0.7.
    ctx.setBlendMode(gfx::BlendMode::SourceAtop);
    ctx.setFillColor(Color::black().withAlpha(0.3));
    ctx.fillRect(r);
    return ctx.makeImage().withRenderingMode(img.renderingMode());
}
}  // namespace

Button::Button(Type type) : type_(type) {}

Button::Button(const Rect& frame, Type type) : Button(type) {
    setFrame(frame);
}

// The member is assigned before applyState runs, because applyState skips a missing label. That
// call gives the new label any title and colour stored earlier.
const std::shared_ptr<Label>& Button::titleLabel() {
    if (!titleLabel_) {
        titleLabel_ = std::make_shared<Label>();
        titleLabel_->setFont(Font::systemFont(15));
        titleLabel_->setLineBreakMode(LineBreakMode::TruncateMiddle);
        addSubview(titleLabel_);
        applyState();
    }
    return titleLabel_;
}

const std::shared_ptr<ImageView>& Button::imageView() {
    if (!imageView_) {
        imageView_ = std::make_shared<ImageView>();
        imageView_->setContentMode(ContentMode::ScaleAspectFit);
        // The image goes beneath an existing title, so creating the two in the other order does
        // not cover the text.
        if (titleLabel_)
            insertSubviewBelow(imageView_, titleLabel_.get());
        else
            addSubview(imageView_);
        applyState();
    }
    return imageView_;
}

// No value erases the entry, so the state falls back to Normal's title. An empty string is stored
// instead and hides the title for that state.
void Button::setTitle(std::optional<std::string> t, uint32_t state) {
    if (t)
        titles_[state] = std::move(*t);
    else
        titles_.erase(state);
    titleLabel();
    applyState();
}

// Reads the exact entry without the fallback to Normal, so callers can tell an unset state from an
// inherited one; currentTitle gives the resolved text.
std::optional<std::string> Button::title(uint32_t state) const {
    auto it = titles_.find(state);
    return it == titles_.end() ? std::nullopt : std::optional<std::string>(it->second);
}

// Attributed titles win over plain ones even through the fallback: with one set for Normal and a
// plain title for Highlighted, the highlighted button still shows the attributed one.
void Button::setAttributedTitle(std::optional<gfx::AttributedString> t, uint32_t state) {
    if (t)
        attributedTitles_[state] = std::move(*t);
    else
        attributedTitles_.erase(state);
    titleLabel();
    applyState();
}

std::optional<gfx::AttributedString> Button::attributedTitle(uint32_t state) const {
    auto it = attributedTitles_.find(state);
    return it == attributedTitles_.end() ? std::nullopt
                                         : std::optional<gfx::AttributedString>(it->second);
}

// Creates no label. A colour set before any title waits in the map until titleLabel makes the
// label and applies it.
void Button::setTitleColor(std::optional<Color> c, uint32_t state) {
    if (c)
        titleColors_[state] = *c;
    else
        titleColors_.erase(state);
    applyState();
}

std::optional<Color> Button::titleColor(uint32_t state) const {
    auto it = titleColors_.find(state);
    return it == titleColors_.end() ? std::nullopt : std::optional<Color>(it->second);
}

// An empty image removes the state's entry. The image view is created even then, and applyState
// hides it when nothing resolves.
void Button::setImage(Image img, uint32_t state) {
    if (img)
        images_[state] = std::move(img);
    else
        images_.erase(state);
    imageView();
    applyState();
}

Image Button::image(uint32_t state) const {
    auto it = images_.find(state);
    return it == images_.end() ? Image() : it->second;
}

void Button::setBackgroundImage(Image img, uint32_t state) {
    if (img)
        backgrounds_[state] = std::move(img);
    else
        backgrounds_.erase(state);
    setNeedsLayout();
}

Image Button::backgroundImage(uint32_t state) const {
    auto it = backgrounds_.find(state);
    return it == backgrounds_.end() ? Image() : it->second;
}

// Keeps the same precedence as applyState, so the reported text matches what the label was given.
std::string Button::currentTitle() const {
    if (auto a = lookup(attributedTitles_, state())) return a->string();
    return lookup(titles_, state()).value_or("");
}

Color Button::currentTitleColor() const {
    uint32_t s = state();
    if (auto c = lookup(titleColors_, s)) {
        // Only a colour inherited from Normal is dimmed, for example alpha 1 to 0.2. One set for
        // exactly this state is used unchanged.
        if (type_ == Type::System && (s & ControlState::Highlighted) && !titleColor(s))
            return c->withAlpha(c->a * 0.2);
        return *c;
    }
    // Reached only when neither this state nor Normal has a colour. Disabled is tested first, so
    // it wins over the highlighted tint.
    if (type_ == Type::System) {
        if (s & ControlState::Disabled) return Color::white(0.5, 0.6);
        Color t = tintColor();
        return (s & ControlState::Highlighted) ? t.withAlpha(t.a * 0.2) : t;
    }
    return Color::white();
}

Image Button::currentImage() const {
    uint32_t s = state();
    // Noted before the fallback, since the looked-up image no longer tells where it came from. The
    // key is the whole state: with Highlighted and Selected both on, an image stored for
    // Highlighted alone does not count as its own.
    bool own = images_.count(s) > 0;
    Image img = lookup(images_, s).value_or(Image());
    if (!img) return img;
    // A system button draws its images in the tint colour unless they ask to keep their own.
    if (type_ == Type::System && img.renderingMode() == gfx::RenderingMode::Automatic)
        img = img.withRenderingMode(gfx::RenderingMode::AlwaysTemplate);
    // An image supplied for this exact state is taken as the finished look; only an inherited one
    // is darkened.
    if (!own && (s & ControlState::Highlighted) && adjustsHighlighted_ && type_ == Type::Custom)
        return darkened(img);
    return img;
}

Image Button::currentBackgroundImage() const {
    uint32_t s = state();
    // A background set for this exact state returns here and so skips the darkening below.
    if (auto it = backgrounds_.find(s); it != backgrounds_.end()) return it->second;
    Image img = lookup(backgrounds_, s).value_or(Image());
    if (img && (s & ControlState::Highlighted) && adjustsHighlighted_ && type_ == Type::Custom)
        return darkened(img);
    return img;
}

void Button::setContentEdgeInsets(const EdgeInsets& e) {
    contentInsets_ = e;
    setNeedsLayout();
}
void Button::setTitleEdgeInsets(const EdgeInsets& e) {
    titleInsets_ = e;
    setNeedsLayout();
}
void Button::setImageEdgeInsets(const EdgeInsets& e) {
    imageInsets_ = e;
    setNeedsLayout();
}

void Button::stateDidChange() {
    applyState();
    Control::stateDidChange();
}

// Tests the members rather than calling titleLabel() or imageView(), so a button that never had a
// title or image does not gain an empty subview on a state change.
void Button::applyState() {
    if (titleLabel_) {
        if (auto a = lookup(attributedTitles_, state()))
            titleLabel_->setAttributedText(*a);
        else
            titleLabel_->setText(lookup(titles_, state()).value_or(""));
        titleLabel_->setTextColor(currentTitleColor());
        titleLabel_->setHidden(titleLabel_->text().empty());
    }
    if (imageView_) {
        Image img = currentImage();
        imageView_->setImage(img);
        imageView_->setHidden(!img);
        imageView_->setTintColor(tintColor());
        // Unlike the highlight darkening, this dimming also applies to an image set specifically
        // for the disabled state.
        imageView_->setAlpha(
            (state() & ControlState::Disabled) && adjustsDisabled_ && type_ == Type::Custom ? 0.5
                                                                                            : 1);
    }
    setNeedsLayout();
}

// A maxWidth of 0 means no limit, which is how sizeThatFits asks for the natural width. A hidden,
// empty title takes no space.
Size Button::titleSize(double maxWidth) const {
    if (!titleLabel_ || titleLabel_->text().empty()) return {0, 0};
    Size s = titleLabel_->sizeThatFits({maxWidth, 0});
    if (maxWidth > 0) s.width = std::min(s.width, maxWidth);
    return s;
}

Rect Button::contentRectForBounds(const Rect& b) const {
    return b.inset(contentInsets_);
}

namespace {
// Places `size` in `content` by the control's alignment, starting at `x` horizontally.
double alignY(ContentVerticalAlignment v, const Rect& content, double h) {
    switch (v) {
        case ContentVerticalAlignment::Top:
            return content.minY();
        case ContentVerticalAlignment::Bottom:
            return content.maxY() - h;
        default:
            // Fill also lands here; the callers then replace y and height with the content's. For
            // content from 0 to 40 and a height of 20, the centred y is 20 - 10 = 10.
            return content.midY() - h / 2;
    }
}
}  // namespace

namespace {
// An image larger than the room its insets leave is shown smaller, keeping its proportions.
Size fittedImageSize(Size image, const Rect& room) {
    // Guards the divisions below against a zero dimension.
    if (image.width <= 0 || image.height <= 0) return image;
    double w = std::max(0.0, room.width()), h = std::max(0.0, room.height());
    // The cap of 1 prevents enlarging. A 100 by 50 image in a 50 by 40 room gives min(1, 0.5, 0.8)
    // = 0.5, so 50 by 25.
    double f = std::min({1.0, w / image.width, h / image.height});
    return {image.width * f, image.height * f};
}
}  // namespace

// With content 100 wide, an image of 30 and a left inset of -30, the room is 100 - 30 + 30 = 100.
double Button::titleRoom(const Rect& content, double imageWidth) const {
    // The title's insets widen (negative) or narrow its room beside the image: a title moved
    // under its image by the image's width has the button's whole width.
    return std::max(0.0, content.width() - imageWidth - titleInsets_.left - titleInsets_.right);
}

Rect Button::imageRectForContentRect(const Rect& content) const {
    Image img = currentImage();
    if (!img) return {content.x(), content.midY(), 0, 0};
    Size is = fittedImageSize(img.size(), content.inset(imageInsets_));
    Size ts = titleSize(std::max(0.0, content.width() - is.width));
    double total = is.width + ts.width;
    double x;
    switch (contentHorizontalAlignment()) {
        case ContentHorizontalAlignment::Left:
            x = content.minX();
            break;
        case ContentHorizontalAlignment::Right:
            x = content.maxX() - total;
            break;
        default:
            // Centres image and title as one block. In content from 0 to 200 with an image of 20
            // and a title of 60, the image starts at 100 - 40 = 60 and the title at 80.
            x = content.midX() - total / 2;
            break;
    }
    Rect r{x, alignY(contentVerticalAlignment(), content, is.height), is.width, is.height};
    // The image is stretched across only when no title shares the row.
    if (contentHorizontalAlignment() == ContentHorizontalAlignment::Fill && ts.width == 0)
        r = {content.x(), r.y(), content.width(), r.height()};
    if (contentVerticalAlignment() == ContentVerticalAlignment::Fill)
        r = {r.x(), content.y(), r.width(), content.height()};
    // Insets move the image by half their difference, as they shrink the box it is centred in.
    return r.offsetBy((imageInsets_.left - imageInsets_.right) / 2,
                      (imageInsets_.top - imageInsets_.bottom) / 2);
}

Rect Button::titleRectForContentRect(const Rect& content) const {
    Image img = currentImage();
    // Must use the same fitting as imageRectForContentRect, or the title would not start where the
    // image ends.
    Size is = img ? fittedImageSize(img.size(), content.inset(imageInsets_)) : Size{0, 0};
    Size ts = titleSize(titleRoom(content, is.width));
    double total = is.width + ts.width;
    double x;
    switch (contentHorizontalAlignment()) {
        case ContentHorizontalAlignment::Left:
            x = content.minX() + is.width;
            break;
        case ContentHorizontalAlignment::Right:
            x = content.maxX() - ts.width;
            break;
        default:
            x = content.midX() - total / 2 + is.width;
            break;
    }
    Rect r{x, alignY(contentVerticalAlignment(), content, ts.height), ts.width, ts.height};
    // Fill gives the title all the width right of the image, whatever its text measures.
    if (contentHorizontalAlignment() == ContentHorizontalAlignment::Fill)
        r = {content.x() + is.width, r.y(), content.width() - is.width, r.height()};
    if (contentVerticalAlignment() == ContentVerticalAlignment::Fill)
        r = {r.x(), content.y(), r.width(), content.height()};
    // Insets of left 8 and right -8 move the title by 8 and leave its room unchanged, as their sum
    // is 0.
    return r.offsetBy((titleInsets_.left - titleInsets_.right) / 2,
                      (titleInsets_.top - titleInsets_.bottom) / 2);
}

void Button::layoutSubviews() {
    Rect content = contentRectForBounds(bounds());
    if (imageView_) imageView_->setFrame(imageRectForContentRect(content));
    if (titleLabel_) {
        // Alignment shows when the label is wider than its text, as under Fill, where the text is
        // centred.
        titleLabel_->setTextAlignment(
            contentHorizontalAlignment() == ContentHorizontalAlignment::Left ? TextAlignment::Left
            : contentHorizontalAlignment() == ContentHorizontalAlignment::Right
                ? TextAlignment::Right
                : TextAlignment::Center);
        titleLabel_->setFrame(titleRectForContentRect(content));
    }
}

// Ignores the proposed size and measures the image unscaled and the title unlimited. Only content
// insets add to the result; title and image insets merely shift things. Rounding up keeps a
// fractional text width from being cut.
Size Button::sizeThatFits(Size) const {
    Image img = currentImage();
    Size is = img ? img.size() : Size{0, 0};
    Size ts = titleSize(0);
    double w = is.width + ts.width + contentInsets_.left + contentInsets_.right;
    double h = std::max(is.height, ts.height) + contentInsets_.top + contentInsets_.bottom;
    if (is.width == 0 && ts.width == 0) return {30, 34};  // an empty button keeps a tappable size
    return {std::ceil(w), std::ceil(h)};
}

Size Button::intrinsicContentSize() const {
    return sizeThatFits({0, 0});
}

// The background covers the full bounds, not the inset content. A template image serves as a mask
// filled with the tint.
void Button::draw(gfx::Context& ctx) {
    Image bg = currentBackgroundImage();
    if (!bg) return;
    if (bg.isTemplate())
        ctx.drawImageMask(bg, bounds(), tintColor());
    else
        ctx.drawImage(bg, bounds());
}

}  // namespace ui
