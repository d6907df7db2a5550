/*
 * Declares a scrolling list, its cells and the two interfaces through which the list talks to its
 * owner. TableView asks a TableViewDataSource for counts, titles and cells, and a
 * TableViewDelegate for heights, header and footer views and selection decisions; both are held
 * weakly, so their owner must keep them alive. Section caches geometry, visible_ ties positions to
 * live cells, and pool_ keeps spare cells by identifier. Row and section edits gather in Pending,
 * where old and new positions stay in separate sets. Most state is keyed by position, so an edit
 * that shifts rows has to shift the keys too.
 */
#pragma once
// A scrolling list of sections of rows. The data source gives counts and cells; cells are reused
// by identifier as they scroll out and in; the delegate gives heights and headers and hears of
// selections. Row and section updates keep the cells of unchanged rows; an update that does not
// match the data source's new counts falls back to a full reload (logged).
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/ScrollView.h"

namespace ui {

class TableView;

// A row's position, compared field by field in declaration order: section 0 row 9 sorts before
// section 1 row 0. The maps and sets in TableView depend on that order, so section has to stay the
// first field.
struct IndexPath {
    // Signed, so a negative index can be represented and must be refused before it is used to
    // index a vector.
    long section = 0;
    long row = 0;
    // Takes the row first, while the braces fill the section first. make(3, 1) gives section 1,
    // row 3, whereas IndexPath{3, 1} gives section 3, row 1.
    static IndexPath make(long row, long section) { return {section, row}; }
    friend bool operator==(const IndexPath&, const IndexPath&) = default;
    // Supplies the less-than that std::map and std::set need for IndexPath keys.
    friend auto operator<=>(const IndexPath&, const IndexPath&) = default;
};

enum class TableViewStyle { Plain, Grouped };
enum class TableViewCellStyle { Default, Value1, Value2, Subtitle };
enum class TableViewCellAccessoryType {
    None,
    DisclosureIndicator,
    DetailDisclosureButton,
    Checkmark,
    DetailButton
};
enum class TableViewCellSelectionStyle { None, Blue, Gray, Default };
enum class TableViewCellSeparatorStyle { None, SingleLine };
enum class TableViewCellEditingStyle { None, Delete, Insert };
enum class TableViewScrollPosition { None, Top, Middle, Bottom };
enum class TableViewRowAnimation { Fade, Right, Left, Top, Bottom, None, Middle, Automatic };

// One row's view. The style and reuse identifier are given at construction and have no public
// setter, so a spare cell can be filed under its identifier without the key going out of date.
class TableViewCell : public View {
  public:
    explicit TableViewCell(TableViewCellStyle style = TableViewCellStyle::Default,
                           std::string reuseIdentifier = {});

    TableViewCellStyle style() const { return style_; }
    const std::string& reuseIdentifier() const { return reuseIdentifier_; }
    const std::shared_ptr<View>& contentView() const { return contentView_; }
    // This and the neighbouring accessors return a reference to the cell's own pointer. Copy the
    // shared_ptr to keep the subview beyond the cell's life.
    const std::shared_ptr<Label>& textLabel() const { return textLabel_; }
    // Null for the default style.
    const std::shared_ptr<Label>& detailTextLabel() const { return detailTextLabel_; }
    const std::shared_ptr<ImageView>& imageView() const { return imageView_; }

    TableViewCellAccessoryType accessoryType() const { return accessoryType_; }
    void setAccessoryType(TableViewCellAccessoryType t);
    // Replaces the accessory type's drawing when set.
    const std::shared_ptr<View>& accessoryView() const { return accessoryView_; }
    void setAccessoryView(std::shared_ptr<View> v);
    TableViewCellSelectionStyle selectionStyle() const { return selectionStyle_; }
    void setSelectionStyle(TableViewCellSelectionStyle s) { selectionStyle_ = s; }
    bool isSelected() const { return selected_; }
    // An override should repeat the false default. Default arguments are picked by the static type
    // of the call, so a different default would apply only to calls made through the subclass.
    virtual void setSelected(bool selected, bool animated = false);
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted, bool animated = false);
    EdgeInsets separatorInset() const { return separatorInset_; }
    void setSeparatorInset(const EdgeInsets& e) { separatorInset_ = e; }

    // Called before the cell is handed out again by dequeue.
    virtual void prepareForReuse();

    void layoutSubviews() override;
    void draw(gfx::Context& context) override;

