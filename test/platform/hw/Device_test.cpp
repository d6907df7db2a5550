/*
 * Drives the simulated device through its services and checks what they report after a profile is
 * loaded, a part is broken or a setting is changed. Loading a profile also sets shared objects
 * such as the clock's time zone, the locale and the network status, so a test's later steps depend
 * on the last load. Reports that come later, such as network changes and the answers to opened
 * addresses, wait until the main run loop runs. Volume, route and proximity observers, by
 * contrast, are called without running it.
 */
#include "hw/Device.h"

#include <gtest/gtest.h>

#include "DeviceFixture.h"
#include "hw/AudioRoute.h"
#include "hw/DescribeDevice.h"
#include "hw/FileProbe.h"
#include "hw/Proximity.h"
#include "hw/ScreenInfo.h"
#include "hw/SystemInfo.h"
#include "hw/Telephony.h"
#include "hw/UrlOpener.h"
#include "net/Reachability.h"
#include "os/Clock.h"
#include "os/Locale.h"
#include "os/NotificationCenter.h"
#include "os/RunLoop.h"
#include "os/Sandbox.h"

namespace {

using hw::Component;

class SimulatedDevice : public kvtest::DeviceTest {};

TEST_F(SimulatedDevice, LoadingMakesTheProfileTheSystemsSettings) {
    // Three profiles are loaded in turn on the same device, so the checks after each load also
    // show that the values of the previous one were replaced.
    loadDevice("iphone-8");
    EXPECT_EQ(os::Locale::current().identifier(), "zh_TW");
    EXPECT_EQ(os::Locale::current().preferredLanguages(),
              (std::vector<std::string>{"zh-Hant-TW", "en-TW"}));
    EXPECT_EQ(os::Clock::shared().timeZone(), "Asia/Taipei");
    EXPECT_EQ(net::Reachability::shared().currentStatus(), net::NetworkStatus::ReachableViaWWAN);
    EXPECT_EQ(device().name(), "iPhone 的手機");
    EXPECT_EQ(device().model(), "iPhone");
    EXPECT_EQ(device().systemVersion(), "16.7.8");
    EXPECT_EQ(device().identifier(), "2f9a6c1e4b8d0e3f5a7c9b1d2e4f6a8c0b2d4e6f");
    loadDevice("ipad-air-wifi");
    EXPECT_EQ(device().model(), "iPad");
    EXPECT_EQ(device().systemName(), "iPadOS");
    EXPECT_EQ(device().interfaceStyle(), hw::InterfaceStyle::Dark);
    loadDevice("ipod-touch-7");
    EXPECT_EQ(device().model(), "iPod touch");
}

TEST_F(SimulatedDevice, ProfileNetworkTimelineRunsOnTheClock) {
    // The JSON of the loaded profile is the starting point, so the edited copy stays complete and
    // only the network section differs.
    auto json = device().profile().json;
    json["network"]["reachability"] = "cellular";
    // The times are seconds counted from the load, which is why start is read straight after
    // loadProfile.
    json["network"]["timeline"] = {{{"at", 30}, {"status", "none"}},
                                   {{"at", 90}, {"status", "wifi"}}};
    device().loadProfile(json, "commute");
    std::vector<std::pair<double, net::NetworkStatus>> reports;
    double start = os::Clock::shared().now();
    net::Reachability::shared().setStatusChangeHandler(
        [&](net::NetworkStatus s) { reports.emplace_back(os::Clock::shared().now() - start, s); });
    // Starting to monitor does not call the handler at once. The current status is reported from
    // the run loop, at time 0, and would be missed by code that expects it on return.
    net::Reachability::shared().startMonitoring();
    EXPECT_TRUE(reports.empty());
    // Running until idle moves the simulated clock through both timeline entries, so 90 seconds of
    // reports need no real waiting.
    EXPECT_TRUE(os::RunLoop::main().runUntilIdle());
    std::vector<std::pair<double, net::NetworkStatus>> expected{
        {0, net::NetworkStatus::ReachableViaWWAN},
        {30, net::NetworkStatus::NotReachable},
        {90, net::NetworkStatus::ReachableViaWiFi}};
    EXPECT_EQ(reports, expected);
}

TEST_F(SimulatedDevice, ComponentsBreakAndRepair) {
    EXPECT_TRUE(device().isWorking(Component::Speaker));
    device().breakComponent(Component::Speaker);
    // A broken part still counts as fitted: hasComponent stays true while isWorking turns false.
    // Code that asks only whether the part exists will not notice the damage.
    EXPECT_TRUE(device().hasComponent(Component::Speaker));
    EXPECT_FALSE(device().isWorking(Component::Speaker));
    device().breakComponent(Component::TouchID);  // not fitted: nothing to break
    EXPECT_FALSE(device().isBroken(Component::TouchID));
    device().repairComponent(Component::Speaker);
    EXPECT_TRUE(device().isWorking(Component::Speaker));
    auto json = device().profile().json;
    // The list names the parts that are broken from the load on; the speaker is not in it and
    // comes up whole.
    json["broken"] = {"receiver", "faceID"};
    device().loadProfile(json, "dropped");
    EXPECT_TRUE(device().isBroken(Component::Receiver));
    EXPECT_TRUE(device().isBroken(Component::FaceID));
    EXPECT_FALSE(device().isBroken(Component::Speaker));
}

TEST_F(SimulatedDevice, ProbedPathsResolveInsideTheDeviceRoot) {
    // This reference is used again after further loads, so the test relies on the device keeping
    // the same FileProbe from one profile to the next.
    hw::FileProbe& files = device().files();
    EXPECT_FALSE(files.fileExistsAtPath("/bin/bash"));
    EXPECT_FALSE(files.writeString("/private/jailbreak.txt", "This is a test."));
    // Checks the real directory that stands for the device's root, to show that the refused write
    // left nothing behind.
    EXPECT_FALSE(std::filesystem::exists(env.deviceRoot() / "private/jailbreak.txt"));

    auto json = device().profile().json;
    // The listed paths become real files below the device root, while an unlisted one such as
    // /usr/sbin/sshd stays absent. rootWritable is what lets the write refused above succeed.
    json["rootFiles"] = {"/bin/bash", "/Applications/Cydia.app"};
    json["rootWritable"] = true;
    device().loadProfile(json, "modified");
    EXPECT_TRUE(files.fileExistsAtPath("/bin/bash"));
    EXPECT_TRUE(std::filesystem::exists(env.deviceRoot() / "bin/bash"));
    EXPECT_FALSE(files.fileExistsAtPath("/usr/sbin/sshd"));
    EXPECT_TRUE(files.writeString("/private/jailbreak.txt", "This is a test."));
    EXPECT_EQ(os::file::read(env.deviceRoot() / "private/jailbreak.txt"), "This is a test.");
    EXPECT_TRUE(files.removeItemAtPath("/private/jailbreak.txt"));
    // ".." never leaves the root.
    EXPECT_TRUE(files.resolve("/../../etc/passwd").string().rfind(env.deviceRoot().string(), 0) ==
                0);

    // Files of the app's own sandbox are its own, writable on any device.
    loadDevice("iphone-8");
    // Loading another profile takes away the files that the modified one had placed in the root.
    EXPECT_FALSE(files.fileExistsAtPath("/bin/bash"));
    // This is the sandbox's own full path, not one written relative to the simulated root, and the
    // probe must accept it as it stands.
    std::string own = (os::Sandbox::shared().documents() / "probe.txt").string();
    EXPECT_TRUE(files.writeString(own, "x"));
    EXPECT_TRUE(files.fileExistsAtPath(own));
}

struct SchemeCase {
    const char* profile;
    const char* url;
    bool opens;
};

// The test framework finds this by its name and argument type and uses it in failure messages,
// which would otherwise show the struct as raw bytes.
void PrintTo(const SchemeCase& c, std::ostream* os) {
    *os << c.profile << " " << c.url;
}

class UrlSchemes : public kvtest::DeviceTest, public ::testing::WithParamInterface<SchemeCase> {};

TEST_P(UrlSchemes, OpenWhenAnAppClaimsTheScheme) {
    loadDevice(GetParam().profile);
    EXPECT_EQ(device().urls().canOpenURL(GetParam().url), GetParam().opens);
}

// The answer depends on the scheme and on the loaded device: googlegmail opens on one phone and
// not on the other, and tel opens on a phone but not on the tablet. YMAIL shows that the case of
// the scheme does not matter, and text without a scheme is simply not openable.
INSTANTIATE_TEST_SUITE_P(
    Schemes, UrlSchemes,
    ::testing::Values(SchemeCase{"iphone-15-pro", "googlegmail:///co?subject=a", true},
                      SchemeCase{"iphone-15-pro", "YMAIL://mail/compose", true},
                      SchemeCase{"iphone-8", "googlegmail:///co", false},
                      SchemeCase{"iphone-8", "tel:0800123456", true},
                      SchemeCase{"ipad-air-wifi", "tel:0800123456", false},
                      SchemeCase{"ipad-air-wifi", "https://example.test/", true},
                      SchemeCase{"ipod-touch-7", "app-settings:", true},
                      SchemeCase{"ipod-touch-7", "cydia://package/com.example.package", false},
                      SchemeCase{"ipod-touch-7", "not a url", false}));

// Both calls are recorded, including the one that fails, and their callbacks arrive in the order
// of the calls.
TEST_F(SimulatedDevice, OpenedAddressesAreRecordedAndAnsweredLater) {
    std::vector<bool> answers;
    device().urls().openURL("line://msg/text/hi", [&](bool ok) { answers.push_back(ok); });
    device().urls().openURL("whatsapp://send", [&](bool ok) { answers.push_back(ok); });
    // Nothing has been answered yet, because the callbacks wait for the run loop. A caller must
    // keep whatever its callback refers to alive until then.
    EXPECT_TRUE(answers.empty());
    os::RunLoop::main().runUntilIdle();
    EXPECT_EQ(answers, (std::vector<bool>{true, false}));
    auto opened = device().urls().openedURLs();
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0].url, "line://msg/text/hi");
    EXPECT_FALSE(opened[1].success);
    // A scheme can be added to the running device without loading a profile again, and the next
    // question already takes it into account.
    device().urls().installScheme("whatsapp");
    EXPECT_TRUE(device().urls().canOpenURL("whatsapp://send"));
}

