#pragma once
// The status tab's root: six tiles (battery, storage, CPU, memory, specification, network) in two
// columns and three rows, with live figures refreshed every 30 s while the tab is shown; a tapped
// tile pushes its detail screen.
#include <array>
#include <memory>
#include <string>

#include "gfx/Geometry.h"
#include "os/Timer.h"
#include "status/StatusFigures.h"
#include "ui/ViewController.h"

class StatusCircleView;
namespace ui {
class Button;
}

class StatusViewController : public ui::ViewController {
  public:
    static constexpr const char* kIdentifier = "StatusViewController";
    // Registers the dashboard in the app's storyboard as the status tab's screen.
    static void registerInStoryboard();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    ui::StatusBar::Style preferredStatusBarStyle() const override {
        return ui::StatusBar::Style::DarkContent;
    }

    void setCircleView();
    void pushView(ui::Button& sender);
    void updateChart();
    float getCPUUsage();
    static int64_t getMemFree();
    static std::string getFormattedSize(int64_t bytes) {
        return status::formattedCompactSize(bytes);
    }
    // The battery tile's running time, "%02dh%02dm"; an estimate under a minute reads 680 minutes.
    static std::string runningTimeText(int minutes);

    // The area the tiles share, taken when the view is about to appear.
    gfx::Size layoutSize() const { return {screenWidth_, screenHeight_}; }
    bool isViewVisible() const { return isViewVisible_; }
    bool isRefreshing() const { return updateTimer_.isValid(); }
    // Tiles by index: battery, storage, CPU, memory, specification, network.
    const std::shared_ptr<StatusCircleView>& tile(size_t index) const { return tiles_.at(index); }

  private:
    void setTitleColour();
    void startTimer();
    void stopTimer();

    float screenWidth_ = 0, screenHeight_ = 0;
    std::array<std::shared_ptr<StatusCircleView>, 6> tiles_;
    bool isViewVisible_ = false;
    os::TimerSlot updateTimer_;
    status::CpuLoadSampler cpu_;
};
