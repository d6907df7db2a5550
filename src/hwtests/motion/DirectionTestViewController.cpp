/*
 * Polls the accelerometer sixty times a second and lets each reading push a ball across the screen
 * towards three rings. A timer tick stores the sample's change and size for the later verdict,
 * moves the ball, then looks for a touched ring. A touched ring is marked at once and swells away,
 * and the end of that animation asks whether all three are marked. When they are, sampling stops
 * and the medians of the stored values decide between pass and failure. Ticks have no effect until
 * drawPicture has made the ball.
 */
#include "hwtests/motion/DirectionTestViewController.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <string>

#include "core/CustomUtil.h"
#include "gfx/Path.h"
#include "motion/MotionManager.h"
#include "os/Format.h"
#include "ui/Layer.h"

namespace {

constexpr double kTick = 1.0 / 60;

// The circle is laid out in the view's own bounds, so it travels with the view: a 40 by 40 view
// gives centre (20, 20) and radius 20.
std::shared_ptr<ui::ShapeLayer> circleLayer(const ui::View& view) {
    auto layer = std::make_shared<ui::ShapeLayer>();
    const gfx::Rect b = view.bounds();
    layer->setPath(gfx::Path::arc({b.width() / 2, b.height() / 2},
                                  std::min(b.width(), b.height()) / 2, 0, 2 * std::numbers::pi,
                                  true));
    layer->setLineCap(gfx::LineCap::Square);
    layer->setZPosition(1);
    return layer;
}

}  // namespace

DirectionTestViewController::DirectionTestViewController() = default;
DirectionTestViewController::~DirectionTestViewController() = default;

void DirectionTestViewController::initString() {
    const std::string prefix = "LOCALIZE_DIRECTIONTEST";
    setupString({{kTestStringTitle, CustomUtil::langStr(prefix + "_TITLE")},
                 {kTestStringHint, CustomUtil::langStr(prefix + "_HINT")}});
}

void DirectionTestViewController::drawPicture() {
    view()->setAccessibilityIdentifier("DirectionTest.screen");
    const float w = viewWidth_, h = viewHeight_;
    // All sizes scale with the width. At 320 the ball is 40 wide and the rings 60, their centres
    // 90 above the middle and 42 below it at x 80 and 240. The ball starts in the middle, about 90
    // from each centre, so no ring counts as touched before it rolls.
    const float d = w / 8;
    ballView_ = std::make_shared<ui::View>(gfx::Rect{(w - d) / 2, (h - d) / 2, d, d});
    const float r = 1.5f * d;
    const gfx::Rect rings[kRings] = {
        {(w - r) / 2, (h - r) / 2 - 1.5 * r, r, r},
        {(w / 2 - r) / 2, (h - r) / 2 + 0.7 * r, r, r},
        {w / 2 + (w / 2 - r) / 2, (h - r) / 2 + 0.7 * r, r, r},
    };
    auto ball = circleLayer(*ballView_);
    ball->setFillColor(gfx::Color{0.96, 0.52, 0.42, 1});
    ball->setLineWidth(1);
    ballView_->layer().addSublayer(ball);
    view()->addSubview(ballView_);
    for (size_t i = 0; i < ringView_.size(); ++i) {
        ringView_[i] = std::make_shared<ui::View>(rings[i]);
        auto ring = circleLayer(*ringView_[i]);
        ring->setFillColor(gfx::Color::clear());
        ring->setStrokeColor(gfx::Color{0.27, 0.65, 0.88, 1});
        ring->setLineWidth(3);
        ringView_[i]->layer().addSublayer(ring);
        view()->addSubview(ringView_[i]);
        chkResult_[i] = false;
    }
    xSpeed_ = ySpeed_ = 0;
}

void DirectionTestViewController::beginTest() {
    initSensor();
}

void DirectionTestViewController::initSensor() {
    cmManager_ = std::make_shared<motion::MotionManager>();
    if (!cmManager_->isAccelerometerAvailable()) {
        // Nothing to sample: the countdown ends the test.
        noSensor_ = true;
        cmManager_.reset();
        return;
    }
    cmManager_->setAccelerometerUpdateInterval(kTick);
    cmManager_->startAccelerometerUpdates();
    // The screen owns the timer, so the callback holds a weak pointer; a strong one would form a
    // cycle and keep the screen alive.
    std::weak_ptr<DirectionTestViewController> weak =
        std::static_pointer_cast<DirectionTestViewController>(shared_from_this());
    cmTimer_ = os::Timer::repeating(kTick, [weak](os::Timer&) {
        if (auto self = weak.lock()) self->checkCMValue();
    });
}

void DirectionTestViewController::checkCMValue() {
    if (!cmManager_ || !ballView_) return;
    const auto data = cmManager_->accelerometerData();
    if (!data) return;
    const double now[3] = {data->value.x, data->value.y, data->value.z};
    // The first sample has no predecessor and adds a size but no step. Later ones add their
    // largest change on one axis: (0, 0, -1) to (0.01, -0.02, -1) gives 0.02. This must come
    // before previous_ is overwritten below.
    if (havePrevious_) {
        double step = 0;
        for (int i = 0; i < 3; ++i) step = std::max(step, std::abs(now[i] - previous_[i]));
        steps_.push_back(static_cast<float>(step));
    }
    sizes_.push_back(
        static_cast<float>(std::sqrt(now[0] * now[0] + now[1] * now[1] + now[2] * now[2])));
    std::copy(std::begin(now), std::end(now), previous_);
    havePrevious_ = true;
    moveBall_AccelX_AccelY(*ballView_, static_cast<float>(data->value.x),
                           static_cast<float>(data->value.y));
    chkRingTouched();
}

