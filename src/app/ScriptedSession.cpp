#include "app/ScriptedSession.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

#include "app/AnyLanguage.h"
#include "app/FindPage.h"
#include "app/NearestName.h"
#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "flows/CheckListViewController.h"
#include "flows/CheckOneTapViewController.h"
#include "flows/certificate/CertificateTemplateView.h"
#include "flows/kiosk/CheckNewViewControllerForATM.h"
#include "framework/TestViewController.h"
#include "gfx/Image.h"
#include "os/Format.h"
#include "os/Sandbox.h"
#include "os/TextBreaks.h"
#include "os/Utf8.h"
#include "ui/Label.h"
#include "ui/Window.h"

namespace {

simuser::Vocabulary wordsOfTheApp() {
    // The user reads the language the app shows; English when its table cannot be read.
    if (auto words = simuser::Vocabulary::forLanguage(CustomUtil::getLang())) return *words;
    return simuser::Vocabulary::forLanguage("en").value_or(simuser::Vocabulary());
}

// A row's reason: why its screen failed, which names what was missing, else the comment the run
// gave the test (the page keeps showing its own).
std::function<std::optional<std::string>(CheckType)> reasonOf(
    const std::shared_ptr<CheckOneTapViewController>& page) {
    return [page](CheckType type) -> std::optional<std::string> {
        if (!page) return std::nullopt;
        if (auto reason = page->failureMessageOf(type)) return reason;
        return page->commentOf(type);
    };
}

// The run the person could take no further (a control it needed did not respond): the test it
// stood at is not run, and its row says which control held it up rather than that the run never
// came to it.
void sayWhereTheRunStopped(std::vector<ScoreTable::Row>& rows,
                           const std::shared_ptr<CheckOneTapViewController>& page,
                           const std::optional<simuser::SimulatedUser::Unresponsive>& stuck) {
    if (!page || !stuck) return;
    const auto& run = page->itemIdArray();
    const int at = page->nextStage();
    if (at < 0 || static_cast<size_t>(at) >= run.size()) return;
    for (auto& row : rows)
        if (row.id == run[static_cast<size_t>(at)] && row.outcome == ScoreTable::Outcome::NotRun)
            row.reason = stuck->said;
}

// A single test whose failure page's close did not respond: the app stores a failure once its
// page is closed, so none was stored, and the row says what the test found and why it stayed.
void sayTheFailureWasNotStored(ScoreTable::Row& row, const std::string& found,
                               const std::optional<simuser::SimulatedUser::Unresponsive>& stuck) {
    if (!stuck || row.outcome != ScoreTable::Outcome::NotRun) return;
    row.reason = os::format(
        CustomUtil::langStr("LOCALIZE_REPORT_REASON_FAILURE_NOT_STORED"),
        found.empty() ? CustomUtil::langStr("LOCALIZE_COMMON_TEST_FAILED_NOTICE") : found,
        stuck->said);
}

}  // namespace

ScriptedSession::ScriptedSession(std::shared_ptr<ui::Window> window,
                                 simuser::SimulatedUser::Permissions answer)
    : tester_(std::move(window)), user_(tester_, wordsOfTheApp(), answer) {}

void ScriptedSession::handOverDevice() {
    ui::Tester().takeOverPrompts();
}

ScriptedSession::OneTapResult ScriptedSession::runOneTap(double limitSeconds) {
    OneTapResult result;
    const auto before = ScoreTable::runCounts();
    user_.openTab(Tab::Check);
    result.started = user_.startOneTapRun();
    // The page that runs holds the rows' comments. It is taken while it shows: at the run's end
    // the app brings the list forward, and the page may have left the hierarchy by the time the
    // person sees the end.
    auto* window = tester_.window();
    const auto page =
        window ? findPage<CheckOneTapViewController>(window->rootViewController()) : nullptr;
    if (result.started) result.ended = followRun(page, before, limitSeconds);
    result.rows = ScoreTable::ofOneTapRun(before, reasonOf(page));
    if (result.started && !result.ended) sayWhereTheRunStopped(result.rows, page, user_.stuckAt());
    return result;
}

