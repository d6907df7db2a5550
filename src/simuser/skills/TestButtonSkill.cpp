#include "simuser/skills/TestButtonSkill.h"

#include "simuser/SimulatedUser.h"
#include "tester/Tester.h"
#include "ui/Control.h"

namespace simuser {

namespace {

// A button that is greyed out, or a caption on a panel that takes no touch, is not offered.
bool isOffered(const ui::View& caption) {
    if (auto control = dynamic_cast<const ui::Control*>(&caption)) return control->isEnabled();
    for (const ui::View* v = caption.superview(); v; v = v->superview()) {
        if (auto control = dynamic_cast<const ui::Control*>(v)) return control->isEnabled();
        if (!v->isUserInteractionEnabled()) return false;
    }
    return true;
}

}  // namespace

void TestButtonSkill::answer(SimulatedUser& person) {
    struct Offer {
        const char* key;
        const char* journalKey;
        const char* english;
    };
    static constexpr Offer kOffers[] = {
        {"LOCALIZE_TESTVIEW_COMMON_TEST_START", "LOCALIZE_REPORT_USER_TAPPED_START",
         "tapped START"},
        {"LOCALIZE_TESTVIEW_COMMON_TEST_DONE", "LOCALIZE_REPORT_USER_TAPPED_DONE", "tapped DONE"},
        {"LOCALIZE_COMMON_COMPLETE", "LOCALIZE_REPORT_USER_TAPPED_COMPLETE", "tapped Complete"},
    };
    // Nothing is pressed while an alert or a system prompt covers the screen, nor once a control
    // the run needs has not responded.
    if (person.tester().isAlertShowing() || person.stuckAt()) return;
    // The button pressed last stays pressed while it shows; a screen's own button of the same
    // caption (the next test's Complete) is another.
    const auto pressed = pressed_.lock();
    for (const Offer& offer : kOffers) {
        const std::string caption = person.words().text(offer.key);
        if (caption.empty()) continue;
        auto button = person.tester().findByText(caption);
        if (!button) {
            if (caption_ == caption) testEnded(person);
            continue;
        }
        if (button == pressed) continue;
        // A greyed-out button is not pressed yet: it may be offered later. One a page covers
        // (the failure page over the finished test) is not seen.
        if (!isOffered(*button) || !person.inFront(*button)) continue;
        pressed_ = button;
        caption_ = caption;
        // Said once the tap is felt, pictured as the person saw the button before tapping it.
        const std::string seen = person.glance();
        if (person.press(*button)) person.note(person.say(offer.journalKey, offer.english), seen);
        return;
    }
}

}  // namespace simuser
