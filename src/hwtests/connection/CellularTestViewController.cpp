/*
 * Tests mobile data by fetching the device's public address over it and by counting how many
 * interface errors the run adds. Until the test starts, a timer keeps hasEnabled_ current, and
 * startPressed uses it to warn, wait or begin. The stages then share state: stage 0 records the
 * connection and the error total, stage 1 stores the address in IP_, and the later stages show
 * both results. The pass depends on the address alone; the error count changes only its own row.
 */
#include "hwtests/connection/CellularTestViewController.h"

#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "hwtests/connection/ConnectionProbe.h"
#include "hwtests/connection/ConnectionTexts.h"
#include "os/Format.h"

namespace {
constexpr const char* kCellularPrefix = "LOCALIZE_CELLULARTEST";
}

void CellularTestViewController::viewDidLoad() {
    std::weak_ptr<ui::ViewController> weak = shared_from_this();
    // Ten checks a second let a change of network be noticed before START and while joinWait_
    // waits; startPressed and stopTest end them.
    cellularTimer_ = os::Timer::repeating(0.1, [weak](os::Timer&) {
        if (auto self = std::static_pointer_cast<CellularTestViewController>(weak.lock()))
            self->chkNetworkType();
    });
    ItemListTestViewController::viewDidLoad();
    // Known before the first tick, as a Start pressed at once needs it.
    chkNetworkType();
}

void CellularTestViewController::initString() {
    setupString(ConnectionTexts::strings(kCellularPrefix, 3));
}

// Wi-Fi wins: in use, it gives false even with mobile data switched on, which is why startPressed
// asks again for Wi-Fi to tell the two kinds of false apart.
void CellularTestViewController::chkNetworkType() {
    if (CustomSetting::isUsingWiFi())
        hasEnabled_ = false;
    else if (CustomSetting::isUsingWWAN())
        hasEnabled_ = true;
    else
        hasEnabled_ = CustomUtil::hasCellularEnabled();
}

void CellularTestViewController::startPressed() {
    if (stage() != kNotStarted || joinWait_.waiting()) return;
    if (!hasEnabled_ && CustomSetting::isUsingWiFi()) {
        ConnectionTexts::showWarning(*this,
                                     CustomUtil::langStr("LOCALIZE_CELLULARTEST_WIFI_ENABLED"));
        return;
    }
    if (!hasEnabled_) {
        // Off Wi-Fi without mobile data: nothing tells a data switch that is off from a radio
        // that brings nothing, so the test measures whether mobile data comes, rather than
        // telling the person to switch on what may be on already.
        std::weak_ptr<ui::ViewController> weak = shared_from_this();
        // The timer is left running here, because the condition reads hasEnabled_, which
        // chkNetworkType alone refreshes.
        joinWait_.startTestOnceJoined(
            std::static_pointer_cast<ItemListTestViewController>(shared_from_this()),
            [weak] {
                auto self = std::static_pointer_cast<CellularTestViewController>(weak.lock());
                return self && self->hasEnabled_;
            },
            CustomUtil::langStr("LOCALIZE_ONETAP_FAIL_CELLULAR"));
        return;
    }
    cellularTimer_.reset();
    ItemListTestViewController::startPressed();
}

void CellularTestViewController::runStage(int32_t stage) {
    switch (stage) {
        case 0:
            // Both are taken before the lookup: the error total is the base that the last stage
            // counts from, and isNetAvail_ decides later whether silent services can excuse a
            // missing address.
            isNetAvail_ = CustomSetting::isUsingWWAN();
            errPacket_ = ConnectionProbe::errorTotal("pdp_ip");
            advanceAfter();
            break;
        case 1: {
            showItemResultImgWithScore_ItemNo(100, 0);
            if (!isNetAvail_) {
                IP_ = "-";
                advanceAfter();
                break;
            }
            std::weak_ptr<ui::ViewController> weak = shared_from_this();
            // The stage goes on when both the delay and the lookup are done, in either order: the
            // count goes from 2 to 1 at the first and to 0 at the second, which advances.
            auto pending = std::make_shared<int>(2);
            auto step = [weak, pending] {
                if (--*pending > 0) return;
                if (auto self = std::static_pointer_cast<CellularTestViewController>(weak.lock()))
                    self->advance();
            };
            after(kStageDelay, step);
            ConnectionProbe::lookUpPublicAddress([weak,
                                                  step](const ConnectionProbe::AddressLookup& l) {
                if (auto self = std::static_pointer_cast<CellularTestViewController>(weak.lock())) {
                    self->IP_ = l.address;
                    // Asked over a working data path, the services themselves gave nothing.
                    if (l.address == "-" && !l.offline && !l.unanswered.empty()) {
                        std::string services;
                        for (const std::string& service : l.unanswered)
                            services += (services.empty() ? "" : ", ") + service;
                        self->unansweredServices_ = services;
                    }
                    step();
                }
            });
            break;
        }
        case 2:
            // A missing address scores 60 on this row. Rows count from 0 here and items from 1 in
            // setItemText, so 1 and 2 mean the same line.
            showItemResultImgWithScore_ItemNo(IP_ == "-" ? 60 : 100, 1);
            setItemText(2, ConnectionTexts::itemWithValue(kCellularPrefix, 2, IP_));
            advanceAfter();
            break;
        // With kMaxErrors at 10, 10 new errors are normal and 11 are not. Nothing advances from
        // here; endPressed takes over.
        default: {
            const uint64_t errors =
                ConnectionProbe::errorsSince(errPacket_, ConnectionProbe::errorTotal("pdp_ip"));
            const bool normal = errors <= kMaxErrors;
            showItemResultImgWithScore_ItemNo(normal ? 100 : 0, 2);
            setItemText(3, ConnectionTexts::itemWithValue(
                               kCellularPrefix, 3,
                               CustomUtil::langStr(normal ? "LOCALIZE_CELLULARTEST_ITEM03_NORMAL"
                                                          : "LOCALIZE_CELLULARTEST_ITEM03_ERROR")));
            break;
        }
    }
}

bool CellularTestViewController::isPassed() const {
    return !IP_.empty() && IP_ != "-";
}

void CellularTestViewController::endPressed() {
    if (stage() < stageCount() || hasEnded()) return;
    // Kept whatever the outcome, so a lookup without an address stores "-".
    CustomSetting::setPhoneInfo("CELLULAR_IP", IP_);
    if (isPassed()) {
        testPassed();
    } else if (isNetAvail_ && !unansweredServices_.empty()) {
        // A service that does not answer says nothing of the radio: no score either way.
        testUnavailableWithReason(os::format(
            CustomUtil::langStr("LOCALIZE_CELLULARTEST_SERVICES_SILENT"), unansweredServices_));
    } else {
        testFailed();
    }
}

void CellularTestViewController::stopTest() {
    ItemListTestViewController::stopTest();
    cellularTimer_.reset();
    joinWait_.cancel();
}
