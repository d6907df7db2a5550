// What the status views draw, read off their pictures: the network history's bars, scale, day
// numbers and month paging; the dashboard tile's card and texts; the detail screens' gauge arc.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "PictureChecks.h"
#include "StatusScreenTest.h"
#include "core/DBHelper.h"
#include "gfx/Font.h"
#include "gfx/Image.h"
#include "gfx/Text.h"
#include "hw/Battery.h"
#include "os/Format.h"
#include "status/HistogramView.h"
#include "status/NetworkMonitor.h"
#include "status/StatusCircleView.h"
#include "status/StatusScreenSupport.h"
#include "status/StatusViewController.h"
#include "status/views/UsageCircleView.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/ScrollView.h"

namespace kvtest {
namespace {

// A text's ink: dark and opaque.
bool ink(const gfx::Color& c) {
    return c.a > 0.5 && c.r + c.g + c.b < 1.2;
}

struct Span {
    int first = -1, last = -1;  // pixels; -1: none
    bool empty() const { return first < 0; }
    int length() const { return empty() ? 0 : last - first + 1; }
};

// The pixels of row `y` (from `x0` to `x1`) that match.
template <typename Match>
Span rowSpan(const gfx::Image& picture, int y, int x0, int x1, Match match) {
    Span span;
    for (int x = std::max(0, x0); x < std::min(x1, picture.pixelWidth()); ++x)
        if (match(picture.pixel(x, y))) {
            if (span.first < 0) span.first = x;
            span.last = x;
        }
    return span;
}

// The columns and rows of `area` holding pixels that match.
template <typename Match>
std::pair<Span, Span> areaSpans(const gfx::Image& picture, const gfx::Rect& area, Match match) {
    Span columns, rows;
    for (int y = int(std::floor(area.minY())); y < int(std::ceil(area.maxY())); ++y) {
        const Span row =
            rowSpan(picture, y, int(std::floor(area.minX())), int(std::ceil(area.maxX())), match);
        if (row.empty()) continue;
        if (rows.first < 0) rows.first = y;
        rows.last = y;
        columns.first = columns.first < 0 ? row.first : std::min(columns.first, row.first);
        columns.last = std::max(columns.last, row.last);
    }
    return {columns, rows};
}

// The ink of `text` set alone in a label on `background`: the size a text drawn at those fonts
// measures.
template <typename Match>
std::pair<Span, Span> inkAlone(const gfx::AttributedString& text, const gfx::Color& background,
                               Match match) {
    auto label = std::make_shared<ui::Label>(gfx::Rect(0, 0, 600, 200));
    label->setBackgroundColor(background);
    label->setAttributedText(text);
    return areaSpans(label->snapshot(1), label->bounds(), match);
}

gfx::AttributedString textIn(const std::string& text, const char* font, double size,
                             const gfx::Color& colour = gfx::Color::black()) {
    gfx::TextAttributes attributes;
    attributes.font = gfx::Font::named(font, size).value_or(gfx::Font::systemFont(size));
    attributes.foregroundColor = colour;
    return gfx::AttributedString(text, attributes);
}

// ---------------------------------------------------------------- the network history

class HistogramPictureTest : public StatusScreenTest {
  protected:
    static constexpr double kW = 390, kH = 400;
    static constexpr double kRow = kH / 7.5;  // the heading's row
    static constexpr gfx::Color kBlue{0.27, 0.65, 0.88, 1}, kGreen{0.34, 0.76, 0.37, 1},
        kPurple{0.82, 0.51, 0.88, 1}, kRed{0.99, 0.46, 0.47, 1};

    void SetUp() override {
        StatusScreenTest::SetUp();
        show(std::make_shared<ui::ViewController>());
        histogram = HistogramView::initWithFrame({0, 0, kW, kH});
        navigation->topViewController()->view()->addSubview(histogram);
        tester();
    }
    static void book(int year, int month, int day, int64_t kb) {
        DBHelper::getInstance().exeSQL(
            "INSERT INTO network_usage VALUES (NULL, ?, 'CELLULAR', 0, ?)",
            {os::format("%04d-%02d-%02d", year, month, day), kb});
    }
    // The histogram's picture, a pixel a point.
    gfx::Image picture() {
        runFor(0.5);
        return histogram->snapshot(1);
    }
    gfx::Rect inHistogram(const ui::View& view) const {
        return view.convertRect(view.bounds(), histogram.get());
    }
    const ui::Label& bar(int day) const { return *histogram->bars()[size_t(day - 1)]; }
    std::shared_ptr<ui::Button> button(const std::string& name) {
        return tester().find<ui::Button>(
            [&](const ui::Button& b) { return b.accessibilityLabel() == name; });
    }
    ui::ScrollView* scroll() const {
        return dynamic_cast<ui::ScrollView*>(bar(1).superview()->superview());
    }

