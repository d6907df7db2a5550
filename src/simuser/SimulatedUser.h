#pragma once
// A person holding the phone during a scripted run. They read the screen and touch it, press the
// device's buttons, plug things in and answer the system's prompts, all through the Tester, and
// never call into the app.
// They answer what a screen asks truthfully, from what they can see and do: asked to plug in
// headphones they do; asked to turn on a radio they cannot turn on, they wait for the test to end.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Skill.h"
#include "Vocabulary.h"
#include "gfx/Geometry.h"

namespace ui {
class ScrollView;
class Tester;
class View;
}  // namespace ui

namespace simuser {

class SimulatedUser {
  public:
    // The tabs of the app's tab bar, in their order.
    enum class Tab { Web, Status, Check, Share };
    // How the user answers the system's permission prompts and the app's own alerts.
    enum class Permissions { Allow, Decline };

    SimulatedUser(ui::Tester& tester, Vocabulary words,
                  Permissions permissions = Permissions::Allow);
    ~SimulatedUser();

    // Ticks the box and agrees when the terms of use cover the screen; true when they did.
    bool agreeToTermsIfShown();
    // Taps the tab's item in the tab bar; false when none shows its title.
    bool openTab(Tab tab);
    // Taps the one-tap page's start button; false when it does not show.
    bool startOneTapRun();
    // Watches the screen and does what it asks until the run ends (the pause button goes) or
    // `limitSeconds` of clock time pass; true when the run ended.
    bool followOneTapRun(double limitSeconds);

    // How a test opened from the check tab's single-test list went. ClosedOnFault: the person
    // closed it on seeing its part not work (what they saw is the failure).
    // NotOperable: a button of its own did not respond, so the person closed it and went no
    // further. FaultNotClosed: it showed its failure page, whose close did not respond; what
    // they saw is the failure, and they went no further.
    enum class SingleTest {
        Ended,
        NotListed,
        DidNotOpen,
        TimedOut,
        ClosedOnFault,
        NotOperable,
        FaultNotClosed
    };
    // Brings the check tab's list of tests forward, finds the tile that shows `name`, taps it and
    // does what the test asks until its screen closes or `limitSeconds` of clock time pass. A
    // test that shows its failure page is closed with its button, once its message is read into
    // `failure` (when given).
    SingleTest runSingleTest(const std::string& name, double limitSeconds,
                             std::string* failure = nullptr);

    // The partner account the user signs in with when the member gate asks.
    struct Account {
        std::string email;
        std::string password;
    };
    // How the professional run began.
    enum class Professional { Started, StoppedAtGate, SignInFailed, NoRun };
    // Switches the check tab to its professional page and starts the run there; at the member
    // gate they sign in with `account`, or stop there when they have none.
    Professional startProfessionalRun(const std::optional<Account>& account);
    // Switches the check tab to its general or professional page, whose list then shows that
    // page's tests; at the member gate they sign in with `account`. False when the switch could
    // not be made or they stopped at the gate.
    bool switchTestPage(bool professional, const std::optional<Account>& account);

    // What the app's alert said when the sign-in at the member gate did not go through.
    const std::string& signInAlert() const { return signInAlert_; }
    // Whether the person got as far as sending the sign-in (its button pressed).
    bool signInSent() const { return signInSent_; }

    // How far a visit to the recycle kiosk went.
    enum class Kiosk {
        AtOneTapPage,     // in the kiosk's check, on its one-tap page
        NoRecycleLink,    // the Trade-In page showed no link that offers recycling
        PageNotShown,     // a page of the kiosk showed nothing to go on with
        NoKioskCheck,     // the kiosk's check did not come
        NotAllPassed,     // the kiosk did not go on to the grading: not every check passed
        ResultsNotTaken,  // the app said the kiosk did not take the results, or no code came
        NoCode,           // the code screen came, but showed no code, and they closed it
        CodeShown,        // the code for the kiosk's scanner showed, and they closed it
    };
    // On the Trade-In tab: taps the page's link that offers recycling (its words in the run's
    // language or in English), the kiosk page's link, answers the kiosk check's first question
    // and switches it to its one-tap page. When that question says every check passed already
    // (a folder of an earlier visit), the kiosk goes on to the grading instead, and the visit
    // ends there as handOverToKiosk's does.
    Kiosk enterRecycleKiosk();
    // Once the kiosk's check has run: its next tab, the grading page's link, the SIM card taken
    // out when asked, and the code shown to the kiosk's scanner, then closed. When the kiosk does
    // not go on (not every check passed) they leave it.
    Kiosk handOverToKiosk();
    // What the screen said where the visit stopped: the app's question or alert, or the page's
    // headline; empty when nothing was said.
    const std::string& kioskSaid() const { return kioskSaid_; }
    // Whether the largest picture on screen is a code a scanner can read: black modules on
    // white, as opposed to a picture of none.
    bool codeInSight() const;

