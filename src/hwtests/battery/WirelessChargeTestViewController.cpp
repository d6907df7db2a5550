/*
 * Passes the test once the battery reports charging, or full, with a wireless power source.
 * Appearing lays out the picture and then asks the user to get ready; the confirmation starts the
 * base's test action, switches battery monitoring on and starts a timer that polls the battery.
 * Power from another source only sets a flag, which later picks the text for what was missing.
 * Stopping ends the timer and gives the monitoring back.
 */
#include "hwtests/battery/WirelessChargeTestViewController.h"

#include <string>

#include "accessories/AccessoryManager.h"
#include "core/CustomUtil.h"
#include "gfx/Image.h"
#include "hw/Battery.h"
#include "hw/Device.h"
#include "os/Format.h"
#include "os/Queue.h"
#include "os/SystemLog.h"
#include "ui/ImageView.h"

namespace {

// Lists the protocols of an accessory first, then a blank line, then its identification fields.
// With no accessory connected the result is empty.
std::string describeAccessories() {
    std::string text;
    for (const auto& accessory :
         accessories::AccessoryManager::sharedAccessoryManager().connectedAccessories()) {
        for (const auto& protocol : accessory.protocolStrings)
            text += os::format("protocolString = %@\n", protocol);
        text += "\n";
        text += os::format("manufacturer = %@\n", accessory.manufacturer);
        text += os::format("name = %@\n", accessory.name);
        text += os::format("modelNumber = %@\n", accessory.modelNumber);
        text += os::format("serialNumber = %@\n", accessory.serialNumber);
        text += os::format("firmwareRevision = %@\n", accessory.firmwareRevision);
        text += os::format("hardwareRevision = %@\n", accessory.hardwareRevision);
        text += os::format("dockType = %@\n", accessory.dockType);
    }
    return text;
}

}  // namespace

void WirelessChargeTestViewController::viewDidLoad() {
    TestViewController::viewDidLoad();
    // Only a diagnostic line: the accessories connected, listed off the main thread.
    os::Queue::global().async([] {
        std::string text = describeAccessories();
        // The text is captured by value because the block on the main thread outlives this one.
        os::runOnMain([text] { os::SystemLog::shared().write(os::format("log : %@", text)); });
    });
}

void WirelessChargeTestViewController::viewWillAppear(bool animated) {
    TestViewController::viewWillAppear(animated);
    setupView();
}

void WirelessChargeTestViewController::initString() {
    strDict_.clear();
    strDict_[kTestStringTitle] = CustomUtil::langStr("LOCALIZE_WIRELESSCHARGE_TITLE");
    strDict_[kTestStringHint] = CustomUtil::langStr("LOCALIZE_WIRELESSCHARGE_HINT");
    setupString(strDict_);
}

void WirelessChargeTestViewController::setupView() {
    setupWithFrame(view()->frame());
    initString();
    drawPhone();
}

void WirelessChargeTestViewController::viewDidAppear(bool animated) {
    TestViewController::viewDidAppear(animated);
    // Asked once the screen is in its window, where an alert can be presented over it.
    askForThePad();
}

void WirelessChargeTestViewController::askForThePad() {
    // The timer belongs to the screen, so a strong pointer in its callback would let the screen
    // keep itself alive. Both callbacks lock the weak one and do nothing once the screen is gone.
    std::weak_ptr<WirelessChargeTestViewController> weak =
        std::static_pointer_cast<WirelessChargeTestViewController>(shared_from_this());
    checkPreparationWithTitle_message_confirmationBlock(
        CustomUtil::langStr("LOCALIZE_WIRELESSCHARGE_PREPARATION_CHECK_TITLE"),
        CustomUtil::langStr("LOCALIZE_WIRELESSCHARGE_PREPARATION_CHECK_MESSAGE"), [weak] {
            auto self = weak.lock();
            if (!self) return;
            self->setupActionTest();
            // Monitoring is counted per user, so this watch neither depends on another user
            // having switched it on nor blinds one when it stops.
            hw::Device::current().battery().setMonitoringEnabled(true, kMonitoringUser);
            // Remembers that this screen has a monitoring request open, so that stopTest withdraws
            // it once and only if it was made.
            self->monitoring_ = true;
            self->jackTimer_ = os::Timer::repeating(0.1, [weak](os::Timer&) {
                if (auto screen = weak.lock()) screen->checkPlugged();
            });
        });
}

void WirelessChargeTestViewController::drawPhone() {
    const double w = view()->frame().width(), h = view()->frame().height();
    if (!phoneImg_) {
        phoneImg_ = std::make_shared<ui::ImageView>();
        view()->addSubview(phoneImg_);
    }
    // A square as wide as the view, centred vertically: in a 400 by 800 view it starts at y = 200.
    phoneImg_->setFrame({0, (h - w) / 2, w, w});
    phoneImg_->setImage(gfx::Image::named("checkup_charge_wireless.png"));
}

void WirelessChargeTestViewController::checkPlugged() {
    const auto& battery = hw::Device::current().battery();
    const hw::BatteryState state = battery.state();
    if (state != hw::BatteryState::Charging && state != hw::BatteryState::Full) return;
    // Power through the cable says nothing of the coil: wait for the pad.
    if (battery.powerSource() != hw::Charger::Wireless) {
        // The flag stays set for later polls, so a cable seen once still decides the text of
        // whatWasMissing. Polling goes on, and moving the phone to a pad can still pass.
        chargedByCable_ = true;
        return;
    }
    testPassed();
}

std::optional<std::string> WirelessChargeTestViewController::whatWasMissing() const {
    return CustomUtil::langStr(chargedByCable_ ? "LOCALIZE_REPORT_MISSING_PAD_POWER_CABLE"
                                               : "LOCALIZE_REPORT_MISSING_PAD_POWER");
}

void WirelessChargeTestViewController::stopTest() {
    TestViewController::stopTest();
    if (phoneImg_) {
        phoneImg_->stopAnimating();
        phoneImg_->setAnimationImages({});
    }
    jackTimer_.reset();
    // A second call, or a stop before the user confirmed, finds the flag false and leaves the
    // monitoring count alone.
    if (monitoring_) {
        hw::Device::current().battery().setMonitoringEnabled(false, kMonitoringUser);
        monitoring_ = false;
    }
}

void WirelessChargeTestViewController::closePressed() {
    stopTest();
    TestViewController::closePressed();
}