    std::shared_ptr<HistogramView> histogram;
};

// Each day's row: a bar from a tenth of the width, as long as its share of the scale's top (1.1
// times the month's largest day) of eight tenths of the width, in the colour of the quarter it
// reaches, with its size written at its right end; a day without traffic a grey 2-point bar. A
// point of gap parts the rows, and each row's day number stands left of it.
TEST_F(HistogramPictureTest, BarsAreDrawnAsLongAsTheirShareInTheirQuartersColour) {
    struct Day {
        int day;
        int64_t kb;
        gfx::Color colour;
        const char* text;  // "": none
    };
    // The largest day 4 000 KB: the top is 4 400, the quarters 1 100, 2 200 and 3 300.
    const std::vector<Day> days = {
        {1, 1099, kBlue, "1 MB"},     {2, 1100, kGreen, "1 MB"},  {3, 2199, kGreen, "2 MB"},
        {4, 2200, kPurple, "2 MB"},   {5, 3299, kPurple, "3 MB"}, {6, 3300, kRed, "3 MB"},
        {7, 4000, kRed, "4 MB"},      {8, 1, kBlue, "1 KB"},      {9, 0, gfx::Color::gray(), ""},
        {10, 1024, kBlue, "1024 KB"}, {11, 1025, kBlue, "1 MB"},  {12, 0, gfx::Color::gray(), ""},
        {30, 2000, kGreen, "2 MB"},
    };
    for (const Day& d : days)
        if (d.kb > 0) book(2024, 4, d.day, d.kb);
    histogram->createHistogramWithMonth_Year(4, 2024);
    EXPECT_EQ(histogram->heading(), "2024.04");
    const gfx::Image shown = picture();
    std::vector<std::string> numbers;
    for (const auto& label : histogram->dayLabels()) numbers.push_back(label->text());
    EXPECT_EQ(numbers, (std::vector<std::string>{"1", "5", "10", "15", "20", "25", "30"}));
    const double top = 4400, x0 = 0.1 * kW, full = 0.8 * kW;
    for (const Day& d : days) {
        SCOPED_TRACE(d.day);
        if (d.day == 30)
            scroll()->setContentOffset(
                {0, scroll()->contentSize().height - scroll()->bounds().height()});
        const gfx::Image image = d.day == 30 ? picture() : shown;
        const gfx::Rect row = inHistogram(bar(d.day));
        const int y = int(row.midY());
        const double length = std::max(2.0, double(d.kb) / top * full);
        const Span drawn =
            rowSpan(image, y, int(0.075 * kW) + 1, int(kW),
                    [&](const gfx::Color& c) { return coloursNear(c, d.colour, 0.03) || ink(c); });
        ASSERT_FALSE(drawn.empty());
        EXPECT_NEAR(drawn.first, x0, 1);
        EXPECT_NEAR(drawn.last + 1, x0 + length, 1.5);
        // The bar fills its row but for a point of gap below it.
        const int x = int(x0) + 1;
        EXPECT_TRUE(coloursNear(image.pixel(x, int(row.minY()) + 1), d.colour, 0.03));
        EXPECT_TRUE(coloursNear(image.pixel(x, int(row.minY()) + 13), d.colour, 0.03));
        EXPECT_FALSE(coloursNear(image.pixel(x, int(row.minY()) + 14), d.colour, 0.03));
        EXPECT_NEAR(row.height(), 14, 1e-6);
        // Its size, small, ends a few points before the bar's end; a grey bar has none.
        const auto [columns, rows] = areaSpans(image, row, ink);
        if (*d.text == 0) {
            EXPECT_TRUE(columns.empty());
            EXPECT_EQ(bar(d.day).text(), "");
            continue;
        }
        EXPECT_EQ(bar(d.day).text(), std::string(d.text) + "_");
        if (length > 40) {
            ASSERT_FALSE(columns.empty());
            EXPECT_LE(columns.last + 1, x0 + length - 3);
            EXPECT_GE(columns.first, x0 + length - 45);
            EXPECT_LE(rows.length(), 9);
        }
        // The day numbers 1, 5, 10, ... stand on their rows, right-aligned before the bars.
        for (const auto& label : histogram->dayLabels()) {
            if (label->text() != std::to_string(d.day)) continue;
            const gfx::Rect number = inHistogram(*label);
            EXPECT_NEAR(number.midY(), row.midY(), 1);
            const auto [digits, digitRows] = areaSpans(image, number, ink);
            ASSERT_FALSE(digits.empty());
            EXPECT_LE(digits.last + 1, x0);
            EXPECT_GE(digits.last + 1, x0 - 0.05 * kW);
            // As large as the scale's figures: a quarter of the heading's row.
            const auto [alone, aloneRows] =
                inkAlone(textIn(label->text(), "Helvetica", kRow / 4), gfx::Color::clear(), ink);
            EXPECT_NEAR(digits.length(), alone.length(), 1);
            EXPECT_NEAR(digitRows.length(), aloneRows.length(), 1);
        }
    }
    // The number of the month's last day stands on its row.
    const auto& last = *histogram->dayLabels()[6];
    EXPECT_EQ(last.text(), "30");
    EXPECT_NEAR(inHistogram(last).midY(), inHistogram(bar(30)).midY(), 1);
    EXPECT_TRUE(bar(31).isHidden());
}

// The heading names the month in blue, centred between the paging buttons, the scale reads the
// quarters left to right in their colours under it, and every text reads whole; the buttons page
// and bring the first day back into view.
TEST_F(HistogramPictureTest, HeadingScaleAndPagingReadWhole) {
    book(2024, 12, 1, 4000);
    book(2024, 12, 31, 2000);
    book(2025, 1, 2, 800);
    histogram->createHistogramWithMonth_Year(12, 2024);
    gfx::Image image = picture();
    EXPECT_TRUE(histogram->snapshot(2).writePNG(Environment::outputDir() / "status_histogram.png"));
    EXPECT_EQ(unseenTexts(tester()), std::vector<std::string>{});
    const auto heading = std::dynamic_pointer_cast<ui::Label>(tester().findByText("2024.12"));
    ASSERT_TRUE(heading);
    EXPECT_TRUE(seenWhole(tester(), *heading, "the heading"));
    const auto previous = button("previous month"), next = button("next month");
    ASSERT_TRUE(previous);
    ASSERT_TRUE(next);
    const gfx::Rect between(inHistogram(*previous).maxX(), 0,
                            inHistogram(*next).minX() - inHistogram(*previous).maxX(), kRow);
    const auto [headingColumns, headingRows] =
        areaSpans(image, between, [](const gfx::Color& c) { return coloursNear(c, kBlue, 0.03); });
    ASSERT_FALSE(headingColumns.empty());
    EXPECT_NEAR((headingColumns.first + headingColumns.last + 1) / 2.0, kW / 2, 2);
    EXPECT_GE(headingRows.length(), 0.3 * kRow);  // a heading, not a footnote
    EXPECT_LE(headingRows.last, kRow);
    // The paging buttons at the row's ends, each drawing its arrow.
    for (const auto& [b, left] : {std::pair{previous, true}, std::pair{next, false}}) {
        SCOPED_TRACE(b->accessibilityLabel());
        EXPECT_TRUE(seenWhole(tester(), *b, b->accessibilityLabel()));
        const gfx::Rect f = inHistogram(*b);
        EXPECT_LE(f.maxY(), kRow);
        EXPECT_GE(f.height(), 0.5 * kRow);
        EXPECT_TRUE(left ? f.maxX() < 0.2 * kW : f.minX() > 0.8 * kW);
        const auto [drawn, rows] =
            areaSpans(image, f, [](const gfx::Color& c) { return coloursNear(c, kBlue, 0.1); });
        EXPECT_GT(rows.length(), f.height() / 3);
        // Level with the heading.
        EXPECT_NEAR((rows.first + rows.last) / 2.0, (headingRows.first + headingRows.last) / 2.0,
                    2);
    }
    // Each as far from its end of the row.
    EXPECT_NEAR(inHistogram(*previous).minX(), kW - inHistogram(*next).maxX(), 1);
    EXPECT_GE(inHistogram(*previous).minX(), 0.2 * kRow);

    // The scale's four quarters, in the bars' colours, evenly over the width below the heading.
    const gfx::Color colours[] = {kBlue, kGreen, kPurple, kRed};
    const char* texts[] = {"1 MB", "2 MB", "3 MB", "4 MB"};  // the top 4 400 KB
    std::vector<double> centres;
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const auto& label = *histogram->scale()[i];
        EXPECT_EQ(label.text(), texts[i]);
        EXPECT_TRUE(seenWhole(tester(), label, texts[i]));
        const gfx::Rect f = inHistogram(label);
        EXPECT_GE(f.minY(), kRow);
        EXPECT_LE(f.maxY(), inHistogram(bar(1)).minY());
        const auto inColour = [&](const gfx::Color& c) { return coloursNear(c, colours[i], 0.03); };
        const auto [drawn, rows] = areaSpans(image, f, inColour);
        ASSERT_FALSE(drawn.empty());
        centres.push_back((drawn.first + drawn.last + 1) / 2.0);
        EXPECT_GE(rows.length(), 5);
        EXPECT_LE(rows.length(), 0.19 * kRow);  // a quarter of the heading's row high
        // Set a quarter of the heading's row high.
        const auto [alone, aloneRows] = inkAlone(
            textIn(texts[i], "Helvetica", kRow / 4, colours[i]), gfx::Color::clear(), inColour);
        EXPECT_NEAR(drawn.length(), alone.length(), 1);
        EXPECT_NEAR(rows.length(), aloneRows.length(), 1);
    }
    const double step = (centres[3] - centres[0]) / 3;
    EXPECT_NEAR((centres[0] + centres[3]) / 2, kW / 2, 3);
    EXPECT_NEAR(step, 0.2 * kW, 3);
    EXPECT_NEAR(centres[1] - centres[0], step, 3);
    EXPECT_NEAR(centres[2] - centres[1], step, 3);

