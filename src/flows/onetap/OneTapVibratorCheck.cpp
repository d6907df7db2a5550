/*
 * Runs a VibrationSampler and judges the records it hands back. testVibrator ends an earlier run
 * and starts a new sampler; calcVibrateResult looks for rises in the records and passes or fails
 * the stage on them.
 */
#include "flows/onetap/OneTapVibratorCheck.h"

#include "core/CustomUtil.h"
#include "framework/sampling/VibrationVerdict.h"

OneTapVibratorCheck::OneTapVibratorCheck(OneTapCheckHost& host) : host_(host) {}

OneTapVibratorCheck::~OneTapVibratorCheck() {
    stop();
}

void OneTapVibratorCheck::start(CheckType) {
    testVibrator();
}

void OneTapVibratorCheck::testVibrator() {
    stop();
    if (!VibrationSampler::hasMotor()) {
        // Only a phone has the motor: a missing part is not a fault.
        host_.completeStageWithoutPart(CustomUtil::langStr("LOCALIZE_ONETAP_NO_VIBRATOR"));
        return;
    }
    sampler_ = std::make_shared<VibrationSampler>(kVibrations, kRecordCount, true);
    // The sampler belongs to this check, which outlives its callbacks.
    sampler_->start([this](const std::vector<Record>& records) { calcVibrateResult(records); });
}

void OneTapVibratorCheck::calcVibrateResult(const std::vector<Record>& records) {
    // The same rises serve both questions: whether the stage passes and, if not, which reason is
    // shown.
    const auto rises = vibrationverdict::countRises(records, SampleUse::OneTap);
    if (vibrationverdict::passes(rises, SampleUse::OneTap))
        host_.completeStage(CheckScorePassed, std::nullopt);
    else
        host_.completeStage(CheckScoreFailed,
                            CustomUtil::langStr(vibrationverdict::failureKey(rises)));
}

void OneTapVibratorCheck::stop() {
    // The sampler's callback holds a bare this, so the destructor relies on this call.
    if (sampler_) sampler_->stop();
}
