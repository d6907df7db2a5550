#pragma once
// A device profile: one model's facts, read from JSON (resources/devices/<name>.json) and checked
// as a whole. A bad profile gives a ProfileError that names the field ("screen.scale: ...").
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "hw/Component.h"
#include "hw/Faults.h"
#include "os/Value.h"

namespace hw {

class ProfileError : public std::runtime_error {
  public:
    // `context` (such as the file's name) goes before the field in the text.
    ProfileError(std::string field, std::string message, const std::string& context = {});
    const std::string& field() const { return field_; }
    const std::string& message() const { return message_; }

  private:
    std::string field_;
    std::string message_;
};

// The longest side of a screen, in pixels, that the device can be drawn at.
inline constexpr double kMaxScreenPixels = 8192;
// A profile file is read only up to this size (the shipped ones are a few kilobytes).
inline constexpr size_t kMaxProfileBytes = 1024 * 1024;
// The phones nearby a profile may list: a room full, each found by the device's own peers.
inline constexpr size_t kMaxNearbyPeers = 100;

enum class Idiom { Phone, Pad };
enum class InterfaceStyle { Light, Dark };
enum class BatteryState { Unknown = 0, Unplugged = 1, Charging = 2, Full = 3 };
// The platform's location permission values.
enum class AuthorizationStatus {
    NotDetermined = 0,
    Restricted = 1,
    Denied = 2,
    AuthorizedAlways = 3,
    AuthorizedWhenInUse = 4,
};

struct Size {
    double width = 0;
    double height = 0;
};
struct Insets {
    double top = 0, left = 0, bottom = 0, right = 0;
};

struct Coordinate {
    double latitude = 0;
    double longitude = 0;
};
struct Location {
    Coordinate coordinate;
    double altitude = 0;
    double horizontalAccuracy = 5;  // metres; negative means invalid
    double verticalAccuracy = 5;
    double speed = -1;     // m/s; negative when unknown
    double course = -1;    // degrees; negative when unknown
    double timestamp = 0;  // seconds since 1970, set when delivered
};
struct Placemark {
    Coordinate coordinate;
    std::string name, thoroughfare, subLocality, locality, administrativeArea, postalCode, country,
        isoCountryCode;
};

// The platform's interface flag bits (the values the app compares against).
inline constexpr uint32_t kIffUp = 0x1;
inline constexpr uint32_t kIffBroadcast = 0x2;
inline constexpr uint32_t kIffLoopback = 0x8;
inline constexpr uint32_t kIffPointToPoint = 0x10;
inline constexpr uint32_t kIffSmart = 0x20;
inline constexpr uint32_t kIffRunning = 0x40;
inline constexpr uint32_t kIffNoArp = 0x80;
inline constexpr uint32_t kIffPromisc = 0x100;
inline constexpr uint32_t kIffSimplex = 0x800;
inline constexpr uint32_t kIffMulticast = 0x8000;

struct InterfaceSpec {
    std::string name;
    uint32_t flags = 0;
    std::optional<std::string> ipv4;
    std::string netmask = "255.255.255.0";
    std::vector<std::string> ipv6;
    uint64_t bytesIn = 0, bytesOut = 0, packetsIn = 0, packetsOut = 0, errorsIn = 0, errorsOut = 0;
    // What the device's other work moves on it per day, spread evenly over the clock's time.
    uint64_t dailyBytesIn = 0, dailyBytesOut = 0;
};

struct CarrierSpec {
    std::string name;
    std::string mcc;                   // mobile country code
    std::string mnc;                   // mobile network code
    std::string iso;                   // ISO country code, lower case
    std::optional<std::string> radio;  // "LTE", "NR", "NRNSA", "WCDMA", ...; none without service
    bool allowsVOIP = true;
    int signalBars = 4;  // 0 to 4, as the status bar shows the signal
};

struct AudioPortSpec {
    std::string type;  // "Speaker", "Receiver", "Headphones", "MicrophoneBuiltIn", ...
    std::string name;
};

struct Change {
    double at = 0;     // seconds of clock time after the profile is loaded
    os::Value values;  // the section's members that change then
};

// One key of a motion sensor's script: its value from `at` seconds after the profile is loaded; a
// ramp moves there linearly from the key before. Three axes, or `x` alone for a heading (degrees)
// or a pressure (kPa).
struct SensorKey {
    double at = 0;
    double x = 0, y = 0, z = 0;
    bool ramp = false;
};

// What feeds the battery: nothing, a cable at the connector, or a wireless charging pad.
enum class Charger { None, Cable, Wireless };

struct AccessorySpec {
    std::string name, manufacturer, modelNumber, serialNumber, firmwareRevision, hardwareRevision,
        dockType;
    std::vector<std::string> protocols;
};

struct Profile {
    std::string name;  // the file's name without ".json", or what the caller named it