TEST_F(SimulatedDevice, AudioRouteAndVolumeObservers) {
    hw::AudioRoute& audio = device().audio();
    EXPECT_FALSE(audio.hasOutput(hw::kPortHeadphones));
    std::vector<float> heard;
    {
        // The token holds the registration, so the block around it decides how long the observer
        // lives. When the token goes out of scope the calls stop, and the later change to 0.3 is
        // not heard.
        auto token = audio.addVolumeObserver([&](float v) { heard.push_back(v); });
        audio.setOutputVolume(0.9f);
        audio.setOutputVolume(0.9f);  // no change, no call
        // Volumes are limited to the range 0 to 1 before observers hear of them: 1.7 arrives as
        // 1.0 and -1 as 0.0. With the repeated 0.9 left out, four calls give three reports.
        audio.setOutputVolume(1.7f);
        audio.setOutputVolume(-1);
    }
    audio.setOutputVolume(0.3f);  // the observer is gone
    EXPECT_EQ(heard, (std::vector<float>{0.9f, 1.0f, 0.0f}));

    int changes = 0;
    auto observer = os::NotificationCenter::defaultCenter().addObserver(
        hw::kAudioRouteChangeNotification, nullptr, [&](const os::Notification&) { ++changes; });
    audio.setHeadphonesPlugged(true);
    EXPECT_TRUE(audio.hasOutput(hw::kPortHeadphones));
    // A plugged headset brings its own microphone, and that one comes first in the list of inputs.
    EXPECT_EQ(audio.inputs()[0].type, hw::kPortHeadsetMic);
    audio.setHeadphonesPlugged(false);
    EXPECT_EQ(audio.outputs()[0].type, hw::kPortBuiltInReceiver);
    // One notification for plugging in and one for pulling out, although both the inputs and the
    // outputs are affected.
    EXPECT_EQ(changes, 2);
}

