#pragma once
// What the command line does with a launched app on a user's behalf: the simulated user agrees
// to the terms, opens tabs and follows a one-tap run, touching the app only through the Tester.
// The session then reads what the run left (the scores, the page's comments) and writes the
// certificate picture, as the app itself makes it.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/ScoreTable.h"
#include "os/OpenFolder.h"
#include "simuser/SimulatedUser.h"
#include "tester/Tester.h"

class CheckOneTapViewController;
class TestViewController;

namespace ui {
class Window;
}

class ScriptedSession {
  public:
    using Tab = simuser::SimulatedUser::Tab;

    ScriptedSession(std::shared_ptr<ui::Window> window, simuser::SimulatedUser::Permissions answer);

    // The person holds the device from before the app launches: the system's prompts wait for
    // their answer rather than the profile's, however early the app asks.
    static void handOverDevice();

    bool agreeToTerms() { return user_.agreeToTermsIfShown(); }
    bool openTab(Tab tab) { return user_.openTab(tab); }

    struct OneTapResult {
        bool started = false;
        bool ended = false;
        std::vector<ScoreTable::Row> rows;
    };
    // Opens the check tab, starts a run and follows it for at most `limitSeconds` of clock time.
    OneTapResult runOneTap(double limitSeconds);

    struct ProfessionalResult {
        simuser::SimulatedUser::Professional start = simuser::SimulatedUser::Professional::NoRun;
        bool ended = false;
        // The run's list: empty when it could not start, each not run when stopped at the gate.
        std::vector<ScoreTable::Row> rows;
        std::string signInAlert;  // what the app's alert said when the sign-in did not go through
        bool signInSent = false;  // the person got as far as sending it
    };
    // Opens the check tab, switches it to the professional tests and starts their run, signing in
    // at the member gate with `account` (none: the run stops there); then follows the run for at
    // most `limitSeconds` of clock time.
    ProfessionalResult runProfessional(
        const std::optional<simuser::SimulatedUser::Account>& account, double limitSeconds);

    struct SingleTestsResult {
        bool allEnded = true;        // every test that opened closed within its time
        bool stoppedAtGate = false;  // a professional test's member gate was not passed
        // Tests the model offers that the person did not find in the list.
        std::vector<std::string> notFound;
        std::vector<ScoreTable::Row> rows;
        // Why the run did not run every test it was asked to, as the command says it after
        // "kestrelvale: ": a test the model has that the list did not show, or a test that did
        // not end in time. Nothing when it did (or stopped at the gate, which says its own).
        std::optional<std::string> unfinished() const;
    };
    // Opens the check tab and runs each test in turn from its list of tests, each for at most
    // `limitSeconds` of clock time. A test the model lacks is not on the list: its row says so.
    // A professional test is on the professional page's list, behind the member gate, where the
    // user signs in with `account`; the run stops at a gate not passed.
    SingleTestsResult runSingleTests(const std::vector<ScoreTable::CatalogueTest>& tests,
                                     const std::optional<simuser::SimulatedUser::Account>& account,
                                     double limitSeconds);

    // Called with a line as each test of a run ends ("[12/37] Proximity Sensor … passed"), its
    // name and outcome in the run's language as the table gives them.
    void onProgress(std::function<void(const std::string&)> observer) {
        progress_ = std::move(observer);
    }
    struct RecycleResult {
        simuser::SimulatedUser::Kiosk reached = simuser::SimulatedUser::Kiosk::NoRecycleLink;
        bool runStarted = false;  // the kiosk check's one-tap run
        bool runEnded = false;
        std::vector<ScoreTable::Row> rows;  // of that run; empty when it did not start
        std::string said;  // what the screen said where the visit stopped, if anything
    };
    // Opens the Trade-In tab and takes the recycle kiosk from its link there: the kiosk's page,
    // its check's one-tap run (followed for at most `limitSeconds` of clock time), the grading
    // page, the SIM step and the code for the kiosk's scanner.
    RecycleResult runRecycle(double limitSeconds);

    const std::vector<std::string>& journal() const { return user_.journal(); }
    // The control the run needed that did not respond to the person's touch, where they stopped.
    const std::optional<simuser::SimulatedUser::Unresponsive>& stuckAt() const {
        return user_.stuckAt();
    }
    // What the app's alert said when a sign-in at the member gate did not go through.
    const std::string& signInAlert() const { return user_.signInAlert(); }
    bool signInSent() const { return user_.signInSent(); }

    // From now on each step of the journal leaves a PNG of the window in `folder`, named by the
    // step's number and words ("007-plugged-in-the-headphones-as-asked.png"). The folder is held
    // open: a link put at its name meanwhile leads no picture elsewhere.
    void keepPictures(std::shared_ptr<const os::OpenFolder> folder);
    // A new folder in `folder` for one run's pictures, numbered after those there ("run-001",
    // "run-002", …), so that no run's pictures mix with another's or replace what is there;
    // held open from the moment it is made. None when it cannot be made, with the reason.
    struct PicturesFolder {
        std::optional<os::OpenFolder> folder;
        std::string problem;  // why there is none
    };
    static PicturesFolder newPicturesFolder(const std::filesystem::path& folder);
    // How many of those pictures could not be written.
    int picturesNotWritten() const { return picturesNotWritten_; }
    // The file name of step `number`, whose journal line is `line`.
    static std::string pictureName(size_t number, const std::string& line);

    // On the status tab: taps the tile whose name is drawn as `name` (in any case, or its name
    // in another of the app's languages) and waits for its screen; false when no tile shows it.
    bool openStatusTile(const std::string& name);
    // The string keys of the status tab's tile names.
    static std::vector<std::string> statusTileKeys();

    // The certificate of the stored scores as a PNG file; false when it could not be written.
    static bool writeCertificate(const std::filesystem::path& file);

  private:
    // Follows the run the page shows until it ends or `limitSeconds` pass, saying each test's
    // line as it ends; true when the run ended.
    bool followRun(const std::shared_ptr<CheckOneTapViewController>& page,
                   const ScoreTable::RunCounts& before, double limitSeconds);
    void sayProgress(size_t position, size_t count, const ScoreTable::Row& row) const;
    // The screen the check list opened last, kept by the list after it closed; null when none.
    std::shared_ptr<TestViewController> openedScreen() const;

    ui::Tester tester_;
    simuser::SimulatedUser user_;
    int picturesNotWritten_ = 0;
    std::function<void(const std::string&)> progress_;
};
