/*
 * Runs three connectivity checks behind one start. The carrier lookup goes to a worker queue and
 * posts its result back to main, while the cellular and Wi-Fi checks share one pattern: arm the
 * host's time-out, pass at once if already connected, otherwise note a traffic counter, show the
 * skip entry and poll until a connection test or the counter's growth passes the stage. The
 * time-out block just stops the poll, since the host ends the stage itself.
 */
#include "flows/onetap/OneTapNetworkChecks.h"

#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "hw/Device.h"
#include "hw/SystemInfo.h"
#include "hw/Telephony.h"
#include "os/Format.h"
#include "os/Queue.h"
#include "os/RunLoop.h"
#include "shell/HUDView.h"

OneTapNetworkChecks::OneTapNetworkChecks(OneTapCheckHost& host) : host_(host) {}

OneTapNetworkChecks::~OneTapNetworkChecks() {
    examEnd();
}

// ---- carrier ----

void OneTapNetworkChecks::start(CheckType type) {
    // Any type other than these two is taken as Wi-Fi.
    if (type == CheckTypeCalling)
        startCarrierCheck();
    else if (type == CheckTypeCellular)
        testWWAN();
    else
        testWiFi();
}

void OneTapNetworkChecks::startCarrierCheck() {
    // Looked up here: the string tables belong to the main thread.
    carrierFailure_ = CustomUtil::langStr("LOCALIZE_ONETAP_FAIL_CARRIER");
    // The lookup may wait on the radio, so it runs off the main thread; the pool counts it as
    // work in flight, so a virtual clock cannot run past the stage's polls meanwhile. The check
    // is reached only from main, where it may also go away.
    std::weak_ptr<OneTapNetworkChecks> weak = weak_from_this();
    os::Queue::global().async([weak] {
        const bool passed = hasCarrier();
        // The worker does not lock the weak pointer; doing that on main alone means the last
        // reference cannot be dropped on a pool thread.
        os::Queue::main().async([weak, passed] {
            if (auto check = weak.lock()) check->testCarrier(passed);
        });
    });
}

bool OneTapNetworkChecks::hasCarrier() {
    const auto carrier = hw::Device::current().telephony().subscriberCellularProvider();
    // A provider with an empty country code counts as no carrier.
    return carrier && !carrier->mobileCountryCode.empty();
}

void OneTapNetworkChecks::testCarrier(bool passed) {
    if (passed)
        host_.completeStage(CheckScorePassed, std::nullopt);
    else
        host_.completeStage(CheckScoreFailed, carrierFailure_);
}

// ---- addresses and counters ----

std::optional<std::string> OneTapNetworkChecks::firstIPv4Of(const std::string& interface) {
    const auto list = hw::Device::current().system().interfaceAddresses();
    if (!list) return std::nullopt;
    for (const auto& entry : *list)
        if (entry.name == interface && entry.family == hw::AddressFamily::IPv4)
            return entry.address;
    return std::nullopt;
}

// Looks at the length alone and does not parse the text: four single digits with three dots make 7
// characters, four groups of three digits make 15.
bool OneTapNetworkChecks::isDottedAddress(const std::optional<std::string>& address) {
    return address && address->size() >= 7 && address->size() <= 15;
}

bool OneTapNetworkChecks::isWWANConnected() {
    return isDottedAddress(firstIPv4Of("pdp_ip0"));
}

int64_t OneTapNetworkChecks::getWWANPkts() {
    const auto list = hw::Device::current().system().interfaceAddresses();
    if (!list) return 0;
    int64_t bytes = 0;
    // Sums bytes, despite the method's name, over the link entries of the pdp_ip interfaces: 300
    // in and 200 out on one plus 50 in on another give 550. The cast makes the addition 64-bit.
    for (const auto& entry : *list)
        if (entry.family == hw::AddressFamily::Link && entry.name.starts_with("pdp_ip"))
            bytes += static_cast<int64_t>(entry.data.bytesIn) + entry.data.bytesOut;
    return bytes;
}

bool OneTapNetworkChecks::isWiFiConnected() {
    const auto list = hw::Device::current().system().interfaceAddresses();
    CustomSetting::showInfoOnMonitor(os::format("isWiFiConnected getifaddrs:%d", list ? 0 : -1));
    // Reads the interface list a second time, so the line logged above describes an earlier
    // reading.
    const auto address = firstIPv4Of("en0");
    if (address) CustomSetting::showInfoOnMonitor(os::format("WiFi IP:%@", *address));
    return isDottedAddress(address);
}

