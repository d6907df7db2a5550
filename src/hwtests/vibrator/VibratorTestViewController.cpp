/*
 * Judges the vibrator in one sampled stage. runStage starts the sampler and returns; the sampler's
 * callback adds the rises to rises_ and then advances, and a stage other than 0 shows the row's
 * score from that tally. isPassed and failureMessage read the same tally.
 */
#include "hwtests/vibrator/VibratorTestViewController.h"

#include "core/CustomUtil.h"
#include "os/Format.h"

VibratorTestViewController::VibratorTestViewController() = default;
VibratorTestViewController::~VibratorTestViewController() = default;

void VibratorTestViewController::viewDidLoad() {
    ItemListTestViewController::viewDidLoad();
    view()->setAccessibilityIdentifier("VibratorTest.screen");
    // Each load starts with an empty tally, since calcResult only adds to it.
    rises_ = {};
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
                // The tally must be complete before advance(), because the row's score is worked
                // out from it.
                self->calcResult(records);
                self->advance();
            }
        });
        return;
    }
    showItemResultImgWithScore_ItemNo(vibrationverdict::rowScore(rises_), 0);
}

void VibratorTestViewController::calcResult(const std::vector<Record>& records) {
    const auto rises = vibrationverdict::countRises(records, SampleUse::Screen);
    rises_.over300 += rises.over300;
    rises_.over10 += rises.over10;
    // Noise is kept once found: a later quiet batch does not clear it.
    rises_.noisy = rises_.noisy || rises.noisy;
}

std::optional<std::string> VibratorTestViewController::failureMessage() const {
    // Only a sensor too noisy to tell has more to say than the common notice.
    if (!rises_.noisy) return std::nullopt;
    return CustomUtil::langStr(vibrationverdict::failureKey(rises_));
}

void VibratorTestViewController::stopTest() {
    ItemListTestViewController::stopTest();
    // The sampler exists only after viewDidLoad, so a stop that comes earlier finds none.
    if (sampler_) sampler_->stop();
}
