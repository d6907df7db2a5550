/*
 * Shows the newest location fix on a map and a panel and leaves the verdict to two answer buttons.
 * The views are built on the first appearance, and the tracker is started once the screen is on
 * view. newFix and newAddress keep the labels current and remember whether a good signal was ever
 * seen. Either answer stores what the tracker holds before it ends the test, and only the strict
 * mode weighs the remembered signal.
 */
#include "hwtests/gps/GPSTestViewController.h"

#include "core/CheckTypes.h"
#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "framework/sampling/GpsVerdict.h"
#include "hwtests/AnswerBar.h"
#include "hwtests/gps/GpsLocationAlert.h"
#include "maps/MapView.h"
#include "os/Format.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/View.h"

namespace {

// Makes the panel's centred white labels. The font may shrink to the width, so a long address or
// translation still fits its frame.
std::shared_ptr<ui::Label> gpsPanelLabel(const gfx::Rect& frame, double size,
                                         const std::string& text) {
    auto label = std::make_shared<ui::Label>(frame);
    label->setFont(gfx::Font::systemFont(size));
    label->setTextColor(gfx::Color::white());
    label->setTextAlignment(gfx::TextAlignment::Center);
    label->setAdjustsFontSizeToFitWidth(true);
    label->setText(text);
    return label;
}

}  // namespace

GPSTestViewController::~GPSTestViewController() {
    // Covers a screen that is released without stopTest; the tracker is null if location was never
    // usable.
    if (tracker_) tracker_->stop();
}

void GPSTestViewController::viewWillAppear(bool animated) {
    TestViewController::viewWillAppear(animated);
    // Keeps a later appearance from building a second map, panel and answer bar.
    if (setUp_) return;
    setUp_ = true;
    setupView();
}

void GPSTestViewController::setupView() {
    initString();
    setupWithFrame(view()->frame());
    drawMap();
}

// Location starts once the screen is on view, where its alerts can show.
void GPSTestViewController::viewDidAppear(bool animated) {
    TestViewController::viewDidAppear(animated);
    // Reappearing must not start a second tracker, and a test that has already ended must not
    // start one at all. setUp_ makes sure the labels that newFix writes to have been built.
    if (started_ || !setUp_ || hasEnded()) return;
    started_ = true;
    initGPS();
}

void GPSTestViewController::initString() {
    // The format joins the prefix and the suffix, giving the key LOCALIZE_GPSTEST_TITLE; the
    // failure text is found in the same way.
    strDict_[kTestStringTitle] = CustomUtil::langStr(os::format("%@_TITLE", "LOCALIZE_GPSTEST"));
    strDict_[kTestStringFailedMessage] =
        CustomUtil::langStr(os::format("%@_FAILED", "LOCALIZE_GPSTEST"));
    setupString(strDict_);
}

void GPSTestViewController::drawMap() {
    const double W = viewWidth_, H = viewHeight_;
    const double s = CustomSetting::scaledSizeOf(10);
    // The height is split into map, panel and a bottom eighth for the answers. With H = 800 the
    // panel is 150 high and the map 800 - 100 - 150 = 550.
    const double panelH = 3 * H / 16;
    mapView_ = std::make_shared<maps::MapView>(gfx::Rect(0, 0, W, H - H / 8 - panelH));
    mapView_->setShowsUserLocation(true);
    mapView_->setZoomEnabled(true);
    view()->addSubview(mapView_);

    auto panel = std::make_shared<ui::View>(gfx::Rect(0, H - H / 8 - panelH, W, panelH));
    panel->setBackgroundColor(gfx::Color(0.13, 0.18, 0.24));
    view()->addSubview(panel);
    // Two thirds of the panel hold the heading and the address, the last third the three boxes. A
    // panel of 150 gives two lines of 50 and boxes of 50.
    const double strip = panelH * 2 / 3;
    panel->addSubview(gpsPanelLabel({0, 0, W, strip / 2}, 1.2 * s,
                                    CustomUtil::langStr("LOCALIZE_GPSTEST_ITEM01")));
    addrLabel_ = gpsPanelLabel({0, strip / 2, W, strip / 2}, s, "");
    panel->addSubview(addrLabel_);
    const double boxW = W / 3, boxH = panelH / 3;
    const char* titles[] = {"LOCALIZE_GPSTEST_SIGNAL", "LOCALIZE_COMMON_SPEED",
                            "LOCALIZE_COMMON_ALTITUDE"};
    // Runs parallel to titles: entry i is the member that gets the value label under title i, so
    // both lists must keep the same order.
    std::shared_ptr<ui::Label>* values[] = {&signalLabel_, &speedLabel_, &altiLabel_};
    for (int i = 0; i < 3; ++i) {
        auto box = std::make_shared<ui::View>(gfx::Rect(i * boxW, strip, boxW, boxH));
        box->layer().setBorderWidth(0.5);
        box->layer().setBorderColor(gfx::Color::white());
        box->addSubview(gpsPanelLabel({0, 0, boxW, boxH / 2}, s, CustomUtil::langStr(titles[i])));
        *values[i] = gpsPanelLabel({0, boxH / 2, boxW, boxH / 2}, s, "-");
        box->addSubview(*values[i]);
        panel->addSubview(box);
    }

    // The buttons are kept by the screen, so their handlers hold it weakly to avoid a cycle of
    // owners.
    std::weak_ptr<GPSTestViewController> weak =
        std::static_pointer_cast<GPSTestViewController>(shared_from_this());
    const AnswerBar answers = addAnswerBar(
        *view(), W, H, gfx::Color(0.27, 0.65, 0.88),
        [weak] {
            if (auto self = weak.lock()) self->yesPressed();
        },
        [weak] {
            if (auto self = weak.lock()) self->noPressed();
        });
    yesBtn_ = answers.yes;
    noBtn_ = answers.no;
    bringCloseButtonToFront();
}

