#pragma once
// A row of tab titles with a thin track and a marker under the selected tab (style 0), or a
// rounded pill behind it (style 1). Tapping a tab selects it and tells the delegate.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/View.h"

namespace ui {
class Label;
class TapGestureRecognizer;
}  // namespace ui

class MCPageIndicator;

// Both operations are optional.
class MCPageIndicatorDelegate {
  public:
    virtual ~MCPageIndicatorDelegate() = default;
    // The selected tab changed from `fromPage` to `page`.
    virtual void mcPageIndicator_didChangePage_fromPage(MCPageIndicator& indicator, uint64_t page,
                                                        uint64_t fromPage) {
        (void)indicator, (void)page, (void)fromPage;
    }
    // The selected tab was chosen again.
    virtual void mcPageIndicator_didSelectSamePage(MCPageIndicator& indicator, uint64_t page) {
        (void)indicator, (void)page;
    }
};

class MCPageIndicator : public ui::View {
  public:
    // Styles.
    static constexpr uint64_t StyleTrack = 0;
    static constexpr uint64_t StylePill = 1;

    // A new indicator of style 0 (or `style`); its frame starts empty.
    static std::shared_ptr<MCPageIndicator> pageIndicator();
    static std::shared_ptr<MCPageIndicator> pageIndicatorWithStyle(uint64_t style);
    explicit MCPageIndicator(uint64_t style);

    // Replaces the tabs (and their badges) and selects the first.
    void setTitles(const std::vector<std::string>& titles);
    // Hides View::setFrame so that the tabs follow the new size.
    void setFrame(const gfx::Rect& frame);
    double maximumWidthOfTab() const { return maximumWidthOfTab_; }
    void setMaximumWidthOfTab(double width);
    // Stored and given to every tab label; tabs made later by setTitles keep the default font.
    void setTabFont(const gfx::Font& font);
    const std::optional<gfx::Font>& tabFont() const { return tabFont_; }
    void setTabFontColor(const gfx::Color& color);
    void setSliderColor(const gfx::Color& color);
    void setBarColor(const gfx::Color& color);
    // Whether tapping selects tabs.
    void setEnabled(bool enabled);
    void setDelegate(std::weak_ptr<MCPageIndicatorDelegate> delegate) {
        delegate_ = std::move(delegate);
    }
    uint64_t style() const { return style_; }
    // Only stores the value: the track and the marker are made at creation.
    void setStyle(uint64_t style) { style_ = style; }

    // Moves the marker to `index` (animated) and, when `notify`, tells the delegate at once.
    // NO, and nothing changes, for an index without a tab.
    bool moveToPage_notifyDelegate(uint64_t index, bool notify);
    bool moveToPage(uint64_t index) { return moveToPage_notifyDelegate(index, false); }
    uint64_t pageIndex() const { return pageIndex_; }

    // A badge at the top right of tab `index`'s title; no text removes it. Without a background
    // colour the badge is black.
    void setTabNoteText_font_index_backgroundColor_marginX_marginY(
        const std::optional<std::string>& text, const std::optional<gfx::Font>& font,
        uint64_t index, const std::optional<gfx::Color>& backgroundColor, double marginX,
        double marginY);
    void setTabNoteText_font_index_backgroundColor(
        const std::optional<std::string>& text, const std::optional<gfx::Font>& font,
        uint64_t index, const std::optional<gfx::Color>& backgroundColor);

    // Layout parameters (0 marker thickness, 1 track thickness, 2 tab font size, 3 initial edge
    // margin, 4 space above the tabs, 5 space below); 0 above 5.
    double parameter(uint64_t index) const;
    // 0 black, 1 the track's grey; nothing for any other index.
    static std::optional<gfx::Color> color(uint64_t index);

    void updateLayout();
    // The tap recogniser's action.
    void viewTapped(ui::GestureRecognizer& recognizer);
    bool checkTabIndex(uint64_t index) const { return index < labels_.size(); }

    // ---- what is on screen ----
    const std::vector<std::string>& titles() const { return titles_; }
    const std::vector<std::shared_ptr<ui::Label>>& labels() const { return labels_; }
    std::shared_ptr<ui::Label> noteLabel(uint64_t index) const;
    gfx::Size tabSize() const { return tabSize_; }
    double sliderLength() const { return sliderLength_; }
    double barLength() const { return barLength_; }
    double barEdgeMarginX() const { return barEdgeMarginX_; }
    const std::shared_ptr<ui::View>& indicatorBar() const { return indicatorBar_; }
    const std::shared_ptr<ui::View>& indicatorSlider() const { return indicatorSlider_; }
    const std::shared_ptr<ui::TapGestureRecognizer>& tapGesture() const { return tapGesture_; }

  private:
    // Where the marker goes for the selected tab (its height kept).
    std::optional<gfx::Rect> barFrame() const;

    std::vector<std::string> titles_;
    std::vector<std::shared_ptr<ui::Label>> labels_;
    std::map<uint64_t, std::shared_ptr<ui::Label>> noteLabelDict_;
    gfx::Size tabSize_;
    double sliderLength_ = 0;
    double barLength_ = 0;
    double barEdgeMarginX_ = 0;
    std::shared_ptr<ui::View> indicatorBar_;
    std::shared_ptr<ui::View> indicatorSlider_;
    std::shared_ptr<ui::TapGestureRecognizer> tapGesture_;
    std::optional<gfx::Font> tabFont_;
    uint64_t pageIndex_ = 0;
    std::weak_ptr<MCPageIndicatorDelegate> delegate_;
    double maximumWidthOfTab_ = 100;
    uint64_t style_ = StyleTrack;
};
