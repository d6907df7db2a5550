/*
 * Answers questions about numeric check types from constant tables: title and log name, the basic
 * type a variant folds to, its strict counterpart, and the matching camera or frequency test.
 * Names are looked up by the type as given, whereas the camera and frequency lookups fold a
 * variant to its basic type first. The tables are never written, so these lookups need no lock.
 * The connection check stands apart: one queued task waits with a time limit while a second one
 * does the blocking read, and the two share a small result object.
 */
#include "core/TestUtil.h"

#include <array>
#include <atomic>
#include <memory>
#include <string_view>
#include <utility>

#include "core/CustomUtil.h"
#include "net/Transport.h"
#include "os/Clock.h"
#include "os/Queue.h"

namespace {

// A row may lack either name, so both pointers need a test before use. They point to string
// literals, which live as long as the program.
struct Naming {
    CheckType type;
    const char* titleKey;  // nullptr: no title
    const char* logName;   // nullptr: no log name
};

// Titles and log names of the named check types (82 borrows the calling title).
constexpr std::array kNaming = {
    Naming{0, "LOCALIZE_DEADPIXEL_TITLE", nullptr},
    Naming{1, "LOCALIZE_CHECKLIST_MULTITOUCH_TITLE", nullptr},
    Naming{2, "LOCALIZE_DEADZONE_TITLE", nullptr},
    Naming{3, "LOCALIZE_CHECKLIST_EARPHONE_TITLE", "earphone"},
    Naming{4, "LOCALIZE_CHECKLIST_SPEAKER_TITLE", "speaker"},
    Naming{5, "LOCALIZE_CHECKLIST_CALLING_TITLE", nullptr},
    Naming{6, "LOCALIZE_CHECKLIST_EARPHONEJACK_TITLE", nullptr},
    Naming{7, "LOCALIZE_CHECKLIST_DIRECTION_TITLE", "accelerometer"},
    Naming{8, "LOCALIZE_CHECKLIST_GYROSCOPE_TITLE", "gyro"},
    Naming{9, "LOCALIZE_CHECKLIST_APPROACH_TITLE", nullptr},
    Naming{10, "LOCALIZE_CHECKLIST_COMPASS_TITLE", "magnetic"},
    Naming{11, "LOCALIZE_CHECKLIST_HDD_TITLE", nullptr},
    Naming{12, "LOCALIZE_CHECKLIST_MEMORY_TITLE", nullptr},
    Naming{13, "LOCALIZE_CHECKLIST_SPEC_TITLE", nullptr},
    Naming{14, "LOCALIZE_CHECKLIST_CPU_TITLE", nullptr},
    Naming{15, "LOCALIZE_CHECKLIST_CAMERA_FRONT_TITLE", nullptr},
    Naming{16, "LOCALIZE_CHECKLIST_CAMERA_BACK_TITLE", nullptr},
    Naming{17, "LOCALIZE_CHECKLIST_VIBRATOR_TITLE", nullptr},
    Naming{18, "LOCALIZE_CHECKLIST_FLASHLIGHT_TITLE", "flashlight"},
    Naming{19, "LOCALIZE_CHECKLIST_GPS_TITLE", nullptr},
    Naming{20, "LOCALIZE_CHECKLIST_CELLULAR_TITLE", nullptr},
    Naming{22, "LOCALIZE_CHECKLIST_WIFI_TITLE", nullptr},
    Naming{24, "LOCALIZE_CHECKLIST_BLUETOOTH_TITLE", nullptr},
    Naming{25, "LOCALIZE_MICTOPTEST_TITLE", "topmic"},
    Naming{27, "LOCALIZE_CHECKLIST_HOMEBTN_TITLE", nullptr},
    Naming{29, "LOCALIZE_CHECKLIST_VOLBTN_TITLE", nullptr},
    Naming{30, "LOCALIZE_CHECKLIST_SLEEPBTN_TITLE", nullptr},
    Naming{31, "LOCALIZE_CHECKLIST_RECEIVER_TITLE", "receiver"},
    Naming{32, "LOCALIZE_MICBOTTOMTEST_TITLE", "bottommic"},
    Naming{33, "LOCALIZE_CHECKLIST_MUTEBTN_TITLE", nullptr},
    Naming{35, "LOCALIZE_CHECKLIST_3DTOUCH_TITLE", nullptr},
    Naming{36, "LOCALIZE_MICFRONTTEST_TITLE", "frontmic"},
    Naming{37, "LOCALIZE_MICBACKTEST_TITLE", "backmic"},
    Naming{38, "LOCALIZE_CONNECTORTEST_TITLE", nullptr},
    Naming{39, "LOCALIZE_CHECKLIST_BATTERY_TITLE", "battery"},
    Naming{40, "LOCALIZE_CHECKUP_JAILBREAK_TITLE", nullptr},
    Naming{42, nullptr, "temperature"},
    Naming{43, nullptr, "pressure"},
    Naming{44, nullptr, "humidity"},
    Naming{45, nullptr, "light"},
    Naming{47, "LOCALIZE_CHECKLIST_BAROMETER_TITLE", "barometer"},
    Naming{49, "LOCALIZE_NFCTEST_TITLE", nullptr},
    Naming{50, "LOCALIZE_CHECKLIST_TOUCHID_TITLE", nullptr},
    Naming{54, "LOCALIZE_CHECKLIST_BATTERY_CHARGE_TITLE", "battery"},
    Naming{55, "LOCALIZE_CHECKLIST_SPEAKER_TITLE", "speaker"},
    Naming{56, "LOCALIZE_CHECKLIST_RECEIVER_TITLE", "receiver"},
    Naming{57, "LOCALIZE_MICTOPTEST_TITLE", "topmic"},
    Naming{58, "LOCALIZE_MICBOTTOMTEST_TITLE", "bottommic"},
    Naming{59, "LOCALIZE_MICFRONTTEST_TITLE", "frontmic"},
    Naming{60, "LOCALIZE_MICBACKTEST_TITLE", "backmic"},
    Naming{63, nullptr, "barometer"},
    Naming{68, "LOCALIZE_CHECKLIST_CAMERA_BACK_TELEPHOTO_TITLE", nullptr},
    Naming{70, "LOCALIZE_WIRELESSCHARGE_TITLE", nullptr},
    Naming{73, nullptr, "volumespeaker"},
    Naming{74, nullptr, "volumereceiver"},
    Naming{82, "LOCALIZE_CHECKLIST_CALLING_TITLE", nullptr},
    Naming{89, "LOCALIZE_CHECKLIST_SCREENDISPLAY_TITLE", nullptr},
    Naming{96, nullptr, "accelerometer"},
    Naming{97, "LOCALIZE_CHECKLIST_FACEID_TITLE", nullptr},
    Naming{98, nullptr, "rightmic"},
    Naming{99, nullptr, "rightmic"},
    Naming{106, "LOCALIZE_CHECKLIST_CAMERA_BACK_ULTRA_WIDE_TITLE", nullptr},
    Naming{114, "LOCALIZE_CHECKLIST_LIDAR_TITLE", nullptr},
    Naming{502, "LOCALIZE_CHECKLIST_DEADZONE_PRO_TITLE", nullptr},
    Naming{518, "LOCALIZE_CHECKLIST_FLASHLIGHT_TITLE", nullptr},
    Naming{519, "LOCALIZE_CHECKLIST_GPS_TITLE", nullptr},
    Naming{520, "LOCALIZE_CHECKLIST_CELLULAR_TITLE", nullptr},
    Naming{522, "LOCALIZE_CHECKLIST_WIFI_TITLE", nullptr},
    Naming{535, "LOCALIZE_CHECKLIST_3DTOUCH_TITLE", nullptr},
    Naming{549, "LOCALIZE_NFCTEST_TITLE", nullptr},
    Naming{2015, "LOCALIZE_FRONTFACETEST_TITLE", nullptr},
    Naming{2016, "LOCALIZE_BACKFACETEST_TITLE", nullptr},
};

// Linear search. The pointer leads into the constant table, so it stays valid; null means the type
// has no row, as with 21.
const Naming* namingOf(CheckType type) {
    for (const auto& n : kNaming) {
        if (n.type == type) return &n;
    }
    return nullptr;
}

// Variant -> basic check type; anything else folds to itself.
constexpr std::pair<CheckType, CheckType> kFolds[] = {
    {55, 4},  {66, 4},  {73, 4},   {62, 5},    {79, 15},   {86, 15},   {91, 15},
    {65, 16}, {80, 16}, {87, 16},  {92, 16},   {61, 19},   {57, 25},   {77, 25},
    {56, 31}, {67, 31}, {74, 31},  {58, 32},   {78, 32},   {59, 36},   {75, 36},
    {60, 37}, {76, 37}, {54, 39},  {63, 47},   {69, 68},   {81, 68},   {88, 68},
    {93, 68}, {99, 98}, {100, 98}, {107, 106}, {108, 106}, {109, 106}, {110, 106},
};

// Basic -> strict type. Where several variants fold to one basic type, a single one is listed: 55,
// 66 and 73 all fold to 4, but 4 leads to 55. Each strict type here folds back to its basic type
// through kFolds.
constexpr std::pair<CheckType, CheckType> kStrict[] = {
    {4, 55},  {5, 62},  {16, 65}, {19, 61}, {25, 57}, {31, 56}, {32, 58},
    {36, 59}, {37, 60}, {39, 54}, {47, 63}, {68, 69}, {98, 99},
};

// Basic check type of frequency test types 0..7.
constexpr std::array<CheckType, 8> kFrequencyBasic = {4, 31, 3, 25, 32, 98, 36, 37};
// Indexed by the value of the frequency test type, in the same order as kFrequencyBasic. It has
// one entry more, "NONE" at 8, which has no basic check type.
constexpr std::array<std::string_view, 9> kFrequencyNames = {"SPEAKER",   "RECEIVER",   "HEADPHONE",
                                                             "MIC_TOP",   "MIC_BOTTOM", "MIC_RIGHT",
                                                             "MIC_FRONT", "MIC_BACK",   "NONE"};
constexpr std::array<std::string_view, 3> kChannelNames = {"Left", "Right", "Dual"};

}  // namespace

