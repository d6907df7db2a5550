// The professional run as a person starts it: they switch the check tab to its professional page,
// sign in when the member gate asks (with the account they were given), take note of the run's
// notice and start it. The same switch brings a page's list of tests forward for single tests.
#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "SimulatedUser.h"
#include "os/Clock.h"
#include "os/Format.h"
#include "tester/Tester.h"
#include "ui/View.h"
#include "ui/Window.h"

namespace simuser {

namespace {

constexpr const char* kProStartButton = "OneTap.start";
// The sign-in screen builds once the partner's login configuration answers; a sign-in request
// ends within its time-out.
constexpr double kSignInScreenSeconds = 30;
constexpr double kSignInSeconds = 60;
constexpr double kProLookInterval = 0.25;
// A started run shows its pause button once its notices are answered.
constexpr double kStartSeconds = 5;

// The marks drawn inside the switch that holds `caption`: views that show no words and are no
// wider than a part of it (the bar under the part chosen; not the track under them all).
std::vector<gfx::Rect> switchMarks(const ui::View& caption) {
    std::vector<gfx::Rect> marks;
    const ui::View* box = caption.superview();
    if (!box) return marks;
    const gfx::Rect part = caption.convertRect(caption.bounds(), nullptr);
    for (const auto& sub : box->subviews()) {
        if (!sub || sub->isHidden() || sub->alpha() <= 0 || !sub->subviews().empty() ||
            !sub->displayedText().empty())
            continue;
        const gfx::Rect mark = sub->convertRect(sub->bounds(), nullptr);
        if (mark.width() > 0 && mark.width() <= part.width() + 1 && mark.height() <= part.height())
            marks.push_back(mark);
    }
    return marks;
}

// Whether the switch shows the part `caption` names as the one chosen: a mark lies under it.
// A switch that marks no part at all is taken at its word.
bool chosenPart(const ui::View& caption) {
    const auto marks = switchMarks(caption);
    const ui::View* box = caption.superview();
    if (!box || marks.empty()) return true;
    const auto under = [&](const ui::View& part) {
        const gfx::Rect frame = part.convertRect(part.bounds(), nullptr);
        return std::any_of(marks.begin(), marks.end(), [&](const gfx::Rect& mark) {
            return mark.center().x >= frame.minX() && mark.center().x <= frame.maxX();
        });
    };
    bool anyMarked = false;
    for (const auto& sub : box->subviews())
        if (sub && !sub->isHidden() && !sub->displayedText().empty() && under(*sub))
            anyMarked = true;
    return !anyMarked || under(caption);
}

}  // namespace

bool SimulatedUser::chooseTestPage(bool professional) {
    const char* key =
        professional ? "LOCALIZE_CHECKVIEW_TEST_PROFESSIONAL" : "LOCALIZE_CHECKVIEW_TEST_GENERAL";
    const std::string text = words_.text(key);
    if (text.empty() || stuck_) return false;
    auto part = tester_.findByText(text);
    // The page shown after the tap is the proof: the switch marks the part tapped.
    return part && pressNeeded(*part, text, [&] {
               tester_.settle(1);
               return chosenPart(*part);
           });
}

bool SimulatedUser::signInScreenThere() const {
    // Also behind an alert, which dims the screen without hiding it.
    for (const auto& view : tester_.allViews(false))
        if (view->accessibilityIdentifier() == "login.submit") return true;
    return false;
}

std::optional<bool> SimulatedUser::passMemberGate(const std::optional<Account>& account) {
    if (!showing("LOCALIZE_CHECKVIEW_ALERT_PROFESSIONAL_TITLE")) return std::nullopt;
    if (!account) {
        note(say("LOCALIZE_REPORT_USER_STOPPED_AT_GATE",
                 "was asked to sign in for the professional tests, but has no account; stopped"));
        return false;
    }
    if (!pressShown("LOCALIZE_CHECKVIEW_ALERT_PROFESSIONAL_SIGN_IN")) return false;
    auto& clock = os::Clock::shared();
    std::shared_ptr<ui::View> email, password, submit;
    for (const double until = clock.now() + kSignInScreenSeconds; clock.now() < until;) {
        email = tester_.findByIdentifier("login.email");
        password = tester_.findByIdentifier("login.password");
        submit = tester_.findByIdentifier("login.submit");
        if (email && password && submit) break;
        tester_.wait(kProLookInterval);
    }
    if (!email || !password || !submit) {
        note(say("LOCALIZE_REPORT_USER_NO_SIGN_IN_SCREEN", "found no way to sign in"));
        return false;
    }
    // Each field is typed into once it has the keyboard. A field or button that responds nowhere
    // holds the sign-in up: the journal names it, and nothing is sent.
    for (const auto& [field, text] :
         {std::pair{email, account->email}, {password, account->password}}) {
        if (stuck_) return false;
        if (!typeInto(*field, text)) {
            note(say("LOCALIZE_REPORT_USER_NO_SIGN_IN_SCREEN", "found no way to sign in"));
            return false;
        }
    }
    if (!pressNeeded(*submit)) return false;
    signInSent_ = true;
    // The sign-in screen closes once the partner takes the account; an alert over it says why
    // not. What is on its way is waited for: the button under an alert is no sign-in.
    for (const double until = clock.now() + kSignInSeconds; clock.now() < until;) {
        tester_.wait(kProLookInterval);
        if (tester_.isScreenChanging()) continue;
        if (!signInScreenThere()) {
            note(say("LOCALIZE_REPORT_USER_SIGNED_IN", "signed in with their partner account"));
            tester_.settle(1);
            return true;
        }
        if (tester_.isAlertShowing()) {
            // The app's answer; they read it, and close it.
            const std::string title = tester_.alertTitle(), message = tester_.alertMessage();
            signInAlert_ =
                title.empty() || message.empty() ? title + message : title + ": " + message;
            note(os::format(say("LOCALIZE_REPORT_USER_SIGN_IN_REFUSED_SAID",
                                "tried to sign in, but it did not go through; the app said \"%@\""),
                            signInAlert_));
            const auto actions = tester_.alertActionTitles();
            if (!actions.empty()) pressAlertAction(actions.front());
            tester_.settle(1);  // and see it go
            return false;
        }
    }
    note(
        say("LOCALIZE_REPORT_USER_SIGN_IN_REFUSED", "tried to sign in, but it did not go through"));
    return false;
}

bool SimulatedUser::switchTestPage(bool professional, const std::optional<Account>& account) {
    decidePrompts();
    if (!chooseTestPage(professional)) return false;
    note(professional
             ? say("LOCALIZE_REPORT_USER_OPENED_PROFESSIONAL", "switched to the professional tests")
             : say("LOCALIZE_REPORT_USER_OPENED_GENERAL", "switched to the general tests"));
    if (!professional) return true;
    const auto passed = passMemberGate(account);
    return !passed || *passed;
}

SimulatedUser::Professional SimulatedUser::startProfessionalRun(
    const std::optional<Account>& account) {
    decidePrompts();
    if (!chooseTestPage(true)) return Professional::NoRun;
    note(say("LOCALIZE_REPORT_USER_OPENED_PROFESSIONAL", "switched to the professional tests"));
    // The gate may ask on the switch, and again on start.
    for (int look = 0; look < 2; ++look) {
        if (const auto passed = passMemberGate(account))
            if (!*passed) return account ? Professional::SignInFailed : Professional::StoppedAtGate;
        if (look == 1) break;
        auto start = tester_.findByIdentifier(kProStartButton);
        if (!start || !pressNeeded(*start, say("LOCALIZE_REPORT_USER_START_SYMBOL", "▶ (start)")))
            return Professional::NoRun;
        tester_.settle(1);
    }
    // The run's notices come first (its own, a tag to have ready); having read each, they go on,
    // until the run shows its pause button.
    auto& clock = os::Clock::shared();
    bool started = false;
    for (const double until = clock.now() + kStartSeconds; !started && clock.now() < until;) {
        if (showing("LOCALIZE_CHECKVIEW_ALERT_PROFESSIONAL_ONETAP_NOTICE") &&
            pressShown("LOCALIZE_COMMON_UNDERSTAND"))
            tester_.settle(1);
        else if (!answerAlert())
            tester_.wait(kProLookInterval);
        started = runGoing();
    }
    // A notice's answer that nothing felt holds the run back: the person goes no further.
    if (!started && unfelt_) {
        giveUpAtUnfelt();
        return Professional::NoRun;
    }
    note(started ? say("LOCALIZE_REPORT_USER_STARTED", "started the one-tap run")
                 : say("LOCALIZE_REPORT_USER_NO_RUN", "tapped start, but no run began"));
    return started ? Professional::Started : Professional::NoRun;
}

}  // namespace simuser
