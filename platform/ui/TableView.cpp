/*
 * Shows a scrolling list of rows in sections and keeps cells just for rows that meet the visible
 * bounds. buildLayout asks the data source and delegate for counts, titles and heights and stores
 * y positions in sections_; layoutSubviews turns these into headers, footers and cells, and puts
 * cells that left the screen into a pool the data source can dequeue from. visible_ and selected_
 * are keyed by index path, so batched updates rename their keys to follow the new data. The data
 * source must already hold the new rows when the outermost endUpdates runs. A touch highlights a
 * row and, on release, selects it through the delegate.
 */
#include "ui/TableView.h"

#include <algorithm>

#include "gfx/Context.h"
#include "os/SystemLog.h"

namespace ui {

namespace {
constexpr double kMargin = 15;

// Formats an index path for log messages: section 1, row 4 reads [1, 4].
std::string text(const IndexPath& ip) {
    return "[" + std::to_string(ip.section) + ", " + std::to_string(ip.row) + "]";
}

// Title view for a section whose header or footer the delegate does not supply.
class HeaderFooterView : public View {
  public:
    HeaderFooterView(const std::string& title, bool grouped) {
        // In a grouped table the view gets no background colour of its own; in a plain one it is a
        // light grey band.
        setBackgroundColor(grouped ? std::optional<Color>{} : Color::white(0.97));
        label_ = std::make_shared<Label>();
        label_->setText(title);
        label_->setFont(Font::systemFont(13, gfx::FontWeight::Semibold));
        label_->setTextColor(Color::white(0.43));
        addSubview(label_);
    }
    void layoutSubviews() override {
        Rect b = bounds();
        label_->setFrame({kMargin, b.y(), std::max(0.0, b.width() - 2 * kMargin), b.height()});
    }