// Covers both a type without a row and a row with only a log name, such as 42.
std::optional<std::string> TestUtil::titleKeyOfCheckType(CheckType type) {
    const Naming* n = namingOf(type);
    if (!n || !n->titleKey) return std::nullopt;
    return std::string(n->titleKey);
}

std::string TestUtil::getTestName(CheckType type) {
    auto key = titleKeyOfCheckType(type);
    if (!key) return "Unknown";
    return CustomUtil::langStr(*key);
}

// The type is not folded: 18 gives "flashlight", while 518 has a row of its own without a log name
// and gives "".
std::string TestUtil::getLogTestName(CheckType type) {
    const Naming* n = namingOf(type);
    return (n && n->logName) ? std::string(n->logName) : std::string();
}

// One pass is enough, because no basic type in kFolds is itself listed as a variant. A new row
// must keep it so, or the result would depend on how often the function is applied.
CheckType TestUtil::basicCheckType(CheckType type) {
    for (const auto& [variant, basic] : kFolds) {
        if (variant == type) return basic;
    }
    return type;
}

// Expects a basic type: 4 gives 55, but the variant 66 comes back as 66. Basic types without a
// strict counterpart, such as 15, are returned unchanged too.
CheckType TestUtil::strictCheckType(CheckType type) {
    for (const auto& [basic, strict] : kStrict) {
        if (basic == type) return strict;
    }
    return type;
}

