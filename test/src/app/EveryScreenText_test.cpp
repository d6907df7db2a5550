// Each text of each screen a run shows reads whole (not cut, not clipped, not covered, not drawn
// over another text or under the status bar), and none lies over a ring a test screen draws for
// the person to press, in every language the app has, on each of the four base models: the terms
// of use over the first screen, both pages of the check tab in the general and the professional
// exam, every test screen each list opens, and the recycle kiosk's check and SIM step. Each screen
// is looked at once, as it is first shown.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Languages.h"
#include "LaunchFixture.h"
#include "PictureChecks.h"
#include "app/FindPage.h"
#include "app/ScriptedSession.h"
#include "core/CheckTypes.h"
#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "core/TestUtil.h"
#include "flows/CheckListViewController.h"
#include "flows/home/CheckHomeViewController.h"
#include "flows/kiosk/CheckNewViewControllerForATM.h"
#include "flows/kiosk/SimCheckViewController.h"
#include "os/Locale.h"
#include "simuser/SimulatedUser.h"
#include "simuser/Vocabulary.h"
#include "tester/Tester.h"
#include "ui/Button.h"
#include "ui/NavigationController.h"
#include "ui/Window.h"

namespace kvtest {
namespace {

// Closes what is presented over the window's root, the front-most first.
void closeEverythingPresented(const ui::Window& window) {
    const auto root = window.rootViewController();
    for (int i = 0; root && i < 8; ++i) {
        auto front = root;
        while (front->presentedViewController()) front = front->presentedViewController();
        if (front == root) return;
        if (const auto presenting = front->presentingViewController())
            presenting->dismissViewControllerAnimated(false);
        else
            return;
    }
}

struct Base {
    const char* profile;
    const char* language;
};

std::vector<Base> everyBaseAndLanguage() {
    std::vector<Base> all;
    for (const char* profile : {"iphone-15-pro", "iphone-8", "ipod-touch-7", "ipad-air-wifi"})
        for (const char* language : kEveryLanguage) all.push_back({profile, language});
    return all;
}

class EveryScreenTextTest : public LaunchTest, public ::testing::WithParamInterface<Base> {};

TEST_P(EveryScreenTextTest, EachTextOfEachScreenShowsWhole) {
    loadDevice(GetParam().profile);
    os::Locale::current().chooseLanguage(GetParam().language);
    ScriptedSession::handOverDevice();
    auto& app = launch();
    runFor(3);
    ui::Tester tester(app.window());
    const auto look = [&](const std::string& screen) {
        for (const std::string& why : unseenTexts(tester)) ADD_FAILURE() << screen << ": " << why;
    };
    look("terms of use");
    simuser::SimulatedUser person(tester, *simuser::Vocabulary::forLanguage(CustomUtil::getLang()));
    ASSERT_TRUE(person.agreeToTermsIfShown());
    ASSERT_TRUE(person.openTab(simuser::SimulatedUser::Tab::Check));
    runFor(2);
    const auto home = findPage<CheckHomeViewController>(app.window()->rootViewController());
    ASSERT_TRUE(home);
    const auto list = home->checkListViewController();
    // Each test screen of the list as it opens, then closed again. The rings a screen draws are
    // what the person presses: no text or bubble lies over them either.
    const auto lookAtEachTest = [&](const std::vector<CheckType>& types, const std::string& exam) {
        for (const CheckType type : types) {
            list->startTest(type);
            runFor(1);
            const std::string screen = exam + " test " + TestUtil::getTestName(type);
            look(screen);
            auto front = app.window()->rootViewController();
            while (front && front->presentedViewController())
                front = front->presentedViewController();
            ASSERT_TRUE(front);
            for (const std::string& why : coveredRings(tester, *front->view()))
                ADD_FAILURE() << screen << ": " << why;
            closeEverythingPresented(*app.window());
            runFor(0.5);
        }
    };
    look("one-tap page");
    home->changeCheckPage();
    runFor(2);
    look("test list");
    lookAtEachTest(list->genItemIdArray(), "general");
    home->changeExamMode(ExamModeProfessional);
    runFor(2);
    look("professional test list");
    lookAtEachTest(list->proItemIdArray(), "professional");
    home->changeCheckPage();
    runFor(2);
    look("professional one-tap page");

    // The recycle kiosk's check as its page opens it: its question, its list and its bottom
    // bar, its one-tap page, then the SIM step.
    auto kiosk = std::make_shared<CheckNewViewControllerForATM>();
    auto held = ui::NavigationController::make(kiosk);
    held->setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
    app.window()->rootViewController()->presentViewController(held, false);
    runFor(2);
    look("kiosk question");
    ASSERT_TRUE(tester.tapAlertAction(CustomUtil::langStr("LOCALIZE_APP_CONFIRM_TEXT")));
    runFor(2);
    look("kiosk test list");
    ASSERT_TRUE(tester.tap(*kiosk->btns()[1]));
    runFor(2);
    look("kiosk one-tap page");
    held->pushViewController(std::make_shared<SimCheckViewController>(), false);
    runFor(2);
    look("kiosk SIM step");
}

INSTANTIATE_TEST_SUITE_P(BasesAndLanguages, EveryScreenTextTest,
                         ::testing::ValuesIn(everyBaseAndLanguage()),
                         [](const ::testing::TestParamInfo<Base>& info) {
                             std::string name =
                                 std::string(info.param.profile) + "_" + info.param.language;
                             for (char& c : name)
                                 if (c == '-') c = '_';
                             return name;
                         });

}  // namespace
}  // namespace kvtest
