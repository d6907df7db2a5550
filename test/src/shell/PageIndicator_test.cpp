// The page indicator: tab layout for two to six tabs in both styles, narrower frames, the pill's
// geometry, taps and the delegate, moving the marker, fonts and badges.
#include <gtest/gtest.h>

#include "ShellTest.h"
#include "shell/MCPageIndicator.h"
#include "tester/Tester.h"
#include "ui/GestureRecognizers.h"
#include "ui/Label.h"

namespace {

// Keeps both kinds of report in one list, so a test checks their order and number as well as their
// content.
struct PageRecorder : MCPageIndicatorDelegate {
    std::vector<std::string> events;
    void mcPageIndicator_didChangePage_fromPage(MCPageIndicator&, uint64_t page,
                                                uint64_t from) override {
        // The callback passes the new page first, but the text reads from old to new: a move from
        // page 0 to page 1 gives "change 0->1".
        events.push_back("change " + std::to_string(from) + "->" + std::to_string(page));
    }
    void mcPageIndicator_didSelectSamePage(MCPageIndicator&, uint64_t page) override {
        events.push_back("same " + std::to_string(page));
    }
};

// The titles count from 1 while page indices count from 0, so "Page 1" belongs to index 0.
std::vector<std::string> titles(size_t n) {
    std::vector<std::string> t;
    for (size_t i = 0; i < n; ++i) t.push_back("Page " + std::to_string(i + 1));
    return t;
}

// Compares with a tiny tolerance, because tab widths come from divisions and sums of doubles. A
// failure prints the whole rectangle, not just the side that differs.
void expectRect(const gfx::Rect& got, const gfx::Rect& want) {
    EXPECT_NEAR(got.x(), want.x(), 1e-9) << gfx::toString(got);
    EXPECT_NEAR(got.y(), want.y(), 1e-9) << gfx::toString(got);
    EXPECT_NEAR(got.width(), want.width(), 1e-9) << gfx::toString(got);
    EXPECT_NEAR(got.height(), want.height(), 1e-9) << gfx::toString(got);
}

class PageIndicatorTest : public ShellTest {
  protected:
    // Made in the callers' order: maximum width, titles, frame.
    static std::shared_ptr<MCPageIndicator> indicator(uint64_t style, size_t tabs, gfx::Rect frame,
                                                      double maximum = 200) {
        // The frame comes last, so the layout it causes already knows the tabs and their width
        // limit. The default limit here is 200, whereas a new indicator starts with 100.
        auto p = MCPageIndicator::pageIndicatorWithStyle(style);
        p->setMaximumWidthOfTab(maximum);
        p->setTitles(titles(tabs));
        p->setFrame(frame);
        return p;
    }
};

TEST_F(PageIndicatorTest, ParametersAndColours) {
    auto track = MCPageIndicator::pageIndicator();
    auto pill = MCPageIndicator::pageIndicatorWithStyle(1);
    // The pill needs a frame before its parameters are read: its first value, 34, is the marker
    // height that PillGeometry expects for a 40-point frame. The track style is read without a
    // frame.
    pill->setFrame({0, 0, 300, 40});
    const double trackValues[] = {4, 2, 16, 0, 5, 5, 0};
    const double pillValues[] = {34, 40, 16, 0, 0, 0, 0};
    for (uint64_t i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(track->parameter(i), trackValues[i]);
        EXPECT_EQ(pill->parameter(i), pillValues[i]);
    }
    EXPECT_EQ(MCPageIndicator::color(0), gfx::Color::black());
    EXPECT_EQ(MCPageIndicator::color(1), gfx::Color::rgb255(197, 197, 197));
    // An index past the two known colours gives no value.
    EXPECT_EQ(MCPageIndicator::color(2), std::nullopt);
    EXPECT_EQ(track->style(), 0u);
    EXPECT_EQ(track->maximumWidthOfTab(), 100);
    EXPECT_EQ(track->frame(), gfx::Rect{});
    EXPECT_EQ(track->indicatorSlider()->backgroundColor(), MCPageIndicator::color(1));
    EXPECT_EQ(track->indicatorBar()->backgroundColor(), MCPageIndicator::color(0));
    // The radii are half the thickness of each view, 2 and 4 points in the layout test, so the
    // ends are round. They are already set while the frame is still empty.
    EXPECT_EQ(track->indicatorSlider()->layer().cornerRadius(), 1);
    EXPECT_EQ(track->indicatorBar()->layer().cornerRadius(), 2);
    // The marker lies above the track.
    EXPECT_EQ(track->subviews()[0], track->indicatorSlider());
    EXPECT_EQ(track->subviews()[1], track->indicatorBar());
}

// A tab is as wide as its equal share of the frame, but no wider than the maximum, and what
// remains is split between the two edges. Two tabs in 600 with a maximum of 200 get 200 each and
// margins of (600 - 400) / 2 = 100. Four tabs in 390 with a maximum of 100 get 97.5 each and no
// margin.
TEST_F(PageIndicatorTest, LayoutForTwoToSixTabsInBothStyles) {
    struct Case {
        size_t tabs;
        double width, maximum;
        double tabWidth, margin;
    };
    const Case cases[] = {
        {2, 600, 200, 200, 100}, {2, 300, 200, 150, 0}, {2, 390, 100, 100, 95},
        {3, 390, 100, 100, 45},  {3, 390, 200, 130, 0}, {4, 390, 100, 97.5, 0},
        {4, 600, 100, 100, 100}, {5, 390, 100, 78, 0},  {6, 390, 100, 65, 0},
        {6, 900, 100, 100, 150},
    };
    const double h = 40;
    for (uint64_t style : {0u, 1u}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << "style " << style << ", " << c.tabs << " tabs in "
                                            << c.width << " (max " << c.maximum << ")");
            auto p = indicator(style, c.tabs, {0, 0, c.width, h}, c.maximum);
            const double slider = c.tabWidth * static_cast<double>(c.tabs);
            EXPECT_NEAR(p->barEdgeMarginX(), c.margin, 1e-9);
            EXPECT_NEAR(p->sliderLength(), slider, 1e-9);
            ASSERT_EQ(p->labels().size(), c.tabs);
            // Style 0 keeps 5 points free above and below the labels, 40 - 10 = 30; the pill's
            // labels fill the full height.
            const double top = style == 0 ? 5 : 0, tabHeight = style == 0 ? 30 : 40;
            for (size_t i = 0; i < c.tabs; ++i)
                expectRect(p->labels()[i]->frame(), {c.margin + static_cast<double>(i) * c.tabWidth,
                                                     top, c.tabWidth, tabHeight});
            if (style == 0) {
                // Track and marker share a centre line at y 35: the track covers 34 to 36 and the
                // marker 33 to 37.
                expectRect(p->indicatorSlider()->frame(), {c.margin, 34, slider, 2});
                expectRect(p->indicatorBar()->frame(), {c.margin, 33, c.tabWidth, 4});
            } else {
                expectRect(p->indicatorSlider()->frame(), {c.margin, 0, slider, 40});
                // The pill's marker stays 3 points inside its tab on each side, which takes 6 off
                // both its width and its height.
                expectRect(p->indicatorBar()->frame(), {c.margin + 3, 3, c.tabWidth - 6, 34});
            }
            // The last tab's marker position.
            p->moveToPage(c.tabs - 1);
            // For four tabs in 390 this is 3 * 97.5 = 292.5, and the pill's marker starts 3
            // further, at 295.5. The frame holds the target as soon as the move is made, so no
            // wait is needed.
            const double last = c.margin + static_cast<double>(c.tabs - 1) * c.tabWidth;
            EXPECT_NEAR(p->indicatorBar()->frame().x(), style == 0 ? last : last + 3, 1e-9);
        }
    }
}

