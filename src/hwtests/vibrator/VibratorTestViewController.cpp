#include "hwtests/vibrator/VibratorTestViewController.h"

#include <algorithm>
#include <limits>

#include "core/CustomUtil.h"
#include "os/Format.h"

VibratorTestViewController::VibratorTestViewController() = default;
VibratorTestViewController::~VibratorTestViewController() = default;

void VibratorTestViewController::viewDidLoad() {
    ItemListTestViewController::viewDidLoad();
    view()->setAccessibilityIdentifier("VibratorTest.screen");
    passCnt1_ = passCnt2_ = 0;
    // On a model without the motor no accelerometer is used: every value reads 0.
    sampler_ = std::make_shared<VibrationSampler>(kVibrations, kUsed, VibrationSampler::hasMotor());
}

void VibratorTestViewController::initString() {
    const std::string prefix = "LOCALIZE_VIBRATORTEST";
    setupString({{kTestStringTitle, CustomUtil::langStr(prefix + "_TITLE")},
                 {kTestStringItemHeader, CustomUtil::langStr(prefix + "_HEADER")},
                 {kTestStringFailedMessage, CustomUtil::langStr(prefix + "_FAILED")},
                 {"ITEM_1", CustomUtil::langStr(os::format("%@_ITEM%02d", prefix, 1))}});
}

void VibratorTestViewController::runStage(int32_t stage) {
    if (stage == 0) {
        std::weak_ptr<VibratorTestViewController> weak =
            std::static_pointer_cast<VibratorTestViewController>(shared_from_this());
        sampler_->start([weak](const std::vector<Record>& records) {
            if (auto self = weak.lock()) {
                self->calcResult(records);
                self->advance();
            }
        });
        return;
    }
    showItemResultImgWithScore_ItemNo(rowScore(passCnt1_, passCnt2_), 0);
}

CheckScore VibratorTestViewController::rowScore(int passCount1, int passCount2) {
    if (passes(passCount1, passCount2)) return 100;
    return passCount1 == 2 ? 60 : 0;
}

void VibratorTestViewController::calcResult(const std::vector<Record>& records) {
    const Counts counts = countRises(records);
    passCnt1_ += counts.over300;
    passCnt2_ += counts.over10;
}

VibratorTestViewController::Counts VibratorTestViewController::countRises(
    const std::vector<Record>& records) {
    Counts counts;
    const int n = static_cast<int>(records.size());
    for (int i = 0; i < n; ++i) {
        if (records[static_cast<size_t>(i)].marker != 1.0f) continue;
        double before = 0, after = 0;
        for (int j = std::max(0, i - kWindow); j < i; ++j)
            before += records[static_cast<size_t>(j)].change;
        for (int j = i; j < std::min(n, i + kWindow); ++j)
            after += records[static_cast<size_t>(j)].change;
        const double ratio = before > 0  ? (after - before) * 100 / before
                             : after > 0 ? std::numeric_limits<double>::infinity()
                                         : 0;
        // A rise counts only when the motion grew by a clear amount too: on a still phone the
        // ratio of two sums of sensor jitter alone would count by chance.
        if ((after - before) / kWindow > kMinRise) {
            if (ratio > 300) ++counts.over300;
            if (ratio > 10) ++counts.over10;
        }
        i += kWindow;
    }
    return counts;
}

void VibratorTestViewController::stopTest() {
    ItemListTestViewController::stopTest();
    if (sampler_) sampler_->stop();
}