    // What the user did, a line per action, in order.
    const std::vector<std::string>& journal() const { return journal_; }

    // A line said again and again in a row is one step of the journal, said once with how often.
    struct Step {
        std::string line;
        size_t times = 1;
    };
    static std::vector<Step> steps(const std::vector<std::string>& journal);

    // Called with each new line of the journal and its step's number, from 1, once it is written;
    // a line that repeats the one before is the same step again.
    void onNote(std::function<void(size_t step, const std::string& line)> observer) {
        onNote_ = std::move(observer);
    }
    // Called before each look at the screen while the person follows a run, so that whoever
    // watches over their shoulder can say how far it has come.
    void onLook(std::function<void()> observer) { onLook_ = std::move(observer); }
    // How the screen can be pictured as the person sees it (a PNG), for the steps they write
    // down after acting on what they saw. Without it nothing is pictured.
    void onGlance(std::function<std::string()> camera) { camera_ = std::move(camera); }
    // The screen now, for the note of what the person is about to do; empty when nobody keeps
    // pictures.
    std::string glance() const { return camera_ ? camera_() : std::string(); }
    // While the note observer runs: the picture the step was noted with, if any (else the screen
    // as it is now is the step's picture).
    const std::string& seen() const { return seen_; }

    // "web" ("trade-in", "member"), "status", "check", "share" or the index 0 to 3.
    static bool tabNamed(const std::string& name, Tab& tab);

    // What the person's skills use: their hands and eyes, the words they read, their journal.
    ui::Tester& tester() const { return tester_; }
    const Vocabulary& words() const { return words_; }
    Permissions permissions() const { return permissions_; }
    // True when the text of `key`, in the run's language, shows on the screen.
    bool showing(const std::string& key) const;
    // True when the view named `identifier` is on the screen and can be seen.
    bool showingView(const std::string& identifier) const;
    // The text of `key` in the run's language; `english` when the table lacks it.
    std::string say(const char* key, const char* english) const;
    // Writes a line in the journal; `seen`, from glance(), is what the person saw before acting.
    // Once the journal has said where the person stopped (a control, a list or a colour that did
    // not respond) it takes no more lines, whoever writes them: nothing after that happened.
    void note(const std::string& line, std::string seen = {});
    // Whether the journal has said where the person stopped.
    bool journalStopped() const { return journalStopped_; }

