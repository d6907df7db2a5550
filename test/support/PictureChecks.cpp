#include "PictureChecks.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gfx/Text.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/Layer.h"
#include "ui/Screen.h"
#include "ui/ScrollView.h"
#include "ui/StatusBarItems.h"
#include "ui/WebView.h"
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

// What a label draws and how it lays it out: its attributed text if it has one (each range's own
// font), else its text in its font; every font at the scale it is drawn at now.
gfx::AttributedString drawnContent(const ui::Label& label) {
    const double scale = label.fontScaleForBounds();
    const gfx::AttributedString text =
        label.attributedText() ? *label.attributedText() : gfx::AttributedString(label.text());
    if (scale >= 1) return text;
    gfx::AttributedString scaled(text.string());
    for (const auto& range : text.ranges()) {
        gfx::TextAttributes attributes = range.attributes;
        if (attributes.font)
            attributes.font = attributes.font->withSize(attributes.font->pointSize() * scale);
        scaled.addAttributes(attributes, range.start, range.length);
    }
    return scaled;
}

gfx::TextLayoutOptions drawnOptions(const ui::Label& label) {
    gfx::TextLayoutOptions options;
    options.font = label.font().withSize(label.font().pointSize() * label.fontScaleForBounds());
    options.alignment = label.textAlignment();
    options.lineBreakMode = label.lineBreakMode();
    options.numberOfLines = label.numberOfLines();
    options.useParagraphStyle = label.attributedText().has_value();
    return options;
}

// Why the label's text does not show whole, or "" when it does. A line taller than the label is
// still drawn whole unless the label clips; a line too wide loses characters, and lines below
// the label's height are left out.
std::string cutText(const ui::Label& label) {
    if (label.text().empty()) return "";
    // Measured as drawn: an attributed text with its own fonts, all at the shrunk scale.
    const gfx::AttributedString content = drawnContent(label);
    gfx::TextLayoutOptions options = drawnOptions(label);
    options.numberOfLines = 0;
    const gfx::Rect b = label.bounds();
    constexpr double kSlack = 0.5;
    if (label.numberOfLines() == 1) {
        // The line as drawn in the label's width: a hair too wide and it loses its end.
        if (gfx::measureText(content, b.width(), drawnOptions(label)).truncated)
            return "its line loses its end in " + std::to_string(b.width()) + " points";
        const gfx::TextMetrics one = gfx::measureText(content, 0, options);
        if (one.size.width > b.width() + kSlack)
            return "its line is " + std::to_string(one.size.width) + " points wide in " +
                   std::to_string(b.width());
        if (label.clipsToBounds() && one.size.height > b.height() + kSlack)
            return "its line is " + std::to_string(one.size.height) + " points high in " +
                   std::to_string(b.height());
        return "";
    }
    const gfx::TextMetrics all = gfx::measureText(content, b.width(), options);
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
    const double width = std::min(
        b.width(), gfx::measureText(drawnContent(label), label.numberOfLines() == 1 ? 0 : b.width(),
                                    drawnOptions(label))
                       .size.width);
    double x = r.x();
    if (label.textAlignment() == gfx::TextAlignment::Center) x += (r.width() - width) / 2;
    if (label.textAlignment() == gfx::TextAlignment::Right) x += r.width() - width;
    // A line taller than a label that does not clip spills out above and below it.
    if (!label.clipsToBounds() && label.numberOfLines() == 1) {
        const double line =
            gfx::measureText(drawnContent(label), 0, drawnOptions(label)).size.height;
        if (line > r.height()) return {x, r.midY() - line / 2, width, line};
    }
    return {x, r.y(), width, r.height()};
}

// The label a view shows its text with: itself, or a titled button's title label.
const ui::Label* textLabel(const ui::View& view) {
    if (auto* button = dynamic_cast<const ui::Button*>(&view);
        button && !button->currentTitle().empty())
        return const_cast<ui::Button*>(button)->titleLabel().get();
    return dynamic_cast<const ui::Label*>(&view);
}

