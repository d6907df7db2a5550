/*
 * Keeps the SIM's carrier, the radio technology and the signal bars behind one mutex, and derives
 * from them what an app is told. The carrier and radio queries first ask the device whether its
 * cellular part works, so a dead part hides the stored state without erasing it. A technology is
 * reported only while both a radio and a carrier are set, and the bar count depends on that answer
 * in turn.
 */
#include "hw/Telephony.h"

#include <algorithm>

#include "hw/Device.h"

namespace hw {

Telephony::Telephony(Device& device) : device_(device) {}

void Telephony::load(const Profile& profile) {
    std::lock_guard lock(mutex_);
    carrier_.reset();
    // Cleared as well, or insertSIMCard() could bring back a card from the earlier profile.
    removedCarrier_.reset();
    radio_.reset();
    signalBars_ = 0;
    if (profile.carrier) {
        const CarrierSpec& c = *profile.carrier;
        carrier_ = Carrier{c.name, c.mcc, c.mnc, c.iso, c.allowsVOIP};
        radio_ = c.radio;
        signalBars_ = c.signalBars;
    }
}

std::optional<Carrier> Telephony::subscriberCellularProvider() const {
    // A dead baseband answers nothing, not even the SIM's carrier.
    if (!device_.partWorks(Component::Cellular)) return std::nullopt;
    std::lock_guard lock(mutex_);
    return carrier_;
}

std::optional<std::string> Telephony::currentRadioAccessTechnology() const {
    if (!device_.partWorks(Component::Cellular)) return std::nullopt;
    std::lock_guard lock(mutex_);
    if (!radio_ || !carrier_) return std::nullopt;
    return std::string(kRadioAccessTechnologyPrefix) + *radio_;
}

void Telephony::setCarrier(std::optional<Carrier> carrier) {
    std::lock_guard lock(mutex_);
    carrier_ = std::move(carrier);
}

void Telephony::removeSIMCard() {
    std::lock_guard lock(mutex_);
    if (!carrier_) return;
    removedCarrier_ = std::move(carrier_);
    // A moved-from optional still counts as holding a value; without this reset hasSIMCard() would
    // stay true.
    carrier_.reset();
}

void Telephony::insertSIMCard() {
    std::lock_guard lock(mutex_);
    if (carrier_ || !removedCarrier_) return;
    carrier_ = std::move(removedCarrier_);
    removedCarrier_.reset();
}

bool Telephony::hasSIMCard() const {
    std::lock_guard lock(mutex_);
    return carrier_.has_value();
}

void Telephony::setRadio(std::optional<std::string> radio) {
    std::lock_guard lock(mutex_);
    radio_ = std::move(radio);
}

int Telephony::signalBars() const {
    // Must come before the lock: the call takes the same non-recursive mutex.
    if (!currentRadioAccessTechnology()) return 0;
    std::lock_guard lock(mutex_);
    return signalBars_;
}

void Telephony::setSignalBars(int bars) {
    std::lock_guard lock(mutex_);
    // 7 is stored as 4, -2 as 0.
    signalBars_ = std::clamp(bars, 0, 4);
}

}  // namespace hw