  private:
    std::shared_ptr<Label> label_;
};
}  // namespace

// ---- TableViewCell ------------------------------------------------------------------------------

TableViewCell::TableViewCell(TableViewCellStyle style, std::string reuseIdentifier)
    : View(Rect{0, 0, 320, 44}), style_(style), reuseIdentifier_(std::move(reuseIdentifier)) {
    setBackgroundColor(Color::white());
    // The content view holds the image and labels, while accessories are added to the cell itself.
    // Narrowing the content view is therefore enough to keep text clear of the accessory.
    contentView_ = std::make_shared<View>(bounds());
    addSubview(contentView_);
    imageView_ = std::make_shared<ImageView>();
    contentView_->addSubview(imageView_);
    textLabel_ = std::make_shared<Label>();
    contentView_->addSubview(textLabel_);
    // A Default cell has no detail label, so detailTextLabel_ stays null and layoutSubviews must
    // not touch it in that style.
    if (style != TableViewCellStyle::Default) {
        detailTextLabel_ = std::make_shared<Label>();
        switch (style) {
            case TableViewCellStyle::Value1:
                detailTextLabel_->setTextColor(Color::white(0.56));
                detailTextLabel_->setTextAlignment(TextAlignment::Right);
                break;
            case TableViewCellStyle::Value2:
                textLabel_->setFont(Font::boldSystemFont(12));
                textLabel_->setTextColor(Color::systemBlue());
                textLabel_->setTextAlignment(TextAlignment::Right);
                detailTextLabel_->setFont(Font::systemFont(15));
                break;
            case TableViewCellStyle::Subtitle:
                detailTextLabel_->setFont(Font::systemFont(12));
                break;
            default:
                break;
        }
        contentView_->addSubview(detailTextLabel_);
    }
}

// Makes the detail button the first time a type needs it and afterwards just hides or shows it, so
// switching types back and forth adds one button and one action. The chevron and checkmark are not
// views; draw paints them.
void TableViewCell::setAccessoryType(TableViewCellAccessoryType t) {
    accessoryType_ = t;
    bool button = t == TableViewCellAccessoryType::DetailButton ||
                  t == TableViewCellAccessoryType::DetailDisclosureButton;
    if (button && !detailButton_) {
        detailButton_ = std::make_shared<Button>(Button::Type::System);
        detailButton_->setTitle("i");
        detailButton_->setAccessibilityLabel("More Info");
        // Half of the 22-point side set in layoutSubviews, which turns the border into a circle.
        detailButton_->layer().setCornerRadius(11);
        detailButton_->layer().setBorderWidth(1);
        detailButton_->layer().setBorderColor(tintColor());
        detailButton_->titleLabel()->setFont(Font::boldSystemFont(14));
        // The button belongs to this cell and goes with it.
        detailButton_->addAction(
            [this](Control&, const Event*) {
                // The table is found through the superview, so a tap does nothing while the cell
                // is not a direct subview of a table.
                if (auto* table = dynamic_cast<TableView*>(superview()))
                    table->accessoryButtonTapped(*this);
            },
            ControlEvent::TouchUpInside);
        addSubview(detailButton_);
    }
    if (detailButton_) detailButton_->setHidden(!button || accessoryView_);
    setNeedsLayout();
}

// Swaps the custom accessory, which takes precedence over the accessory type; null removes it. The
// old view has to leave the cell before the pointer is overwritten, or it would stay on screen
// with nothing here to remove it.
void TableViewCell::setAccessoryView(std::shared_ptr<View> v) {
    if (accessoryView_) accessoryView_->removeFromSuperview();
    accessoryView_ = std::move(v);
    if (accessoryView_) addSubview(accessoryView_);
    if (detailButton_) detailButton_->setHidden(accessoryView_ != nullptr);
    setNeedsLayout();
}

// Changes the cell's look alone. The table's record is selected_, from which layoutSubviews sets
// this flag when a row comes on screen.
void TableViewCell::setSelected(bool selected, bool) {
    selected_ = selected;
}

void TableViewCell::setHighlighted(bool highlighted, bool) {
    highlighted_ = highlighted;
}

// Runs when a cell leaves the pool, not when it enters it. Text, image and accessory keep the
// values of the old row, so the data source has to set them again for the new one.
void TableViewCell::prepareForReuse() {
    setSelected(false);
    setHighlighted(false);
}

// Works inwards from the right edge: the accessory reserves its width, the content view gets the
// rest, and the image and labels share that.
void TableViewCell::layoutSubviews() {
    Rect b = bounds();
    double accessoryW = 0;
    if (accessoryView_) {
        // The accessory keeps its own size and is just moved. One 50 points wide reserves 50 + 15
        // + 8 = 73 points and starts 65 points from the right edge.
        Rect f = accessoryView_->frame();
        accessoryW = f.width() + kMargin + 8;
        accessoryView_->setFrame(
            {b.maxX() - kMargin - f.width(), b.midY() - f.height() / 2, f.width(), f.height()});
    } else if (accessoryType_ == TableViewCellAccessoryType::DetailDisclosureButton) {
        // The button spans 60 to 38 points from the right edge, with the chevron to its right, so
        // 68 leaves 8 points before the content.
        accessoryW = 68;
    } else if (accessoryType_ != TableViewCellAccessoryType::None) {
        // Wide enough for the detail button, which reaches 15 + 22 = 37 points in from the edge;
        // the chevron and checkmark need less.
        accessoryW = 38;
    }
    if (detailButton_ && !detailButton_->isHidden()) {
        double right = accessoryType_ == TableViewCellAccessoryType::DetailDisclosureButton
                           ? b.maxX() - 38
                           : b.maxX() - kMargin;
        detailButton_->setFrame({right - 22, b.midY() - 11, 22, 22});
    }
    contentView_->setFrame({b.x(), b.y(), std::max(0.0, b.width() - accessoryW), b.height()});
    Rect c = contentView_->bounds();
    double x = kMargin;
    if (imageView_->image()) {
        // Shrinks a tall image to the row height in proportion and does not enlarge a small one. A
        // 60 by 80 image in a 40-point row becomes 30 by 40, and the text starts at 15 + 30 + 15 =
        // 60. The test for zero height avoids a division by zero.
        Size s = imageView_->image().size();
        double h = std::min(s.height, c.height());
        double w = s.height > 0 ? s.width * h / s.height : s.width;
        imageView_->setFrame({kMargin, c.midY() - h / 2, w, h});
        x = kMargin + w + kMargin;
    } else {
        imageView_->setFrame({});
    }
    double w = std::max(0.0, c.width() - x - kMargin);
    switch (style_) {
        case TableViewCellStyle::Default:
            textLabel_->setFrame({x, c.y(), w, c.height()});
            break;
        case TableViewCellStyle::Value1: {
            // The title takes the width it needs and the detail gets the remainder after an
            // 8-point gap: with w = 290 and a title of 100, the detail gets 182. A title that
            // fills w leaves it nothing.
            double tw = std::min(w, textLabel_->sizeThatFits({w, c.height()}).width);
            textLabel_->setFrame({x, c.y(), tw, c.height()});
            detailTextLabel_->setFrame({x + tw + 8, c.y(), std::max(0.0, w - tw - 8), c.height()});
            break;
        }
        case TableViewCellStyle::Value2: {
            // The columns meet at a quarter of the content width, so they line up from row to row
            // whatever the text. At 320 points the title runs from 15 to 80 and the detail from 86
            // to 305.
            double left = c.width() * 0.25;
            textLabel_->setFrame({kMargin, c.y(), left - kMargin, c.height()});
            detailTextLabel_->setFrame(
                {left + 6, c.y(), std::max(0.0, c.width() - left - 6 - kMargin), c.height()});
            break;
        }
        case TableViewCellStyle::Subtitle: {
            double th = textLabel_->font().lineHeight();
            // Without a subtitle the title alone stands in the middle of the row.
            double dh =
                detailTextLabel_->text().empty() ? -2 : detailTextLabel_->font().lineHeight();
            // Centres the block of title, 2-point gap and subtitle. Heights of 20 and 14 give a
            // block of 36, starting 18 above the middle; with no subtitle the -2 cancels the gap
            // and the title starts 10 above it.
            double top = c.midY() - (th + dh + 2) / 2;
            textLabel_->setFrame({x, top, w, th});
            detailTextLabel_->setFrame({x, top + th + 2, w, dh});
            break;
        }
    }
}

void TableViewCell::draw(gfx::Context& ctx) {
    Rect b = bounds();
    // A pressed row and a selected one look the same. Style None suppresses the fill, though both
    // flags are still kept.
    if ((selected_ || highlighted_) && selectionStyle_ != TableViewCellSelectionStyle::None) {
        ctx.setFillColor(Color::white(0.85));
        ctx.fillRect(b);
    }
    if (drawsSeparator_) {
        ctx.setFillColor(separatorColor_);
        // The line lies inside the row, in its last half point, so row heights need no allowance
        // for it.
        ctx.fillRect({b.x() + separatorInset_.left, b.maxY() - 0.5,
                      std::max(0.0, b.width() - separatorInset_.left - separatorInset_.right),
                      0.5});
    }
    // A custom accessory replaces the chevron or checkmark but not the fill and separator, so this
    // return has to follow them.
    if (accessoryView_) return;
    bool chevron = accessoryType_ == TableViewCellAccessoryType::DisclosureIndicator ||
                   accessoryType_ == TableViewCellAccessoryType::DetailDisclosureButton;
    if (chevron) {
        double x = b.maxX() - kMargin - 8, y = b.midY();
        gfx::Path p;
        p.moveTo({x, y - 6.5});
        p.lineTo({x + 6.5, y});
        p.lineTo({x, y + 6.5});
        ctx.setStrokeColor(Color::white(0.78));
        ctx.setLineWidth(2.5);
        ctx.stroke(p);
    } else if (accessoryType_ == TableViewCellAccessoryType::Checkmark) {
        double x = b.maxX() - kMargin - 14, y = b.midY();
        gfx::Path p;
        p.moveTo({x, y});
        p.lineTo({x + 5, y + 5});
        p.lineTo({x + 14, y - 6});
        ctx.setStrokeColor(tintColor());
        ctx.setLineWidth(2.5);
        ctx.stroke(p);
    }
}

// ---- TableView ----------------------------------------------------------------------------------

TableView::TableView(const Rect& frame, TableViewStyle style) : ScrollView(frame), style_(style) {
    setBackgroundColor(style == TableViewStyle::Grouped ? Color::white(0.95) : Color::white());
    setAlwaysBounceVertical(true);
    // Used for sections that have a title and get no height from the delegate; buildLayout makes
    // that choice.
    if (style == TableViewStyle::Grouped) headerHeight_ = footerHeight_ = 35;
}

TableView::~TableView() = default;

void TableView::setDataSource(std::weak_ptr<TableViewDataSource> d) {
    dataSource_ = std::move(d);
    // The new source is not questioned here but at the next ensureData, from a layout pass or a
    // query.
    dataLoaded_ = false;
    setNeedsLayout();
}

void TableView::setDelegate(std::weak_ptr<TableViewDelegate> d) {
    // Kept twice, here for table calls and in ScrollView for scrolling calls. The copy must come
    // before the move below, which leaves d empty.
    tableDelegate_ = d;
    ScrollView::setDelegate(std::move(d));
    // Heights may come from the delegate, so positions already computed are stale. Before the
    // first load there is nothing to rebuild.
    if (dataLoaded_) buildLayout();
    setNeedsLayout();
}

// Applies to rows for which the delegate is absent or returns a negative height.
void TableView::setRowHeight(double h) {
    rowHeight_ = h;
    if (dataLoaded_) buildLayout();
    setNeedsLayout();
}

void TableView::setSectionHeaderHeight(double h) {
    headerHeight_ = h;
    if (dataLoaded_) buildLayout();
}

void TableView::setSectionFooterHeight(double h) {
    footerHeight_ = h;
    if (dataLoaded_) buildLayout();
}

// Give the view its height before passing it in: buildLayout starts the first section below that
// height, and a later change moves the rows only when the layout is built again.
void TableView::setTableHeaderView(std::shared_ptr<View> v) {
    if (tableHeader_) tableHeader_->removeFromSuperview();
    tableHeader_ = std::move(v);
    if (tableHeader_) addSubview(tableHeader_);
    if (dataLoaded_) buildLayout();
    setNeedsLayout();
}

void TableView::setTableFooterView(std::shared_ptr<View> v) {
    if (tableFooter_) tableFooter_->removeFromSuperview();
    tableFooter_ = std::move(v);
    if (tableFooter_) addSubview(tableFooter_);
    if (dataLoaded_) buildLayout();
    setNeedsLayout();
}

void TableView::setSeparatorStyle(TableViewCellSeparatorStyle s) {
    separatorStyle_ = s;
    // Restyles the cells on screen; others get the current settings when layoutSubviews brings
    // them in.
    for (auto& [ip, cell] : visible_) styleCell(*cell);
}

void TableView::setSeparatorColor(const Color& c) {
    separatorColor_ = c;
    for (auto& [ip, cell] : visible_) styleCell(*cell);
}

// Each cell draws its own separator from copies of the table's settings, so a change has to be
// pushed out through here.
void TableView::styleCell(TableViewCell& cell) {
    cell.drawsSeparator_ = separatorStyle_ == TableViewCellSeparatorStyle::SingleLine;
    cell.separatorColor_ = separatorColor_;
}

// ---- cells --------------------------------------------------------------------------------------

void TableView::registerCellFactory(const std::string& identifier, CellFactory factory) {
    // An empty factory cancels the registration. Storing it would make a later dequeue call an
    // empty std::function, which throws.
    if (factory)
        factories_[identifier] = std::move(factory);
    else
        factories_.erase(identifier);
}

// Tries the pool, then the registered factory. Null means the identifier has neither, and the
// caller has to make the cell.
std::shared_ptr<TableViewCell> TableView::dequeueReusableCellWithIdentifier(
    const std::string& identifier) {
    auto& pool = pool_[identifier];
    if (!pool.empty()) {
        auto cell = pool.back();
        // The cell must leave the pool before it is returned, or the next request would give the
        // same cell to a second row.
        pool.pop_back();
        cell->prepareForReuse();
        return cell;
    }
    if (auto it = factories_.find(identifier); it != factories_.end())
        return it->second(identifier);
    return nullptr;
}

// Does not return null: if nothing is registered, or the factory yields null, it logs that and
// makes a default cell with the same identifier. The index path has no influence on the result.
std::shared_ptr<TableViewCell> TableView::dequeueReusableCellWithIdentifier_forIndexPath(
    const std::string& identifier, const IndexPath&) {
    if (auto cell = dequeueReusableCellWithIdentifier(identifier)) return cell;
    os::SystemLog::shared().write("No cell registered for the identifier '" + identifier +
                                  "'; a default cell is used");
    return std::make_shared<TableViewCell>(TableViewCellStyle::Default, identifier);
}

// Takes a cell off screen, tells the delegate and pools the cell under its identifier; one without
// an identifier is not pooled. The entry in visible_ is left to the caller, who must drop it, or a
// pooled cell would still count as visible.
void TableView::recycle(const IndexPath& ip, const std::shared_ptr<TableViewCell>& cell) {
    cell->removeFromSuperview();
    cell->setHighlighted(false);
    if (auto d = delegate()) d->tableView_didEndDisplayingCell_forRowAtIndexPath(*this, *cell, ip);
    if (!cell->reuseIdentifier().empty()) pool_[cell->reuseIdentifier()].push_back(cell);
}

// ---- data and layout ----------------------------------------------------------------------------

double TableView::contentTop() const {
    return tableHeader_ ? tableHeader_->frame().height() : 0;
}

void TableView::ensureData() {
    if (dataLoaded_) return;
    // Set before building, because the data source may ask the table for counts or rects while it
    // is being questioned. Those calls come back to ensureData and would recurse without end if
    // the flag were still false.
    dataLoaded_ = true;
    buildLayout();
}

// Recomputes all positions by running y down from the table header, asking for the height of every
// row, visible or not. A section at 0 with a header of 28, three rows of 44 and no footer gets row
// tops 28, 72 and 116 and bottom 160. Cells are not touched; layoutSubviews moves them.
void TableView::buildLayout() {
    auto ds = dataSource();
    auto d = delegate();
    // A missing data source or a negative count gives an empty table. The loop can use ds
    // unchecked because n is above zero only when ds exists.
    long n = ds ? std::max(0L, ds->numberOfSectionsInTableView(*this)) : 0;
    sections_.assign(static_cast<size_t>(n), {});
    double y = contentTop();
    bool grouped = style_ == TableViewStyle::Grouped;
    for (long s = 0; s < n; ++s) {
        Section& sec = sections_[static_cast<size_t>(s)];
        sec.top = y;
        sec.headerTitle = ds->tableView_titleForHeaderInSection(*this, s);
        sec.footerTitle = ds->tableView_titleForFooterInSection(*this, s);
        double hh = d ? d->tableView_heightForHeaderInSection(*this, s) : -1;
        // A negative height asks for the default: headerHeight_ with a title, otherwise 18 in a
        // grouped table and 0 in a plain one. A zero height shows no view, so in a plain table a
        // delegate's header view for an untitled section needs a height from the delegate too.
        if (hh < 0) hh = sec.headerTitle ? headerHeight_ : (grouped ? 18 : 0);
        sec.headerHeight = hh;
        y += hh;
        long rows = std::max(0L, ds->tableView_numberOfRowsInSection(*this, s));
        for (long r = 0; r < rows; ++r) {
            double h = d ? d->tableView_heightForRowAtIndexPath(*this, {s, r}) : -1;
            if (h < 0) h = rowHeight_;
            sec.rowTops.push_back(y);
            sec.rowHeights.push_back(h);
            y += h;
        }
        double fh = d ? d->tableView_heightForFooterInSection(*this, s) : -1;
        if (fh < 0) fh = sec.footerTitle ? footerHeight_ : (grouped ? 18 : 0);
        sec.footerHeight = fh;
        y += fh;
        sec.bottom = y;
    }
    if (tableFooter_) y += tableFooter_->frame().height();
    setContentSize({bounds().width(), y});
}

// Starts over. Cells go back to the pool to be refilled, and the selection and queued changes are
// dropped because their index paths refer to the old data. updateDepth_ is untouched, so an open
// beginUpdates still needs its endUpdates.
void TableView::reloadData() {
    for (auto& [ip, cell] : visible_) recycle(ip, cell);
    visible_.clear();
    for (auto* m : {&headers_, &footers_}) {
        for (auto& [s, v] : *m) v->removeFromSuperview();
        m->clear();
    }
    selected_.clear();
    pending_ = {};
    // Set directly, since ensureData would return early for a table already loaded and keep the
    // old layout.
    dataLoaded_ = true;
    buildLayout();
    setNeedsLayout();
}

long TableView::numberOfSections() {
    ensureData();
    return static_cast<long>(sections_.size());
}

long TableView::numberOfRowsInSection(long section) {
    ensureData();
    if (section < 0 || section >= static_cast<long>(sections_.size())) return 0;
    return static_cast<long>(sections_[static_cast<size_t>(section)].rowHeights.size());
}

// Judges by the last layout built and does not load data, so callers that may run before the first
// load call ensureData first. Inside applyUpdates it still answers for the old rows, which the
// checks of deleted and reloaded rows rely on.
bool TableView::validIndexPath(const IndexPath& ip) const {
    if (ip.section < 0 || ip.section >= static_cast<long>(sections_.size()) || ip.row < 0)
        return false;
    return ip.row < static_cast<long>(sections_[static_cast<size_t>(ip.section)].rowHeights.size());
}

Rect TableView::rectForRowAtIndexPath(const IndexPath& ip) {
    ensureData();
    if (!validIndexPath(ip)) return {};
    const Section& s = sections_[static_cast<size_t>(ip.section)];
    return {0, s.rowTops[static_cast<size_t>(ip.row)], bounds().width(),
            s.rowHeights[static_cast<size_t>(ip.row)]};
}

Rect TableView::rectForSection(long section) {
    ensureData();
    if (section < 0 || section >= static_cast<long>(sections_.size())) return {};
    const Section& s = sections_[static_cast<size_t>(section)];
    return {0, s.top, bounds().width(), s.bottom - s.top};
}

// Takes a point in content coordinates and finds no row on headers, footers or outside the width.
// Row ranges exclude their lower edge: with rows at 0 to 44 and 44 to 88, y = 44 belongs to the
// second.
std::optional<IndexPath> TableView::indexPathForRowAtPoint(Point p) {
    ensureData();
    if (p.x < 0 || p.x >= bounds().width()) return std::nullopt;
    for (size_t s = 0; s < sections_.size(); ++s) {
        const Section& sec = sections_[s];
        if (p.y < sec.top || p.y >= sec.bottom) continue;
        for (size_t r = 0; r < sec.rowTops.size(); ++r)
            if (p.y >= sec.rowTops[r] && p.y < sec.rowTops[r] + sec.rowHeights[r])
                return IndexPath{static_cast<long>(s), static_cast<long>(r)};
    }
    return std::nullopt;
}

// Searches the visible rows by identity, so a cell that has been recycled has no index path.
std::optional<IndexPath> TableView::indexPathForCell(const TableViewCell& cell) const {
    for (auto& [ip, c] : visible_)
        if (c.get() == &cell) return ip;
    return std::nullopt;
}

std::shared_ptr<TableViewCell> TableView::cellForRowAtIndexPath(const IndexPath& ip) {
    // Brings visible_ up to date after a reload or other pending change. A row outside the visible
    // area still gives null.
    layoutIfNeeded();
    auto it = visible_.find(ip);
    return it == visible_.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<TableViewCell>> TableView::visibleCells() {
    layoutIfNeeded();
    std::vector<std::shared_ptr<TableViewCell>> out;
    for (auto& [ip, cell] : visible_) out.push_back(cell);
    return out;
}

std::vector<IndexPath> TableView::indexPathsForVisibleRows() {
    layoutIfNeeded();
    std::vector<IndexPath> out;
    for (auto& [ip, cell] : visible_) out.push_back(ip);
    return out;
}

// Prefers the delegate's view, then a view for the data source's title. With neither it returns
// null; the section's space stays blank and the next layout pass asks again.
std::shared_ptr<View> TableView::makeHeaderFooter(long section, bool header) {
    auto d = delegate();
    std::shared_ptr<View> v = d ? (header ? d->tableView_viewForHeaderInSection(*this, section)
                                          : d->tableView_viewForFooterInSection(*this, section))
                                : nullptr;
    if (v) return v;
    const Section& s = sections_[static_cast<size_t>(section)];
    const auto& title = header ? s.headerTitle : s.footerTitle;
    if (!title) return nullptr;
    return std::make_shared<HeaderFooterView>(*title, style_ == TableViewStyle::Grouped);
}

// Makes the subviews match the visible part of the content. Old cells are recycled before new ones
// are requested, so a row scrolling out can supply the cell for one scrolling in during the same
// pass.
void TableView::layoutSubviews() {
    ScrollView::layoutSubviews();
    ensureData();
    Rect b = bounds();
    setContentSize({b.width(), contentSize().height});
    if (tableHeader_) tableHeader_->setFrame({0, 0, b.width(), tableHeader_->frame().height()});
    if (tableFooter_) {
        double h = tableFooter_->frame().height();
        // buildLayout added the footer's height last, so its top is counted back from the end:
        // content of 500 with a footer of 40 puts it at 460.
        tableFooter_->setFrame({0, contentSize().height - h, b.width(), h});
    }
    // Rows that left the visible area give their cells back for reuse.
    auto d = delegate();
    auto ds = dataSource();
    for (auto it = visible_.begin(); it != visible_.end();) {
        // A key whose row no longer exists gets an empty rect and is recycled like one that
        // scrolled away.
        Rect r = validIndexPath(it->first) ? rectForRowAtIndexPath(it->first) : Rect{};
        if (r.isEmpty() || !r.intersects(b)) {
            recycle(it->first, it->second);
            it = visible_.erase(it);
        } else {
            ++it;
        }
    }
    for (size_t s = 0; s < sections_.size(); ++s) {
        const Section& sec = sections_[s];
        long section = static_cast<long>(s);
        // Serves headers and footers alike: makes the view when its area comes into sight, moves
        // it while it stays, and drops it afterwards. These views are not pooled, and they scroll
        // with their section instead of sticking to the top.
        auto place = [&](std::map<long, std::shared_ptr<View>>& m, bool header, double y,
                         double h) {
            Rect r{0, y, b.width(), h};
            auto it = m.find(section);
            if (h <= 0 || !r.intersects(b)) {
                if (it != m.end()) {
                    it->second->removeFromSuperview();
                    m.erase(it);
                }
                return;
            }
            if (it == m.end()) {
                auto v = makeHeaderFooter(section, header);
                if (!v) return;
                it = m.emplace(section, v).first;
                addSubview(v);
            }
            it->second->setFrame(r);
        };
        place(headers_, true, sec.top, sec.headerHeight);
        place(footers_, false, sec.bottom - sec.footerHeight, sec.footerHeight);
        // Must come after both place calls, which also remove the header and footer of a section
        // that has left the screen.
        if (sec.bottom < b.minY() || sec.top > b.maxY()) continue;
        for (size_t r = 0; r < sec.rowTops.size(); ++r) {
            Rect rowRect{0, sec.rowTops[r], b.width(), sec.rowHeights[r]};
            if (!rowRect.intersects(b)) continue;
            IndexPath ip{section, static_cast<long>(r)};
            auto it = visible_.find(ip);
            if (it == visible_.end()) {
                std::shared_ptr<TableViewCell> cell =
                    ds ? ds->tableView_cellForRowAtIndexPath(*this, ip) : nullptr;
                // The row still needs an entry in visible_, and the code below uses the cell
                // unchecked, so a blank one is put in.
                if (!cell) {
                    os::SystemLog::shared().write("The data source gave no cell for row " +
                                                  text(ip));
                    cell = std::make_shared<TableViewCell>();
                }
                styleCell(*cell);
                // Selection outlives the cell: a selected row that scrolled away gets its mark
                // back here.
                cell->setSelected(selected_.count(ip) > 0);
                it = visible_.emplace(ip, cell).first;
                cell->setFrame(rowRect);
                // Index 0 puts cells behind the table's other subviews, so headers and footers
                // stay on top.
                insertSubview(cell, 0);
                // Comes after styling, sizing and insertion, so the delegate sees the finished
                // cell and can override its settings. It is called when a row appears, not on
                // every pass.
                if (d) d->tableView_willDisplayCell_forRowAtIndexPath(*this, *cell, ip);
            } else {
                it->second->setFrame(rowRect);
            }
        }
    }
}

// ---- updates ------------------------------------------------------------------------------------

void TableView::beginUpdates() {
    // Blocks nest, and the changes are applied when the outermost one ends. The insert, delete and
    // reload methods open a block of their own, so they act at once when called alone and join a
    // block already open.
    ++updateDepth_;
}

void TableView::endUpdates() {
    // An endUpdates without a matching beginUpdates is ignored; the count must not go below zero.
    if (updateDepth_ == 0) return;
    if (--updateDepth_ == 0) applyUpdates();
}

// Inserted paths name positions after the update, whereas deleted and reloaded paths name
// positions before it.
void TableView::insertRowsAtIndexPaths(const std::vector<IndexPath>& paths, TableViewRowAnimation) {
    beginUpdates();
    pending_.insertedRows.insert(paths.begin(), paths.end());
    endUpdates();
}

// Paths refer to the rows as they were: removing the third and fourth rows of section 0 takes {0,
// 2} and {0, 3}, without shifting the second path for the first removal.
void TableView::deleteRowsAtIndexPaths(const std::vector<IndexPath>& paths, TableViewRowAnimation) {
    beginUpdates();
    pending_.deletedRows.insert(paths.begin(), paths.end());
    endUpdates();
}

// The row's cell is recycled and requested again if the row is visible. The row keeps its
// selection.
void TableView::reloadRowsAtIndexPaths(const std::vector<IndexPath>& paths, TableViewRowAnimation) {
    beginUpdates();
    pending_.reloadedRows.insert(paths.begin(), paths.end());
    endUpdates();
}

void TableView::insertSections(const std::set<long>& sections, TableViewRowAnimation) {
    beginUpdates();
    pending_.insertedSections.insert(sections.begin(), sections.end());
    endUpdates();
}

void TableView::deleteSections(const std::set<long>& sections, TableViewRowAnimation) {
    beginUpdates();
    pending_.deletedSections.insert(sections.begin(), sections.end());
    endUpdates();
}

// Rows of a reloaded section are not checked against the queued changes, so their number may
// change freely; their selection is lost.
void TableView::reloadSections(const std::set<long>& sections, TableViewRowAnimation) {
    beginUpdates();
    pending_.reloadedSections.insert(sections.begin(), sections.end());
    endUpdates();
}

// Checks the queued changes against the old layout and the data source's new counts, then carries
// the surviving cells and selection to their new index paths. sections_ describes the old data
// until buildLayout near the end. An update that does not add up is not applied in part; the table
// reloads instead.
void TableView::applyUpdates() {
    // Taken out first, so changes requested from a callback during this update collect in a fresh
    // set.
    Pending p = std::move(pending_);
    pending_ = {};
    // With no old layout to compare, a plain load is enough: it reads data that already includes
    // the changes.
    if (!dataLoaded_) {
        ensureData();
        setNeedsLayout();
        return;
    }
    auto ds = dataSource();
    std::vector<long> oldRows;
    for (auto& s : sections_) oldRows.push_back(static_cast<long>(s.rowHeights.size()));
    long oldN = static_cast<long>(oldRows.size());
    long newN = ds ? std::max(0L, ds->numberOfSectionsInTableView(*this)) : 0;

    std::string problem;
    auto fail = [&](std::string why) {
        // Keeps the first reason, as later ones may just follow from it.
        if (problem.empty()) problem = std::move(why);
    };
    for (long s : p.deletedSections)
        if (s < 0 || s >= oldN) fail("deleted section " + std::to_string(s) + " does not exist");
    for (long s : p.reloadedSections)
        if (s < 0 || s >= oldN) fail("reloaded section " + std::to_string(s) + " does not exist");
    for (long s : p.insertedSections)
        if (s < 0 || s >= newN) fail("inserted section " + std::to_string(s) + " is out of range");
    // Three sections with one deleted and two inserted must leave four.
    if (newN != oldN - static_cast<long>(p.deletedSections.size()) +
                    static_cast<long>(p.insertedSections.size()))
        fail("the number of sections (" + std::to_string(newN) + ") does not follow the update");

    // Old section -> new section (-1: deleted).
    std::vector<long> sectionMap(static_cast<size_t>(std::max(0L, oldN)), -1);
    // Surviving sections fill, in order, the new slots that insertions do not take. With four
    // sections, 1 deleted and 0 inserted, old 0, 2 and 3 become 1, 2 and 3.
    if (problem.empty()) {
        long next = 0;
        for (long s = 0; s < oldN; ++s) {
            if (p.deletedSections.count(s)) continue;
            while (p.insertedSections.count(next)) ++next;
            sectionMap[static_cast<size_t>(s)] = next++;
        }
    }
    // k becomes the row's place among the survivors, and the loop then counts off new rows,
    // skipping inserted ones. For old row 3 with row 1 deleted and rows 0 and 2 inserted, k is 2
    // and new rows 1, 3 and 4 hold survivors 0, 1 and 2, giving 4. Callers must first rule out
    // deleted rows and sections.
    auto newRowOf = [&](long oldSection, long oldRow) -> long {
        long k = oldRow;
        for (auto& d : p.deletedRows)
            if (d.section == oldSection && d.row < oldRow) --k;
        long ns = sectionMap[static_cast<size_t>(oldSection)];
        long r = 0;
        for (;; ++r) {
            if (p.insertedRows.count({ns, r})) continue;
            if (k-- == 0) return r;
        }
    };
    if (problem.empty()) {
        for (auto& ip : p.deletedRows)
            if (!validIndexPath(ip)) fail("deleted row " + text(ip) + " does not exist");
        for (auto& ip : p.reloadedRows)
            if (!validIndexPath(ip)) fail("reloaded row " + text(ip) + " does not exist");
        for (long s = 0; s < oldN && problem.empty(); ++s) {
            long ns = sectionMap[static_cast<size_t>(s)];
            // Deleted and reloaded sections need no row count check. Inserted ones are not visited
            // by this loop at all; buildLayout reads their rows afresh.
            if (ns < 0 || p.reloadedSections.count(s)) continue;
            long deleted = 0, inserted = 0;
            for (auto& ip : p.deletedRows) deleted += ip.section == s;
            for (auto& ip : p.insertedRows) inserted += ip.section == ns;
            long expected = oldRows[static_cast<size_t>(s)] - deleted + inserted;
            // ds exists here: without it newN is 0, and the section checks pass only if every old
            // section was deleted, so none gets this far.
            long actual = std::max(0L, ds->tableView_numberOfRowsInSection(*this, ns));
            if (actual != expected)
                fail("section " + std::to_string(ns) + " has " + std::to_string(actual) +
                     " rows after the update, " + std::to_string(expected) + " expected");
            for (auto& ip : p.insertedRows)
                if (ip.section == ns && (ip.row < 0 || ip.row >= actual))
                    fail("inserted row " + text(ip) + " is out of range");
        }
    }
    if (!problem.empty()) {
        os::SystemLog::shared().write("Invalid table update: " + problem + "; reloading the data");
        reloadData();
        return;
    }

    // Built as a separate map because old and new paths overlap: after an insertion at row 0, old
    // row 0 becomes 1 while old row 1 is still waiting to move.
    std::map<IndexPath, std::shared_ptr<TableViewCell>> moved;
    for (auto& [ip, cell] : visible_) {
        long ns = sectionMap[static_cast<size_t>(ip.section)];
        if (ns < 0 || p.reloadedSections.count(ip.section) || p.deletedRows.count(ip) ||
            p.reloadedRows.count(ip)) {
            recycle(ip, cell);
            continue;
        }
        // The cell moves with its row and the data source is not asked for it again, so a row
        // whose content changed has to be reloaded explicitly.
        moved[{ns, newRowOf(ip.section, ip.row)}] = cell;
    }
    visible_ = std::move(moved);
    std::set<IndexPath> selected;
    for (auto& ip : selected_) {
        long ns = sectionMap[static_cast<size_t>(ip.section)];
        // Reloaded rows are absent from this test on purpose of keeping their selection; deleted
        // rows lose theirs without a delegate call.
        if (ns < 0 || p.reloadedSections.count(ip.section) || p.deletedRows.count(ip)) continue;
        selected.insert({ns, newRowOf(ip.section, ip.row)});
    }
    selected_ = std::move(selected);
    // Section numbers and titles may have changed, so all headers and footers are made anew by the
    // next layout.
    for (auto* m : {&headers_, &footers_}) {
        for (auto& [s, v] : *m) v->removeFromSuperview();
        m->clear();
    }
    buildLayout();
    setNeedsLayout();
    // Lays out now, so cells and positions are current when endUpdates returns.
    layoutIfNeeded();
}

// ---- scrolling and selection --------------------------------------------------------------------

void TableView::scrollToRowAtIndexPath_atScrollPosition_animated(const IndexPath& ip,
                                                                 TableViewScrollPosition position,
                                                                 bool animated) {
    ensureData();
    if (!validIndexPath(ip)) return;
    Rect r = rectForRowAtIndexPath(ip);
    Rect b = bounds();
    EdgeInsets a = adjustedContentInset();
    Point o = contentOffset();
    switch (position) {
        case TableViewScrollPosition::Top:
            o.y = r.minY() - a.top;
            break;
        case TableViewScrollPosition::Middle:
            // Centres the row in the area between the insets. With height 568 and insets of 64 and
            // 49 that area is 455, so a row centred at 1000 gives 1000 - 227.5 - 64 = 708.5.
            o.y = r.midY() - (b.height() - a.top - a.bottom) / 2 - a.top;
            break;
        case TableViewScrollPosition::Bottom:
            o.y = r.maxY() - b.height() + a.bottom;
            break;
        // Scrolls the least distance that shows the row, and not at all if it already lies between
        // the insets.
        case TableViewScrollPosition::None: {
            double top = o.y + a.top, bottom = o.y + b.height() - a.bottom;
            if (r.minY() < top)
                o.y = r.minY() - a.top;
            else if (r.maxY() > bottom)
                o.y = r.maxY() - b.height() + a.bottom;
            break;
        }
    }
    // Clamping means a row near either end of the content may stop short of the requested
    // position.
    setContentOffset(clampedOffset(o), animated);
}

std::optional<IndexPath> TableView::indexPathForSelectedRow() const {
    if (selected_.empty()) return std::nullopt;
    // With several rows selected this is the first in index path order, not the latest tapped.
    return *selected_.begin();
}

std::vector<IndexPath> TableView::indexPathsForSelectedRows() const {
    return {selected_.begin(), selected_.end()};
}

// Selects from code: the delegate is neither asked nor told, unlike in selectFromUser. A row off
// screen is just recorded and marked once its cell appears.
void TableView::selectRowAtIndexPath_animated_scrollPosition(const IndexPath& ip, bool animated,
                                                             TableViewScrollPosition position) {
    ensureData();
    if (!validIndexPath(ip)) return;
    if (!allowsMultiple_) {
        for (auto& other : selected_)
            if (auto it = visible_.find(other); it != visible_.end())
                it->second->setSelected(false);
        selected_.clear();
    }
    selected_.insert(ip);
    if (auto it = visible_.find(ip); it != visible_.end()) it->second->setSelected(true, animated);
    if (position != TableViewScrollPosition::None)
        scrollToRowAtIndexPath_atScrollPosition_animated(ip, position, animated);
}

void TableView::deselectRowAtIndexPath_animated(const IndexPath& ip, bool animated) {
    selected_.erase(ip);
    if (auto it = visible_.find(ip); it != visible_.end()) it->second->setSelected(false, animated);
}

void TableView::selectFromUser(const IndexPath& tapped) {
    // Keeps the table alive to the end, since a delegate callback might release the last other
    // reference to it.
    auto keep = weak_from_this().lock();
    auto d = delegate();
    std::optional<IndexPath> ip = tapped;
    // The delegate can refuse the tap with an empty result or redirect it to another row, so the
    // answer is validated before use.
    if (d) ip = d->tableView_willSelectRowAtIndexPath(*this, tapped);
    if (!ip || !validIndexPath(*ip)) return;
    // With multiple selection, tapping a selected row switches it off.
    if (allowsMultiple_ && selected_.count(*ip)) {
        deselectRowAtIndexPath_animated(*ip, false);
        if (d) d->tableView_didDeselectRowAtIndexPath(*this, *ip);
        return;
    }
    if (!allowsMultiple_) {
        // A copy, because deselecting erases from selected_ while the loop runs.
        auto previous = selected_;
        for (auto& other : previous) {
            // A second tap on the selected row leaves it selected and reports didSelect again.
            if (other == *ip) continue;
            deselectRowAtIndexPath_animated(other, false);
            if (d) d->tableView_didDeselectRowAtIndexPath(*this, other);
        }
    }
    selected_.insert(*ip);
    if (auto it = visible_.find(*ip); it != visible_.end()) it->second->setSelected(true);
    if (d) d->tableView_didSelectRowAtIndexPath(*this, *ip);
}

void TableView::accessoryButtonTapped(const TableViewCell& cell) {
    auto ip = indexPathForCell(cell);
    if (!ip) return;
    if (auto d = delegate()) d->tableView_accessoryButtonTappedForRowWithIndexPath(*this, *ip);
}

void TableView::touchesBegan(const Touches& touches, const Event&) {
    pressed_.reset();
    if (!allowsSelection_ || touches.empty()) return;
    auto ip = indexPathForRowAtPoint(touches.front().location(this));
    if (!ip) return;
    // A refused highlight also prevents selection, because touchesEnded acts only if pressed_ is
    // set.
    if (auto d = delegate(); d && !d->tableView_shouldHighlightRowAtIndexPath(*this, *ip)) return;
    pressed_ = ip;
    if (auto it = visible_.find(*ip); it != visible_.end()) it->second->setHighlighted(true);
}

// The row stays highlighted while the finger moves; where it lifts decides the outcome.
void TableView::touchesMoved(const Touches&, const Event&) {}

void TableView::touchesEnded(const Touches& touches, const Event&) {
    if (!pressed_ || touches.empty()) return;
    IndexPath ip = *pressed_;
    // Cleared before selection, so the press is over by the time delegate callbacks run.
    pressed_.reset();
    if (auto it = visible_.find(ip); it != visible_.end()) it->second->setHighlighted(false);
    auto now = indexPathForRowAtPoint(touches.front().location(this));
    // Lifting the finger over another row, a header or outside the table selects nothing.
    if (now && *now == ip) selectFromUser(ip);
}

// Ends the press without selecting, for a touch that is taken away before it is lifted.
void TableView::touchesCancelled(const Touches&, const Event&) {
    if (!pressed_) return;
    if (auto it = visible_.find(*pressed_); it != visible_.end()) it->second->setHighlighted(false);
    pressed_.reset();
}

}  // namespace ui