// Folding first lets one case serve all variants: 86 folds to 15 and gives the front camera. The
// default also takes in types that have nothing to do with a camera, so the result does not show
// whether the type was a camera check.
CameraType TestUtil::cameraTypeFromCheckType(CheckType type) {
    switch (basicCheckType(type)) {
        case 15:
            return CameraTypeFrontWide;
        case 2017:
            return CameraTypeOther;
        case 68:
            return CameraTypeBackTelephoto;
        case 106:
            return CameraTypeBackUltraWide;
        default:
            return CameraTypeBackWide;
    }
}

// The position in kFrequencyBasic is the result: 77 folds to 25, which stands at index 3.
FrequencyTestType TestUtil::frequencyTestTypeFromCheckType(CheckType type) {
    const CheckType basic = basicCheckType(type);
    for (size_t i = 0; i < kFrequencyBasic.size(); ++i) {
        if (kFrequencyBasic[i] == basic) return static_cast<FrequencyTestType>(i);
    }
    return FrequencyTestTypeNone;
}

// Inverts frequencyTestTypeFromCheckType for 0 to 7 only. Other values, 8 included, fall back to
// the bottom microphone, so a caller cannot tell the fallback from a real match.
CheckType TestUtil::basicCheckTypeFromFrequencyTestType(FrequencyTestType type) {
    // Compared unsigned: negative values are out of range.
    const auto index = static_cast<uint64_t>(type);
    return index < kFrequencyBasic.size() ? kFrequencyBasic[index] : CheckTypeMicBottom;
}

