#pragma once
// Shared set-up of the recycle-kiosk tests: the check flows' fixture with real HTTP to a loopback
// kiosk server whose pages carry the kiosk links, the partner pages' browser and the kiosk
// screens registered, and helpers that read the QR code on the screen as a kiosk would.
#define ZX_USE_UTF8
#include <ZXing/ReadBarcode.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "../FlowsTest.h"
#include "LoopbackServer.h"
#include "core/NSStringAES.h"
#include "core/TextEncoding.h"
#include "flows/kiosk/ATMQRCodeViewController.h"
#include "flows/kiosk/CheckNewViewControllerForATM.h"
#include "flows/kiosk/KioskFlow.h"
#include "flows/kiosk/SimCheckViewController.h"
#include "framework/CheckItemView.h"
#include "net/Transport.h"
#include "os/Clock.h"
#include "os/Locale.h"
#include "os/Value.h"
#include "partner/MCWebViewController.h"
#include "partner/PartnerLinks.h"
#include "services/Crypto.h"
#include "tester/Tester.h"
#include "ui/NavigationController.h"

class KioskTest : public FlowsTest {
  protected:
    using Server = kvtest::LoopbackServer;

    void SetUp() override {
        FlowsTest::SetUp();
        net::Transport::setShared(nullptr);  // real HTTP to the loopback kiosk server
        os::Locale::current().setPreferredLanguages({"en-US"});
        auto& settings = CustomSetting::sharedInstance();
        settings.setAtmServerURL(server.url(""));  // written without the trailing "/"
        PartnerLinks::install();
        KioskFlow::registerInStoryboard();
        const std::string links = R"(<a href="atm://?action=ad_close">Start</a>
            <a href="atm://?action=finish&token=KIOSK-7f3a">Finish</a>
            <a href="atm://?action=end">End</a>)";
        server.route("GET", "/webview/app/ad", kioskPage("Ad", links));
        server.route("GET", "/webview/app/cosmetic", kioskPage("Cosmetic", links));
        server.route("POST", "/api/app/send/exams", [this](const Server::Request&) {
            std::lock_guard lock(examMutex_);  // answered on the server's thread
            const size_t n = examReplies_++;
            return n < examRepliesList_.size() ? examRepliesList_[n]
                                               : Server::Reply::with(200, R"({"result": 0})");
        });
    }

    static std::string page(const std::string& title, const std::string& body) {
        return "<html><head><title>" + title + "</title></head><body>" + body + "</body></html>";
    }

    // The room a kiosk page keeps at its top for the status bar drawn over it: the tallest bar of
    // a model without a cut-out (a tablet's 24 points).
    static constexpr int kStatusBarRoom = 24;

    // A page of the kiosk, as the kiosk keeps it: its text below its `room` for the status bar
    // and the `margin` (points) the app asks for, the cut-out's reach.
    static std::function<Server::Reply(const Server::Request&)> kioskPage(
        std::string title, std::string body, int room = kStatusBarRoom) {
        return [title, body, room](const Server::Request& request) {
            const size_t at = request.query.find("margin=");
            const int margin =
                at == std::string::npos ? 0 : std::atoi(request.query.c_str() + at + 7);
            return Server::Reply::with(200,
                                       "<html><head><title>" + title +
                                           "</title></head><body style=\"margin:0;padding-top:" +
                                           std::to_string(room + margin) + "px\">" + body +
                                           "</body></html>",
                                       "text/html");
        };
    }

    // The kiosk browser over the host at the kiosk's `path`, as the flow shows it.
    std::shared_ptr<ui::NavigationController> openKioskPage(const std::string& path) {
        auto browser = MCWebViewController::initWithoutToolbar();
        browser->setIsATM(true);
        browser->loadURL(server.url(path));
        auto navigation = ui::NavigationController::make(browser);
        navigation->setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
        host->presentViewController(navigation, false);
        tester.settle(10);
        return navigation;
    }
    // From the grading page's finish link to the SIM step.
    std::shared_ptr<SimCheckViewController> openSimStep() {
        navigation = openKioskPage("/webview/app/cosmetic?margin=0");
        EXPECT_TRUE(waitFor([&] { return tester.isShowing("Finish", false); }));
        EXPECT_TRUE(tester.followLink("Finish"));
        tester.settle(10);
        return std::dynamic_pointer_cast<SimCheckViewController>(navigation->topViewController());
    }
    // From the advertisement page's start link to the kiosk home, under its first question.
    std::shared_ptr<CheckNewViewControllerForATM> openKioskHome() {
        navigation = openKioskPage("/webview/app/ad?margin=0");
        EXPECT_TRUE(waitFor([&] { return tester.isShowing("Start", false); }));
        EXPECT_TRUE(tester.followLink("Start"));
        tester.settle(10);
        return std::dynamic_pointer_cast<CheckNewViewControllerForATM>(
            navigation->topViewController());
    }
    // Runs one test from its tile in the kiosk's list: "Works" or "Broken".
    void runTest(CheckListViewController& list, CheckType type, const std::string& answer) {
        auto tile = list.itemViewForType(type);
        ASSERT_TRUE(tile) << type;
        ASSERT_TRUE(tester.tap(*tile));
        tester.wait(1);
        ASSERT_TRUE(tester.tap(answer));
        tester.wait(1);
        if (answer == "Broken") {
            ASSERT_TRUE(tester.tap(CustomUtil::langStr("LOCALIZE_TESTVIEW_COMMON_FAILED_CLOSE")));
        }
        tester.settle(10);
    }
    static std::string question(const std::string& key) {
        return CustomUtil::langStr("LOCALIZE_ATM_RECYCLE_QUESTION_" + key);
    }
    bool flowClosed() const { return host->presentedViewController() == nullptr; }
    bool waitFor(const std::function<bool()>& done, double limit = 60) {
        return os::RunLoop::main().runUntil(done, limit);
    }
    std::vector<Server::Request> examPosts() const {
        std::vector<Server::Request> posts;
        for (const auto& r : server.requests())
            if (r.method == "POST" && r.path == "/api/app/send/exams") posts.push_back(r);
        return posts;
    }

    // The QR code on the screen, read from a screenshot as the kiosk's scanner would.
    std::optional<std::string> scanScreen() const {
        const gfx::Image shot = tester.screenshot(1);
        const auto rgba = shot.rgba();
        ZXing::ImageView view(rgba.data(), shot.pixelWidth(), shot.pixelHeight(),
                              ZXing::ImageFormat::RGBX);
        ZXing::DecodeHints hints;
        hints.setFormats(ZXing::BarcodeFormat::QRCode);
        const auto result = ZXing::ReadBarcode(view, hints);
        if (!result.isValid()) return std::nullopt;
        return result.text();
    }
    // A code made now or at the last refresh (one falling due now may not have fired yet): the
    // token and a time within the refresh interval.
    static ::testing::AssertionResult isFreshCode(const std::string& plain,
                                                  const std::string& token) {
        const double now = os::Clock::shared().now();
        for (double age = 0; age <= ATMQRCodeViewController::kRefreshInterval; ++age)
            if (plain == ATMQRCodeViewController::qrContentAt(token, now - age))
                return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << plain << " is not " << ATMQRCodeViewController::qrContentAt(token, now)
               << " nor a time within the last refresh interval";
    }
    // The kiosk's side: Base64, then AES with the shared key and IV texts, then UTF-16LE.
    static std::optional<std::string> decrypt(const std::string& base64) {
        auto cipher = services::Crypto::base64Decode(base64);
        if (!cipher) return std::nullopt;
        auto plain = NSString::AES128operation_data_key_iv(
            NSString::kCCDecrypt, *cipher, NSString::cipherKeyText(), NSString::cipherIVText());
        if (!plain || plain->size() % 2) return std::nullopt;
        std::string text;
        for (size_t i = 0; i < plain->size(); i += 2) {
            if ((*plain)[i + 1] != 0 || (*plain)[i] >= 0x80) return std::nullopt;  // ASCII here
            text += static_cast<char>((*plain)[i]);
        }
        return text;
    }

    static std::filesystem::path snapshotPath(const std::string& name) {
        return kvtest::Environment::outputDir() / name;
    }

    // The kiosk server's next replies to the exam post, then {"result": 0}.
    void restartExamReplies(std::vector<Server::Reply> replies) {
        std::lock_guard lock(examMutex_);
        examRepliesList_ = std::move(replies);
        examReplies_ = 0;
    }

    // The server's replies to the exam post; made before the server, which answers from its
    // own thread until it stops.
    std::mutex examMutex_;
    std::vector<Server::Reply> examRepliesList_;
    size_t examReplies_ = 0;
    Server server;
    ui::Tester tester{window};
    std::shared_ptr<ui::NavigationController> navigation;
};
