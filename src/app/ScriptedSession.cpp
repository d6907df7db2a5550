#include "app/ScriptedSession.h"

#include <cctype>
#include <functional>

#include "app/AnyLanguage.h"
#include "app/NearestName.h"
#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "flows/CheckListViewController.h"
#include "flows/CheckOneTapViewController.h"
#include "flows/certificate/CertificateTemplateView.h"
#include "framework/TestViewController.h"
#include "gfx/Image.h"
#include "os/Format.h"
#include "os/Sandbox.h"
#include "ui/Label.h"
#include "ui/Window.h"

namespace {

simuser::Vocabulary wordsOfTheApp() {
    // The user reads the language the app shows; English when its table cannot be read.
    if (auto words = simuser::Vocabulary::forLanguage(CustomUtil::getLang())) return *words;
    return simuser::Vocabulary::forLanguage("en").value_or(simuser::Vocabulary());
}

// The page of type `Page` among the controllers the window shows, or null.
template <typename Page>
std::shared_ptr<Page> findPage(const std::shared_ptr<ui::ViewController>& controller,
                               int depth = 0) {
    if (!controller || depth > 32) return nullptr;
    if (auto page = std::dynamic_pointer_cast<Page>(controller)) return page;
    for (const auto& child : controller->childViewControllers())
        if (auto page = findPage<Page>(child, depth + 1)) return page;
    return findPage<Page>(controller->presentedViewController(), depth + 1);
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
    if (result.started) result.ended = user_.followOneTapRun(limitSeconds);
    if (!result.started) result.screenFeltNothing = user_.screenFeltNothing();
    result.rows = ScoreTable::ofOneTapRun(before, reasonOf(page));
    return result;
}

ScriptedSession::ProfessionalResult ScriptedSession::runProfessional(
    const std::optional<simuser::SimulatedUser::Account>& account, double limitSeconds) {
    ProfessionalResult result;
    const auto before = ScoreTable::runCounts();
    user_.openTab(Tab::Check);
    result.start = user_.startProfessionalRun(account);
    result.signInAlert = user_.signInAlert();
    if (result.start == simuser::SimulatedUser::Professional::NoRun)
        result.screenFeltNothing = user_.screenFeltNothing();
    if (result.start != simuser::SimulatedUser::Professional::Started) return result;
    // Taken while it shows, as for a general run: the list comes forward at the end.
    auto* window = tester_.window();
    const auto page =
        window ? findPage<CheckOneTapViewController>(window->rootViewController()) : nullptr;
    result.ended = user_.followOneTapRun(limitSeconds);
    result.rows = ScoreTable::ofProfessionalRun(before, reasonOf(page));
    return result;
}

ScriptedSession::SingleTestsResult ScriptedSession::runSingleTests(
    const std::vector<ScoreTable::CatalogueTest>& tests,
    const std::optional<simuser::SimulatedUser::Account>& account, double limitSeconds) {
    SingleTestsResult result;
    user_.openTab(Tab::Check);
    bool onProfessionalPage = CustomSetting::sharedInstance().examMode() == ExamModeProfessional;
    for (const auto& test : tests) {
        if (test.offered && test.professional != onProfessionalPage) {
            if (!user_.switchTestPage(test.professional, account) && test.professional) {
                result.stoppedAtGate = true;
                return result;
            }
            onProfessionalPage = test.professional;
        }
        const auto before = ScoreTable::runCounts();
        const auto screenBefore = openedScreen();
        std::string failure;
        using SingleTest = simuser::SimulatedUser::SingleTest;
        const SingleTest ended = test.offered
                                     ? user_.runSingleTest(test.name, limitSeconds, &failure)
                                     : SingleTest::NotListed;
        if (ended == SingleTest::TimedOut) result.allEnded = false;
        // A test the list offers that could not be reached or opened, while nothing was felt.
        if (test.offered && (ended == SingleTest::DidNotOpen || ended == SingleTest::NotListed) &&
            user_.screenFeltNothing())
            result.screenFeltNothing = true;
        // The screen this test opened, which keeps why it ended.
        auto screen = openedScreen();
        if (screen == screenBefore || (screen && screen->testId() != test.id)) screen.reset();
        result.rows.push_back(ScoreTable::ofSingleTest(
            test, before, failure.empty() ? std::nullopt : std::optional<std::string>(failure),
            screen.get(), ended == SingleTest::ClosedOnFault));
    }
    return result;
}

std::shared_ptr<TestViewController> ScriptedSession::openedScreen() const {
    auto* window = tester_.window();
    const auto list =
        window ? findPage<CheckListViewController>(window->rootViewController()) : nullptr;
    return list ? list->testViewController() : nullptr;
}

std::string ScriptedSession::pictureName(size_t number, const std::string& line) {
    // The line's words, lower case, joined by "-"; letters outside ASCII are kept whole.
    std::string words;
    for (char c : line) {
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) || byte >= 0x80)
            words += static_cast<char>(std::tolower(byte));
        else if (!words.empty() && words.back() != '-')
            words += '-';
    }
    constexpr size_t kLongest = 60;
    if (words.size() > kLongest) {
        // At the end of a whole word when there is one, else between two letters.
        size_t cut = kLongest;
        if (words[cut] != '-') {
            const size_t dash = words.rfind('-', cut);
            if (dash != std::string::npos && dash >= kLongest / 2) cut = dash;
        }
        while (cut > 0 && (static_cast<unsigned char>(words[cut]) & 0xC0) == 0x80) --cut;
        words.resize(cut);
    }
    while (!words.empty() && words.back() == '-') words.pop_back();
    std::string number3 = std::to_string(number);
    if (number3.size() < 3) number3.insert(0, 3 - number3.size(), '0');
    return number3 + (words.empty() ? "" : "-" + words) + ".png";
}

void ScriptedSession::keepPictures(std::filesystem::path folder) {
    const auto snapshot = [this] {
        auto* window = tester_.window();
        return window ? window->snapshot().pngData() : std::string();
    };
    user_.onGlance(snapshot);
    // A step said again in a row keeps its number, as the printed journal says it once: its
    // picture is the latest.
    user_.onNote([this, snapshot, folder = std::move(folder)](size_t step,
                                                              const std::string& line) {
        const std::string png = user_.seen().empty() ? snapshot() : user_.seen();
        if (png.empty() || !os::file::writeOverRegularFile(folder / pictureName(step, line), png))
            ++picturesNotWritten_;
    });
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
    tester_.tap(*label);
    tester_.settle(3);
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
