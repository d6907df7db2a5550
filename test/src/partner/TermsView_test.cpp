// The privacy-terms overlay over the tab shell on the Tester: the agree button unlocked by the
// check box, agreeing once for good, the terms file by language, the link and a snapshot.
#include "partner/TermsView.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "PartnerTest.h"
#include "core/CustomUtil.h"
#include "gfx/Text.h"
#include "os/Locale.h"
#include "os/UserDefaults.h"
#include "partner/MCWebViewController.h"
#include "shell/CustomTabBarContainer.h"
#include "shell/MCCheckBox.h"
#include "shell/ShellScreens.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/TextView.h"
#include "ui/WebView.h"

namespace {

class TermsViewTest : public kvtest::PartnerTest {
  protected:
    TermsViewTest() {
        os::Locale::current().setPreferredLanguages({"en-US"});
        transport->reply("POST", std::string(kvtest::kPartner) + "*",
                         net::FakeTransport::Reply::text("<p>Partner home</p>", "text/html"));
        transport->reply("GET", "https://www.kestrelvale.example/10",
                         net::FakeTransport::Reply::text("<h1>Full terms</h1>", "text/html"));
    }
    void launchShell() {
        tabs = ShellScreens::makeTabBarContainer();
        window->setRootViewController(tabs);
        settle();
    }
    std::shared_ptr<TermsView> overlay() const { return tester.find<TermsView>(); }
    void settle() { tester.settle(10); }
    void tapBox() { tester.tap(*overlay()->checkBox()); }

    std::shared_ptr<CustomTabBarContainer> tabs;
    ui::Tester tester{window};
};

// The text with each soft hyphen shown as "-".
std::string shown(std::string text) {
    for (size_t at = text.find("\xc2\xad"); at != std::string::npos; at = text.find("\xc2\xad", at))
        text.replace(at, 2, "-");
    return text;
}

// A word too long for the title's line breaks only where its language allows, with a hyphen; a
// word that fits a line keeps whole, also beside one that must break, and a title whose words
// each fit a line stays as it is, on as many lines as it needs.
TEST_F(TermsViewTest, ALongTitleBreaksItsWordsWhereTheirLanguageAllows) {
    struct Case {
        const char* language;
        const char* title;  // soft hyphens shown as "-"
    };
    for (const Case& c : {Case{"de", "Nut-zungs-bedin-gun-gen und Datenschutz"},
                          Case{"ru", "Условия использования и конфиденци-аль-ность"},
                          Case{"fr", "Conditions d'utilisation et confidentialité"},
                          Case{"en", "Terms and Privacy"}}) {
        SCOPED_TRACE(c.language);
        os::Locale::current().setPreferredLanguages({c.language});
        const auto terms = TermsView::initWithFrame(window->bounds());
        const auto& title = terms->titleLabel();
        ASSERT_TRUE(title);
        EXPECT_EQ(shown(title->text()), c.title);
        gfx::TextLayoutOptions options;
        options.font = title->font();
        options.numberOfLines = 0;
        const auto laid = gfx::measureText(title->text(), title->bounds().width(), options);
        EXPECT_FALSE(laid.brokeWord) << "a line begins inside a word where no break is allowed";
        EXPECT_FALSE(laid.truncated);
        EXPECT_LE(laid.size.height, title->bounds().height() + 0.5);
    }
}

TEST_F(TermsViewTest, MustBeAgreedOnceAndIsNotAskedAgain) {
    launchShell();
    auto terms = overlay();
    ASSERT_TRUE(terms);
    EXPECT_EQ(terms->frame(), tabs->view()->bounds());
    EXPECT_TRUE(tester.isShowing(CustomUtil::langStr("LOCALIZE_TERMS_TITLE")));
    EXPECT_TRUE(terms->textView()->text().starts_with("Kestrelvale Terms of Use"));
    const auto shot = kvtest::Environment::outputDir() / "partner-terms.png";
    EXPECT_TRUE(tester.writeScreenshot(shot));

    // Agree does nothing until the box is ticked.
    EXPECT_FALSE(terms->agreeButton()->isEnabled());
    tester.tap(*terms->agreeButton());
    settle();
    EXPECT_TRUE(overlay());
    for (bool enabled : {true, false, true}) {
        tapBox();
        settle();
        EXPECT_EQ(terms->agreeButton()->isEnabled(), enabled);
        EXPECT_EQ(terms->checkBox()->isSelected(), enabled);
    }
    EXPECT_FALSE(ShellScreens::hasAgreedToPrivacyTerms());
    tester.tap(*terms->agreeButton());
    tester.wait(0.2);
    EXPECT_TRUE(terms->superview());  // still fading
    tester.wait(0.1);
    EXPECT_FALSE(terms->superview());
    EXPECT_FALSE(overlay());
    EXPECT_TRUE(ShellScreens::hasAgreedToPrivacyTerms());

    // The next launch of the shell does not ask again.
    launchShell();
    EXPECT_FALSE(overlay());
}

TEST_F(TermsViewTest, TermsFileFollowsTheLanguage) {
    struct Case {
        const char* language;
        const char* file;
    };
    const Case cases[] = {
        {"zh-Hant-TW", "privacy_terms_hant"}, {"zh-Hans-CN", "privacy_terms_hant"},
        {"ja-JP", "privacy_terms_en"},        {"ko-KR", "privacy_terms_en"},
        {"vi-VN", "privacy_terms_en"},        {"en-US", "privacy_terms_en"}};
    for (const auto& c : cases) {
        os::Locale::current().setPreferredLanguages({c.language});
        EXPECT_STREQ(TermsView::termsFileForLanguage(CustomUtil::getLang()), c.file) << c.language;
        auto view = TermsView::initWithFrame(ui::Rect(0, 0, 390, 844));
        const bool chinese = std::string(c.file) == "privacy_terms_hant";
        EXPECT_EQ(view->textView()->text().starts_with("Kestrelvale 使用條款"), chinese)
            << c.language;
    }
}

TEST_F(TermsViewTest, LinkOpensTheTermsPageAndKeepsTheOverlay) {
    launchShell();
    auto terms = overlay();
    ASSERT_TRUE(terms);
    tapBox();
    settle();
    tester.tap(*terms->linkLabel());
    settle();
    auto browser = std::dynamic_pointer_cast<MCWebViewController>(tabs->presentedViewController());
    ASSERT_TRUE(browser);
    EXPECT_TRUE(browser->hasToolbar());
    EXPECT_EQ(browser->webView()->URL(), "https://www.kestrelvale.example/10");
    EXPECT_TRUE(tester.isShowing("Full terms", false));
    tester.tap(*browser->closeButton());
    settle();
    EXPECT_FALSE(tabs->presentedViewController());
    EXPECT_EQ(overlay(), terms);
    EXPECT_TRUE(terms->checkBox()->isSelected());
    EXPECT_TRUE(terms->agreeButton()->isEnabled());
}

}  // namespace