  private:
    // Gives the table access to private members such as drawsSeparator_ and separatorColor_, for
    // which the cell offers no public setter.
    friend class TableView;

    TableViewCellStyle style_;
    std::string reuseIdentifier_;
    std::shared_ptr<View> contentView_;
    std::shared_ptr<Label> textLabel_, detailTextLabel_;
    std::shared_ptr<ImageView> imageView_;
    TableViewCellAccessoryType accessoryType_ = TableViewCellAccessoryType::None;
    std::shared_ptr<View> accessoryView_;
    std::shared_ptr<Button> detailButton_;
    TableViewCellSelectionStyle selectionStyle_ = TableViewCellSelectionStyle::Default;
    bool selected_ = false, highlighted_ = false;
    EdgeInsets separatorInset_{0, 15, 0, 0};
    bool drawsSeparator_ = true;
    // The same default as the table's own separatorColor_, so an unstyled cell matches a table
    // left at its defaults. Change the two together.
    Color separatorColor_ = Color::white(0.78);
};

// Supplies the content. Only the row count and the cell are pure virtual; the rest default to one
// section, no titles and no editing. The table is passed to each call, so one object can serve
// several tables.
class TableViewDataSource {
  public:
    virtual ~TableViewDataSource() = default;
    virtual long numberOfSectionsInTableView(TableView&) { return 1; }
    virtual long tableView_numberOfRowsInSection(TableView&, long section) = 0;
    virtual std::shared_ptr<TableViewCell> tableView_cellForRowAtIndexPath(TableView&,
                                                                           const IndexPath&) = 0;
    // An absent title is nullopt, which the table can tell apart from a title that is an empty
    // string.
    virtual std::optional<std::string> tableView_titleForHeaderInSection(TableView&, long) {
        return std::nullopt;
    }
    virtual std::optional<std::string> tableView_titleForFooterInSection(TableView&, long) {
        return std::nullopt;
    }
    virtual bool tableView_canEditRowAtIndexPath(TableView&, const IndexPath&) { return false; }
    // Does nothing by default, in step with tableView_canEditRowAtIndexPath returning false. A
    // data source that allows editing overrides both and changes its own data here.
    virtual void tableView_commitEditingStyle_forRowAtIndexPath(TableView&,
                                                                TableViewCellEditingStyle,
                                                                const IndexPath&) {}
};

// Extends ScrollViewDelegate, so a single object can follow both scrolling and rows. Each method
// declared here has a default, and an implementer overrides only what it needs.
class TableViewDelegate : public ScrollViewDelegate {
  public:
    // Heights below 0 mean "the table's own".
    virtual double tableView_heightForRowAtIndexPath(TableView&, const IndexPath&) { return -1; }
    // Since only negative values fall back to the table's height, 0 is a real answer that gives
    // the header no height, while -1 asks for sectionHeaderHeight.
    virtual double tableView_heightForHeaderInSection(TableView&, long) { return -1; }
    virtual double tableView_heightForFooterInSection(TableView&, long) { return -1; }
    virtual std::shared_ptr<View> tableView_viewForHeaderInSection(TableView&, long) {
        return nullptr;
    }
    virtual std::shared_ptr<View> tableView_viewForFooterInSection(TableView&, long) {
        return nullptr;
    }
    virtual void tableView_willDisplayCell_forRowAtIndexPath(TableView&, TableViewCell&,
                                                             const IndexPath&) {}
    virtual void tableView_didEndDisplayingCell_forRowAtIndexPath(TableView&, TableViewCell&,
                                                                  const IndexPath&) {}
    virtual bool tableView_shouldHighlightRowAtIndexPath(TableView&, const IndexPath&) {
        return true;
    }
    // The row to select instead, or none to select nothing.
    virtual std::optional<IndexPath> tableView_willSelectRowAtIndexPath(TableView&,
                                                                        const IndexPath& ip) {
        return ip;
    }
    virtual void tableView_didSelectRowAtIndexPath(TableView&, const IndexPath&) {}
    virtual void tableView_didDeselectRowAtIndexPath(TableView&, const IndexPath&) {}
    virtual void tableView_accessoryButtonTappedForRowWithIndexPath(TableView&, const IndexPath&) {}
};

class TableView : public ScrollView {
  public:
    using CellFactory = std::function<std::shared_ptr<TableViewCell>(const std::string& id)>;

