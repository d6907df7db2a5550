// A test opened as a person opens it from the check tab's list of tests: they bring the list
// forward, scroll to the tile that names the test, tap it and do what its screen asks until it
// closes.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <optional>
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
// A drag that moved the list by less than this (points) moved it only a little; the person keeps
// dragging, up to this many such drags more, before saying the list's end was not reached.
constexpr double kSingleTestShortDrag = 60;
constexpr int kSingleTestMaxShortDrags = 200;
// What a drag opened is taken away in a few steps (an alert, the test under it, the page).
constexpr int kSingleTestMaxBackSteps = 4;
constexpr const char* kHoldBack[] = {"LOCALIZE_COMMON_CANCEL", "LOCALIZE_COMMON_NO"};
// A finger kept clear of a list's edges and of where it was not felt, and moved further out by
// this step each time it is tried again (points).
constexpr double kListEdge = 4, kListGap = 8, kListStep = 24;
// A drag short enough to fit a strip of the list that alone feels, yet long enough to move it
// (points).
constexpr double kListShortDrag = 36;
// How far inside the edge of what shows of a list a short drag begins or ends (points).
constexpr double kListHug = 0.25;
// Room beside a tile where a finger goes down the list clear of it (points).
constexpr double kListBeside = 30;
// Strokes that try to carry a tile out from where it was not felt, down one line of the list;
// those that carry it where the list was seen to follow are not counted.
constexpr int kListMaxStrokes = 40;
// The least a stroke carries a list where it was felt: a shorter one is taken for a tap (points).
constexpr double kListLeast = 16;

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

// Drawn in the window, also where something lies over it (a test's title under its alert).
bool drawn(const ui::View& view) {
    if (!view.window()) return false;
    for (const ui::View* v = &view; v; v = v->superview())
        if (v->isHidden() || v->alpha() <= 0) return false;
    return true;
}

// Whether a finger at `point` (window points) would come down on the list, not on a bar laid
// over it.
bool onList(const ui::ScrollView& list, const ui::Point& point) {
    auto* window = list.window();
    const auto hit = window ? window->hitTest(point, nullptr) : nullptr;
    return hit && (hit.get() == &list || hit->isDescendantOf(&list));
}

// How far up its middle the list is on show (window points): below a bar laid over its head.
double reachableHead(const ui::ScrollView& list) {
    const ui::Rect area = list.convertRect(list.bounds(), nullptr);
    double head = area.minY();
    while (head < area.maxY() && !onList(list, {area.center().x, head + 1})) head += 2;
    return head;
}

// How far down its middle the list is on show (window points): above a bar laid over its foot.
double reachableFoot(const ui::ScrollView& list) {
    const ui::Rect area = list.convertRect(list.bounds(), nullptr);
    double foot = area.maxY();
    while (foot > area.minY() && !onList(list, {area.center().x, foot - 1})) foot -= 2;
    return foot;
}

