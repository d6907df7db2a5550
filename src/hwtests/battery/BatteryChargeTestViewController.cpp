/*
 * Runs the charging test from the start check to the stored verdict. A screen with history opens
 * on the last report; otherwise prepareForChargeTest resets the state, builds the strip and, if
 * the level allows, starts a one-second timer. Its ticks wait for a charger, then collect pairs of
 * time and level in batteryData_ until finish or testInterrupted ends the run. finish stores the
 * record before it opens the report, which reads it back from history. Whether batteryData_ is
 * empty later tells closing and the report's buttons if this run measured something.
 */
#include "hwtests/battery/BatteryChargeTestViewController.h"

#include <cmath>
#include <limits>

#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "core/TestSpec.h"
#include "hw/Battery.h"
#include "hw/Device.h"
#include "hw/ScreenInfo.h"
#include "os/Clock.h"
#include "os/Format.h"
#include "os/SystemLog.h"
#include "server/CustomAPI.h"
#include "ui/Application.h"
#include "ui/Label.h"
#include "ui/View.h"

namespace {

// Rounds instead of cutting off: 0.29 held as a float gives about 28.99999 after the
// multiplication, which truncation would turn into 28.
int32_t chargeRoundedPercent(float level) {
    return static_cast<int32_t>(std::lround(static_cast<double>(level) * 100.0));
}

// "17.4.1" gives 17. A version without a dot works too, as the search then yields npos and the
// whole string is taken.
int chargeSystemMajorVersion() {
    const std::string version = hw::Device::current().systemVersion();
    return static_cast<int>(os::intValueOf(version.substr(0, version.find('.'))));
}

}  // namespace

BatteryChargeTestViewController::BatteryChargeTestViewController() = default;

BatteryChargeTestViewController::~BatteryChargeTestViewController() = default;

void BatteryChargeTestViewController::viewDidAppear(bool animated) {
    TestProViewController::viewDidAppear(animated);
    // Set up once the screen is in its window, where the start check's notice can be presented.
    setupView();
}

// Clearing first drops a failure message that the report's button may have stored for an earlier
// run.
void BatteryChargeTestViewController::initString() {
    strDict_.clear();
    setupString(strDict_);
}

void BatteryChargeTestViewController::setupView() {
    setupWithFrame(view()->frame());
    initString();
    startingMinLevel_ =
        os::intValue(TestSpec::rule("kCheckRuleSBatteryAllowableStartingLowestLevel"));
    // A limit of 100 turns no real level away; from system 17 on a run has to start at 94 or
    // lower.
    startingMaxLevel_ = chargeSystemMajorVersion() >= 17 ? 94 : 100;
    const int64_t rise = os::intValue(TestSpec::rule("kCheckRuleSBatteryChargeMinimumLevelRise"));
    // The first rise only completes a point that was already partly charged, so at least two are
    // needed to time a whole one.
    chargingForLevels_ = rise > 2 ? rise : 2;
    // In seconds. It limits the time without a new level during charging and also the wait for a
    // charger.
    chargingMaxTimeEachPercentage_ = 600;
    scaleLastTime_ = 0;
    axisRightMostTime_ = 0;
    linePoints_.clear();
    scaleViews_.clear();
    scaleLabels_.clear();
    batteryData_.clear();
    if (CustomSetting::sharedInstance().hasTestHistoryOfTest(testId_))
        showResult();
    else
        prepareForChargeTest();
}

// Repeated calls with the same state stop here, so switching on and off stays paired for this user
// of the battery monitoring.
void BatteryChargeTestViewController::setMonitoring(bool on) {
    if (on == monitoring_) return;
    hw::Device::current().battery().setMonitoringEnabled(on, kMonitoringUser);
    monitoring_ = on;
}

// The order counts: the reset clears the old strip and flags before a new strip is built, and
// monitoring is on before the start check reads the level. If that check fails the strip stays
// idle and no timer starts.
void BatteryChargeTestViewController::prepareForChargeTest() {
    resetAllData();
    // Drops the previous run's observer, so that going to the background is not handled twice
    // after "test again".
    backgroundObserver_.reset();
    std::weak_ptr<BatteryChargeTestViewController> weak =
        std::static_pointer_cast<BatteryChargeTestViewController>(shared_from_this());
    backgroundObserver_ = os::NotificationCenter::defaultCenter().addObserver(
        ui::kApplicationDidEnterBackgroundNotification, nullptr, [weak](const os::Notification&) {
            if (auto self = weak.lock()) self->applicationDidEnterBackground();
        });
    setMonitoring(true);
    initializeObjects();
    if (checkTestRequirement()) startChargeTest();
}

