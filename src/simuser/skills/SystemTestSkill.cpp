#include "simuser/skills/SystemTestSkill.h"

#include <cctype>
#include <string>
#include <vector>

#include "hw/Device.h"
#include "hw/Profile.h"
#include "os/Format.h"
#include "simuser/SimulatedUser.h"
#include "tester/Tester.h"
#include "ui/View.h"

namespace simuser {

namespace {

// What Settings > General > About shows: the model name, and the capacity as the box gives it
// (whole gigabytes rounded up to the size the phone was sold as).
struct AboutPage {
    std::string modelName;
    std::string capacity;
};

AboutPage aboutThisPhone() {
    const hw::Profile profile = hw::Device::current().profile();
    AboutPage page;
    if (profile.json.is_object() && profile.json.contains("modelName") &&
        profile.json["modelName"].is_string())
        page.modelName = profile.json["modelName"].get<std::string>();
    const uint64_t gigabytes = profile.storage.capacity / 1'000'000'000ULL;
    uint64_t sold = 1;
    while (sold < gigabytes) sold <<= 1;
    page.capacity = os::format("%lluG", static_cast<unsigned long long>(sold));
    return page;
}

// The words of a name as a person reads them: letters and digits, each run on its own, in any
// case ("iPhone8" and "iPhone 8" read alike).
std::vector<std::string> wordsOf(const std::string& text) {
    std::vector<std::string> words;
    int kind = 0;  // 0 none, 1 letters, 2 digits
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        const int k = std::isdigit(u) ? 2 : std::isalpha(u) ? 1 : 0;
        if (k == 0) {
            kind = 0;
            continue;
        }
        if (k != kind) words.emplace_back();
        words.back() += static_cast<char>(std::tolower(u));
        kind = k;
    }
    return words;
}

// Taps the visible choice that reads as `text`; false when none shows.
bool choose(SimulatedUser& person, const std::string& text, bool asWords) {
    if (text.empty()) return false;
    const auto wanted = wordsOf(text);
    for (const auto& view : person.tester().allViews(true)) {
        const std::string shown = view->displayedText();
        if (shown.empty() || (asWords ? wordsOf(shown) != wanted : shown != text)) continue;
        return person.press(*view);
    }
    return false;
}

// One look at the screen's words: whether one of these screens' titles is among them.
bool onSystemTestScreen(const SimulatedUser& person) {
    const std::string shown = person.tester().screenText();
    for (const char* title :
         {"LOCALIZE_MEMTEST_TITLE", "LOCALIZE_CPUTEST_TITLE", "LOCALIZE_HDDTEST_TITLE",
          "LOCALIZE_CALLINGTEST_TITLE", "LOCALIZE_SPECTEST_TITLE"}) {
        const std::string text = person.words().text(title);
        if (!text.empty() && shown.find(text) != std::string::npos) return true;
    }
    return false;
}

}  // namespace

void SystemTestSkill::answer(SimulatedUser& person) {
    if (!onSystemTestScreen(person)) return;
    const AboutPage about = aboutThisPhone();
    if (!answeredModel_ && person.showing("LOCALIZE_SPECTEST_QUESTION_0") &&
        choose(person, about.modelName, true)) {
        answeredModel_ = true;
        return;
    }
    if (!answeredStorage_ && person.showing("LOCALIZE_SPECTEST_QUESTION_1") &&
        choose(person, about.capacity, false)) {
        answeredStorage_ = true;
        person.note(person.say("LOCALIZE_REPORT_USER_ANSWERED_QUIZ",
                               "answered the model and storage questions from the phone's "
                               "settings"));
        return;
    }
    // The start and done buttons, once the screen enables them.
    for (const char* caption :
         {"LOCALIZE_TESTVIEW_COMMON_TEST_START", "LOCALIZE_TESTVIEW_COMMON_TEST_DONE"}) {
        const std::string text = person.words().text(caption);
        if (text.empty()) continue;
        for (const auto& view : person.tester().findAllByText(text)) {
            if (!person.tester().isVisible(*view)) continue;
            const ui::View* button = view->superview();
            if (button && !button->isUserInteractionEnabled()) continue;
            // The quiz's facts are read before Done, which closes them: the step is pictured as
            // they stood, once read (the button's fill has come to its end by then).
            const bool facts = answeredStorage_ && !readFacts_ &&
                               caption == std::string("LOCALIZE_TESTVIEW_COMMON_TEST_DONE") &&
                               person.showing("LOCALIZE_SPECTEST_TITLE");
            if (facts) person.tester().wait(kReadingSeconds);
            const std::string seen = facts ? person.glance() : std::string();
            if (person.press(*view) && facts) {
                readFacts_ = true;
                person.note(os::format(person.say("LOCALIZE_REPORT_USER_READ_FACTS",
                                                  "read the phone's facts and tapped \"%@\""),
                                       text),
                            seen);
            }
            return;
        }
    }
}

}  // namespace simuser