TEST_F(SimulatedDevice, ProximityNeedsTheSensorAndMonitoring) {
    int notes = 0;
    auto observer = os::NotificationCenter::defaultCenter().addObserver(
        hw::kProximityStateDidChangeNotification, nullptr,
        [&](const os::Notification&) { ++notes; });
    hw::Proximity& proximity = device().proximity();
    // The nearness is remembered even though monitoring is off. state() hides it until monitoring
    // starts, then shows it without a new call to setNear.
    proximity.setNear(true);
    EXPECT_FALSE(proximity.state());
    proximity.setMonitoringEnabled(true);
    EXPECT_TRUE(proximity.isMonitoringEnabled());
    EXPECT_TRUE(proximity.state());
    EXPECT_EQ(notes, 0) << "switching on reports nothing";
    proximity.setNear(false);
    proximity.setNear(true);
    // With monitoring on, moving away and coming back count as one change each.
    EXPECT_EQ(notes, 2);
    // The object is still near and monitoring was on, yet a broken sensor reads as not near.
    device().breakComponent(Component::Proximity);
    EXPECT_FALSE(proximity.state());

    // The tablet has no sensor, so the request to monitor is dropped without an error. Callers
    // have to read the flag back to learn whether it took effect.
    loadDevice("ipad-air-wifi");
    device().proximity().setMonitoringEnabled(true);
    EXPECT_FALSE(device().proximity().isMonitoringEnabled());
}

