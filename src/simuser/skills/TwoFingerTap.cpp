#include "simuser/skills/TwoFingerTap.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

#include "simuser/SimulatedUser.h"
#include "simuser/skills/ScreenLook.h"
#include "tester/Tester.h"
#include "ui/Window.h"

namespace simuser {

namespace {

// Two fingers side by side lie this far apart (the second to the right); a tap that left a mark
// is made again this much lower, once, and then at other places across the screen, a finger and
// a half apart at least, kept clear of the screen's edges.
constexpr double kFingersApart = 20;
constexpr double kTwoFingersElsewhere = 60;
constexpr double kPlacesApart = 30;
constexpr double kClearOfEdge = 10;
// A tap that one finger alone may mark is not begun with the countdown showing this or less: the
// mark would still be there when it judges the colour.
constexpr int kCountdownTooShort = 1;

// Where across `area` the person puts the left of their two fingers, in turn: where they went on
// last time, where asked, then a quarter of the screen over to the roomier side, as far the
// other way, and near either edge.
std::vector<double> placesAcross(const gfx::Rect& area, double asked,
                                 const std::optional<double>& wentOnAt) {
    const double quarter = area.width() / 4;
    const double roomier = asked + kFingersApart / 2 < area.midX() ? quarter : -quarter;
    const double nearEdge = quarter / 2 - kFingersApart / 2;
    std::vector<double> wanted;
    if (wentOnAt) wanted.push_back(*wentOnAt);
    for (const double x : {asked, asked + roomier, asked - roomier, area.minX() + nearEdge,
                           area.maxX() - nearEdge - kFingersApart})
        wanted.push_back(x);
    std::vector<double> places;
    for (const double x : wanted) {
        if (x < area.minX() + kClearOfEdge || x + kFingersApart > area.maxX() - kClearOfEdge)
            continue;
        if (std::none_of(places.begin(), places.end(),
                         [&](double p) { return std::abs(p - x) < kPlacesApart; }))
            places.push_back(x);
    }
    return places;
}

// The seconds the test's countdown shows over the colour, when it shows them.
std::optional<int> countdownShown(const ui::Tester& tester) {
    for (const std::string& text : tester.visibleTexts())
        if (!text.empty() && text.size() <= 2 && std::all_of(text.begin(), text.end(), [](char c) {
                return std::isdigit(static_cast<unsigned char>(c));
            }))
            return std::stoi(text);
    return std::nullopt;
}

}  // namespace

TwoFingerTaps goOnWithTwoFingers(ui::Tester& tester, const std::string& canvas,
                                 const gfx::Rect& area, gfx::Point at, const MarkShows& markShows,
                                 TwoFingerHabit& habit) {
    ui::Window* window = tester.window();
    if (!window) return TwoFingerTaps::WentOn;
    const gfx::Image first = tester.screenshot();
    const double scale = static_cast<double>(first.pixelWidth()) / window->bounds().width();
    // The colour the person wants to leave: any other one is the next.
    const gfx::Color leaving = mainColour(first);
    const auto cameNext = [&](const gfx::Image& shot) {
        return !tester.findByIdentifier(canvas) || looksDifferent(leaving, mainColour(shot));
    };
    const double startY = at.y;
    for (const double x : placesAcross(area, at.x, habit.wentOnAt)) {
        if (std::find(habit.triedInVain.begin(), habit.triedInVain.end(), x) !=
            habit.triedInVain.end())
            continue;
        at = {x, startY};
        // Only where they first try: a small spot that does not feel may lie under one finger.
        const int tries = habit.triedInVain.empty() ? 2 : 1;
        for (int t = 0; t < tries; ++t) {
            const gfx::Point fingers[] = {at, {at.x + kFingersApart, at.y}};
            const gfx::Image before = tester.screenshot();
            if (cameNext(before)) return TwoFingerTaps::WentOn;
            if (const auto left = countdownShown(tester); left && *left <= kCountdownTooShort)
                return TwoFingerTaps::LeftToTheCountdown;
            bool markedBefore[2] = {};
            for (size_t f = 0; f < 2; ++f)
                markedBefore[f] = markShows(before, leaving, fingers[f], scale);
            tester.tapWithFingers(at, 2);
            tester.wait(0.5);
            if (!tester.findByIdentifier(canvas)) return TwoFingerTaps::WentOn;
            const gfx::Image after = tester.screenshot();
            // The next colour came: both fingers were felt.
            if (looksDifferent(leaving, mainColour(after))) {
                habit.wentOnAt = x;
                habit.triedInVain.clear();
                return TwoFingerTaps::WentOn;
            }
            // A finger that was felt alone changed the mark where it lay: the person touches the
            // mark that changed until it is as it was (the other finger's place may show the same
            // change, where the test marks more than the spot touched).
            bool stray = false;
            for (size_t f = 0; f < 2; ++f) {
                if (markShows(after, leaving, fingers[f], scale) == markedBefore[f]) continue;
                stray = true;
                tester.tapAt(fingers[f]);
                tester.wait(0.5);
                if (markShows(tester.screenshot(), leaving, fingers[f], scale) == markedBefore[f])
                    break;
            }
            // Nothing changed on a screen where nothing at all shows (a black colour, or a
            // display that shows none): whether the next one came cannot be seen.
            if (!stray && wholeScreenDark(after)) return TwoFingerTaps::WentOn;
            at.y += kTwoFingersElsewhere;
            if (at.y > area.maxY() - kTwoFingersElsewhere)
                at.y = area.minY() + kTwoFingersElsewhere;
        }
        habit.triedInVain.push_back(x);
    }
    // The last place's taps may have been answered late.
    return cameNext(tester.screenshot()) ? TwoFingerTaps::WentOn : TwoFingerTaps::NowhereWentOn;
}

void noteColourDone(SimulatedUser& person, const std::optional<ColourDeed>& marked,
                    TwoFingerTaps taps, const gfx::Rect& area, const TwoFingerHabit& habit,
                    std::string seen) {
    static constexpr ColourDeed kLookedFine{
        "LOCALIZE_REPORT_USER_SCREEN_LOOKED_FINE", "saw nothing wrong on the colour and went on",
        "LOCALIZE_REPORT_USER_SCREEN_LOOKED_FINE_STAYED", "saw nothing wrong on the colour"};
    const ColourDeed& deed = marked ? *marked : kLookedFine;
    person.note(taps == TwoFingerTaps::WentOn ? person.say(deed.wentOnKey, deed.wentOn)
                                              : person.say(deed.stayedKey, deed.stayed),
                std::move(seen));
    if (taps == TwoFingerTaps::NowhereWentOn)
        person.twoFingersDidNotGoOn(area, static_cast<int>(habit.triedInVain.size()));
}

}  // namespace simuser
