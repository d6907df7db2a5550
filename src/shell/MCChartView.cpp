/*
 * Splits a chart's frame between a legend and the plotting area, and builds the legend view.
 * Changes to the frame, legend visibility or location mark the layout as stale; checkLayout then
 * recomputes both rectangles, or leaves the mark for startUpdatingLayout while updates are
 * stopped. One routine both measures the legend and, on request, fills its view, so the two follow
 * the same placement. Drawing settles any pending layout first, then moves the legend view, made
 * if there is none, into its rectangle.
 */
#include "shell/MCChartView.h"

#include <algorithm>

#include "gfx/Text.h"
#include "os/Format.h"
#include "os/SystemLog.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

namespace {

// Legend geometry, in points.
constexpr double kLegendMargin = 5;
constexpr double kLegendItemGap = 3;  // between an item's image and its name
// An item is its image, the gap and its name.
constexpr double kLegendItemWidthExtra = MCChartData::kLegendImageWidth + kLegendItemGap;
constexpr double kLegendRowStep = 18;

void log(const std::string& line) {
    os::SystemLog::shared().write(line);
}

}  // namespace

std::shared_ptr<MCChartView> MCChartView::initWithFrame(const gfx::Rect& frame) {
    return makeChart<MCChartView>(frame);
}

std::shared_ptr<MCChartView> MCChartView::init() {
    return initWithFrame({});
}

// The layout is held back while the last fields are set, so the rectangles are computed once, by
// startUpdatingLayout. That reaches the virtual checkLayout, which is why a subclass must have its
// own fields ready before calling this.
void MCChartView::basicSetup() {
    updatingLayout_ = true;
    needUpdatingLayout_ = true;
    dataArray_.clear();
    chartRect_ = bounds();
    legendRect_ = {};
    legendNameColor_ = gfx::Color::darkGray();
    legendBackgroundColor_ = gfx::Color::white();
    stopUpdatingLayout();
    showLegend_ = true;
    legendLocation_ = LegendBottom;
    startUpdatingLayout();
}

void MCChartView::setFrame(const gfx::Rect& frame) {
    // Compared before the base call, which replaces the old frame.
    const bool differs = frame != this->frame();
    ui::View::setFrame(frame);
    if (differs) needUpdatingLayout_ = true;
    checkLayout();
}

void MCChartView::setShowLegend(bool show) {
    const bool differs = show != showLegend_;
    showLegend_ = show;
    if (differs) needUpdatingLayout_ = true;
    checkLayout();
}

void MCChartView::setLegendLocation(uint64_t location) {
    const bool differs = location != legendLocation_;
    legendLocation_ = location;
    if (differs) needUpdatingLayout_ = true;
    checkLayout();
}

// Recolours names already on show; a colour changes no sizes, so the layout is not marked.
void MCChartView::setLegendNameColor(const gfx::Color& color) {
    legendNameColor_ = color;
    if (!mcChartLegendView_) return;
    for (const auto& sub : mcChartLegendView_->subviews())
        if (auto label = std::dynamic_pointer_cast<ui::Label>(sub)) label->setTextColor(color);
}

bool MCChartView::stopUpdatingLayout() {
    updatingLayout_ = false;
    return true;
}

bool MCChartView::startUpdatingLayout() {
    updatingLayout_ = true;
    checkLayout();
    return true;
}

// The mark is cleared only after updateRects has run, so a call while updates are stopped leaves
// it pending.
bool MCChartView::checkLayout() {
    if (!updatingLayout_ || !needUpdatingLayout_) return false;
    updateRects();
    needUpdatingLayout_ = false;
    return true;
}

void MCChartView::updateRects() {
    if (!updatingLayout_) return;
    const double w = frame().width(), h = frame().height();
    if (!showLegend_ || dataArray_.empty()) {
        chartRect_ = {0, 0, w, h};
        legendRect_ = {};
        return;
    }
    // A legend that does not fit measures 0 x 0, which leaves the chart the whole frame. With a
    // 320 x 200 frame and a bottom legend 26 high, the legend starts at y = 174 and the chart is
    // 174 high.
    const gfx::Size legend = legendSize();
    const double lw = legend.width, lh = legend.height;
    switch (legendLocation_) {
        case LegendTop:
            legendRect_ = {0, 0, lw, lh};
            chartRect_ = {0, lh, w, h - lh};
            break;
        case LegendLeft:
            legendRect_ = {0, 0, lw, lh};
            chartRect_ = {lw, 0, w - lw, h};
            break;
        case LegendRight:
            legendRect_ = {w - lw, 0, lw, lh};
            chartRect_ = {0, 0, w - lw, h};
            break;
        case LegendBottom:
            legendRect_ = {0, h - lh, lw, lh};
            chartRect_ = {0, 0, w, h - lh};
            break;
        default:
            break;  // an unknown location leaves both as they were
    }
}

gfx::Size MCChartView::legendSize() {
    return legendSizeWithLegendView(nullptr);
}