    explicit TableView(const Rect& frame = {}, TableViewStyle style = TableViewStyle::Plain);
    ~TableView() override;

    TableViewStyle style() const { return style_; }
    // Taking a weak_ptr leaves ownership with the caller. If nothing else holds the data source,
    // it is destroyed and dataSource() returns null from then on.
    void setDataSource(std::weak_ptr<TableViewDataSource> d);
    std::shared_ptr<TableViewDataSource> dataSource() const { return dataSource_.lock(); }
    void setDelegate(std::weak_ptr<TableViewDelegate> d);
    // The result is a strong reference, or null once the delegate is gone. Hold it for the length
    // of a callback so that the delegate cannot be destroyed halfway through.
    std::shared_ptr<TableViewDelegate> delegate() const { return tableDelegate_.lock(); }

    double rowHeight() const { return rowHeight_; }
    void setRowHeight(double h);
    double sectionHeaderHeight() const { return headerHeight_; }
    void setSectionHeaderHeight(double h);
    double sectionFooterHeight() const { return footerHeight_; }
    void setSectionFooterHeight(double h);
    const std::shared_ptr<View>& tableHeaderView() const { return tableHeader_; }
    void setTableHeaderView(std::shared_ptr<View> v);
    const std::shared_ptr<View>& tableFooterView() const { return tableFooter_; }
    void setTableFooterView(std::shared_ptr<View> v);
    TableViewCellSeparatorStyle separatorStyle() const { return separatorStyle_; }
    void setSeparatorStyle(TableViewCellSeparatorStyle s);
    Color separatorColor() const { return separatorColor_; }
    void setSeparatorColor(const Color& c);
    bool allowsSelection() const { return allowsSelection_; }
    // Stores the flag and nothing else, so turning selection off leaves the rows already in
    // selected_ as they are.
    void setAllowsSelection(bool a) { allowsSelection_ = a; }
    bool allowsMultipleSelection() const { return allowsMultiple_; }
    // Turning this off does not trim selected_, which may still hold several rows afterwards.
    void setAllowsMultipleSelection(bool a) { allowsMultiple_ = a; }

    // ---- cells ----
    void registerCellFactory(const std::string& identifier, CellFactory factory);
    // Cell must derive from TableViewCell and have a constructor taking a style and an identifier.
    // The style passed is always Default; a cell that needs another one has to be registered
    // through registerCellFactory.
    template <typename Cell>
    void registerClass(const std::string& identifier) {
        // The identifier arrives as an argument when a cell is made, so the lambda captures
        // nothing and cannot outlive a reference to the parameter above.
        registerCellFactory(identifier, [](const std::string& id) {
            return std::make_shared<Cell>(TableViewCellStyle::Default, id);
        });
    }
    // A cell waiting for reuse, else a new one from the registered factory, else null.
    std::shared_ptr<TableViewCell> dequeueReusableCellWithIdentifier(const std::string& identifier);
    // Never null: without a registered factory, a default cell (logged).
    std::shared_ptr<TableViewCell> dequeueReusableCellWithIdentifier_forIndexPath(
        const std::string& identifier, const IndexPath& indexPath);

    // ---- data ----
    void reloadData();
    long numberOfSections();
    long numberOfRowsInSection(long section);
    // Calls must be balanced with endUpdates. Edits made between the two form one batch, whose
    // positions are read together and not one call after another.
    void beginUpdates();
    void endUpdates();
    // Deletions and reloads name old positions; insertions name new ones.
    void insertRowsAtIndexPaths(const std::vector<IndexPath>& paths, TableViewRowAnimation a);
    // In one batch on rows A B C, deleting row 0 and inserting row 2 removes A and puts the new
    // row after C, giving B C new. The data source must then report 3 - 1 + 1 = 3 rows.
    void deleteRowsAtIndexPaths(const std::vector<IndexPath>& paths, TableViewRowAnimation a);
    void reloadRowsAtIndexPaths(const std::vector<IndexPath>& paths, TableViewRowAnimation a);
    void insertSections(const std::set<long>& sections, TableViewRowAnimation a);
    void deleteSections(const std::set<long>& sections, TableViewRowAnimation a);
    void reloadSections(const std::set<long>& sections, TableViewRowAnimation a);

