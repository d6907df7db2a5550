/*
 * Collects air-pressure samples for one check and hands the host a single result. testBarometer()
 * turns away models without the part and refused access, then starts the sampler, whose readings
 * go to received() and whose fallback goes to checkBarometerStatus(), where the samples are
 * judged. running_ is the gate between them: each way to a result calls stopUpdates() first, so
 * callbacks that come later find it false and return.
 */
#include "flows/onetap/OneTapBarometerCheck.h"

#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "framework/sampling/PressureVerdict.h"
#include "motion/MotionAccess.h"
#include "motion/SensorRecorder.h"
#include "os/Format.h"

OneTapBarometerCheck::OneTapBarometerCheck(OneTapCheckHost& host) : host_(host) {}

OneTapBarometerCheck::~OneTapBarometerCheck() {
    stopUpdates();
}

void OneTapBarometerCheck::start(CheckType) {
    testBarometer();
}

// Starts afresh each time: the old run is stopped and its samples dropped, so they cannot count
// towards the new verdict. The early returns leave running_ false.
void OneTapBarometerCheck::testBarometer() {
    stopUpdates();
    {
        std::lock_guard lock(mutex_);
        pressureArray_.clear();
    }
    if (!PressureSampler::isAvailable()) {
        // No barometer on the model: a missing part is not a fault.
        host_.completeStageWithoutPart(CustomUtil::langStr("LOCALIZE_ONETAP_NO_BAROMETER"));
        return;
    }
    // Restricted access is never asked for: it is a refusal as a denial is.
    if (motionAccessRefused()) {
        host_.completeStage(CheckScoreFailed,
                            CustomUtil::langStr("LOCALIZE_ONETAP_FAIL_MOTION_PERMISSION"));
        return;
    }
    // Raises the motion-access prompt the altimeter needs.
    if (PressureSampler::asksMotionAccess()) PressureSampler::askMotionAccess();
    // Set before the sampler starts, since received() and checkBarometerStatus() ignore calls
    // while it is false.
    running_ = true;
    std::weak_ptr<OneTapBarometerCheck> weak = weak_from_this();
    sampler_->start(
        kFallbackSeconds,
        [weak](std::optional<motion::AltitudeData> data, int error) {
            if (auto check = weak.lock()) check->received(data, error);
        },
        [weak] {
            if (auto check = weak.lock()) check->checkBarometerStatus();
        });
}

void OneTapBarometerCheck::received(std::optional<motion::AltitudeData> data, int error) {
    if (!running_) return;
    // Either an error code or absent data ends the check; samples gathered before it are not
    // judged.
    if (error != 0 || !data) {
        stopUpdates();
        // The altimeter reports an error also when the person refuses the motion access it asked.
        host_.completeStage(
            CheckScoreFailed,
            CustomUtil::langStr(motionAccessRefused() ? "LOCALIZE_ONETAP_FAIL_MOTION_PERMISSION"
                                                      : "LOCALIZE_ONETAP_FAIL_BAROMETER_ERROR"));
        return;
    }
    // The fallback is meant for a barometer that stays silent, and this one has just given a
    // reading.
    sampler_->cancelTimeOut();
    CustomSetting::showInfoOnMonitor(
        os::format("Pressure test result:\npressure : %.1f\nrelative altitude : %1.f",
                   data->pressure, data->relativeAltitude));
    size_t count = 0;
    {
        std::lock_guard lock(mutex_);
        pressureArray_.push_back(data->pressure);
        // The count is taken under the lock, but the verdict is called after its release:
        // checkBarometerStatus() reads pressureArray(), which locks the same non-recursive mutex
        // and would deadlock.
        count = pressureArray_.size();
    }
    if (count >= pressureverdict::samplesNeeded(SampleUse::OneTap)) checkBarometerStatus();
}

// Called when enough samples are in or when the fallback fires, so the list may be short or empty;
// judge() gets it as it is.
void OneTapBarometerCheck::checkBarometerStatus() {
    if (!running_) return;
    stopUpdates();
    // No reading because the motion question is still up: nothing was refused and nothing was
    // measured, so the check ends without a score.
    if (static_cast<motion::MotionAuthorization>(motion::SensorRecorder::authorizationStatus()) ==
        motion::MotionAuthorization::NotDetermined) {
        host_.completeStage(CheckScoreNotTested,
                            CustomUtil::langStr("LOCALIZE_BAROMETERTEST_MOTION_UNANSWERED"));
        return;
    }
    const auto verdict = pressureverdict::judge(pressureArray(), SampleUse::OneTap);
    // A verdict without a reason passes no text to the host; otherwise the reason is the key of a
    // localized string.
    host_.completeStage(verdict.passed() ? CheckScorePassed : CheckScoreFailed,
                        verdict.reason
                            ? std::optional<std::string>(CustomUtil::langStr(verdict.reason))
                            : std::nullopt);
}

void OneTapBarometerCheck::stop() {
    stopUpdates();
}

void OneTapBarometerCheck::stopUpdates() {
    // The flag falls before the sampler is stopped, so a callback arriving during the stop is
    // already ignored.
    running_ = false;
    sampler_->stop();
}

// An access not yet decided is no refusal: testBarometer() goes on to ask for it, and
// checkBarometerStatus() handles it apart.
bool OneTapBarometerCheck::motionAccessRefused() {
    using motion::MotionAuthorization;
    const auto access =
        static_cast<MotionAuthorization>(motion::SensorRecorder::authorizationStatus());
    return access == MotionAuthorization::Denied || access == MotionAuthorization::Restricted;
}

// Returns a copy made under the lock, so the caller can read it while new samples arrive.
std::vector<double> OneTapBarometerCheck::pressureArray() const {
    std::lock_guard lock(mutex_);
    return pressureArray_;
}
