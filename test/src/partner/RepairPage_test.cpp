// The repair and insurance pages' own action links (mail and the decision tree), the trust rule
// that keeps them to the page's own HTML, and the home page's link table.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "PartnerTest.h"
#include "core/CustomUtil.h"
#include "os/UserDefaults.h"
#include "partner/PageActions.h"
#include "partner/RepairWebViewController.h"
#include "partner/WebViewController.h"
#include "shell/CustomTabBarContainer.h"
#include "shell/ShellScreens.h"
#include "ui/Button.h"
#include "ui/NavigationController.h"
#include "ui/ScrollView.h"
#include "ui/SystemSheets.h"
#include "ui/WebView.h"

namespace {

using net::FakeTransport;

TEST(HomePageActionTest, TheTableComparesWholeTexts) {
    using Kind = HomePageAction::Kind;
    struct Case {
        const char* link;
        std::optional<Kind> kind;
        const char* rest;
    };
    const Case cases[] = {
        {"tarnex://?action=exam", Kind::Exam, ""},
        {"tarnex://?action=exam&from=banner", Kind::Other, ""},
        {"tarnex://?action=repair", Kind::Repair, ""},
        {"tarnex://?action=insurance", Kind::Insurance, ""},
        {"tarnex://?action=logout", Kind::Logout, ""},
        {"tarnex://?action=register", Kind::Register, ""},
        {"tarnex://?action=login", Kind::Login, ""},
        {"tarnex://?action=ATM_Recycle", Kind::ATMRecycle, ""},
        {"tarnex://?action=atm_recycle", Kind::Other, ""},
        {"tarnex://?url=https://a.example/x?y=1&z=2", Kind::Url, "https://a.example/x?y=1&z=2"},
        {"tarnex://?store=app/store?", Kind::Store, "app/store?"},
        {"tarnex://?action=%65xam", Kind::Other, ""},  // not decoded
        {"tarnex://?", Kind::Other, ""},
        {"tarnex:/?action=exam", std::nullopt, ""},
        {"https://a.example/?action=exam", std::nullopt, ""},
    };
    for (const auto& c : cases) {
        const auto action = HomePageAction::match(c.link);
        // Presence is compared first and ends the test on a mismatch, so *c.kind is read below
        // only when the row has one.
        ASSERT_EQ(action.has_value(), c.kind.has_value()) << c.link;
        if (!action) continue;
        EXPECT_EQ(action->kind, *c.kind) << c.link;
        EXPECT_EQ(action->rest, c.rest) << c.link;
    }
}

// Unlike the home table, parse reads separate pairs, so url ends at the next "&" while the
// activity path of a tree_next link runs to the end of the link. In "a%27b" the escape becomes an
// apostrophe and is then dropped, giving "ab", which shows that decoding comes before the
// apostrophes are removed.
TEST(RepairPageActionTest, TreeStepsAndTheirActivityPath) {
    using Kind = RepairPageAction::Kind;
    struct Case {
        const char* link;
        Kind kind;
        // The url is the raw value, escapes included, and stays set even when the path made from
        // it is refused. The path is filled only for tree_next; tree_detail keeps its address in
        // url alone.
        std::optional<std::string> url, path;
    };
    const Case cases[] = {
        {"tarnex://?action=mail", Kind::Mail, std::nullopt, std::nullopt},
        {"tarnex://?action=tree_leave", Kind::TreeLeave, std::nullopt, std::nullopt},
        {"tarnex://?action=tree_detail&url=https://a.example/%41", Kind::TreeDetail,
         "https://a.example/%41", std::nullopt},
        {"tarnex://?action=tree_next", Kind::TreeNext, std::nullopt, std::nullopt},
        // The path keeps the pairs after "url=", decoded and without apostrophes.
        {"tarnex://?action=tree_next&url=act/%E5%83%B9'x'?a=1&b=2", Kind::TreeNext,
         "act/%E5%83%B9'x'?a=1", "act/價x?a=1&b=2"},
        {"tarnex://?action=tree_next&url=a%27b", Kind::TreeNext, "a%27b", "ab"},
        // Malformed escapes or bytes that are not UTF-8 are refused.
        {"tarnex://?action=tree_next&url=a%ZZ", Kind::TreeNext, "a%ZZ", std::nullopt},
        {"tarnex://?action=tree_next&url=a%E5%83", Kind::TreeNext, "a%E5%83", std::nullopt},
        {"tarnex://?action=tree_next&url=a%", Kind::TreeNext, "a%", std::nullopt},
        {"tarnex://?action=other", Kind::Other, std::nullopt, std::nullopt},
        {"tarnex://?url=x", Kind::Other, "x", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto action = RepairPageAction::parse(c.link);
        ASSERT_TRUE(action) << c.link;
        EXPECT_EQ(action->kind, c.kind) << c.link;
        EXPECT_EQ(action->url, c.url) << c.link;
        EXPECT_EQ(action->activityPath, c.path) << c.link;
    }
    EXPECT_FALSE(RepairPageAction::parse("atm://?action=mail"));
}

// Fixture for pages opened over the real tab shell. The base class supplies the window, the
// settings and the fake transport; a test calls openRepairPage, follows a link by its text,
// settles, and then reads the page, the tabs and the recorded requests.
class RepairPageTest : public kvtest::PartnerTest {
  protected:
    RepairPageTest() {
        os::UserDefaults::standard().setBool(ShellScreens::kPrivacyTermsAgreedKey, true);
        // The trailing star lets this one reply answer a POST to whatever path follows the partner
        // address, the activity path of a tree_next link included.
        transport->reply("POST", std::string(kvtest::kPartner) + "*",
                         FakeTransport::Reply::text("<p>Partner home</p>", "text/html"));
    }
    // Called after each step that presents a page or follows a link, before its outcome is read.
    void settle() { tester.settle(10); }
    // The tab shell as root on its check tab, and the repair page over it with `html`.
    std::shared_ptr<RepairWebViewController> openRepairPage(const std::string& html,
                                                            uint64_t webType = 1) {
        // The shell has to be the window's root before the page opens, since the page is looked up
        // below as the controller presented over the tabs. Each call makes a new shell, so a test
        // that loops starts every round from the check tab.
        tabs = ShellScreens::makeTabBarContainer();
        window->setRootViewController(tabs);
        settle();
        // Both configurations get the same HTML before the page opens, so a caller need not know
        // which of them its web type reads.
        settings().setRepairConfig({{"HTML", html}});
        settings().setActivityConfig({{"HTML", html}});
        settings().openMakerWebsiteWithWebType(webType);
        settle();
        auto page = std::dynamic_pointer_cast<RepairWebViewController>(
            webType == 4 ? settings().activityWebVC() : tabs->presentedViewController());
        // An ASSERT cannot be used in a function that returns a value, so this only records the
        // failure, and callers check the returned pointer themselves before using it.
        EXPECT_TRUE(page);
        return page;
    }

    std::shared_ptr<CustomTabBarContainer> tabs;
    ui::Tester tester{window};
};

TEST_F(RepairPageTest, TreeLeaveClosesThePage) {
    auto page = openRepairPage(R"(<a href="tarnex://?action=tree_leave">No thanks</a>)");
    ASSERT_TRUE(page);
    // Kept before the link is followed, to compare with the address afterwards.
    const std::string shown = page->webView()->URL();
    ASSERT_TRUE(tester.followLink("No thanks"));
    settle();
    // Leaving puts the web type back from 1 to 0, so the type tells an open page from a closed
    // one.
    EXPECT_EQ(page->webType(), 0u);
    EXPECT_FALSE(tabs->presentedViewController());
    EXPECT_EQ(page->webView()->URL(), shown);  // the link itself was not loaded
}

TEST_F(RepairPageTest, TreeNextStoresTheActivityPathAndGoesHome) {
    auto page = openRepairPage(
        R"(<a href="tarnex://?action=tree_next&amp;url=act/%E5%83%B9'x'?a=1&amp;b=2">Price</a>)");
    ASSERT_TRUE(page);
    // The shell starts on tab 2, so index 0 further down can only come from following the link.
    EXPECT_EQ(tabs->selectedIndex(), 2);
    ASSERT_TRUE(tester.followLink("Price"));
    settle();
    EXPECT_EQ(page->webType(), 0u);
    EXPECT_FALSE(tabs->presentedViewController());
    EXPECT_EQ(tabs->selectedIndex(), 0);
    // The home page took the activity page once.
    std::vector<std::string> partnerPages;
    for (const auto& request : transport->requests())
        if (request.url.starts_with(kvtest::kPartner)) partnerPages.push_back(request.url);
    // The list must not be empty before front() is read. Its first entry being the activity page
    // also shows that the home page loaded no plain partner address before it.
    ASSERT_FALSE(partnerPages.empty());
    EXPECT_EQ(partnerPages.front(), std::string(kvtest::kPartner) + "act/價x?a=1&b=2");
    // The request to visit the activity page is used up by that one load; left set, it would send
    // the home page there again.
    EXPECT_FALSE(settings().gotoActivity());
}

TEST_F(RepairPageTest, MalformedActivityPathIsRefused) {
    auto page = openRepairPage(R"(<a href="tarnex://?action=tree_next&amp;url=a%ZZ">Price</a>)");
    ASSERT_TRUE(page);
    // A path stored beforehand shows that the refused one neither replaces nor clears it.
    settings().setActivityURLPath("kept");
    ASSERT_TRUE(tester.followLink("Price"));
    settle();
    EXPECT_FALSE(tabs->presentedViewController());  // it still goes home
    EXPECT_EQ(tabs->selectedIndex(), 0);
    EXPECT_EQ(settings().activityURLPath(), "kept");
    for (const auto& request : transport->requests())
        EXPECT_EQ(request.url.find("%ZZ"), std::string::npos) << request.url;
}

TEST_F(RepairPageTest, MailLinkSendsTheRepairMail) {
    // With neither of these mail app schemes on the device, the mail is expected in the system
    // composer, whose mails the test reads back.
    device().urls().removeScheme("googlegmail");
    device().urls().removeScheme("ymail");
    // Set before the link is followed, because the scripted composer answers by itself.
    ui::SystemSheets::shared().scriptMailResult(ui::MailComposeResult::Sent);
    tabs = ShellScreens::makeTabBarContainer();
    window->setRootViewController(tabs);
    settle();
    // The page is opened by hand here because openRepairPage would write a configuration that
    // holds only the HTML, without the mail's address, subject and body.
    settings().setRepairConfig({{"HTML", R"(<a href="tarnex://?action=mail">Mail us</a>)"},
                                {"EMAIL_CONFIG",
                                 {{"TO", "repair@kestrelvale.example"},
                                  {"SUBJECT", "Repair"},
                                  {"BODY", "Please repair my phone"}}}});
    settings().openMakerWebsiteWithWebType(1);
    settle();
    auto page = std::dynamic_pointer_cast<RepairWebViewController>(tabs->presentedViewController());
    ASSERT_TRUE(page);
    ASSERT_TRUE(tester.followLink("Mail us"));
    settle();
    const auto mails = ui::SystemSheets::shared().mails();
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0].to, (std::vector<std::string>{"repair@kestrelvale.example"}));
    EXPECT_EQ(mails[0].body, "Please repair my phone");
    // The composer closes; the page stays, now fixed in place.
    EXPECT_EQ(tabs->presentedViewController(), page);
    EXPECT_FALSE(page->presentedViewController());
    EXPECT_FALSE(page->webView()->scrollView()->isScrollEnabled());
}

TEST_F(RepairPageTest, OrdinaryLinksLoadButTheirActionLinksAreIgnored) {
    transport->reply("GET", "https://elsewhere.example/*",
                     FakeTransport::Reply::text(
                         R"(<p>Other site</p><a href="tarnex://?action=tree_leave">Leave</a>
                            <a href="tarnex://?action=call&amp;tel=0800">Call</a>)",
                         "text/html"));
    auto page = openRepairPage(R"(<a href="https://elsewhere.example/x">More</a>)");
    ASSERT_TRUE(page);
    ASSERT_TRUE(tester.followLink("More"));
    settle();
    EXPECT_TRUE(tester.isShowing("Other site", false));
    // One link of each family, a tree action and a basic action, both from a document loaded over
    // the network instead of the configured HTML. Neither may close the page, change its type or
    // open a phone address.
    for (const char* link : {"Leave", "Call"}) {
        ASSERT_TRUE(tester.followLink(link)) << link;
        settle();
    }
    EXPECT_EQ(page->webType(), 1u);
    EXPECT_EQ(tabs->presentedViewController(), page);
    EXPECT_TRUE(openedURLs().empty());
}

TEST_F(RepairPageTest, BasicActionsAreHandledFirst) {
    auto page = openRepairPage(R"(<a href="tarnex://?action=call&amp;tel=0800123">Call</a>)");
    ASSERT_TRUE(page);
    ASSERT_TRUE(tester.followLink("Call"));
    settle();
    // The number from the "tel" pair is handed on as a tel address, and the page stays open with
    // its type unchanged.
    EXPECT_EQ(openedURLs(), std::vector<std::string>{"tel://0800123"});
    EXPECT_EQ(page->webType(), 1u);
}

TEST_F(RepairPageTest, BackButtonAndScrollingByWebType) {
    for (uint64_t type : {1u, 2u, 3u}) {
        auto page = openRepairPage("<p>Offer</p>", type);
        ASSERT_TRUE(page) << type;
        // Type 3 is the one of these three without a back button, and its page does not scroll
        // either.
        const bool hasBack = type != 3;
        EXPECT_EQ(page->webBackBtn() != nullptr, hasBack) << type;
        EXPECT_EQ(page->webView()->scrollView()->isScrollEnabled(), hasBack) << type;
        // The handler is called directly, so it also closes the type 3 page, which has no button
        // to press, before the next round opens another.
        page->webBackBtnPressed();
        settle();
    }
}

TEST_F(RepairPageTest, LinkButtonsHiddenOnLeavingUnlessShownBefore) {
    // Set before the setup call, so that the setup already finds the repair function switched on.
    settings().setHasRepairFunction(true);
    settings().setupAfterInitialization();
    // Opened from the settings object: the buttons float over the page and go with it.
    auto page = openRepairPage("<p>Offer</p>");
    ASSERT_TRUE(page);
    EXPECT_FALSE(page->originalLinkButtonShowing());
    EXPECT_TRUE(settings().isLinkButtonsShowing());
    page->webBackBtnPressed();
    settle();
    EXPECT_FALSE(settings().isLinkButtonsShowing());

    // Showing when the page loaded: they stay after it.
    settings().showLinkButtons();
    // Made and presented directly, without going through the settings object, which shows the
    // buttons itself when it opens a page.
    auto shown = RepairWebViewController::initWithoutToolbar();
    shown->setWebType(1);
    tabs->presentViewController(shown, false);
    settle();
    EXPECT_TRUE(shown->originalLinkButtonShowing());
    shown->webBackBtnPressed();
    settle();
    EXPECT_TRUE(settings().isLinkButtonsShowing());
}

}  // namespace
