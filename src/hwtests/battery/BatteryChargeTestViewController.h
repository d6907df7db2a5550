#pragma once
// The charge-rate check: the user plugs in a charger; the screen samples the battery level once a
// second, notes the time of every change of the level, and classifies the charging as normal, too
// slow, too fast or unable to charge once the level has risen by the required points (or stalled or
// fell). The result and the samples go to the test history, the battery-health service and a
// report page with an estimated full-charge time. While it waits it shows a monitor strip: a
// scrolling time axis and a decorative trace.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/TestProViewController.h"
#include "gfx/Geometry.h"
#include "os/NotificationCenter.h"
#include "os/Timer.h"
#include "os/Value.h"

namespace ui {
class Label;
class ShapeLayer;
class View;
}  // namespace ui

class BatteryChargeTestViewController : public TestProViewController {
  public:
    // Results of a run.
    enum ChargeResult : uint64_t { None = 0, Normal = 1, TooSlow = 2, TooFast = 3, Unable = 4 };
    // The name under which the screen keeps battery monitoring on during a run.
    static constexpr const char* kMonitoringUser = "BatteryChargeTest";

    struct Sample {
        double time = 0;  // seconds since the first charging sample
        int32_t level = 0;
    };

    BatteryChargeTestViewController();
    ~BatteryChargeTestViewController() override;

    void viewDidAppear(bool animated) override;
    void closePressed() override;
    void stopTest() override;
    bool respondsToMonitorExamSetting() const override { return true; }
    void monitorExamSetting(const std::string& setting) override;
    std::optional<std::string> stringForExamSettingInfo() const override;

    void initString();
    void setupView();
    void prepareForChargeTest();
    bool checkTestRequirement();
    void startChargeTest();
    void resetAllData();
    void checkTimerTicker();
    void testInterrupted();
    void applicationDidEnterBackground();
    void sendExamLog();
    bool showResult();
    void removeObjectsOfTestResult();
    static std::string localizedChargeResult(uint64_t result);
    static int32_t testScoreForChargeResult(uint64_t result);
    // Estimated seconds to a full charge from the seconds one point took (whole minutes, never
    // negative); 0 when it cannot be told.
    static int64_t estimatedFullChargeSeconds(double secondsPerPoint);
    // The battery-health record of `samples`; `result` 4 shifts the keys by one point.
    static os::Value chargeDataOf(const std::vector<Sample>& samples, uint64_t result);

    // ---- monitor strip ----
    void initializeObjects();
    void startMonitor();
    void addScaleMarksUpTo(double elapsed);
    void moveAxisScaleView_label(const std::shared_ptr<ui::View>& mark,
                                 const std::shared_ptr<ui::Label>& label);
    void drawNewPoints();
    void addPointsToLineWithY_delay(const std::vector<double>& ys,
                                    const std::vector<double>& delays);
    void removeUnnessaryPoints();
    void clearMonitor();
    double getPointYFromDataY(double value) const;

    // ---- state for tests ----
    uint64_t chargeResult() const { return chargeResult_; }
    bool isTestRunning() const { return isTestRunning_; }
    bool isTestInterrupted() const { return isTestInterrupted_; }
    bool isTestFinished() const { return isTestFinished_; }
    const std::vector<Sample>& batteryData() const { return batteryData_; }
    int32_t testScore() const { return testScore_; }
    const std::shared_ptr<ui::View>& monitorView() const { return monitorView_; }
    const std::shared_ptr<ui::View>& historyView() const { return historyView_; }
    const std::shared_ptr<ui::Label>& infoLabel() const { return infoLabel_; }
    const std::vector<gfx::Point>& linePoints() const { return linePoints_; }
    size_t scaleMarkCount() const { return scaleViews_.size(); }
    int64_t startingMinLevel() const { return startingMinLevel_; }
    int64_t startingMaxLevel() const { return startingMaxLevel_; }
    int64_t chargingForLevels() const { return chargingForLevels_; }

  private:
    void finish(uint64_t result, bool finished);
    void addSample(double time, int32_t level);
    int32_t currentLevelPercent() const;
    void setMonitoring(bool on);
    void addReportRow(double* y, const std::string& title, const std::string& value);

    // Limits of a run.
    int64_t startingMinLevel_ = 40;
    int64_t startingMaxLevel_ = 100;
    int64_t chargingForLevels_ = 2;
    int64_t chargingMaxTimeEachPercentage_ = 600;

    uint64_t chargeResult_ = None;
    std::optional<double> testStartDate_;
    std::optional<double> waitStart_;  // when sampling began waiting for the charger
    os::TimerSlot checkTimer_;
    int32_t currentBatteryLevel_ = 0;
    bool isCharging_ = false;
    bool isTestRunning_ = false;
    bool isTestInterrupted_ = false;
    bool isTestFinished_ = false;
    std::vector<Sample> batteryData_;
    float brightness_ = 0.5f;
    bool msUseFakeDataPassed_ = false, msUseFakeDataFailed_ = false;
    bool shouldStopAnimation_ = false;
    double axisRightMostTime_ = 0;
    bool monitoring_ = false;
    os::NotificationCenter::Token backgroundObserver_;
    TestStrings strDict_;

    // Monitor strip.
    gfx::Size monitorSize_;
    double monitorScaleLabelHeight_ = 20;
    double scaleLength_ = 5;
    std::shared_ptr<ui::View> monitorView_;
    std::shared_ptr<ui::ShapeLayer> lineLayer_;
    std::vector<gfx::Point> linePoints_;
    std::shared_ptr<ui::ShapeLayer> axisLayer_;
    std::shared_ptr<ui::Label> axisLabel_;
    std::vector<std::shared_ptr<ui::View>> scaleViews_;
    std::vector<std::shared_ptr<ui::Label>> scaleLabels_;
    uint64_t scaleLastTime_ = 0;
    double anchorDataY_ = 0, currentDataY_ = 0, targetDataY_ = 0;
    uint64_t targetDataDelayTimes_ = 0, targetDataDelayIndex_ = 0;
    double anchorSpeedDataY_ = 0;
    uint64_t traceGeneration_ = 0;  // a reset strip drops the callbacks of the old one
    std::shared_ptr<ui::Label> infoLabel_, noticeLabel_, noticeLabel2_, noticeLabel3_;

    // Report page.
    std::shared_ptr<ui::View> historyView_;
};