void BatteryChargeTestViewController::resetAllData() {
    chargeResult_ = None;
    // Stays empty until the first charging tick, which is how the ticker tells waiting for a
    // charger from a charger being pulled out.
    testStartDate_.reset();
    waitStart_.reset();
    checkTimer_.reset();
    currentBatteryLevel_ = 0;
    isCharging_ = isTestRunning_ = isTestInterrupted_ = isTestFinished_ = false;
    msUseFakeDataPassed_ = msUseFakeDataFailed_ = false;
    // showResult set this to end the old trace; left on, the new trace would stop after its first
    // batch.
    shouldStopAnimation_ = false;
    batteryData_.clear();
    clearMonitor();
    axisRightMostTime_ = 0;
    // On the first run the label does not exist yet, as initializeObjects creates it later.
    if (infoLabel_)
        infoLabel_->setText(
            CustomUtil::langStr("LOCALIZE_TEST_BATTERY_CHARGE_TITLE_PLEASE_PLUG_IN"));
}

int32_t BatteryChargeTestViewController::currentLevelPercent() const {
    return chargeRoundedPercent(hw::Device::current().battery().level());
}

// Both limits are inclusive: with a maximum of 94, a level of 94 may start and 95 is refused. A
// refusal has already shown its notice when false is returned.
bool BatteryChargeTestViewController::checkTestRequirement() {
    const int32_t level = currentLevelPercent();
    if (level < startingMinLevel_) {
        testCancelledWithTitle_message(
            CustomUtil::langStr("LOCALIZE_COMMON_NOTICE"),
            os::format(CustomUtil::langStr("LOCALIZE_TEST_BATTERY_CHARGE_CANCEL_POWER_LOW").c_str(),
                       static_cast<int>(startingMinLevel_)));
        return false;
    }
    if (level > startingMaxLevel_) {
        testCancelledWithTitle_message(
            CustomUtil::langStr("LOCALIZE_COMMON_NOTICE"),
            os::format(
                CustomUtil::langStr("LOCALIZE_TEST_BATTERY_CHARGE_CANCEL_POWER_HIGH").c_str(),
                static_cast<int>(startingMaxLevel_)));
        return false;
    }
    return true;
}

// The wait for a charger is counted from here. The console's "r" also enters here, past the start
// check.
void BatteryChargeTestViewController::startChargeTest() {
    isTestRunning_ = true;
    waitStart_ = os::Clock::shared().now();
    std::weak_ptr<BatteryChargeTestViewController> weak =
        std::static_pointer_cast<BatteryChargeTestViewController>(shared_from_this());
    // The timer holds the controller weakly, so a tick after the screen is gone does nothing.
    checkTimer_ = os::Timer::repeating(1.0, [weak](os::Timer&) {
        if (auto self = weak.lock()) self->checkTimerTicker();
    });
    // The first look at the battery does not wait a second. It comes after the timer is stored
    // because the tick itself may end the run, and ending it has to find the timer to stop it.
    checkTimerTicker();
}

// Time is in seconds since charging was first seen, level in whole percent.
void BatteryChargeTestViewController::addSample(double time, int32_t level) {
    batteryData_.push_back({time, level});
}