// Ends early when there is no receiver or location may not be used. tracker_ then stays null, and
// an answer given in that state stores nothing.
void GPSTestViewController::initGPS() {
    if (!hw::LocationManager::locationReceiverAvailable()) {
        testUnavailableWithReason(CustomUtil::langStr("LOCALIZE_ONETAP_NO_GPS"));
        return;
    }
    std::weak_ptr<GPSTestViewController> weak =
        std::static_pointer_cast<GPSTestViewController>(shared_from_this());
    const bool usable = gpsscreens::checkLocationUsable(alertPresenter(), isOneTap(), [weak] {
        if (auto self = weak.lock()) self->closePressed();
    });
    if (!usable) {
        if (gpsscreens::locationRefused()) permissionRefused(Permission::Location);
        return;
    }
    tracker_ = gpsscreens::GpsTracker::forScreen(weak);
    tracker_->start();
}

void GPSTestViewController::newFix(const hw::Location& location) {
    if (mapView_)
        mapView_->setRegion(maps::coordinateRegionMakeWithDistance(location.coordinate, 800, 800),
                            true);
    const bool good = gpsverdict::fixCounts(location, SampleUse::Screen);
    // Stays true after one good fix, even when a later one is poor. The label follows the newest
    // fix, so it may read not good while a strict Yes still passes.
    goodSignalSeen_ = goodSignalSeen_ || good;
    signalLabel_->setText(CustomUtil::langStr(good ? "LOCALIZE_GPSTEST_SIGNAL_GOOD"
                                                   : "LOCALIZE_GPSTEST_SIGNAL_NOTGOOD"));
    speedLabel_->setText(
        gpsscreens::speedText(location.speed, CustomUtil::langStr("LOCALIZE_GPSTEST_SPEED_UNIT")));
    altiLabel_->setText(os::format("%.2f %@", location.altitude,
                                   CustomUtil::langStr("LOCALIZE_COMMON_UNIT_METER")));
}

void GPSTestViewController::newAddress(const std::string& address) {
    if (addrLabel_) addrLabel_->setText(address);
}

void GPSTestViewController::storeFixAndAddress() {
    // The map is hidden on either answer, even when there is no tracker to store from.
    if (mapView_) mapView_->setHidden(true);
    if (!tracker_) return;
    if (tracker_->hasFix()) {
        const hw::Coordinate c = tracker_->coordinate();
        // Latitude comes first, with six decimals: 48.5 and 2.25 become "48.500000,2.250000".
        // Without a fix the record is left as it was, and the same goes for an empty address
        // below.
        CustomSetting::setPhoneInfo("GPS", os::format("%f,%f", c.latitude, c.longitude));
    }
    if (!tracker_->address().empty()) CustomSetting::setPhoneInfo("ADDRESS", tracker_->address());
}

void GPSTestViewController::yesPressed() {
    // A second tap, or a tap on the other button, must neither store again nor change a verdict
    // already given.
    if (hasEnded()) return;
    storeFixAndAddress();
    // In strict mode the user's Yes is not enough: without a good fix so far it counts as a
    // failure.
    if (strict() && !goodSignalSeen_)
        testFailed();
    else
        testPassed();
}

void GPSTestViewController::noPressed() {
    if (hasEnded()) return;
    storeFixAndAddress();
    testFailed();
}

void GPSTestViewController::stopTest() {
    TestViewController::stopTest();
    if (tracker_) tracker_->stop();
}

void GPSTestViewController::closePressed() {
    // The tracker is stopped before the base class closes the screen.
    stopTest();
    TestViewController::closePressed();
}
