// Each text of each screen a run shows reads whole (not cut, not clipped, not covered, not drawn
// over another text or under the status bar), and none lies over a ring a test screen draws for
// the person to press, in every language the app has, on each of the four base models: the terms
// of use over the first screen, the Trade-In tab (its page, and the app's words when the page
// cannot be reached), both pages of the check tab in the general and the professional exam, every
// test screen each list opens, and the recycle kiosk's screens and pages as a run takes them (its
// advertisement page, its check, its grading page and its SIM step). Each screen is looked at
// once, as it is first shown.
#include <gtest/gtest.h>

#include <cstdlib>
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
#include "net/FakeTransport.h"
#include "os/Format.h"
#include "os/Locale.h"
#include "simuser/SimulatedUser.h"
#include "simuser/Vocabulary.h"
#include "tester/Tester.h"
#include "ui/Button.h"
#include "ui/NavigationController.h"
#include "ui/WebView.h"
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

// The partner's Trade-In page as the loopback partner serves it, with its link to the kiosk.
void serveTradeInPage(net::FakeTransport& transport, const std::string& padding = "") {
    constexpr const char* kPartner = "https://partner.kestrelvale.example/";
    CustomSetting::sharedInstance().setTarnexURL(kPartner);
    transport.reply(
        "POST", std::string(kPartner) + "*",
        net::FakeTransport::Reply::text(
            "<html><body><h1>Trade in your phone</h1><p><a "
            "href=\"tarnex://?action=ATM_Recycle\">Recycle this phone at a kiosk</a></p>" +
                padding + "</body></html>",
            "text/html"));
}

// The kiosk's advertisement and grading pages as the loopback kiosk serves them: a heading and
// the link that goes on, the text below the page's own 24 points of room for the status bar and
// the `margin` the app asks for (the cut-out's reach).
void serveKioskPages(net::FakeTransport& transport) {
    constexpr const char* kKiosk = "https://kiosk.kestrelvale.example";
    CustomSetting::sharedInstance().setAtmServerURL(kKiosk);
    const auto page = [](const std::string& heading, const std::string& link,
                         const std::string& words) {
        return [heading, link, words](const net::Request& request) {
            const std::string query = request.url.substr(request.url.find('?') + 1);
            const int margin = std::atoi(query.substr(query.find("margin=") + 7).c_str());
            return net::FakeTransport::Reply::text(
                os::format("<html><head><title>Kiosk</title></head><body "
                           "style=\"margin:0;padding-top:%dpx\"><h1>%@</h1><a href=\"%@\">%@</a>"
                           "</body></html>",
                           24 + margin, heading, link, words),
                "text/html");
        };
    };
    transport.replyWith(
        "GET", std::string(kKiosk) + "/webview/app/ad*",
        page("Recycle your phone here", "atm://?action=ad_close", "Start the check"));
    transport.replyWith("GET", std::string(kKiosk) + "/webview/app/cosmetic*",
                        page("No scratches, no dents", "atm://?action=finish&token=KIOSK-7f3a",
                             "Finish the grading"));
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
    // The Trade-In tab as a recycle run opens it: with no partner in reach, then with its page.
    ASSERT_TRUE(person.openTab(simuser::SimulatedUser::Tab::Web));
    runFor(2);
    look("Trade-In page that cannot be reached");
    serveTradeInPage(*transport, std::string(ui::WebView::kMaxPageBytes, 'x'));
    ASSERT_TRUE(tester.tap(CustomUtil::langStr("LOCALIZE_WEBVIEW_RETRY")));
    runFor(2);
    look("Trade-In page too large to show");
    serveTradeInPage(*transport);
    ASSERT_TRUE(tester.tap(CustomUtil::langStr("LOCALIZE_WEBVIEW_RETRY")));
    runFor(2);
    ASSERT_TRUE(tester.linkFrame("Recycle this phone at a kiosk"));
    look("Trade-In page");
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

    // The recycle kiosk as a run takes it: its advertisement page, its check (the question, the
    // list and its bottom bar, the one-tap page), its grading page, then the SIM step.
    serveKioskPages(*transport);
    CustomSetting::sharedInstance().atmButtonPressed();
    runFor(2);
    look("kiosk advertisement page");
    ASSERT_TRUE(tester.followLink("Start the check"));
    runFor(2);
    const auto kiosk = findPage<CheckNewViewControllerForATM>(app.window()->rootViewController());
    ASSERT_TRUE(kiosk);
    look("kiosk question");
    ASSERT_TRUE(tester.tapAlertAction(CustomUtil::langStr("LOCALIZE_APP_CONFIRM_TEXT")));
    runFor(2);
    look("kiosk test list");
    ASSERT_TRUE(tester.tap(*kiosk->btns()[1]));
    runFor(2);
    look("kiosk one-tap page");
    kiosk->openCosmeticPage();
    runFor(2);
    look("kiosk grading page");
    ASSERT_TRUE(tester.followLink("Finish the grading"));
    runFor(2);
    ASSERT_TRUE(findPage<SimCheckViewController>(app.window()->rootViewController()));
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
