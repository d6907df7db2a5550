/*
 * Drives scroll views and tables by touch and by program and checks where they come to rest. A
 * Tester sends touches to the window, the views turn them into content offsets, and settle lets
 * movement and animations finish before the results are read. ScrollLog and Rows sit at the other
 * end as delegate and data source and write callbacks down as strings, so that their order can be
 * compared exactly. Unless a test sets a row height, its arithmetic rests on rows of 44 points.
 * Table updates change the data in Rows first and tell the table second.
 */
#include "ControllerTest.h"
#include "os/SystemLog.h"
#include "ui/Button.h"
#include "ui/TableView.h"

using namespace ui;

namespace {
// A new fixture is built for each test, so no view carries over from one test to the next. Cases
// looped over inside a test do share the window, which is why those loops remove their view at the
// end of each pass.
class ScrollTableTest : public ControllerTest {
  public:
    void SetUp() override {
        ControllerTest::SetUp();
        window = makeWindow();
    }
    std::shared_ptr<Window> window;
};

class ScrollLog : public ScrollViewDelegate {
  public:
    Log events;
    // Counted apart from events, because the number of scroll steps depends on timing and would
    // spoil the exact comparison of the log.
    int scrolls = 0;
    void scrollViewDidScroll(ScrollView&) override { ++scrolls; }
    void scrollViewWillBeginDragging(ScrollView&) override { events.push_back("beginDrag"); }
    void scrollViewDidEndDragging_willDecelerate(ScrollView&, bool decelerate) override {
        events.push_back(decelerate ? "endDrag decelerate" : "endDrag");
    }
    void scrollViewDidEndDecelerating(ScrollView&) override { events.push_back("endDecelerating"); }
    void scrollViewDidEndScrollingAnimation(ScrollView&) override {
        events.push_back("endAnimation");
    }
};

// Rows of texts per section, with cells from the table's reuse queue.
class Rows : public TableViewDataSource, public TableViewDelegate {
  public:
    std::vector<std::vector<std::string>> sections{{}};
    std::vector<std::string> headers;
    int cellRequests = 0, created = 0;
    Log selected;
    // When set, stands in for whichever row is about to be selected by a tap, so the did-select
    // callback reports this row and not the tapped one.
    std::optional<IndexPath> redirect;
    long numberOfSectionsInTableView(TableView&) override {
        return static_cast<long>(sections.size());
    }
    long tableView_numberOfRowsInSection(TableView&, long s) override {
        return static_cast<long>(sections[static_cast<size_t>(s)].size());
    }
    std::shared_ptr<TableViewCell> tableView_cellForRowAtIndexPath(TableView& t,
                                                                   const IndexPath& ip) override {
        ++cellRequests;
        // A dequeued cell still carries the texts of its former row, so both are set again on each
        // request. The identifier must match the one the cell is built with, or no cell would come
        // back and created would grow with each request.
        auto cell = t.dequeueReusableCellWithIdentifier("row");
        if (!cell) {
            ++created;
            cell = std::make_shared<TableViewCell>(TableViewCellStyle::Value1, "row");
        }
        cell->textLabel()->setText(
            sections[static_cast<size_t>(ip.section)][static_cast<size_t>(ip.row)]);
        cell->detailTextLabel()->setText("detail");
        return cell;
    }
    std::optional<std::string> tableView_titleForHeaderInSection(TableView&, long s) override {
        if (static_cast<size_t>(s) < headers.size()) return headers[static_cast<size_t>(s)];
        return std::nullopt;
    }
    std::optional<IndexPath> tableView_willSelectRowAtIndexPath(TableView&,
                                                                const IndexPath& ip) override {
        return redirect ? redirect : std::optional<IndexPath>(ip);
    }
    void tableView_didSelectRowAtIndexPath(TableView&, const IndexPath& ip) override {
        selected.push_back("select " +
                           sections[static_cast<size_t>(ip.section)][static_cast<size_t>(ip.row)]);
    }
    void tableView_didDeselectRowAtIndexPath(TableView&, const IndexPath&) override {
        selected.push_back("deselect");
    }
    void tableView_accessoryButtonTappedForRowWithIndexPath(TableView&,
                                                            const IndexPath& ip) override {
        selected.push_back("accessory " + std::to_string(ip.row));
    }
};

std::vector<std::string> numbered(int n, const std::string& prefix = "Row ") {
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) out.push_back(prefix + std::to_string(i));
    return out;
}