    // What one gesture did where the person tried it.
    struct Tried {
        bool felt = false;        // the panel felt it at some spot
        bool took = false;        // the screen then showed what was wanted
        size_t spot = 0;          // the spot where it took (else the count of spots)
        bool feltBefore = false;  // a spot before that one was felt but changed nothing
    };
    // The one home of the person's gestures: `act` does the gesture (a tap, a press, a drag) at
    // spot `i` of `spots`, in the order a person tries them, and says whether the panel felt it;
    // the next spot is tried until the screen shows `took` (with none, a felt gesture takes).
    // Nothing is written here: the caller journals what the gesture did once its effect shows.
    Tried trySpots(size_t spots, const std::function<bool(size_t)>& act,
                   const std::function<bool()>& took = {});
    // Taps the text field as `pressNeeded` does, counting a tap only once the field takes the
    // keyboard, then types `text`; true when the field shows it typed.
    bool typeInto(const ui::View& field, const std::string& text);
    // Taps the control; when the phone does not react, taps it again elsewhere on it. True once a
    // tap is felt and, when `responded` is given, the screen then shows what the control does;
    // when none is, the journal says which control did not respond and where it lies, once, and
    // what needed it goes no further.
    bool press(const ui::View& view, const std::function<bool()>& responded = {});
    // A control that did not respond to touch wherever on it the person tapped: what it showed,
    // where it lies in the window (points) and the journal's line for it. With
    // `screenFeltNothing` no tap anywhere had been felt (a panel that feels nothing).
    struct Unresponsive {
        std::string name;
        gfx::Rect frame;
        bool screenFeltNothing = false;
        std::string said;
        bool dragged = false;  // a list that did not move wherever it was dragged
        // The colour of a test filling the screen, which two fingers tapped together did not
        // take on to the next colour wherever they were put.
        bool twoFingers = false;
        // Every spot a person tries on it was tapped; else some lay under something else.
        bool allSpotsTried = true;
        bool link = false;  // a link of a page, tapped along its words
        // What a drag opened over the list of tests, which nothing on it took away.
        bool inTheWay = false;
        // A list each drag moved only a little, whose end the drags did not reach.
        bool endNotReached = false;
        // The screen as the person tapped it all over (from glance()), when they then moved it
        // elsewhere; else the screen as it is when they stop is the picture of the stop.
        std::string seen = {};
    };
    // Set once a control could not be pressed: from then on the person opens no tab or test and
    // starts nothing, and a single test they are in is closed.
    const std::optional<Unresponsive>& stuckAt() const { return stuck_; }
    // Presses a control the run needs, as `press` does; where a list holds it, a control that
    // does not respond is scrolled elsewhere and tapped again. When it still does not respond the
    // journal says which control and where it lies (by `name` when it shows no words), and the
    // person goes no further.
    bool pressNeeded(const ui::View& view, const std::string& name = {},
                     const std::function<bool()>& responded = {});
    // Two fingers tapped together at `places` places across the colour filling `frame` brought
    // no next colour: the journal says so, once, and the person goes no further, as at a control
    // that did not respond.
    void twoFingersDidNotGoOn(const gfx::Rect& frame, int places);
    // Taps the front alert's button of that title as `press` does; true once a tap is felt.
    bool pressAlertAction(const std::string& title);
    // Presses the visible control showing the text of `key`; true when it was pressed.
    bool pressShown(const char* key);
    // The same for a control the run needs (see pressNeeded).
    bool pressShownNeeded(const char* key);
    // True when a tap on the view would reach it: nothing lies over it.
    bool inFront(const ui::View& view) const;
    // A skill did what the test asked before it ended, so the single test is opened once more.
    void tryTestAgain() { tryAgain_ = true; }
    // A skill closed the single test it could take no further; `why`, in the screen's words, is
    // what the run reports for it; `partFailed` when what they saw is the part not working.
    void closedTestBecause(std::string why, bool partFailed = false) {
        closedWhy_ = std::move(why);
        closedOnFault_ = partFailed;
    }
    const std::string& closedWhy() const { return closedWhy_; }