TEST_F(PageIndicatorTest, ALaterNarrowerFrameLaysOutFromTheEdge) {
    auto p = indicator(0, 2, {0, 0, 600, 40});
    EXPECT_EQ(p->barEdgeMarginX(), 100);
    // Each tab's share falls from the limit of 200 to 150, and the two fill the frame. The old
    // margin of 100 must not survive, or the second tab would run past the right edge.
    p->setFrame({0, 0, 300, 40});
    EXPECT_EQ(p->barEdgeMarginX(), 0);
    // The tab's height is that of the label, the frame's 40 less 5 at the top and at the bottom.
    EXPECT_EQ(p->tabSize(), (gfx::Size{150, 30}));
    expectRect(p->labels()[1]->frame(), {150, 5, 150, 30});
}

// The marker's radius is half its height but at most 10, and the track's radius is 3 more,
// matching the gap between them. A height of 40 gives a marker of 34 with radii 10 and 13; a
// height of 16 gives a marker of 10 with radii 5 and 8.
TEST_F(PageIndicatorTest, PillGeometry) {
    struct Case {
        double height;
        double barHeight, barRadius, trackRadius;
    };
    for (const Case& c : {Case{40, 34, 10, 13}, Case{16, 10, 5, 8}}) {
        SCOPED_TRACE(c.height);
        auto p = indicator(1, 3, {0, 0, 300, c.height});
        EXPECT_EQ(p->indicatorBar()->frame().height(), c.barHeight);
        EXPECT_EQ(p->indicatorBar()->frame().y(), 3);
        EXPECT_EQ(p->indicatorBar()->layer().cornerRadius(), c.barRadius);
        EXPECT_EQ(p->indicatorSlider()->layer().cornerRadius(), c.trackRadius);
        // Three tabs share 300 points, and the marker loses 3 at each side: 100 - 6 = 94.
        EXPECT_EQ(p->barLength(), 94);
    }
}

