/*
 * Reads the two kinds of command links a page can embed and judges the page that sent them.
 * Parsing only turns text into a value and carries nothing out, so a caller first parses the
 * address and then asks ActionLinkPages about the sending page before it acts. Nothing is kept
 * between calls.
 */
#include "partner/ActionLinks.h"

#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "net/Url.h"
#include "os/Sandbox.h"
#include "shell/PushMessageLinks.h"

std::optional<BasicActionLink> BasicActionLink::parse(const std::string& text) {
    const std::string_view prefix = kActionLinkPrefix;
    if (text.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
    const auto parameters = CustomUtil::parseQueryString(text.substr(prefix.size()));
    const auto action = parameters.find("action");
    if (action == parameters.end()) return std::nullopt;
    BasicActionLink link;
    const char* targetName = "url";
    if (action->second == "call") {
        link.action = Action::Call;
        targetName = "tel";
    } else if (action->second == "browser") {
        link.action = Action::Browser;
    } else if (action->second == "tab") {
        link.action = Action::Tab;
    } else {
        return std::nullopt;
    }
    if (auto target = parameters.find(targetName); target != parameters.end())
        link.target = target->second;
    return link;
}

bool BasicActionLink::formsURL(std::string_view text) {
    return !text.empty() && !net::hasAmbiguousCharacters(text) && net::Url::parse(text);
}

std::optional<KioskCommand> KioskCommand::parse(std::string_view text) {
    if (text.substr(0, std::string_view(kKioskCommandPrefix).size()) != kKioskCommandPrefix)
        return std::nullopt;
    // The command is the whole value of the first parameter: a longer name ("finishNOT") is
    // another command, not one of these.
    constexpr std::string_view actionKey = "atm://?action=";
    KioskCommand command;
    if (text.substr(0, actionKey.size()) != actionKey) return command;
    const std::string_view rest = text.substr(actionKey.size());
    const std::string_view name = rest.substr(0, rest.find('&'));
    if (name == "ad_close") {
        command.action = Action::AdClose;
    } else if (name == "end") {
        command.action = Action::End;
    } else if (name == "finish") {
        command.action = Action::Finish;
        constexpr std::string_view marker = "&token=";
        if (const size_t at = text.find(marker); at != std::string_view::npos)
            command.token = std::string(text.substr(at + marker.size()));
    }
    return command;
}

std::string ActionLinkPages::temporaryHTMLURL() {
    const auto path = os::Sandbox::shared().documents() / "temporary.html";
    return "file://" + net::percentEncode(path.string(), "/");
}

bool ActionLinkPages::mayCarryOutActions(const std::string& pageURL) {
    if (pageURL.empty()) return false;
    // The whole string must match, so the same file address with a fragment added goes on to the
    // check below.
    if (pageURL == temporaryHTMLURL()) return true;
    return PushMessageLinks::isTrusted(pageURL);
}

bool ActionLinkPages::isKioskPage(const std::string& pageURL) {
    const auto kiosk = net::Url::parseUnambiguous(CustomSetting::sharedInstance().atmServerURL());
    const auto page = net::Url::parseUnambiguous(pageURL);
    if (!kiosk || !page || kiosk->host.empty()) return false;
    if (kiosk->scheme != "https" && kiosk->scheme != "http") return false;
    // Scheme, host and port must all agree; an http page does not match an https kiosk server even
    // on the same host.
    return page->scheme == kiosk->scheme && page->host == kiosk->host &&
           page->effectivePort() == kiosk->effectivePort();
}