std::vector<std::string> shownTexts(TableView& table) {
    std::vector<std::string> out;
    for (auto& ip : table.indexPathsForVisibleRows())
        out.push_back(table.cellForRowAtIndexPath(ip)->textLabel()->text());
    return out;
}
}  // namespace

// ---- scroll view --------------------------------------------------------------------------------

TEST_F(ScrollTableTest, ScrollViewDragsWithinItsContentAndDecelerates) {
    auto scroll = std::make_shared<ScrollView>(Rect{0, 100, 390, 400});
    scroll->setContentSize({390, 1200});
    window->addSubview(scroll);
    auto delegate = std::make_shared<ScrollLog>();
    scroll->setDelegate(delegate);
    Tester t(window);
    t.settle();
    EXPECT_EQ(scroll->minimumContentOffset(), (Point{0, 0}));
    EXPECT_EQ(scroll->maximumContentOffset(), (Point{0, 800}));

    // A slow drag and a wait before lifting: no deceleration.
    uint64_t id = t.touchDown({200, 400});
    // Ten moves of 20 points add up to the offset of 200 expected below: none of the distance is
    // lost to recognising the drag.
    for (int i = 1; i <= 10; ++i) {
        t.wait(0.05);
        t.touchMove(id, {200, 400 - 20.0 * i});
    }
    // Half a second without movement lets the finger's speed run out, so lifting it leaves nothing
    // to decelerate.
    t.wait(0.5);
    t.touchUp(id);
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 200}));
    EXPECT_EQ(delegate->events, (Log{"beginDrag", "endDrag"}));
    EXPECT_GT(delegate->scrolls, 5);

    // A flick carries on and stops at the end of the content.
    delegate->events.clear();
    // From offset 200, the 300 points of finger movement alone would reach 500; deceleration
    // covers the rest of the way and is cut short at the maximum of 800.
    t.drag({200, 450}, {200, 150}, 0.1, 4);
    EXPECT_TRUE(scroll->isDecelerating());
    t.settle();
    EXPECT_FALSE(scroll->isDecelerating());
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 800}));
    EXPECT_EQ(delegate->events, (Log{"beginDrag", "endDrag decelerate", "endDecelerating"}));

    // Insets widen the range; animated scrolling ends with the delegate told.
    delegate->events.clear();
    // The order is top, left, bottom, right: the minimum drops by 20 to -20 and the maximum grows
    // by 30 from 800 to 830.
    scroll->setContentInset({20, 0, 30, 0});
    EXPECT_EQ(scroll->minimumContentOffset(), (Point{0, -20}));
    EXPECT_EQ(scroll->maximumContentOffset(), (Point{0, 830}));
    scroll->setContentOffset({0, -20}, true);
    t.settle();
    EXPECT_EQ(scroll->contentOffset(), (Point{0, -20}));
    EXPECT_EQ(delegate->events, (Log{"endAnimation"}));
    // The rect ends at 1000 and the view is 400 high, so the least movement that shows it whole
    // lines up the lower edges: 1000 - 400 = 600.
    scroll->scrollRectToVisible({0, 900, 390, 100}, false);
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 600}));
}

TEST_F(ScrollTableTest, ScrollViewBouncesAtItsEdgesUnlessToldNot) {
    struct Case {
        bool bounces;
        double duringDrag;
    };
    // The finger goes 100 points past the top edge. With bouncing the content follows at half that
    // distance, hence -50; without it the offset does not leave 0.
    for (const Case& c : {Case{true, -50}, Case{false, 0}}) {
        auto scroll = std::make_shared<ScrollView>(Rect{0, 100, 390, 400});
        scroll->setContentSize({390, 1200});
        scroll->setBounces(c.bounces);
        window->addSubview(scroll);
        Tester t(window);
        uint64_t id = t.touchDown({200, 200});
        for (int i = 1; i <= 5; ++i) {
            t.wait(0.05);
            t.touchMove(id, {200, 200 + 20.0 * i});
        }
        // Read while the finger is still down, because the release sends the content back to the
        // edge.
        EXPECT_EQ(scroll->contentOffset().y, c.duringDrag) << c.bounces;
        t.touchUp(id);
        t.settle();
        EXPECT_EQ(scroll->contentOffset().y, 0);  // back at the edge
        scroll->removeFromSuperview();
    }
}

