/*
 * Builds a map under a translucent card, then fills the card from location fixes and turns it into
 * a pass once an address comes in. The first appearance lays out the views and starts a short
 * timer, which leads to the location checks and the tracker. From then on newFix refreshes the map
 * and the figures, while newAddress or the end of the countdown enables the complete button. That
 * button's callback reads testResult_ at the moment it is asked, so an address that comes after
 * the countdown can still change the outcome.
 */
#include "hwtests/gps/GPSProTestViewController.h"

#include <algorithm>

#include "core/CustomUtil.h"
#include "hwtests/gps/GpsLocationAlert.h"
#include "maps/MapView.h"
#include "os/Format.h"
#include "ui/Label.h"
#include "ui/ScrollView.h"
#include "ui/View.h"

// Repeats the clean-up of stopTest for a screen that is released without it. The tracker is null
// until initGPS gets past its checks.
GPSProTestViewController::~GPSProTestViewController() {
    startTimer_.reset();
    if (tracker_) tracker_->stop();
}

void GPSProTestViewController::viewWillAppear(bool animated) {
    TestProViewController::viewWillAppear(animated);
    // Appearing can happen more than once for the same screen; without the flag a second map and
    // card would be stacked on the first.
    if (setUp_) return;
    setUp_ = true;
    setupView();
}

void GPSProTestViewController::setupView() {
    initString();
    setupWithFrame(view()->frame());
    setupActionTest();
    drawMap();
    // Comes after drawMap, whose map and card would otherwise lie over the button.
    bringCloseButtonToFront();
    // The screen owns the timer, so a strong capture would keep both alive; the weak one also lets
    // the callback do nothing once the screen is gone or the test has ended.
    std::weak_ptr<GPSProTestViewController> weak =
        std::static_pointer_cast<GPSProTestViewController>(shared_from_this());
    startTimer_ = os::Timer::once(0.2, [weak](os::Timer&) {
        if (auto self = weak.lock(); self && !self->hasEnded()) self->initGPS();
    });
}

void GPSProTestViewController::initString() {
    strDict_[kTestStringTitle] = CustomUtil::langStr("LOCALIZE_GPSTEST_TITLE");
    strDict_[kTestStringFailedMessage] = CustomUtil::langStr("LOCALIZE_GPSTEST_FAILED");
    setupString(strDict_);
}

