/*
 * Runs the Wi-Fi test as a chain of timed stages on top of the item list screen. Until the test
 * starts, a fast timer keeps hasEnabled_ in step with the Wi-Fi state, and startPressed uses it to
 * warn, to wait through joinWait_ or to run. Each stage then shows the result of what the stage
 * before it measured and takes the next measurement, with the members carrying values between
 * them. The verdict rests on the Wi-Fi address alone; the public address and the error count only
 * affect their own items.
 */
#include "hwtests/connection/WiFiTestViewController.h"

#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "hwtests/connection/ConnectionProbe.h"
#include "hwtests/connection/ConnectionTexts.h"
#include "net/Reachability.h"

namespace {
constexpr const char* kWiFiPrefix = "LOCALIZE_WIFITEST";
}

void WiFiTestViewController::viewDidLoad() {
    ItemListTestViewController::viewDidLoad();
    // Set before the first check, so a device already on Wi-Fi does not have its Start button set
    // up a second time.
    hasEnabled_ = true;
    std::weak_ptr<ui::ViewController> weak = shared_from_this();
    wifiTimer_ = os::Timer::repeating(0.1, [weak](os::Timer&) {
        if (auto self = std::static_pointer_cast<WiFiTestViewController>(weak.lock()))
            self->chkNetworkType();
    });
    // Known before the first tick: a Start pressed at once off Wi-Fi is warned, not run.
    chkNetworkType();
}

void WiFiTestViewController::initString() {
    setupString(ConnectionTexts::strings(kWiFiPrefix, 4));
}

void WiFiTestViewController::chkNetworkType() {
    if (CustomSetting::isUsingWiFi()) {
        // Only the change from off to on touches the button; otherwise it would be rewritten at
        // every tick, ten times a second.
        if (!hasEnabled_) {
            setNextBtnText_isEnabled_toMethod_target(
                CustomUtil::langStr("LOCALIZE_TESTVIEW_COMMON_TEST_START"), true,
                &ItemListTestViewController::startPressed,
                std::static_pointer_cast<ItemListTestViewController>(shared_from_this()));
        }
        hasEnabled_ = true;
    } else {
        hasEnabled_ = false;
    }
}

void WiFiTestViewController::startPressed() {
    // Also covers a button that chkNetworkType enabled again during the wait: a press before the
    // next poll does nothing.
    if (stage() != kNotStarted || joinWait_.waiting()) return;
    if (!hasEnabled_ && !warned_) {
        warned_ = true;
        ConnectionTexts::showWarning(*this, CustomUtil::langStr("LOCALIZE_WIFITEST_WARN"));
        return;
    }
    if (!hasEnabled_) {
        // Asked once already: Wi-Fi has had its chance to be switched on and now has to join.
        std::weak_ptr<ui::ViewController> weak = shared_from_this();
        joinWait_.startTestOnceJoined(
            std::static_pointer_cast<ItemListTestViewController>(shared_from_this()),
            [weak] {
                auto self = std::static_pointer_cast<WiFiTestViewController>(weak.lock());
                return self && self->hasEnabled_;
            },
            CustomUtil::langStr("LOCALIZE_ONETAP_FAIL_WIFI"));
        return;
    }
    // From here the button belongs to the running test, and a change of network must not turn it
    // back into Start.
    wifiTimer_.reset();
    ItemListTestViewController::startPressed();
}

void WiFiTestViewController::runStage(int32_t stage) {
    switch (stage) {
        case 0:
            isNetAvail_ = net::Reachability::shared().isReachable();
            // The baseline for the last stage, which counts only errors added since this point.
            errPacket_ = ConnectionProbe::errorTotal("en");
            advanceAfter();
            break;
        case 1:
            showItemResultImgWithScore_ItemNo(100, 0);
            wifiIP_ = ConnectionProbe::interfaceAddress("en0");
            advanceAfter();
            break;
        case 2: {
            showItemResultImgWithScore_ItemNo(wifiIP_ == "-" ? 60 : 100, 1);
            setItemText(2, ConnectionTexts::itemWithValue(kWiFiPrefix, 2, wifiIP_));
            // Without a local address or reachability no request is sent, and the stage moves on
            // after the usual delay.
            if (wifiIP_ == "-" || !isNetAvail_) {
                pubIP_ = "-";
                advanceAfter();
                break;
            }
            // The next stage waits for the answer (and at least the stage's second).
            std::weak_ptr<ui::ViewController> weak = shared_from_this();
            // Counts the two events still to come, the delay and the answer, in either order. An
            // answer after 0.2 seconds takes it from 2 to 1, and the delay then takes it to 0 and
            // advances. Both copies of step share this one counter.
            auto pending = std::make_shared<int>(2);
            auto step = [weak, pending] {
                if (--*pending > 0) return;
                if (auto self = std::static_pointer_cast<WiFiTestViewController>(weak.lock()))
                    self->advance();
            };
            after(kStageDelay, step);
            ConnectionProbe::lookUpPublicAddress(
                [weak, step](const ConnectionProbe::AddressLookup& l) {
                    if (auto self = std::static_pointer_cast<WiFiTestViewController>(weak.lock())) {
                        // Stored before step is called, since step may advance straight into the
                        // stage that shows it.
                        self->pubIP_ = l.address;
                        step();
                    }
                });
            break;
        }
        case 3:
            showItemResultImgWithScore_ItemNo(pubIP_ == "-" ? 60 : 100, 2);
            setItemText(3, ConnectionTexts::itemWithValue(kWiFiPrefix, 3, pubIP_));
            advanceAfter();
            break;
        default: {
            const uint64_t errors =
                ConnectionProbe::errorsSince(errPacket_, ConnectionProbe::errorTotal("en"));
            // The limit itself still counts as normal: 5000 new errors score 100 and 5001 score 0.
            // No further stage is scheduled after this one.
            const bool normal = errors <= kMaxErrors;
            showItemResultImgWithScore_ItemNo(normal ? 100 : 0, 3);
            setItemText(4, ConnectionTexts::itemWithValue(
                               kWiFiPrefix, 4,
                               CustomUtil::langStr(normal ? "LOCALIZE_WIFITEST_ITEM04_NORMAL"
                                                          : "LOCALIZE_WIFITEST_ITEM04_ERROR")));
            break;
        }
    }
}

bool WiFiTestViewController::isPassed() const {
    return !wifiIP_.empty() && wifiIP_ != "-";
}

void WiFiTestViewController::endPressed() {
    // A press before the last stage is done, or after a result was given, has no effect.
    if (stage() < stageCount() || hasEnded()) return;
    const bool passed = isPassed();
    if (passed)
        testPassed();
    else
        testFailed();
    // Kept after a failure as well, when the value can be "-".
    CustomSetting::setPhoneInfo("WIFI_IP", wifiIP_);
}

void WiFiTestViewController::stopTest() {
    ItemListTestViewController::stopTest();
    wifiTimer_.reset();
    // Ends a wait still under way, so its poll cannot start or fail the test after the stop.
    joinWait_.cancel();
}
