#pragma once
// The built-in catalogue of device models: market names and model identifiers, screens, top-centre
// blanks, capacities and dates, and the per-model hardware and firmware decisions. Class operations
// only; the tables are built together, once, on first use.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gfx/Geometry.h"
#include "os/Value.h"

// A hardware feature a model may have, 0 to 45.
using DeviceHardware = uint64_t;
// A firmware feature index, 0 to 10.
using DeviceFirmware = uint64_t;

namespace DeviceHardwareKind {
enum : DeviceHardware {
    Cellular = 0,
    DualSim = 1,
    DualSimCard = 2,
    Barometer = 3,
    ThreeDTouch = 4,
    BottomMicrophone = 5,
    FrontMicrophone = 6,
    RearMicrophone = 7,
    TopMicrophone = 8,
    LeftMicrophone = 9,
    RightMicrophone = 10,
    AudioJack = 11,
    RearCamera = 12,
    FrontCamera = 13,
    FrontCameraAutoFocus = 14,
    RearTelephotoCamera = 15,
    RearUltraWideCamera = 16,
    RearUltraWideCameraAutoFocus = 17,
    TouchID = 18,
    Flash = 19,
    Vibrator = 20,
    Receiver = 21,
    Speaker = 22,
    DualSpeaker = 23,
    Bluetooth = 24,
    Proximity = 25,
    Accelerometer = 26,
    Gyroscope = 27,
    Compass = 28,
    WiFi5G = 29,
    MuteSwitch = 30,
    ActionButton = 31,
    HomeButtonWithLightTouch = 32,
    PhoneCall = 33,
    WirelessCharge = 34,
    FaceID = 35,
    HomeButton = 36,
    NFC = 37,
    Notch = 38,
    DynamicIsland = 39,
    RoundedDisplay = 40,
    MechanicalHomeButton = 41,
    TrueToneDisplay = 42,
    Lidar = 43,
    Cellular5G = 44,
    AmbientLightSensor = 45,
};
}  // namespace DeviceHardwareKind

class iDeviceUtil {
  public:
    iDeviceUtil() = delete;

    // A device-colour dictionary: colour code ("#d7d9d8" or "1") to market colour name.
    using ColourDictionary = std::map<std::string, std::string, std::less<>>;

    // --- Tables ---
    // Builds every table that is not yet built; later calls return at once.
    static void initializeParameters();
    // The value object of a size: {"width": w, "height": h}.
    static os::Value valueWithCGSize(gfx::Size size);

    // --- Look-ups (an empty identifier or name stands for a missing one) ---
    // "Unknown" when the catalogue lacks the identifier.
    static std::string rawMachNameToMarketName(std::string_view machName);
    static std::vector<std::string> marketNameToRawMachNames(std::string_view marketName);
    static std::vector<std::string> allMarketName();
    // [inches, width px, height px, scale, PPI], or nullopt.
    static std::optional<std::array<double, 5>> getScreenInformationWithMarketName(
        std::string_view marketName);
    static gfx::Size getTopCenterBlankSizeForMach(std::string_view machName);
    // [family, major, minor]: the family as text, the numbers as integers; fewer elements for
    // identifiers outside the three families, an empty array for an empty identifier.
    static os::Value getMachRawNameArray(std::string_view machName);

    static std::vector<std::string> allMarketColor();
    static std::vector<std::string> allMachName();
    static std::vector<DeviceHardware> allDeviceHardware();
    // A copy of the device colour table, by market name.
    static std::map<std::string, ColourDictionary, std::less<>> testMethod();
    static std::vector<std::string> allMarketColorForMarketName(std::string_view marketName);
    static int32_t getBatteryDesignCapacityWithRawMachName(std::string_view machName);
    static float getBatteryConsumptionTime(std::string_view machName);
    static float getRAMSizeWithMarketName_diskspace(std::string_view marketName,
                                                    int32_t diskSpaceGB);
    static float getNumberOfCPUCoresWithMarketName(std::string_view marketName);
    // [year, month], or empty.
    static std::vector<int> getReleaseDateWithMarketName(std::string_view marketName);
    static gfx::Size getNotchSizeForMach(std::string_view machName);
    static std::string getAppropriatePanelIDKeyForMach_deviceInfo(std::string_view machName,
                                                                  const os::Value& deviceInfo);
    // Seconds since 1970 of the manufacture week's start, or nullopt for an unreadable serial.
    static std::optional<double> getManufactureDateFromSerial(std::string_view serial);
    static std::vector<std::string>
    getDeviceColorOrderArrayOfMobileGestaltWithRawMachName_iOSVersion(
        std::string_view machName, std::optional<std::string_view> iOSVersion);
    // nullopt when the model's dictionary and the code lists both lack the code.
    static std::optional<std::string> getDeviceColor_machName(std::string_view colour,
                                                              std::string_view marketName);
    static std::string getDeviceFrontColor(std::string_view colour);
    static std::vector<std::string> ioregistryKeysForInfoType_rawMachName(
        int64_t infoType, std::string_view machName);
    static std::vector<std::string> testArrayForMarketName();
    static std::vector<std::string> testArrayForMachName();
    static std::vector<DeviceHardware> testArrayForDeviceHardware();

    // --- Utilities ---
    static bool checkVersion_satisfy(std::string_view version, std::string_view required);
    // A missing version stands for the running system's version.
    static bool checkiOSVersion_satisfy(std::optional<std::string_view> iOSVersion,
                                        std::string_view required);
    static bool isInteger(std::string_view text);
    // Shuffles `array` in place and answers a copy of the result.
    template <typename T>
    static std::vector<T> randomOrderWithMutableArray(std::vector<T>& array) {
        const size_t n = array.size();
        for (size_t i = 0; i < array.size(); ++i) {
            T element = std::move(array[i]);
            array.erase(array.begin() + static_cast<std::ptrdiff_t>(i));
            const size_t at = randomNumber() % n;
            array.insert(array.begin() + static_cast<std::ptrdiff_t>(at), std::move(element));
        }
        return array;
    }

    // --- Hardware and firmware decisions ---
    static std::string deviceHardwareDescription(DeviceHardware kind);
    static bool isHardware_supported(DeviceHardware kind, std::string_view machName);
    static bool isHardware_supported_regulatoryModelNumber(
        DeviceHardware kind, std::string_view machName,
        std::optional<std::string_view> regulatoryModelNumber);
    static bool isFirmware_supported(DeviceFirmware feature, std::string_view machName);
    static bool isFirmware_supported_iOSVersion(DeviceFirmware feature, std::string_view machName,
                                                std::optional<std::string_view> iOSVersion);

  private:
    static uint32_t randomNumber();  // a uniform 32-bit number from the app's random source
};