TEST_F(SimulatedDevice, ScreenFactsAndBrightness) {
    hw::ScreenInfo& screen = device().screen();
    EXPECT_DOUBLE_EQ(screen.bounds().width, 393);
    EXPECT_DOUBLE_EQ(screen.nativeBounds().height, 2556);
    EXPECT_DOUBLE_EQ(screen.safeAreaInsets().top, 59);
    EXPECT_DOUBLE_EQ(screen.statusBarHeight(), 54);
    EXPECT_FLOAT_EQ(screen.brightness(), 0.6f);
    // Settings above the range are cut to 1, so 1.4 reads back as 1.0.
    screen.setBrightness(1.4);
    EXPECT_FLOAT_EQ(screen.brightness(), 1.0f);
    screen.setBrightness(0.2);
    EXPECT_FLOAT_EQ(screen.brightness(), 0.2f);
    // The light a person sees follows the setting, unless the backlight is stuck at the level it
    // loaded with or the display is dead.
    EXPECT_DOUBLE_EQ(screen.emittedLight(), 0.2);
    hw::Fault backlight;
    backlight.stuck = true;
    device().setFault("display", backlight);
    // The stuck backlight gives 0.6, the level from the profile, and not the 0.2 that was set
    // last.
    EXPECT_DOUBLE_EQ(screen.emittedLight(), 0.6);
    EXPECT_FLOAT_EQ(screen.brightness(), 0.2f) << "the setting still reads what was set";
    // stuck is still set here as well, which shows that a dead display wins over a stuck one and
    // gives no light.
    backlight.dead = true;
    device().setFault("display", backlight);
    EXPECT_DOUBLE_EQ(screen.emittedLight(), 0);
}

TEST_F(SimulatedDevice, CarrierAndRadio) {
    auto carrier = device().telephony().subscriberCellularProvider();
    ASSERT_TRUE(carrier);
    EXPECT_EQ(carrier->mobileCountryCode, "466");
    EXPECT_EQ(device().telephony().currentRadioAccessTechnology(), "CTRadioAccessTechnologyNRNSA");
    EXPECT_EQ(device().telephony().signalBars(), 4) << "full signal unless the profile says";
    device().telephony().setSignalBars(2);
    EXPECT_EQ(device().telephony().signalBars(), 2);
    // Taking away the radio brings the bars to 0 even though they were set to 2 just before, so
    // the count depends on there being service.
    device().telephony().setRadio(std::nullopt);
    EXPECT_FALSE(device().telephony().currentRadioAccessTechnology());
    EXPECT_EQ(device().telephony().signalBars(), 0) << "no service, no bars";
    device().telephony().setCarrier(std::nullopt);
    EXPECT_FALSE(device().telephony().subscriberCellularProvider());
    loadDevice("ipad-air-wifi");
    EXPECT_FALSE(device().telephony().subscriberCellularProvider());
    EXPECT_EQ(device().telephony().signalBars(), 0);
    loadDevice("iphone-8");
    // A copy of the JSON is changed and then loaded; changing the copy alone has no effect on the
    // device.
    os::Value weak = device().profile().json;
    weak["carrier"]["signalBars"] = 1;
    device().loadProfile(weak, "weak");
    EXPECT_EQ(device().telephony().signalBars(), 1);
}

