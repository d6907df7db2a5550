// The class operations of PartnerUtil that serve the partner service: the token check, the sign-in
// gate, the home page reload, the account forms' rules and the basic action links.
#include "partner/PartnerUtil.h"

#include <unicode/locid.h>
#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <memory>

#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "net/Transport.h"
#include "net/Url.h"
#include "os/LogText.h"
#include "os/SystemLog.h"
#include "os/UserDefaults.h"
#include "partner/ActionLinks.h"
#include "partner/PartnerToken.h"
#include "partner/TarnexLoginController.h"
#include "shell/CustomTabBarContainer.h"
#include "shell/HomeWebPage.h"
#include "ui/Application.h"
#include "ui/NavigationController.h"
#include "ui/Screen.h"
#include "ui/Window.h"

namespace {

constexpr const char* kLoggedStatus = "loggedStatus";

void partnerLog(const std::string& line) {
    os::SystemLog::shared().write(line);
}

// The reply is logged at every launch: a few hundred bytes of it tell what it was.
constexpr size_t kLoggedReplyBytes = 512;

// The token check's reply: only a JSON object with a "result" decides anything. The result is
// read as an integer, a number or its text alike ("1" rejects the token as 1 does).
void tokenCheckReplied(const net::Response& response) {
    if (!response.transportSucceeded()) return;
    const os::Value reply = os::parseJSON(response.body);
    partnerLog(os::format("The response is - %@",
                          reply.is_discarded() ? std::string("(not JSON)")
                                               : os::clipForLog(reply.dump(), kLoggedReplyBytes)));
    const os::Value& result = os::valueForKey(reply, "result");
    // A reply the server did not give as an answer (an error page, a body without "result")
    // neither confirms nor rejects the token.
    if (response.status < 200 || response.status >= 300) return;
    if (!result.is_number() && !result.is_string() && !result.is_boolean()) return;
    auto& defaults = os::UserDefaults::standard();
    if (os::intValue(result) != 0) {
        PartnerToken::remove();
        defaults.removeObjectForKey(kLoggedStatus);
        // The membership gate trusts this flag: a token the server refused signs the member out.
        defaults.removeObjectForKey(kUserDefaultTarnexMemberLoginStatus);
        partnerLog(os::format("%@ ,%@ ", PartnerToken::get().value_or(""),
                              os::stringValue(defaults.objectForKey(kLoggedStatus))));
    } else {
        partnerLog("is valid");
        defaults.setBool(kLoggedStatus, true);
    }
    defaults.synchronize();
}

}  // namespace

bool PartnerUtil::checkIfLoginTarn() {
    return true;
}

void PartnerUtil::checkTokenIsValid() {
    const auto token = PartnerToken::get();
    if (!token) return;
    net::Request request;
    request.method = "POST";
    request.url =
        os::format("%@app/phone/check/app/token.json", CustomSetting::sharedInstance().tarnexURL());
    // A form body: the token is encoded, so a "&" or "=" in it cannot add parameters.
    request.body = "token=" + net::percentEncode(*token);
    net::setHeader(request.headers, "Content-Type", "application/x-www-form-urlencoded");
    net::Transport::shared()->send(std::move(request), tokenCheckReplied);
}

void PartnerUtil::reloadMainWebViewRequest() {
    if (CustomUtil::getLang() == "vi") return;
    ui::Window* window = ui::Screen::main().keyWindow();
    auto tabs = std::dynamic_pointer_cast<CustomTabBarContainer>(
        window ? window->rootViewController() : nullptr);
    if (!tabs || tabs->viewControllers().empty()) return;
    std::shared_ptr<ui::ViewController> first = tabs->viewControllers().front();
    if (auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(first)) {
        const auto& stack = navigation->viewControllers();
        first = stack.empty() ? nullptr : stack.front();
    }
    if (auto home = std::dynamic_pointer_cast<HomeWebPage>(first)) home->loadWebRequest();
}

bool PartnerUtil::emailRegEx(const std::string& email) {
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString text = icu::UnicodeString::fromUTF8(email);
    text.toLower(icu::Locale::getRoot());
    static constexpr const char* kPattern = R"(\A([\w+\-]\.?)+@[a-z\d\-]+(\.[a-z]+)*\.[a-z]+\z)";
    icu::RegexMatcher matcher(icu::UnicodeString::fromUTF8(kPattern), text, 0, status);
    if (U_FAILURE(status)) return false;
    // Bounds the work on a hostile text.
    matcher.setTimeLimit(1000, status);
    const bool matches = matcher.matches(status);
    return U_SUCCESS(status) && matches;
}

bool PartnerUtil::passwordMinLength_password(uint64_t minimum, const std::string& password) {
    const auto length = static_cast<uint64_t>(icu::UnicodeString::fromUTF8(password).length());
    return length >= minimum;
}

bool PartnerUtil::checkBasicActionURL_viewController(
    const std::string& url, const std::shared_ptr<ui::ViewController>& controller) {
    const auto link = BasicActionLink::parse(url);
    if (!link) return false;
    auto& application = ui::Application::shared();
    switch (link->action) {
        case BasicActionLink::Action::Call:
            if (link->target) {
                const std::string tel = os::format("tel://%@", *link->target);
                if (BasicActionLink::formsURL(tel) && application.canOpenURL(tel))
                    application.openURL(tel);
            }
            break;
        case BasicActionLink::Action::Browser:
            if (link->target && BasicActionLink::formsURL(*link->target) &&
                application.canOpenURL(*link->target))
                application.openURL(*link->target);
            break;
        case BasicActionLink::Action::Tab:
            if (link->target && BasicActionLink::formsURL(*link->target))
                CustomSetting::openWeb_byViewController(*link->target, controller);
            break;
    }
    return true;
}