// One step of the run. Without a charger it waits, gives up or reports an interruption, and
// returns; with one it extends the time axis and compares the level with the previous tick's,
// adding a sample on a change.
void BatteryChargeTestViewController::checkTimerTicker() {
    auto& device = hw::Device::current();
    const int32_t level = currentLevelPercent();
    // Read on each tick because drawNewPoints shifts the trace's level by it.
    brightness_ = device.screen().brightness();
    const hw::BatteryState state = device.battery().state();
    // Full counts as plugged in; otherwise a battery that reaches full would look like a pulled
    // charger.
    if (state == hw::BatteryState::Charging || state == hw::BatteryState::Full) {
        if (!isCharging_) {
            startMonitor();
            if (infoLabel_)
                infoLabel_->setText(CustomUtil::langStr("LOCALIZE_TEST_BATTERY_CHARGE_TITLE"));
            // Makes the comparison further down see no change on this tick, so the starting level
            // is not sampled twice.
            currentBatteryLevel_ = level;
            CustomSetting::showInfoOnMonitorWithFormat("Battery Level: %d %% - %.f secs", level,
                                                       0.0);
            addSample(0, level);
        }
        isCharging_ = true;
    } else {
        isCharging_ = false;
        // A set start date means charging had begun, so losing the charger spoils the run instead
        // of prolonging the wait.
        if (testStartDate_) {
            testInterrupted();
        } else if (waitStart_ && os::Clock::shared().now() - *waitStart_ >
                                     static_cast<double>(chargingMaxTimeEachPercentage_)) {
            // A charger that stays unseen as long as one point may take (a dead port): the
            // battery cannot be charged, from the level it had.
            batteryData_.clear();
            addSample(0, level);
            finish(Unable, false);
        }
        return;
    }
    const double now = os::Clock::shared().now();
    // The clock starts with the first charging tick, which makes elapsed 0 there and matches the
    // time of the first sample.
    if (!testStartDate_) testStartDate_ = now;
    const double elapsed = now - *testStartDate_;
    addScaleMarksUpTo(elapsed);
    if (level == currentBatteryLevel_) {
        // Measured from the last change of level, so the limit applies to a single point and not
        // to the whole run.
        if (!batteryData_.empty() && elapsed - batteryData_.back().time >
                                         static_cast<double>(chargingMaxTimeEachPercentage_)) {
            // The stall sample carries the limit, not the time waited.
            addSample(static_cast<double>(chargingMaxTimeEachPercentage_), level);
            finish(Unable, false);
        }
    } else {
        CustomSetting::showInfoOnMonitorWithFormat("Battery Level: %d %% - %.f secs", level,
                                                   elapsed);
        addSample(elapsed, level);
        if (batteryData_.size() >= 2) {
            const int32_t rise =
                batteryData_.back().level - batteryData_[batteryData_.size() - 2].level;
            // A point should have passed with each change, so a rise of two or more leaves no
            // single point to time and ends the run at once.
            if (rise >= 2) {
                // Newer systems report the level in coarser steps: a jump is no fault there.
                if (chargeSystemMajorVersion() >= 17)
                    finish(Normal, true);
                else
                    finish(TooFast, false);
            } else if (rise < 0) {
                finish(Unable, false);
            } else if (static_cast<int64_t>(batteryData_.size()) - 2 >= chargingForLevels_ - 1) {
                // With chargingForLevels_ at 2 this is reached at the third sample: the starting
                // level, the end of the partial point and the end of one whole point.
                const double t = batteryData_.back().time;
                CustomSetting::showInfoOnMonitorWithFormat("Charging Speed: %.1f (secs/per)", t);
                // Each limit belongs to the slower band: 19 is too fast, 20 normal, 360 too slow
                // and 600 unable.
                const uint64_t result = t < 20    ? TooFast
                                        : t < 360 ? Normal
                                        : t < 600 ? TooSlow
                                                  : Unable;
                finish(result, true);
            }
        }
    }
    // Kept for the comparison on the next tick.
    currentBatteryLevel_ = level;
    axisRightMostTime_ = elapsed;
}

// Closes a run with its verdict. The finished flag is false for a run cut short by a stall, a fall
// or a jump; it goes into the log as is_finished and also decides whether the console's fake data
// is still accepted.
void BatteryChargeTestViewController::finish(uint64_t result, bool finished) {
    chargeResult_ = result;
    isTestFinished_ = finished;
    os::Value times = os::Value::array(), levels = os::Value::array();
    for (const auto& sample : batteryData_) {
        // Whole seconds stay integers, as the first and the stall sample are written.
        if (sample.time == std::floor(sample.time))
            times.push_back(static_cast<int64_t>(sample.time));
        else
            times.push_back(sample.time);
        levels.push_back(sample.level);
    }
    os::Value record = os::Value::object();
    // Entries of the two lists match by index, and showResult refuses a record whose lists differ
    // in length.
    record["kTestHistoryBatteryChargeElapsedTimes"] = times;
    record["kTestHistoryBatteryChargeBatteryLevels"] = levels;
    record["kTestHistoryBatteryChargeResult"] = chargeResult_;
    CustomSetting::sharedInstance().addTestHistoryToTest_withResult(testId_, record);
    // Set before the report opens, as its second button chooses between passed and failed by this
    // score.
    testScore_ = testScoreForChargeResult(chargeResult_);
    isTestRunning_ = false;
    checkTimer_.reset();
    sendExamLog();
    showResult();
}