// Follows the card through removal, return and a new load. Carrier and radio vanish together with
// the card and come back together, so the device has to remember them while the tray is empty.
TEST_F(SimulatedDevice, SimCardTray) {
    auto& telephony = device().telephony();
    ASSERT_TRUE(telephony.hasSIMCard());
    telephony.removeSIMCard();
    EXPECT_FALSE(telephony.hasSIMCard());
    EXPECT_FALSE(telephony.subscriberCellularProvider());
    EXPECT_FALSE(telephony.currentRadioAccessTechnology()) << "no card, no service";
    telephony.removeSIMCard();  // an empty tray stays empty
    telephony.insertSIMCard();
    ASSERT_TRUE(telephony.subscriberCellularProvider()) << "the same card comes back";
    EXPECT_EQ(telephony.subscriberCellularProvider()->mobileCountryCode, "466");
    EXPECT_EQ(telephony.currentRadioAccessTechnology(), "CTRadioAccessTechnologyNRNSA");
    telephony.insertSIMCard();  // a second card does not appear from nowhere
    // The tray is emptied before the load on purpose: the check after it shows that a removed card
    // does not stay removed under a new profile.
    telephony.removeSIMCard();
    loadDevice("iphone-15-pro");  // a new profile starts with its own card in the tray
    EXPECT_TRUE(device().telephony().hasSIMCard());
    device().telephony().removeSIMCard();
    loadDevice("ipad-air-wifi");
    // Inserting only puts back a card that the profile supplied. The tablet's profile has none, so
    // the call changes nothing, even though a phone's card was removed just before.
    device().telephony().insertSIMCard();
    EXPECT_FALSE(device().telephony().hasSIMCard()) << "a device without a card has none";
}

// A service of a later part, plugged in.
class Thermometer : public hw::DeviceService {
  public:
    explicit Thermometer(hw::Device&) {}
    // Called when the service is plugged in and again for each profile loaded after that, so
    // anything taken from the profile must be overwritten here and not added to.
    void load(const hw::Profile& profile) override {
        ++loads;
        model = profile.modelIdentifier;
    }
    int loads = 0;
    std::string model;
};

TEST_F(SimulatedDevice, PluggedInServicesHearOfEveryProfile) {
    // The first request creates the service and hands it the profile that is already loaded, which
    // is why loads is 1 before this test has loaded anything. Later requests return the same
    // object.
    Thermometer& t = device().service<Thermometer>();
    EXPECT_EQ(&t, &device().service<Thermometer>());
    EXPECT_EQ(t.loads, 1);
    loadDevice("ipod-touch-7");
    EXPECT_EQ(t.loads, 2);
    EXPECT_EQ(t.model, "iPod9,1");
}

TEST_F(SimulatedDevice, DescriptionReadsThroughTheServices) {
    loadDevice("iphone-8");
    // Changes the value in the service and not in the profile. Finding N00AP in the text shows
    // that the description asks the services and does not print the profile's JSON.
    device().system().setControlText("hw.model", "N00AP");
    std::string text = hw::describeDevice();
    // The facts are looked up one by one, so their order in the text is free, but the wording and
    // number format of each must match exactly.
    for (const char* fact :
         {"Model identifier: iPhone10,1", "Board: N00AP", "System: iOS 16.7.8 (20H343)",
          "Screen: 375x667 points at 2x, native 750x1334 pixels at 2.00", "Battery: 47% charging",
          "Network: cellular",
          "Carrier: Formosa Telecom (MCC 466, MNC 92, tw), radio CTRadioAccessTechnologyLTE",
          "Interface en0: inet 192.168.0.105", "Time zone: Asia/Taipei", "Locale: zh_TW",
          "Broken: none", "touchID"}) {
        EXPECT_NE(text.find(fact), std::string::npos) << fact << "\n" << text;
    }
    EXPECT_NE(text.find("Faults: none"), std::string::npos) << text;
    // Here the whole list is compared as one string, so the order counts too: the entries are
    // sorted by name. The formats are part of the check, with decibels to one decimal and
    // distortion to two.
    loadDevice("iphone-8-worn");
    EXPECT_NE(
        hw::describeDevice().find(
            "Faults: barometer noise 3; battery -2.6 dB; bluetooth dead; bottomMicrophone "
            "-14.0 dB; charger -20.0 dB; display 3 bad pixels; forceTouch dead; frontMicrophone "
            "noise 30; "
            "gps -32.0 dB; gyroscope stuck; nfc dead; speaker distortion 0.80; storage "
            "dead; torch dead; touch 1 dead zones; touchID dead; vibrator dead; "
            "volumeDownButton dead"),
        std::string::npos)
        << hw::describeDevice();
}

}  // namespace