TEST_F(ScrollTableTest, PagingSettlesOnWholePages) {
    struct Case {
        double dx, seconds;
        double page;
    };
    // Pages are 300 wide, so a slow drag turns the page only past 150: 200 points do, 60 do not. A
    // quick flick needs less, and 60 points in 0.1 seconds are enough. The last case flicks back
    // from the first page, where there is none before it, and stays on page 0.
    for (const Case& c : {Case{-200, 0.1, 1}, Case{-60, 0.1, 1}, Case{-60, 1.5, 0},
                          Case{-200, 1.5, 1}, Case{100, 0.1, 0}}) {
        auto scroll = std::make_shared<ScrollView>(Rect{45, 200, 300, 300});
        scroll->setContentSize({900, 300});
        scroll->setPagingEnabled(true);
        window->addSubview(scroll);
        Tester t(window);
        t.drag({250, 350}, {250 + c.dx, 350}, c.seconds, 10);
        t.settle();
        EXPECT_EQ(scroll->contentOffset().x, 300 * c.page) << c.dx << " in " << c.seconds;
        scroll->removeFromSuperview();
    }
}

// A scroll view inside a paging one leaves a drag mainly along an axis it cannot scroll to the
// pages; one that can scroll that way (or always bounces that way) keeps the drag.
TEST_F(ScrollTableTest, ANestedScrollViewLeavesADragItCannotFollowToTheOneAroundIt) {
    struct Case {
        const char* what;
        Size inner;
        bool bouncesSideways;
        Point to;
        Point page;
        bool innerMoves;
    };
    // The inner view is 350 by 360, so content of 350 by 1000 has room only up and down, 700 by
    // 360 only sideways, and 700 by 1000 both ways. The drags lean 10 points off their main axis,
    // so the main direction has to decide who follows.
    const Size upDown{350, 1000}, sideways{700, 360}, bothWays{700, 1000};
    const Point from{300, 300}, left{100, 310}, up{310, 100};
    for (const Case& c : {Case{"left over up-down", upDown, false, left, {390, 0}, false},
                          Case{"up over up-down", upDown, false, up, {0, 0}, true},
                          Case{"up over sideways", sideways, false, up, {0, 400}, false},
                          Case{"left over sideways", sideways, false, left, {0, 0}, true},
                          Case{"left over both ways", bothWays, false, left, {0, 0}, true},
                          Case{"left over bouncing", upDown, true, left, {0, 0}, true}}) {
        auto pages = std::make_shared<ScrollView>(Rect{0, 100, 390, 400});
        pages->setContentSize({780, 800});
        pages->setPagingEnabled(true);
        auto inner = std::make_shared<ScrollView>(Rect{20, 20, 350, 360});
        inner->setContentSize(c.inner);
        inner->setAlwaysBounceHorizontal(c.bouncesSideways);
        inner->setBounces(false);
        pages->addSubview(inner);
        window->addSubview(pages);
        // Clamping (200, 200) starts the inner view away from the ends of the axes it can scroll:
        // (0, 200) for the up-down content, (200, 0) for the sideways one. A drag along such an
        // axis then has room to move it.
        const Point start = inner->clampedOffset({200, 200});
        inner->setContentOffset(start);
        Tester t(window);
        t.drag(from, c.to, 0.1, 10);
        t.settle();
        EXPECT_EQ(pages->contentOffset(), c.page) << c.what;
        EXPECT_EQ(inner->contentOffset() != start, c.innerMoves) << c.what;
        pages->removeFromSuperview();
    }
}

