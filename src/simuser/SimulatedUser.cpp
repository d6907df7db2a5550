#include "SimulatedUser.h"

#include <algorithm>
#include <utility>

#include "os/Clock.h"
#include "tester/Tester.h"
#include "ui/Control.h"

namespace simuser {

namespace {

// How often the user looks at the screen during a run: a person reacts within a moment.
constexpr double kLookInterval = 0.25;

constexpr const char* kTabTitleKeys[][2] = {
    {"LOCALIZE_TAB_MARKET", "LOCALIZE_TAB_MEMBER"},  // the web tab reads one or the other
    {"LOCALIZE_TAB_STATUS", nullptr},
    {"LOCALIZE_TAB_CHECK", nullptr},
    {"LOCALIZE_TAB_SHARE", nullptr},
};

// Answers that go on and answers that hold back, as the app's alerts word them.
constexpr const char* kGoOnKeys[] = {"LOCALIZE_COMMON_CONFIRM", "LOCALIZE_COMMON_UNDERSTAND",
                                     "LOCALIZE_COMMON_YES", "LOCALIZE_COMMON_AGREE",
                                     "LOCALIZE_COMMON_CONFIRMATION"};
constexpr const char* kHoldBackKeys[] = {"LOCALIZE_COMMON_CANCEL", "LOCALIZE_COMMON_NO"};

constexpr const char* kPlugHeadphones = "LOCALIZE_COMMON_TEST_PLUG_EARPHONE";
constexpr const char* kUnplugHeadphones = "LOCALIZE_ONETAP_EARPHONE_NEED_REMOVE";

constexpr const char* kStartButton = "OneTap.start";
constexpr const char* kPauseButton = "OneTap.pause";

}  // namespace

SimulatedUser::SimulatedUser(ui::Tester& tester, Vocabulary words, Permissions permissions)
    : tester_(tester), words_(std::move(words)), permissions_(permissions) {}

void SimulatedUser::note(const std::string& line) {
    journal_.push_back(line);
}

bool SimulatedUser::showing(const std::string& key) const {
    const std::string text = words_.text(key);
    return !text.empty() && tester_.isShowing(text, false);
}

bool SimulatedUser::press(const ui::View& view) {
    // The control the finger aims at: the view or the button it sits on.
    const ui::View* target = &view;
    for (const ui::View* v = &view; v; v = v->superview()) {
        if (dynamic_cast<const ui::Control*>(v)) {
            target = v;
            break;
        }
    }
    if (tester_.tap(*target)) return true;
    // Nothing happened (a worn panel may not feel that spot): a person tries elsewhere on it.
    const gfx::Rect frame = target->convertRect(target->bounds(), nullptr);
    for (const auto& [x, y] : {std::pair{0.92, 0.5}, {0.08, 0.5}, {0.5, 0.08}, {0.5, 0.92}}) {
        if (tester_.tapAt({frame.x() + x * frame.width(), frame.y() + y * frame.height()})) {
            note("tapped again, further along: the first tap was not felt");
            return true;
        }
    }
    return false;
}

bool SimulatedUser::tabNamed(const std::string& name, Tab& tab) {
    static constexpr std::pair<const char*, Tab> kNames[] = {
        {"web", Tab::Web}, {"status", Tab::Status}, {"check", Tab::Check}, {"share", Tab::Share},
        {"0", Tab::Web},   {"1", Tab::Status},      {"2", Tab::Check},     {"3", Tab::Share}};
    for (const auto& [known, value] : kNames) {
        if (name == known) {
            tab = value;
            return true;
        }
    }
    return false;
}

void SimulatedUser::decidePrompts() {
    if (decided_) return;
    decided_ = true;
    // From here on the person's answer is the answer to every permission prompt, also to one
    // that has waited for them since the launch.
    const bool allow = permissions_ == Permissions::Allow;
    tester_.answerPermissionPrompts(allow);
    note(
        allow
            ? "will allow every permission prompt (location, microphone, camera, motion, photos)"
            : "will refuse every permission prompt (location, microphone, camera, motion, photos)");
}

bool SimulatedUser::agreeToTermsIfShown() {
    decidePrompts();
    auto box = tester_.findByIdentifier("terms.checkbox");
    if (!box) return false;
    press(*box);
    tester_.settle(1);
    auto agree = tester_.findByIdentifier("terms.agree");
    if (!agree) return false;
    press(*agree);
    tester_.settle(2);
    const bool gone = !tester_.findByIdentifier("terms.agree");
    note(gone ? "agreed to the terms of use" : "tried to agree to the terms of use");
    return gone;
}

bool SimulatedUser::openTab(Tab tab) {
    decidePrompts();
    for (const char* key : kTabTitleKeys[static_cast<size_t>(tab)]) {
        if (!key) continue;
        const std::string title = words_.text(key);
        if (title.empty()) continue;
        // The last match is the tab bar's: a page may show the same word above it.
        auto matches = tester_.findAllByText(title);
        if (matches.empty()) continue;
        const bool felt = press(*matches.back());
        tester_.settle(2);
        note((felt ? "opened the " : "could not open the ") + title + " tab");
        return felt;
    }
    return false;
}

bool SimulatedUser::startOneTapRun() {
    decidePrompts();
    auto start = tester_.findByIdentifier(kStartButton);
    if (!start) return false;
    press(*start);
    tester_.wait(0.1);
    // A notice may come first (such as the professional run's); going on starts the run.
    answerAlert();
    const bool started = tester_.findByIdentifier(kPauseButton) != nullptr;
    note(started ? "started the one-tap run" : "tapped start, but no run began");
    return started;
}

bool SimulatedUser::runEnded() const {
    // The pause button shows for as long as the run lasts; at its end the start button comes
    // back, or the check tab brings its list of results forward.
    return !tester_.findByIdentifier(kPauseButton);
}

bool SimulatedUser::answerAlert() {
    if (!tester_.isAlertShowing()) return false;
    const auto titles = tester_.alertActionTitles();
    if (titles.empty()) return false;
    const auto pick = [&](const auto& keys) -> std::string {
        for (const char* key : keys) {
            const std::string word = words_.text(key);
            if (std::find(titles.begin(), titles.end(), word) != titles.end()) return word;
        }
        return {};
    };
    std::string answer = permissions_ == Permissions::Allow ? pick(kGoOnKeys) : pick(kHoldBackKeys);
    if (answer.empty()) answer = titles.front();
    const std::string question =
        tester_.alertTitle().empty() ? tester_.alertMessage() : tester_.alertTitle();
    if (!tester_.tapAlertAction(answer)) return false;
    note("answered \"" + answer + "\" to \"" + question + "\"");
    tester_.settle(1);
    return true;
}

void SimulatedUser::answerScreen() {
    answerAlert();
    if (tester_.isCameraPromptShowing()) {
        const bool allow = permissions_ == Permissions::Allow;
        tester_.answerCameraPrompt(allow);
        note(allow ? "allowed the camera" : "refused the camera");
    }
    // Asked for a tag, they hold theirs to the phone once; a phone that does not feel it keeps
    // the sheet up until it gives up.
    const bool sheet = tester_.isNfcSheetShowing();
    if (sheet && !tagHeld_ && tester_.holdNfcTag()) note("held the tag to the phone, as asked");
    tagHeld_ = sheet;
    if (tester_.isFingerprintPromptShowing() && tester_.touchFingerprintSensor())
        note("put a finger on the sensor, as asked");
    if (showing(kPlugHeadphones) && !headphonesIn_) {
        tester_.plugHeadphones(true);
        headphonesIn_ = true;
        note("plugged in the headphones, as asked");
    }
    if (showing(kUnplugHeadphones) && headphonesIn_) {
        tester_.plugHeadphones(false);
        headphonesIn_ = false;
        note("unplugged the headphones, as asked");
    }
}

bool SimulatedUser::followOneTapRun(double limitSeconds) {
    auto& clock = os::Clock::shared();
    const double until = clock.now() + limitSeconds;
    while (clock.now() < until) {
        if (runEnded()) {
            note("saw the run end");
            return true;
        }
        answerScreen();
        tester_.wait(kLookInterval);
    }
    note("gave up waiting for the run to end");
    return false;
}

}  // namespace simuser
