#include "shell/ImpactFeedbackGenerator.h"

#include <mutex>

namespace {

struct Record {
    std::mutex mutex;
    std::vector<ImpactFeedbackGenerator::Style> impacts;
};

Record& record() {
    static Record r;
    return r;
}

}  // namespace

void ImpactFeedbackGenerator::impactOccurred() {
    std::lock_guard lock(record().mutex);
    record().impacts.push_back(style_);
}

std::vector<ImpactFeedbackGenerator::Style> ImpactFeedbackGenerator::recordedImpacts() {
    std::lock_guard lock(record().mutex);
    return record().impacts;
}

void ImpactFeedbackGenerator::resetRecord() {
    std::lock_guard lock(record().mutex);
    record().impacts.clear();
}
