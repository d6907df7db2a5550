// Replies of the maker's servers, as the request layer decodes them and their handlers take them.
// The first byte picks the request; the rest is the reply body (HTTP 200, JSON content type):
//   0  the configuration poll (check rules, device specification, and the Taiwan-only offers with
//      their report image, which is downloaded from the same server)
//   1  the push message (stored message id, button addresses, analytics)
//   2  the device and performance records and a partner-account post
//   3  the kiosk's exam post (repeated while refused, then the QR code or the error alert)
#include <memory>
#include <string>

#include "FuzzSupport.h"
#include "FuzzTargets.h"
#include "app/AppDelegate.h"
#include "core/CustomSetting.h"
#include "flows/kiosk/ATMQRCodeViewController.h"
#include "net/FakeTransport.h"
#include "os/Locale.h"
#include "os/RunLoop.h"
#include "server/APITarget.h"
#include "server/CustomAPI.h"
#include "shell/PushMessageExchange.h"

namespace kvfuzz {

namespace {

// The tab shell's handling of a push-message reply, without its alert.
struct PushMessageReceiver {
    int replies = 0;
    void reply(const os::Value& reply) {
        ++replies;
        const auto message = PushMessageExchange::messageOfReply(reply);
        if (!message) return;
        PushMessageExchange::recordShown(*message);
        (void)os::stringValue(os::valueForKey(message->fields, "title"));
        (void)os::stringValue(os::valueForKey(message->fields, "message"));
        for (int64_t button = 0; button < 2; ++button)
            PushMessageExchange::buttonPressed(message->fields, message->msgId, button);
        check(PushMessageExchange::storedMessageId(0) == message->msgId,
              "the message shown is the one stored");
    }
};

struct RecordReceiver {
    int replies = 0;
    void reply(const os::Value& reply) {
        ++replies;
        (void)CustomAPI::redactedValue(reply);
    }
};

void configurationPoll() {
    os::Locale::current().setIdentifier("zh_TW");
    os::Locale::current().setPreferredLanguages({"zh-Hant-TW", "en-US"});
    auto app = std::make_shared<AppDelegate>();
    // A reply without the audio standard is retried five times, then applied all the same.
    for (int request = 0; request < 8 && app->configAPIStatus() != AppDelegate::kConfigDone;
         ++request) {
        app->getInformationFromServer();
        os::RunLoop::main().runUntilIdle(60);
    }
    check(app->configAPIStatus() == AppDelegate::kConfigDone ||
              app->configAPIStatus() == AppDelegate::kConfigRetryDue,
          "every configuration reply is handled");
}

void pushMessage() {
    auto receiver = std::make_shared<PushMessageReceiver>();
    PushMessageExchange::request(PushMessageExchange::storedMessageId(0),
                                 APITarget(receiver, &PushMessageReceiver::reply));
    os::RunLoop::main().runUntilIdle(60);
    check(receiver->replies == 1, "the push-message reply is handled once");
}

void records() {
    auto receiver = std::make_shared<RecordReceiver>();
    const os::Value info = CustomSetting::advancedDeviceInfo();
    CustomAPI::postDeviceData_toMethod_target(info[0], APITarget(receiver, &RecordReceiver::reply));
    CustomAPI::postCheckupPerf_toMethod_target(info[1],
                                               APITarget(receiver, &RecordReceiver::reply));
    CustomAPI::postValidateAccount_toMethod_target({{"account", "fuzz"}},
                                                   APITarget(receiver, &RecordReceiver::reply));
    os::RunLoop::main().runUntilIdle(60);
    check(receiver->replies == 3, "every record's reply is handled once");
}

void kioskExamPost() {
    auto& settings = CustomSetting::sharedInstance();
    settings.setAtmServerURL("https://kiosk.fuzz.example");
    settings.setAtmToken("KIOSK-fuzz");
    auto screen = std::make_shared<ATMQRCodeViewController>();
    screen->loadViewIfNeeded();  // posts
    const bool ended = os::RunLoop::main().runUntil(
        [&] {
            return !screen->shownCode().empty() ||
                   screen->checkCnt() == ATMQRCodeViewController::kMaxRepeatedPosts;
        },
        120);
    os::RunLoop::main().runFor(1);
    check(ended, "every exam reply is handled");
    check(screen->checkCnt() <= ATMQRCodeViewController::kMaxRepeatedPosts, "at most five posts");
    check(screen->shownCode().empty() || screen->isRefreshing(),
          "a code is shown only with its refresh running");
    check(screen->loadingView()->isHidden(), "the loading view goes once the reply is handled");
}

}  // namespace

int serverReply(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    Scope scope;
    auto transport = std::make_shared<net::FakeTransport>();
    transport->setFallback(net::FakeTransport::Reply::text(std::string(textOf(data + 1, size - 1)),
                                                           "application/json"));
    net::Transport::setShared(transport);
    CustomSetting::sharedInstance().setApiServerURL("https://api.fuzz.example/");
    switch (data[0] % 4) {
        case 0:
            configurationPoll();
            break;
        case 1:
            pushMessage();
            break;
        case 2:
            records();
            break;
        default:
            kioskExamPost();
            break;
    }
    return 0;
}

}  // namespace kvfuzz