    // ---- geometry and visible cells ----
    Rect rectForRowAtIndexPath(const IndexPath& ip);
    Rect rectForSection(long section);
    std::optional<IndexPath> indexPathForRowAtPoint(Point p);
    std::optional<IndexPath> indexPathForCell(const TableViewCell& cell) const;
    // The cell of a visible row (null otherwise).
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(const IndexPath& ip);
    std::vector<std::shared_ptr<TableViewCell>> visibleCells();
    std::vector<IndexPath> indexPathsForVisibleRows();
    void scrollToRowAtIndexPath_atScrollPosition_animated(const IndexPath& ip,
                                                          TableViewScrollPosition position,
                                                          bool animated);

    // ---- selection (these calls do not tell the delegate) ----
    std::optional<IndexPath> indexPathForSelectedRow() const;
    std::vector<IndexPath> indexPathsForSelectedRows() const;
    void selectRowAtIndexPath_animated_scrollPosition(const IndexPath& ip, bool animated,
                                                      TableViewScrollPosition position);
    void deselectRowAtIndexPath_animated(const IndexPath& ip, bool animated);

    // Internal: a cell's detail button.
    void accessoryButtonTapped(const TableViewCell& cell);

    void layoutSubviews() override;
    void touchesBegan(const Touches& touches, const Event& event) override;
    void touchesMoved(const Touches& touches, const Event& event) override;
    void touchesEnded(const Touches& touches, const Event& event) override;
    void touchesCancelled(const Touches& touches, const Event& event) override;

  private:
    // Cached geometry and titles of one section. rowTops and rowHeights run in parallel, with
    // entry i of both describing row i, so they must grow and shrink together.
    struct Section {
        double top = 0, headerHeight = 0, footerHeight = 0;
        std::optional<std::string> headerTitle, footerTitle;
        std::vector<double> rowTops, rowHeights;
        double bottom = 0;
    };
    // Edits waiting to be applied. Deleted and inserted positions need separate sets because they
    // count differently: row 2 in deletedRows and row 2 in insertedRows are different rows.
    struct Pending {
        // Sets drop duplicates, so a path named twice in the vectors passed in counts once, and
        // iteration runs in ascending order.
        std::set<IndexPath> insertedRows, deletedRows, reloadedRows;
        std::set<long> insertedSections, deletedSections, reloadedSections;
    };
    void ensureData();
    void buildLayout();
    double contentTop() const;
    void recycle(const IndexPath& ip, const std::shared_ptr<TableViewCell>& cell);
    std::shared_ptr<View> makeHeaderFooter(long section, bool header);
    void applyUpdates();
    void selectFromUser(const IndexPath& ip);
    bool validIndexPath(const IndexPath& ip) const;
    void styleCell(TableViewCell& cell);

    TableViewStyle style_;
    // Weak, because the data source or delegate often owns the table; a strong pointer back would
    // form a cycle that keeps both alive.
    std::weak_ptr<TableViewDataSource> dataSource_;
    std::weak_ptr<TableViewDelegate> tableDelegate_;
    // Fallbacks for a row, header or footer whose height from the delegate is below 0.
    double rowHeight_ = 44, headerHeight_ = 28, footerHeight_ = 28;
    std::shared_ptr<View> tableHeader_, tableFooter_;
    TableViewCellSeparatorStyle separatorStyle_ = TableViewCellSeparatorStyle::SingleLine;
    Color separatorColor_ = Color::white(0.78);
    bool allowsSelection_ = true, allowsMultiple_ = false;

    bool dataLoaded_ = false;
    std::vector<Section> sections_;
    // Ordered by position, so iteration goes from the top row down. The keys are positions and not
    // identities: inserting a row at the top of section 0 means the cell under row 3 has to move
    // to row 4.
    std::map<IndexPath, std::shared_ptr<TableViewCell>> visible_;
    // Keyed by section number, so inserting or deleting a section shifts the keys after it.
    std::map<long, std::shared_ptr<View>> headers_, footers_;
    // Spare cells, one list per reuse identifier. A cell must not be here and in visible_ at once,
    // or the same view could be handed out for a second row.
    std::map<std::string, std::vector<std::shared_ptr<TableViewCell>>> pool_;
    std::map<std::string, CellFactory> factories_;
    // Holds positions instead of cells, so a selection outlives the cell that showed it when that
    // cell scrolls out and is reused.
    std::set<IndexPath> selected_;
    // A counter and not a flag, so that update blocks can nest and an inner endUpdates can be told
    // from the outermost one.
    int updateDepth_ = 0;
    Pending pending_;
    std::optional<IndexPath> pressed_;
};

}  // namespace ui
