#include "app/ScriptedSession.h"

#include <functional>

#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "flows/CheckOneTapViewController.h"
#include "flows/certificate/CertificateTemplateView.h"
#include "gfx/Image.h"
#include "os/Sandbox.h"
#include "ui/Window.h"

namespace {

simuser::Vocabulary wordsOfTheApp() {
    // The user reads the language the app shows; English when its table cannot be read.
    if (auto words = simuser::Vocabulary::forLanguage(CustomUtil::getLang())) return *words;
    return simuser::Vocabulary::forLanguage("en").value_or(simuser::Vocabulary());
}

// The one-tap page among the controllers the window shows, or null.
std::shared_ptr<CheckOneTapViewController> findOneTapPage(
    const std::shared_ptr<ui::ViewController>& controller, int depth = 0) {
    if (!controller || depth > 32) return nullptr;
    if (auto page = std::dynamic_pointer_cast<CheckOneTapViewController>(controller)) return page;
    for (const auto& child : controller->childViewControllers())
        if (auto page = findOneTapPage(child, depth + 1)) return page;
    return findOneTapPage(controller->presentedViewController(), depth + 1);
}

// A row's reason: the comment the run gave the test, else the failure message of its screen.
std::function<std::optional<std::string>(CheckType)> reasonOf(
    const std::shared_ptr<CheckOneTapViewController>& page) {
    return [page](CheckType type) -> std::optional<std::string> {
        if (!page) return std::nullopt;
        if (auto comment = page->commentOf(type)) return comment;
        return page->failureMessageOf(type);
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
    const auto page = window ? findOneTapPage(window->rootViewController()) : nullptr;
    if (result.started) result.ended = user_.followOneTapRun(limitSeconds);
    result.rows = ScoreTable::ofOneTapRun(before, reasonOf(page));
    return result;
}

ScriptedSession::ProfessionalResult ScriptedSession::runProfessional(
    const std::optional<simuser::SimulatedUser::Account>& account, double limitSeconds) {
    ProfessionalResult result;
    const auto before = ScoreTable::runCounts();
    user_.openTab(Tab::Check);
    result.start = user_.startProfessionalRun(account);
    if (result.start != simuser::SimulatedUser::Professional::Started) return result;
    result.ended = user_.followOneTapRun(limitSeconds);
    auto* window = tester_.window();
    const auto page = window ? findOneTapPage(window->rootViewController()) : nullptr;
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
        std::string failure;
        if (test.offered && user_.runSingleTest(test.name, limitSeconds, &failure) ==
                                simuser::SimulatedUser::SingleTest::TimedOut)
            result.allEnded = false;
        result.rows.push_back(ScoreTable::ofSingleTest(
            test, before, failure.empty() ? std::nullopt : std::optional<std::string>(failure)));
    }
    return result;
}

bool ScriptedSession::writeCertificate(const std::filesystem::path& file) {
    auto certificate = CertificateTemplateView::create();
    if (!certificate) return false;
    const std::string png = certificate->snapshot(1).pngData();
    // A link, pipe or device named for it is never replaced.
    return !png.empty() && os::file::writeOverRegularFile(file, png);
}
