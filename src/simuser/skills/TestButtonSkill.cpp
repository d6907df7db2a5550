#include "simuser/skills/TestButtonSkill.h"

#include "simuser/SimulatedUser.h"
#include "tester/Tester.h"

namespace simuser {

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
    // Nothing is pressed while an alert or a system prompt covers the screen.
    if (person.tester().isAlertShowing()) return;
    for (const Offer& offer : kOffers) {
        const std::string caption = person.words().text(offer.key);
        if (caption.empty()) continue;
        auto button = person.tester().findByText(caption);
        if (!button) {
            if (pressed_ == caption) pressed_.clear();
            continue;
        }
        if (pressed_ == caption) continue;
        pressed_ = caption;
        person.note(person.say(offer.journalKey, offer.english));
        person.press(*button);
        return;
    }
}

}  // namespace simuser