  private:
    // The control last pressed did not respond: the journal says so, once, and the person stops.
    void giveUpAtUnfelt();
    // Taps a few spots of the screen, away from `control`, where a tap presses nothing; true
    // once one is felt.
    bool feltElsewhere(const gfx::Rect& control);
    // Scrolls the list that holds `view` so that the view moves away from where it lay, and
    // calls `tapThere` wherever it was carried, until that takes; false when no list holds it,
    // the list would not move or the view was not felt wherever it was carried.
    bool scrollElsewhere(const ui::View& view, const std::function<bool()>& tapThere);
    // Settles, once, how the user answers the permission prompts, before their first action.
    void decidePrompts();
    // One look at the screen and the answer to what it asks.
    void answerScreen();
    bool answerAlert();
    // After the start button's tap: the run shows it has begun.
    bool runGoing() const;
    bool runEnded() const;
    // At a run's end: the check tab's list with the results is in front, settled.
    bool resultsShown() const;
    // Drags the list by part of its height (`down`: towards its end), at the place across it that
    // last moved it and then elsewhere, until it moves; at its end that way it is not dragged.
    // Unmoved: some drag was felt, but none moved it.
    enum class ListDrag { Moved, AtEnd, Unmoved, Unfelt };
    ListDrag dragList(const ui::ScrollView& list, bool down);
    // Where along a stroke the finger was felt, as the person sees it (window y): from where the
    // panel first felt it to where `list` last followed it.
    struct FeltAlong {
        bool felt = false;
        double from = 0, to = 0;
    };
    // A slow drag from `from` to `to` (window points) that rests before the finger lifts, so that
    // a list stops where it was carried; the view the touch landed on, null when the panel did
    // not feel it. `along`, when given, is where it was felt, watching `list`.
    std::shared_ptr<ui::View> carry(const gfx::Point& from, const gfx::Point& to,
                                    const ui::ScrollView* list = nullptr,
                                    FeltAlong* along = nullptr);
    // The words of what a touch landed on in a list (a tile's name); empty when none.
    std::string captionOf(const ui::View& touched) const;
    // A drag on `list` that opened what the touch landed on (whose words are `under`): said, by
    // what came, and taken away.
    void closeWhatDragOpened(const ui::ScrollView& list, const std::string& under);
    // Takes away what stands over the list of tests (`opened`, as said), step by step as it
    // shows; true once the list's page is in front. Else the person is stuck at what is there.
    bool backToList(const std::string& opened);
    // Whether the check tab's page of the list of tests is in front, nothing over it.
    bool listPageInFront() const;
    // What is in front, in its own words: the alert's title, else the words highest on the
    // screen that a tap would reach; empty when none.
    std::string frontTitle() const;
    // The list's tile showing `name`, scrolled into view; null when the list has none, or when
    // the list could not be moved (then the person is stuck at it).
    std::shared_ptr<ui::View> findTestTile(const std::string& name);
    // At the member gate: signs in with `account`. Nullopt when no gate shows, else whether the
    // sign-in went through.
    std::optional<bool> passMemberGate(const std::optional<Account>& account);
    // Taps the check tab's switch on its general or professional part, until the switch shows
    // that part chosen; false when it could not be chosen.
    bool chooseTestPage(bool professional);
    // Whether the partner's sign-in screen is still in the window.
    bool signInScreenThere() const;
    // Taps the test's tile and does what its screen asks until it closes.
    SingleTest followSingleTest(const ui::View& tile, const std::string& name, double limitSeconds,
                                std::string* failure);
    // Reads the failure page's message and closes it; false when none shows.
    bool closeFailurePage(std::string* failure);
    // The first link on show whose words hold one of `words` (lower case); empty when none.
    std::string linkOffering(const std::vector<std::string>& words) const;
    // Follows the link showing `text`; true when it was there.
    bool tapLink(const std::string& text);
    // Presses the kiosk's tab button titled with the text of `key`.
    bool tapKioskTab(const char* key);
    // Reads the alert in front and goes on with its confirm (else its first) button; returns
    // its title and message.
    std::string readAlertAndAnswer();
    // Waits for a kiosk page and follows the link it offers; false when none came.
    bool goOnFromKioskPage();
    // Once every check passed: the grading page's link, the SIM card taken out when asked, and
    // the code shown to the kiosk's scanner, then closed.
    Kiosk grade();

    ui::Tester& tester_;
    Vocabulary words_;
    Permissions permissions_;
    std::vector<std::unique_ptr<Skill>> skills_;
    bool decided_ = false;
    bool tagHeld_ = false;                // to the NFC sheet that shows
    bool tryAgain_ = false;               // the single test that ends is opened once more
    std::string closedWhy_;               // why a skill closed the single test now open
    bool closedOnFault_ = false;          // having seen its part not work
    bool faultShown_ = false;             // its failure page stayed: its close did not respond
    bool feltAny_ = false;                // some tap of theirs has been felt
    bool journalStopped_ = false;         // the journal has said where the person stopped
    std::optional<Unresponsive> unfelt_;  // the control last pressed, when nothing felt it
    std::optional<Unresponsive> stuck_;
    bool carrying_ = false;  // a control the run needs may yet be scrolled out from the spot
    size_t listDragAt_ = 0;  // where on the list of tests a drag last moved it
    // Where a drag on the list of tests that came down unfelt was first felt, only as a tap: the
    // last point of it not felt before that (window points), and which way it went (-1 up).
    struct TapFelt {
        gfx::Point before;
        double way = 0;
    };
    std::optional<TapFelt> tapFelt_;
    std::string signInAlert_;
    bool signInSent_ = false;
    std::string kioskSaid_;
    std::vector<std::string> journal_;
    size_t steps_ = 0;
    std::function<void(size_t, const std::string&)> onNote_;
    std::function<std::string()> camera_;
    std::function<void()> onLook_;
    std::string seen_;
};

}  // namespace simuser
