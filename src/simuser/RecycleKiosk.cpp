// The recycle kiosk as a customer takes it: on the Trade-In page they tap the link that offers to
// recycle the phone, go on from the kiosk's page, run the kiosk's check, go on to the grading,
// take the SIM card out when asked and show the code on the screen to the kiosk's scanner.
#include <algorithm>
#include <cctype>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "SimulatedUser.h"
#include "gfx/Color.h"
#include "gfx/Image.h"
#include "os/Clock.h"
#include "os/Format.h"
#include "tester/Tester.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Window.h"

namespace simuser {

namespace {

// A page's links come once it has loaded: a page that fails does so within its time-out, and
// the app then shows why.
constexpr double kPageSeconds = 30;
// Up to five posts of the results, each given ten seconds.
constexpr double kHandOverSeconds = 60;
constexpr double kKioskLookInterval = 0.25;
// The kiosk's screens slide in within a moment.
constexpr double kKioskScreenSeconds = 5;
// The SIM step notices the card gone within a second.
constexpr double kSimSeconds = 3;

constexpr const char* kCodeCloseButton = "kioskQRClose";
// A code for a scanner is about half black modules, half white; a picture of no code has a few
// grey lines on a light ground.
constexpr double kCodeDarkShare = 0.2;
constexpr double kCodeLightShare = 0.2;

std::string lowerCaseAscii(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) {
        return c < 0x80 ? static_cast<char>(std::tolower(c)) : static_cast<char>(c);
    });
    return text;
}

// The words, separated by "|", that a link to recycle the phone holds.
std::vector<std::string> linkWordsOf(const std::string& list) {
    std::vector<std::string> words;
    size_t from = 0;
    while (from <= list.size()) {
        const size_t bar = std::min(list.find('|', from), list.size());
        if (bar > from) words.push_back(lowerCaseAscii(list.substr(from, bar - from)));
        from = bar + 1;
    }
    return words;
}

}  // namespace

std::string SimulatedUser::linkOffering(const std::vector<std::string>& words) const {
    for (const auto& text : tester_.linkTexts()) {
        const std::string shown = lowerCaseAscii(text);
        for (const auto& word : words)
            if (shown.find(word) != std::string::npos) return text;
    }
    return {};
}

bool SimulatedUser::tapLink(const std::string& text) {
    if (stuck_) return false;
    // The link's words are tapped where they are drawn, along them when the tap is not felt; a
    // link that responds nowhere holds the visit up, named with where it lies.
    const auto frame = tester_.linkFrame(text);
    if (!frame) return false;
    static constexpr double kAlong[] = {0.5, 0.92, 0.08, 0.25, 0.75};
    const Tried tried = trySpots(std::size(kAlong), [&](size_t spot) {
        return tester_.tapAt({frame->x() + kAlong[spot] * frame->width(), frame->midY()}) !=
               nullptr;
    });
    if (!tried.took) {
        unfelt_ = Unresponsive{text, *frame, !feltAny_, {}};
        unfelt_->link = true;
        giveUpAtUnfelt();
        return false;
    }
    unfelt_.reset();
    if (!tester_.followLink(text)) return false;
    note(os::format(say("LOCALIZE_REPORT_USER_TAPPED_LINK", "tapped the link \"%@\""), text));
    tester_.settle(2);
    return true;
}

bool SimulatedUser::tapKioskTab(const char* key) {
    const std::string title = words_.text(key);
    if (title.empty()) return false;
    // The bar's button: the last of the texts, below whatever the page shows.
    const auto matches = tester_.findAllByText(title);
    if (matches.empty() || !press(*matches.back())) return false;
    note(os::format(say("LOCALIZE_REPORT_USER_TAPPED", "tapped \"%@\""), title));
    tester_.settle(2);
    return true;
}

std::string SimulatedUser::readAlertAndAnswer() {
    const std::string title = tester_.alertTitle(), message = tester_.alertMessage();
    const std::string said =
        title.empty() || message.empty() ? title + message : title + ": " + message;
    // The kiosk's questions and its error go on with their first button.
    const auto actions = tester_.alertActionTitles();
    const std::string ok = words_.text("LOCALIZE_APP_CONFIRM_TEXT");
    const std::string answer = std::find(actions.begin(), actions.end(), ok) != actions.end() ? ok
                               : actions.empty() ? std::string()
                                                 : actions.front();
    if (!answer.empty() && pressAlertAction(answer)) {
        note(os::format(say("LOCALIZE_REPORT_USER_ANSWERED", "answered \"%@\" to \"%@\""), answer,
                        title.empty() ? message : title));
        tester_.settle(2);
    }
    return said;
}