TEST_F(ScrollTableTest, DraggingFromAButtonScrollsInsteadOfPressingIt) {
    auto scroll = std::make_shared<ScrollView>(Rect{0, 100, 390, 400});
    scroll->setContentSize({390, 1200});
    auto button = std::make_shared<Button>(Rect{20, 50, 200, 60});
    button->setTitle("Inside");
    int presses = 0;
    button->addAction([&](Control&, const Event*) { ++presses; }, ControlEvent::TouchUpInside);
    scroll->addSubview(button);
    window->addSubview(scroll);
    Tester t(window);
    // The button covers 150 to 210 in the window (100 + 50, 60 high), so the touch at 180 begins
    // on it before the movement turns into a scroll.
    t.drag({100, 180}, {100, 120});
    EXPECT_EQ(presses, 0);
    EXPECT_GT(scroll->contentOffset().y, 0);
    scroll->setContentOffset({0, 0});
    t.tap("Inside");
    EXPECT_EQ(presses, 1);
}

// ---- table view ---------------------------------------------------------------------------------

TEST_F(ScrollTableTest, TableReusesCellsAsItScrolls) {
    auto table = std::make_shared<TableView>(Rect{0, 100, 390, 440});
    auto rows = std::make_shared<Rows>();
    rows->sections = {numbered(100)};
    table->setDataSource(rows);
    table->setDelegate(rows);
    window->addSubview(table);
    Tester t(window);
    EXPECT_EQ(table->numberOfRowsInSection(0), 100);
    auto first = table->visibleCells();
    EXPECT_EQ(first.size(), 10u);
    EXPECT_EQ(table->contentSize().height, 4400);
    EXPECT_TRUE(t.isShowing("Row 9"));
    EXPECT_FALSE(t.isShowing("Row 10"));

    table->scrollToRowAtIndexPath_atScrollPosition_animated({0, 50}, TableViewScrollPosition::Top,
                                                            false);
    EXPECT_EQ(table->contentOffset().y, 50 * 44);
    EXPECT_EQ(shownTexts(*table).front(), "Row 50");
    EXPECT_EQ(rows->created, 10);  // the first screen's cells came back for the new rows
    // Twenty drags of 200 points far exceed the 1760 left between offset 2200 and the end at 3960,
    // so the table is sure to reach its last row.
    for (int i = 0; i < 20; ++i) {
        t.drag({200, 500}, {200, 300}, 0.6, 6);
        t.settle();
    }
    // At an offset that is no multiple of 44 the table cuts through 11 rows at once, which takes
    // one cell more than the first ten; the limit leaves one to spare.
    EXPECT_LE(rows->created, 12);
    EXPECT_EQ(table->contentOffset().y, table->maximumContentOffset().y);
    EXPECT_EQ(shownTexts(*table).back(), "Row 99");
}

TEST_F(ScrollTableTest, ScrollToRowPositions) {
    auto table = std::make_shared<TableView>(Rect{0, 100, 390, 440});
    auto rows = std::make_shared<Rows>();
    rows->sections = {numbered(100)};
    table->setDataSource(rows);
    window->addSubview(table);
    struct Case {
        long row;
        TableViewScrollPosition position;
        double offset;
    };
    // Row 50 spans 2200 to 2244. Middle puts its centre, 2222, at half the table's height of 440,
    // which gives 2002; Bottom lines up the lower edges at 1804. The last two cases are clamped:
    // row 0 at the bottom would need -396 and stays at 0, row 99 at the top would need 4356 and
    // stops at 3960.
    for (const Case& c : {Case{50, TableViewScrollPosition::Top, 2200},
                          Case{50, TableViewScrollPosition::Middle, 2200 + 22 - 220},
                          Case{50, TableViewScrollPosition::Bottom, 2244 - 440},
                          Case{0, TableViewScrollPosition::Bottom, 0},
                          Case{99, TableViewScrollPosition::Top, 4400 - 440}}) {
        table->scrollToRowAtIndexPath_atScrollPosition_animated({0, c.row}, c.position, false);
        EXPECT_EQ(table->contentOffset().y, c.offset) << c.row << " " << int(c.position);
    }
    // None scrolls only as far as needed.
    table->setContentOffset({0, 0});
    table->scrollToRowAtIndexPath_atScrollPosition_animated({0, 3}, TableViewScrollPosition::None,
                                                            false);
    EXPECT_EQ(table->contentOffset().y, 0);
    // Row 20 ends at 21 * 44 = 924, below the visible 440, so the table moves just until that edge
    // shows, at 484.
    table->scrollToRowAtIndexPath_atScrollPosition_animated({0, 20}, TableViewScrollPosition::None,
                                                            false);
    EXPECT_EQ(table->contentOffset().y, 21 * 44 - 440);
}