void GPSProTestViewController::drawMap() {
    const double W = viewWidth_, H = viewHeight_;
    // The map stops 160 points above the bottom and the card starts at 0.4 of the height, so they
    // overlap. With H = 800 the map covers 0 to 640 and the card 320 to 800.
    mapView_ = std::make_shared<maps::MapView>(gfx::Rect(0, 0, W, H - 160));
    mapView_->setShowsUserLocation(true);
    mapView_->setZoomEnabled(true);
    mapView_->setRotateEnabled(false);
    view()->addSubview(mapView_);

    card_ = std::make_shared<ui::View>(gfx::Rect(30, 0.4 * H, W - 60, H - 0.4 * H));
    card_->setBackgroundColor(gfx::Color(1, 1, 1, 0.8));
    card_->layer().setCornerRadius(20);
    card_->setClipsToBounds(true);
    view()->addSubview(card_);

    std::weak_ptr<GPSProTestViewController> weak =
        std::static_pointer_cast<GPSProTestViewController>(shared_from_this());
    // A screen that no longer exists counts as not passed. The button stays disabled until
    // newAddress or countdownTimerReachZero enables it.
    showCompleteButtonWithCompletion_notice(
        [weak] {
            auto self = weak.lock();
            return self && self->testResult_;
        },
        " ");
    setButtonCompleteEnabled(false);

    setCurrentInfoContainer(card_);
    const double cardW = W - 60;
    // y is a running offset within the card: the addInfo calls take its address and move it down,
    // so their order is the order on screen.
    double y = 0;
    addInfoMarginAtOriginY_times(&y, 1.5);
    const double questionTop = y;
    // The title and the address start as blank text, the address with three lines, so that their
    // room is reserved before there is anything to show and the locating text can sit over it.
    questionTitleLabel_ =
        addInfoAtOriginY_title_alignment_lines(&y, " ", gfx::TextAlignment::Center, 0);
    addInfoMarginAtOriginY(&y);
    addrLabel_ =
        addInfoAtOriginY_title_alignment_lines(&y, " \n \n ", gfx::TextAlignment::Center, 3);
    const double addressBottom = y;
    addInfoMajorSeparatorBetweenInfoAtOriginY(&y);

    locatingLabel_ = std::make_shared<ui::Label>(gfx::Rect(0, questionTop, cardW, 0));
    locatingLabel_->setText(CustomUtil::langStr("LOCALIZE_TEST_GPS_PRO_LOCATING"));
    locatingLabel_->setTextAlignment(gfx::TextAlignment::Center);
    locatingLabel_->sizeToFit();
    const double locatingH = locatingLabel_->frame().height();
    // sizeToFit was needed only for the height; the frame is then widened again and centred in the
    // reserved room. With questionTop 20, addressBottom 120 and a text height of 20, the label
    // starts at 20 + (100 - 20) / 2 = 60.
    locatingLabel_->setFrame(
        {0, questionTop + (addressBottom - questionTop - locatingH) / 2, cardW, locatingH});
    card_->addSubview(locatingLabel_);

    const double scrollTop = y - 7;
    // The list ends where the map ends, measured in the card's coordinates. With H = 800 that is
    // 640 - 320 = 320, so a scrollTop of 200 leaves 120 points; the max keeps a short screen from
    // giving a negative height.
    const double mapBottomInCard = (H - 160) - 0.4 * H;
    scrollView_ = std::make_shared<ui::ScrollView>(
        gfx::Rect(0, scrollTop, cardW, std::max(0.0, mapBottomInCard - scrollTop)));
    scrollView_->setShowsVerticalScrollIndicator(false);
    card_->addSubview(scrollView_);
    setCurrentInfoContainer(scrollView_);
    double row = 0;
    addInfoMarginAtOriginY_times(&row, 0.5);
    // Pairs a title key with the address of the member that is to receive the value label, so one
    // loop fills all six.
    struct Row {
        const char* key;
        std::shared_ptr<ui::Label>* label;
    };
    const Row rows[] = {{"LOCALIZE_TEST_GPS_PRO_HORIZONTAL_ACCURACY", &accuracyHorizonLabel_},
                        {"LOCALIZE_TEST_GPS_PRO_VERTICAL_ACCURACY", &accuracyVerticalLabel_},
                        {"LOCALIZE_COMMON_LONGITUDE", &longitudeLabel_},
                        {"LOCALIZE_COMMON_LATITUDE", &latitudeLabel_},
                        {"LOCALIZE_COMMON_ALTITUDE", &altiLabel_},
                        {"LOCALIZE_COMMON_SPEED", &speedLabel_}};
    for (const Row& r : rows) {
        auto labels = addInfoAtOriginY_title_description_alignment_lines(
            &row, CustomUtil::langStr(r.key), "-", gfx::TextAlignment::Right, 1);
        // The second label is the value. If it is missing the member stays null, which is why
        // newFix checks the labels before it writes to them.
        if (labels.size() > 1) *r.label = labels[1];
        addInfoSeparatorBetweenInfoAtOriginY(&row);
    }
    // Set after the loop, when row holds the full height of the list.
    scrollView_->setContentSize({cardW, row});
}