// Ends a run without a verdict: nothing goes into the history and the score is left alone, but
// samples already taken are still sent. With isTestRunning_ off, closePressed no longer asks for
// confirmation.
void BatteryChargeTestViewController::testInterrupted() {
    if (monitorView_) monitorView_->removeFromSuperview();
    if (axisLabel_) axisLabel_->removeFromSuperview();
    isTestRunning_ = false;
    checkTimer_.reset();
    isTestInterrupted_ = true;
    if (infoLabel_) infoLabel_->setText("");
    testCancelledWithTitle_message(
        CustomUtil::langStr("LOCALIZE_COMMON_NOTICE"),
        CustomUtil::langStr("LOCALIZE_TEST_BATTERY_CHARGE_CANCEL_INTERRUPTED"));
    sendExamLog();
}

// Waiting for a charger counts as running too, so leaving the app then also cancels.
void BatteryChargeTestViewController::applicationDidEnterBackground() {
    if (isTestRunning_) testInterrupted();
}

// Keys are the level reached, values the seconds since the previous sample: 50, 51, 52 at 0, 40
// and 130 seconds give "51": 40 and "52": 90. After a stall the level repeats, so the key moves up
// by one: 50 at 0 and again at 600 seconds gives "51": 600, the point that did not come.
os::Value BatteryChargeTestViewController::chargeDataOf(const std::vector<Sample>& samples,
                                                        uint64_t result) {
    os::Value data = os::Value::object();
    for (size_t i = 1; i < samples.size(); ++i) {
        const int32_t key = samples[i].level + (result == Unable ? 1 : 0);
        data[os::format("%d", key)] = samples[i].time - samples[i - 1].time;
    }
    return data;
}

void BatteryChargeTestViewController::sendExamLog() {
    // One sample has no interval to report, so a run that saw no charger sends nothing.
    if (batteryData_.size() < 2) return;
    os::Value body = os::Value::object();
    body["uuid"] = CustomUtil::getOpenUUID();
    body["mach"] = CustomUtil::getMachRawName();
    body["model"] = CustomUtil::getModelName().value_or("");
    body["capacity"] = CustomUtil::getSpaceSize();
    body["osver"] = hw::Device::current().systemVersion();
    body["period"] = 600;
    body["is_finished"] = isTestFinished_;
    body["data"] = chargeDataOf(batteryData_, chargeResult_);
    const std::string url = os::format("%@api/kvp_battery_health/charge",
                                       CustomSetting::sharedInstance().apiServerURL());
    CustomAPI::postToURL_parameters_target_method_urlDescription(
        url, body, APITarget(), os::format("Send Exam Log (%d)", static_cast<int>(testId_)));
}

// The keys are looked up exactly as written, FAIELD included, so changing the spelling here alone
// would lose the text. None falls through to "Unknown".
std::string BatteryChargeTestViewController::localizedChargeResult(uint64_t result) {
    switch (result) {
        case Normal:
            return CustomUtil::langStr("LOCALIZE_TEST_BATTERY_CHARGE_FUNCTION_NORMAL");
        case TooSlow:
            return CustomUtil::langStr("LOCALIZE_TEST_BATTERY_CHARGE_FAIELD_TOO_SLOW");
        case TooFast:
            return CustomUtil::langStr("LOCALIZE_TEST_BATTERY_CHARGE_FAIELD_TOO_FAST");
        case Unable:
            return CustomUtil::langStr("LOCALIZE_TEST_BATTERY_CHARGE_FAIELD_UNABLE_TO_CHARGE");
        default:
            return "Unknown";
    }
}

// The report's button compares with exactly 100, so a score in between would count as failed.
int32_t BatteryChargeTestViewController::testScoreForChargeResult(uint64_t result) {
    return result == Normal ? 100 : 0;
}

