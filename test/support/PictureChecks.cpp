#include "PictureChecks.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <typeinfo>

#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

namespace kvtest {

namespace {

constexpr double kSlack = 1.0;  // points: rounding of frames and text measures

bool holds(const gfx::Rect& outer, const gfx::Rect& inner) {
    return inner.minX() >= outer.minX() - kSlack && inner.minY() >= outer.minY() - kSlack &&
           inner.maxX() <= outer.maxX() + kSlack && inner.maxY() <= outer.maxY() + kSlack;
}

// What a view in front hides, in its own coordinates: a filled background or a picture all of
// its bounds, a label without a background only where its text is drawn; nothing otherwise.
std::optional<gfx::Rect> hides(const ui::View& view) {
    if (const auto colour = view.backgroundColor(); colour && colour->a > 0.01)
        return view.bounds();
    if (const auto* label = dynamic_cast<const ui::Label*>(&view))
        return label->text().empty() ? std::nullopt
                                     : std::optional(label->textRectForBounds(label->bounds()));
    if (!view.displayedText().empty()) return view.bounds();
    if (const auto* image = dynamic_cast<const ui::ImageView*>(&view))
        if (image->image().size().width > 0) return view.bounds();
    return std::nullopt;
}

// Why the label's text is not shown whole in its bounds; empty when it is. A label draws at least
// one line, whatever its height; a longer text must wrap into the lines its height holds.
std::string cutText(const ui::Label& label) {
    const std::string text = label.text();
    if (text.empty()) return {};
    const gfx::Rect bounds = label.bounds();
    ui::Label probe;
    probe.setFont(label.font());
    probe.setText(text);
    const double scale = label.fontScaleForBounds();
    const gfx::Size line = probe.sizeThatFits({0, 0});
    const auto cut = [&](const gfx::Size& need) {
        return "the text \"" + text + "\" needs " + gfx::toString(need) + " at scale " +
               std::to_string(scale) + " in " + gfx::toString(bounds);
    };
    if (line.width * scale <= bounds.width() + kSlack) return {};
    if (label.numberOfLines() == 1) return cut(line);
    if (label.adjustsFontSizeToFitWidth() && scale > label.minimumScaleFactor() + 1e-6)
        return {};  // shrunk until it fits
    probe.setNumberOfLines(0);
    probe.setLineBreakMode(gfx::LineBreakMode::WordWrap);
    const gfx::Size wrapped = probe.sizeThatFits({bounds.width(), 0});
    const double lineHeight = std::max(line.height, 1.0);
    const auto needed = static_cast<int>(std::lround(wrapped.height / lineHeight));
    int shown = std::max(1, static_cast<int>(std::floor((bounds.height() + kSlack) / lineHeight)));
    if (label.numberOfLines() > 0) shown = std::min(shown, label.numberOfLines());
    return needed <= shown ? std::string() : cut(wrapped);
}

}  // namespace

std::string unseenReason(const ui::Tester& tester, const ui::View& view) {
    ui::Window* window = tester.window();
    if (!window) return "there is no window";
    if (!tester.isVisible(view)) return "hidden, transparent or off screen";
    const gfx::Rect frame = view.convertRect(view.bounds(), window);
    if (!holds(window->bounds(), frame))
        return "reaches outside the window: " + gfx::toString(frame);
    for (const ui::View* up = view.superview(); up && up != window; up = up->superview()) {
        if (!up->clipsToBounds()) continue;
        if (!holds(up->convertRect(up->bounds(), window), frame))
            return "cut by an enclosing view: " + gfx::toString(frame);
    }
    // The views in front of it come first in the Tester's list.
    for (const auto& other : tester.allViews(true)) {
        if (other.get() == &view) break;
        if (view.isDescendantOf(other.get()) || other->isDescendantOf(&view)) continue;
        const auto hidden = hides(*other);
        if (!hidden) continue;
        const gfx::Rect over = other->convertRect(*hidden, window).intersection(frame);
        if (over.width() <= 1 || over.height() <= 1) continue;
        const ui::View& front = *other;
        return "covered by a " + std::string(typeid(front).name()) + " \"" + front.displayedText() +
               "\" in front at " + gfx::toString(over);
    }
    if (const auto* label = dynamic_cast<const ui::Label*>(&view)) return cutText(*label);
    if (const auto* button = dynamic_cast<const ui::Button*>(&view)) {
        auto& title = const_cast<ui::Button*>(button)->titleLabel();
        if (title && !title->isHidden()) return cutText(*title);
    }
    return {};
}

std::string unseenTextReason(const ui::Tester& tester, const std::string& text) {
    const auto view = tester.findByText(text);
    if (!view) return "nothing on screen shows \"" + text + "\"";
    const std::string why = unseenReason(tester, *view);
    return why.empty() ? why : "\"" + text + "\": " + why;
}

}  // namespace kvtest