ScriptedSession::ProfessionalResult ScriptedSession::runProfessional(
    const std::optional<simuser::SimulatedUser::Account>& account, double limitSeconds) {
    ProfessionalResult result;
    const auto before = ScoreTable::runCounts();
    user_.openTab(Tab::Check);
    result.start = user_.startProfessionalRun(account);
    result.signInAlert = user_.signInAlert();
    result.signInSent = user_.signInSent();
    // Stopped at the member gate: the run's list, none of it run.
    if (result.start == simuser::SimulatedUser::Professional::StoppedAtGate ||
        result.start == simuser::SimulatedUser::Professional::SignInFailed)
        result.rows = ScoreTable::ofProfessionalRun(before);
    if (result.start != simuser::SimulatedUser::Professional::Started) return result;
    // Taken while it shows, as for a general run: the list comes forward at the end.
    auto* window = tester_.window();
    const auto page =
        window ? findPage<CheckOneTapViewController>(window->rootViewController()) : nullptr;
    result.ended = followRun(page, before, limitSeconds);
    result.rows = ScoreTable::ofProfessionalRun(before, reasonOf(page));
    if (!result.ended) sayWhereTheRunStopped(result.rows, page, user_.stuckAt());
    return result;
}

bool ScriptedSession::followRun(const std::shared_ptr<CheckOneTapViewController>& page,
                                const ScoreTable::RunCounts& before, double limitSeconds) {
    // The page moves to its next row as a test ends: the rows it has passed are said once each.
    size_t said = 0;
    const auto sayEnded = [&] {
        if (!page || !progress_) return;
        const auto& run = page->itemIdArray();
        const size_t ended =
            std::min(static_cast<size_t>(std::max(page->nextStage(), 0)), run.size());
        if (said >= ended) return;
        const auto after = ScoreTable::runCounts();
        for (; said < ended; ++said)
            sayProgress(said + 1, run.size(),
                        ScoreTable::ofRunTest(run[said], before, after, reasonOf(page)));
    };
    user_.onLook(sayEnded);
    const bool ended = user_.followOneTapRun(limitSeconds);
    user_.onLook({});
    sayEnded();
    return ended;
}

void ScriptedSession::sayProgress(size_t position, size_t count, const ScoreTable::Row& row) const {
    if (progress_) progress_(ScoreTable::progressLine(position, count, row));
}

ScriptedSession::RecycleResult ScriptedSession::runRecycle(double limitSeconds) {
    using Kiosk = simuser::SimulatedUser::Kiosk;
    RecycleResult result;
    user_.openTab(Tab::Web);
    result.reached = user_.enterRecycleKiosk();
    if (result.reached == Kiosk::AtOneTapPage) {
        const auto before = ScoreTable::runCounts();
        result.runStarted = user_.startOneTapRun();
        // The kiosk's own page, on the screen presented over the tabs (the check tab has one
        // too); taken while it shows, as for a general run.
        auto* window = tester_.window();
        auto front = window ? window->rootViewController() : nullptr;
        while (front && front->presentedViewController()) front = front->presentedViewController();
        const auto page = findPage<CheckOneTapViewController>(front);
        const auto home = findPage<CheckNewViewControllerForATM>(front);
        const auto list = home ? home->checkListViewController() : nullptr;
        if (result.runStarted) result.runEnded = followRun(page, before, limitSeconds);
        if (result.runStarted) {
            result.rows = ScoreTable::ofOneTapRun(before, reasonOf(page));
            // The kiosk's run is of the tests its list keeps (it leaves some out).
            if (list)
                std::erase_if(result.rows, [&](const ScoreTable::Row& row) {
                    return !list->passesKioskFilter(row.id);
                });
            if (!result.runEnded) sayWhereTheRunStopped(result.rows, page, user_.stuckAt());
        }
        if (result.runEnded) result.reached = user_.handOverToKiosk();
    }
    result.said = user_.kioskSaid();
    return result;
}