// Adds the reading to the speed, in points per tick, so a steady tilt speeds the ball up: 0.1 g
// gives 0.1, 0.2, 0.3 and reaches the limit of 6 after about 60 ticks. At an edge the speed on
// that axis drops to zero; otherwise the ball would stick there until an opposite tilt had worked
// off the stored speed.
void DirectionTestViewController::moveBall_AccelX_AccelY(ui::View& ball, float ax, float ay) {
    xSpeed_ = std::clamp(xSpeed_ + ax, -kMaxSpeed, kMaxSpeed);
    ySpeed_ = std::clamp(ySpeed_ + ay, -kMaxSpeed, kMaxSpeed);
    const gfx::Rect frame = ball.frame();
    double x = frame.x() + xSpeed_;
    const double maxX = viewWidth_ - frame.width();
    if (x < 0) {
        x = 0;
        xSpeed_ = 0;
    } else if (x > maxX) {
        x = maxX;
        xSpeed_ = 0;
    }
    // The screen's y grows downward.
    double y = frame.y() - ySpeed_;
    const double maxY = viewHeight_ - frame.height();
    if (y < 0) {
        y = 0;
        ySpeed_ = 0;
    } else if (y > maxY) {
        y = maxY;
        ySpeed_ = 0;
    }
    ui::View::animate(0.01, [&ball, x, y, frame] {
        ball.setFrame({x, y, frame.width(), frame.height()});
    });
}

void DirectionTestViewController::chkRingTouched() {
    const gfx::Rect ball = ballView_->frame();
    const float cx = std::trunc(static_cast<float>(ball.x() + ball.width() / 2));
    const float cy = std::trunc(static_cast<float>(ball.y() + ball.height() / 2));
    for (size_t i = 0; i < ringView_.size(); ++i) {
        if (chkResult_[i]) continue;
        const gfx::Rect ring = ringView_[i]->frame();
        const float dx = static_cast<float>(ring.x() + ring.width() / 2) - cx;
        const float dy = static_cast<float>(ring.y() + ring.height() / 2) - cy;
        // The distance between centres is compared with the ring's whole width, not with the sum
        // of the radii. On a screen 320 wide a touch counts below 60, while the circles themselves
        // meet at 50.
        if (static_cast<float>(ring.width()) > std::sqrt(dx * dx + dy * dy)) {
            chkResult_[i] = true;
            resetCounter();
            blowupRing(ringView_[i]);
            break;
        }
    }
}

void DirectionTestViewController::blowupRing(const std::shared_ptr<ui::View>& ring) {
    std::weak_ptr<DirectionTestViewController> weak =
        std::static_pointer_cast<DirectionTestViewController>(shared_from_this());
    ui::View::animate(
        1.0,
        [ring] {
            ring->setTransform(gfx::AffineTransform::scale(3, 3));
            ring->setAlpha(0);
        },
        [weak](bool) {
            if (auto self = weak.lock()) self->finishWhenAllTouched();
        });
}

// Runs as each ring's animation ends. When the last two animations overlap, both calls find all
// three rings marked, and finishing_ lets the first alone give the verdict. Noise is judged before
// gravity, so a part that fails both reports noise.
void DirectionTestViewController::finishWhenAllTouched() {
    if (finishing_ || hasEnded()) return;
    if (!std::all_of(chkResult_.begin(), chkResult_.end(), [](bool hit) { return hit; })) return;
    finishing_ = true;
    const double step = typicalStep();
    const double gravity = typicalGravity();
    stopTest();
    if (step > kNoisyStep) {
        testFailedWithFailureMessage(CustomUtil::langStr("LOCALIZE_DIRECTIONTEST_NOISY"));
        return;
    }
    if (gravity < kMinGravity || gravity > kMaxGravity) {
        testFailedWithFailureMessage(CustomUtil::langStr("LOCALIZE_DIRECTIONTEST_GRAVITY"));
        return;
    }
    testPassed();
}

std::optional<std::string> DirectionTestViewController::whatWasMissing() const {
    // Checked first, because without a sensor no ring is touched and the loop below would name the
    // top one.
    if (noSensor_) return CustomUtil::langStr("LOCALIZE_REPORT_MISSING_ACCELEROMETER");
    // In the order of the rings: top, lower left, lower right.
    static constexpr const char* kRingKeys[kRings] = {"LOCALIZE_REPORT_MISSING_RING_TOP",
                                                      "LOCALIZE_REPORT_MISSING_RING_LEFT",
                                                      "LOCALIZE_REPORT_MISSING_RING_RIGHT"};
    const auto reached = static_cast<int>(std::count(chkResult_.begin(), chkResult_.end(), true));
    for (size_t i = 0; i < chkResult_.size(); ++i)
        if (!chkResult_[i]) return os::format(CustomUtil::langStr(kRingKeys[i]), reached, kRings);
    return std::nullopt;
}

namespace {

// Taken by value, since nth_element reorders the vector and the callers are const. Steps of 0.01,
// 0.9, 0.02 and 0.01 give index 2 and so 0.02: an even count yields the upper middle value, and a
// single jerk hardly shifts the result.
double directionMedian(std::vector<float> values) {
    if (values.empty()) return 0;
    auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

}  // namespace

double DirectionTestViewController::typicalStep() const {
    return directionMedian(steps_);
}

double DirectionTestViewController::typicalGravity() const {
    return directionMedian(sizes_);
}

// The null checks cover a screen without a sensor and one that was never drawn.
void DirectionTestViewController::stopTest() {
    TestViewController::stopTest();
    cmTimer_.reset();
    if (cmManager_) cmManager_->stopAccelerometerUpdates();
    cmManager_.reset();
    if (ballView_) ballView_->setHidden(true);
    for (auto& ring : ringView_)
        if (ring) ring->setHidden(true);
}