// Not wholly shown where it is, but the scroll views that hold it can rest where it shows whole
// inside the window (each inner one inside its own bounds, the outermost inside the window): a
// person scrolls to read it. `text` lies in `holder`'s coordinates; `holder` and the views that
// hold it are the ones that scroll it.
bool readByScrolling(const ui::View& holder, gfx::Rect text, const gfx::Rect& window) {
    std::vector<const ui::ScrollView*> scrolls;
    for (const ui::View* v = &holder; v; v = v->superview())
        if (const auto* scroll = dynamic_cast<const ui::ScrollView*>(v)) scrolls.push_back(scroll);
    const ui::View* from = &holder;
    bool scrolled = false;
    for (size_t i = 0; i < scrolls.size(); ++i) {
        const ui::ScrollView& scroll = *scrolls[i];
        gfx::Rect at = from->convertRect(text, &scroll);
        gfx::Rect seen = scroll.bounds();
        if (i + 1 == scrolls.size())
            seen = seen.intersection(scroll.convertRectFrom(window, nullptr));
        if (seen.isEmpty()) return false;
        // Scrolling by d moves the text by -d, within the offsets the scroll view rests at.
        const gfx::Point now = scroll.contentOffset();
        const gfx::Point least = scroll.minimumContentOffset(),
                         most = scroll.maximumContentOffset();
        const auto shift = [](double atMin, double atMax, double seenMin, double seenMax, double lo,
                              double hi) -> std::optional<double> {
            const double from = std::max(atMax - seenMax, lo), to = std::min(atMin - seenMin, hi);
            if (from > to + 0.5) return std::nullopt;
            return std::clamp(0.0, from, std::max(from, to));
        };
        const auto dx =
            shift(at.minX(), at.maxX(), seen.minX(), seen.maxX(), least.x - now.x, most.x - now.x);
        const auto dy =
            shift(at.minY(), at.maxY(), seen.minY(), seen.maxY(), least.y - now.y, most.y - now.y);
        if (!dx || !dy) return false;
        scrolled = scrolled || std::abs(*dx) > 0.5 || std::abs(*dy) > 0.5;
        text = at.offsetBy(-*dx, -*dy);
        from = &scroll;
    }
    return scrolled;
}

bool readByScrolling(const ui::View& view, const gfx::Rect& window) {
    return view.superview() &&
           readByScrolling(*view.superview(), view.convertRect(view.bounds(), view.superview()),
                           window);
}

// Hidden where it lies now by what is drawn in front (a bar along the foot of a list), but the
// list that holds it still scrolls its way: a person scrolls it out from under.
bool scrollsOutFromUnder(const ui::View& view) {
    for (const ui::View* v = view.superview(); v; v = v->superview()) {
        const auto* scroll = dynamic_cast<const ui::ScrollView*>(v);
        if (!scroll) continue;
        const gfx::Rect at = view.convertRect(view.bounds(), scroll);
        const gfx::Rect seen = scroll->bounds();
        const gfx::Point now = scroll->contentOffset();
        const gfx::Point least = scroll->minimumContentOffset(),
                         most = scroll->maximumContentOffset();
        if ((at.midY() > seen.midY() && now.y < most.y - 0.5) ||
            (at.midY() < seen.midY() && now.y > least.y + 0.5) ||
            (at.midX() > seen.midX() && now.x < most.x - 0.5) ||
            (at.midX() < seen.midX() && now.x > least.x + 0.5))
            return true;
    }
    return false;
}

// The text a view shows: a label's, or a titled button's (a button's title label is judged with
// its button).
std::string shownText(const ui::View& view) {
    if (const auto* label = dynamic_cast<const ui::Label*>(&view))
        return dynamic_cast<const ui::Button*>(label->superview()) ? std::string() : label->text();
    if (const auto* button = dynamic_cast<const ui::Button*>(&view)) return button->currentTitle();
    return "";
}

// Neither it nor what holds it is hidden or transparent, and it is in the window.
bool meantToShow(const ui::View& view) {
    if (!view.window()) return false;
    for (const ui::View* v = &view; v; v = v->superview())
        if (v->isHidden() || v->alpha() < 0.01) return false;
    return true;
}

// Where `holder` and the views that hold it let what it holds show, in the window (those of them
// that clip).
gfx::Rect clipWithin(const ui::View& holder) {
    gfx::Rect clip = holder.window() ? holder.window()->bounds() : gfx::Rect();
    for (const ui::View* v = &holder; v; v = v->superview())
        if (v->clipsToBounds()) clip = clip.intersection(v->convertRect(v->bounds(), nullptr));
    return clip;
}