    std::string modelIdentifier;  // "iPhone16,1"
    std::string boardName;        // "D83AP"
    std::string deviceName;       // the user's name for the device
    std::string systemName = "iOS";
    std::string systemVersion;  // "17.5.1"
    std::string systemBuild;    // "21F90"
    struct Kernel {
        std::string type = "Simkern";
        std::string release;
        int64_t revision = 199506;
        std::string version;
        std::string hostname;
        std::string uuid;
    } kernel;
    Idiom idiom = Idiom::Phone;
    InterfaceStyle interfaceStyle = InterfaceStyle::Light;

    struct Screen {
        Size bounds;  // points, portrait
        double scale = 1;
        Size nativeBounds;  // pixels
        double nativeScale = 1;
        Insets safeAreaInsets;
        double statusBarHeight = 0;
        double brightness = 0.5;
    } screen;

    struct Storage {
        uint64_t capacity = 0;
        uint64_t free = 0;
        uint64_t importantFree = 0;
        bool volumeQueryFails = false;
    } storage;

    struct Memory {
        uint64_t physical = 0;
        uint64_t pageSize = 16384;
        // Page counts; left at 0 they are made up from the physical size.
        uint32_t freePages = 0, activePages = 0, inactivePages = 0, wiredPages = 0;
    } memory;

    struct Cpu {
        int32_t type = 0;
        int32_t subtype = 0;
        bool is64bit = true;
        int32_t physicalCores = 1;
        int32_t logicalCores = 1;
        std::optional<uint32_t> family;  // hw.cpufamily
        std::optional<uint64_t> frequency;
        int64_t cacheLine = 128;
        std::optional<int64_t> l1i, l1d, l2, l3;
        std::optional<int32_t> machdepFamily, machdepModel;
        std::vector<std::vector<uint32_t>> ticks;  // per core: user, system, idle, nice
        double load = 0.2;                         // busy share used to make up ticks
    } cpu;

    double uptime = 86400;  // seconds since boot when the profile is loaded

    // A link's speed: what a healthy radio of the model carries on a good network.
    struct Link {
        double bandwidthKBps = 0;  // KB (1024 bytes) per second; 0: unlimited
        double latencyMs = 0;      // before a request's first byte
    };
    struct Network {
        std::vector<InterfaceSpec> interfaces;
        Link wifi{4096, 0};
        Link cellular{2048, 0};
        std::string reachability = "wifi";  // "wifi", "cellular", "none"
        std::vector<std::pair<double, std::string>> timeline;
    } network;

    std::optional<CarrierSpec> carrier;

    struct Audio {
        std::vector<AudioPortSpec> outputs;
        std::vector<AudioPortSpec> inputs;
        double volume = 0.5;
    } audio;