    // December has 31 days: the 31st's bar is drawn at the end of the list, under its number.
    scroll()->setContentOffset({0, scroll()->contentSize().height - scroll()->bounds().height()});
    image = picture();
    EXPECT_TRUE(seenWhole(tester(), *histogram->dayLabels()[6], "the 31st"));
    const gfx::Rect row31 = inHistogram(bar(31));
    EXPECT_NEAR(inHistogram(*histogram->dayLabels()[6]).midY(), row31.midY(), 1);
    EXPECT_GE(rowSpan(image, int(row31.midY()), 0, int(kW),
                      [](const gfx::Color& c) { return coloursNear(c, kGreen, 0.03); })
                  .length(),
              0.3 * kW);

    // A page turn slides the list back to its first day over a moment, not at once.
    const auto turnsToTheFirstDay = [&](const ui::Button& b) {
        const double from = inHistogram(bar(1)).minY(), to = 1.5 * kRow;
        tester().tap(b);
        runFor(0.1);
        const double sliding = inHistogram(bar(1)).minY();
        EXPECT_GT(sliding, from + 0.2 * (to - from));
        EXPECT_LT(sliding, to - 0.1 * (to - from));
        runFor(1);
        EXPECT_NEAR(inHistogram(bar(1)).minY(), to, 1e-6);
    };
    // Scrolled down, the next month opens at its first day; the bars of the month before are gone.
    turnsToTheFirstDay(*next);
    EXPECT_EQ(heading->text(), "2025.01");
    EXPECT_EQ(scroll()->contentOffset().y, 0);
    image = picture();
    EXPECT_EQ(unseenTexts(tester()), std::vector<std::string>{});
    const gfx::Rect row1 = inHistogram(bar(1));
    const Span first =
        rowSpan(image, int(row1.midY()), int(0.075 * kW) + 1, int(kW), [](const gfx::Color& c) {
            return c.a > 0.5 && !coloursNear(c, gfx::Color::white(), 0.03);
        });
    EXPECT_EQ(first.length(), 2);
    EXPECT_TRUE(coloursNear(image.pixel(first.first, int(row1.midY())), gfx::Color::gray(), 0.03));
    EXPECT_EQ(bar(2).text(), "800 KB_");
    EXPECT_EQ(histogram->scale()[3]->text(), "880 KB");