// Cells are compared by object and not by text: a row that an update leaves alone must keep the
// very same cell under its new index, while the shown texts prove that the order is right.
TEST_F(ScrollTableTest, UpdatesKeepTheCellsOfUnchangedRows) {
    struct Case {
        const char* name;
        std::function<void(Rows&, TableView&)> update;
        std::vector<std::string> shown;
        // Rows whose cell object stays (old row -> new row).
        std::vector<std::pair<long, long>> kept;
    };
    std::vector<Case> cases = {
        {"insert a row",
         [](Rows& r, TableView& t) {
             r.sections[0].insert(r.sections[0].begin() + 1, "New");
             t.insertRowsAtIndexPaths({{0, 1}}, TableViewRowAnimation::Automatic);
         },
         {"Row 0", "New", "Row 1", "Row 2", "Row 3"},
         {{0, 0}, {1, 2}, {3, 4}}},
        {"delete a row",
         [](Rows& r, TableView& t) {
             r.sections[0].erase(r.sections[0].begin());
             t.deleteRowsAtIndexPaths({{0, 0}}, TableViewRowAnimation::Fade);
         },
         {"Row 1", "Row 2", "Row 3", "Row 4", "Row 5"},
         {{1, 0}, {2, 1}}},
        {"reload a row",
         [](Rows& r, TableView& t) {
             r.sections[0][2] = "Changed";
             t.reloadRowsAtIndexPaths({{0, 2}}, TableViewRowAnimation::None);
         },
         {"Row 0", "Row 1", "Changed", "Row 3", "Row 4"},
         {{0, 0}, {1, 1}, {3, 3}}},
        {"a batch: delete two, insert one",
         [](Rows& r, TableView& t) {
             r.sections[0] = {"Row 0", "Row 2", "Fresh", "Row 4", "Row 5", "Row 6", "Row 7"};
             t.beginUpdates();
             // Deletions use the numbering before the batch and insertions the numbering after it:
             // old rows 1 and 3 go, and "Fresh" ends up at 2. That makes 8 - 2 + 1 = 7 rows, which
             // is what the data holds.
             t.deleteRowsAtIndexPaths({{0, 1}, {0, 3}}, TableViewRowAnimation::Fade);
             t.insertRowsAtIndexPaths({{0, 2}}, TableViewRowAnimation::Fade);
             t.endUpdates();
         },
         {"Row 0", "Row 2", "Fresh", "Row 4", "Row 5"},
         {{0, 0}, {2, 1}, {4, 3}}},
        {"insert a section above",
         [](Rows& r, TableView& t) {
             r.sections.insert(r.sections.begin(), std::vector<std::string>{"Top"});
             t.insertSections({0}, TableViewRowAnimation::Top);
         },
         {"Top", "Row 0", "Row 1", "Row 2", "Row 3"},
         {}},
        {"an update the data does not match reloads everything",
         [](Rows& r, TableView& t) {
             // The data grows from 8 rows to 9 while the call announces a deletion, which would
             // leave 7. The table then follows the data, so "Row 0" is still shown, and logs the
             // mismatch.
             r.sections[0].push_back("Extra");
             t.deleteRowsAtIndexPaths({{0, 0}}, TableViewRowAnimation::Fade);
         },
         {"Row 0", "Row 1", "Row 2", "Row 3", "Row 4"},
         {}},
    };
    for (auto& c : cases) {
        auto table = std::make_shared<TableView>(Rect{0, 100, 390, 220});
        auto rows = std::make_shared<Rows>();
        rows->sections = {numbered(8)};
        table->setDataSource(rows);
        window->addSubview(table);
        // Shared pointers keep the old cells alive, so a new cell cannot take a freed one's
        // address and pass for it in the comparison below. The table is 220 high and shows rows 0
        // to 4.
        std::map<long, std::shared_ptr<TableViewCell>> before;
        for (auto& ip : table->indexPathsForVisibleRows())
            before[ip.row] = table->cellForRowAtIndexPath(ip);
        os::SystemLog::shared().stopCapture();
        os::SystemLog::shared().startCapture();
        c.update(*rows, *table);
        auto shown = shownTexts(*table);
        EXPECT_EQ(shown, c.shown) << c.name;
        for (auto [from, to] : c.kept) {
            long section = rows->sections.size() > 1 && rows->sections[0].size() == 1 ? 1 : 0;
            EXPECT_EQ(table->cellForRowAtIndexPath({section, to}), before[from])
                << c.name << ": row " << from << " -> " << to;
        }
        bool logged = !os::SystemLog::shared().captured().empty();
        // Ties the expected log line to the wording of the case's name: renaming the mismatch
        // case, or using "does not match" in another, changes what is expected here.
        EXPECT_EQ(logged, std::string(c.name).find("does not match") != std::string::npos)
            << c.name;
        table->removeFromSuperview();
    }
}

