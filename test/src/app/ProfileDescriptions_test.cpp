// The shipped device profiles describe themselves to the person choosing one: a worn profile's
// description names every fault it has, in a buyer's words, and no fault it has not.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "TestEnvironment.h"
#include "os/Sandbox.h"
#include "os/Value.h"

namespace fs = std::filesystem;

namespace {

// A part as a buyer names it: any of these words, in lower case.
const std::map<std::string, std::vector<std::string>> kPartWords = {
    {"speaker", {"speaker"}},
    {"receiver", {"earpiece"}},
    {"bottomMicrophone", {"bottom microphone"}},
    {"frontMicrophone", {"front microphone"}},
    {"backMicrophone", {"rear microphone"}},
    {"topMicrophone", {"top microphone"}},
    {"earphone", {"earphones"}},
    {"headsetMicrophone", {"headset microphone"}},
    {"headphoneJack", {"headphone jack"}},
    {"vibrator", {"vibration"}},
    {"torch", {"torch", "flashlight"}},
    {"display", {"pixel"}},
    {"touch", {"touch panel"}},
    {"forceTouch", {"how hard it is pressed"}},
    {"accelerometer", {"accelerometer"}},
    {"gyroscope", {"gyroscope"}},
    {"magnetometer", {"compass"}},
    {"barometer", {"air-pressure", "barometer"}},
    {"proximity", {"proximity"}},
    {"homeButton", {"home button"}},
    {"sleepButton", {"side button"}},
    {"volumeButtons", {"volume buttons"}},
    {"volumeUpButton", {"volume-up"}},
    {"volumeDownButton", {"volume-down"}},
    {"muteSwitch", {"ring/silent switch"}},
    {"touchID", {"fingerprint"}},
    {"faceID", {"face id", "depth camera"}},
    {"lidar", {"depth scanner"}},
    {"frontCamera", {"front camera"}},
    {"backCamera", {"back camera"}},
    {"telephotoCamera", {"telephoto"}},
    {"ultraWideCamera", {"ultra-wide"}},
    {"wifi", {"wi-fi"}},
    {"cellular", {"cellular", "mobile data"}},
    {"bluetooth", {"bluetooth"}},
    {"nfc", {"nfc"}},
    {"gps", {"gps"}},
    {"battery", {"battery"}},
    {"charger", {"charger"}},
    {"connector", {"charging port"}},
    {"wirelessCharging", {"wireless charging"}},
    {"memory", {"memory"}},
    {"storage", {"storage"}},
};

bool namesPart(const std::string& description, const std::string& part) {
    return std::any_of(
        kPartWords.at(part).begin(), kPartWords.at(part).end(),
        [&](const std::string& word) { return description.find(word) != std::string::npos; });
}

class ProfileDescriptionTest : public kvtest::EnvironmentTest {};

TEST_F(ProfileDescriptionTest, AWornProfileNamesEachOfItsFaultsAndNoOther) {
    size_t worn = 0;
    for (const auto& entry :
         fs::directory_iterator(os::Sandbox::shared().resourceDir() / "devices")) {
        if (entry.path().extension() != ".json") continue;
        SCOPED_TRACE(entry.path().filename().string());
        const os::Value profile = os::parseJSON(*os::file::read(entry.path()));
        std::string description = os::stringValue(profile.value("description", os::Value()));
        ASSERT_FALSE(description.empty());
        EXPECT_TRUE(description.ends_with(".")) << description;
        const os::Value faults = profile.value("faults", os::Value::object());
        // A healthy profile describes what the model has, not faults.
        if (faults.empty()) continue;
        ++worn;
        for (char& c : description)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        for (const auto& [part, fault] : faults.items()) {
            ASSERT_TRUE(kPartWords.count(part)) << "no words for " << part;
            EXPECT_TRUE(namesPart(description, part)) << part << " is not named: " << description;
        }
        for (const auto& [part, words] : kPartWords) {
            if (!faults.contains(part)) {
                EXPECT_FALSE(namesPart(description, part))
                    << part << " is named but has no fault: " << description;
            }
        }
    }
    EXPECT_GE(worn, 6u);
}

// Faults the app cannot find, as its checks work (the README's "what the system does not
// do"): a shipped profile that carried one would promise a failure no test shows.
struct UnseenFault {
    const char* part;
    const char* kind;  // the fault's key; its value does not matter
};
constexpr UnseenFault kUnseenFaults[] = {
    {"memory", "dead"},       // the memory check judges the speed it reached at the warning
    {"bluetooth", "gainDb"},  // the Bluetooth checks pass once the radio is on
    {"display", "stuck"},     // no check type opens the brightness-steps screen
};

TEST_F(ProfileDescriptionTest, AShippedProfileCarriesOnlyFaultsTheAppCanFind) {
    for (const auto& entry :
         fs::directory_iterator(os::Sandbox::shared().resourceDir() / "devices")) {
        if (entry.path().extension() != ".json") continue;
        SCOPED_TRACE(entry.path().filename().string());
        const os::Value profile = os::parseJSON(*os::file::read(entry.path()));
        const os::Value faults = profile.value("faults", os::Value::object());
        for (const auto& unseen : kUnseenFaults) {
            const bool carried =
                faults.contains(unseen.part) && faults[unseen.part].contains(unseen.kind);
            EXPECT_FALSE(carried) << unseen.part << " " << unseen.kind << " is found by no test";
        }
    }
}

}  // namespace