TEST_F(PageIndicatorTest, TapsSelectTabsAndTellTheDelegate) {
    makeWindow();
    auto p = indicator(0, 3, {0, 100, 390, 40}, 100);  // tabs of 100 from x 45
    window->addSubview(p);
    auto recorder = std::make_shared<PageRecorder>();
    p->setDelegate(recorder);
    ui::Tester tester(window);
    // `page` is the page expected after the tap. A null `event` means that the delegate must hear
    // nothing.
    struct Tap {
        double x;
        uint64_t page;
        const char* event;
    };
    // The order matters, since each tap starts from the page the one before left. The page is (x -
    // 45) / 100 without its fraction: 200 gives 1.55 and so 1, 10 gives -0.35 and so 0, and 380
    // gives 3, which is no tab and changes nothing.
    const Tap taps[] = {
        {200, 1, "change 0->1"}, {200, 1, "same 1"}, {340, 2, "change 1->2"},
        {10, 0, "change 2->0"},  // less than a tab left of the first: truncated toward zero
        {380, 0, nullptr},       // right of the last tab
        {144.9, 0, "same 0"},
    };
    for (const auto& t : taps) {
        SCOPED_TRACE(t.x);
        recorder->events.clear();
        tester.tapAt({t.x, 120});
        EXPECT_EQ(p->pageIndex(), t.page);
        if (t.event)
            EXPECT_EQ(recorder->events, std::vector<std::string>{t.event});
        else
            EXPECT_TRUE(recorder->events.empty());
    }

    // Farther left than one tab from the first: nothing.
    auto wide = indicator(0, 2, {0, 200, 600, 40}, 100);  // tabs of 100 from x 200
    // The limit lies exactly one tab to the left: x 100 gives (100 - 200) / 100 = -1 and is
    // refused, while 101 gives -0.99, which is cut to 0. Starting on page 1 makes that change
    // visible.
    window->addSubview(wide);
    wide->moveToPage(1);
    tester.tapAt({50, 220});
    tester.tapAt({100, 220});
    EXPECT_EQ(wide->pageIndex(), 1u);
    tester.tapAt({101, 220});
    EXPECT_EQ(wide->pageIndex(), 0u);

    // Disabled: taps do nothing.
    recorder->events.clear();
    // The last tap left page 0 selected, so a tap that got through would show as page 2. The same
    // tap after enabling does just that, which proves that the point is a good one.
    p->setEnabled(false);
    tester.tapAt({340, 120});
    EXPECT_EQ(p->pageIndex(), 0u);
    EXPECT_TRUE(recorder->events.empty());
    p->setEnabled(true);
    tester.tapAt({340, 120});
    EXPECT_EQ(p->pageIndex(), 2u);
}