TEST_F(ScrollTableTest, TappingARowSelectsItThroughTheDelegate) {
    auto table = std::make_shared<TableView>(Rect{0, 100, 390, 440}, TableViewStyle::Grouped);
    auto rows = std::make_shared<Rows>();
    rows->sections = {numbered(3, "Battery "), numbered(2, "Screen ")};
    rows->headers = {"POWER", "DISPLAY"};
    table->setDataSource(rows);
    table->setDelegate(rows);
    window->addSubview(table);
    Tester t(window);
    EXPECT_TRUE(t.isShowing("POWER"));
    EXPECT_TRUE(t.isShowing("DISPLAY"));
    t.tap("Battery 1");
    EXPECT_EQ(rows->selected, Log{"select Battery 1"});
    EXPECT_EQ(table->indexPathForSelectedRow(), (IndexPath{0, 1}));
    EXPECT_TRUE(table->cellForRowAtIndexPath({0, 1})->isSelected());
    t.tap("Screen 0");
    EXPECT_EQ(rows->selected, (Log{"select Battery 1", "deselect", "select Screen 0"}));
    EXPECT_FALSE(table->cellForRowAtIndexPath({0, 1})->isSelected());

    // The delegate may send the selection elsewhere.
    rows->redirect = IndexPath{0, 0};
    rows->selected.clear();
    t.tap("Screen 1");
    EXPECT_EQ(rows->selected, (Log{"deselect", "select Battery 0"}));

    // A drag over a row selects nothing.
    rows->selected.clear();
    t.drag({200, 200}, {200, 260});
    t.settle();
    EXPECT_TRUE(rows->selected.empty());

    // Selection by the program does not tell the delegate.
    table->selectRowAtIndexPath_animated_scrollPosition({1, 1}, false,
                                                        TableViewScrollPosition::None);
    EXPECT_TRUE(rows->selected.empty());
    // redirect still names (0, 0), yet (1, 1) ends up selected: a selection made by the program
    // does not pass through the will-select callback either.
    EXPECT_EQ(table->indexPathsForSelectedRows(), (std::vector<IndexPath>{{1, 1}}));
    table->deselectRowAtIndexPath_animated({1, 1}, false);
    EXPECT_FALSE(table->indexPathForSelectedRow());
}