std::shared_ptr<ui::View> MCChartView::legendView() {
    std::shared_ptr<ui::View> view;
    legendSizeWithLegendView(&view);
    return view;
}

gfx::Font MCChartView::legendFont() {
    return gfx::Font::systemFont(12);
}

// With a null argument this only measures. Otherwise the caller's pointer is cleared first and set
// only on the way out, so a failure part way drops the half-filled view and leaves the pointer
// null.
gfx::Size MCChartView::legendSizeWithLegendView(std::shared_ptr<ui::View>* legendViewOut) {
    if (legendViewOut) legendViewOut->reset();
    if (dataArray_.empty()) {
        log(os::format("MCChart - %@: dataArray is empty while generating legend.", className()));
        return {};
    }
    const double w = frame().width(), h = frame().height();
    const gfx::Font font = legendFont();
    std::shared_ptr<ui::View> view;
    if (legendViewOut) {
        view = std::make_shared<ui::View>();
        view->setBackgroundColor(legendBackgroundColor_);
    }

    struct Item {
        std::string name;
        gfx::Size text;
        double width;
    };
    std::vector<Item> items;
    gfx::TextLayoutOptions options;
    options.font = font;
    for (const auto& series : dataArray_) {
        // A null series keeps its slot with an empty name, so item indices still match the data
        // array.
        const std::string name = series ? series->name() : std::string();
        const gfx::Size text = gfx::measureText(name, 0, options).size;
        items.push_back({name, text, text.width + kLegendItemWidthExtra});
    }

    double x = kLegendMargin, y = kLegendMargin;
    auto place = [&](size_t index) {
        if (!view) return;
        const Item& item = items[index];
        auto image = std::make_shared<ui::ImageView>(
            gfx::Rect{x, y, MCChartData::kLegendImageWidth, MCChartData::kLegendImageHeight});
        image->setImage(legendItemImageWithIndex(index));
        view->addSubview(image);
        auto label = std::make_shared<ui::Label>(
            gfx::Rect{x + kLegendItemWidthExtra,
                      y + MCChartData::kLegendImageHeight / 2 - item.text.height / 2,
                      item.text.width, item.text.height});
        label->setText(item.name);
        label->setFont(font);
        label->setTextColor(legendNameColor_);
        view->addSubview(label);
    };
    auto fail = [&]() {
        log(os::format("MCChart - %@: View is too small to fit the legend.", className()));
        return gfx::Size{};
    };

    gfx::Size size;
    switch (legendLocation_) {
        case LegendTop:
        case LegendBottom: {
            for (size_t i = 0; i < items.size(); ++i) {
                const double itemWidth = items[i].width;
                // With w = 100 and two items 55 wide, the first needs 5 + 55 + 5 = 65 and fits;
                // the second would need 65 + 55 + 5 = 125, so it goes to x = 5, y = 23.
                if (x + itemWidth + kLegendMargin > w) {
                    // A new row; an item that does not fit even there fails the legend.
                    if (x == kLegendMargin) return fail();
                    x = kLegendMargin;
                    y += kLegendRowStep;
                    if (x + itemWidth + kLegendMargin > w) return fail();
                }
                place(i);
                x += itemWidth + kLegendMargin;
            }
            // y is the top of the last row: one row gives 5 + 16 + 5 = 26, two give 44.
            const double height = y + MCChartData::kLegendImageHeight + kLegendMargin;
            if (height > h) return fail();
            size = {w, height};
            break;
        }
        case LegendLeft:
        case LegendRight: {
            double width = 0;
            for (size_t i = 0; i < items.size(); ++i) {
                const double itemWidth = items[i].width;
                // Each item has its own row starting at the margin, so one that is too wide has no
                // other row to try.
                if (x + itemWidth + kLegendMargin > w) return fail();
                place(i);
                width = std::max(width, x + itemWidth + kLegendMargin);
                x = kLegendMargin;
                y += kLegendRowStep;
            }
            const double height = y + MCChartData::kLegendImageHeight + kLegendMargin;
            if (height > h) return fail();
            size = {width, height};
            break;
        }
        // An unknown location hands back the view without items or a frame set, and a zero size.
        default:
            if (legendViewOut) *legendViewOut = view;
            return {};
    }
    if (view) {
        view->setFrame({{0, 0}, size});
        *legendViewOut = view;
    }
    return size;
}

gfx::Image MCChartView::legendItemImageWithIndex(uint64_t) {
    return MCChartData::defaultLegendItemImage();
}

void MCChartView::draw() {
    isDrew_ = true;
    checkLayout();
    if (!showLegend_) return;
    if (!mcChartLegendView_) {
        // Stays null when there are no series or the legend does not fit, so the next draw tries
        // again.
        mcChartLegendView_ = legendView();
        if (mcChartLegendView_) addSubview(mcChartLegendView_);
    }
    if (mcChartLegendView_) mcChartLegendView_->setFrame(legendRect_);
}