SimulatedUser::Kiosk SimulatedUser::enterRecycleKiosk() {
    decidePrompts();
    kioskSaid_.clear();
    // Past a control that did not respond the person goes no further.
    if (stuck_) return Kiosk::PageNotShown;
    // The link that offers recycling, in the app's language or in English, as pages are written.
    std::vector<std::string> words =
        linkWordsOf(say("LOCALIZE_REPORT_USER_RECYCLE_LINK_WORDS", "recycle|recycling"));
    if (const auto english = Vocabulary::forLanguage("en"))
        for (auto& word : linkWordsOf(english->text("LOCALIZE_REPORT_USER_RECYCLE_LINK_WORDS")))
            words.push_back(std::move(word));
    std::string recycle;
    tester_.waitUntil(
        [&] {
            recycle = tester_.isScreenChanging() ? std::string() : linkOffering(words);
            return !recycle.empty();
        },
        kPageSeconds);
    if (recycle.empty()) {
        // What the page says instead: the app's words for a page that cannot load, if shown.
        for (const char* key :
             {"LOCALIZE_WEBVIEW_INACCESSIBLE_HINT", "LOCALIZE_WEBVIEW_NO_NETWORK_HINT"})
            if (showing(key)) kioskSaid_ = words_.text(key);
        note(kioskSaid_.empty()
                 ? say("LOCALIZE_REPORT_USER_NO_RECYCLE_LINK",
                       "found no link to recycle the phone on the page")
                 : os::format(say("LOCALIZE_REPORT_USER_NO_RECYCLE_LINK_SAID",
                                  "found no link to recycle the phone; the page said \"%@\""),
                              kioskSaid_));
        return Kiosk::NoRecycleLink;
    }
    if (!tapLink(recycle) && stuck_) return Kiosk::PageNotShown;
    if (stuck_ || !goOnFromKioskPage()) return Kiosk::PageNotShown;
    // The kiosk's check asks its first question over its list.
    if (!tester_.waitUntil([&] { return tester_.isAlertShowing(); }, kKioskScreenSeconds)) {
        note(say("LOCALIZE_REPORT_USER_NO_KIOSK_CHECK",
                 "waited for the kiosk's check, but it did not come"));
        return Kiosk::NoKioskCheck;
    }
    // On a folder whose checks all passed before, the kiosk says so and goes on to the grading at
    // once: no check of its own follows.
    const bool passed =
        tester_.alertTitle() == words_.text("LOCALIZE_ATM_RECYCLE_QUESTION_FINISH_TITLE");
    readAlertAndAnswer();
    if (passed && !stuck_) return grade();
    if (!stuck_ && !tester_.isAlertShowing() && tapKioskTab("LOCALIZE_ATM_RECYCLE_TAB_TITLE_01"))
        return Kiosk::AtOneTapPage;
    if (stuck_) return Kiosk::PageNotShown;
    note(say("LOCALIZE_REPORT_USER_NO_KIOSK_CHECK",
             "waited for the kiosk's check, but it did not come"));
    return Kiosk::NoKioskCheck;
}

bool SimulatedUser::codeInSight() const {
    auto* window = tester_.window();
    if (!window) return false;
    gfx::Rect picture;
    for (const auto& image : tester_.findAll<ui::ImageView>()) {
        const gfx::Rect frame = image->convertRect(image->bounds(), window);
        if (inFront(*image) && frame.width() * frame.height() > picture.width() * picture.height())
            picture = frame;
    }
    if (picture.isEmpty()) return false;
    // A look at every point of the picture, as the window shows it.
    const gfx::Image shot = tester_.screenshot(1);
    size_t dark = 0, light = 0, all = 0;
    for (int y = static_cast<int>(picture.minY()); y < static_cast<int>(picture.maxY()); ++y)
        for (int x = static_cast<int>(picture.minX()); x < static_cast<int>(picture.maxX()); ++x) {
            const gfx::Color c = shot.pixel(x, y);
            const double brightness = (c.r + c.g + c.b) / 3;
            dark += brightness < 0.25;
            light += brightness > 0.75;
            ++all;
        }
    return all > 0 && dark >= kCodeDarkShare * static_cast<double>(all) &&
           light >= kCodeLightShare * static_cast<double>(all);
}

bool SimulatedUser::goOnFromKioskPage() {
    // The kiosk's pages lead the customer one step at a time: the link they offer goes on.
    std::string link;
    tester_.waitUntil(
        [&] {
            if (tester_.isScreenChanging()) return false;
            const auto links = tester_.linkTexts();
            if (!links.empty()) link = links.front();
            return !link.empty();
        },
        kPageSeconds);
    if (link.empty()) {
        note(say("LOCALIZE_REPORT_USER_KIOSK_PAGE_EMPTY",
                 "waited for the kiosk's page, but it showed nothing to tap"));
        return false;
    }
    return tapLink(link);
}

