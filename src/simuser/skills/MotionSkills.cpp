#include "simuser/skills/MotionSkills.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "gfx/Image.h"
#include "hw/SensorSignal.h"
#include "os/Clock.h"
#include "simuser/SimulatedUser.h"
#include "tester/Tester.h"

namespace simuser {

namespace {

double clockNow() {
    return os::Clock::shared().now();
}

bool near(const gfx::Color& c, double r, double g, double b) {
    constexpr double kTolerance = 0.05;
    return c.a > 0.95 && std::abs(c.r - r) < kTolerance && std::abs(c.g - g) < kTolerance &&
           std::abs(c.b - b) < kTolerance;
}

struct Blob {
    double sx = 0, sy = 0;
    int n = 0;
    double x() const { return sx / n; }
    double y() const { return sy / n; }
};

// What the person sees of the ball game: the ball (the orange disc) and the rings still drawn in
// blue, each the middle of its pixels, in points.
struct BallGame {
    std::optional<Blob> ball;
    std::vector<Blob> rings;
};

BallGame lookAtBallGame(const ui::Tester& tester) {
    const gfx::Image shot = tester.screenshot(1);
    BallGame game;
    Blob ball;
    const int w = shot.pixelWidth(), h = shot.pixelHeight();
    const double ringGap = 0.25 * w;  // pixels further apart than this are another ring
    // Every other row read on its own: the whole picture is never copied.
    std::vector<uint8_t> rgba(static_cast<size_t>(std::max(w, 0)) * 4);
    for (int y = 0; y < h; y += 2) {
        shot.rgbaRow(y, rgba);
        for (int x = 0; x < w; x += 2) {
            const size_t i = static_cast<size_t>(x) * 4;
            const gfx::Color c{rgba[i] / 255.0, rgba[i + 1] / 255.0, rgba[i + 2] / 255.0,
                               rgba[i + 3] / 255.0};
            if (near(c, 0.96, 0.52, 0.42)) {
                ball.sx += x;
                ball.sy += y;
                ++ball.n;
            } else if (near(c, 0.27, 0.65, 0.88)) {
                auto ring = std::find_if(game.rings.begin(), game.rings.end(), [&](const Blob& b) {
                    return std::hypot(b.x() - x, b.y() - y) < ringGap;
                });
                if (ring == game.rings.end()) ring = game.rings.insert(game.rings.end(), Blob{});
                ring->sx += x;
                ring->sy += y;
                ++ring->n;
            }
        }
    }
    if (ball.n > 3) game.ball = ball;
    std::erase_if(game.rings, [](const Blob& b) { return b.n < 8; });
    return game;
}

}  // namespace

bool RememberedTask::isAsked(SimulatedUser& person) {
    const double now = clockNow();
    if (person.showing(hintKey_)) {
        lastSeen_ = now;
        return true;
    }
    return lastSeen_ && now - *lastSeen_ < memory_ &&
           (titleKey_.empty() || person.showing(titleKey_));
}

void CompassSkill::answer(SimulatedUser& person) {
    if (!task_.isAsked(person)) return;
    const double now = clockNow();
    if (now < busyUntil_) return;
    // A slow, even turn: the compass reads the heading ten times a second.
    constexpr double kTurnSeconds = 4;
    person.tester().turnDevice(360, kTurnSeconds);
    busyUntil_ = now + kTurnSeconds;
    if (!told_)
        person.note(person.say("LOCALIZE_REPORT_USER_TURNED_PHONE",
                               "turned the phone a full circle, as asked"));
    told_ = true;
}

void BallSkill::answer(SimulatedUser& person) {
    // The test's name stays in the run's list long after its game has gone: the person looks
    // for the ball only while the game's screen is up.
    if (!task_.isAsked(person) || !person.showingView("DirectionTest.screen")) {
        lastBall_.reset();
        return;
    }
    const BallGame game = lookAtBallGame(person.tester());
    if (!game.ball || game.rings.empty()) return;
    const double now = clockNow();
    const double bx = game.ball->x(), by = game.ball->y();
    const Blob& target =
        *std::min_element(game.rings.begin(), game.rings.end(), [&](const Blob& a, const Blob& b) {
            return std::hypot(a.x() - bx, a.y() - by) < std::hypot(b.x() - bx, b.y() - by);
        });
    // The ball gains a point per tick (1/60 s) for every g of tilt: aim for a speed toward the
    // ring that slows near it, and tilt enough to reach that speed by the next look.
    constexpr double kTicksPerSecond = 60, kMaxTilt = 0.5, kCruise = 4;
    double vx = 0, vy = 0;
    if (lastBall_ && now > lastBall_->at) {
        const double ticks = (now - lastBall_->at) * kTicksPerSecond;
        vx = (bx - lastBall_->x) / ticks;
        vy = (by - lastBall_->y) / ticks;
    }
    const double dx = target.x() - bx, dy = target.y() - by;
    const double distance = std::max(1.0, std::hypot(dx, dy));
    const double speed = std::min(kCruise, distance / 15);
    const double lookTicks = 0.25 * kTicksPerSecond;
    const double ax = std::clamp((dx / distance * speed - vx) / lookTicks, -kMaxTilt, kMaxTilt);
    const double ay = std::clamp((dy / distance * speed - vy) / lookTicks, -kMaxTilt, kMaxTilt);
    // The screen's y grows downward; gravity along the phone's +y rolls the ball up.
    const double flat = std::sqrt(std::max(0.0, 1 - ax * ax - ay * ay));
    person.tester().tiltDevice({ax, -ay, -flat}, 0.05);
    lastBall_ = Seen{bx, by, now};
    if (!told_)
        person.note(person.say("LOCALIZE_REPORT_USER_TILTED_PHONE",
                               "tilted the phone to roll the ball toward a ring, as asked"));
    told_ = true;
}

void TwistSkill::answer(SimulatedUser& person) {
    if (!task_.isAsked(person)) return;
    const double now = clockNow();
    if (now < nextTwist_) return;
    person.tester().twistDevice(8, 0.2);
    nextTwist_ = now + 1;
    if (!told_)
        person.note(person.say("LOCALIZE_REPORT_USER_TWISTED_PHONE",
                               "twisted the phone sharply, as asked"));
    told_ = true;
}

void StillSkill::answer(SimulatedUser& person) {
    if (!task_.isAsked(person)) {
        holding_ = false;
        return;
    }
    if (holding_) return;
    person.tester().holdDeviceStill();
    holding_ = true;
    person.note(person.say("LOCALIZE_REPORT_USER_HELD_STILL", "held the phone still, as asked"));
}

void VibrationSkill::answer(SimulatedUser& person) {
    // Its title is also the name of the test's row and tile: only its own screen counts.
    if (!person.showingView("VibratorTest.screen")) {
        started_ = false;
        return;
    }
    ui::Tester& hands = person.tester();
    const std::string start = person.words().text("LOCALIZE_TESTVIEW_COMMON_TEST_START");
    const std::string done = person.words().text("LOCALIZE_TESTVIEW_COMMON_TEST_DONE");
    if (!started_ && !start.empty()) {
        if (auto button = hands.findByText(start); button && person.press(*button)) {
            started_ = true;
            person.note(
                person.say("LOCALIZE_REPORT_USER_STARTED_VIBRATION",
                           "started the vibration test and waited for the five vibrations"));
        }
        return;
    }
    if (started_ && !done.empty()) {
        if (auto button = hands.findByText(done); button && person.press(*button)) {
            started_ = false;
            person.note(person.say("LOCALIZE_REPORT_USER_FINISHED_VIBRATION",
                                   "tapped Done after the vibrations"));
        }
    }
}

void FaceSkill::answer(SimulatedUser& person) {
    const bool asked = task_.isAsked(person);
    if (asked == facing_) return;
    person.tester().faceFrontCamera(asked);
    facing_ = asked;
    if (asked)
        person.note(person.say("LOCALIZE_REPORT_USER_FACED_CAMERA",
                               "held the phone in front of their face, as asked"));
}

void SweepSkill::answer(SimulatedUser& person) {
    // The hint is remembered while the scan hides it, never on the next test's screen: a sweep
    // there took the phone back from the compass test's full turn.
    if (!task_.isAsked(person) || !person.showingView("LidarTest.screen")) {
        sweeps_ = 0;
        return;
    }
    const double now = clockNow();
    if (now < busyUntil_) return;
    // Across and back: 90 degrees one way, then the other, three seconds each.
    constexpr double kSweepSeconds = 3;
    person.tester().turnDevice(sweeps_ % 2 ? -90 : 90, kSweepSeconds);
    busyUntil_ = now + kSweepSeconds;
    if (sweeps_++ == 0)
        person.note(person.say("LOCALIZE_REPORT_USER_SWEPT_ROOM",
                               "swept the back of the phone across the room, as asked"));
}

}  // namespace simuser