    // How sound travels between the outputs and the microphones (platform/audio reads it).
    struct Acoustics {
        // Levels in dBFS; every microphone reads 94 dB SPL (1 Pa) as -26 dBFS, so dB SPL is
        // dBFS + 120 (the README's profile section gives the sources).
        double ambientDb = -84;    // the room's noise at a microphone, dBFS rms (36 dB SPL)
        double selfNoiseDb = -90;  // a microphone's own electrical noise, dBFS rms (30 dB SPL)
        // Gain in dB from an output part ("speaker", "receiver", "earphone") to an input part
        // ("bottomMicrophone", ..., "headsetMicrophone"), over the built-in table.
        std::map<std::string, std::map<std::string, double>> paths;
        std::string recordPermission = "undetermined";   // "granted", "denied"
        std::string recordPermissionAnswer = "granted";  // what the user answers when asked
        double answerDelay = 0.5;                        // seconds until the answer
    } acoustics;

    Faults faults;

    struct Battery {
        double level = 1;
        BatteryState state = BatteryState::Unplugged;
        double chargeRate = 0;         // level per second while charging
        std::vector<Change> timeline;  // members "level", "state", "charger"
        Charger charger =
            Charger::None;     // Cable when the state is charging or full and none is named
        double taperFrom = 1;  // above this level charging goes at half the rate
        double capacity = 0;   // mAh of a new battery; 0: a typical one of the idiom
    } battery;

    struct Proximity {
        bool near = false;
        std::vector<Change> timeline;  // member "near"
    } proximity;

    std::vector<std::string> languages;  // language tags, most preferred first
    std::string locale;                  // "zh_TW"
    std::string timeZone;                // "Asia/Taipei"
    std::string deviceIdentifier;
    std::vector<std::string> urlSchemes;  // installed apps' schemes, lower case
    std::set<Component> components;
    std::set<Component> broken;
    std::vector<std::string> rootFiles;  // absolute paths that exist on the device
    bool rootWritable = false;           // the app may write outside its sandbox

    struct LocationSettings {
        bool servicesEnabled = true;
        AuthorizationStatus authorization = AuthorizationStatus::NotDetermined;
        std::optional<AuthorizationStatus> answer = AuthorizationStatus::AuthorizedWhenInUse;
        double answerDelay = 0.5;
        double fixDelay = 1.0;
        std::vector<std::pair<double, Location>> fixes;
        std::vector<Placemark> placemarks;
        double geocodeDelay = 0.3;
    } location;

    // Facts that come from the Linux host instead of the profile.
    struct Host {
        bool memory = false, storage = false, cpu = false, interfaces = false, uptime = false;
    } host;

