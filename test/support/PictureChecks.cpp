#include "PictureChecks.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "gfx/Text.h"
#include "ui/Button.h"
#include "ui/Label.h"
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

}  // namespace

::testing::AssertionResult seenWhole(const ui::Tester& tester, const ui::View& view,
                                     const std::string& what) {
    const ui::Window* window = tester.window();
    if (!window || !tester.isVisible(view))
        return ::testing::AssertionFailure() << what << " is not on screen";
    const gfx::Rect frame = view.convertRect(view.bounds(), nullptr);
    const gfx::Rect inside = window->bounds().insetBy(-0.5, -0.5);
    if (frame.minX() < inside.minX() || frame.minY() < inside.minY() ||
        frame.maxX() > inside.maxX() || frame.maxY() > inside.maxY())
        return ::testing::AssertionFailure()
               << what << " at " << describe(frame) << " reaches out of the window "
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
    const ui::Label* label = dynamic_cast<const ui::Label*>(&view);
    std::shared_ptr<ui::Label> title;
    if (auto* button = dynamic_cast<const ui::Button*>(&view);
        button && !button->currentTitle().empty())
        title = const_cast<ui::Button*>(button)->titleLabel();
    if (title) label = title.get();
    if (label) {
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

}  // namespace kvtest