// Where the views that hold `view` and clip let it show, in the window.
gfx::Rect clipOf(const ui::View& view) {
    if (!view.superview()) return view.window() ? view.window()->bounds() : gfx::Rect();
    return clipWithin(*view.superview());
}

// Inside a pane parked wholly out of sight, as a paging view keeps its neighbouring pages: not
// meant to show until the pane slides in.
bool inPanePutAway(const ui::View& view) {
    for (const ui::View* v = view.superview(); v && v->superview(); v = v->superview())
        if (v->convertRect(v->bounds(), nullptr).intersection(clipOf(*v)).isEmpty()) return true;
    return false;
}

// Laid over the whole window and drawing there: what lies behind it is not for reading.
bool coversWindow(const ui::View& view) {
    const ui::Window* window = view.window();
    if (!window || &view == window || !meantToShow(view) || backgroundAlpha(view) < 0.01)
        return false;
    const gfx::Rect frame = view.convertRect(view.bounds(), nullptr);
    const gfx::Rect all = window->bounds().insetBy(0.5, 0.5);
    return frame.minX() <= all.minX() && frame.minY() <= all.minY() && frame.maxX() >= all.maxX() &&
           frame.maxY() >= all.maxY();
}

// What the window draws in its status bar, where, in the window.
struct StatusItem {
    std::string name;
    gfx::Rect rect;
};
std::vector<StatusItem> statusItems(const ui::Tester& tester) {
    const ui::Window* window = tester.window();
    if (!window || window->statusBar().hidden || window->frame().minY() > 0) return {};
    const double height = ui::Screen::main().statusBarHeight();
    if (height <= 0) return {};
    const auto layout = ui::StatusBarItems::current().layout(window->bounds().width(), height);
    std::vector<StatusItem> items;
    for (const auto& [name, rect] :
         {std::pair{"clock", layout.time}, std::pair{"carrier", layout.carrier},
          std::pair{"signal", layout.bars}, std::pair{"network", layout.network},
          std::pair{"battery level", layout.percent}, std::pair{"battery", layout.battery}})
        if (!rect.isEmpty()) items.push_back({name, rect});
    return items;
}

