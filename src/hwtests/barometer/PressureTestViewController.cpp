/*
 * Shows a pressure gauge and feeds altimeter samples to a verdict that passes or fails the test.
 * Control starts when the view appears: setupView settles motion access, polling while the
 * question is open, and then either refuses, closes unscored or builds the screen and starts the
 * sampler. Each sample moves the needle, updates the label and is judged with those before it,
 * until a reading is reached or the timeout ends the wait. The built_ flag keeps the set-up from
 * running twice, and judged_ lets late samples and timeouts fall away once a result stands.
 * Asynchronous callbacks hold the screen weakly, so the object must be owned by a shared_ptr
 * before it appears.
 */
#include "hwtests/barometer/PressureTestViewController.h"

#include <cmath>
#include <numbers>

#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "framework/sampling/PressureVerdict.h"
#include "gfx/Context.h"
#include "gfx/Font.h"
#include "gfx/Path.h"
#include "motion/MotionAccess.h"
#include "motion/SensorRecorder.h"
#include "os/Clock.h"
#include "os/Format.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Screen.h"

namespace {

using motion::MotionAuthorization;

constexpr double kGaugeSide = 600;

// The dial: a dark face with ticks round the lower three quarters.
gfx::Image gaugeFace() {
    gfx::Context c({kGaugeSide, kGaugeSide});
    const gfx::Point mid{kGaugeSide / 2, kGaugeSide / 2};
    c.setFillColor(gfx::Color{0.16, 0.2, 0.26, 1});
    // The disc has radius 296 and the ring is centred on 292 with width 6, so the ring spans 289
    // to 295 and stays inside the disc's edge.
    c.fill(gfx::Path::circle(mid, kGaugeSide / 2 - 4));
    c.setStrokeColor(CustomSetting::customColor(14));
    c.setLineWidth(6);
    c.stroke(gfx::Path::circle(mid, kGaugeSide / 2 - 8));
    c.setStrokeColor(gfx::Color::white(0.85));
    // 31 ticks stand 9 degrees apart, from 135 degrees at the lower left over the top to 405 at
    // the lower right, leaving the gap at the bottom. Each fifth tick is longer and thicker: i = 5
    // lies at 180 degrees and runs from radius 216 to 252, while i = 6 starts at 234.
    for (int i = 0; i <= 30; ++i) {
        const double angle = std::numbers::pi * (0.75 + 1.5 * i / 30);
        const double outer = kGaugeSide * 0.42, inner = outer - (i % 5 ? 18 : 36);
        c.setLineWidth(i % 5 ? 3 : 6);
        c.strokeLine({mid.x + inner * std::cos(angle), mid.y + inner * std::sin(angle)},
                     {mid.x + outer * std::cos(angle), mid.y + outer * std::sin(angle)});
    }
    return c.makeImage();
}

// The needle, pointing straight up from the centre at no rotation.
gfx::Image gaugeNeedle() {
    gfx::Context c({kGaugeSide, kGaugeSide});
    const gfx::Point mid{kGaugeSide / 2, kGaugeSide / 2};
    c.setFillColor(gfx::Color{0.96, 0.36, 0.25, 1});
    // The tip reaches radius 230, so it overlaps the long ticks, which begin at 216, and stops
    // just short of the short ones at 234.
    c.fill(gfx::Path::polygon({{mid.x - 10, mid.y}, {mid.x + 10, mid.y}, {mid.x, mid.y - 230}}));
    c.fill(gfx::Path::circle(mid, 18));
    return c.makeImage();
}

}  // namespace

PressureTestViewController::PressureTestViewController() = default;

PressureTestViewController::~PressureTestViewController() {
    stopUpdates();
}

bool PressureTestViewController::asksMotionAccess() const {
    return PressureSampler::asksMotionAccess();
}

void PressureTestViewController::viewDidLoad() {
    TestViewController::viewDidLoad();
    // Recording the accelerometer briefly raises the motion-access request.
    if (asksMotionAccess()) PressureSampler::askMotionAccess();
}

void PressureTestViewController::viewWillAppear(bool animated) {
    TestViewController::viewWillAppear(animated);
    setupView();
}

void PressureTestViewController::initString() {
    const std::string prefix = "LOCALIZE_BAROMETERTEST";
    setupString({{kTestStringTitle, CustomUtil::langStr(prefix + "_TITLE")},
                 {kTestStringHint, CustomUtil::langStr(prefix + "_HINT")}});
}

