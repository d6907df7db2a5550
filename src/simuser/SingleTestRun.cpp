// A test opened as a person opens it from the check tab's list of tests: they bring the list
// forward, scroll to the tile that names the test, tap it and do what its screen asks until it
// closes.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "SimulatedUser.h"
#include "os/Clock.h"
#include "os/Format.h"
#include "tester/Tester.h"
#include "ui/Control.h"
#include "ui/ScrollView.h"

namespace simuser {

namespace {

// How often the user looks at the screen while a test runs.
constexpr double kSingleTestLookInterval = 0.25;
// A tapped tile's screen slides in within a moment; one that has not after this never will.
constexpr double kSingleTestOpenSeconds = 3;
// Enough swipes to reach the end of the longest list.
constexpr int kSingleTestMaxSwipes = 24;

// The list of tiles: the largest visible scroller that scrolls up and down.
std::shared_ptr<ui::ScrollView> singleTestList(const ui::Tester& tester) {
    std::shared_ptr<ui::ScrollView> best;
    double bestArea = 0;
    for (const auto& scroller : tester.findAll<ui::ScrollView>()) {
        const auto bounds = scroller->bounds();
        if (scroller->contentSize().height <= bounds.height() + 1) continue;
        const double area = bounds.width() * bounds.height();
        if (area > bestArea) {
            best = scroller;
            bestArea = area;
        }
    }
    return best;
}

}  // namespace

bool SimulatedUser::inFront(const ui::View& view) const {
    auto* window = tester_.window();
    if (!window || !tester_.isVisible(view)) return false;
    const ui::Point centre = view.convertRect(view.bounds(), window).center();
    const auto hit = window->hitTest(centre, nullptr);
    // A tile's label passes its touches to the tile.
    return hit &&
           (hit.get() == &view || hit.get() == view.superview() || hit->isDescendantOf(&view));
}

bool SimulatedUser::scrollElsewhere(const ui::View& view) {
    auto* window = tester_.window();
    if (!window) return false;
    const ui::ScrollView* list = nullptr;
    for (const ui::View* v = view.superview(); v && !list; v = v->superview())
        if (auto scroller = dynamic_cast<const ui::ScrollView*>(v);
            scroller && scroller->contentSize().height > scroller->bounds().height() + 1)
            list = scroller;
    if (!list) return false;
    const ui::Rect area = list->convertRect(list->bounds(), window);
    // The spot is where the person tapped in vain: the whole tile a caption belongs to.
    const ui::Rect spot = unfelt_ ? unfelt_->frame : view.convertRect(view.bounds(), window);
    const double before = view.convertRect(view.bounds(), window).midY();
    // Towards the list's middle first, by a third of the list; the other way when the list ends
    // there. The finger goes down and moves clear of the spot that did not feel, above it or
    // below it, where the list has room; else as far from it as the list allows.
    const bool upFirst = before > area.midY();
    const double reach = area.height() / 3;
    constexpr double kGap = 8, kEdge = 4;
    std::vector<std::pair<bool, double>> fingers;  // up, and where the finger comes down
    for (const bool up : {upFirst, !upFirst}) {
        const size_t ways = fingers.size();
        if (const double low = spot.minY() - kGap; low - reach >= area.minY() + kEdge)
            fingers.emplace_back(up, up ? low : low - reach);
        if (const double high = spot.maxY() + kGap; high + reach <= area.maxY() - kEdge)
            fingers.emplace_back(up, up ? high + reach : high);
        if (fingers.size() == ways) {
            const double starts[] = {up ? 0.45 : 0.1, up ? 0.9 : 0.55};
            double fingerY = area.y() + starts[0] * area.height();
            if (const double other = area.y() + starts[1] * area.height();
                std::abs(other - before) > std::abs(fingerY - before))
                fingerY = other;
            fingers.emplace_back(up, fingerY);
        }
    }
    const double x = area.center().x;
    return trySpots(
               fingers.size(),
               [&](size_t at) {
                   const auto [up, fingerY] = fingers[at];
                   const std::string under = captionAt({x, fingerY});
                   const bool felt =
                       tester_.drag({x, fingerY}, {x, fingerY + (up ? -reach : reach)}, 1.5, 12) !=
                       nullptr;
                   tester_.settle(1);
                   if (felt) closeWhatDragOpened(*list, under);
                   return felt && !stuck_;
               },
               [&] {
                   const double after = view.convertRect(view.bounds(), window).midY();
                   return std::abs(after - before) > spot.height() && inFront(view);
               })
        .took;
}

SimulatedUser::ListDrag SimulatedUser::dragList(const ui::ScrollView& list, bool down) {
    auto* window = tester_.window();
    if (!window) return ListDrag::Unfelt;
    // At its end that way the list shows its last (or first) tile whole: there is nothing to drag.
    const double before = list.contentOffset().y;
    if (down ? before >= list.maximumContentOffset().y - 1
             : before <= list.minimumContentOffset().y + 1)
        return ListDrag::AtEnd;
    // Where the last drag moved it first, then elsewhere across it. Only a list that moved was
    // dragged: a drag the panel felt only in part is a tap, or nothing.
    static constexpr double kAcross[] = {0.5, 0.2, 0.8};
    const auto across = [&](size_t spot) { return (listDragAt_ + spot) % std::size(kAcross); };
    const Tried tried = trySpots(
        std::size(kAcross),
        [&](size_t spot) {
            // A slow drag by less than a screen: a flick would carry tiles past unseen.
            const ui::Rect area = list.convertRect(list.bounds(), window);
            const double x = area.x() + kAcross[across(spot)] * area.width();
            const double low = area.y() + 0.75 * area.height();
            const double high = area.y() + 0.35 * area.height();
            const ui::Point from{x, down ? low : high};
            const std::string under = captionAt(from);
            const bool felt = tester_.drag(from, {x, down ? high : low}, 1.5, 12) != nullptr;
            tester_.settle(1);
            if (felt) closeWhatDragOpened(list, under);
            return felt && !stuck_;
        },
        [&] { return list.contentOffset().y != before; });
    if (!tried.took) return stuck_ || !tried.felt ? ListDrag::Unfelt : ListDrag::Unmoved;
    listDragAt_ = across(tried.spot);
    return ListDrag::Moved;
}

std::string SimulatedUser::captionAt(const gfx::Point& point) const {
    auto* window = tester_.window();
    const auto hit = window ? window->hitTest(point, nullptr) : nullptr;
    for (const ui::View* v = hit.get(); v; v = v->superview()) {
        if (dynamic_cast<const ui::ScrollView*>(v)) break;
        if (const std::string text = v->displayedText(); !text.empty()) return text;
        for (const auto& sub : v->subviews())
            if (sub && !sub->isHidden() && !sub->displayedText().empty())
                return sub->displayedText();
    }
    return {};
}

void SimulatedUser::closeWhatDragOpened(const ui::ScrollView& list, const std::string& under) {
    if (inFront(list) || stuck_) return;
    // The panel felt the finger only where it came down: to the app that was a tap, and what lay
    // there opened. It is said, and closed; one that cannot be closed stops the person there.
    tester_.waitUntil([&] { return !tester_.isScreenChanging(); }, kSingleTestOpenSeconds);
    const std::string opened =
        under.empty() ? say("LOCALIZE_REPORT_USER_A_SCREEN", "a screen") : "\"" + under + "\"";
    note(os::format(say("LOCALIZE_REPORT_USER_DRAG_OPENED",
                        "dragged the list, but only a tap was felt, which opened %@"),
                    opened),
         glance());
    // The control that sent them to the list is still the one that did not respond.
    const auto pending = unfelt_;
    const auto close = tester_.findByIdentifier("TestViewController.close");
    if (!close || !inFront(*close) ||
        !pressNeeded(*close, say("LOCALIZE_REPORT_USER_CLOSE_SYMBOL", "\u2715 (close)")))
        return;
    unfelt_ = pending;
    tester_.waitUntil([&] { return inFront(list) && !tester_.isScreenChanging(); },
                      kSingleTestOpenSeconds);
    note(os::format(
        say("LOCALIZE_REPORT_USER_CLOSED_WHAT_DRAG_OPENED", "closed %@, which the drag had opened"),
        opened));
}

std::shared_ptr<ui::View> SimulatedUser::findTestTile(const std::string& name) {
    // Down the list to its end, then back up to its top: the list may be left anywhere.
    std::shared_ptr<ui::ScrollView> list;
    bool moved = false, unfelt = false;
    for (const bool down : {true, false}) {
        for (int swipe = 0; swipe <= kSingleTestMaxSwipes; ++swipe) {
            for (const auto& label : tester_.findAllByText(name))
                if (inFront(*label)) return label;
            list = singleTestList(tester_);
            if (!list || !tester_.window()) return nullptr;
            const ListDrag drag = dragList(*list, down);
            if (stuck_) return nullptr;
            if (drag == ListDrag::Moved) {
                moved = true;
                continue;
            }
            // At the end of the list that way, or not moved wherever it was dragged.
            unfelt = unfelt || drag != ListDrag::AtEnd;
            break;
        }
    }
    // A list longer than the screen that did not move, or that a drag did not reach, was not seen
    // whole: it could not be scrolled, and what needed it goes no further.
    if (list && (!moved || unfelt) && !stuck_) {
        unfelt_ = Unresponsive{say("LOCALIZE_REPORT_USER_LIST_OF_TESTS", "the list of tests"),
                               list->convertRect(list->bounds(), nullptr),
                               !feltAny_,
                               {},
                               true};
        giveUpAtUnfelt();
    }
    return nullptr;
}

bool SimulatedUser::closeFailurePage(std::string* failure) {
    const std::string close = words_.text("LOCALIZE_TESTVIEW_COMMON_FAILED_CLOSE");
    auto button = close.empty() ? nullptr : tester_.findByText(close);
    if (!button || !inFront(*button)) return false;
    // The message is the text that stands nearest above the button on its page, under the title.
    // The text found may be the button's own title label: the page is what holds the button.
    const ui::View* control = button.get();
    if (!dynamic_cast<const ui::Control*>(control) && control->superview() &&
        dynamic_cast<const ui::Control*>(control->superview()))
        control = control->superview();
    const ui::View* page = control->superview();
    std::string message;
    auto* window = tester_.window();
    const double buttonTop = control->convertRect(control->bounds(), window).y();
    double nearest = -1;
    for (const auto& view : tester_.allViews(true)) {
        const std::string text = view->displayedText();
        if (text.empty() || !page || view.get() == control || view->isDescendantOf(control) ||
            !view->isDescendantOf(page))
            continue;
        const double bottom = view->convertRect(view->bounds(), window).maxY();
        if (bottom > buttonTop || bottom <= nearest) continue;
        nearest = bottom;
        message = text;
    }
    // Whatever a failure page says, the score is what counts: without a message it is a fault.
    if (failure) *failure = message;
    // The step is pictured as the person read it, before closing the page.
    const std::string seen = message.empty() ? std::string() : glance();
    // A close that does not respond closes nothing: the page stays, and the failure read on it
    // is what the person saw.
    if (!press(*button)) {
        faultShown_ = true;
        return true;
    }
    tester_.settle(1);
    if (!message.empty())
        note(os::format(
                 say("LOCALIZE_REPORT_USER_CLOSED_FAILURE", "read \"%@\" and closed the test"),
                 message),
             seen);
    return true;
}

SimulatedUser::SingleTest SimulatedUser::runSingleTest(const std::string& name, double limitSeconds,
                                                       std::string* failure) {
    decidePrompts();
    // On the one-tap page the bar below names the list; on the list it names the one-tap page.
    const std::string listTitle = words_.text("LOCALIZE_PAGETITLE_CHECK_LIST");
    if (stuck_) return SingleTest::DidNotOpen;
    if (auto button = listTitle.empty() ? nullptr : tester_.findByText(listTitle);
        button && inFront(*button)) {
        if (!pressNeeded(*button)) return SingleTest::DidNotOpen;
        tester_.settle(2);
        note(say("LOCALIZE_REPORT_USER_OPENED_TEST_LIST", "opened the list of tests"));
    }
    auto tile = findTestTile(name);
    if (!tile && stuck_) return SingleTest::DidNotOpen;
    if (!tile) {
        note(os::format(
            say("LOCALIZE_REPORT_USER_FOUND_NO_TEST", "found no test named \"%@\" in the list"),
            name));
        return SingleTest::NotListed;
    }
    tryAgain_ = false;
    for (int attempt = 0;; ++attempt) {
        const SingleTest ended = followSingleTest(*tile, name, limitSeconds, failure);
        // Asked to set something up first, they did, and open the test again; once. What they set
        // up stays for that second go (Wi-Fi off for the mobile data test).
        const bool again = ended == SingleTest::Ended && tryAgain_ && attempt == 0;
        tryAgain_ = false;
        if (again && failure) failure->clear();
        if (again && inFront(*tile)) continue;
        // The test is over: the person puts away what it needed before they go on.
        if (ended == SingleTest::Ended || ended == SingleTest::ClosedOnFault)
            for (auto& skill : skills_) skill->testEnded(*this);
        return ended;
    }
}

SimulatedUser::SingleTest SimulatedUser::followSingleTest(const ui::View& tile,
                                                          const std::string& name,
                                                          double limitSeconds,
                                                          std::string* failure) {
    closedWhy_.clear();
    closedOnFault_ = false;
    faultShown_ = false;
    if (!pressNeeded(tile)) return SingleTest::DidNotOpen;
    auto& clock = os::Clock::shared();
    const double opening = clock.now() + kSingleTestOpenSeconds;
    // The tile stays in front when nothing opened over it.
    while (inFront(tile)) {
        if (clock.now() >= opening) {
            note(os::format(
                say("LOCALIZE_REPORT_USER_TEST_DID_NOT_OPEN", "tapped \"%@\", but no test opened"),
                name));
            return SingleTest::DidNotOpen;
        }
        tester_.wait(kSingleTestLookInterval);
    }
    // Said once the test's screen has come in over the list, as the person then sees it.
    tester_.waitUntil([&] { return !tester_.isScreenChanging(); }, kSingleTestOpenSeconds);
    note(os::format(say("LOCALIZE_REPORT_USER_OPENED_TEST", "opened the test \"%@\""), name));
    const double until = clock.now() + limitSeconds;
    while (clock.now() < until) {
        if (!closeFailurePage(failure)) answerScreen();
        // A button of its own did not respond: the person closes the test and stops there; its
        // row says which.
        if (stuck_) {
            // The test's failure page was up: its failure is what it measured.
            if (faultShown_) return SingleTest::FaultNotClosed;
            if (failure) *failure = stuck_->said;
            // Closed without a word: the journal ended with the control.
            const auto close = tester_.findByIdentifier("TestViewController.close");
            if (close && inFront(*close) && press(*close)) tester_.settle(2);
            return SingleTest::NotOperable;
        }
        tester_.wait(kSingleTestLookInterval);
        if (inFront(tile)) {
            if (failure && !closedWhy_.empty()) *failure = closedWhy_;
            note(os::format(say("LOCALIZE_REPORT_USER_SAW_TEST_END", "saw the test \"%@\" end"),
                            name));
            return closedOnFault_ ? SingleTest::ClosedOnFault : SingleTest::Ended;
        }
    }
    note(os::format(
        say("LOCALIZE_REPORT_USER_GAVE_UP_ON_TEST", "gave up waiting for the test \"%@\" to end"),
        name));
    return SingleTest::TimedOut;
}

}  // namespace simuser