std::optional<std::string> ScriptedSession::SingleTestsResult::unfinished() const {
    if (stoppedAtGate) return std::nullopt;
    // The model has the test: a list that does not show it is no test run.
    if (!notFound.empty()) {
        std::string names;
        for (const auto& name : notFound) names += (names.empty() ? "\"" : ", \"") + name + "\"";
        return "--test: the model has " + names + ", but the list of tests did not show it";
    }
    if (!allEnded) return "a test did not end in time";
    return std::nullopt;
}

ScriptedSession::SingleTestsResult ScriptedSession::runSingleTests(
    const std::vector<ScoreTable::CatalogueTest>& tests,
    const std::optional<simuser::SimulatedUser::Account>& account, double limitSeconds) {
    SingleTestsResult result;
    user_.openTab(Tab::Check);
    bool onProfessionalPage = CustomSetting::sharedInstance().examMode() == ExamModeProfessional;
    for (size_t index = 0; index < tests.size(); ++index) {
        const auto& test = tests[index];
        if (test.offered && test.professional != onProfessionalPage) {
            if (!user_.switchTestPage(test.professional, account) && test.professional &&
                !user_.stuckAt()) {
                result.stoppedAtGate = true;
                // The tests from here on are listed, none of them run, as a professional run
                // stopped at the gate lists its own.
                const auto before = ScoreTable::runCounts();
                for (size_t rest = index; rest < tests.size(); ++rest)
                    result.rows.push_back(ScoreTable::ofSingleTest(tests[rest], before));
                return result;
            }
            onProfessionalPage = test.professional;
        }
        const auto before = ScoreTable::runCounts();
        const auto screenBefore = openedScreen();
        const bool stuckBefore = user_.stuckAt().has_value();
        std::string failure;
        using SingleTest = simuser::SimulatedUser::SingleTest;
        const SingleTest ended = test.offered
                                     ? user_.runSingleTest(test.name, limitSeconds, &failure)
                                     : SingleTest::NotListed;
        if (ended == SingleTest::TimedOut) result.allEnded = false;
        if (ended == SingleTest::NotListed && test.offered) result.notFound.push_back(test.name);
        // The screen this test opened, which keeps why it ended.
        auto screen = openedScreen();
        if (screen == screenBefore || (screen && screen->testId() != test.id)) screen.reset();
        result.rows.push_back(ScoreTable::ofSingleTest(
            test, before, failure.empty() ? std::nullopt : std::optional<std::string>(failure),
            screen.get(),
            ended == SingleTest::ClosedOnFault ? ScoreTable::Left::ClosedOnFault
            : ended == SingleTest::NotOperable ? ScoreTable::Left::Stopped
                                               : ScoreTable::Left::Ended));
        // Its tile, or the list that holds it, did not respond where the person touched it: the
        // row says so, as the stop does, rather than that the run never came to it.
        if (ended == SingleTest::DidNotOpen && !stuckBefore && user_.stuckAt() &&
            result.rows.back().outcome == ScoreTable::Outcome::NotRun)
            result.rows.back().reason = user_.stuckAt()->said;
        if (ended == SingleTest::FaultNotClosed) {
            const auto found = screen ? screen->failureReason() : std::nullopt;
            sayTheFailureWasNotStored(result.rows.back(), found ? *found : failure,
                                      user_.stuckAt());
        }
        sayProgress(result.rows.size(), tests.size(), result.rows.back());
    }
    return result;
}

std::shared_ptr<TestViewController> ScriptedSession::openedScreen() const {
    auto* window = tester_.window();
    const auto list =
        window ? findPage<CheckListViewController>(window->rootViewController()) : nullptr;
    return list ? list->testViewController() : nullptr;
}

namespace {

bool isHiragana(char32_t c) {
    return c >= 0x3041 && c <= 0x309F;
}

// In Japanese a phrase ends with its kana (particles, endings) where the next word begins in
// kanji or katakana: "強さに|合わせて|大きく". The last such end at or before `limit` bytes of
// `text`, or 0.
size_t lastKanaPhraseEnd(const std::string& text, size_t limit) {
    size_t last = 0;
    bool afterHiragana = false;
    for (size_t i = 0; i < text.size() && i <= limit;) {
        const os::Utf8Letter letter = os::utf8LetterAt(text, i);
        const size_t length = letter.valid ? letter.length : 1;
        const bool hiragana = letter.valid && isHiragana(letter.codePoint);
        if (afterHiragana && !hiragana && text[i] != '-') last = i;
        afterHiragana = hiragana;
        i += length;
    }
    return last;
}

}  // namespace

