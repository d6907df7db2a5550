// The certificate's content built from the checkup table: sections, summary bands, the item grid,
// the group totals and their colours, the header texts, and rows the content cannot place.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "CertificateTest.h"
#include "Languages.h"
#include "core/CheckTypes.h"
#include "core/TestUtil.h"
#include "gfx/Text.h"
#include "os/Clock.h"
#include "os/UserDefaults.h"
#include "ui/ImageView.h"

namespace {

using kvtest::findInView;

class CertificateContentTest : public kvtest::CertificateTest {
  protected:
    static std::shared_ptr<ui::Label> label(const std::shared_ptr<ui::View>& in,
                                            const std::string& id) {
        return std::dynamic_pointer_cast<ui::Label>(findInView(in, id));
    }
    static std::shared_ptr<ui::ImageView> icon(const std::shared_ptr<ui::View>& in, int64_t id) {
        return std::dynamic_pointer_cast<ui::ImageView>(
            findInView(in, "item" + std::to_string(id) + ".icon"));
    }
    static std::string text(const std::shared_ptr<ui::Label>& l) { return l ? l->text() : "-"; }
    static gfx::Color colour(const std::shared_ptr<ui::Label>& l) {
        if (!l || !l->attributedText()) return gfx::Color::clear();
        return l->attributedText()->attributesAt(0).foregroundColor.value_or(gfx::Color::clear());
    }
    // The summary columns of a panel's band, left to right.
    static std::vector<std::shared_ptr<ui::View>> columns(const std::shared_ptr<ui::View>& panel) {
        return panel->subviews().front()->subviews();
    }
};

TEST_F(CertificateContentTest, LaysOutGroupsItemsAndTotals) {
    setRows({
        // General: group 1 with a pass, a failure and an untested test.
        {CheckTypeMultitouch, 0, 100},
        {3, 0, 0},
        {4, 0, -1},
        // Group 3: an unsupported test and a pass; group 4: a pass; group 2 has none.
        {CheckTypeHDD, 2, -1, 0},
        {CheckTypeMemory, 2, 100},
        {CheckTypeGPS, 3, 100},
        // Professional: one untested test in groups 1 and 4.
        {55, 0, -1},
        {519, 3, -1},
        // Disabled rows are no part of the certificate.
        {CheckTypeWiFi, 3, 0, 1, 0},
    });
    auto view = CertificateTemplateView::create();
    auto general = view->generalPanel();
    auto pro = view->professionalPanel();
    ASSERT_TRUE(general && pro);
    const double width = general->frame().width();
    ASSERT_GE(width, 493);

    // Sections split by the professional list; each group keeps the query's order.
    EXPECT_EQ(view->generalItems()[0].size(), 3u);
    EXPECT_TRUE(view->generalItems()[1].empty());
    EXPECT_EQ(view->professionalItems()[0].front().kItemID, 55);
    EXPECT_EQ(view->testedCount(), 4u);     // 1, 3, 12 and the GPS
    EXPECT_EQ(view->supportedCount(), 7u);  // all but the storage test

    // The band is shared by the non-empty groups only.
    auto generalColumns = columns(general);
    ASSERT_EQ(generalColumns.size(), 3u);
    const std::vector<std::string> generalIds = {"group1", "group3", "group4"};
    for (size_t i = 0; i < generalColumns.size(); ++i) {
        SCOPED_TRACE(generalIds[i]);
        EXPECT_EQ(generalColumns[i]->accessibilityIdentifier(), generalIds[i]);
        EXPECT_DOUBLE_EQ(generalColumns[i]->frame().x(), width / 3 * static_cast<double>(i));
        EXPECT_DOUBLE_EQ(generalColumns[i]->frame().width(), width / 3);
    }
    EXPECT_EQ(columns(pro).size(), 2u);

    // Group totals: tested of supported, green unless a test of the group failed.
    struct Total {
        std::shared_ptr<ui::View> panel;
        std::string group, pass, total;
        uint64_t palette;
    };
    const Total totals[] = {
        {general, "group1", "2", "/3", 27}, {general, "group3", "1", "/1", 26},
        {general, "group4", "1", "/1", 26}, {pro, "group1", "0", "/1", 26},
        {pro, "group4", "0", "/1", 26},
    };
    for (const auto& t : totals) {
        SCOPED_TRACE(t.panel->accessibilityIdentifier() + " " + t.group);
        auto column = findInView(t.panel, t.group);
        ASSERT_TRUE(column);
        EXPECT_EQ(text(label(column, t.group + ".pass")), t.pass);
        EXPECT_EQ(text(label(column, t.group + ".total")), t.total);
        EXPECT_EQ(colour(label(column, t.group + ".pass")), CustomSetting::customColor(t.palette));
    }

    // The grid: two columns of 37-point rows below the band (100 points high in the template).
    struct Slot {
        int64_t id;
        double x, y;
    };
    for (const Slot& s :
         {Slot{CheckTypeMultitouch, 160, 112.5}, Slot{3, 335, 112.5}, Slot{4, 160, 149.5},
          // Group 3 starts below group 1's block: 100 + 58.5 + 21.5 = 180.
          Slot{CheckTypeHDD, 160, 192.5}, Slot{CheckTypeMemory, 335, 192.5},
          Slot{CheckTypeGPS, 160, 235.5}}) {
        SCOPED_TRACE(s.id);
        auto mark = icon(general, s.id);
        ASSERT_TRUE(mark);
        EXPECT_EQ(mark->frame(), gfx::Rect(s.x, s.y, 18, 18));
        auto name = label(general, "item" + std::to_string(s.id) + ".name");
        ASSERT_TRUE(name);
        EXPECT_NEAR(name->frame().midY(), mark->frame().midY(), 1e-9);
        EXPECT_DOUBLE_EQ(name->frame().x(), s.x + 28);
        EXPECT_EQ(name->text(), TestUtil::getTestName(static_cast<CheckType>(s.id)));
    }
    EXPECT_EQ(general->frame().height(), 266);  // 223 + 21.5 + 21.5 after the last group
    EXPECT_EQ(pro->frame().height(), 186);
    EXPECT_EQ(view->frame().height(), pro->frame().maxY() + general->frame().x());

    // Untested: no icon, black name. Unsupported: icon hidden, grey name.
    EXPECT_TRUE(icon(general, 4)->image().isNull());
    EXPECT_FALSE(icon(general, 4)->isHidden());
    EXPECT_EQ(label(general, "item4.name")->textColor(), gfx::Color::black());
    EXPECT_FALSE(icon(general, 3)->image().isNull());
    EXPECT_TRUE(icon(general, CheckTypeHDD)->isHidden());
    EXPECT_EQ(label(general, "item11.name")->textColor(), gfx::Color::lightGray());
    EXPECT_FALSE(findInView(view, "item22.icon"));

    auto progress = view->headerProgressValueLabel.lock();
    ASSERT_TRUE(progress);
    EXPECT_EQ(progress->text(), "57.1%");
}

// A part the device was found to lack (a model without a flashlight or a GPS receiver) shows as
// one the model does not have: no icon, a grey name, and out of the supported count; an untested
// part stays black. Once its test measures the part after all, it is an ordinary row again.
TEST_F(CertificateContentTest, APartFoundMissingShowsAsOneTheModelLacks) {
    setRows({
        {CheckTypeFlashlight, 0, -1},
        {CheckTypeMemory, 2, 100},
        {CheckTypeGPS, 3, -1},
        {CheckTypeWiFi, 3, -1},
        {CheckTypeFlashlightPro, 0, -1},
    });
    CustomSetting::setPartMissing(CheckTypeFlashlight, true);
    CustomSetting::setPartMissing(CheckTypeGPS, true);
    auto view = CertificateTemplateView::create();
    auto general = view->generalPanel();
    ASSERT_TRUE(general);
    for (CheckType lacking : {CheckTypeFlashlight, CheckTypeGPS}) {
        SCOPED_TRACE(lacking);
        EXPECT_TRUE(icon(general, lacking)->isHidden());
        EXPECT_EQ(label(general, "item" + std::to_string(lacking) + ".name")->textColor(),
                  gfx::Color::lightGray());
    }
    EXPECT_FALSE(icon(general, CheckTypeWiFi)->isHidden());
    EXPECT_EQ(label(general, "item" + std::to_string(CheckTypeWiFi) + ".name")->textColor(),
              gfx::Color::black());
    // The professional test of the same torch is greyed with it.
    auto pro = view->professionalPanel();
    ASSERT_TRUE(pro);
    EXPECT_TRUE(icon(pro, CheckTypeFlashlightPro)->isHidden());
    EXPECT_EQ(view->supportedCount(), 2u);
    EXPECT_EQ(view->headerProgressValueLabel.lock()->text(), "50.0%");

    // Kept across a relaunch; measured after all, the flashlight is there.
    os::UserDefaults::standard().synchronize();
    os::UserDefaults::standard().reload();
    EXPECT_TRUE(CustomSetting::isPartMissing(CheckTypeGPS));
    CustomSetting::saveScore(CheckTypeFlashlight, CheckScoreFailed);
    EXPECT_FALSE(CustomSetting::isPartMissing(CheckTypeFlashlight));
    view = CertificateTemplateView::create();
    general = view->generalPanel();
    EXPECT_FALSE(icon(general, CheckTypeFlashlight)->isHidden());
    EXPECT_EQ(label(general, "item" + std::to_string(CheckTypeFlashlight) + ".name")->textColor(),
              gfx::Color::black());
    EXPECT_FALSE(icon(view->professionalPanel(), CheckTypeFlashlightPro)->isHidden());
    EXPECT_EQ(view->supportedCount(), 4u);
    // Scores reset, nothing is known to be missing any more.
    CustomSetting::resetAllScores();
    EXPECT_FALSE(CustomSetting::isPartMissing(CheckTypeGPS));
}

TEST_F(CertificateContentTest, ThreeTestsEndTheirBlockBelowTheLastRowOrTheTitle) {
    // Three tests: the left and right slots of row one, the left of row two.
    setRows({{CheckTypeGPS, 3, 100}, {CheckTypeCellular, 3, 100}, {CheckTypeWiFi, 3, 0}});
    auto view = CertificateTemplateView::create();
    auto general = view->generalPanel();
    EXPECT_EQ(icon(general, CheckTypeWiFi)->frame().origin, (gfx::Point{160, 149.5}));
    EXPECT_EQ(general->frame().height(), 180);  // 100 + 58.5 + 18.5 + 3
    EXPECT_EQ(text(label(general, "group4.pass")), "3");
    EXPECT_EQ(colour(label(general, "group4.pass")), CustomSetting::customColor(27));
}

TEST_F(CertificateContentTest, EmptySectionsAndAnUnreadableTableLeaveBandsOnly) {
    setRows({{CheckTypeGPS, 3, 100}});
    auto view = CertificateTemplateView::create();
    EXPECT_EQ(view->professionalPanel()->frame().height(), 100);
    EXPECT_TRUE(columns(view->professionalPanel()).empty());

    db().exeSQL("DROP TABLE checkup");
    view = CertificateTemplateView::create();
    EXPECT_EQ(view->generalPanel()->frame().height(), 100);
    EXPECT_EQ(view->professionalPanel()->frame().height(), 100);
    EXPECT_EQ(view->testedCount(), 0u);
    EXPECT_EQ(view->supportedCount(), 0u);
    EXPECT_EQ(view->headerProgressValueLabel.lock()->text(), "0.0%");
}

TEST_F(CertificateContentTest, RowsOutsideTheFourGroupsAreLeftOut) {
    setRows({{CheckTypeGPS, 4, 100},
             {CheckTypeWiFi, -1, 0},
             {CheckTypeCellular, 3, 100},
             {CheckTypeBluetooth, 1000000, 100}});
    auto view = CertificateTemplateView::create();
    EXPECT_EQ(view->skippedRows(), 3u);
    EXPECT_EQ(view->testedCount(), 1u);
    EXPECT_EQ(view->supportedCount(), 1u);
    EXPECT_FALSE(findInView(view, "item19.icon"));
    EXPECT_TRUE(findInView(view, "item20.icon"));
}

TEST_F(CertificateContentTest, HeaderTexts) {
    struct Progress {
        uint64_t tested, supported;
        const char* text;
    };
    for (const auto& p :
         {Progress{3, 8, "37.5%"}, Progress{0, 0, "0.0%"}, Progress{5, 0, "0.0%"},
          Progress{1, 3, "33.3%"}, Progress{8, 8, "100.0%"}, Progress{0, 12, "0.0%"}}) {
        SCOPED_TRACE(p.text);
        EXPECT_EQ(CertificateTemplateView::progressText(p.tested, p.supported), p.text);
    }
    // With the decimal mark of the device's locale.
    os::Locale::current().setIdentifier("de_DE");
    EXPECT_EQ(CertificateTemplateView::progressText(3, 8), "37,5%");
    os::Locale::current().setIdentifier("en_US");
    // 2026-03-05 00:30 UTC is still the 4th in New York and already the 5th in Tokyo.
    const double fifthOfMarch = 1772670600;
    os::Clock::shared().setTimeZone("Asia/Tokyo");
    EXPECT_EQ(CertificateTemplateView::dateText(fifthOfMarch), "2026.03.05");
    os::Clock::shared().setTimeZone("America/New_York");
    EXPECT_EQ(CertificateTemplateView::dateText(fifthOfMarch), "2026.03.04");
    os::Clock::shared().setTimeZone("UTC");

    os::Clock::shared().setNow(fifthOfMarch);
    finishRun();
    auto view = CertificateTemplateView::create();
    EXPECT_EQ(view->headerDateValueLabel.lock()->text(), "2026.03.05");
    EXPECT_EQ(view->headerSpecValueLabel.lock()->text(),
              CustomUtil::getMachName() + " " + std::to_string(CustomUtil::getSpaceSize()) + "GB");
    EXPECT_EQ(view->headerProgressValueLabel.lock()->text(), "100.0%");
    EXPECT_EQ(view->headerTitleLabel.lock()->text(), "Device Certificate");
    EXPECT_TRUE(view->headerSpecValueLabel.lock()->adjustsFontSizeToFitWidth());
}

TEST_F(CertificateContentTest, GroupNamesInTheLanguageOfTheDevice) {
    const std::vector<std::pair<int64_t, std::string>> english = {
        {0, "Basics"}, {1, "Sensors"}, {2, "System"}, {3, "Wireless"}, {-1, ""}, {4, ""}};
    for (const auto& [index, name] : english)
        EXPECT_EQ(CertificateTemplateView::getGroupName(index), name) << index;
    os::Locale::current().setPreferredLanguages({"zh-Hant-TW"});
    EXPECT_EQ(CertificateTemplateView::getGroupName(1), "感應器");
    setRows({{CheckTypeGPS, 3, 100}});
    auto view = CertificateTemplateView::create();
    EXPECT_EQ(view->headerTitleLabel.lock()->text(), "裝置檢測證書");
    EXPECT_EQ(text(label(view->generalPanel(), "item19.name")), "GPS 定位");
}

// Every test's name and every group's title is drawn whole, in every language of the app: a
// name too long for its place shrinks rather than being cut short (the two face-detection rows
// differ only at their end), split inside a word, or ending on a letter alone on its last line.
TEST_F(CertificateContentTest, EveryNameIsDrawnWholeInEveryLanguage) {
    finishRun();
    for (const char* language : kvtest::kEveryLanguage) {
        SCOPED_TRACE(language);
        os::Locale::current().setPreferredLanguages({language});
        auto view = CertificateTemplateView::create();
        std::vector<std::string> groupNames;
        for (int64_t g = 0; g < 4; ++g)
            groupNames.push_back(CertificateTemplateView::getGroupName(g));
        size_t names = 0, titles = 0;
        const std::function<void(const std::shared_ptr<ui::View>&)> walk =
            [&](const std::shared_ptr<ui::View>& at) {
                for (const auto& child : at->subviews()) walk(child);
                auto shown = std::dynamic_pointer_cast<ui::Label>(at);
                if (!shown) return;
                const bool item = at->accessibilityIdentifier().ends_with(".name");
                const bool group = std::find(groupNames.begin(), groupNames.end(), shown->text()) !=
                                   groupNames.end();
                if (!item && !group) return;
                SCOPED_TRACE(shown->text());
                gfx::TextLayoutOptions options;
                options.font = shown->font();
                options.numberOfLines = shown->numberOfLines();
                const auto metrics = gfx::measureText(
                    shown->attributedText().value_or(gfx::AttributedString(shown->text())),
                    shown->frame().width(), options);
                EXPECT_FALSE(metrics.truncated);
                EXPECT_FALSE(metrics.brokeWord);
                EXPECT_LE(metrics.size.height, shown->frame().height() + 0.5);
                // A name on two lines leaves more than one letter (closing marks aside) on the
                // second: without its last letter it still takes both.
                if (item && metrics.lineCount == 2) {
                    std::string shorter = shown->text();
                    const auto dropLetter = [&shorter] {
                        while (!shorter.empty() &&
                               (static_cast<unsigned char>(shorter.back()) & 0xC0) == 0x80)
                            shorter.pop_back();
                        if (!shorter.empty()) shorter.pop_back();
                    };
                    while (shorter.ends_with(")") || shorter.ends_with("\xef\xbc\x89"))  // "）"
                        dropLetter();
                    dropLetter();
                    EXPECT_EQ(gfx::measureText(shorter, shown->frame().width(), options).lineCount,
                              2)
                        << "one letter alone on the second line";
                }
                ++(item ? names : titles);
            };
        walk(view);
        EXPECT_GT(names, 40u);
        EXPECT_GE(titles, 8u);
    }
}

// Every test's name stays legible in every language: the image has one pixel per point, and no
// name is smaller than 13 points, so 13 pixels, on it (at 11 its capitals were 8 pixels high); a
// word too long for its line is broken with a hyphen where its language allows, and a name takes a
// third line, its row growing, rather than shrinking out of sight.
TEST_F(CertificateContentTest, EveryNameKeepsALegibleSize) {
    finishRun();
    for (const char* language : kvtest::kEveryLanguage) {
        SCOPED_TRACE(language);
        os::Locale::current().setPreferredLanguages({language});
        auto view = CertificateTemplateView::create();
        std::vector<std::shared_ptr<ui::Label>> names;
        const std::function<void(const std::shared_ptr<ui::View>&)> walk =
            [&](const std::shared_ptr<ui::View>& at) {
                for (const auto& child : at->subviews()) walk(child);
                auto shown = std::dynamic_pointer_cast<ui::Label>(at);
                if (!shown || !at->accessibilityIdentifier().ends_with(".name")) return;
                EXPECT_GE(shown->font().pointSize(), 13) << shown->text();
                names.push_back(shown);
            };
        walk(view);
        EXPECT_GT(names.size(), 40u);
        // A name on three lines still keeps clear of the names above and below it.
        for (size_t i = 0; i < names.size(); ++i)
            for (size_t j = i + 1; j < names.size(); ++j) {
                const gfx::Rect a = names[i]->convertRect(names[i]->bounds(), nullptr);
                const gfx::Rect b = names[j]->convertRect(names[j]->bounds(), nullptr);
                EXPECT_TRUE(a.intersection(b).isEmpty())
                    << names[i]->text() << " and " << names[j]->text();
            }
    }
    // The German acceleration sensor: its one long word on two lines, broken with a hyphen
    // between two of its syllables (the soft hyphens the name carries show only there).
    os::Locale::current().setPreferredLanguages({"de"});
    auto view = CertificateTemplateView::create();
    auto name = label(view, "item" + std::to_string(CheckTypeDirection) + ".name");
    ASSERT_TRUE(name);
    std::string shown = name->text();
    EXPECT_NE(shown.find("\xc2\xad"), std::string::npos) << shown;
    for (size_t at; (at = shown.find("\xc2\xad")) != std::string::npos;) shown.erase(at, 2);
    EXPECT_EQ(shown, "Beschleunigungssensor");
    EXPECT_GE(name->font().pointSize(), 13);
    gfx::TextLayoutOptions options;
    options.font = name->font();
    options.numberOfLines = 2;
    EXPECT_EQ(gfx::measureText(name->text(), name->frame().width(), options).lineCount, 2);
}

// A long compound breaks where its language's hyphenation dictionary allows, between the words
// it is made of or their syllables, never across them ("Kopfhöre-ranschluss").
TEST_F(CertificateContentTest, LongWordsBreakWhereTheirDictionaryAllows) {
    finishRun();
    struct Case {
        const char* language;
        int64_t item;
        const char* breaks;  // the name, "~" where a line may break with a hyphen
    };
    const Case cases[] = {
        {"de", 6, "Kopf~hö~reran~schluss"},           {"de", 89, "Bild~schirm~an~zeige"},
        {"de", 106, "Ultra~weit~win~kel~ka~mera"},    {"de", 54, "Lade~ge~schwin~dig~keit"},
        {"ru", 106, "Сверхши~роко~уголь~ная камера"}, {"ru", 50, "Ска~нер отпе~чат~ков пальцев"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + c.breaks);
        os::Locale::current().setPreferredLanguages({c.language});
        auto view = CertificateTemplateView::create();
        auto name = label(view, "item" + std::to_string(c.item) + ".name");
        ASSERT_TRUE(name);
        std::string shown = name->text();
        for (size_t at; (at = shown.find("\xc2\xad")) != std::string::npos;)
            shown.replace(at, 2, "~");
        EXPECT_EQ(shown, c.breaks);
    }
}

}  // namespace
