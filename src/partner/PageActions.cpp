/*
 * Turns a page's action link into a value that the caller acts on, and decides whether the page
 * showing it may make the app act. Both parsers give nullopt for text without the action prefix,
 * and kind Other for a prefixed link they don't know, so a caller can tell a foreign address from
 * an unknown command. The page checks compare parsed addresses, not text.
 */
#include "partner/PageActions.h"

#include <algorithm>
#include <string_view>

#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "net/Url.h"
#include "os/Utf8.h"
#include "partner/ActionLinks.h"

std::optional<HomePageAction> HomePageAction::match(const std::string& text) {
    const std::string_view prefix = kActionLinkPrefix;
    // A text shorter than the prefix compares unequal here, so it needs no length check of its
    // own.
    if (text.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
    struct Whole {
        const char* text;
        Kind kind;
    };
    static constexpr Whole kWhole[] = {
        {"tarnex://?action=exam", Kind::Exam},           {"tarnex://?action=repair", Kind::Repair},
        {"tarnex://?action=insurance", Kind::Insurance}, {"tarnex://?action=logout", Kind::Logout},
        {"tarnex://?action=register", Kind::Register},   {"tarnex://?action=login", Kind::Login},
    };
    HomePageAction action;
    for (const Whole& whole : kWhole) {
        if (text == whole.text) {
            action.kind = whole.kind;
            return action;
        }
    }
    constexpr std::string_view urlPrefix = "tarnex://?url=";
    constexpr std::string_view storePrefix = "tarnex://?store=";
    if (text.compare(0, urlPrefix.size(), urlPrefix) == 0) {
        action.kind = Kind::Url;
        action.rest = text.substr(urlPrefix.size());
    } else if (text.compare(0, storePrefix.size(), storePrefix) == 0) {
        action.kind = Kind::Store;
        action.rest = text.substr(storePrefix.size());
    } else if (text == "tarnex://?action=ATM_Recycle") {
        action.kind = Kind::ATMRecycle;
    }
    return action;
}

std::optional<RepairPageAction> RepairPageAction::parse(const std::string& text) {
    const std::string_view prefix = kActionLinkPrefix;
    if (text.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
    const std::string query = text.substr(prefix.size());
    const auto pairs = CustomUtil::parseQueryString(query);
    RepairPageAction action;
    if (auto url = pairs.find("url"); url != pairs.end()) action.url = url->second;
    const auto name = pairs.find("action");
    // Without an action the kind stays Other, but a url pair already found is still handed back.
    if (name == pairs.end()) return action;
    if (name->second == "mail") {
        action.kind = Kind::Mail;
    } else if (name->second == "tree_next") {
        action.kind = Kind::TreeNext;
        if (action.url) {
            // The path is cut from the raw query instead of the split pairs, so it runs to the
            // end: "action=tree_next&url=a%2Fb&x=1" gives "a/b&x=1".
            const size_t at = query.find("url=");
            const std::string rest = at == std::string::npos ? std::string() : query.substr(at + 4);
            if (auto decoded = net::percentDecode(rest); decoded && os::isValidUtf8(*decoded)) {
                std::erase(*decoded, '\'');
                action.activityPath = std::move(*decoded);
            }
        }
    } else if (name->second == "tree_leave") {
        action.kind = Kind::TreeLeave;
    } else if (name->second == "tree_detail") {
        action.kind = Kind::TreeDetail;
    }
    return action;
}

bool PartnerPages::isPartnerPage(const std::string& pageURL) {
    const auto partner = net::Url::parseUnambiguous(CustomSetting::sharedInstance().tarnexURL());
    const auto page = net::Url::parseUnambiguous(pageURL);
    // An address that does not parse on either side, or a configured one without a host, makes no
    // page a partner page.
    if (!partner || !page || partner->host.empty()) return false;
    if (partner->scheme != "https" && partner->scheme != "http") return false;
    // Path and query play no part: all pages under the same scheme, host and port count alike.
    return page->scheme == partner->scheme && page->host == partner->host &&
           page->effectivePort() == partner->effectivePort();
}

bool PartnerPages::mayCarryOutHomeActions(const std::string& pageURL) {
    return isPartnerPage(pageURL) || ActionLinkPages::mayCarryOutActions(pageURL);
}