std::string ScriptedSession::pictureName(size_t number, const std::string& line) {
    // The line's words, lower case, joined by "-": spaces and punctuation of any script part
    // them (brackets too, so none is left open by the cut); letters outside ASCII are kept whole.
    std::string words;
    const auto dash = [&words] {
        if (!words.empty() && words.back() != '-') words += '-';
    };
    for (size_t i = 0; i < line.size();) {
        const auto lead = static_cast<unsigned char>(line[i]);
        if (lead < 0x80) {
            if (std::isalnum(lead))
                words += static_cast<char>(std::tolower(lead));
            else
                dash();
            ++i;
            continue;
        }
        const os::Utf8Letter letter = os::utf8LetterAt(line, i);
        if (!letter.valid) {
            words += line[i++];  // a stray byte stays as it was
            continue;
        }
        const size_t length = letter.length;
        const char32_t c = letter.codePoint;
        if (os::isWordLetter(c))
            words.append(line, i, length);
        else
            dash();
        i += length;
    }
    constexpr size_t kLongest = 60;
    if (words.size() > kLongest) {
        // After a whole phrase (a space or punctuation ends it) when there is one, else after a
        // Japanese phrase (the kana that end one before the next word), else after a whole word
        // (also in a script written without spaces), else between two letters.
        size_t cut = kLongest;
        if (words[cut] != '-') {
            const size_t phrase = words.rfind('-', cut);
            const size_t kanaEnd = lastKanaPhraseEnd(words, kLongest);
            if (phrase != std::string::npos && phrase >= kLongest / 2) {
                cut = phrase;
            } else if (kanaEnd >= kLongest / 2) {
                cut = kanaEnd;
            } else {
                const auto bounds = os::wordBoundaries(words);
                const auto after = std::upper_bound(bounds.begin(), bounds.end(), kLongest);
                if (after != bounds.begin() && *std::prev(after) >= kLongest / 2)
                    cut = *std::prev(after);
            }
        }
        while (cut > 0 && (static_cast<unsigned char>(words[cut]) & 0xC0) == 0x80) --cut;
        words.resize(cut);
    }
    while (!words.empty() && words.back() == '-') words.pop_back();
    std::string number3 = std::to_string(number);
    if (number3.size() < 3) number3.insert(0, 3 - number3.size(), '0');
    return number3 + (words.empty() ? "" : "-" + words) + ".png";
}

void ScriptedSession::keepPictures(std::shared_ptr<const os::OpenFolder> folder) {
    const auto snapshot = [this] {
        auto* window = tester_.window();
        return window ? window->snapshot().pngData(gfx::PngFilter::Quick) : std::string();
    };
    user_.onGlance(snapshot);
    // A step said again in a row keeps its number, as the printed journal says it once: its
    // picture is the latest.
    user_.onNote([this, snapshot, folder = std::move(folder)](size_t step,
                                                              const std::string& line) {
        const std::string png = user_.seen().empty() ? snapshot() : user_.seen();
        if (png.empty() || !folder || !folder->writeOverRegularFile(pictureName(step, line), png))
            ++picturesNotWritten_;
    });
}