    // Back: December again, and once more into November; from February back to January, which
    // also opens at its first day.
    tester().tap(*previous);
    tester().tap(*previous);
    runFor(1);
    EXPECT_EQ(heading->text(), "2024.11");
    histogram->createHistogramWithMonth_Year(2, 2025);
    scroll()->setContentOffset({0, 100});
    turnsToTheFirstDay(*previous);
    EXPECT_EQ(heading->text(), "2025.01");
    EXPECT_EQ(scroll()->contentOffset().y, 0);
    EXPECT_EQ(bar(2).text(), "800 KB_");
    histogram->createHistogramWithMonth_Year(11, 2024);
    tester().tap(*next);
    runFor(1);
    image = picture();
    EXPECT_EQ(heading->text(), "2024.12");
    EXPECT_EQ(bar(1).text(), "4 MB_");
    EXPECT_GE(rowSpan(image, int(inHistogram(bar(1)).midY()), 0, int(kW),
                      [](const gfx::Color& c) { return coloursNear(c, kRed, 0.03); })
                  .length(),
              0.5 * kW);
}

// Sizes at the edges of their units, as the bars and the scale write them.
TEST_F(HistogramPictureTest, SizesAtTheEdgesOfTheirUnits) {
    struct Case {
        int64_t kb;
        const char* text;
    };
    for (const Case& c : {Case{1024, "1024 KB"}, Case{1025, "1 MB"}, Case{1535, "1 MB"},
                          Case{1536, "2 MB"}, Case{1048576, "1024 MB"}, Case{1048577, "1.0 GB"}}) {
        SCOPED_TRACE(c.kb);
        EXPECT_EQ(HistogramView::getFormattedSize(c.kb), c.text);
    }
}

// ---------------------------------------------------------------- the dashboard's tiles

class TilePictureTest : public StatusScreenTest {};

// Each tile draws a rounded light-grey card centred on it, its pictogram in the card's grey (the
// Specifications one in blue) at its own proportions, and on the card the prefix line, the figure
// in blue, large, and the tile's name under it, small, each centred: on a phone and a tablet.
TEST_F(TilePictureTest, CardPictogramFigureAndNameAreDrawnCentredOnTheCard) {
    const gfx::Color card = gfx::Color::rgb255(247, 247, 247);
    for (const char* profile : {"iphone-15-pro", "ipad-air-wifi"}) {
        SCOPED_TRACE(profile);
        useDevice(profile);
        device().battery().setLevel(0.5);
        NetworkMonitor::getInstance()->setQuota(1000);
        auto dashboard = std::make_shared<StatusViewController>();
        show(dashboard);
        EXPECT_EQ(unseenTexts(tester()), std::vector<std::string>{});
        const gfx::Image image = window->snapshot(1);
        const auto notWhite = [](const gfx::Color& c) {
            return c.a > 0.5 && !coloursNear(c, gfx::Color::white(), 0.01);
        };
        for (size_t i = 0; i < 6; ++i) {
            SCOPED_TRACE(i);
            auto& tile = *dashboard->tile(i);
            const gfx::Rect t = tile.convertRect(tile.bounds(), nullptr);
            const double R = tile.radius();
            const double side = std::min(t.width(), t.height()) - tile.lineWidth();
            EXPECT_NEAR(R, std::min(t.width(), t.height()) / 2 - tile.lineWidth(), 1e-6);
            // The card: centred, square, its corners rounded.
            const auto [across, down] =
                areaSpans(image, {t.minX(), t.midY(), t.width(), 1}, notWhite);
            EXPECT_NEAR(across.first, t.midX() - side / 2, 1);
            EXPECT_NEAR(across.last + 1, t.midX() + side / 2, 1);
            const auto [column, rows] =
                areaSpans(image, {t.midX(), t.minY(), 1, t.height()}, notWhite);
            EXPECT_NEAR(rows.first, t.midY() - side / 2, 1);
            EXPECT_NEAR(rows.last + 1, t.midY() + side / 2, 1);
            const double left = t.midX() - side / 2, top = t.midY() - side / 2;
            EXPECT_TRUE(
                coloursNear(image.pixel(int(left) + 1, int(top) + 1), gfx::Color::white(), 0.01));
            EXPECT_TRUE(coloursNear(image.pixel(int(left + side / 2), int(top) + 1), card, 0.03) ||
                        coloursNear(image.pixel(int(left + side / 2), int(top) + 1),
                                    status::kLineGrey, 0.03));
            EXPECT_TRUE(
                coloursNear(image.pixel(int(left) + 1, int(top) + 22), card, 0.03) ||
                coloursNear(image.pixel(int(left) + 1, int(top) + 22), status::kLineGrey, 0.03));
            const gfx::Rect cardRect(left, top, side, side);
            // The pictogram, in its colour, centred, at its picture's proportions.
            const bool spec = i == 4;
            const gfx::Color tint = spec ? status::kTitleBlue : status::kLineGrey;
            auto& icon = *tile.iconView();
            const gfx::Image drawnIcon = icon.snapshot(1);
            const gfx::Rect iconFrame = icon.convertRect(icon.bounds(), nullptr);
            const auto [iconX, iconY] =
                areaSpans(drawnIcon, icon.bounds(), [](const gfx::Color& c) { return c.a > 0.5; });
            ASSERT_FALSE(iconX.empty());
            EXPECT_NEAR(iconFrame.minX() + (iconX.first + iconX.last + 1) / 2.0, t.midX(), 2);
            const gfx::Image picture = gfx::Image::named(tile.iconName());
            const auto [ownX, ownY] = areaSpans(
                picture, {0, 0, double(picture.pixelWidth()), double(picture.pixelHeight())},
                [](const gfx::Color& c) { return c.a > 0.5; });
            EXPECT_NEAR(double(iconX.length()) / iconY.length(),
                        double(ownX.length()) / ownY.length(), 0.08);
            EXPECT_GT(std::max(iconX.length(), iconY.length()), (spec ? 0.45 : 0.6) * side);
            EXPECT_LE(std::max(iconX.length(), iconY.length()), (spec ? 0.8 : 1.0) * side + 1);
            // Drawn in the card's grey, or in blue for the Specifications.
            int tinted = 0;
            for (int y = iconY.first; y <= iconY.last; ++y)
                for (int x = iconX.first; x <= iconX.last; ++x)
                    if (drawnIcon.pixel(x, y).a > 0.9 &&
                        coloursNear(drawnIcon.pixel(x, y), tint, 0.03))
                        ++tinted;
            EXPECT_GT(tinted, iconX.length());
            // The figure in blue, and the black lines above (prefix) and below (name) it.
            const auto blue = [](const gfx::Color& c) {
                return coloursNear(c, status::kTitleBlue, 0.06);
            };
            const auto [figureX, figureY] =
                spec ? std::pair<Span, Span>{} : areaSpans(image, cardRect, blue);
            const double below = spec ? top : figureY.last + 1;
            const auto [nameX, nameY] =
                areaSpans(image, {left, below, side, top + side - below}, ink);
            ASSERT_FALSE(nameX.empty());
            EXPECT_NEAR((nameX.first + nameX.last + 1) / 2.0, t.midX(), 3);
            EXPECT_LE(nameY.length(), 0.3 * R);
            EXPECT_GE(nameY.length(), 0.1 * R);
            if (spec) continue;
            ASSERT_FALSE(figureX.empty());
            EXPECT_NEAR((figureX.first + figureX.last + 1) / 2.0, t.midX(), 4);
            EXPECT_GE(figureY.length(), 0.3 * R);  // large
            const auto [prefixX, prefixY] =
                areaSpans(image, {left, top, side, figureY.first - top}, ink);
            ASSERT_FALSE(prefixX.empty());
            EXPECT_NEAR((prefixX.first + prefixX.last + 1) / 2.0, t.midX(), 3);
            EXPECT_LE(prefixY.length(), 0.3 * R);
            EXPECT_GE(prefixY.length(), 0.1 * R);
            // The unit stands smaller than the figure.
            const gfx::Rect unit(figureX.last - 0.12 * R, figureY.first, 0.12 * R + 1,
                                 figureY.length());
            const auto [unitX, unitY] = areaSpans(image, unit, blue);
            ASSERT_FALSE(unitY.empty());
            EXPECT_LT(unitY.length(), 0.8 * figureY.length());
            // Prefix and figure sit a little above the card's middle, the name on its lower part.
            EXPECT_NEAR((prefixY.first + figureY.last + 1) / 2.0, t.midY() - R / 10, R / 10);
            EXPECT_GT(nameY.first, t.midY() + R / 4);
            EXPECT_NEAR((nameY.first + nameY.last + 1) / 2.0, top + side - R / 2, R / 10);
            // The figure is blue throughout: no digit of it in black.
            const auto [strayX, strayY] =
                areaSpans(image, {left, figureY.first + 2.0, side, figureY.length() - 4.0}, ink);
            EXPECT_TRUE(strayX.empty());
        }
    }
}

// ---------------------------------------------------------------- the detail screens' gauge

class GaugePictureTest : public StatusScreenTest {
  protected:
    static constexpr double kSin22 = 0.38268343236508984;
    static constexpr gfx::Color kTrack{0.67, 0.67, 0.67, 1}, kFill{0.87, 0.87, 0.87, 1},
        kLine{0.71, 0.30, 0.91, 1};