TEST_F(ScrollTableTest, CellStylesAndAccessories) {
    auto table = std::make_shared<TableView>(Rect{0, 100, 390, 440});
    auto rows = std::make_shared<Rows>();
    rows->sections = {numbered(3)};
    table->setDataSource(rows);
    table->setDelegate(rows);
    window->addSubview(table);
    Tester t(window);
    auto cell = table->cellForRowAtIndexPath({0, 1});
    ASSERT_NE(cell, nullptr);
    cell->setAccessoryType(TableViewCellAccessoryType::DetailButton);
    t.settle();
    // Value1: the detail sits on the right of the same line.
    Rect text = cell->textLabel()->convertRect(cell->textLabel()->bounds(), nullptr);
    Rect detail = cell->detailTextLabel()->convertRect(cell->detailTextLabel()->bounds(), nullptr);
    EXPECT_EQ(text.minY(), detail.minY());
    EXPECT_GT(detail.minX(), text.maxX());
    t.tap("More Info");
    // The exact match also shows that a tap on the accessory does not select its row.
    EXPECT_EQ(rows->selected, Log{"accessory 1"});

    auto subtitle = std::make_shared<TableViewCell>(TableViewCellStyle::Subtitle, "sub");
    subtitle->textLabel()->setText("Title");
    subtitle->detailTextLabel()->setText("Subtitle");
    subtitle->setFrame({0, 0, 390, 60});
    // This cell is in no table or window, so layout is run by hand before its frames are read, and
    // again once the accessory has changed.
    subtitle->layoutIfNeeded();
    EXPECT_LT(subtitle->textLabel()->frame().maxY(), subtitle->detailTextLabel()->frame().maxY());
    auto custom = std::make_shared<Label>(Rect{0, 0, 50, 20});
    subtitle->setAccessoryView(custom);
    subtitle->layoutIfNeeded();
    EXPECT_EQ(custom->frame().maxX(), 390 - 15);
    EXPECT_LT(subtitle->contentView()->frame().width(), 390 - 50);
}

TEST_F(ScrollTableTest, RowHeightsHeadersAndTheTableHeaderView) {
    // Gives a height for one row and one header and leaves the rest to the table. Section 1 has no
    // title in this test, so its header is there through its height of 50 alone.
    struct Heights : Rows {
        double tableView_heightForRowAtIndexPath(TableView&, const IndexPath& ip) override {
            return ip.section == 0 && ip.row == 1 ? 80 : -1;  // -1: the table's own height
        }
        double tableView_heightForHeaderInSection(TableView&, long s) override {
            return s == 1 ? 50 : -1;
        }
    };
    auto table = std::make_shared<TableView>(Rect{0, 100, 390, 600});
    auto rows = std::make_shared<Heights>();
    rows->sections = {numbered(3), numbered(2, "Second ")};
    rows->headers = {"FIRST"};
    table->setRowHeight(50);
    auto header = std::make_shared<View>(Rect{0, 0, 390, 30});
    table->setTableHeaderView(header);
    table->setDataSource(rows);
    table->setDelegate(rows);
    window->addSubview(table);
    table->layoutIfNeeded();
    // Table header 30, header of section 0 (a title: the section header height) 28, rows 50, 80,
    // 50, then section 1's header 50 and its rows.
    EXPECT_EQ(table->rectForRowAtIndexPath({0, 0}), (Rect{0, 58, 390, 50}));
    EXPECT_EQ(table->rectForRowAtIndexPath({0, 1}), (Rect{0, 108, 390, 80}));
    // A section's rect takes in its header: this one starts at 58 + 50 + 80 + 50 = 238 and is 50 +
    // 2 * 50 = 150 high, which puts the end of the content at 388.
    EXPECT_EQ(table->rectForSection(1), (Rect{0, 238, 390, 150}));
    EXPECT_EQ(table->rectForRowAtIndexPath({1, 0}), (Rect{0, 288, 390, 50}));
    EXPECT_EQ(table->contentSize().height, 388);
    // 150 falls in row 1, which spans 108 to 188, while 240 falls between 238 and 288, where no
    // row lies.
    EXPECT_EQ(table->indexPathForRowAtPoint({10, 150}), (IndexPath{0, 1}));
    EXPECT_FALSE(table->indexPathForRowAtPoint({10, 240}));  // a header
    EXPECT_EQ(header->frame(), (Rect{0, 0, 390, 30}));
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 1})->frame().height(), 80);
}