// The parts add up to 120 times the pace: at 90 seconds a point, 7200 + 1350 + 2250 = 10800
// seconds, or three hours.
int64_t BatteryChargeTestViewController::estimatedFullChargeSeconds(double secondsPerPoint) {
    // 80 points at the measured pace, then 10 at 1.5 times and 10 at 2.5 times as long.
    const double seconds =
        80 * secondsPerPoint + 10 * 1.5 * secondsPerPoint + 10 * 2.5 * secondsPerPoint;
    // A record without a usable rise gives nothing to convert.
    if (!std::isfinite(seconds) || seconds < 1 ||
        seconds > static_cast<double>(std::numeric_limits<int32_t>::max()))
        return 0;
    const auto whole = static_cast<int64_t>(seconds);
    // Cuts down to whole minutes, so 10848 becomes 10800. Anything under a minute becomes 0, which
    // the report shows as unknown.
    return whole / 60 * 60;
}

// Releases what a run holds and may be called when none is active: resetting an empty timer or
// observer does nothing, and setMonitoring ignores a state it already has.
void BatteryChargeTestViewController::stopTest() {
    TestProViewController::stopTest();
    shouldStopAnimation_ = true;
    checkTimer_.reset();
    // Only this screen's use of monitoring ends; other users keep theirs.
    setMonitoring(false);
    backgroundObserver_.reset();
    if (!batteryData_.empty()) {
        std::string lines;
        for (const auto& sample : batteryData_)
            lines += os::format("%d - %d\n", sample.level, static_cast<int>(sample.time));
        CustomSetting::showInfoOnMonitorWithFormat("Battery Data (BL - Time): %@", "\n" + lines);
    }
}

// Closes in one of three ways: a report that was just looked at ends as unavailable, a running
// test asks first, and the rest stops and closes at once.
void BatteryChargeTestViewController::closePressed() {
    // The last run's report, opened again and closed, measured nothing in this run: no fault.
    if (isOneTap() && historyView_ && batteryData_.empty() && !isTestRunning_) {
        stopTest();
        testUnavailableWithReason(
            CustomUtil::langStr("LOCALIZE_TEST_BATTERY_CHARGE_REPORT_ONLY_READ"));
        return;
    }
    // An automatic close skips the question. Otherwise the test goes on while the question is
    // open, since stopTest waits for the confirmation.
    if (isTestRunning_ && !callingClosePressedAutomatically_) {
        std::weak_ptr<BatteryChargeTestViewController> weak =
            std::static_pointer_cast<BatteryChargeTestViewController>(shared_from_this());
        confirmClosePressedWithCompletion([weak] {
            auto self = weak.lock();
            if (!self) return;
            self->stopTest();
            // Calls the base version directly, so the question above is not met a second time.
            self->TestProViewController::closePressed();
        });
        return;
    }
    stopTest();
    TestProViewController::closePressed();
}

// Handles console commands. "r" starts a run whatever the start check said; "fd" and "fd2" open
// the report on made-up numbers for a pass or a failure.
void BatteryChargeTestViewController::monitorExamSetting(const std::string& setting) {
    if (setting == "r") {
        CustomSetting::showInfoOnMonitor("Run directly after closing alert by console.");
        startChargeTest();
        return;
    }
    if (isTestFinished_) return;
    if (setting == "fd" || setting == "fd2") {
        const bool passed = setting == "fd";
        CustomSetting::showInfoOnMonitor(passed ? "Use fake data with success result."
                                                : "Use fake data with failure result.");
        msUseFakeDataPassed_ = passed;
        msUseFakeDataFailed_ = !passed;
        // Makes further fake commands bounce off the check above until resetAllData clears the
        // flag.
        isTestFinished_ = true;
        testScore_ = passed ? 100 : 0;
        // Takes away an open report with its buttons before showResult builds the new one.
        removeObjectsOfTestResult();
        showResult();
    }
}

std::optional<std::string> BatteryChargeTestViewController::stringForExamSettingInfo() const {
    std::string text = "Example: \"r\" to run directly after closing alert by console.\n";
    // Lists the fake commands under the same condition that monitorExamSetting sets for accepting
    // them.
    if (!isTestFinished_) {
        text += "Example: \"fd\" to use fake data with success result.\n";
        text += "Example: \"fd2\" to use fake data with failure result.\n";
    }
    return text;
}
