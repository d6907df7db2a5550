#include "simuser/skills/TwoFingerTap.h"

#include <cstddef>

#include "simuser/skills/ScreenLook.h"
#include "tester/Tester.h"
#include "ui/Window.h"

namespace simuser {

namespace {

// Two fingers side by side lie this far apart (the second to the right); a tap that left a mark
// is made again this much lower, a few times at most, and then at one other place across the
// screen.
constexpr double kFingersApart = 20;
constexpr double kTwoFingersElsewhere = 60;
constexpr int kTwoFingerTries = 3;

}  // namespace

void goOnWithTwoFingers(ui::Tester& tester, const std::string& canvas, const gfx::Rect& area,
                        gfx::Point at, const MarkShows& markShows) {
    ui::Window* window = tester.window();
    if (!window) return;
    // Where one finger is still felt alone every time lower down, the other lies on a strip the
    // panel does not feel all along: both fingers then go well across it, to the roomier side.
    const double across = area.width() / 4;
    const gfx::Point start = at;
    const double elsewhere =
        start.x + kFingersApart / 2 < area.midX() ? start.x + across : start.x - across;
    for (const double x : {start.x, elsewhere}) {
        at = {x, start.y};
        for (int tries = 0; tries < kTwoFingerTries; ++tries) {
            const gfx::Point fingers[] = {at, {at.x + kFingersApart, at.y}};
            const gfx::Image before = tester.screenshot();
            const gfx::Color colour = mainColour(before);
            const double scale =
                static_cast<double>(before.pixelWidth()) / window->bounds().width();
            bool markedBefore[2] = {};
            for (size_t f = 0; f < 2; ++f)
                markedBefore[f] = markShows(before, colour, fingers[f], scale);
            tester.tapWithFingers(at, 2);
            tester.wait(0.5);
            if (!tester.findByIdentifier(canvas)) return;
            const gfx::Image after = tester.screenshot();
            // The next colour came: both fingers were felt.
            if (looksDifferent(colour, mainColour(after))) return;
            // A finger that was felt alone changed the mark where it lay: the person touches the
            // mark that changed until it is as it was (the other finger's place may show the same
            // change, where the test marks more than the spot touched).
            bool stray = false;
            for (size_t f = 0; f < 2; ++f) {
                if (markShows(after, colour, fingers[f], scale) == markedBefore[f]) continue;
                stray = true;
                tester.tapAt(fingers[f]);
                tester.wait(0.5);
                if (markShows(tester.screenshot(), colour, fingers[f], scale) == markedBefore[f])
                    break;
            }
            if (!stray) return;
            at.y += kTwoFingersElsewhere;
            if (at.y > area.maxY() - kTwoFingersElsewhere)
                at.y = area.minY() + kTwoFingersElsewhere;
        }
    }
}

}  // namespace simuser