SimulatedUser::Kiosk SimulatedUser::handOverToKiosk() {
    kioskSaid_.clear();
    if (stuck_) return Kiosk::PageNotShown;
    if (!tapKioskTab("LOCALIZE_ATM_RECYCLE_TAB_TITLE_02") ||
        !tester_.waitUntil([&] { return tester_.isAlertShowing(); }, kKioskScreenSeconds))
        return Kiosk::NotAllPassed;
    const bool finished =
        tester_.alertTitle() == words_.text("LOCALIZE_ATM_RECYCLE_QUESTION_FINISH_TITLE");
    kioskSaid_ = readAlertAndAnswer();
    if (stuck_) return Kiosk::PageNotShown;
    if (!finished) {
        // The kiosk goes on only once every check has passed: they leave it.
        tapKioskTab("LOCALIZE_ATM_RECYCLE_TAB_TITLE_00");
        return Kiosk::NotAllPassed;
    }
    kioskSaid_.clear();
    return grade();
}

SimulatedUser::Kiosk SimulatedUser::grade() {
    if (!goOnFromKioskPage() || stuck_) return Kiosk::PageNotShown;

    // The SIM step: its next button works once the card is out.
    const std::string next = words_.text("LOCALIZE_ATM_RECYCLE_TAB_TITLE_03");
    std::shared_ptr<ui::Button> nextButton;
    const auto findNext = [&] {
        nextButton.reset();
        // The step asks for the card, or says the model takes none.
        if (tester_.isScreenChanging() || (!showing("LOCALIZE_ATM_RECYCLE_SIM_CHECK_CONTENT") &&
                                           !showing("LOCALIZE_ATM_RECYCLE_SIM_CHECK_NO_SIM")))
            return false;
        // Grey while it does not work yet.
        nextButton = tester_.find<ui::Button>(
            [&](const ui::Button& button) { return button.currentTitle() == next; });
        return nextButton != nullptr;
    };
    if (!tester_.waitUntil(findNext, kKioskScreenSeconds)) {
        note(say("LOCALIZE_REPORT_USER_KIOSK_PAGE_EMPTY",
                 "waited for the kiosk's page, but it showed nothing to tap"));
        return Kiosk::PageNotShown;
    }
    if (!nextButton->isEnabled()) {
        tester_.removeSIMCard();
        note(say("LOCALIZE_REPORT_USER_REMOVED_SIM", "took the SIM card out, as asked"));
        tester_.waitUntil([&] { return nextButton->isEnabled(); }, kSimSeconds);
    }
    if (!tapKioskTab("LOCALIZE_ATM_RECYCLE_TAB_TITLE_03")) return Kiosk::PageNotShown;

    // The results go to the kiosk; the code shows once it has taken them, else the app says so.
    auto& clock = os::Clock::shared();
    std::optional<double> codeScreenSince;
    for (const double until = clock.now() + kHandOverSeconds; clock.now() < until;) {
        tester_.wait(kKioskLookInterval);
        if (tester_.isScreenChanging()) continue;
        if (tester_.isAlertShowing()) {
            kioskSaid_ = readAlertAndAnswer();
            return stuck_ ? Kiosk::PageNotShown : Kiosk::ResultsNotTaken;
        }
        // Over the code a dark veil stays while the results are on their way.
        const auto close = tester_.findByIdentifier(kCodeCloseButton);
        if (!close || !inFront(*close) || !showing("LOCALIZE_ATM_RECYCLE_QRCORE_INFO_TITLE")) {
            codeScreenSince.reset();
            continue;
        }
        // The code may take a moment to replace the picture of none; a screen that still shows
        // none after that has no code to hold up.
        if (!codeScreenSince) codeScreenSince = clock.now();
        const bool code = codeInSight();
        if (!code && clock.now() - *codeScreenSince < kKioskScreenSeconds) continue;
        if (code)
            note(say("LOCALIZE_REPORT_USER_SAW_KIOSK_CODE",
                     "held the code on the screen to the kiosk's scanner"),
                 glance());
        else
            note(say("LOCALIZE_REPORT_USER_KIOSK_CODE_MISSING",
                     "saw the code screen, but it showed no code to hold to the kiosk's scanner"),
                 glance());
        // Closed only once the Close was felt; the code was shown all the same.
        if (press(*close)) {
            tester_.settle(2);
            note(say("LOCALIZE_REPORT_USER_CLOSED_KIOSK_CODE", "closed the code screen"));
        }
        return code ? Kiosk::CodeShown : Kiosk::NoCode;
    }
    note(say("LOCALIZE_REPORT_USER_NO_KIOSK_CODE",
             "waited for the code for the kiosk, but it did not come"));
    return Kiosk::ResultsNotTaken;
}

}  // namespace simuser
