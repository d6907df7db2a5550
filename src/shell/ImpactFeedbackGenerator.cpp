/*
 * Plays an impact on the vibrator and notes its style in a record shared by all generators of one
 * environment, which the static calls read and clear.
 */
#include "shell/ImpactFeedbackGenerator.h"

#include <mutex>

#include "hw/Device.h"
#include "hw/Vibrator.h"
#include "os/EnvironmentSlot.h"

struct ImpactFeedbackGenerator::Record {
    std::mutex mutex;
    std::vector<Style> impacts;
};

std::shared_ptr<ImpactFeedbackGenerator::Record> ImpactFeedbackGenerator::makeRecord() {
    return std::make_shared<Record>();
}

namespace {

ImpactFeedbackGenerator::Record& record() {
    return os::shared<ImpactFeedbackGenerator::Record>();
}

}  // namespace

void ImpactFeedbackGenerator::impactOccurred() {
    {
        // The lock ends with this block, so the vibrator is driven without holding up threads that
        // read the record.
        std::lock_guard lock(record().mutex);
        record().impacts.push_back(style_);
    }
    const double intensity = style_ == Style::Light ? 0.4 : style_ == Style::Medium ? 0.7 : 1.0;
    hw::Device::current().service<hw::Vibrator>().impact(intensity);
}

std::vector<ImpactFeedbackGenerator::Style> ImpactFeedbackGenerator::recordedImpacts() {
    std::lock_guard lock(record().mutex);
    // The copy is made while the lock is held, so later impacts do not change the caller's list.
    return record().impacts;
}

void ImpactFeedbackGenerator::resetRecord() {
    std::lock_guard lock(record().mutex);
    record().impacts.clear();
}
