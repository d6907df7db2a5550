#include "flows/onetap/OneTapVibratorCheck.h"

#include <algorithm>

#include "core/CustomUtil.h"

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
    if (hasVibrationRise(records, records.size()))
        host_.completeStage(CheckScorePassed, std::nullopt);
    else
        host_.completeStage(CheckScoreFailed,
                            CustomUtil::langStr("LOCALIZE_ONETAP_FAIL_NO_VIBRATION"));
}

bool OneTapVibratorCheck::hasVibrationRise(const std::vector<Record>& records, size_t count) {
    count = std::min(count, records.size());
    const size_t window = static_cast<size_t>(kWindow);
    for (size_t i = window; i + window <= count;) {
        if (records[i].marker != 1.0f) {
            ++i;
            continue;
        }
        float before = 0, after = 0;
        for (size_t k = i - window; k < i; ++k) before += records[k].change;
        for (size_t k = i; k < i + window; ++k) after += records[k].change;
        const bool clear = after / static_cast<float>(window) > kMinShake;
        const bool rose =
            clear && (before > 0 ? (after - before) * 100 / before > kMinRisePercent : true);
        if (rose) return true;
        i += window + 1;
    }
    return false;
}

void OneTapVibratorCheck::stop() {
    if (sampler_) sampler_->stop();
}
