#pragma once
// The cellular side: the subscriber's carrier and the current radio access technology.
#include <mutex>
#include <optional>
#include <string>

#include "hw/Profile.h"

namespace hw {

class Device;

struct Carrier {
    std::string carrierName;
    std::string mobileCountryCode;
    std::string mobileNetworkCode;
    std::string isoCountryCode;
    bool allowsVOIP = true;
};

// Radio access technologies are reported with this prefix ("CTRadioAccessTechnologyLTE").
inline constexpr const char* kRadioAccessTechnologyPrefix = "CTRadioAccessTechnology";

class Telephony {
  public:
    explicit Telephony(Device& device);
    void load(const Profile& profile);

    // nullopt without a SIM (or without cellular hardware).
    std::optional<Carrier> subscriberCellularProvider() const;
    // nullopt without service.
    std::optional<std::string> currentRadioAccessTechnology() const;

    void setCarrier(std::optional<Carrier> carrier);
    // The SIM tray: a removed card takes its carrier with it, and brings it back when it is put
    // back in. Removing a card that is not there, or inserting one twice, changes nothing.
    void removeSIMCard();
    void insertSIMCard();
    bool hasSIMCard() const;
    // "LTE", "NR", ...; nullopt for no service.
    void setRadio(std::optional<std::string> radio);

    // Signal strength as the status bar shows it: 0 to 4 bars, 0 without service.
    int signalBars() const;
    void setSignalBars(int bars);

  private:
    Device& device_;
    mutable std::mutex mutex_;
    std::optional<Carrier> carrier_;
    std::optional<Carrier> removedCarrier_;  // the card out of the tray
    std::optional<std::string> radio_;
    int signalBars_ = 0;
};

}  // namespace hw