TEST_F(PageIndicatorTest, MovingByCodeAnimatesTheMarker) {
    auto p = indicator(0, 4, {0, 0, 400, 40}, 100);
    auto recorder = std::make_shared<PageRecorder>();
    p->setDelegate(recorder);
    EXPECT_TRUE(p->moveToPage(2));
    EXPECT_TRUE(recorder->events.empty());  // moveToPage never notifies
    // The frame takes its final value at once; only the presentation layer shows the marker on its
    // way.
    EXPECT_EQ(p->indicatorBar()->frame().x(), 200);
    // The marker slides there over a quarter of a second.
    runFor(0.125);
    // The position is the marker's centre, which travels from 50 to 250. Half the time puts it
    // near 150, and the wide tolerance leaves room for the animation's curve.
    EXPECT_NEAR(p->indicatorBar()->layer().presentationPosition().x, 150, 30);
    runFor(0.2);
    EXPECT_EQ(p->indicatorBar()->layer().presentationPosition().x, 250);

    EXPECT_TRUE(p->moveToPage_notifyDelegate(0, true));
    EXPECT_EQ(recorder->events, std::vector<std::string>{"change 2->0"});
    // 4 is the first index past the last tab, and -1 turns into the largest unsigned value. Both
    // return false, keep the page and report nothing, even when a report is asked for.
    EXPECT_FALSE(p->moveToPage_notifyDelegate(4, true));
    EXPECT_FALSE(p->moveToPage(static_cast<uint64_t>(-1)));
    EXPECT_EQ(p->pageIndex(), 0u);
    EXPECT_EQ(recorder->events.size(), 1u);
}

TEST_F(PageIndicatorTest, NewTitlesStartOverWithTheDefaultFont) {
    auto p = indicator(0, 3, {0, 0, 390, 40});
    p->moveToPage(2);
    p->setTabFont(gfx::Font::boldSystemFont(20));
    p->setTabFontColor(gfx::Color::red());
    EXPECT_EQ(p->labels()[0]->font(), gfx::Font::boldSystemFont(20));
    EXPECT_EQ(p->labels()[0]->textColor(), gfx::Color::red());
    // New titles build new labels and select page 0. The labels start with the 16-point system
    // font in black, although tabFont() still answers the font set earlier, so a font meant for
    // them has to be set after the titles.
    p->setTitles({"Data", "Signal"});
    EXPECT_EQ(p->pageIndex(), 0u);
    ASSERT_EQ(p->labels().size(), 2u);
    EXPECT_EQ(p->labels()[0]->font(), gfx::Font::systemFont(16));
    EXPECT_EQ(p->labels()[0]->textColor(), gfx::Color::black());
    EXPECT_EQ(p->labels()[1]->text(), "Signal");
    EXPECT_EQ(p->labels()[0]->textAlignment(), gfx::TextAlignment::Center);
    EXPECT_EQ(p->labels()[0]->numberOfLines(), 0);
    EXPECT_TRUE(p->labels()[0]->clipsToBounds());
    EXPECT_EQ(p->tabFont(), gfx::Font::boldSystemFont(20));
    // The old labels are gone from the indicator.
    EXPECT_EQ(p->subviews().size(), 2u + 2u);

    p->setSliderColor(gfx::Color::green());
    p->setBarColor(gfx::Color::blue());
    EXPECT_EQ(p->indicatorSlider()->backgroundColor(), gfx::Color::green());
    EXPECT_EQ(p->indicatorBar()->backgroundColor(), gfx::Color::blue());
}

