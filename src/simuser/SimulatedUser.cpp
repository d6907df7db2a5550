#include "SimulatedUser.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <utility>
#include <vector>

#include "os/Clock.h"
#include "os/Format.h"
#include "tester/Tester.h"
#include "ui/AlertContentView.h"
#include "ui/Button.h"
#include "ui/Control.h"
#include "ui/Layer.h"
#include "ui/ScrollView.h"
#include "ui/View.h"
#include "ui/Window.h"

namespace simuser {

namespace {

// How much of its full opacity a text fading in is drawn with when the person reads it.
constexpr double kReadableShare = 0.95;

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

// A line of the journal in the run's language; the English words when the table lacks it.
std::string journalWords(const Vocabulary& words, const char* key, const char* english) {
    std::string text = words.text(key);
    return text.empty() ? english : text;
}

constexpr const char* kStartButton = "OneTap.start";
constexpr const char* kPauseButton = "OneTap.pause";

}  // namespace

SimulatedUser::SimulatedUser(ui::Tester& tester, Vocabulary words, Permissions permissions)
    : tester_(tester), words_(std::move(words)), permissions_(permissions), skills_(everySkill()) {}

SimulatedUser::~SimulatedUser() = default;

std::string SimulatedUser::say(const char* key, const char* english) const {
    return journalWords(words_, key, english);
}

void SimulatedUser::note(const std::string& line, std::string seen) {
    if (journalStopped_) return;
    if (journal_.empty() || journal_.back() != line) ++steps_;
    journal_.push_back(line);
    seen_ = std::move(seen);
    if (onNote_) onNote_(steps_, line);
    seen_.clear();
}

std::vector<SimulatedUser::Step> SimulatedUser::steps(const std::vector<std::string>& journal) {
    std::vector<Step> out;
    for (const auto& line : journal) {
        if (!out.empty() && out.back().line == line)
            ++out.back().times;
        else
            out.push_back({line, 1});
    }
    return out;
}

bool SimulatedUser::showing(const std::string& key) const {
    const std::string text = words_.text(key);
    if (text.empty()) return false;
    // A text fading in (a hint's bubble) is read once it is drawn in full, not while it is still
    // a shade darker than what lies around it.
    for (const auto& view : tester_.findAllByText(text, false)) {
        double drawn = 1, full = 1;
        for (const ui::View* v = view.get(); v; v = v->superview()) {
            drawn *= v->layer().presentationOpacity();
            full *= v->alpha();
        }
        if (drawn >= kReadableShare * full) return true;
    }
    return false;
}

bool SimulatedUser::showingView(const std::string& identifier) const {
    const auto view = tester_.findByIdentifier(identifier);
    return view && tester_.isVisible(*view);
}

namespace {

// The words a control shows, its own or those of the first of its views that shows any.
std::string wordsOn(const ui::View& view) {
    if (std::string text = view.displayedText(); !text.empty()) return text;
    for (const auto& sub : view.subviews())
        if (sub && !sub->isHidden())
            if (std::string text = wordsOn(*sub); !text.empty()) return text;
    return {};
}

// The control a finger aims at: the view or the button it sits on.
const ui::View& controlOf(const ui::View& view) {
    for (const ui::View* v = &view; v; v = v->superview())
        if (dynamic_cast<const ui::Control*>(v)) return *v;
    return view;
}

// What a tap on the control presses: the control, or what a caption taking no touch passes its
// touches to (a list's tile, a button laid over a tile, a switch of several captions).
const ui::View& pressedBy(const ui::View& control, ui::Window* window) {
    if (dynamic_cast<const ui::Control*>(&control) || !window) return control;
    const gfx::Rect frame = control.convertRect(control.bounds(), nullptr);
    const auto hit = window->hitTest(frame.center(), nullptr);
    if (!hit || hit.get() == &control || hit->isDescendantOf(&control)) return control;
    if (hit.get() == control.superview()) return *hit;
    // A button over the caption that covers it whole.
    if (dynamic_cast<const ui::Control*>(hit.get()) &&
        hit->convertRect(hit->bounds(), nullptr).contains(frame))
        return *hit;
    return control;
}

// The other parts of a box that is no control, each named by a caption level with this one (a
// switch's row of parts): where one shows, a tap presses what it names. Other words on a tile,
// such as a score under its name, press the tile as its name does.
std::vector<gfx::Rect> otherCaptions(const ui::View& box, const ui::View& caption) {
    std::vector<gfx::Rect> out;
    if (dynamic_cast<const ui::Control*>(&box)) return out;
    const gfx::Rect own = caption.convertRect(caption.bounds(), nullptr);
    const auto level = [&](const gfx::Rect& other) {
        return std::abs(other.midY() - own.midY()) < own.height() / 2;
    };
    const std::function<void(const ui::View&)> walk = [&](const ui::View& view) {
        for (const auto& sub : view.subviews()) {
            if (!sub || sub->isHidden() || sub.get() == &caption) continue;
            if (caption.isDescendantOf(sub.get())) {
                walk(*sub);
                continue;
            }
            if (const gfx::Rect other = sub->convertRect(sub->bounds(), nullptr);
                !wordsOn(*sub).empty() && level(other))
                out.push_back(other);
        }
    };
    walk(box);
    return out;
}

// Where on a control a person taps once the first tap did nothing: along it, near its top and
// bottom, then nearer its corners; and what the journal says of them.
constexpr std::pair<double, double> kSpotsTried[] = {{0.92, 0.5},  {0.08, 0.5},  {0.5, 0.08},
                                                     {0.5, 0.92},  {0.25, 0.25}, {0.75, 0.25},
                                                     {0.25, 0.75}, {0.75, 0.75}};

}  // namespace

SimulatedUser::Tried SimulatedUser::trySpots(size_t spots, const std::function<bool(size_t)>& act,
                                             const std::function<bool()>& took) {
    Tried tried;
    for (size_t spot = 0; spot < spots; ++spot) {
        if (!act(spot)) continue;
        feltAny_ = true;
        const bool feltBefore = tried.felt;
        tried.felt = true;
        // A felt gesture counts once the screen shows what it does, where that can be seen.
        if (took && !took()) continue;
        tried.took = true;
        tried.spot = spot;
        tried.feltBefore = feltBefore;
        return tried;
    }
    tried.spot = spots;
    return tried;
}

bool SimulatedUser::press(const ui::View& view, const std::function<bool()>& responded) {
    const ui::View* target = &controlOf(view);
    // First where a finger aims at it; when the phone does not react (a worn panel may not feel
    // that spot) a person tries elsewhere on it. Only where the control itself shows: a tap on a
    // page that lies over it would press what the page offers there. A tile's caption: anywhere
    // on the tile; a caption among others on a switch: only on its own part.
    auto* window = tester_.window();
    const ui::View& pressed = pressedBy(*target, window);
    const auto others = otherCaptions(pressed, *target);
    const ui::View& area = others.empty() ? pressed : *target;
    const gfx::Rect frame = area.convertRect(area.bounds(), nullptr);
    size_t skipped = 0;
    const auto act = [&](size_t spot) {
        if (spot == 0) return tester_.tap(*target) != nullptr;
        const auto [x, y] = kSpotsTried[spot - 1];
        const ui::Point point{frame.x() + x * frame.width(), frame.y() + y * frame.height()};
        const auto hit = window ? window->hitTest(point, nullptr) : nullptr;
        if (!hit || !(hit.get() == &pressed || hit->isDescendantOf(&pressed)) ||
            std::any_of(others.begin(), others.end(),
                        [&](const gfx::Rect& other) { return other.contains(point); })) {
            ++skipped;
            return false;
        }
        return tester_.tapAt(point) != nullptr;
    };
    const Tried tried = trySpots(std::size(kSpotsTried) + 1, act, responded);
    if (tried.took) {
        unfelt_.reset();
        if (tried.spot > 0)
            note(tried.feltBefore
                     ? journalWords(words_, "LOCALIZE_REPORT_USER_TAPPED_AGAIN_NO_CHANGE",
                                    "tapped again, further along: the tap before was felt but "
                                    "changed nothing")
                     : journalWords(words_, "LOCALIZE_REPORT_USER_TAPPED_AGAIN",
                                    "tapped again, further along: the first tap was not felt"));
        return true;
    }
    // What it shows, else what it is called aloud (a button drawn as a symbol).
    std::string name = wordsOn(*target);
    for (const ui::View* v : {&view, target, &pressed})
        if (name.empty()) name = wordsOn(*v).empty() ? v->accessibilityLabel() : wordsOn(*v);
    unfelt_ = Unresponsive{std::move(name), frame, !feltAny_, {}};
    // Only a control tried all over, in vain, responds nowhere.
    unfelt_->allSpotsTried = skipped == 0;
    // A control that responds nowhere holds up what needs it: said once, and the run cannot end
    // as though it had been pressed. One the run needs may first be carried elsewhere.
    if (!carrying_) giveUpAtUnfelt();
    return false;
}

bool SimulatedUser::pressNeeded(const ui::View& view, const std::string& name,
                                const std::function<bool()>& responded) {
    if (stuck_) return false;
    const auto felt = [&] {
        carrying_ = true;
        const bool pressed = press(view, responded);
        carrying_ = false;
        if (!pressed && unfelt_ && unfelt_->name.empty()) unfelt_->name = name;
        return pressed;
    };
    if (felt()) return true;
    // A control in a list is carried out from under the spot that does not feel, and tried there.
    const std::string shown = unfelt_ ? unfelt_->name : name;
    auto triedAllOver = unfelt_;
    // Pictured where it lay, before the list carries it elsewhere.
    if (triedAllOver) triedAllOver->seen = glance();
    if (scrollElsewhere(view, felt)) {
        note(os::format(journalWords(words_, "LOCALIZE_REPORT_USER_SCROLLED_CONTROL",
                                     "\"%@\" did not respond where it lay: scrolled the list to "
                                     "move it and tapped it there"),
                        shown));
        return true;
    }
    // Carried elsewhere, it may have been tried only where it showed (partly under something
    // else), and what a drag opened on the way was pressed shut: what is named is still the
    // control, where it lay when every spot of it was first tapped in vain.
    if (triedAllOver) unfelt_ = triedAllOver;
    giveUpAtUnfelt();
    return false;
}

bool SimulatedUser::typeInto(const ui::View& field, const std::string& text) {
    auto* window = tester_.window();
    // A tap the field felt but that left the keyboard elsewhere is tried again further along:
    // typed then, the words would land in another field.
    const auto typing = [&] {
        return window && dynamic_cast<const ui::View*>(window->firstResponder()) == &field;
    };
    if (!pressNeeded(field, {}, typing)) return false;
    const std::string before = field.displayedText();
    return tester_.typeText(text) && field.displayedText() != before;
}

bool SimulatedUser::feltElsewhere(const gfx::Rect& control) {
    auto* window = tester_.window();
    if (!window) return false;
    // Only where a tap presses nothing: no control, gesture, list or text takes it there.
    const auto inert = [](const ui::View* view) {
        for (const ui::View* v = view; v; v = v->superview())
            if (dynamic_cast<const ui::Control*>(v) || dynamic_cast<const ui::ScrollView*>(v) ||
                !v->gestureRecognizers().empty())
                return false;
        return true;
    };
    const gfx::Rect screen = window->bounds();
    // Across the screen, then along its top and bottom edges, where a panel worn in its middle
    // may still feel.
    for (const double y : {0.15, 0.5, 0.85, 0.04, 0.96})
        for (const double x : {0.15, 0.5, 0.85}) {
            const ui::Point point{screen.x() + x * screen.width(),
                                  screen.y() + y * screen.height()};
            if (control.contains(point)) continue;
            const auto hit = window->hitTest(point, nullptr);
            if (!hit || !inert(hit.get())) continue;
            if (tester_.tapAt(point)) return true;
        }
    return false;
}

void SimulatedUser::giveUpAtUnfelt() {
    if (stuck_ || !unfelt_) return;
    // Before saying that the screen feels nothing, they touch it where that presses nothing.
    if (unfelt_->screenFeltNothing && feltElsewhere(unfelt_->frame)) {
        feltAny_ = true;
        unfelt_->screenFeltNothing = false;
        note(journalWords(words_, "LOCALIZE_REPORT_USER_FELT_ELSEWHERE",
                          "tapped the screen where it offers nothing: that tap was felt"));
    }
    stuck_ = unfelt_;
    const gfx::Rect& f = stuck_->frame;
    const auto at = [](double v) { return static_cast<int>(std::lround(v)); };
    if (stuck_->endNotReached)
        stuck_->said = os::format(
            journalWords(words_, "LOCALIZE_REPORT_USER_LIST_END_NOT_REACHED",
                         "%@ moved only a little with each drag, and its end was not reached; it "
                         "lies at x %@ to %@, y %@ to %@ on the screen (points)"),
            stuck_->name, at(f.minX()), at(f.maxX()), at(f.minY()), at(f.maxY()));
    else if (stuck_->dragged)
        stuck_->said = os::format(
            journalWords(words_, "LOCALIZE_REPORT_USER_LIST_DID_NOT_MOVE",
                         "%@ did not move wherever on it it was dragged, up or down, in its "
                         "middle, near its left and near its right; it lies at x %@ to %@, y %@ "
                         "to %@ on the screen (points)"),
            stuck_->name, at(f.minX()), at(f.maxX()), at(f.minY()), at(f.maxY()));
    else
        stuck_->said =
            os::format(
                journalWords(words_, "LOCALIZE_REPORT_USER_CONTROL_FELT_NOTHING",
                             "\"%@\" did not respond to touch wherever on it it was tapped; it "
                             "lies at x %@ to %@, y %@ to %@ on the screen (points)"),
                stuck_->name.empty()
                    ? journalWords(words_, "LOCALIZE_REPORT_USER_A_CONTROL", "a control")
                    : stuck_->name,
                at(f.minX()), at(f.maxX()), at(f.minY()), at(f.maxY())) +
            (stuck_->link ? journalWords(words_, "LOCALIZE_REPORT_USER_LINK_SPOTS_TRIED",
                                         "; it was tapped along its words, at their middle, near "
                                         "each end and between")
                          : journalWords(words_, "LOCALIZE_REPORT_USER_SPOTS_TRIED",
                                         "; it was tapped at its middle, near each end, near its "
                                         "top and its bottom, and towards its four corners"));
    note(stuck_->said, stuck_->seen);
    // Said only when no tap of theirs, anywhere, was ever felt.
    if (stuck_->screenFeltNothing)
        note(journalWords(words_, "LOCALIZE_REPORT_USER_SCREEN_FELT_NOTHING",
                          "the screen did not respond to touch, wherever it was tapped"));
    journalStopped_ = true;
}

void SimulatedUser::twoFingersDidNotGoOn(const gfx::Rect& frame, int places) {
    if (stuck_) return;
    const auto at = [](double v) { return static_cast<int>(std::lround(v)); };
    Unresponsive colour;
    colour.name = journalWords(words_, "LOCALIZE_REPORT_USER_COLOUR_FILLING_SCREEN",
                               "the colour filling the screen");
    colour.frame = frame;
    colour.twoFingers = true;
    colour.said = os::format(
        journalWords(words_, "LOCALIZE_REPORT_USER_TWO_FINGERS_DID_NOT_GO_ON",
                     "\"%@\" did not go on to the next colour wherever on it two fingers were "
                     "tapped together, at %@ places across it; it lies at x %@ to %@, y %@ to %@ "
                     "on the screen (points)"),
        colour.name, places, at(frame.minX()), at(frame.maxX()), at(frame.minY()),
        at(frame.maxY()));
    stuck_ = std::move(colour);
    note(stuck_->said);
    journalStopped_ = true;
}

bool SimulatedUser::pressAlertAction(const std::string& title) {
    const auto alert = tester_.frontAlert();
    if (!alert) return false;
    for (const auto& button : alert->buttons())
        if (button->currentTitle() == title && tester_.isVisible(*button)) return press(*button);
    return false;
}

bool SimulatedUser::pressShown(const char* key) {
    const std::string text = words_.text(key);
    if (text.empty()) return false;
    auto view = tester_.findByText(text);
    return view && press(*view);
}

bool SimulatedUser::pressShownNeeded(const char* key) {
    const std::string text = words_.text(key);
    if (text.empty() || stuck_) return false;
    auto view = tester_.findByText(text);
    return view && pressNeeded(*view);
}

bool SimulatedUser::tabNamed(const std::string& name, Tab& tab) {
    // The web tab also as its bar item reads, in a trade-in edition or a member one.
    static constexpr std::pair<const char*, Tab> kNames[] = {
        {"web", Tab::Web},     {"status", Tab::Status}, {"check", Tab::Check},
        {"share", Tab::Share}, {"0", Tab::Web},         {"1", Tab::Status},
        {"2", Tab::Check},     {"3", Tab::Share},       {"trade-in", Tab::Web},
        {"member", Tab::Web}};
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
    note(allow ? journalWords(words_, "LOCALIZE_REPORT_USER_WILL_ALLOW",
                              "will allow every permission prompt (location, microphone, camera, "
                              "motion, photos)")
               : journalWords(words_, "LOCALIZE_REPORT_USER_WILL_REFUSE",
                              "will refuse every permission prompt (location, microphone, camera, "
                              "motion, photos)"));
}

bool SimulatedUser::agreeToTermsIfShown() {
    decidePrompts();
    auto box = tester_.findByIdentifier("terms.checkbox");
    if (!box || stuck_) return false;
    if (!pressNeeded(*box)) return false;
    tester_.settle(1);
    auto agree = tester_.findByIdentifier("terms.agree");
    if (!agree) return false;
    if (!pressNeeded(*agree)) return false;
    tester_.settle(2);
    const bool gone = !tester_.findByIdentifier("terms.agree");
    note(gone ? journalWords(words_, "LOCALIZE_REPORT_USER_AGREED", "agreed to the terms of use")
              : journalWords(words_, "LOCALIZE_REPORT_USER_TRIED_TO_AGREE",
                             "tried to agree to the terms of use"));
    return gone;
}

bool SimulatedUser::openTab(Tab tab) {
    decidePrompts();
    if (stuck_) return false;
    for (const char* key : kTabTitleKeys[static_cast<size_t>(tab)]) {
        if (!key) continue;
        const std::string title = words_.text(key);
        if (title.empty()) continue;
        // The last match is the tab bar's: a page may show the same word above it.
        auto matches = tester_.findAllByText(title);
        if (matches.empty()) continue;
        if (!pressNeeded(*matches.back())) return false;
        tester_.settle(2);
        note(os::format(
            journalWords(words_, "LOCALIZE_REPORT_USER_OPENED_TAB", "opened the %@ tab"), title));
        return true;
    }
    return false;
}

bool SimulatedUser::startOneTapRun() {
    decidePrompts();
    auto start = tester_.findByIdentifier(kStartButton);
    if (!start || !pressNeeded(*start, say("LOCALIZE_REPORT_USER_START_SYMBOL", "▶ (start)")))
        return false;
    // The start button gives way to the pause button, or at once to the run's first test over
    // the page. A question may come first (the professional run's notice, the first test's own),
    // on show once its transition has ended; going on starts the run.
    tester_.waitUntil(
        [&] { return tester_.isAlertShowing() || tester_.findByIdentifier(kPauseButton); }, 1);
    if (answerAlert()) tester_.waitUntil([&] { return runGoing(); }, 2);
    const bool started = runGoing();
    // The question's answer that nothing felt holds the run back: the person goes no further.
    if (!started && unfelt_) {
        giveUpAtUnfelt();
        return false;
    }
    note(started ? journalWords(words_, "LOCALIZE_REPORT_USER_STARTED", "started the one-tap run")
                 : journalWords(words_, "LOCALIZE_REPORT_USER_NO_RUN",
                                "tapped start, but no run began"));
    return started;
}

bool SimulatedUser::runGoing() const {
    // The start button has given way to the pause button, or to the run's first test over the
    // page; not merely to a question.
    if (tester_.isAlertShowing()) return false;
    return tester_.findByIdentifier(kPauseButton) || !tester_.findByIdentifier(kStartButton);
}

bool SimulatedUser::runEnded() const {
    // The pause button shows for as long as the run lasts, unless a test or a question stands
    // over it. At its end the start button comes back, or the check tab brings its list of
    // results forward with the bar below, which hides while a run goes.
    if (tester_.findByIdentifier(kPauseButton)) return false;
    if (tester_.findByIdentifier(kStartButton)) return true;
    // The kiosk's check has a bar of its own, which names its one-tap page.
    for (const char* bar : {"LOCALIZE_PAGETITLE_CHECK_LIST", "LOCALIZE_PAGETITLE_CHECK_ONETAP",
                            "LOCALIZE_ATM_RECYCLE_TAB_TITLE_01"})
        if (const std::string title = words_.text(bar); !title.empty() && tester_.isShowing(title))
            return true;
    return false;
}

bool SimulatedUser::resultsShown() const {
    if (tester_.isScreenChanging()) return false;
    // With the list in front, the bottom bar's button names the one-tap page.
    for (const char* key : {"LOCALIZE_PAGETITLE_CHECK_ONETAP", "LOCALIZE_ATM_RECYCLE_TAB_TITLE_01"})
        if (const std::string title = words_.text(key); !title.empty() && tester_.isShowing(title))
            return true;
    return false;
}

bool SimulatedUser::answerAlert() {
    if (!tester_.isAlertShowing()) return false;
    const auto titles = tester_.alertActionTitles();
    if (titles.empty()) return false;
    for (auto& skill : skills_) skill->readAlert(*this);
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
    if (!pressAlertAction(answer)) return false;
    note(os::format(
        journalWords(words_, "LOCALIZE_REPORT_USER_ANSWERED", "answered \"%@\" to \"%@\""), answer,
        question));
    tester_.settle(1);
    return true;
}

void SimulatedUser::answerScreen() {
    // A screen coming or going: they wait for it to settle before they act on what shows; past a
    // control that did not respond they act no more.
    if (tester_.isScreenChanging() || stuck_) return;
    answerAlert();
    if (tester_.isCameraPromptShowing()) {
        const bool allow = permissions_ == Permissions::Allow;
        tester_.answerCameraPrompt(allow);
        note(allow
                 ? journalWords(words_, "LOCALIZE_REPORT_USER_ALLOWED_CAMERA", "allowed the camera")
                 : journalWords(words_, "LOCALIZE_REPORT_USER_REFUSED_CAMERA",
                                "refused the camera"));
    }
    if (tester_.isMicrophonePromptShowing()) {
        const bool allow = permissions_ == Permissions::Allow;
        tester_.answerMicrophonePrompt(allow);
        note(allow ? journalWords(words_, "LOCALIZE_REPORT_USER_ALLOWED_MICROPHONE",
                                  "allowed the microphone")
                   : journalWords(words_, "LOCALIZE_REPORT_USER_REFUSED_MICROPHONE",
                                  "refused the microphone"));
    }
    // Asked for a tag, they hold theirs to the phone once; a phone that does not feel it keeps
    // the sheet up until it gives up.
    const bool sheet = tester_.isNfcSheetShowing();
    if (sheet && !tagHeld_ && tester_.holdNfcTag())
        note(journalWords(words_, "LOCALIZE_REPORT_USER_HELD_TAG",
                          "held the tag to the phone, as asked"));
    tagHeld_ = sheet;
    if (tester_.isFingerprintPromptShowing() && tester_.touchFingerprintSensor())
        note(journalWords(words_, "LOCALIZE_REPORT_USER_TOUCHED_SENSOR",
                          "put a finger on the sensor, as asked"));
    const ui::Tester::Glance glance(tester_);
    // Once a control the run needs has not responded, the person does nothing more.
    for (auto& skill : skills_)
        if (!stuck_) skill->answer(*this);
}

bool SimulatedUser::followOneTapRun(double limitSeconds) {
    auto& clock = os::Clock::shared();
    const double until = clock.now() + limitSeconds;
    while (clock.now() < until) {
        // Before the look: a test that ended while they waited is said before the run's end.
        if (onLook_) onLook_();
        {
            // One walk of the window serves every question of this look until someone acts.
            const ui::Tester::Glance glance(tester_);
            if (runEnded()) {
                // What they see is the results, once the list has come forward over the page.
                tester_.waitUntil([&] { return resultsShown(); }, 2);
                note(journalWords(words_, "LOCALIZE_REPORT_USER_SAW_END", "saw the run end"));
                return true;
            }
            answerScreen();
        }
        // A control the run needs did not respond: the person takes it no further, and the
        // journal ends with that control.
        if (stuck_) return false;
        tester_.wait(kLookInterval);
    }
    note(
        journalWords(words_, "LOCALIZE_REPORT_USER_GAVE_UP", "gave up waiting for the run to end"));
    return false;
}

}  // namespace simuser
