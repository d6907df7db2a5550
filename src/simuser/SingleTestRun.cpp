// A test opened as a person opens it from the check tab's list of tests: they bring the list
// forward, scroll to the tile that names the test, tap it and do what its screen asks until it
// closes.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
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
    for (const bool up : {upFirst, !upFirst}) {
        std::vector<double> fingers;
        if (const double low = spot.minY() - kGap; low - reach >= area.minY() + kEdge)
            fingers.push_back(up ? low : low - reach);
        if (const double high = spot.maxY() + kGap; high + reach <= area.maxY() - kEdge)
            fingers.push_back(up ? high + reach : high);
        if (fingers.empty()) {
            const double starts[] = {up ? 0.45 : 0.1, up ? 0.9 : 0.55};
            double fingerY = area.y() + starts[0] * area.height();
            if (const double other = area.y() + starts[1] * area.height();
                std::abs(other - before) > std::abs(fingerY - before))
                fingerY = other;
            fingers.push_back(fingerY);
        }
        for (const double fingerY : fingers) {
            const double x = area.center().x;
            tester_.drag({x, fingerY}, {x, fingerY + (up ? -reach : reach)}, 1.5, 12);
            tester_.settle(1);
            const double after = view.convertRect(view.bounds(), window).midY();
            if (std::abs(after - before) > spot.height() && inFront(view)) return true;
        }
    }
    return false;
}

SimulatedUser::ListDrag SimulatedUser::dragList(const ui::ScrollView& list, bool down) {
    auto* window = tester_.window();
    if (!window) return ListDrag::Unfelt;
    // Where the last drag moved it first, then elsewhere across it: a drag the panel does not feel
    // leaves the list where it was, as its end does, but only at its end does a felt drag not
    // move it.
    static constexpr double kAcross[] = {0.5, 0.2, 0.8};
    const double before = list.contentOffset().y;
    bool felt = false;
    for (size_t tried = 0; tried < std::size(kAcross); ++tried) {
        const size_t at = (listDragAt_ + tried) % std::size(kAcross);
        // A slow drag by less than a screen: a flick would carry tiles past unseen.
        const ui::Rect area = list.convertRect(list.bounds(), window);
        const double x = area.x() + kAcross[at] * area.width();
        const double low = area.y() + 0.75 * area.height();
        const double high = area.y() + 0.35 * area.height();
        if (tester_.drag({x, down ? low : high}, {x, down ? high : low}, 1.5, 12)) felt = true;
        tester_.settle(1);
        if (list.contentOffset().y != before) {
            listDragAt_ = at;
            return ListDrag::Moved;
        }
        if (felt) return ListDrag::AtEnd;
    }
    return ListDrag::Unfelt;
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
            if (drag == ListDrag::Moved) {
                moved = true;
                continue;
            }
            // At the end of the list that way, or not felt wherever it was dragged.
            unfelt = unfelt || drag == ListDrag::Unfelt;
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
            const auto close = tester_.findByIdentifier("TestViewController.close");
            if (close && inFront(*close) && press(*close)) {
                tester_.settle(2);
                note(os::format(say("LOCALIZE_REPORT_USER_CLOSED_UNOPERABLE_TEST",
                                    "closed the test \"%@\", which could not be operated"),
                                name));
            }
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
