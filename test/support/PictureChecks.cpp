#include "PictureChecks.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "gfx/Text.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/ScrollView.h"
#include "ui/Window.h"

namespace kvtest {

namespace {

std::string describe(const gfx::Rect& r) {
    return "(" + std::to_string(r.x()) + ", " + std::to_string(r.y()) + ", " +
           std::to_string(r.width()) + " x " + std::to_string(r.height()) + ")";
}

// How much of a view's own background shows, through its ancestors' transparency.
double backgroundAlpha(const ui::View& view) {
    const auto background = view.backgroundColor();
    if (!background) return 0;
    double alpha = background->a;
    for (const ui::View* v = &view; v; v = v->superview()) alpha *= v->alpha();
    return alpha;
}

// Why the label's text does not show whole, or "" when it does. A line taller than the label is
// still drawn whole unless the label clips; a line too wide loses characters, and lines below
// the label's height are left out.
std::string cutText(const ui::Label& label) {
    if (label.text().empty()) return "";
    const double scale = label.fontScaleForBounds();
    gfx::TextLayoutOptions options;
    options.font = label.font().withSize(label.font().pointSize() * scale);
    options.numberOfLines = 0;
    const gfx::Rect b = label.bounds();
    constexpr double kSlack = 0.5;
    if (label.numberOfLines() == 1) {
        const gfx::TextMetrics one = gfx::measureText(label.text(), 0, options);
        if (one.size.width > b.width() + kSlack)
            return "its line is " + std::to_string(one.size.width) + " points wide in " +
                   std::to_string(b.width());
        if (label.clipsToBounds() && one.size.height > b.height() + kSlack)
            return "its line is " + std::to_string(one.size.height) + " points high in " +
                   std::to_string(b.height());
        return "";
    }
    const gfx::TextMetrics all = gfx::measureText(label.text(), b.width(), options);
    const double line = all.lineCount > 0 ? all.size.height / all.lineCount : all.size.height;
    int room = line > 0 ? std::max(1, static_cast<int>(std::floor(b.height() / line + 1e-6))) : 1;
    if (label.numberOfLines() > 0) room = std::min(room, label.numberOfLines());
    if (all.lineCount > room)
        return "it needs " + std::to_string(all.lineCount) + " lines, " + std::to_string(room) +
               " shown";
    return "";
}

// Where a label's text is drawn, in the label's own coordinates: its lines' width placed as the
// alignment places them, at most the label's bounds.
gfx::Rect drawnTextRect(const ui::Label& label) {
    const gfx::Rect b = label.bounds();
    if (label.text().empty()) return b;
    const gfx::Rect r = label.textRectForBounds(b);
    gfx::TextLayoutOptions options;
    options.font = label.font().withSize(label.font().pointSize() * label.fontScaleForBounds());
    options.numberOfLines = label.numberOfLines();
    const double width =
        std::min(b.width(),
                 gfx::measureText(label.text(), label.numberOfLines() == 1 ? 0 : b.width(), options)
                     .size.width);
    double x = r.x();
    if (label.textAlignment() == gfx::TextAlignment::Center) x += (r.width() - width) / 2;
    if (label.textAlignment() == gfx::TextAlignment::Right) x += r.width() - width;
    return {x, r.y(), width, r.height()};
}

// The label a view shows its text with: itself, or a titled button's title label.
const ui::Label* textLabel(const ui::View& view) {
    if (auto* button = dynamic_cast<const ui::Button*>(&view);
        button && !button->currentTitle().empty())
        return const_cast<ui::Button*>(button)->titleLabel().get();
    return dynamic_cast<const ui::Label*>(&view);
}

// Partly scrolled out of a scroll view that holds it: a person scrolls to read it.
bool partlyScrolledOut(const ui::View& view) {
    const gfx::Rect frame = view.convertRect(view.bounds(), nullptr);
    for (const ui::View* v = view.superview(); v; v = v->superview())
        if (dynamic_cast<const ui::ScrollView*>(v)) {
            const gfx::Rect shown = v->convertRect(v->bounds(), nullptr).insetBy(-0.5, -0.5);
            if (frame.minY() < shown.minY() || frame.maxY() > shown.maxY() ||
                frame.minX() < shown.minX() || frame.maxX() > shown.maxX())
                return true;
        }
    return false;
}

}  // namespace

::testing::AssertionResult seenWhole(const ui::Tester& tester, const ui::View& view,
                                     const std::string& what) {
    const ui::Window* window = tester.window();
    if (!window || !tester.isVisible(view))
        return ::testing::AssertionFailure() << what << " is not on screen";
    const gfx::Rect frame = view.convertRect(view.bounds(), nullptr);
    // A label's text must lie inside the window where it is drawn; its frame may reach further.
    // A button is pressed anywhere on it: all of it must be inside.
    const auto* shown = dynamic_cast<const ui::Label*>(&view);
    const gfx::Rect drawn = shown ? shown->convertRect(drawnTextRect(*shown), nullptr) : frame;
    const gfx::Rect inside = window->bounds().insetBy(-0.5, -0.5);
    if (drawn.minX() < inside.minX() || drawn.minY() < inside.minY() ||
        drawn.maxX() > inside.maxX() || drawn.maxY() > inside.maxY())
        return ::testing::AssertionFailure()
               << what << " at " << describe(drawn) << " reaches out of the window "
               << describe(window->bounds());
    // Whatever is drawn in front with a background of its own, over a quarter of it or more.
    const std::vector<std::shared_ptr<ui::View>> front = tester.allViews(true);
    for (const auto& other : front) {
        if (other.get() == &view) break;
        if (view.isDescendantOf(other.get()) || other->isDescendantOf(&view)) continue;
        if (backgroundAlpha(*other) < 0.5) continue;
        const gfx::Rect over = other->convertRect(other->bounds(), nullptr).intersection(frame);
        if (!over.isEmpty() &&
            over.width() * over.height() >= 0.25 * frame.width() * frame.height())
            return ::testing::AssertionFailure() << what << " is covered at " << describe(over);
    }
    if (const ui::Label* label = textLabel(view)) {
        if (const std::string cut = cutText(*label); !cut.empty())
            return ::testing::AssertionFailure()
                   << what << "'s text \"" << label->text() << "\" is cut: " << cut;
    }
    return ::testing::AssertionSuccess();
}

std::string unseenReason(const ui::Tester& tester, const ui::View& view) {
    const ::testing::AssertionResult seen = seenWhole(tester, view, "the view");
    return seen ? std::string() : std::string(seen.message());
}

std::string unseenTextReason(const ui::Tester& tester, const std::string& text) {
    const auto view = tester.findByText(text);
    if (!view) return "nothing on screen shows \"" + text + "\"";
    const std::string why = unseenReason(tester, *view);
    return why.empty() ? why : "\"" + text + "\": " + why;
}

std::vector<std::string> unseenTexts(const ui::Tester& tester) {
    std::vector<std::string> reasons;
    struct Drawn {
        std::string text;
        gfx::Rect rect;
    };
    std::vector<Drawn> drawn;
    for (const auto& view : tester.allViews(true)) {
        std::string text;
        if (const auto* label = dynamic_cast<const ui::Label*>(view.get())) {
            // A button's title is judged with its button.
            if (dynamic_cast<const ui::Button*>(label->superview())) continue;
            text = label->text();
        } else if (const auto* button = dynamic_cast<const ui::Button*>(view.get())) {
            text = button->currentTitle();
        }
        if (text.empty() || partlyScrolledOut(*view)) continue;
        if (const auto seen = seenWhole(tester, *view, "\"" + text + "\""); !seen)
            reasons.emplace_back(seen.message());
        const ui::Label* label = textLabel(*view);
        if (!label) continue;
        // Texts drawn over each other read as neither; a point of touching is not an overlap.
        const gfx::Rect rect = label->convertRect(drawnTextRect(*label), nullptr).insetBy(1, 1);
        for (const Drawn& other : drawn)
            if (!rect.intersection(other.rect).isEmpty())
                reasons.push_back("\"" + text + "\" at " + describe(rect) + " is drawn over \"" +
                                  other.text + "\" at " + describe(other.rect));
        drawn.push_back({text, rect});
    }
    return reasons;
}

}  // namespace kvtest
