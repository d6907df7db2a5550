#pragma once
// The one-tap carrier (5), cellular-data (20) and Wi-Fi (22) checks. The carrier check asks the
// telephony side for the SIM's carrier. The radio checks pass at once when the device is on that
// network or the interface has an address; otherwise they ask the user to switch the radio on
// (HUD with a skip button), watch the interface's traffic counters and give up with the stage
// time-out.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "flows/onetap/OneTapCheckHost.h"
#include "flows/onetap/OneTapInlineCheck.h"
#include "os/Timer.h"

class OneTapNetworkChecks : public OneTapInlineCheck,
                            public std::enable_shared_from_this<OneTapNetworkChecks> {
  public:
    static constexpr double kWWANPoll = 0.5;
    static constexpr double kWiFiPoll = 1.0;
    static constexpr int64_t kWiFiPacketMargin = 1000;

    explicit OneTapNetworkChecks(OneTapCheckHost& host);
    ~OneTapNetworkChecks() override;
    OneTapNetworkChecks(const OneTapNetworkChecks&) = delete;
    OneTapNetworkChecks& operator=(const OneTapNetworkChecks&) = delete;

    void start(CheckType type) override;
    // Asks for the carrier on the global queue and reports on main.
    void startCarrierCheck();
    static bool hasCarrier();
    void testCarrier(bool passed);

    void testWWAN();
    void chkWWANEnabled();
    static bool isWWANConnected();
    static int64_t getWWANPkts();

    void testWiFi();
    void chkWiFiPakt();
    static bool isWiFiConnected();
    static int64_t getWiFiPkts();

    // The end of a run, or of the stage: the polls stop.
    void examEnd();

  private:
    // The first IPv4 address of `interface`, if the list can be read and it has one.
    static std::optional<std::string> firstIPv4Of(const std::string& interface);
    static bool isDottedAddress(const std::optional<std::string>& address);

    OneTapCheckHost& host_;
    os::TimerSlot wwanTimer_, wifiTimer_;
    int64_t wwanPkts_ = 0;
    int64_t wifiPkts_ = 0;
    std::string carrierFailure_;  // the localised reason, ready before the lookup starts
};