std::optional<std::string> TestUtil::stringFromFrequencyTestType(FrequencyTestType type) {
    const auto index = static_cast<uint64_t>(type);
    if (index >= kFrequencyNames.size()) return std::nullopt;
    return std::string(kFrequencyNames[index]);
}

std::string TestUtil::stringFromChannelCheckType(ChannelCheckType type) {
    return type < kChannelNames.size() ? std::string(kChannelNames[type]) : std::string();
}

// Entry i lies within 85 Hz of entry i of getFrequenciesTargetList, so the lists must keep the
// same length and order. Bin 96 is 1033.59 Hz against 1000, bin 240 is 2583.98 Hz against 2500 and
// bin 832 is 8957.81 Hz against 9000.
std::vector<double> TestUtil::getFrequenciesCheckList() {
    static constexpr std::array<int, 17> kBins = {96,  144, 192, 240, 272, 320, 368, 416, 464,
                                                  512, 560, 608, 656, 704, 736, 784, 832};
    std::vector<double> list;
    list.reserve(kBins.size());
    for (int k : kBins) list.push_back(k * 44100.0 / 4096.0);
    return list;
}

std::vector<int> TestUtil::getFrequenciesTargetList() {
    std::vector<int> list;
    for (int i = 0; i <= 16; ++i) list.push_back(1000 + 500 * i);
    return list;
}

void TestUtil::checkInternetConnection_withCompletion(const std::string& address,
                                                      std::function<void(bool)> completion) {
    // Address and completion are captured by value because the caller returns before the task
    // runs.
    os::Queue::global().async([address, completion = std::move(completion)] {
        // Owned jointly by both tasks: after a timeout the waiting task is gone while the read may
        // still be running and will write its result here.
        struct Outcome {
            os::Semaphore arrived;
            std::atomic<bool> succeeded{false};
            std::atomic<double> finished{0};  // clock time the read ended
        };
        auto outcome = std::make_shared<Outcome>();
        // Taken before the read is queued, so time spent waiting for an I/O thread counts towards
        // the limit.
        const double start = os::Clock::shared().now();
        // The read runs as a task of its own, so the wait below can give up on it; it blocks on
        // the network, so it has a real thread.
        os::Queue::io().async([address, outcome] {
            net::Request request;
            request.url = address;
            request.maxBodyBytes = net::kPageBytes;  // a page, read whole
            const net::Response response = net::Transport::shared()->sendSync(request);
            outcome->succeeded = response.transportSucceeded();
            outcome->finished = os::Clock::shared().now();
            // Signalled last, so that both results are stored by the time the waiter wakes and
            // reads them.
            outcome->arrived.signal();
        });
        // Contents that came after the 5 seconds count as not arrived, also on a virtual clock.
        const bool arrived = outcome->arrived.wait(5.0) && outcome->finished - start <= 5.0;
        // Called once for success, failure or timeout; an empty completion is skipped.
        if (completion) completion(arrived && outcome->succeeded);
    });
}