void PressureTestViewController::setupView() {
    // The view can appear more than once, so a screen already built, a finished test or a running
    // poll must not start a second set-up.
    if (built_ || hasEnded() || permissionPoll_.isValid()) return;
    if (asksMotionAccess()) {
        const auto status =
            static_cast<MotionAuthorization>(motion::SensorRecorder::authorizationStatus());
        // Restricted access is never asked for again: it ends the test as a refusal does.
        if (status == MotionAuthorization::Denied || status == MotionAuthorization::Restricted) {
            refuseMotionAccess();
            return;
        }
        if (status != MotionAuthorization::Authorized) {
            // Asked again; the set-up goes on once the person has answered, unless the screen
            // has stopped by then. A question nobody answers in time refuses nothing: the test
            // closes unscored, so the screen never stays blank without a way out.
            PressureSampler::askMotionAccess();
            // The timer holds only a weak pointer, so a pending question does not keep a closed
            // screen alive.
            std::weak_ptr<PressureTestViewController> weak =
                std::static_pointer_cast<PressureTestViewController>(shared_from_this());
            const double asked = os::Clock::shared().now();
            permissionPoll_ = os::Timer::repeating(0.25, [weak, asked](os::Timer& timer) {
                auto self = weak.lock();
                if (!self || self->hasEnded()) {
                    timer.invalidate();
                    return;
                }
                const auto now =
                    static_cast<MotionAuthorization>(motion::SensorRecorder::authorizationStatus());
                // Polling goes on only while the question is open and under 30 seconds old; an
                // answer is noticed within about a quarter of a second.
                if (now == MotionAuthorization::NotDetermined &&
                    os::Clock::shared().now() - asked < kPermissionWait)
                    return;
                // The poll must end before setupView is called again, because setupView returns at
                // once while the poll is valid. That second call reads the status afresh and
                // either refuses or builds.
                timer.invalidate();
                if (now == MotionAuthorization::NotDetermined)
                    self->motionQuestionUnanswered();
                else
                    self->setupView();
            });
            return;
        }
    }
    build();
}

void PressureTestViewController::refuseMotionAccess() {
    // Marked as built although no gauge exists, so that a later appearance does not begin the test
    // after the refusal.
    built_ = true;
    setupWithFrame(ui::Screen::main().bounds());
    initString();
    TestStrings strings = stringDict();
    strings.erase(kTestStringHint);
    setupString(strings);
    failWithReason("LOCALIZE_ONETAP_FAIL_MOTION_PERMISSION");
}

void PressureTestViewController::motionQuestionUnanswered() {
    // An answer given while the alert is up starts nothing, and the countdown must not fail the
    // test meanwhile.
    stopUpdates();
    // judged_ stays false here because nothing was decided; received drops late samples by finding
    // the sampler stopped.
    stopCountdownTimer();
    testCancelledWithTitle_message(CustomUtil::langStr("LOCALIZE_BAROMETERTEST_TITLE"),
                                   CustomUtil::langStr("LOCALIZE_BAROMETERTEST_MOTION_UNANSWERED"));
}

void PressureTestViewController::build() {
    built_ = true;
    setupWithFrame(ui::Screen::main().bounds());
    initString();
    setupActionTest();
    objectInitialze();
    setAltimeter();
}

// Sizes follow the view's width: at 400 the square's side c is 320 with its left edge at 40, and
// the label, placed in the gauge's own coordinates, sits at y 224 with height 64 and a font size
// of 38.4.
void PressureTestViewController::objectInitialze() {
    const double c = viewWidth_ * 0.8;
    const gfx::Rect square{viewWidth_ / 2 - c / 2, viewHeight_ / 2 - c / 2, c, c};
    gaugeView_ = std::make_shared<ui::ImageView>(square);
    gaugeView_->setImage(gaugeFace());
    view()->addSubview(gaugeView_);
    altimeterPointer_ = std::make_shared<ui::ImageView>(square);
    altimeterPointer_->setImage(gaugeNeedle());
    view()->addSubview(altimeterPointer_);
    // Kept as the base for each rotation, so every reading sets an absolute angle and successive
    // samples do not add up.
    originalTransform_ = altimeterPointer_->transform();
    pressureLabel_ =
        std::make_shared<ui::Label>(gfx::Rect{(c - 2 * c / 3) / 2, 0.7 * c, 2 * c / 3, c / 5});
    pressureLabel_->setText("-- kPa");
    pressureLabel_->setTextAlignment(gfx::TextAlignment::Center);
    pressureLabel_->setFont(gfx::Font::named("Helvetica-Bold", c / 5 * 0.6)
                                .value_or(gfx::Font::boldSystemFont(c / 5 * 0.6)));
    pressureLabel_->setTextColor(gfx::Color::white());
    pressureLabel_->setAdjustsFontSizeToFitWidth(true);
    gaugeView_->addSubview(pressureLabel_);
    pressureArray_.clear();
}