// Where the list stops showing down its middle (window points), between `on`, a height where a
// finger comes down on it, and `off`, one where it does not, to a thirty-second of a point.
double listEdge(const ui::ScrollView& list, double on, double off) {
    const double x = list.convertRect(list.bounds(), nullptr).center().x;
    for (int halving = 0; halving < 6; ++halving) {
        const double middle = (on + off) / 2;
        (onList(list, {x, middle}) ? on : off) = middle;
    }
    return on;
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

bool SimulatedUser::scrollElsewhere(const ui::View& view, const std::function<bool()>& tapThere) {
    auto* window = tester_.window();
    if (!window) return false;
    const ui::ScrollView* list = nullptr;
    for (const ui::View* v = view.superview(); v && !list; v = v->superview())
        if (auto scroller = dynamic_cast<const ui::ScrollView*>(v);
            scroller && scroller->contentSize().height > scroller->bounds().height() + 1)
            list = scroller;
    if (!list) return false;
    const ui::Rect area = list->convertRect(list->bounds(), window);
    const double top = reachableHead(*list) + kListEdge, bottom = reachableFoot(*list) - kListEdge;
    // The spot is where the person tapped in vain: the whole tile a caption belongs to.
    const ui::Rect spot = unfelt_ ? unfelt_->frame : view.convertRect(view.bounds(), window);
    const double before = view.convertRect(view.bounds(), window).midY();
    // How far the tile now lies below where it was tapped in vain (points; up is negative).
    const auto carried = [&] { return view.convertRect(view.bounds(), window).midY() - before; };
    // Down the list's middle, unless the spot lies there and leaves room beside it: there, on
    // the wider side, where no tap went unfelt, then on the other side.
    std::vector<double> xs{area.center().x};
    if (const double left = spot.minX() - area.minX(), right = area.maxX() - spot.maxX();
        spot.minX() <= xs.front() && xs.front() <= spot.maxX() &&
        std::max(left, right) >= kListBeside) {
        const double leftX = area.minX() + left / 2, rightX = spot.maxX() + right / 2;
        xs = {left > right ? leftX : rightX};
        if (std::min(left, right) >= kListBeside) xs.push_back(left > right ? rightX : leftX);
    }
    // The tile is carried clear of the spot, above it or below it, and further out step by step
    // while its middle stays on show: first the way it has more room, on the screen and in the
    // list, then back the other way. Wherever it was carried, it is tapped again.
    const ui::Point offset = list->contentOffset();
    const double roomUp = std::min(spot.midY() - top, list->maximumContentOffset().y - offset.y),
                 roomDown =
                     std::min(bottom - spot.midY(), offset.y - list->minimumContentOffset().y);
    double tappedAt = 0;
    for (const double x : xs) {
        const bool besideSpot = x < spot.minX() || x > spot.maxX();
        int strokes = 0;
        // Where strokes in this lane were felt (window y), and which way the last went.
        struct Live {
            double from, to, way;
        };
        std::optional<Live> live;
        bool liveSpent = false;
        for (const double way :
             {roomUp >= roomDown ? -1.0 : 1.0, roomUp >= roomDown ? 1.0 : -1.0}) {
            // Where the finger goes: beside the tile, anywhere along the list; where that did not
            // move it (the part that does not feel reaches past the tile's sides), or under the
            // tile, in the parts of the list above the spot and below it (0 and 1), each beginning
            // this far from it, or given up.
            bool beside = besideSpot;
            double out[2] = {kListGap, kListGap};
            bool givenUp[2] = {false, false};
            // Out to where its middle, or the words on it, leave the part on show: a tile
            // carried only partly clear is tapped on the part that now feels.
            const double farthest = way < 0 ? std::min(spot.midY(), before) - top
                                            : bottom - std::max(spot.midY(), before);
            for (double next = spot.height() + kListGap, by = 0;
                 by < farthest && farthest >= kListGap; next += kListStep) {
                by = std::min(next, farthest);
                bool stalled = false;
                while (!stalled && way * (way * by - carried()) >= kListGap &&
                       strokes < kListMaxStrokes) {
                    const double still = way * by - carried();
                    const bool up = still < 0;
                    const int towards = up ? 1 : 0;
                    // Where a stroke in this lane was felt, the next comes down there, at the end
                    // away from where it moves, and goes as far as the tile still has to go: a
                    // short strip that feels carries the tile in short strokes.
                    const bool known = !liveSpent && live &&
                                       (live->from < live->to || live->way == way) &&
                                       (up ? live->to - top : bottom - live->from) >= kListGap;
                    int part = -1;
                    double from = 0, to = 0;
                    if (known) {
                        // Nearer than a stroke carries it: there, as near as it goes.
                        if (std::abs(still) < kListLeast) break;
                        from = up ? live->to : live->from;
                        to = std::clamp(from + still, top, bottom);
                    } else {
                        const double ends[2] = {beside ? bottom : spot.minY() - out[0],
                                                beside ? top : spot.maxY() + out[1]};
                        const bool open[2] = {!givenUp[0] && ends[0] - top >= kListStep,
                                              !givenUp[1] && bottom - ends[1] >= kListStep};
                        // A finger that moves up comes down at the far end of the part below the
                        // spot and moves towards it; one that moves down, at the far end of the
                        // part above it. Else it comes down next to the spot and moves away from
                        // it.
                        part = open[towards] ? towards : 1 - towards;
                        if (!open[part]) {
                            stalled = true;
                            break;
                        }
                        const double lane = part == 0 ? ends[0] - top : bottom - ends[1];
                        from = part == 0 ? (up ? ends[0] : top) : (up ? bottom : ends[1]);
                        to = from + std::clamp(still, -lane, lane);
                    }
                    ++strokes;
                    const double was = carried();
                    FeltAlong along;
                    const bool felt =
                        onList(*list, {x, from}) &&
                        trySpots(1, [&](size_t) {
                            const auto touched = carry({x, from}, {x, to}, list, &along);
                            if (touched) closeWhatDragOpened(*list, captionOf(*touched));
                            return touched && !stuck_;
                        }).felt;
                    if (stuck_) return false;
                    const bool moved = felt && std::abs(carried() - was) >= 1;
                    // What the stroke showed of where the lane feels: the part along which the
                    // list followed, or the point where a finger that came down unfelt was first
                    // felt (the lane feels on from there the way it went).
                    if (along.felt && (moved || along.from != from)) {
                        const Live seen{std::min(along.from, along.to),
                                        std::max(along.from, along.to), way};
                        if (live && seen.from <= live->to + kListGap &&
                            seen.to >= live->from - kListGap)
                            live = Live{std::min(seen.from, live->from),
                                        std::max(seen.to, live->to), way};
                        else
                            live = seen;
                    }
                    if (known) {
                        // A stroke that carried the tile where the lane feels is no try spent;
                        // where it was felt, the list no longer moves: the lane is tried as if
                        // nothing had been seen there.
                        if (moved) --strokes;
                        liveSpent = !moved;
                        continue;
                    }
                    if (moved) {
                        // Carried less far than the finger went from next to the spot: the part
                        // that does not feel reaches there, and the next stroke comes down further
                        // out.
                        if (part != towards &&
                            std::abs(carried() - was) < std::abs(to - from) - kListGap)
                            out[part] += kListStep;
                        continue;
                    }
                    // Next to the spot in vain, the finger comes down further out; from the far end
                    // (where a stroke beside the tile came down too), or felt only as a tap, it
                    // would do the same there again.
                    if (beside) {
                        beside = false;
                        givenUp[towards] = true;
                    } else if (part != towards && !felt) {
                        out[part] += kListStep;
                    } else {
                        givenUp[part] = true;
                    }
                }
                if (std::abs(carried() - tappedAt) >= 1 && inFront(view)) {
                    tappedAt = carried();
                    if (tapThere()) return true;
                    if (stuck_) return false;
                }
                if (stalled || strokes >= kListMaxStrokes) break;
            }
        }
    }
    return false;
}

std::shared_ptr<ui::View> SimulatedUser::carry(const gfx::Point& from, const gfx::Point& to,
                                               const ui::ScrollView* list, FeltAlong* along) {
    // Slowly, and held still a moment before it lifts, so that the list stops where the finger
    // left it. The person sees where the list began to follow the finger and where it stopped.
    const uint64_t finger = tester_.touchDown(from);
    FeltAlong felt;
    if (tester_.touchedView(finger)) felt = {true, from.y, from.y};
    double offset = list ? list->contentOffset().y : 0;
    // Moved a few points at a time, so that the person sees closely where it was felt.
    const int moves = std::max(12, static_cast<int>(std::ceil(std::abs(to.y - from.y) / 4)));
    for (int i = 1; i <= moves; ++i) {
        tester_.wait(1.5 / moves);
        const double t = static_cast<double>(i) / moves;
        const gfx::Point at{from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t};
        tester_.touchMove(finger, at);
        if (!felt.felt && tester_.touchedView(finger)) felt = {true, at.y, at.y};
        if (list && list->contentOffset().y != offset) {
            offset = list->contentOffset().y;
            felt.to = at.y;
        }
    }
    if (along) *along = felt;
    tester_.wait(0.2);
    tester_.touchUp(finger);
    auto touched = tester_.touchedView(finger);
    tester_.settle(1);
    return touched;
}

SimulatedUser::ListDrag SimulatedUser::dragList(const ui::ScrollView& list, bool down) {
    auto* window = tester_.window();
    if (!window) return ListDrag::Unfelt;
    // At its end that way the list shows its last (or first) tile whole: there is nothing to drag.
    const double before = list.contentOffset().y;
    if (down ? before >= list.maximumContentOffset().y - 1
             : before <= list.minimumContentOffset().y + 1)
        return ListDrag::AtEnd;
    // A slow drag by less than a screen (a flick would carry tiles past unseen), through the
    // list's middle; where that is not felt, clear of it, above it and below it, further and
    // further out, so that the finger comes down and lifts where the list feels. Each band is
    // tried in the middle of the list, near its left and near its right. The person starts where
    // the last drag moved it. Only a list that moved was dragged: a drag the panel felt only in
    // part is a tap, or nothing.
    static constexpr double kAcross[] = {0.5, 0.2, 0.8};
    const ui::Rect area = list.convertRect(list.bounds(), window);
    const double top = reachableHead(list) + kListEdge, bottom = reachableFoot(list) - kListEdge;
    std::vector<std::pair<double, double>> bands{
        {area.y() + 0.35 * area.height(), area.y() + 0.75 * area.height()}};
    for (double out = kListGap;; out += kListStep) {
        const size_t ways = bands.size();
        if (const double low = bands.front().first - out; low - top >= kListStep)
            bands.emplace_back(top, low);
        if (const double high = bands.front().second + out; bottom - high >= kListStep)
            bands.emplace_back(high, bottom);
        if (bands.size() == ways) break;
    }
    // Last, short drags at the foot and the head of the part on show, which fit a short strip
    // that alone feels there. They go to the very edge of what shows, in steps of half a point:
    // the list follows only once the finger has moved 10 points where the panel feels it, so in
    // a strip a little taller than that a drag kept clear of the edge, or felt only every few
    // points, is a tap.
    const size_t firstShort = bands.size();
    const double foot = reachableFoot(list), head = reachableHead(list);
    const double footEdge = listEdge(list, foot - 1, foot + 1) - kListHug,
                 headEdge = listEdge(list, head + 1, head - 1) + kListHug;
    if (bottom - top >= 2 * kListShortDrag) {
        bands.emplace_back(footEdge - kListShortDrag, footEdge);
        bands.emplace_back(headEdge, headEdge + kListShortDrag);
    }
    // A slow drag that notes where a finger that came down unfelt was first felt on its way.
    const auto stroke = [&](const ui::Point& from, const ui::Point& to, int steps) {
        const uint64_t finger = tester_.touchDown(from);
        bool felt = tester_.touchedView(finger) != nullptr;
        ui::Point last = from;
        std::optional<ui::Point> unfeltBefore;
        for (int i = 1; i <= steps; ++i) {
            tester_.wait(1.5 / steps);
            const double t = static_cast<double>(i) / steps;
            const ui::Point point{from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t};
            tester_.touchMove(finger, point);
            if (!felt && tester_.touchedView(finger)) {
                felt = true;
                unfeltBefore = last;
            }
            last = point;
        }
        tester_.touchUp(finger);
        const auto touched = tester_.touchedView(finger);
        tester_.settle(1);
        if (touched && unfeltBefore && list.contentOffset().y == before)
            tapFelt_ = TapFelt{*unfeltBefore, to.y < from.y ? -1.0 : 1.0};
        return touched;
    };
    // Last, where a drag that came down unfelt was felt only as a tap: a strip that feels lies
    // there, too short to hold the 10 points the finger must move before the list follows, or
    // crossed too fast. The finger goes through it from the last point not felt before it, the
    // way that drag went (or back), in steps of half a point.
    const size_t acrossBands = bands.size() * std::size(kAcross), spots = acrossBands + 1;
    const auto at = [&](size_t spot) { return (listDragAt_ + spot) % spots; };
    // A drag felt only as a tap would be that again elsewhere across the same band: the next
    // band is tried.
    size_t tappedBand = bands.size();
    const Tried tried = trySpots(
        spots,
        [&](size_t spot) {
            std::shared_ptr<ui::View> touched;
            if (at(spot) == acrossBands) {
                if (!tapFelt_ || headEdge >= footEdge) return false;
                const ui::Point near = tapFelt_->before;
                const ui::Point far{near.x, std::clamp(near.y + tapFelt_->way * kListShortDrag,
                                                       headEdge, footEdge)};
                const bool along = (tapFelt_->way < 0) == down;
                const ui::Point from = along ? near : far, to = along ? far : near;
                if (!onList(list, from)) return false;
                touched =
                    stroke(from, to,
                           std::max(1, static_cast<int>(std::ceil(2 * std::abs(far.y - near.y)))));
            } else {
                const size_t band = at(spot) / std::size(kAcross);
                if (band == tappedBand) return false;
                const auto [high, low] = bands[band];
                const double x = area.x() + kAcross[at(spot) % std::size(kAcross)] * area.width();
                const ui::Point from{x, down ? low : high};
                if (!onList(list, from)) return false;
                const int steps = band < firstShort ? 12 : static_cast<int>(2 * kListShortDrag);
                touched = stroke(from, {x, down ? high : low}, steps);
                if (touched && list.contentOffset().y == before) tappedBand = band;
            }
            if (touched) closeWhatDragOpened(list, captionOf(*touched));
            return touched != nullptr && !stuck_;
        },
        [&] { return list.contentOffset().y != before; });
    if (!tried.took) return stuck_ || !tried.felt ? ListDrag::Unfelt : ListDrag::Unmoved;
    listDragAt_ = at(tried.spot);
    return ListDrag::Moved;
}

std::string SimulatedUser::captionOf(const ui::View& touched) const {
    for (const ui::View* v = &touched; v; v = v->superview()) {
        if (dynamic_cast<const ui::ScrollView*>(v)) break;
        if (const std::string text = v->displayedText(); !text.empty()) return text;
        for (const auto& sub : v->subviews())
            if (sub && !sub->isHidden() && !sub->displayedText().empty())
                return sub->displayedText();
    }
    return {};
}

std::string SimulatedUser::frontTitle() const {
    if (tester_.isAlertShowing())
        return tester_.alertTitle().empty() ? tester_.alertMessage() : tester_.alertTitle();
    // The words highest on the screen that a tap would reach: the title of what is in front.
    auto* window = tester_.window();
    std::string title;
    double top = 0;
    for (const auto& view : tester_.allViews(true)) {
        std::string text = view->displayedText();
        if (text.empty() || !window || !inFront(*view)) continue;
        const double y = view->convertRect(view->bounds(), window).minY();
        if (title.empty() || y < top) {
            title = std::move(text);
            top = y;
        }
    }
    return title;
}

bool SimulatedUser::listPageInFront() const {
    // With the list in front, the bottom bar's button names the one-tap page.
    if (tester_.isAlertShowing()) return false;
    const std::string onePage = words_.text("LOCALIZE_PAGETITLE_CHECK_ONETAP");
    if (onePage.empty()) return false;
    for (const auto& view : tester_.findAllByText(onePage))
        if (inFront(*view)) return true;
    return false;
}

bool SimulatedUser::backToList(const std::string& opened) {
    // What is in front is dealt with as it shows: an alert answered (holding back where it
    // offers that), a test closed with its Close, the list's page brought back with the bar's
    // button; each said as it is done. Whatever none of that takes away holds the person there.
    const std::string listTitle = words_.text("LOCALIZE_PAGETITLE_CHECK_LIST");
    for (int step = 0; step < kSingleTestMaxBackSteps && !stuck_; ++step) {
        tester_.waitUntil([&] { return !tester_.isScreenChanging(); }, kSingleTestOpenSeconds);
        if (listPageInFront()) return true;
        if (tester_.isAlertShowing()) {
            const auto titles = tester_.alertActionTitles();
            std::string answer = titles.empty() ? std::string() : titles.front();
            for (const char* key : kHoldBack)
                if (const std::string word = words_.text(key);
                    std::find(titles.begin(), titles.end(), word) != titles.end())
                    answer = word;
            const std::string question = frontTitle();
            if (answer.empty() || !pressAlertAction(answer)) break;
            note(os::format(say("LOCALIZE_REPORT_USER_ANSWERED", "answered \"%@\" to \"%@\""),
                            answer, question));
            tester_.settle(1);
            continue;
        }
        if (const auto close = tester_.findByIdentifier("TestViewController.close");
            close && inFront(*close)) {
            if (!pressNeeded(*close, say("LOCALIZE_REPORT_USER_CLOSE_SYMBOL", "\u2715 (close)")))
                return false;
            tester_.waitUntil([&] { return !tester_.isScreenChanging(); }, kSingleTestOpenSeconds);
            note(os::format(say("LOCALIZE_REPORT_USER_CLOSED_WHAT_DRAG_OPENED",
                                "closed %@, which the drag had opened"),
                            opened));
            continue;
        }
        const auto bar = listTitle.empty() ? nullptr : tester_.findByText(listTitle);
        if (!bar || !inFront(*bar)) break;
        if (!pressNeeded(*bar)) return false;
        tester_.settle(2);
        note(os::format(say("LOCALIZE_REPORT_USER_BROUGHT_LIST_BACK",
                            "tapped \"%@\" to bring the list of tests back"),
                        listTitle));
    }
    if (stuck_) return false;
    // Held up by what is in front, which is named as it shows.
    Unresponsive front;
    front.name = frontTitle();
    if (front.name.empty()) front.name = say("LOCALIZE_REPORT_USER_A_SCREEN", "a screen");
    if (auto* window = tester_.window()) front.frame = window->bounds();
    front.inTheWay = true;
    front.said = os::format(say("LOCALIZE_REPORT_USER_IN_THE_WAY",
                                "\"%@\" stayed in front of the list of tests: nothing on it "
                                "took it away"),
                            front.name);
    stuck_ = std::move(front);
    note(stuck_->said);
    journalStopped_ = true;
    return false;
}

void SimulatedUser::closeWhatDragOpened(const ui::ScrollView& list, const std::string& under) {
    if (stuck_) return;
    tester_.waitUntil([&] { return !tester_.isScreenChanging(); }, kSingleTestOpenSeconds);
    if (inFront(list)) return;
    // The panel felt the finger only where it came down: to the app that was a tap, and what lay
    // there opened. It is said, and taken away; what cannot be stops the person there.
    // Named by what came: the one-tap page by its name, a test by the tile the touch landed on
    // when its screen shows that name, else by the words in front.
    std::string shown;
    const std::string listTitle = words_.text("LOCALIZE_PAGETITLE_CHECK_LIST");
    if (const auto bar = listTitle.empty() ? nullptr : tester_.findByText(listTitle);
        bar && inFront(*bar) && !tester_.isAlertShowing())
        shown = words_.text("LOCALIZE_PAGETITLE_CHECK_ONETAP");
    else if (!under.empty())
        for (const auto& view : tester_.allViews(false))
            if (view->displayedText() == under && drawn(*view) && !view->isDescendantOf(&list))
                shown = under;
    if (shown.empty()) shown = frontTitle();
    const std::string opened =
        shown.empty() ? say("LOCALIZE_REPORT_USER_A_SCREEN", "a screen") : "\"" + shown + "\"";
    note(os::format(say("LOCALIZE_REPORT_USER_DRAG_OPENED",
                        "dragged the list, but only a tap was felt, which opened %@"),
                    opened),
         glance());
    backToList(opened);
    tester_.waitUntil([&] { return inFront(list) && !tester_.isScreenChanging(); },
                      kSingleTestOpenSeconds);
}

std::shared_ptr<ui::View> SimulatedUser::findTestTile(const std::string& name) {
    // Down the list to its end, then back up to its top: the list may be left anywhere. Only a
    // list seen at both its ends was seen whole.
    std::shared_ptr<ui::ScrollView> list;
    bool unmoved = false, seenWhole = true;
    int shortDrags = 0;
    for (const bool down : {true, false}) {
        bool atEnd = false;
        for (int swipe = 0; swipe <= kSingleTestMaxSwipes && !atEnd; ++swipe) {
            for (const auto& label : tester_.findAllByText(name))
                if (inFront(*label)) return label;
            list = singleTestList(tester_);
            // Something else in front: taken away, and the list looked at again.
            if ((!list || !inFront(*list)) && !listPageInFront()) {
                if (!backToList(say("LOCALIZE_REPORT_USER_A_SCREEN", "a screen"))) return nullptr;
                list = singleTestList(tester_);
            }
            // The whole list fits the screen: it is seen whole as it stands.
            if (!list) return nullptr;
            const double before = list->contentOffset().y;
            const ListDrag drag = dragList(*list, down);
            if (stuck_) return nullptr;
            if (drag == ListDrag::Moved) {
                // A drag that moved it only a little does not count against the swipes a list
                // needs: the person keeps on while it goes on moving.
                if (std::abs(list->contentOffset().y - before) < kSingleTestShortDrag &&
                    shortDrags++ < kSingleTestMaxShortDrags)
                    --swipe;
                continue;
            }
            atEnd = drag == ListDrag::AtEnd;
            unmoved = unmoved || !atEnd;
            if (!atEnd) break;
        }
        seenWhole = seenWhole && atEnd;
    }
    if (seenWhole || !list || stuck_) return nullptr;
    // A list that a drag did not move, or whose end the drags did not reach, was not seen whole:
    // what needed it goes no further.
    unfelt_ = Unresponsive{say("LOCALIZE_REPORT_USER_LIST_OF_TESTS", "the list of tests"),
                           list->convertRect(list->bounds(), nullptr),
                           !feltAny_,
                           {},
                           true};
    unfelt_->endNotReached = !unmoved;
    giveUpAtUnfelt();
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
