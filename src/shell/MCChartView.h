#pragma once
// The base of the charts: a view holding data series that divides its area between the chart
// proper and a legend, and batches layout updates (stop, change, start: one recomputation).
// Made through MCChartView::initWithFrame (or a subclass's), which runs basicSetup.
#include <cstdint>
#include <memory>
#include <vector>

#include "shell/MCChartData.h"
#include "ui/View.h"

class MCChartView : public ui::View {
  public:
    // Legend locations.
    static constexpr uint64_t LegendTop = 0;
    static constexpr uint64_t LegendLeft = 1;
    static constexpr uint64_t LegendRight = 2;
    static constexpr uint64_t LegendBottom = 3;

    static std::shared_ptr<MCChartView> initWithFrame(const gfx::Rect& frame);
    static std::shared_ptr<MCChartView> init();

    // Hides View::setFrame so that the rectangles follow the new size.
    void setFrame(const gfx::Rect& frame);
    bool showLegend() const { return showLegend_; }
    void setShowLegend(bool show);
    uint64_t legendLocation() const { return legendLocation_; }
    void setLegendLocation(uint64_t location);
    gfx::Color legendNameColor() const { return legendNameColor_; }
    void setLegendNameColor(const gfx::Color& color);
    // Read when the legend view is built.
    gfx::Color legendBackgroundColor() const { return legendBackgroundColor_; }
    void setLegendBackgroundColor(const gfx::Color& color) { legendBackgroundColor_ = color; }
    const std::vector<std::shared_ptr<MCChartData>>& dataArray() const { return dataArray_; }
    void setDataArray(std::vector<std::shared_ptr<MCChartData>> data) {
        dataArray_ = std::move(data);
    }

    bool updatingLayout() const { return updatingLayout_; }
    bool needUpdatingLayout() const { return needUpdatingLayout_; }
    bool isDrew() const { return isDrew_; }
    gfx::Rect chartRect() const { return chartRect_; }
    gfx::Rect legendRect() const { return legendRect_; }

    // Batching: changes between stop and start only mark the layout; start recomputes it once.
    bool stopUpdatingLayout();
    bool startUpdatingLayout();
    void setNeedsUpdateLayout() { needUpdatingLayout_ = true; }
    void setNeedUpdatingLayout(bool need) { needUpdatingLayout_ = need; }

    // Recomputes the rectangles when updates are allowed and needed; answers whether it did.
    virtual bool checkLayout();
    void updateRects();

    // The legend's size for the current series and frame (zero when there are none or it does
    // not fit), and the legend view laid out for it.
    gfx::Size legendSize();
    std::shared_ptr<ui::View> legendView();
    gfx::Size legendSizeWithLegendView(std::shared_ptr<ui::View>* legendView);
    static gfx::Font legendFont();

    // The 32 x 16 image before series `index`'s name.
    virtual gfx::Image legendItemImageWithIndex(uint64_t index);
    // Lays the chart out and puts its legend in place.
    virtual void draw();
    using ui::View::draw;

  protected:
    // Only charts and their subclasses can name it: charts are made through initWithFrame.
    struct Key {
        explicit Key() = default;
    };

  public:
    explicit MCChartView(Key) {}

  protected:
    // Sets up the fields; a subclass sets up its own and then calls the base.
    virtual void basicSetup();
    // Makes a chart of class T and sets it up.
    template <typename T>
    static std::shared_ptr<T> makeChart(const gfx::Rect& frame) {
        auto chart = std::make_shared<T>(Key{});
        chart->ui::View::setFrame(frame);
        static_cast<MCChartView&>(*chart).basicSetup();  // virtual: the subclass first
        return chart;
    }

    const std::shared_ptr<ui::View>& mcChartLegendView() const { return mcChartLegendView_; }

  private:
    std::shared_ptr<ui::View> mcChartLegendView_;
    bool updatingLayout_ = true;
    bool needUpdatingLayout_ = true;
    bool isDrew_ = false;
    bool showLegend_ = true;
    gfx::Color legendNameColor_ = gfx::Color::darkGray();
    gfx::Color legendBackgroundColor_ = gfx::Color::white();
    uint64_t legendLocation_ = LegendBottom;
    std::vector<std::shared_ptr<MCChartData>> dataArray_;
    gfx::Rect chartRect_;
    gfx::Rect legendRect_;
};