void GPSProTestViewController::initGPS() {
    if (!hw::LocationManager::locationReceiverAvailable()) {
        testUnavailableWithReason(CustomUtil::langStr("LOCALIZE_ONETAP_NO_GPS"));
        return;
    }
    std::weak_ptr<GPSProTestViewController> weak =
        std::static_pointer_cast<GPSProTestViewController>(shared_from_this());
    // Refused or off: no location; in a run the countdown then ends in a failure.
    const bool usable = gpsscreens::checkLocationUsable(alertPresenter(), isOneTap(), [weak] {
        if (auto self = weak.lock()) self->closePressed();
    });
    if (!usable) {
        // Only a denied or restricted permission is reported this way; services that are switched
        // off just leave without a tracker.
        if (gpsscreens::locationRefused()) permissionRefused(Permission::Location);
        return;
    }
    // Stored before start, because newFix reads the accuracies through tracker_ and not from the
    // location it is given.
    tracker_ = gpsscreens::GpsTracker::forScreen(weak);
    tracker_->start();
}

void GPSProTestViewController::newFix(const hw::Location& location) {
    if (mapView_) {
        auto region = maps::coordinateRegionMakeWithDistance(location.coordinate, 800, 800);
        // The position sits in the map's upper part, above the card.
        region.center.latitude -= 0.4 * region.span.latitudeDelta;
        mapView_->setRegion(region, true);
    }
    const std::string metre = CustomUtil::langStr("LOCALIZE_COMMON_UNIT_METER");
    if (accuracyHorizonLabel_)
        accuracyHorizonLabel_->setText(
            os::format("%.1f %@", static_cast<double>(tracker_->horizontalAccuracy()), metre));
    if (accuracyVerticalLabel_)
        accuracyVerticalLabel_->setText(
            os::format("%.1f %@", static_cast<double>(tracker_->verticalAccuracy()), metre));
    if (latitudeLabel_) latitudeLabel_->setText(os::format("%f", location.coordinate.latitude));
    if (longitudeLabel_) longitudeLabel_->setText(os::format("%f", location.coordinate.longitude));
    if (speedLabel_)
        speedLabel_->setText(gpsscreens::speedText(
            location.speed, CustomUtil::langStr("LOCALIZE_GPSTEST_SPEED_UNIT")));
    if (altiLabel_) altiLabel_->setText(os::format("%.2f %@", location.altitude, metre));
}

void GPSProTestViewController::newAddress(const std::string& address) {
    if (addrLabel_) addrLabel_->setText(address);
    // Later addresses only refresh the text above; the switch to the passed state happens once and
    // not after the end of the test.
    if (testResult_ || hasEnded()) return;
    if (questionTitleLabel_)
        questionTitleLabel_->setText(CustomUtil::langStr("LOCALIZE_TEST_GPS_PRO_LOCATION"));
    setBottomLabelTitle(CustomUtil::langStr("LOCALIZE_TEST_GPS_PRO_PASS"));
    if (locatingLabel_) locatingLabel_->setHidden(true);
    setButtonCompleteEnabled(true);
    // Otherwise the countdown could still run out and put the failure text over the pass.
    stopCountdownTimer();
    testResult_ = true;
}

// Does not end the test: testResult_ stays false and the enabled button lets the user finish with
// a failure.
void GPSProTestViewController::countdownTimerReachZero() {
    stopCountdownTimer();
    if (locatingLabel_)
        locatingLabel_->setText(CustomUtil::langStr("LOCALIZE_TEST_GPS_PRO_INACCESSIBLE"));
    setBottomLabelTitle(CustomUtil::langStr("LOCALIZE_TEST_GPS_PRO_FAIL"));
    setButtonCompleteEnabled(true);
    // The updates stop; an address already asked for may still arrive and pass the test.
    if (tracker_) tracker_->stopUpdates();
}

void GPSProTestViewController::stopTest() {
    TestProViewController::stopTest();
    // Dropping the timer keeps a stop within the first 0.2 s from being followed by initGPS.
    startTimer_.reset();
    if (tracker_) tracker_->stop();
}

void GPSProTestViewController::closePressed() {
    stopTest();
    TestProViewController::closePressed();
}
