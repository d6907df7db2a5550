// Which addresses a push message's button may open: https pages on the domains of the app's own
// servers and of the partner service, nothing else.
#include "shell/PushMessageLinks.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "AppShellFixture.h"
#include "core/CustomSetting.h"

namespace {

class PushMessageLinksTest : public AppShellTest {};

struct Link {
    const char* url;
    bool trusted;
};

TEST_F(PushMessageLinksTest, OnlyHttpsPagesOfTheAppsOwnDomainsAreTrusted) {
    CustomSetting::sharedInstance().setTarnexURL("https://member.partner-shop.example/");
    const Link cases[] = {
        {"https://www.kestrelvale.example/news/52", true},
        {"https://kestrelvale.example/", true},
        {"https://API.Kestrelvale.Example/app?x=1", true},    // host names ignore case
        {"https://shop.velloran.example/deal", true},         // the web page partner's server
        {"https://member.partner-shop.example/offer", true},  // the partner service
        {"https://www.kestrelvale-second.example/", true},
        {"http://www.kestrelvale.example/news", false},  // not encrypted
        {"https://kestrelvale.example.attacker.test/", false},
        {"https://notkestrelvale.example/", false},
        {"https://www.kestrelvale.example@attacker.test/", false},
        // Browsers read the host of these as evil.example (or refuse them).
        {"https://evil.example\\@www.kestrelvale.example/", false},
        {"https://evil.example\\.kestrelvale.example/", false},
        {"https://evil.example%2F.kestrelvale.example/", false},
        {"https://user:pass@www.kestrelvale.example/", false},
        {"https://www.kestrelvale.example/news\n", false},
        {"https://203.0.113.21/", false},
        {"javascript:alert(1)", false},
        {"tel:0800000000", false},
        {"app-settings:", false},
        {"tarnex://?action=tab&index=2", false},
        {"", false},
        {"not a url", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(PushMessageLinks::isTrusted(c.url), c.trusted);
    }
}

TEST_F(PushMessageLinksTest, TheDomainsComeFromTheServerCatalogue) {
    const auto domains = PushMessageLinks::trustedDomains();
    for (const char* d : {"kestrelvale.example", "velloran.example", "kestrelvale-second.example"})
        EXPECT_NE(std::find(domains.begin(), domains.end(), d), domains.end()) << d;
    // In-house servers given as numbers never count.
    for (const auto& d : domains) EXPECT_FALSE(std::isdigit(static_cast<unsigned char>(d[0]))) << d;
}

}  // namespace