void PressureTestViewController::setAltimeter() {
    // Without an altimeter the test closes with no verdict instead of failing.
    if (!PressureSampler::isAvailable()) {
        closePressed();
        return;
    }
    std::weak_ptr<PressureTestViewController> weak =
        std::static_pointer_cast<PressureTestViewController>(shared_from_this());
    sampler_->start(
        kTimeOut,
        [weak](std::optional<motion::AltitudeData> data, int error) {
            if (auto self = weak.lock()) self->received(data, error);
        },
        [weak] {
            if (auto self = weak.lock()) self->testPressureTimeOut();
        });
}

void PressureTestViewController::received(std::optional<motion::AltitudeData> data, int error) {
    if (judged_ || hasEnded() || !sampler_->isRunning()) return;
    if (error == motion::kMotionErrorNotAuthorized) {
        failWithReason("LOCALIZE_ONETAP_FAIL_MOTION_PERMISSION");
        return;
    }
    // A callback without data returns before the timeout is cancelled, so errors other than
    // refused access leave the wait for a first sample running.
    if (!data) return;
    // The countdown runs from the first sample.
    if (sampler_->cancelTimeOut()) resetCounter();
    pressureArray_.push_back(data->pressure);
    setPressureGuageWithPressure(static_cast<float>(data->pressure));
    if (pressureLabel_) pressureLabel_->setText(os::format("%.1f kPa", data->pressure));
    // The whole series is judged again after each sample, and NeedMore simply waits for the next
    // one.
    if (pressureverdict::judge(pressureArray_, SampleUse::Screen).reading !=
        pressureverdict::Reading::NeedMore) {
        // Set before stopping, so no further sample joins the array and pressureJudgement judges
        // the same series that ended the sampling.
        judged_ = true;
        stopUpdates();
        pressureJudgement();
    }
}

void PressureTestViewController::setPressureGuageWithPressure(float kPa) {
    if (!altimeterPointer_) return;
    // 300 kPa would be half a turn from straight up, so 100 kPa turns the needle by 60 degrees.
    const gfx::AffineTransform to =
        originalTransform_.rotated(static_cast<double>(kPa) / 300 * std::numbers::pi);
    // The animation captures the needle's own pointer, not the screen, so it stays valid if the
    // screen goes away first.
    auto pointer = altimeterPointer_;
    ui::View::animate(0.5, 0, ui::AnimationOptions::BeginFromCurrentState,
                      [pointer, to] { pointer->setTransform(to); });
}

void PressureTestViewController::pressureJudgement() {
    const auto verdict = pressureverdict::judge(pressureArray_, SampleUse::Screen);
    if (verdict.passed())
        testPassed();
    else
        failWithReason(verdict.reason);
}

void PressureTestViewController::testPressureTimeOut() {
    if (judged_ || hasEnded()) return;
    // The altimeter's own question is still up: no reading came because nobody answered it.
    if (static_cast<MotionAuthorization>(motion::SensorRecorder::authorizationStatus()) ==
        MotionAuthorization::NotDetermined) {
        motionQuestionUnanswered();
        return;
    }
    judged_ = true;
    stopUpdates();
    failWithReason("LOCALIZE_BAROMETERTEST_NO_READING");
}

void PressureTestViewController::failWithReason(const char* key) {
    // Set here as well because the refusal in received does not stop the sampler itself; later
    // callbacks then return at the judged_ check.
    judged_ = true;
    testFailedWithFailureMessage(CustomUtil::langStr(key));
}

void PressureTestViewController::stopUpdates() {
    sampler_->stop();
}

void PressureTestViewController::stopTest() {
    TestViewController::stopTest();
    // Dropping the poll keeps a late answer to the motion question from building a screen that has
    // stopped.
    permissionPoll_.reset();
    stopUpdates();
}

void PressureTestViewController::closePressed() {
    // The poll and the sampler are stopped before the base class closes the screen.
    stopTest();
    TestViewController::closePressed();
}
