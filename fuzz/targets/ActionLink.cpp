// Links from outside that make the app open pages: the address of an opened push notification
// (an action link "tarnex://?action=...&url=..." or a plain address) and the button addresses of a
// server push message. The app may only act on https pages of its own and its partner's domains;
// the check here reads every address as a lenient reader (a handler, a browser) would and insists
// it lands on such a domain whenever the app said yes.
#include <memory>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "FuzzTargets.h"
#include "app/AppDelegate.h"
#include "hw/Device.h"
#include "hw/UrlOpener.h"
#include "net/Url.h"
#include "os/RunLoop.h"
#include "shell/PushMessageExchange.h"
#include "shell/PushMessageLinks.h"

namespace kvfuzz {

namespace {

constexpr std::string_view kActionLinkPrefix = "tarnex://?";

bool onTrustedDomain(const std::string& host, const std::vector<std::string>& domains) {
    for (const auto& domain : domains) {
        if (host == domain) return true;
        if (host.size() > domain.size() && host.ends_with(domain) &&
            host[host.size() - domain.size() - 1] == '.')
            return true;
    }
    return false;
}

// How a browser would read the address: a backslash is a slash, tabs and line breaks vanish.
std::string asBrowserReadsIt(std::string address) {
    std::string out;
    for (char c : address) {
        if (c == '\t' || c == '\n' || c == '\r') continue;
        out += c == '\\' ? '/' : c;
    }
    return out;
}

void checkLands(const std::string& address, const std::vector<std::string>& domains) {
    for (const std::string& read : {address, asBrowserReadsIt(address)}) {
        const auto url = net::Url::parse(read);
        check(url && url->scheme == "https" && onTrustedDomain(url->host, domains),
              "a trusted address is https on a trusted domain however it is read");
    }
}

}  // namespace

int actionLink(const uint8_t* data, size_t size) {
    const std::string text(textOf(data, size));
    Scope scope;
    const auto domains = PushMessageLinks::trustedDomains();

    // Each decision is made once: it reads the server catalogue, which takes a while.
    const bool trustedLink = AppDelegate::isTrustedPushURL(text);
    const bool trustedAddress = PushMessageLinks::isTrusted(text);
    if (trustedLink) {
        if (text.starts_with(kActionLinkPrefix)) {
            // Each "url" field, decoded once and twice, as a handler may take it.
            for (const auto& [key, value] : net::parseQuery(text.substr(kActionLinkPrefix.size())))
                if (key == "url") {
                    checkLands(value, domains);
                    if (auto twice = net::percentDecode(value)) checkLands(*twice, domains);
                }
        } else {
            checkLands(text, domains);
        }
    }
    if (trustedAddress) checkLands(text, domains);

    // An opened notification reaches the action-link handler only with a trusted address.
    std::vector<std::string> handled;
    LaunchLinks links;
    links.checkBasicActionURL = [&](const std::string& url, const auto&) {
        handled.push_back(url);
        return true;
    };
    auto app = std::make_shared<AppDelegate>(links);
    app->notificationOpened({{"custom", {{"a", {{"url", text}}}}}});
    // A push message's button opens its address only when it is trusted.
    PushMessageExchange::buttonPressed({{"button0_url", text}}, 1, 0);
    os::RunLoop::main().runFor(1);
    for (const auto& url : handled)
        check(url == text && trustedLink, "only trusted links are handled");
    for (const auto& opened : hw::Device::current().urls().openedURLs())
        check(opened.url == text && trustedAddress, "only trusted addresses are opened");
    return 0;
}

}  // namespace kvfuzz