// seenWhole against `front`, the views on show front-most first: a look at the screen walks every
// view, so a check of all the texts takes one look rather than two for each text.
::testing::AssertionResult seenWholeAmong(const ui::Tester& tester, const ui::View& view,
                                          const std::string& what,
                                          const std::vector<std::shared_ptr<ui::View>>& front) {
    const ui::Window* window = tester.window();
    const auto onShow = std::find_if(front.begin(), front.end(),
                                     [&view](const auto& v) { return v.get() == &view; });
    if (!window || onShow == front.end())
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
    for (auto it = front.begin(); it != onShow; ++it) {
        const auto& other = *it;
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

// A text drawn on screen, where, in the window.
struct Drawn {
    std::string text;
    gfx::Rect rect;
};

// The window draws the status bar's items over everything below them: why `name`, drawn at
// `where` in the window, lies under them.
void underStatusBar(const std::string& name, const gfx::Rect& where,
                    const std::vector<StatusItem>& statusBar, std::vector<std::string>& reasons) {
    for (const StatusItem& item : statusBar)
        if (!where.insetBy(1, 1).intersection(item.rect).isEmpty())
            reasons.push_back(name + " at " + describe(where) + " lies under the status bar's " +
                              item.name + " at " + describe(item.rect));
}

// Texts drawn over each other read as neither; a point of touching is not an overlap. Why `name`
// (the text `text`) at `where` overlaps a text drawn before it; then it is one of those drawn.
void overOtherTexts(const std::string& name, const std::string& text, const gfx::Rect& where,
                    std::vector<Drawn>& drawn, std::vector<std::string>& reasons) {
    const gfx::Rect rect = where.insetBy(1, 1);
    for (const Drawn& other : drawn)
        if (!rect.intersection(other.rect).isEmpty())
            reasons.push_back(name + " at " + describe(rect) + " is drawn over \"" + other.text +
                              "\" at " + describe(other.rect));
    drawn.push_back({text, rect});
}

// The start of a long text, to name it by.
std::string opening(const std::string& text) {
    constexpr size_t kShown = 60;
    if (text.size() <= kShown) return text;
    size_t cut = kShown;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return text.substr(0, cut) + "\u2026";
}

// The page a web view on show draws, judged a paragraph at a time as a label's text is: shown
// whole, inside the window and what holds it, not covered, not under the status bar, not over
// another text. Paragraphs a person scrolls the page to are left out.
void judgePage(const ui::WebView& web, const std::vector<std::shared_ptr<ui::View>>& shown,
               const gfx::Rect& window, const std::vector<StatusItem>& statusBar,
               std::vector<Drawn>& drawn, std::vector<std::string>& reasons) {
    const auto onShow =
        std::find_if(shown.begin(), shown.end(), [&web](const auto& v) { return v.get() == &web; });
    if (onShow == shown.end() || !web.scrollView()) return;
    const ui::ScrollView& scroll = *web.scrollView();
    const gfx::Rect clip = clipWithin(scroll).insetBy(-0.5, -0.5);
    for (const auto& paragraph : web.shownParagraphs()) {
        if (readByScrolling(scroll, paragraph.rect, window)) continue;
        const std::string name = "the page's \"" + opening(paragraph.text) + "\"";
        const gfx::Rect where = scroll.convertRect(paragraph.rect, nullptr);
        if (paragraph.cut) reasons.push_back(name + " at " + describe(where) + " is cut");
        if (where.minX() < window.minX() || where.minY() < window.minY() ||
            where.maxX() > window.maxX() || where.maxY() > window.maxY())
            reasons.push_back(name + " at " + describe(where) + " reaches out of the window");
        else if (where.minX() < clip.minX() || where.minY() < clip.minY() ||
                 where.maxX() > clip.maxX() || where.maxY() > clip.maxY())
            reasons.push_back(name + " at " + describe(where) + " is clipped by what holds it at " +
                              describe(clip));
        // Whatever is drawn in front with a background of its own, over a quarter of it or more.
        for (auto it = shown.begin(); it != onShow; ++it) {
            const ui::View& other = **it;
            if (other.isDescendantOf(&web) || web.isDescendantOf(&other) ||
                backgroundAlpha(other) < 0.5)
                continue;
            const gfx::Rect over = other.convertRect(other.bounds(), nullptr).intersection(where);
            if (!over.isEmpty() &&
                over.width() * over.height() >= 0.25 * where.width() * where.height())
                reasons.push_back(name + " is covered at " + describe(over));
        }
        underStatusBar(name, where, statusBar, reasons);
        overOtherTexts(name, opening(paragraph.text), where, drawn, reasons);
    }
}

}  // namespace

bool coloursNear(const gfx::Color& seen, const gfx::Color& expected, double tolerance) {
    return std::abs(seen.r - expected.r) < tolerance && std::abs(seen.g - expected.g) < tolerance &&
           std::abs(seen.b - expected.b) < tolerance && std::abs(seen.a - expected.a) < tolerance;
}

::testing::AssertionResult seenWhole(const ui::Tester& tester, const ui::View& view,
                                     const std::string& what) {
    return seenWholeAmong(tester, view, what, tester.allViews(true));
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
    std::vector<Drawn> drawn;
    const gfx::Rect window =
        tester.window() ? tester.window()->bounds().insetBy(-0.5, -0.5) : gfx::Rect();
    const std::vector<std::shared_ptr<ui::View>> shown = tester.allViews(true);
    const std::vector<StatusItem> statusBar = statusItems(tester);
    // Views laid over the whole window (a presented screen, an alert's backdrop) hide what lies
    // behind them: those texts are not meant to be read now.
    const ui::View* cover = nullptr;
    for (const auto& view : tester.allViews(false)) {
        if (cover && !cover->isDescendantOf(view.get())) continue;
        if (!cover && coversWindow(*view)) cover = view.get();
        if (const auto* web = dynamic_cast<const ui::WebView*>(view.get())) {
            judgePage(*web, shown, window, statusBar, drawn, reasons);
            continue;
        }
        const std::string text = shownText(*view);
        if (text.find_first_not_of(" \n\t") == std::string::npos || readByScrolling(*view, window))
            continue;
        const std::string name = "\"" + text + "\"";
        const ui::Label* label = textLabel(*view);
        const gfx::Rect where = label ? label->convertRect(drawnTextRect(*label), nullptr)
                                      : view->convertRect(view->bounds(), nullptr);
        // Shrunk to a point as it grows in or goes, or folded away inside bounds that clip: not
        // there to be read.
        const gfx::Rect box = view->convertRect(view->bounds(), nullptr);
        if ((where.width() < 1 && where.height() < 1) ||
            (view->clipsToBounds() && (box.width() < 1 || box.height() < 1)))
            continue;
        // A text meant to show that nothing shows: moved out of what clips it, or covered whole.
        if (std::find(shown.begin(), shown.end(), view) == shown.end()) {
            if (meantToShow(*view) && !inPanePutAway(*view) && !scrollsOutFromUnder(*view) &&
                view->layer().animationKeys().empty())
                reasons.push_back(name + " at " + describe(where) + " is not on show");
            continue;
        }
        if (const auto seen = seenWholeAmong(tester, *view, name, shown);
            !seen && !(std::string(seen.message()).starts_with(name + " is covered at ") &&
                       scrollsOutFromUnder(*view)))
            reasons.emplace_back(seen.message());
        // What holds it clips it: the part outside is not drawn.
        const gfx::Rect clip = clipOf(*view).insetBy(-0.5, -0.5);
        // One that slides through what clips it, as a chart's scale marks do, is read in passing.
        const bool sliding = !view->layer().animationKeys().empty();
        if (!sliding && (where.minX() < clip.minX() || where.minY() < clip.minY() ||
                         where.maxX() > clip.maxX() || where.maxY() > clip.maxY()))
            reasons.push_back(name + " at " + describe(where) + " is clipped by what holds it at " +
                              describe(clip));
        underStatusBar(name, where, statusBar, reasons);
        if (label) overOtherTexts(name, text, where, drawn, reasons);
    }
    return reasons;
}

namespace {

struct Ring {
    const ui::View* host;
    gfx::Rect rect;  // in the window, with its line
};

void collectRings(const ui::View& view, std::vector<Ring>& rings) {
    if (view.isHidden() || view.alpha() < 0.01) return;
    for (const auto& layer : view.layer().sublayers()) {
        const auto* shape = dynamic_cast<const ui::ShapeLayer*>(layer.get());
        if (!shape || shape->opacity() < 0.01 || shape->fillColor() || !shape->strokeColor() ||
            shape->path().bounds().isEmpty())
            continue;
        const double line = shape->lineWidth() / 2;
        const gfx::Rect drawn = shape->path()
                                    .bounds()
                                    .offsetBy(shape->frame().x(), shape->frame().y())
                                    .insetBy(-line, -line);
        rings.push_back({&view, view.convertRect(drawn, nullptr)});
    }
    for (const auto& child : view.subviews()) collectRings(*child, rings);
}

}  // namespace

std::vector<std::string> coveredRings(const ui::Tester& tester, const ui::View& screen) {
    std::vector<Ring> rings;
    collectRings(screen, rings);
    std::vector<std::string> reasons;
    for (const auto& view : tester.allViews(true)) {
        if (!view->isDescendantOf(&screen)) continue;
        const ui::Label* label = textLabel(*view);
        const std::string text = shownText(*view);
        const bool showsText = label && text.find_first_not_of(" \n\t") != std::string::npos;
        if (!showsText && backgroundAlpha(*view) < 0.01) continue;
        const gfx::Rect where = showsText ? label->convertRect(drawnTextRect(*label), nullptr)
                                          : view->convertRect(view->bounds(), nullptr);
        const std::string name = showsText ? "\"" + text + "\"" : "a bubble";
        for (const Ring& ring : rings) {
            // The view the ring is drawn on and what holds it are its background.
            if (ring.host->isDescendantOf(view.get())) continue;
            if (where.insetBy(1, 1).intersects(ring.rect))
                reasons.push_back(name + " at " + describe(where) + " lies over a ring at " +
                                  describe(ring.rect));
        }
    }
    return reasons;
}

}  // namespace kvtest
