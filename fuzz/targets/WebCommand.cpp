// What a page in the in-app browser may send: the partner's basic action links, the kiosk's
// commands, the home page's and the promotion pages' own links, and the page address they come
// from. Input: the page address, a line break, the link. Besides not crashing: a command is read
// from exactly its own text, a link opens only the address it names, a page trusted with actions
// is the app's own file or https on a trusted domain (or the partner server's own origin for the
// home page), and a tree step's activity path is valid UTF-8 without apostrophes.
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "FuzzTargets.h"
#include "core/CustomSetting.h"
#include "hw/Device.h"
#include "hw/UrlOpener.h"
#include "net/Url.h"
#include "os/RunLoop.h"
#include "os/Utf8.h"
#include "partner/ActionLinks.h"
#include "partner/PageActions.h"
#include "partner/PartnerUtil.h"
#include "shell/PushMessageLinks.h"

namespace kvfuzz {

namespace {

// True when host is one of the domains or a subdomain of one. The comparison is case-sensitive, so
// both sides need the same case.
bool onDomain(const std::string& host, const std::vector<std::string>& domains) {
    for (const auto& domain : domains) {
        if (host == domain) return true;
        // The character before the suffix must be a dot: with the domain "example.com",
        // "a.example.com" has one at index 13 - 11 - 1 = 1 and passes, while "badexample.com" has
        // a 'd' there and fails. Requiring a strictly longer host keeps that index from wrapping
        // below zero.
        if (host.size() > domain.size() && host.ends_with(domain) &&
            host[host.size() - domain.size() - 1] == '.')
            return true;
    }
    return false;
}

}  // namespace

int webCommand(const uint8_t* data, size_t size) {
    const std::string_view input = textOf(data, size);
    // Only the first line break splits the input; later ones stay in the link. Without any, substr
    // takes the whole input as the page and the link is empty.
    const size_t newline = input.find('\n');
    const std::string page(input.substr(0, newline));
    const std::string link(newline == std::string_view::npos ? std::string_view()
                                                             : input.substr(newline + 1));
    Scope scope;
    // Both server addresses must be set before the page checks, which expect exactly these two
    // hosts for partner and kiosk pages.
    CustomSetting::sharedInstance().setTarnexURL("https://partner.fuzz.example/");
    CustomSetting::sharedInstance().setAtmServerURL("https://kiosk.fuzz.example");

    // Together with the else branch this pins parsing to the prefix in both directions: a text is
    // a command exactly when it starts with it.
    if (auto command = KioskCommand::parse(link)) {
        check(link.starts_with(kKioskCommandPrefix), "a kiosk command has its prefix");
        if (command->action != KioskCommand::Action::Other) {
            constexpr std::string_view key = "atm://?action=";
            const std::string_view rest =
                std::string_view(link).substr(link.starts_with(key) ? key.size() : link.size());
            const std::string_view name = rest.substr(0, rest.find('&'));
            // The whole name is compared, so "endless" must not be read as End.
            check(name == (command->action == KioskCommand::Action::AdClose ? "ad_close"
                           : command->action == KioskCommand::Action::End   ? "end"
                                                                            : "finish"),
                  "a kiosk command is its whole name");
        }
        if (command->action == KioskCommand::Action::Finish) {
            const size_t at = link.find("&token=");
            check(at == std::string::npos ? command->token.empty()
                                          : command->token == link.substr(at + 7),
                  "the kiosk token is the text after the first &token=");
        } else {
            check(command->token.empty(), "only a finish command carries a token");
        }
    } else {
        check(!link.starts_with(kKioskCommandPrefix), "every atm://? text is a command");
    }

    // The temporary page is let off by its exact text, so an address that merely resembles it
    // still has to pass the domain rule. The strict parser is used here, so a trusted page must
    // also be an unambiguous address.
    if (ActionLinkPages::mayCarryOutActions(page) && page != ActionLinkPages::temporaryHTMLURL()) {
        const auto url = net::Url::parseUnambiguous(page);
        check(url && url->scheme == "https" &&
                  onDomain(url->host, PushMessageLinks::trustedDomains()),
              "a page trusted with actions is https on a trusted domain");
    }
    // The host must match exactly; unlike the trusted domains above, a subdomain of the kiosk's
    // host is not accepted.
    if (ActionLinkPages::isKioskPage(page)) {
        const auto url = net::Url::parse(page);
        check(url && url->host == "kiosk.fuzz.example" && url->scheme == "https",
              "a kiosk page is on the kiosk's host");
    }

    if (auto home = HomePageAction::match(link)) {
        check(link.starts_with(kActionLinkPrefix), "a home page action has its prefix");
        // Only the Url and Store kinds may carry a rest. An empty one passes for them too, since
        // every text ends with the empty string.
        const bool hasRest =
            home->kind == HomePageAction::Kind::Url || home->kind == HomePageAction::Kind::Store;
        check(hasRest ? link.ends_with(home->rest) : home->rest.empty(),
              "a home page action's rest is the end of its text");
    } else {
        check(!link.starts_with(kActionLinkPrefix), "every tarnex://? text is read");
    }
    if (auto repair = RepairPageAction::parse(link)) {
        // Links that parse refuses, or that have no activity path, are not checked further.
        if (repair->activityPath) {
            check(repair->kind == RepairPageAction::Kind::TreeNext && repair->url,
                  "only a tree step with an address has an activity path");
            check(os::isValidUtf8(*repair->activityPath) &&
                      repair->activityPath->find('\'') == std::string::npos,
                  "an activity path is UTF-8 without apostrophes");
        }
    }
    // Partner pages are left out because their server need not be on a trusted domain; they get
    // their own host check below.
    if (PartnerPages::mayCarryOutHomeActions(page) && !PartnerPages::isPartnerPage(page) &&
        page != ActionLinkPages::temporaryHTMLURL()) {
        const auto url = net::Url::parseUnambiguous(page);
        check(url && url->scheme == "https" &&
                  onDomain(url->host, PushMessageLinks::trustedDomains()),
              "a page the home page obeys is the partner's or https on a trusted domain");
    }
    if (PartnerPages::isPartnerPage(page)) {
        const auto url = net::Url::parse(page);
        check(url && url->host == "partner.fuzz.example" && url->scheme == "https",
              "a partner page is on the partner's host");
    }

    // The parser's result is the reference for the handler, which is given the same link and no
    // view controller. The two must agree on what counts as a basic action.
    const auto basic = BasicActionLink::parse(link);
    const bool handled = PartnerUtil::checkBasicActionURL_viewController(link, nullptr);
    check(handled == basic.has_value(), "a link is handled exactly when it is a basic action");
    // The run loop gets half a second first, so that an opening deferred to it is on record before
    // the list is read.
    os::RunLoop::main().runFor(0.5);
    // The loop body runs only if something was opened, so an action with a target that opens
    // nothing is not reported.
    for (const auto& opened : hw::Device::current().urls().openedURLs()) {
        check(basic && basic->target, "only an action with a target opens anything");
        const std::string expected = basic->action == BasicActionLink::Action::Call
                                         ? "tel://" + *basic->target
                                         : *basic->target;
        check(opened.url == expected && BasicActionLink::formsURL(opened.url),
              "a link opens only the address it names");
    }
    return 0;
}

}  // namespace kvfuzz