ScriptedSession::PicturesFolder ScriptedSession::newPicturesFolder(
    const std::filesystem::path& folder) {
    constexpr std::string_view kPrefix = "run-";
    PicturesFolder made;
    // The person's folder may be a link to one.
    const auto parent = os::OpenFolder::open(folder, os::OpenFolder::AtTheName::FolderOrLinkToOne);
    if (!parent) {
        made.problem = std::error_code(errno, std::generic_category()).message();
        return made;
    }
    // After the highest number there, so the folders sort in the order of the runs.
    uint64_t highest = 0;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with(kPrefix)) continue;
        uint64_t number = 0;
        const char* digits = name.data() + kPrefix.size();
        const auto [end, error] = std::from_chars(digits, name.data() + name.size(), number);
        if (error == std::errc() && end == name.data() + name.size())
            highest = std::max(highest, number);
    }
    if (highest == std::numeric_limits<uint64_t>::max()) {
        made.problem = std::string(kPrefix) + std::to_string(highest) +
                       " is there, and no run's number can follow it; move or rename that folder";
        return made;
    }
    // Another run may take a number at the same moment: the folder is whichever is made new.
    constexpr uint64_t kTries = 1000;
    const uint64_t last =
        highest + std::min(kTries, std::numeric_limits<uint64_t>::max() - highest);
    for (uint64_t number = highest + 1;; ++number) {
        std::string digits = std::to_string(number);
        if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
        made.folder = parent->make(std::string(kPrefix) + digits, 0755);
        if (made.folder) return made;
        if (errno != EEXIST) break;
        if (number == last) {
            made.problem = "every name from " + std::string(kPrefix) + std::to_string(highest + 1) +
                           " to " + std::string(kPrefix) + std::to_string(last) + " is taken";
            return made;
        }
    }
    made.problem = std::error_code(errno, std::generic_category()).message();
    return made;
}

std::vector<std::string> ScriptedSession::statusTileKeys() {
    return {"LOCALIZE_STATUS_BATTERY", "LOCALIZE_STATUS_HDD",  "LOCALIZE_STATUS_CPU",
            "LOCALIZE_STATUS_MEMORY",  "LOCALIZE_STATUS_SPEC", "LOCALIZE_STATUS_NETWORK"};
}

bool ScriptedSession::openStatusTile(const std::string& name) {
    // A tile named in English or another of the app's languages is the one that shows that
    // tile's name in the run's; the tap lands on the tile's button above it.
    std::string wanted = name;
    if (const auto key = keyNamedInAnyLanguage(name, statusTileKeys()))
        wanted = CustomUtil::langStr(*key);
    const auto label = tester_.find<ui::Label>(
        [&](const ui::Label& shown) { return sameName(shown.text(), wanted); });
    if (!label) return false;
    const std::string drawn = label->text();
    // The tile's screen coming over the dashboard is the proof that it opened: what a tap on the
    // caption would press is no longer there. A tile that opens nowhere ends the run, named.
    auto* window = tester_.window();
    const ui::Point caption = label->convertRect(label->bounds(), nullptr).center();
    const auto pressed = window ? window->hitTest(caption, nullptr) : nullptr;
    const auto opened = [&] {
        tester_.settle(3);
        return !tester_.isVisible(*label) || !window ||
               window->hitTest(caption, nullptr) != pressed;
    };
    if (!user_.pressNeeded(*label, drawn, opened)) return true;
    user_.note(
        os::format(user_.say("LOCALIZE_REPORT_USER_OPENED_TILE", "opened the \"%@\" tile"), drawn));
    // The network screen asks for the cellular plan: a person who goes along sets it up, and the
    // plan's panel opens; one who holds back answers later.
    const std::string planTitle = user_.words().text("LOCALIZE_STATUSNETWORK_SETTING_ALERT_TITLE");
    if (tester_.isAlertShowing() && tester_.alertTitle() == planTitle) {
        const std::string answer =
            user_.words().text(user_.permissions() == simuser::SimulatedUser::Permissions::Allow
                                   ? "LOCALIZE_STATUSNETWORK_SETTING_ALERT_ALLOW"
                                   : "LOCALIZE_STATUSNETWORK_SETTING_ALERT_DENY");
        if (tester_.tapAlertAction(answer)) {
            tester_.settle(3);
            user_.note(
                os::format(user_.say("LOCALIZE_REPORT_USER_ANSWERED", "answered \"%@\" to \"%@\""),
                           answer, planTitle));
        }
    }
    return true;
}

bool ScriptedSession::writeCertificate(const std::filesystem::path& file) {
    auto certificate = CertificateTemplateView::create();
    if (!certificate) return false;
    const std::string png = certificate->snapshot(1).pngData();
    // A link, pipe or device named for it is never replaced.
    return !png.empty() && os::file::writeOverRegularFile(file, png);
}