int64_t OneTapNetworkChecks::getWiFiPkts() {
    const auto list = hw::Device::current().system().interfaceAddresses();
    if (!list) return 0;
    int64_t packets = 0;
    // Packets here, not bytes as for cellular, and counted on awdl0 rather than on en0, where the
    // address is looked up.
    for (const auto& entry : *list)
        if (entry.family == hw::AddressFamily::Link && entry.name.starts_with("awdl0"))
            packets += static_cast<int64_t>(entry.data.packetsIn) + entry.data.packetsOut;
    return packets;
}

// ---- cellular ----

void OneTapNetworkChecks::testWWAN() {
    wwanTimer_.reset();
    std::weak_ptr<OneTapNetworkChecks> weak = weak_from_this();
    host_.startTestTimeoutTimerWithTimeoutBlock(
        [weak](bool) {
            if (auto checks = weak.lock()) checks->wwanTimer_.reset();
        },
        CustomUtil::langStr("LOCALIZE_ONETAP_FAIL_CELLULAR"));
    // The time-out is already armed, so this early pass has to stop it, or it could still end the
    // stage with 0.
    if (CustomSetting::isUsingWWAN() || isWWANConnected()) {
        host_.stopTimeoutTimer();
        host_.completeStage(CheckScorePassed, std::nullopt);
        return;
    }
    wwanPkts_ = getWWANPkts();
    host_.showSkipEntry(CustomUtil::langStr("LOCALIZE_ONETAP_CELLULAR_NEED_ENABLE"));
    wwanTimer_ = os::Timer::repeating(kWWANPoll, [weak](os::Timer&) {
        if (auto checks = weak.lock()) checks->chkWWANEnabled();
    });
}

void OneTapNetworkChecks::chkWWANEnabled() {
    // Any one sign is enough. With a baseline of 5000 bytes, a reading of 5000 alone keeps waiting
    // and 5001 passes.
    if (getWWANPkts() <= wwanPkts_ && !CustomUtil::hasCellularEnabled() &&
        !CustomSetting::isUsingWWAN())
        return;
    host_.stopTimeoutTimer();
    wwanTimer_.reset();
    // The skip entry would otherwise outlive its stage and skip the next one.
    HUDView::removeInfo(CustomUtil::langStr("LOCALIZE_ONETAP_CELLULAR_NEED_ENABLE"));
    if (host_.stage() == CheckTypeCellular) host_.completeStage(CheckScorePassed, std::nullopt);
}

// ---- Wi-Fi ----

void OneTapNetworkChecks::testWiFi() {
    wifiTimer_.reset();
    std::weak_ptr<OneTapNetworkChecks> weak = weak_from_this();
    host_.startTestTimeoutTimerWithTimeoutBlock(
        [weak](bool) {
            if (auto checks = weak.lock()) checks->wifiTimer_.reset();
        },
        CustomUtil::langStr("LOCALIZE_ONETAP_FAIL_WIFI"));
    if (CustomSetting::isUsingWiFi() || isWiFiConnected()) {
        host_.stopTimeoutTimer();
        host_.completeStage(CheckScorePassed, std::nullopt);
        return;
    }
    wifiPkts_ = getWiFiPkts();
    host_.showSkipEntry(CustomUtil::langStr("LOCALIZE_ONETAP_WIFI_NEED_ENABLE"));
    wifiTimer_ = os::Timer::repeating(kWiFiPoll, [weak](os::Timer&) {
        if (auto checks = weak.lock()) checks->chkWiFiPakt();
    });
}

void OneTapNetworkChecks::chkWiFiPakt() {
    // Unlike cellular, the counter must exceed the baseline by more than the margin: from 200
    // packets, 1200 still waits and 1201 passes.
    if (!CustomSetting::isUsingWiFi() && !isWiFiConnected() &&
        getWiFiPkts() <= wifiPkts_ + kWiFiPacketMargin)
        return;
    host_.stopTimeoutTimer();
    wifiTimer_.reset();
    HUDView::removeInfo(CustomUtil::langStr("LOCALIZE_ONETAP_WIFI_NEED_ENABLE"));
    if (host_.stage() == CheckTypeWiFi) host_.completeStage(CheckScorePassed, std::nullopt);
}

// Stops the polls but leaves the host's time-out as it is.
void OneTapNetworkChecks::examEnd() {
    wwanTimer_.reset();
    wifiTimer_.reset();
}
