// The headphone plug and the charging connector: each polls its plug every 0.1 s and passes when
// the state differs from the one found at set-up.
#include "core/CustomUtil.h"
#include "hw/Battery.h"
#include "hw/Device.h"
#include "hwtests/buttons/ButtonTestPictures.h"
#include "hwtests/buttons/ButtonTestScreens.h"
#include "ui/ImageView.h"

namespace {

// The square picture of the plug screens: the view's width, centred down the view.
gfx::Rect plugSquare(float width, float height) {
    return {0, (height - width) / 2.0, width, width};
}

}  // namespace

// ---- headphone plug ----

void EarphoneJackTestViewController::initString() {
    const std::string prefix = "LOCALIZE_EARPHONEJACKTEST";
    setupString({{kTestStringTitle, CustomUtil::langStr(prefix + "_TITLE")},
                 {kTestStringHint, CustomUtil::langStr(prefix + "_HINT")}});
}

void EarphoneJackTestViewController::drawPicture() {
    phoneImg_ = std::make_shared<ui::ImageView>(plugSquare(viewWidth_, viewHeight_));
    phoneImg_->setImage(buttonpictures::phoneWithHeadset(
        viewWidth_, buttonpictures::headphoneJackOnTop(CustomUtil::getMachRawName())));
    phoneImg_->setAccessibilityIdentifier("EarphoneJackTest.picture");
    view()->addSubview(phoneImg_);
}

void EarphoneJackTestViewController::beginTest() {
    isPlugged_ = CustomUtil::isHeadsetPluggedIn();
    std::weak_ptr<EarphoneJackTestViewController> weak =
        std::static_pointer_cast<EarphoneJackTestViewController>(shared_from_this());
    jackTimer_ = os::Timer::repeating(0.1, [weak](os::Timer&) {
        if (auto self = weak.lock()) self->checkPlugged();
    });
}

void EarphoneJackTestViewController::checkPlugged() {
    if (CustomUtil::isHeadsetPluggedIn() == isPlugged_) return;
    jackTimer_.reset();
    testPassed();
}

std::optional<std::string> EarphoneJackTestViewController::whatWasMissing() const {
    return CustomUtil::langStr(isPlugged_ ? "LOCALIZE_REPORT_MISSING_JACK_OUT"
                                          : "LOCALIZE_REPORT_MISSING_JACK_IN");
}

void EarphoneJackTestViewController::stopTest() {
    TestViewController::stopTest();
    jackTimer_.reset();
}

void EarphoneJackTestViewController::closePressed() {
    ActionTestViewController::closePressed();
    jackTimer_.reset();
}

// ---- charging connector ----

ConnectorTestViewController::ConnectorTestViewController()
    : monitoringUser_("ConnectorTestViewController") {}

ConnectorTestViewController::~ConnectorTestViewController() {
    // The battery's monitoring is counted per user: ours goes with the screen.
    hw::Device::current().battery().setMonitoringEnabled(false, monitoringUser_);
}

bool ConnectorTestViewController::pluggedNow() {
    const hw::Battery& battery = hw::Device::current().battery();
    const hw::BatteryState state = battery.state();
    // Power from a wireless pad says nothing of the port: only the cable's counts.
    return (state == hw::BatteryState::Charging || state == hw::BatteryState::Full) &&
           battery.powerSource() == hw::Charger::Cable;
}

void ConnectorTestViewController::setFirstTimeFlag() {
    // The state reads unknown while nobody monitors the battery (another screen may have switched
    // its monitoring off): this screen monitors it for itself while it runs.
    hw::Device::current().battery().setMonitoringEnabled(true, monitoringUser_);
    checkFlag_ = pluggedNow();
    isPlugged_ = checkFlag_;
}

void ConnectorTestViewController::initString() {
    setFirstTimeFlag();
    const std::string prefix = "LOCALIZE_CONNECTORTEST";
    setupString({{kTestStringTitle, CustomUtil::langStr(prefix + "_TITLE")},
                 {kTestStringHint,
                  CustomUtil::langStr(prefix + (checkFlag_ ? "_HINT_UNPLUG" : "_HINT_PLUG"))}});
}

void ConnectorTestViewController::drawPicture() {
    phoneImg_ = std::make_shared<ui::ImageView>(plugSquare(viewWidth_, viewHeight_));
    phoneImg_->setImage(buttonpictures::phoneWithCable(viewWidth_));
    phoneImg_->setAccessibilityIdentifier("ConnectorTest.picture");
    view()->addSubview(phoneImg_);
}

void ConnectorTestViewController::beginTest() {
    std::weak_ptr<ConnectorTestViewController> weak =
        std::static_pointer_cast<ConnectorTestViewController>(shared_from_this());
    jackTimer_ = os::Timer::repeating(0.1, [weak](os::Timer&) {
        if (auto self = weak.lock()) self->checkPlugged();
    });
}

void ConnectorTestViewController::checkPlugged() {
    isPlugged_ = pluggedNow();
    if (isPlugged_ == checkFlag_) return;
    stopTest();
    testPassed();
}

std::optional<std::string> ConnectorTestViewController::whatWasMissing() const {
    return CustomUtil::langStr(checkFlag_ ? "LOCALIZE_REPORT_MISSING_CABLE_OUT"
                                          : "LOCALIZE_REPORT_MISSING_CABLE_IN");
}

void ConnectorTestViewController::stopTest() {
    TestViewController::stopTest();
    jackTimer_.reset();
    hw::Device::current().battery().setMonitoringEnabled(false, monitoringUser_);
}
