/*
 * Keeps the choice single by giving each button its own map of weak pointers to the others.
 * Grouping gathers the members first and then writes them into each map, while a press walks the
 * pressed button's map to clear the rest. Each map has its own mutex and relatedButtons returns a
 * snapshot, so grouping and ungrouping hold one lock at a time.
 */
#include "shell/MCRadioButton.h"

#include <set>

std::shared_ptr<MCRadioButton> MCRadioButton::radioButtonWithFrame_imageSize_imageAlignment(
    const gfx::Rect& frame, double imageSize, uint64_t alignment) {
    return std::make_shared<MCRadioButton>(frame, imageSize, alignment);
}

MCRadioButton::MCRadioButton(const gfx::Rect& frame, double imageSize, uint64_t alignment)
    : MCSelectableButton(frame, imageSize, alignment, "MCRadioButtonUnchecked",
                         "MCRadioButtonChecked") {}

void MCRadioButton::addRelationshipBetweenButtons(const Buttons& buttons) {
    Buttons all;
    std::set<const MCRadioButton*> seen;
    auto add = [&](const std::shared_ptr<MCRadioButton>& b) {
        if (b && seen.insert(b.get()).second) all.push_back(b);
    };
    // If A is already related to B, passing A and C gathers A, B and C, and each then receives the
    // other two. Null and repeated entries drop out in add.
    for (const auto& b : buttons) {
        add(b);
        if (b)
            for (const auto& related : b->relatedButtons()) add(related);
    }
    for (const auto& b : all) b->addRelatedButtons(all);
}

void MCRadioButton::removeRelationshipForButton(const std::shared_ptr<MCRadioButton>& button) {
    if (!button) return;
    for (const auto& related : button->relatedButtons()) related->removeRelatedButton(button);
}

void MCRadioButton::addRelatedButtons(const Buttons& buttons) {
    std::lock_guard lock(relatedMutex_);
    // Assigning replaces an entry with the same key, so a new button created at a dead one's
    // address takes over the expired entry.
    for (const auto& b : buttons)
        if (b && b.get() != this) relatedButtons_[b.get()] = b;
}

void MCRadioButton::removeRelatedButton(const std::shared_ptr<MCRadioButton>& button) {
    std::lock_guard lock(relatedMutex_);
    relatedButtons_.erase(button.get());
}

void MCRadioButton::removeAllRelatedButtons() {
    std::lock_guard lock(relatedMutex_);
    relatedButtons_.clear();
}

MCRadioButton::Buttons MCRadioButton::relatedButtons() const {
    std::lock_guard lock(relatedMutex_);
    Buttons out;
    // Expired entries are skipped here but stay in the map.
    for (const auto& [key, weak] : relatedButtons_)
        if (auto b = weak.lock()) out.push_back(std::move(b));
    return out;
}

void MCRadioButton::buttonPressed() {
    // Held through the whole loop and not recursive: nothing that setSelected runs on this thread
    // may call this button's relation methods.
    std::lock_guard lock(relatedMutex_);
    setSelected(true);
    for (const auto& [key, weak] : relatedButtons_)
        if (auto b = weak.lock()) b->setSelected(false);
}