TEST_F(PageIndicatorTest, BadgesSitAtTheTopRightOfTheTitle) {
    auto p = indicator(0, 2, {0, 0, 300, 40});
    p->setTabNoteText_font_index_backgroundColor_marginX_marginY("3", gfx::Font::systemFont(10), 1,
                                                                 gfx::Color::red(), 4, 1);
    auto badge = p->noteLabel(1);
    ASSERT_NE(badge, nullptr);
    // The badge is a child of the indicator, not of the tab's label: labels clip to their bounds
    // and would cut off a badge reaching past them.
    EXPECT_EQ(badge->superview(), p.get());
    EXPECT_EQ(badge->text(), "3");
    EXPECT_EQ(badge->textColor(), gfx::Color::white());
    EXPECT_EQ(badge->backgroundColor(), gfx::Color::red());
    const auto& tab = p->labels()[1];
    // The title is centred in its tab, so its right end lies half its natural width from the
    // centre. The badge starts there, with its lower edge at the top of the text.
    const gfx::Size text = tab->sizeThatFits({0, 0});
    EXPECT_NEAR(badge->frame().x(), tab->center().x + text.width / 2, 1);
    EXPECT_NEAR(badge->frame().maxY(), tab->center().y - text.height / 2, 1);
    EXPECT_NEAR(badge->layer().cornerRadius(), badge->frame().height() / 2, 1e-9);
    const double width = badge->frame().width();

    // Setting it again keeps one badge with the new text; the font stays.
    p->setTabNoteText_font_index_backgroundColor("12", std::nullopt, 1, std::nullopt);
    EXPECT_EQ(p->noteLabel(1), badge);
    EXPECT_EQ(badge->text(), "12");
    EXPECT_EQ(badge->font(), gfx::Font::systemFont(10));
    // Leaving out the colour resets it to black, whereas leaving out the font keeps the one in
    // use.
    EXPECT_EQ(badge->backgroundColor(), gfx::Color::black());
    EXPECT_LT(badge->frame().width(), width + 8);  // no padding this time
    size_t badges = 0;
    for (const auto& v : p->subviews()) badges += v == badge;
    EXPECT_EQ(badges, 1u);

    // Two tabs have indices 0 and 1, so index 2 is ignored.
    p->setTabNoteText_font_index_backgroundColor("x", std::nullopt, 2, std::nullopt);
    EXPECT_EQ(p->noteLabel(2), nullptr);  // no such tab
    // Passing no text removes the badge. The local pointer keeps the label alive, so its missing
    // superview can still be checked.
    p->setTabNoteText_font_index_backgroundColor(std::nullopt, std::nullopt, 1, std::nullopt);
    EXPECT_EQ(p->noteLabel(1), nullptr);
    EXPECT_EQ(badge->superview(), nullptr);

    // New titles take the old badges away.
    p->setTabNoteText_font_index_backgroundColor("1", std::nullopt, 0, std::nullopt);
    // Held on to before the titles change, because afterwards the indicator no longer hands it
    // out.
    auto old = p->noteLabel(0);
    p->setTitles({"A", "B"});
    EXPECT_EQ(p->noteLabel(0), nullptr);
    EXPECT_EQ(old->superview(), nullptr);
}

TEST_F(PageIndicatorTest, SnapshotOfBothStyles) {
    makeWindow();
    auto track = indicator(0, 3, {0, 100, 390, 40});
    auto pill = indicator(1, 3, {20, 160, 350, 36});
    pill->setSliderColor(gfx::Color::rgb255(222, 228, 233));
    pill->setBarColor(gfx::Color::white());
    window->addSubview(track);
    window->addSubview(pill);
    track->moveToPage(1);
    pill->moveToPage(2);
    // Longer than the quarter second a marker takes, so the picture shows both markers at rest.
    runFor(0.3);
    const auto shot = ui::Tester(window).screenshot(2);
    EXPECT_TRUE(shot.writePNG(kvtest::Environment::outputDir() / "shell_page_indicator.png"));
    // Under the second tab the black marker, under the first the grey track.
    EXPECT_EQ(pixelAt(shot, 195, 100 + 35), (Px{0, 0, 0, 255}));
    EXPECT_TRUE(nearPx(pixelAt(shot, 65, 100 + 35), {197, 197, 197, 255}, 40));
    // This point is 300 into the pill. Its third tab runs from about 233 to 350, so the white
    // marker of page 2 lies there, not the grey-blue track.
    EXPECT_EQ(pixelAt(shot, 20 + 300, 160 + 8), (Px{255, 255, 255, 255}));
}

TEST_F(PageIndicatorTest, AnUnknownStyleStillLaysOutAndSelects) {
    makeWindow();
    auto p = indicator(7, 2, {0, 100, 300, 40});
    window->addSubview(p);
    // Style 7 gets neither marker nor track, so the two subviews are just the labels, and callers
    // must expect null from these getters.
    EXPECT_EQ(p->indicatorBar(), nullptr);
    EXPECT_EQ(p->indicatorSlider(), nullptr);
    EXPECT_EQ(p->subviews().size(), 2u);
    expectRect(p->labels()[1]->frame(), {150, 5, 150, 30});  // spaced as style 0
    // Each tab is 150 wide without a margin, so x 200 falls in tab 1. The page changes even though
    // there is no marker to move.
    ui::Tester(window).tapAt({200, 120});
    EXPECT_EQ(p->pageIndex(), 1u);
    p->setBarColor(gfx::Color::red());  // nothing to colour, nothing breaks
}

}  // namespace