    // The cameras and what they see, and the depth scanner (platform/camera and platform/ar).
    struct CameraSpec {
        std::string type = "wide";      // "wide", "telephoto", "ultraWide", "depth"
        std::string position = "back";  // "front", "back"
        std::string name;               // empty: made from type and position
        double aperture = 1.8;          // f-number
        double iso = 50;                // at the scene's own brightness, auto exposure
        double exposureDuration = 1.0 / 60;
        double maxFrameRate = 60;
        bool lowLightBoost = false;  // supports automatic low-light boost
        bool faces = true;           // reports face metadata
    };
    struct CameraFace {
        double x = 0, y = 0, width = 0, height = 0;  // normalised, the sensor's landscape axes
        bool operator==(const CameraFace&) const = default;
    };
    struct CameraScene {
        double brightness = 0.25;      // 0 ... 1, luma of the scene in its own light
        double torchReflection = 0.5;  // of the full torch's light that comes back
        std::optional<CameraFace> face;
        double faceDepth = 0.35;       // metres
        double backgroundDepth = 1.2;  // metres
    };
    struct Cameras {
        std::vector<CameraSpec> devices;  // empty: one per camera component
        AuthorizationStatus authorization = AuthorizationStatus::NotDetermined;
        std::optional<bool> answer = true;  // granted; nullopt: the user never answers
        double answerDelay = 0.5;
        CameraScene front, back;
        // Members "position" ("front", "back"), then any of "brightness", "torchReflection",
        // "face" ({x, y, width, height} or false), "faceDepth", "backgroundDepth".
        std::vector<Change> timeline;
    } cameras;
    struct DepthScanner {
        double startDelay = 0.5;         // seconds before the first mesh anchor
        double verticesPerSecond = 600;  // how fast the mesh grows while the session runs
        int verticesPerAnchor = 1500;
        int maxVertices = 60000;
    } depth;
    // The motion sensors' scripts, the magnetic declination and the motion-data permission
    // (0 not determined, 1 restricted, 2 denied, 3 authorised; `answer`: the user's to the prompt).
    struct Motion {
        std::vector<SensorKey> accelerometer, gyroscope, heading, pressure;
        double declination = 0;  // true heading = magnetic heading + declination
        int authorization = 3;
        int answer = 3;
        double answerDelay = 0.5;
    } motion;
    // The ring/silent switch (true: silent) and its scripted moves (member "silent").
    struct Buttons {
        bool silent = false;
        std::vector<Change> timeline;
    } buttons;
    // Enrolment, passcode, and the replies of the next evaluations in order ("success", "failed",
    // "cancel", "fallback", "systemCancel"); once they are used up a working sensor succeeds.
    struct Biometrics {
        bool enrolled = true;
        bool passcodeSet = true;
        std::vector<std::string> replies;
        double replyDelay = 1.0;
    } biometrics;
    std::vector<AccessorySpec> accessories;  // connected external accessories
    // ---- radios and the photo library (platform/radios, platform/photos read them) ----
    // What is near the device: NFC tags the user holds to it once a reading session has begun,
    // Bluetooth peripherals a scan finds, other phones that run the app, and the photo library.
    struct NfcTag {
        double after = 1;     // seconds after a reading session begins
        std::string message;  // the tag's NDEF message, as bytes (hex text in the profile)
    };
    struct Nfc {
        std::vector<NfcTag> tags;
    } nfc;
    struct BluetoothPeripheral {
        std::string name;
        std::string identifier;  // the peripheral's UUID text
        double rssi = -60;       // dBm
        double after = 0.5;      // seconds after a scan starts that it is heard
        std::vector<std::string> services;
    };
    struct Bluetooth {
        bool poweredOn = true;  // the user's switch
        std::vector<BluetoothPeripheral> peripherals;
    } bluetooth;
    struct NearbyPeer {
        std::string displayName;
        std::string serviceType;
        double after = 1;  // seconds after the profile is loaded (or the peer service first
                           // used) that it comes into range
        bool advertises = true, browses = true, invites = false, acceptsInvitations = true;
        std::map<std::string, std::string> discoveryInfo;
        std::optional<std::string> reply;  // sent to every peer it connects to
    };
    std::vector<NearbyPeer> peers;
    enum class PhotoAuthorization { NotDetermined = 0, Restricted, Denied, Authorized, Limited };
    struct PhotoAlbum {
        std::string name;  // empty: an album without a name
        bool savedPhotos = false;
        int64_t photos = 0, videos = 0;
    };
    struct Photos {
        PhotoAuthorization authorization = PhotoAuthorization::NotDetermined;
        std::optional<PhotoAuthorization> answer = PhotoAuthorization::Authorized;
        double answerDelay = 0.5;
        std::vector<PhotoAlbum> albums;
    } photos;

    os::Value json;  // the whole profile as given, for sections that later parts read

    // Checks and reads a profile; throws ProfileError naming the first bad field.
    static Profile parse(const os::Value& json, const std::string& name);
    // Reads "<file>" (a regular file of at most kMaxProfileBytes) as JSON and parses it; errors
    // name the file.
    static Profile parseFile(const std::string& path, const std::string& name);
};

std::string_view batteryStateName(BatteryState state);
std::string_view chargerName(Charger charger);
std::optional<Charger> chargerFromName(std::string_view name);
std::string_view authorizationName(AuthorizationStatus status);
std::optional<AuthorizationStatus> authorizationFromName(std::string_view name);

}  // namespace hw
