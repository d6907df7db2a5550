// Per-model hardware and firmware decisions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestEnvironment.h"
#include "catalogue/iDeviceUtil.h"

namespace {

namespace kind = DeviceHardwareKind;

// The tests pass raw model identifiers to static iDeviceUtil functions and compare the answers
// either with literal tables or with other answers about the same model. The fixture adds nothing
// of its own to EnvironmentTest.
class HardwareSupportTest : public kvtest::EnvironmentTest {};

// The flags carry no names: has[i] is the expected answer for kinds[i] in KindsPerFamily. Each row
// needs all eight, because the loop there indexes the vector without a bounds check.
struct FeatureRow {
    const char* mach;
    // Cellular, Face ID, Touch ID, LiDAR, 3D Touch, NFC, wireless charging, barometer.
    std::vector<bool> has;
};

TEST_F(HardwareSupportTest, KindsPerFamily) {
    // This order gives the flags their meaning, so a kind added or moved here needs the same
    // change in every row. For example, the fifth flag of iPhone8,1 is 1, and kinds[4] is
    // ThreeDTouch, so 3D Touch is expected there.
    const DeviceHardware kinds[] = {kind::Cellular,       kind::FaceID,      kind::TouchID,
                                    kind::Lidar,          kind::ThreeDTouch, kind::NFC,
                                    kind::WirelessCharge, kind::Barometer};
    // Several rows differ in one flag only, which pins the rule behind it: iPad2,1 and iPad2,2
    // differ just in cellular, as do iPad8,1 and iPad8,3.
    const FeatureRow rows[] = {
        {"iPhone3,1", {1, 0, 0, 0, 0, 0, 0, 0}},   // iPhone4
        {"iPhone6,1", {1, 0, 1, 0, 0, 0, 0, 0}},   // iPhone5S
        {"iPhone8,4", {1, 0, 1, 0, 0, 0, 0, 0}},   // iPhoneSE: no barometer
        {"iPhone8,1", {1, 0, 1, 0, 1, 0, 0, 1}},   // iPhone6S
        {"iPhone9,1", {1, 0, 1, 0, 1, 1, 0, 1}},   // iPhone7
        {"iPhone10,3", {1, 1, 0, 0, 1, 1, 1, 1}},  // iPhoneX
        {"iPhone12,1", {1, 1, 0, 0, 0, 1, 1, 1}},  // iPhone11
        {"iPhone12,8", {1, 0, 1, 0, 0, 1, 1, 1}},  // iPhoneSE2
        {"iPhone13,3", {1, 1, 0, 1, 0, 1, 1, 1}},  // iPhone12 Pro
        {"iPhone18,1", {1, 1, 0, 1, 0, 1, 1, 1}},  // iPhone17 Pro
        {"iPad2,1", {0, 0, 0, 0, 0, 0, 0, 0}},     // iPad2 Wi-Fi
        {"iPad2,2", {1, 0, 0, 0, 0, 0, 0, 0}},     // iPad2 cellular
        {"iPad11,3", {0, 0, 1, 0, 0, 0, 0, 1}},    // iPad Air 3 Wi-Fi
        {"iPad8,1", {0, 1, 0, 0, 0, 0, 0, 1}},     // iPad Pro (11.0) Wi-Fi
        {"iPad8,3", {1, 1, 0, 0, 0, 0, 0, 1}},     // iPad Pro (11.0) cellular
        {"iPad13,6", {1, 1, 0, 1, 0, 0, 0, 1}},    // iPad Pro (11.0, 3rd) cellular
        {"iPad16,8", {0, 0, 1, 0, 0, 0, 0, 1}},    // iPad Air M4 (11.0) Wi-Fi
        {"iPod4,1", {0, 0, 0, 0, 0, 0, 0, 0}},    {"iPod9,1", {0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const auto& row : rows) {
        for (size_t i = 0; i < std::size(kinds); ++i) {
            EXPECT_EQ(iDeviceUtil::isHardware_supported(kinds[i], row.mach), row.has[i])
                << row.mach << " kind " << kinds[i] << " ("
                << iDeviceUtil::deviceHardwareDescription(kinds[i]) << ")";
        }
    }
}

// A family name is not enough to be taken for a model: "iPhone" has no numbers and "iPhone12"
// stops before the comma, and both must answer false for each kind, like identifiers of other
// devices.
TEST_F(HardwareSupportTest, IdentifiersOutsideTheFamiliesHaveNothing) {
    for (const char* mach : {"", "Watch6,18", "x86_64", "i386", "iPhone", "iPhone12", "Pixel7,1"}) {
        // The bound is inclusive, so the first value past the real kinds, 46, is asked about as
        // well.
        for (DeviceHardware k = 0; k <= 46; ++k) {
            EXPECT_FALSE(iDeviceUtil::isHardware_supported(k, mach)) << mach << " kind " << k;
        }
    }
    // An unmatched identifier yields this literal text rather than an empty one. The mach_spec
    // tests depend on it to tell whether a listed model is in the catalogue.
    EXPECT_EQ(iDeviceUtil::rawMachNameToMarketName("Pixel7,1"), "Unknown");
    // Kind 46 and above answer NO on every model.
    for (const auto& mach : iDeviceUtil::allMachName()) {
        EXPECT_FALSE(iDeviceUtil::isHardware_supported(46, mach)) << mach;
        // A value far past the end shows that the refusal covers a range and not just the single
        // number 46.
        EXPECT_FALSE(iDeviceUtil::isHardware_supported(1000, mach)) << mach;
    }
}

// One question to the decision function with its expected answer. The regulatory number is kept as
// a pointer so that "none given" stays distinct from any text.
struct DecisionCase {
    DeviceHardware kind;
    const char* mach;
    const char* regulatory;  // null: none given
    bool has;
};

// Most cases sit on either side of a boundary, so a rule that shifts by one model fails here.
// Cellular5G, for instance, is false for iPad13,4 and true for iPad13,6, and Bluetooth turns from
// false to true between iPad2,4 and iPad2,5.
TEST_F(HardwareSupportTest, RulesAtTheirEdges) {
    // The regulatory number can turn an answer either way. For iPhone12,1, DualSim is true without
    // a number but false with A2298, while DualSimCard is false without one and true with A2223.
    // The number does not decide alone: iPad8,3 with A2223 still has no DualSimCard.
    const DecisionCase cases[] = {
        {kind::Notch, "iPhone14,7", nullptr, true},
        {kind::DynamicIsland, "iPhone14,7", nullptr, false},
        {kind::Notch, "iPhone15,2", nullptr, false},
        {kind::DynamicIsland, "iPhone15,2", nullptr, true},
        {kind::Notch, "iPhone17,5", nullptr, true},
        {kind::HomeButton, "iPhone12,8", nullptr, true},
        {kind::MechanicalHomeButton, "iPhone12,8", nullptr, false},
        {kind::MechanicalHomeButton, "iPhone8,4", nullptr, true},
        {kind::Barometer, "iPhone8,1", nullptr, true},
        {kind::Barometer, "iPhone7,2", nullptr, true},
        {kind::DualSim, "iPhone12,1", nullptr, true},
        {kind::DualSim, "iPhone12,1", "A2298", false},
        {kind::DualSim, "iPhone10,3", nullptr, false},
        {kind::DualSimCard, "iPhone12,1", nullptr, false},
        {kind::DualSimCard, "iPhone12,1", "A2223", true},
        {kind::DualSimCard, "iPad8,3", "A2223", false},
        {kind::Cellular5G, "iPad13,4", nullptr, false},
        {kind::Cellular5G, "iPad13,6", nullptr, true},
        {kind::Cellular5G, "iPhone12,1", nullptr, false},
        {kind::Cellular5G, "iPhone13,2", nullptr, true},
        {kind::DualSim, "iPad8,1", nullptr, false},
        {kind::DualSim, "iPad8,3", nullptr, true},
        {kind::Bluetooth, "iPad2,4", nullptr, false},
        {kind::Bluetooth, "iPad2,5", nullptr, true},
        {kind::AmbientLightSensor, "iPod4,1", nullptr, true},
        {kind::AmbientLightSensor, "iPod5,1", nullptr, false},
        {kind::MuteSwitch, "iPhone16,1", nullptr, false},
        {kind::ActionButton, "iPhone16,1", nullptr, true},
        {kind::MuteSwitch, "iPhone15,2", nullptr, true},
        {kind::MuteSwitch, "iPad4,1", nullptr, true},
        {kind::MuteSwitch, "iPad5,3", nullptr, false},
        {kind::AudioJack, "iPad8,1", nullptr, false},
        {kind::AudioJack, "iPad7,5", nullptr, true},
        {kind::TopMicrophone, "iPhone4,1", nullptr, true},
        {kind::TopMicrophone, "iPad5,3", nullptr, false},
        {kind::Speaker, "iPod1,1", nullptr, false},
        {kind::Speaker, "iPod2,1", nullptr, true},
        {kind::RearCamera, "iPad1,1", nullptr, false},
    };
    for (const auto& c : cases) {
        // Null has to be tested before the view is built, since a string_view cannot be made from
        // a null pointer. The view refers to a string literal, so it stays valid through the call.
        const auto regulatory =
            c.regulatory ? std::optional<std::string_view>(c.regulatory) : std::nullopt;
        EXPECT_EQ(
            iDeviceUtil::isHardware_supported_regulatoryModelNumber(c.kind, c.mach, regulatory),
            c.has)
            << c.mach << " kind " << c.kind << " " << (c.regulatory ? c.regulatory : "-");
    }
}

// These are relations between answers, not expected values, so a model added to the catalogue is
// checked without a new row here.
TEST_F(HardwareSupportTest, RulesAgreeWithTheTablesForEveryModel) {
    for (const auto& mach : iDeviceUtil::allMachName()) {
        SCOPED_TRACE(mach);
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test.
        const bool iPhone = mach.rfind("iPhone", 0) == 0;
        const bool notch = iDeviceUtil::isHardware_supported(kind::Notch, mach);
        const bool island = iDeviceUtil::isHardware_supported(kind::DynamicIsland, mach);
        // Both may be false, but a model can't have a notch and an island at once.
        EXPECT_FALSE(notch && island);
        // A front with a cut-out has its size in the tables, and only such a front.
        EXPECT_EQ(notch || island, !iDeviceUtil::getTopCenterBlankSizeForMach(mach).isEmpty());
        if (iPhone) {
            // Inequality of two bools means exactly one is true: an iPhone has either Face ID or a
            // home button, and neither both nor none is accepted.
            EXPECT_NE(iDeviceUtil::isHardware_supported(kind::FaceID, mach),
                      iDeviceUtil::isHardware_supported(kind::HomeButton, mach));
            // The same either-or holds here: iPhone15,2 has the mute switch, iPhone16,1 the action
            // button.
            EXPECT_NE(iDeviceUtil::isHardware_supported(kind::MuteSwitch, mach),
                      iDeviceUtil::isHardware_supported(kind::ActionButton, mach));
            EXPECT_TRUE(iDeviceUtil::isHardware_supported(kind::Cellular, mach));
        }
        // Kinds that need cellular never appear without it.
        if (!iDeviceUtil::isHardware_supported(kind::Cellular, mach)) {
            // The rule runs one way only. A cellular model may lack both, as iPhone12,1 lacks 5G
            // and iPhone10,3 lacks dual SIM in the cases above.
            EXPECT_FALSE(iDeviceUtil::isHardware_supported(kind::Cellular5G, mach));
            EXPECT_FALSE(iDeviceUtil::isHardware_supported(kind::DualSim, mach));
        }
    }
}

TEST_F(HardwareSupportTest, KindNames) {
    EXPECT_EQ(iDeviceUtil::deviceHardwareDescription(0), "Cellular");
    // A number past the last kind gets the name of kind 0, although isHardware_supported answers
    // false for it. A name is therefore no proof that a kind exists.
    EXPECT_EQ(iDeviceUtil::deviceHardwareDescription(46), "Cellular");
    EXPECT_EQ(iDeviceUtil::deviceHardwareDescription(5), "Bottom Mircophone");
    EXPECT_EQ(iDeviceUtil::deviceHardwareDescription(31), "Action Button");
    EXPECT_EQ(iDeviceUtil::deviceHardwareDescription(45), "Ambient Light Sensor");
}

// The version is text and may come without a minor part, so "13" and "13.0" both have to be
// understood.
struct FirmwareCase {
    DeviceFirmware feature;
    const char* mach;
    const char* version;
    bool supported;
};

TEST_F(HardwareSupportTest, FirmwareDecisions) {
    // The starting version can depend on the model: feature 4 is there on iPad7,3 at 11.0 but on
    // iPad7,11 not yet at 12.4. The whole number after the comma counts, as iPad7,5 never gets it
    // in these cases, even at 14.
    const FirmwareCase cases[] = {
        {0, "iPad3,1", "12.0", false},    {0, "iPad4,1", "12.0", true},
        {0, "iPhone4,1", "9.0", true},    {0, "iPod9,1", "12.0", false},
        {1, "iPhone12,1", "11.4", true},  {1, "iPhone12,1", "12.0", false},
        {1, "iPod7,1", "11.0", true},     {2, "iPod7,1", "11.0", false},
        {2, "iPad8,1", "12.4", true},     {2, "iPad8,1", "13", false},
        {3, "iPhone8,4", "13", false},    {3, "iPhone8,1", "13", true},
        {4, "iPhone9,1", "13", true},     {4, "iPhone8,1", "13", false},
        {4, "iPad7,3", "10.3", false},    {4, "iPad7,3", "11.0", true},
        {4, "iPad7,11", "12.4", false},   {4, "iPad7,11", "13.1", true},
        {4, "iPad7,5", "14", false},      {4, "iPad12,1", "9", true},
        {4, "iPad13,1", "15", false},     {4, "iPad13,4", "15", true},
        {4, "iPad14,1", "15", true},      {4, "iPad6,3", "15", false},
        {7, "iPhone10,3", "11.4", false}, {7, "iPhone10,3", "12.1", true},
        {8, "iPhone10,3", "11", true},    {8, "iPhone10,1", "17", false},
        {8, "iPad8,1", "12.4", false},    {8, "iPad8,1", "13.0", true},
        {9, "iPad8,5", "13.7", false},    {9, "iPad8,5", "14.0", true},
        {8, "iPad8,9", "13.4", true},     {8, "iPad13,4", "17", false},
        {10, "iPhone12,1", "15", true},   {10, "iPhone13,1", "15", false},
        {10, "iPod9,1", "15", true},      {11, "iPhone12,1", "15", false},
        {0, "Watch6,18", "9", false},     {0, "x86_64", "17", false},
    };
    for (const auto& c : cases) {
        // The failure message repeats feature, model and version, because the case's position in
        // the table is not reported.
        EXPECT_EQ(iDeviceUtil::isFirmware_supported_iOSVersion(c.feature, c.mach, c.version),
                  c.supported)
            << "feature " << c.feature << " " << c.mach << " iOS " << c.version;
    }
}

}  // namespace
