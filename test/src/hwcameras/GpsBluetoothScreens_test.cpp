// The GPS and Bluetooth screens: the figures of a fix, the "has fix" flag and the stored record,
// one geocoding request at a time, the professional screen's countdown, and the Bluetooth test's
// stages, marks and single outcome, each operated by the simulated person where a person acts.
#include <cmath>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "HwCamerasTest.h"
#include "core/CheckTypes.h"
#include "core/CustomUtil.h"
#include "flows/CheckFlowHooks.h"
#include "framework/sampling/GpsTracker.h"
#include "hw/Device.h"
#include "hw/Location.h"
#include "hwtests/bluetooth/BluetoothTestViewController.h"
#include "hwtests/gps/GPSProTestViewController.h"
#include "hwtests/gps/GPSTestViewController.h"
#include "maps/MapView.h"
#include "net/Reachability.h"
#include "os/Format.h"
#include "radios/Bluetooth.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

namespace {

using hwcamtest::HwCamerasTest;

std::optional<std::string> phoneInfo(const char* key) {
    auto statement =
        DBHelper::getInstance().rawQuery("SELECT value FROM phone_info WHERE key=?", {key});
    std::optional<std::string> value;
    if (statement.next()) value = statement.columnText(0);
    statement.finalize();
    return value;
}

hw::Location fixAt(double latitude, double longitude, double h = 5, double v = 5) {
    hw::Location fix;
    fix.coordinate = {latitude, longitude};
    fix.horizontalAccuracy = h;
    fix.verticalAccuracy = v;
    fix.altitude = 12.345;
    return fix;
}

TEST(GpsFigures, SignalSpeedAndAddress) {
    EXPECT_FLOAT_EQ(gpsscreens::combinedAccuracy(3, 4), 5.0f);
    // The accuracies count as reported, also when negative.
    EXPECT_NEAR(gpsscreens::combinedAccuracy(-1, -1), 1.41421f, 1e-4);
    EXPECT_FLOAT_EQ(gpsscreens::combinedAccuracy(3, -4), 5.0f);
    EXPECT_TRUE(gpsscreens::isUsableFix(fixAt(1, 1, -1, -1)));
    EXPECT_TRUE(gpsscreens::isUsableFix(fixAt(0, 0, 0, -1)));
    // Only a position that is not a number is no fix.
    EXPECT_FALSE(gpsscreens::isUsableFix(fixAt(std::nan(""), 1)));
    EXPECT_FALSE(gpsscreens::isUsableFix(fixAt(1, HUGE_VAL)));
    EXPECT_EQ(gpsscreens::speedText(-1, "m/s"), "0.0 m/s");
    EXPECT_EQ(gpsscreens::speedText(2.26, "m/s"), "2.3 m/s");
    hw::Placemark place;
    place.name = "700 SW Main St";
    place.thoroughfare = "SW Main St";
    place.locality = "Portland";
    place.administrativeArea = "OR";
    place.postalCode = "97205";
    place.country = "United States";
    EXPECT_EQ(gpsscreens::formattedAddress(place),
              "700 SW Main St, Portland, OR 97205, United States");
    EXPECT_EQ(gpsscreens::formattedAddress({}), "");
}

// The strict basic screen (61) on a receiver that reports nothing of its own: one fix with the
// given accuracies comes in, the screen reads its signal, and Yes passes only after a good one.
TEST_F(HwCamerasTest, TheStrictGpsScreenJudgesTheSignalAtItsLimit) {
    struct Case {
        double h, v;
        bool good;
    };
    for (const Case& c :
         {Case{163, 0, true}, Case{0, 163, true}, Case{163.01, 0, false}, Case{3, 4, true},
          Case{115, 115, true}, Case{116, 116, false}, Case{120, 120, false}, Case{5, -1, true},
          Case{-1, -1, true}, Case{100, -140, false}}) {
        SCOPED_TRACE(testing::Message() << c.h << ", " << c.v);
        auto screen = presentSingle("iphone-15-pro-water-damaged",
                                    std::make_shared<GPSTestViewController>(), CheckTypeGPSStrict);
        ui::Tester tester(window);
        tester.wait(2.0);
        ASSERT_TRUE(screen->tracker());
        screen->tracker()->takeFix(fixAt(45.5229, -122.677, c.h, c.v));
        tester.wait(0.5);
        // The map shows the fix, 800 m from north to south.
        const maps::CoordinateRegion shown = screen->mapView()->region();
        EXPECT_DOUBLE_EQ(shown.center.latitude, 45.5229);
        EXPECT_DOUBLE_EQ(shown.center.longitude, -122.677);
        EXPECT_NEAR(shown.span.latitudeDelta * 111'000, 800, 10);
        // Its altitude, to the centimetre.
        EXPECT_EQ(screen->altiLabel()->text().rfind("12.3", 0), 0u) << screen->altiLabel()->text();
        EXPECT_TRUE(tester.isShowing(screen->altiLabel()->text()));
        const std::string good = CustomUtil::langStr("LOCALIZE_GPSTEST_SIGNAL_GOOD");
        const std::string notGood = CustomUtil::langStr("LOCALIZE_GPSTEST_SIGNAL_NOTGOOD");
        EXPECT_TRUE(tester.isShowing(c.good ? good : notGood)) << tester.screenText();
        EXPECT_FALSE(tester.isShowing(c.good ? notGood : good)) << tester.screenText();
        ASSERT_TRUE(tester.tap(CustomUtil::langStr("LOCALIZE_COMMON_YES")));
        tester.wait(1.0);
        EXPECT_EQ(screen->isFailed(), !c.good);
        if (screen->isFailed()) {
            tester.tap(*screen->failedCloseBtn());
            tester.wait(1.0);
        }
        EXPECT_EQ(flow->scores,
                  std::vector<CheckScore>{c.good ? CheckScorePassed : CheckScoreFailed});
    }
}

// A person on a healthy phone sees a good signal and answers Yes; the fix and the address are
// stored. Pictures of the screen on a phone and on a tablet.
TEST_F(HwCamerasTest, TheBasicGpsScreenPassesAndStoresTheFix) {
    auto screen =
        presentSingle("iphone-15-pro", std::make_shared<GPSTestViewController>(), CheckTypeGPS);
    ui::Tester tester(window);
    tester.wait(2.0);
    ASSERT_TRUE(screen->tracker());
    EXPECT_TRUE(screen->tracker()->hasFix());
    EXPECT_EQ(screen->signalLabel()->text(), "Good");
    EXPECT_EQ(screen->speedLabel()->text(), "0.0 m/s");
    EXPECT_FALSE(screen->addrLabel()->text().empty());
    writeShot(tester, "gps-basic-phone.png");
    auto user = person(tester);
    follow(user, tester, 2);
    tester.wait(1.0);
    EXPECT_EQ(flow->scores, std::vector<CheckScore>{CheckScorePassed});
    const hw::Coordinate c = screen->tracker()->coordinate();
    EXPECT_EQ(phoneInfo("GPS"), os::format("%f,%f", c.latitude, c.longitude));
    EXPECT_EQ(phoneInfo("ADDRESS"), screen->tracker()->address());
    EXPECT_FALSE(screen->tracker()->isUpdating());
}

// The catalogue's strict GPS type has no screen of its own: the list opens the GPS screen for it,
// which reports under that type. There Yes passes only once the signal has been good; on the
// basic type the person's answer alone decides.
TEST_F(HwCamerasTest, TheStrictGpsTypeOpensTheGpsScreenAndWantsAGoodSignal) {
    struct Case {
        const char* profile;  // the worn phone's receiver is weak
        CheckType type;
        CheckScore yes;
    };
    const Case cases[] = {{"iphone-15-pro", CheckTypeGPSStrict, CheckScorePassed},
                          {"iphone-8-worn", CheckTypeGPSStrict, CheckScoreFailed},
                          {"iphone-8-worn", CheckTypeGPS, CheckScorePassed}};
    for (const auto& c : cases) {
        SCOPED_TRACE(os::format("%@ %d", c.profile, static_cast<int>(c.type)));
        prepareSingle(c.profile);
        auto gps = std::dynamic_pointer_cast<GPSTestViewController>(
            CheckFlowHooks::shared().makeScreen(c.type));
        ASSERT_TRUE(gps);
        auto screen = presentPrepared(gps, c.type);
        ui::Tester tester(window);
        tester.wait(3.0);
        ASSERT_TRUE(screen->tracker());
        screen->yesPressed();
        tester.wait(1.0);
        if (c.yes == CheckScoreFailed) {
            // A failed single test is scored as the person closes its failure page.
            ASSERT_TRUE(screen->isFailed());
            tester.tap(*screen->failedCloseBtn());
            tester.wait(1.0);
        }
        EXPECT_EQ(flow->scores, std::vector<CheckScore>{c.yes});
    }
}

TEST_F(HwCamerasTest, TheBasicGpsScreenOnATablet) {
    auto screen =
        presentSingle("ipad-air-wifi", std::make_shared<GPSTestViewController>(), CheckTypeGPS);
    ui::Tester tester(window);
    writeShot(tester, "gps-basic-tablet.png");
    // The tablet has no receiver: nothing to test, never a pass.
    EXPECT_TRUE(tester.isAlertShowing());
    EXPECT_FALSE(screen->tracker());
}

struct GpsFaultCase {
    const char* profile;
    const char* journal;
};

class GpsFaultTest : public HwCamerasTest, public testing::WithParamInterface<GpsFaultCase> {};

// A dead receiver gives no position, a weak one none in time (or a poor one): the person answers
// No and the test fails; nothing is stored.
TEST_P(GpsFaultTest, ThePersonAnswersNo) {
    const auto& c = GetParam();
    auto screen = presentSingle(c.profile, std::make_shared<GPSTestViewController>(), CheckTypeGPS);
    ui::Tester tester(window);
    tester.takeOverPrompts();
    tester.answerPermissionPrompts(true);
    auto user = person(tester);
    follow(user, tester, 4 * 25);
    tester.wait(1.0);
    ASSERT_TRUE(screen->isFailed());
    tester.tap(*screen->failedCloseBtn());
    tester.wait(1.0);
    EXPECT_EQ(flow->scores, std::vector<CheckScore>{CheckScoreFailed});
    std::string journal;
    for (const auto& line : user.journal()) journal += line + "\n";
    EXPECT_NE(journal.find(c.journal), std::string::npos) << journal;
}

INSTANTIATE_TEST_SUITE_P(Faults, GpsFaultTest,
                         testing::Values(GpsFaultCase{"iphone-15-pro-water-damaged", "answered No"},
                                         GpsFaultCase{"iphone-8-worn", "answered No"}),
                         [](const testing::TestParamInfo<GpsFaultCase>& info) {
                             std::string name = info.param.profile;
                             for (char& ch : name)
                                 if (ch == '-') ch = '_';
                             return name;
                         });

// A fix on the equator and the prime meridian is a fix; a quote in the address is stored as it
// stands; a fix without a position changes nothing.
TEST_F(HwCamerasTest, TheEquatorIsAFixAndTheAddressIsBound) {
    load("iphone-15-pro");
    hw::Placemark place;
    place.coordinate = {0, 0};
    place.name = "Gulf O'Guinea'); DROP TABLE phone_info; --";
    hw::Device::current().location().setPlacemarks({place});
    auto screen =
        presentSingle("iphone-15-pro", std::make_shared<GPSTestViewController>(), CheckTypeGPS);
    hw::Device::current().location().setPlacemarks({place});
    ui::Tester tester(window);
    tester.wait(2.0);
    ASSERT_TRUE(screen->tracker());
    screen->tracker()->takeFix(fixAt(0, 0));
    screen->tracker()->takeFix(fixAt(std::nan(""), 7));
    tester.wait(1.0);
    EXPECT_EQ(screen->tracker()->coordinate().latitude, 0);
    EXPECT_EQ(screen->addrLabel()->text(), place.name);
    screen->yesPressed();
    tester.wait(1.0);
    EXPECT_EQ(phoneInfo("GPS"), "0.000000,0.000000");
    EXPECT_EQ(phoneInfo("ADDRESS"), place.name);
}

// A slow walk's speed is shown as it is, under a metre a second too; the address under the fix
// names each part the receiver's place has, from the street down to the country: the district
// between the street and the town too.
TEST_F(HwCamerasTest, TheFixShowsASlowWalkAndEveryPartOfItsPlace) {
    load("iphone-15-pro");
    hw::Placemark place;
    place.coordinate = {45.52, -122.68};
    place.name = "700 SW Main St";
    place.subLocality = "Downtown";
    place.locality = "Portland";
    place.administrativeArea = "OR";
    place.postalCode = "97205";
    place.country = "United States";
    hw::Device::current().location().setPlacemarks({place});
    auto screen =
        presentSingle("iphone-15-pro", std::make_shared<GPSTestViewController>(), CheckTypeGPS);
    hw::Device::current().location().setPlacemarks({place});
    ui::Tester tester(window);
    tester.wait(2.0);
    ASSERT_TRUE(screen->tracker());
    hw::Location walking = fixAt(45.52, -122.68);
    walking.speed = 0.4;
    screen->tracker()->takeFix(walking);
    tester.wait(1.0);
    EXPECT_EQ(screen->speedLabel()->text(), "0.4 m/s");
    EXPECT_EQ(screen->addrLabel()->text(),
              "700 SW Main St, Downtown, Portland, OR 97205, United States");
}

// A fix that reports both accuracies as -1 is taken as reported: about 1.41 m, a good signal on
// the basic screen; the professional screen shows the two figures and passes on its address.
TEST_F(HwCamerasTest, AFixWithNegativeAccuraciesIsTakenAsReported) {
    const hw::Location fix = fixAt(45.5229, -122.677, -1, -1);
    auto basic =
        presentSingle("iphone-15-pro", std::make_shared<GPSTestViewController>(), CheckTypeGPS);
    ui::Tester tester(window);
    tester.wait(2.0);
    ASSERT_TRUE(basic->tracker());
    basic->tracker()->takeFix(fixAt(10, 10, 500, 500));
    EXPECT_EQ(basic->signalLabel()->text(), CustomUtil::langStr("LOCALIZE_GPSTEST_SIGNAL_NOTGOOD"));
    basic->tracker()->takeFix(fix);
    EXPECT_EQ(basic->tracker()->coordinate().latitude, 45.5229);
    EXPECT_NEAR(basic->tracker()->accuracy(), 1.41421f, 1e-4);
    EXPECT_EQ(basic->signalLabel()->text(), CustomUtil::langStr("LOCALIZE_GPSTEST_SIGNAL_GOOD"));
    basic->closePressed();
    tester.wait(1.0);

    auto pro = presentSingle("iphone-15-pro-water-damaged",
                             std::make_shared<GPSProTestViewController>(), CheckTypeGPSPro);
    ui::Tester proTester(window);
    proTester.wait(2.0);
    ASSERT_TRUE(pro->tracker());
    pro->tracker()->takeFix(fix);
    proTester.wait(1.0);
    const std::string metre = CustomUtil::langStr("LOCALIZE_COMMON_UNIT_METER");
    EXPECT_EQ(pro->accuracyHorizonLabel()->text(), "-1.0 " + metre);
    EXPECT_EQ(pro->accuracyVerticalLabel()->text(), "-1.0 " + metre);
    EXPECT_TRUE(pro->testResult());
}

// Fixes that arrive while an address is being resolved wait; the newest is resolved next. A user
// that wants no address (the one-tap check) gets the fixes and no lookup.
TEST_F(HwCamerasTest, OneGeocodingRequestAtATimeAndOnlyForAnAddress) {
    load("iphone-15-pro");
    std::vector<std::string> addresses;
    auto tracker = gpsscreens::GpsTracker::create(
        {.address = [&addresses](const std::string& a) { addresses.push_back(a); }});
    for (int i = 0; i < 4; ++i) tracker->takeFix(fixAt(45.5229 + i * 1e-4, -122.677));
    EXPECT_EQ(tracker->geocodeRequests(), 1);
    os::RunLoop::main().runFor(2.0);
    EXPECT_EQ(tracker->geocodeRequests(), 2);
    EXPECT_EQ(addresses.size(), 2u);
    tracker->stop();

    int fixes = 0;
    auto quiet =
        gpsscreens::GpsTracker::create({.fix = [&fixes](const hw::Location&) { ++fixes; }});
    quiet->takeFix(fixAt(45.5229, -122.677));
    os::RunLoop::main().runFor(2.0);
    EXPECT_EQ(fixes, 1);
    EXPECT_EQ(quiet->geocodeRequests(), 0);
    quiet->stop();
}

// The professional screen: an address within the countdown passes; none (a dead receiver) fails
// once the countdown ends; an address after the end still passes.
TEST_F(HwCamerasTest, TheProfessionalGpsScreenPassesOnAnAddress) {
    auto screen = presentSingle("iphone-15-pro", std::make_shared<GPSProTestViewController>(),
                                CheckTypeGPSPro);
    ui::Tester tester(window);
    tester.wait(2.0);
    EXPECT_TRUE(screen->testResult());
    EXPECT_TRUE(screen->locatingLabel()->isHidden());
    EXPECT_TRUE(tester.isShowing("Location found. Tap Complete."));
    writeShot(tester, "gps-pro-phone.png");
    auto user = person(tester);
    follow(user, tester, 2);
    tester.wait(1.0);
    EXPECT_EQ(flow->scores, std::vector<CheckScore>{CheckScorePassed});
}

TEST_F(HwCamerasTest, TheProfessionalGpsScreenFailsWithoutAFix) {
    auto screen = presentSingle("iphone-15-pro-water-damaged",
                                std::make_shared<GPSProTestViewController>(), CheckTypeGPSPro);
    ui::Tester tester(window);
    auto user = person(tester);
    follow(user, tester, 4 * 5);
    EXPECT_TRUE(flow->scores.empty()) << "Complete is greyed out while locating";
    follow(user, tester, 4 * 7);
    tester.wait(1.0);
    EXPECT_FALSE(screen->testResult());
    ASSERT_TRUE(screen->isFailed());
    tester.tap(*screen->failedCloseBtn());
    tester.wait(1.0);
    EXPECT_EQ(flow->scores, std::vector<CheckScore>{CheckScoreFailed});
}

TEST_F(HwCamerasTest, ALateAddressStillPasses) {
    auto screen = presentSingle("iphone-15-pro-water-damaged",
                                std::make_shared<GPSProTestViewController>(), CheckTypeGPSPro);
    ui::Tester tester(window);
    ASSERT_TRUE(screen->tracker());
    EXPECT_TRUE(screen->tracker()->isUpdating());
    tester.wait(10.5);
    EXPECT_FALSE(screen->testResult());
    EXPECT_TRUE(tester.isShowing("Your location could not be found"));
    EXPECT_FALSE(screen->tracker()->isUpdating()) << "the receiver is off once the countdown ends";
    // A fix the receiver had taken before the end, whose address comes after it.
    screen->tracker()->takeFix(fixAt(45.5229, -122.677));
    tester.wait(1.0);
    EXPECT_TRUE(screen->testResult());
    EXPECT_TRUE(tester.isShowing("Location found. Tap Complete."));
    screen->completeButtonPressed();
    tester.wait(1.0);
    EXPECT_EQ(flow->scores, std::vector<CheckScore>{CheckScorePassed});
}

class BluetoothScreenTest : public HwCamerasTest {
  protected:
    std::shared_ptr<BluetoothTestViewController> present(const char* profile) {
        auto screen = presentSingle(profile, std::make_shared<BluetoothTestViewController>(),
                                    CheckTypeBluetooth);
        // As the app reports the network it reaches.
        CustomSetting::sharedInstance().setNetworkTypeProvider([] {
            switch (net::Reachability::shared().currentStatus()) {
                case net::NetworkStatus::ReachableViaWiFi:
                    return 0;
                case net::NetworkStatus::ReachableViaWWAN:
                    return 2;
                default:
                    return -1;
            }
        });
        return screen;
    }
    static bool marked(const BluetoothTestViewController& screen, size_t row) {
        const auto& image = screen.itemResultImg(row);
        return image && !image->isHidden() && !image->image().isNull();
    }
};

// On Wi-Fi the test does not start; the person taps START, reads the notice, switches Wi-Fi off,
// taps START again once the notice has gone, and Done passes on a healthy device that sees its
// neighbours; Wi-Fi goes back on afterwards. On a phone and on the Wi-Fi-only tablet and player,
// where Wi-Fi off leaves no network at all.
TEST_F(BluetoothScreenTest, ThePersonTurnsWiFiOffAndPasses) {
    for (const char* profile : {"iphone-15-pro", "ipad-air-wifi", "ipod-touch-7"}) {
        SCOPED_TRACE(profile);
        auto screen = present(profile);
        ui::Tester tester(window);
        auto user = person(tester);
        auto skills = simuser::everySkill();
        bool warned = false;
        bool shot = false;
        for (int look = 0; look < 4 * 40 && flow->scores.empty(); ++look) {
            if (!warned && tester.isAlertShowing()) {
                warned = true;
                EXPECT_EQ(tester.alertMessage(), "Turn Wi-Fi off before the Bluetooth test.");
                EXPECT_EQ(screen->stage(), BluetoothTestViewController::kNotStarted);
            }
            if (!shot && marked(*screen, 1)) {
                shot = true;
                EXPECT_TRUE(screen->isFinded());
                EXPECT_TRUE(marked(*screen, 0));
                writeShot(tester, os::format("bluetooth-%@.png", profile));
            }
            for (auto& skill : skills) skill->answer(user);
            tester.wait(0.25);
        }
        std::string journal;
        for (const auto& line : user.journal()) journal += line + "\n";
        EXPECT_TRUE(warned) << journal;
        EXPECT_TRUE(shot) << journal;
        for (auto& skill : skills) skill->answer(user);
        EXPECT_EQ(flow->scores, std::vector<CheckScore>{CheckScorePassed});
        EXPECT_EQ(net::Reachability::shared().currentStatus(),
                  net::NetworkStatus::ReachableViaWiFi);
        EXPECT_FALSE(screen->bluetoothManager());
    }
}

// Nothing nearby: row 2 gets no pass mark for what was not found, and Done comes with its skip
// mark; it passes (Bluetooth is on) and reports once.
TEST_F(BluetoothScreenTest, NothingNearbyIsNoPassMark) {
    auto screen = present("iphone-15-pro-worn");
    ui::Tester tester(window);
    tester.switchWiFi(false);
    tester.wait(0.5);
    screen->startPressed();
    tester.wait(11.5);
    EXPECT_EQ(screen->stage(), BluetoothTestViewController::kSearching);
    EXPECT_TRUE(marked(*screen, 0));
    EXPECT_FALSE(marked(*screen, 1));
    screen->endPressed();
    EXPECT_TRUE(flow->scores.empty()) << "Done is not offered while searching";
    tester.wait(11.0);
    EXPECT_FALSE(screen->isFinded());
    EXPECT_TRUE(marked(*screen, 1));
    screen->endPressed();
    screen->endPressed();
    tester.wait(1.0);
    EXPECT_EQ(flow->scores, std::vector<CheckScore>{CheckScorePassed});
}

// A dead radio: off for the system, nothing seen; Done fails.
TEST_F(BluetoothScreenTest, ADeadRadioFails) {
    auto screen = present("iphone-8-worn");
    ui::Tester tester(window);
    tester.switchWiFi(false);
    tester.wait(0.5);
    screen->startPressed();
    tester.wait(31.5);
    EXPECT_EQ(screen->stage(), BluetoothTestViewController::kSearching);
    EXPECT_FALSE(screen->isEnabled());
    EXPECT_FALSE(screen->isFinded());
    screen->endPressed();
    tester.wait(1.0);
    ASSERT_TRUE(screen->isFailed());
    // What was measured, on the failure page and for the score table.
    EXPECT_EQ(screen->failureReason(), "Bluetooth did not turn on within 10 seconds.");
    EXPECT_TRUE(tester.isShowing("Bluetooth did not turn on within 10 seconds."));
    tester.tap(*screen->failedCloseBtn());
    tester.wait(1.0);
    EXPECT_EQ(flow->scores, std::vector<CheckScore>{CheckScoreFailed});
}

// What the other phone's browser finds.
struct FoundPeers : radios::NearbyServiceBrowserDelegate {
    void browser_foundPeer_withDiscoveryInfo(radios::NearbyServiceBrowser&,
                                             const radios::PeerRef& peer,
                                             const radios::DiscoveryInfo&) override {
        names.push_back(peer->displayName());
        peers.push_back(peer);
    }
    std::vector<std::string> names;
    std::vector<radios::PeerRef> peers;
};

// Another phone running the test: both are found during the first wait, and neither joins the
// other's session, also when invited. The other phone sees this one under a random UUID, a new
// one for each screen.
TEST_F(BluetoothScreenTest, APhoneNearbyIsFoundNotJoined) {
    auto screen = present("iphone-15-pro");
    ui::Tester tester(window);
    tester.switchWiFi(false);
    tester.wait(0.5);
    auto other = radios::PeerID::create("other phone");
    auto advertiser = radios::NearbyServiceAdvertiser::create(other, {}, "kestrelvale");
    advertiser->startAdvertisingPeer();
    auto session = radios::PeerSession::create(other);
    auto browser = radios::NearbyServiceBrowser::create(other, "kestrelvale");
    auto found = std::make_shared<FoundPeers>();
    browser->setDelegate(found);
    browser->startBrowsingForPeers();
    screen->startPressed();
    tester.wait(1.0);
    EXPECT_EQ(screen->stage(), BluetoothTestViewController::kBetweenChecks);
    EXPECT_TRUE(screen->isFinded());
    EXPECT_TRUE(session->connectedPeers().empty());
    const std::regex uuid("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
    ASSERT_EQ(found->names.size(), 1u);
    EXPECT_TRUE(std::regex_match(found->names[0], uuid)) << found->names[0];
    browser->invitePeer_toSession_withContext_timeout(found->peers[0], session, "", 5);
    tester.wait(1.0);
    EXPECT_TRUE(session->connectedPeers().empty()) << "the invitation is declined";
    auto second = std::make_shared<BluetoothTestViewController>();
    second->loadViewIfNeeded();
    second->startPressed();
    tester.wait(1.0);
    ASSERT_EQ(found->names.size(), 2u);
    EXPECT_TRUE(std::regex_match(found->names[1], uuid)) << found->names[1];
    EXPECT_NE(found->names[1], found->names[0]);
    second->closePressed();
    screen->closePressed();
    tester.wait(1.0);
    EXPECT_TRUE(flow->scores.empty());
    advertiser->stopAdvertisingPeer();
}

}  // namespace