    // A gauge the size of a phone screen's top third, in a window.
    std::shared_ptr<UsageCircleView> makeGauge(bool hasPrefix, double height,
                                               const std::string& prefix,
                                               const std::string& suffix) {
        show(std::make_shared<ui::ViewController>());
        auto gauge = UsageCircleView::initWithFrame_IsNeedPrefix({0, 0, 393, height}, hasPrefix);
        gauge->setLineColor(kLine);
        gauge->setValuePrefix(prefix);
        gauge->setValueSuffix(suffix);
        navigation->topViewController()->view()->addSubview(gauge);
        runFor(0.1);
        return gauge;
    }
    // The colour drawn at the share `f` (0..1) along the arc, from its lower left end over the
    // top to its lower right end, at the middle of the line.
    static gfx::Color along(const gfx::Image& picture, const UsageCircleView& gauge, double f) {
        const double r = gauge.radius();
        const gfx::Point centre{gauge.bounds().width() / 2, gauge.bounds().height() - kSin22 * r};
        const double angle = 7 * std::numbers::pi / 8 + f * 5 * std::numbers::pi / 4;
        return picture.pixel(int(std::lround(centre.x + r * std::cos(angle))),
                             int(std::lround(centre.y + r * std::sin(angle))));
    }
    // How far along the arc the line's colour reaches, a hundredth at a time.
    static double reach(const gfx::Image& picture, const UsageCircleView& gauge) {
        int reached = 0;
        for (int k = 1; k < 100; ++k)
            if (coloursNear(along(picture, gauge, k / 100.0), kLine, 0.05)) reached = k;
        return reached / 100.0;
    }
};

// The arc is a 225-degree track open at the bottom, its ends on the gauge's bottom edge; the
// share is drawn in the line's colour from the lower left end clockwise, the rest of the track in
// grey around a light-grey disc; a new share grows from the last one.
TEST_F(GaugePictureTest, TheArcDrawsTheShareInTheLinesColour) {
    auto gauge = makeGauge(true, 250, "Memory in use", "%");
    const double r = gauge->radius(), lw = gauge->lineWidth();
    EXPECT_NEAR(r, std::min(393 / 2.0, 250 / (1 + kSin22)) - lw, 1e-3);
    for (const float share : {25.0f, 70.0f, 100.0f, 5.0f}) {
        SCOPED_TRACE(share);
        gauge->setProgressValue_Valuestring(share, os::format("%.0f", share));
        // Halfway through, the line has grown from the last share halfway to the new one.
        const double last = gauge->fromPercent() / 100.0;
        runFor(gauge->animationDuration() / 2);
        const auto halfway = gauge->circleProgress()->presentationValue("strokeEnd");
        ASSERT_TRUE(std::holds_alternative<double>(halfway));
        EXPECT_NEAR(std::get<double>(halfway), (last + share / 100.0) / 2, 0.02);
        runFor(1);
        const gfx::Image image = gauge->snapshot(1);
        const double f = share / 100.0;
        // The line's colour up to the share, grey after it.
        for (int k = 2; k < 100; k += 3) {
            const double at = k / 100.0;
            if (std::abs(at - f) < 0.03) continue;
            SCOPED_TRACE(at);
            EXPECT_TRUE(coloursNear(along(image, *gauge, at), at < f ? kLine : kTrack, 0.05));
        }
        EXPECT_NEAR(reach(image, *gauge), f, 0.03);
        // The disc inside, and nothing outside the line.
        const double cx = 393 / 2.0, cy = 250 - kSin22 * r;
        EXPECT_TRUE(coloursNear(image.pixel(int(cx), int(cy - r / 2)), kFill, 0.03));
        EXPECT_LT(image.pixel(int(cx), int(cy - r - lw)).a, 0.05);
        EXPECT_LT(image.pixel(int(cx - r - lw), int(cy)).a, 0.05);
        // The line is as thick as set: its colour across the top of the arc.
        if (f > 0.5) {
            const auto [columns, rows] = areaSpans(image, {cx, 0, 1, cy}, [](const gfx::Color& c) {
                return coloursNear(c, kLine, 0.05);
            });
            EXPECT_NEAR(rows.length(), lw, 1.5);
            EXPECT_NEAR(rows.first + rows.length() / 2.0, cy - r, 1.5);
        }
    }
    // The line's end is rounded: its colour reaches half the line's width past the share.
    {
        const gfx::Image image = gauge->snapshot(1);
        const double past = (lw / 2 - 2) / (r * 5 * std::numbers::pi / 4);
        gauge->setProgressValue_Valuestring(60, "60");
        runFor(1);
        const gfx::Image sixty = gauge->snapshot(1);
        EXPECT_TRUE(coloursNear(along(sixty, *gauge, 0.6 + past), kLine, 0.05));
        EXPECT_FALSE(coloursNear(along(sixty, *gauge, 0.6 + 2 * past + 0.01), kLine, 0.05));
        (void)image;
    }
    // Nothing is drawn below the gauge: the track's ends stop at its bottom edge.
    const gfx::Image screen = window->snapshot(1);
    const gfx::Rect frame = gauge->convertRect(gauge->bounds(), nullptr);
    const Span under = rowSpan(screen, int(frame.maxY()) + 1, 0, 393, [](const gfx::Color& c) {
        return !coloursNear(c, gfx::Color::white(), 0.02);
    });
    EXPECT_TRUE(under.empty());
    // Where the width is what limits it, the track spans the gauge's width.
    auto tall = makeGauge(true, 300, "Memory in use", "%");
    tall->setProgressValue_Valuestring(50, "50");
    runFor(1);
    const gfx::Image tallImage = tall->snapshot(1);
    const double tallCentre = 300 - kSin22 * tall->radius();
    const Span across =
        rowSpan(tallImage, int(tallCentre), 0, 393, [](const gfx::Color& c) { return c.a > 0.5; });
    EXPECT_NEAR(across.first, lw / 2, 1.5);
    EXPECT_NEAR(across.last + 1, 393 - lw / 2, 1.5);
    EXPECT_NEAR(reach(tallImage, *tall), 0.5, 0.03);
    // The ends of the track rest on the gauge's bottom edge.
    const gfx::Image image = gauge->snapshot(1);
    const int bottom = int(gauge->bounds().height()) - 1;
    const Span track = rowSpan(image, bottom, 0, 393, [](const gfx::Color& c) {
        return coloursNear(c, kTrack, 0.05) || coloursNear(c, kLine, 0.05);
    });
    ASSERT_FALSE(track.empty());
    EXPECT_NEAR(track.first, 393 / 2.0 - r * std::cos(std::numbers::pi / 8) - lw / 2, 3);
}

// With a caption: the caption, small, above the figure, large, whose unit is smaller again, all
// centred on the gauge inside the disc. Without: the figure and a second line under it.
TEST_F(GaugePictureTest, CaptionFigureAndSecondLineReadWholeInTheDisc) {
    struct Case {
        bool hasPrefix;
        const char* prefix;
        const char* suffix;
        const char* value;
        const char* second;
    };
    // A text too long for the disc shrinks to fit it.
    {
        auto gauge = makeGauge(true, 250, "Remaining", "No data plan set up");
        gauge->setProgressValue_Valuestring(100, "");
        runFor(1);
        EXPECT_EQ(unseenTexts(tester()), std::vector<std::string>{});
        EXPECT_LT(gauge->valueLabel()->fontScaleForBounds(), 0.9);
    }
    for (const Case& c : {Case{true, "Memory in use", "%", "73", nullptr},
                          Case{false, "", "%", "64", "9 h 20 min"}}) {
        SCOPED_TRACE(c.hasPrefix);
        auto gauge = makeGauge(c.hasPrefix, 250, c.prefix, c.suffix);
        if (c.second)
            gauge->setProgressValue_Valuestring_SubValuestring(50, c.value, c.second);
        else
            gauge->setProgressValue_Valuestring(50, c.value);
        runFor(1);
        EXPECT_EQ(unseenTexts(tester()), std::vector<std::string>{});
        const std::string figure = std::string(c.value) + c.suffix;
        EXPECT_EQ(gauge->valueLabel()->text(), figure);
        EXPECT_TRUE(seenWhole(tester(), *gauge->valueLabel(), figure));
        const gfx::Image image = gauge->snapshot(1);
        const double r = gauge->radius();
        const double cy = 250 - kSin22 * r;
        // Lines of ink, top to bottom, inside the disc.
        const gfx::Rect disc(393 / 2.0 - r * 0.9, cy - r * 0.9, 1.8 * r, 250 - (cy - r * 0.9));
        std::vector<std::pair<Span, Span>> lines;  // columns, rows
        for (int y = int(disc.minY()); y < int(disc.maxY()); ++y) {
            const Span row = rowSpan(image, y, int(disc.minX()), int(disc.maxX()), ink);
            if (row.empty()) continue;
            if (lines.empty() || lines.back().second.last < y - 2) lines.push_back({row, {y, y}});
            auto& [columns, rows] = lines.back();
            columns.first = std::min(columns.first, row.first);
            columns.last = std::max(columns.last, row.last);
            rows.last = y;
        }
        ASSERT_EQ(lines.size(), 2u);
        const auto& [captionX, captionY] = c.hasPrefix ? lines[0] : lines[1];
        const auto& [figureX, figureY] = c.hasPrefix ? lines[1] : lines[0];
        for (const Span& x : {captionX, figureX})
            EXPECT_NEAR((x.first + x.last + 1) / 2.0, 393 / 2.0, 4);
        EXPECT_GE(figureY.length(), 0.25 * r);    // large
        EXPECT_LE(figureY.last, 250 - 0.12 * r);  // clear of the gauge's cut bottom edge
        EXPECT_LE(captionY.length(), 0.15 * r);   // small
        EXPECT_GE(captionY.length(), 0.05 * r);
        // The caption or second line set at an eighth of the radius, the figure at half of it
        // with its unit at a third.
        const auto [captionAlone, captionAloneRows] = inkAlone(
            textIn(c.hasPrefix ? c.prefix : c.second, "Helvetica-Light", r / 8), kFill, ink);
        EXPECT_NEAR(captionX.length(), captionAlone.length(), 1.5);
        EXPECT_NEAR(captionY.length(), captionAloneRows.length(), 1.5);
        gfx::AttributedString figureText = textIn(c.value, "HelveticaNeue-Thin", r / 2);
        figureText.append(textIn(c.suffix, "HelveticaNeue-Thin", r / 3));
        const auto [figureAlone, figureAloneRows] = inkAlone(figureText, kFill, ink);
        EXPECT_NEAR(figureX.length(), figureAlone.length(), 1.5);
        EXPECT_NEAR(figureY.length(), figureAloneRows.length(), 1.5);
        // With a caption the figure stands on the disc's centre and the caption half a radius
        // above it; without, the figure a third of a radius above the centre and the second line
        // an eighth below it.
        const auto middle = [](const Span& rows) { return (rows.first + rows.last + 1) / 2.0; };
        EXPECT_NEAR(middle(figureY), c.hasPrefix ? cy : cy - r / 3, 0.05 * r);
        EXPECT_NEAR(middle(captionY), c.hasPrefix ? cy - r / 2 : cy + r / 8, 0.05 * r);
        // The unit stands smaller than the figure: its ink ends lower than the digits' top.
        const gfx::Rect unit(figureX.last - 0.12 * r, figureY.first, 0.12 * r + 1,
                             figureY.length());
        const auto [unitX, unitY] = areaSpans(image, unit, ink);
        ASSERT_FALSE(unitY.empty());
        EXPECT_LT(unitY.length(), 0.8 * figureY.length());
    }
}

}  // namespace
}  // namespace kvtest
