/*
 * Keeps one JSON object of check thresholds, limits and switches for the environment and hands out
 * copies of its values. Lookups, replacements and the key count first go through
 * initializeParameters, which builds the defaults on first use and adds sound standards read from
 * a resource file chosen by the device's model identifier. From then on a replacement can change a
 * value but cannot add a key. One shared mutex covers both the pointer to the table and its
 * contents, while defaultRules works without it on a table of its own.
 */
#include "core/TestSpec.h"

#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>

#include "core/CustomUtil.h"
#include "core/Deployment.h"
#include "os/EnvironmentSlot.h"
#include "os/Sandbox.h"

// One table for the environment; readers (test operators on their queues) and the server's
// replacements (main thread) share it under a reader-writer lock.
struct TestSpec::RuleTable {
    // Guards the pointer as well as the contents, so even the test for null is made under it. It
    // is not recursive: code that holds it must not call rule, ruleCount, overwriteRule_object or
    // initializeParameters, which lock it again.
    std::shared_mutex mutex;
    std::unique_ptr<os::Value> table;  // null until built
};

std::shared_ptr<TestSpec::RuleTable> TestSpec::makeRuleTable() {
    return std::make_shared<RuleTable>();
}

namespace {

using os::Value;

TestSpec::RuleTable& ruleTable() {
    return os::shared<TestSpec::RuleTable>();
}

// No resource, an unreadable file and text that is not JSON all end in nullopt, so the caller has
// one failure to handle. The shape of the parsed JSON is not checked.
std::optional<Value> readSoundStandards(const std::string& machRawName) {
    auto path = os::Sandbox::shared().resourcePath(
        "standards/" + TestSpec::soundStandardsFileName(machRawName) + ".json");
    if (!path) return std::nullopt;
    auto text = os::file::read(*path);
    if (!text) return std::nullopt;
    Value standards = os::parseJSON(*text);
    if (standards.is_discarded()) return std::nullopt;
    return standards;
}

// A key left out here cannot be set later, because overwriteRule_object refuses unknown keys; a
// new rule needs a default even when a replacement is expected. The literal also fixes the kind of
// JSON number: 0.5 is stored as floating point, 5 as a signed integer and 6u as an unsigned one.
void addDefaults(Value& t) {
    // Brightness
    t["kCheckRuleBrightnessRangeMargin"] = 0.2;
    t["kCheckRuleBrightnessChangeFrequency"] = 0.025;
    t["kCheckRuleBrightnessChangeTime"] = 0.5;
    t["kCheckRuleBrightnessBrightRatio"] = 0.1;
    t["kCheckRuleBrightnessProximityCheckInterval"] = 0.15;
    t["kCheckRuleBrightnessProximityPassTimes"] = 3;
    t["kCheckRuleBrightnessTimeToLock"] = 0.5;
    t["kCheckRuleBrightnessTestCheckInterval"] = 0.25;
    t["kCheckRuleBrightnessTestPassRatio"] = 0.8;
    // Screen display
    t["kCheckRuleScreenDisplayColor"] = Value::array({1u, 0u});
    // Empty, yet present: the key has to exist for a replacement to be accepted.
    t["kCheckRuleScreenDisplayColorNew"] = Value::array();
    t["kCheckRuleScreenDisplayBrightness"] = -1.0;
    // Battery
    t["kCheckRuleBatteryLowMaxCapacity"] = 0.6;
    t["kCheckRuleBatteryLowNominalChargeCapacity"] = 0.0;
    t["kCheckRuleBatteryCycleCount"] = 999999;
    t["kCheckRuleBatterySpecificCycleCount"] = Value::object();
    t["kCheckRuleBatteryOverheatedTemp"] = 34;
    t["kCheckRuleBatteryOvercooledTemp"] = 1;
    // Battery charge standard
    t["kCheckRuleSBatteryAllowableStartingHighestLevel"] = 80;
    t["kCheckRuleSBatteryAllowableStartingLowestLevel"] = 40;
    t["kCheckRuleSBatteryChargeMinimumLevelRise"] = 2;
    t["kCheckRuleSBatteryChargeMaximumTimeForEachPercentage"] = 600;
    // CPU
    t["kCheckRuleCpuCompressTimes"] = 5;
    t["kCheckRuleCpuCompressMaxThread"] = 2;
    t["kCheckRuleCpuCompressBaseScore"] = 10000;
    t["kCheckRuleCpuCompressPass"] = 5000;
    t["kCheckRuleCpuMaxRetryCount"] = 2;
    t["kCheckRuleCpuRetryDelayTime"] = 1.0;
    // Storage
    t["kCheckRuleHddMinRequiredSpace"] = 100;
    t["kCheckRuleHddCopySize"] = 5;
    t["kCheckRuleHddCopyCount"] = 2;
    t["kCheckRuleHddCopyPass"] = 12;
    t["kCheckRuleHddReadSize"] = 5;
    t["kCheckRuleHddReadCount"] = 2;
    t["kCheckRuleHddReadPass"] = 40;
    t["kCheckRuleHddMaxRetryCount"] = 2;
    t["kCheckRuleHddRetryDelayTime"] = 1.0;
    // Memory
    t["kCheckRuleMemorySizeJudgement"] = 512;
    t["kCheckRuleMemoryCopySizeLarge"] = 20;
    t["kCheckRuleMemoryCopySizeSmall"] = 10;
    t["kCheckRuleMemoryCopyCount"] = 5;
    t["kCheckRuleMemoryMaxThread"] = 2;
    t["kCheckRuleMemoryMaxRetryCount"] = 2;
    t["kCheckRuleMemoryRetryDelayTime"] = 1.0;
    t["kCheckRuleMemoryScorePassLarge"] = 25;
    t["kCheckRuleMemoryScorePassSmall"] = 10;
    // Buttons, plugs and charging
    t["kCheckRuleWirelessChargeRisingBatteryLevel"] = 0;
    t["kCheckRuleEarphonejackTimeDelay"] = 0.5;
    t["kCheckRuleEarphonejackMethod"] = 0;
    t["kCheckRuleVolumeButtonTimeDelay"] = 0.5;
    t["kCheckRuleMuteButtonTimeDelay"] = 1.0;
    t["kCheckRuleMuteButtonTimeDelayAdv"] = 0.5;
    t["kCheckRuleMuteButtonManualTimes"] = 5;
    t["kCheckRuleMuteButtonManualMaxTime"] = 5.0;
    t["kCheckRuleHomeButtonTimeDelay"] = 1.0;
    t["kCheckRuleChargeMethod"] = 2u;
    t["kCheckRuleChargeTimeDelay"] = 1.0;
    t["kCheckRuleSimTimeDelay"] = 0.5;
    t["kCheckRuleApproachTimeDelay"] = 0.5;
    t["kCheckRuleApproachMethod"] = 0;
    t["kCheckRuleDeadZoneBlockSize"] = 35;
    // Pressure and light
    t["kCheckRulePressureMaxCheckTime"] = 5.0;
    t["kCheckRulePressureCheckSdTimes"] = 5;
    t["kCheckRulePressureCheckSdPass"] = 0.2;
    t["kCheckRulePressureStrictPassDifferenceOfAltitude"] = 1;
    t["kCheckRulePressureStrictPassTolerance"] = 0.25;
    t["kCheckRuleAlsPassThreshold"] = 50;
    t["kCheckRuleAlsCheckSdTimes"] = 2;
    t["kCheckRuleAlsCheckSdPass"] = 3;
    // Screen stages and touch
    t["kCheckRuleDeadZoneStage"] = 6u;
    t["kCheckRuleTouchPressureLocation"] = 3u;
    t["kCheckRuleTouchPressureLevelCount"] = 3;
    // Biometrics
    t["kCheckRuleTouchIDInAppCheck"] = true;
    t["kCheckRuleTouchIDLightTouch"] = false;
    t["kCheckRuleTouchIDCheckMesaID"] = false;
    t["kCheckRuleFaceIDInAppCheck"] = true;
    t["kCheckRuleFaceIDCheckIRProjectorID"] = false;
    t["kCheckRuleFaceIDCheckIRCameraID"] = false;
    t["kCheckRuleFaceIDCheckByTrueDepthCamera"] = true;
    // Cameras
    t["kCheckRuleCameraBackFaceDetection"] = false;
    t["kCheckRuleCameraBackQRCodeDetection"] = true;
    t["kCheckRuleCameraBackTelephotoFaceDetection"] = false;
    t["kCheckRuleCameraBackTelephotoQRCodeDetection"] = true;
    t["kCheckRuleCameraBackUltraWideFaceDetection"] = false;
    t["kCheckRuleCameraBackUltraWideQRCodeDetection"] = true;
    t["kCheckRuleCameraFrontFaceDetection"] = false;
    t["kCheckRuleCameraFrontQRCodeDetection"] = true;
    // Motion and depth
    t["kCheckRuleCompassGyroAssistant"] = false;
    t["kCheckRuleCompassAskResultWhileCancellingInSingleCheck"] = false;
    t["kCheckRuleDirectionAskResultWhileCancellingInSingleCheck"] = false;
    t["kCheckRuleLidarVerticesPassCount"] = 1000;
    t["kCheckRuleLidarTimeOut"] = 15;
    // Microphone and speaker
    t["kCheckRuleMicSpeakerMinFrequencyPass"] = 2;
    t["kCheckRuleMicSpeakerTestFrequencyCount"] = 3;
    t["kCheckRuleMicSpeakerContinuousHitTimes"] = 3;
    t["kCheckRuleMicSpeakerFrequencyTolerance"] = 200;
    t["kCheckRuleMicSpeakerVolume"] = 1.0;
    t["kCheckRuleMicSpeakerVolumeLower"] = 0.6;
    t["kCheckRuleMicSpeakerDetailMinFrequencyPass"] = 17;
    // Vibrator
    t["kCheckRuleVibratorAskResultIfFailedInOneTapCheck"] = false;
    t["kCheckRuleVibratorAlwaysAskResultInSingleCheck"] = false;
    t["kCheckRuleVibratorAskResultWhileCancellingInSingleCheck"] = false;
    t["kCheckRuleVibratorTestTimes"] = 1;
    t["kCheckRuleVibratorPassThreshold"] = 3;
    t["kCheckRuleVibratorRetryTimes"] = 5;
    t["kCheckRuleVibratorMaxDataNum"] = 1000;
    t["kCheckRuleVibratorCheckRatio"] = 3.0;
    t["kCheckRuleVibratorCheckRatioAcc"] = 2.5;
    t["kCheckRuleVibratorCheckRatioGyro"] = 1.5;
    t["kCheckRuleVibratorCheckWidth"] = 40;
    // Audio recording and volume. Keys of the output sources are microphone variants' check types.
    t["kCheckRuleAudioRecordMaxDuration"] = 10.0;
    // Pairs that begin with a string become a JSON object, so an entry is looked up by the check
    // type written as text, "78", not by the number. In TestUtil's folds 66 is a variant of 4 and
    // 67 a variant of 31.
    t["kCheckRuleAudioRecordOutputSources"] = Value{{"78", Value::array({67, 66})},
                                                    {"75", Value::array({66, 67})},
                                                    {"76", Value::array({66, 67})},
                                                    {"77", Value::array({66, 67})},
                                                    {"100", Value::array({66, 67})}};
    t["kCheckRuleAudioVolumeSpeakerThreshold"] = 80;
    t["kCheckRuleAudioVolumeReceiverThreshold"] = 80;
    t["kCheckRuleAudioVolumeRequiredDiff"] = 5;
    t["kCheckRuleAudioVolumeContinuousHitTimes"] = 10;
    // Sound (the strict standards object is added by the caller)
    t["kCheckRuleSoundSpeakerVolumeThreshold"] = 70;
    t["kCheckRuleSoundReceiverVolumeThreshold"] = 80;
    t["kCheckRuleSoundReceiverVolumeSpeicalThreshold"] = 65;
    t["kCheckRuleSoundVolumeRequiredDiff"] = 5;
    t["kCheckRuleSoundVolumeContinuousHitTimes"] = 5;
    t["kCheckRuleSoundFrequencySeparator"] = Value::array({3000, 5000, 7000});
    Value frequencies = Value::array();
    // Both ends are included, which gives 17 integers, the same values as
    // TestUtil::getFrequenciesTargetList returns. The two lists are written separately, so a
    // change to one does not reach the other.
    for (int hz = 1000; hz <= 9000; hz += 500) frequencies.push_back(hz);
    t["kCheckRuleSoundFrequencyList"] = frequencies;
    t["kCheckRuleSoundFrequencyAllowableFailureTimes"] = 1;
    // Video recording
    t["kCheckRuleVideoRecordBackMaxDuration"] = 10.0;
    t["kCheckRuleVideoRecordBackSpeakerBalance"] = 0u;
    t["kCheckRuleVideoRecordFrontMaxDuration"] = 10.0;
    t["kCheckRuleVideoRecordFrontSpeakerBalance"] = 0u;
    t["kCheckRuleVideoRecordBackTelephotoMaxDuration"] = 10.0;
    t["kCheckRuleVideoRecordBackTelephotoSpeakerBalance"] = 0u;
    t["kCheckRuleVideoRecordBackUltraWideMaxDuration"] = 10.0;
    t["kCheckRuleVideoRecordBackUltraWideSpeakerBalance"] = 0u;
    // Flashlight
    t["kCheckRuleFlashlightOnCount"] = 3;
    t["kCheckRuleFlashlightPassThreshold"] = 3;
    t["kCheckRuleFlashlightTimeToSwitch"] = 0.5;
    t["kCheckRuleFlashlightTimeToLock"] = 0.5;
    t["kCheckRuleFlashlightDelayToCapture"] = 0.25;
    t["kCheckRuleFlashlightBrightnessPassDiff"] = 3;
    t["kCheckRuleFlashlightMagnetPassDiffMin"] = 1.0;
    t["kCheckRuleFlashlightMagnetPassDiffMax"] = 10.0;
    t["kCheckRuleFlashlightMagnetFailMaxMinDiff"] = 12.0;
    // Radios
    t["kCheckRuleSignalPassThreshold"] = -92;
    t["kCheckRuleSignalTimeOut"] = 5;
    t["kCheckRuleWwanWifiCheckTimeInterval"] = 0.5;
    t["kCheckRuleWWANCheckingWebsite"] = Value::array({"https://www.wikipedia.org/"});
    t["kCheckRuleWiFiCheckingWebsite"] = Value::array({"https://www.wikipedia.org/"});
    t["kCheckRuleWWANTimeOut"] = 10.0;
    t["kCheckRuleWWANMaxErrorPacket"] = 10;
    t["kCheckRuleWiFiTimeOut"] = 10.0;
    t["kCheckRuleWiFiMaxErrorPacket"] = 5000;
    t["kCheckRuleWiFiSignalPassThreshold"] = -100;
    t["kCheckRuleWiFiProSpeedStandard"] = 1;
    t["kCheckRuleWWANProSpeedStandard"] = 1;
    // Bluetooth and location
    t["kCheckRuleBluetoothStage"] = 1;
    t["kCheckRuleBluetoothTimeOutTotal"] = 40.0;
    t["kCheckRuleBluetoothTimeOutPerDevice"] = 12.0;
    t["kCheckRuleBluetoothRetryTime"] = 2.0;
    t["kCheckRuleGPSTestingRequirement"] = 1;
    t["kCheckRuleGPSAddressTimeOut"] = 5.0;
    // Calling: the call-test service's endpoints are deployment values.
    t["kCheckRulePhoneCallDefaultNumber"] = "";
    t["kCheckRulePhoneCallAutoCheck"] = false;
    // The path is joined on without a separator, so the deployment value has to bring its own
    // trailing slash. The text is put together when the table is built and does not follow the
    // deployment value afterwards.
    t["kCheckRulePhoneCallAutoCheckPhoneNumberAPI"] =
        Deployment::string("callTestServiceURL") + "api/getVacancyPhone";
    t["kCheckRulePhoneCallAutoCheckResultAPI"] =
        Deployment::string("callTestServiceURL") + "api/askResult";
    // Environment
    t["kCheckEnvironmentMicSpeakerMaxDb"] = 90.0;
    t["kCheckEnvironmentMicSpeakerPassTime"] = 0.5;
    t["kCheckEnvironmentMicSpeakerCheckInterval"] = 0.05;
    t["kCheckEnvironmentMicSpeakerMaxTime"] = 5.0;
    t["kCheckEnvironmentFlashlightMinIsoRatio"] = 1.1;
    t["kCheckEnvironmentFlashlightPassTime"] = 0.5;
    t["kCheckEnvironmentVibratorStableRange"] = 0.01;
    t["kCheckEnvironmentVibratorPassTime"] = 0.5;
    t["kCheckEnvironmentBarometerStableRange"] = 0.003;
    t["kCheckEnvironmentBarometerPassTimes"] = 3;
    t["kCheckEnvironmentWifiMaxCheckTime"] = 10.0;
    t["kCheckEnvironmentAlsAcceptableTime"] = 2.0;
}

}  // namespace

// An identifier without the text iPhone, the empty one included, gets the iPad file. Parts iPhone,
// 14, 5 give the iphone13 file, since 14 is above 13; parts iPhone, 13, 2 give the plain iPhone
// file, as does an iPhone identifier that does not split as expected. Folder and extension are
// added by readSoundStandards.
std::string TestSpec::soundStandardsFileName(const std::string& machRawName) {
    if (machRawName.find("iPhone") == std::string::npos) return "test_standard_sound_pro_ipad";
    Value parts = CustomUtil::machRawNameArrayOf(machRawName);
    // The number compared is that of the model identifier, which runs ahead of the product name:
    // iPhone14,5 is sold as iPhone 13. The size is tested first because parts[1] must exist before
    // it is read.
    if (parts.size() >= 2 && parts[0] == "iPhone" && os::intValue(parts[1]) > 13)
        return "test_standard_sound_pro_iphone13";
    return "test_standard_sound_pro_iphone";
}

// Takes no lock and leaves the shared table alone, so it can be called for a model other than the
// running device. In a table built without a standards file, kCheckRuleSoundProStandard is an
// unknown key and cannot be supplied later by a replacement.
Value TestSpec::defaultRules(const std::string& machRawName) {
    Value table = Value::object();
    addDefaults(table);
    // A missing or undecodable standards file leaves the key out of the table.
    if (auto standards = readSoundStandards(machRawName))
        table["kCheckRuleSoundProStandard"] = std::move(*standards);
    return table;
}

// Double-checked build: once the table exists, callers need only the shared lock and do not hold
// each other up. If two threads both find null, one builds while the other waits for the exclusive
// lock and then leaves at the second test.
void TestSpec::initializeParameters() {
    auto& rt = ruleTable();
    {
        // The block releases the shared lock before the exclusive one is requested.
        // std::shared_mutex cannot be upgraded, and a thread waiting for exclusive access while
        // holding shared access would block itself.
        std::shared_lock lock(rt.mutex);
        if (rt.table) return;
    }
    // Held through the whole build, including the reading of the standards file, so nothing
    // reached from defaultRules may ask for a rule.
    std::unique_lock lock(rt.mutex);
    // Another thread may have built the table between the two locks; building again would throw
    // away replacements already made in it.
    if (rt.table) return;
    // Published only when complete.
    rt.table = std::make_unique<Value>(defaultRules(CustomUtil::getMachRawName()));
}

// The copy is made under the lock, so the caller may keep it and a later replacement does not
// alter it. Null can mean an unknown key, but also a key whose value was replaced by null.
Value TestSpec::rule(const std::string& key) {
    initializeParameters();
    auto& rt = ruleTable();
    std::shared_lock lock(rt.mutex);
    auto it = rt.table->find(key);
    return it == rt.table->end() ? Value() : *it;
}

// The exclusive lock means a reader gets the old value or the new one, not a mix. The new value is
// stored as given: neither its type nor its range is compared with the default, and an array or
// object is replaced whole, not merged.
bool TestSpec::overwriteRule_object(const std::string& key, const Value& object) {
    initializeParameters();
    auto& rt = ruleTable();
    std::unique_lock lock(rt.mutex);
    auto it = rt.table->find(key);
    // find is used because operator[] would insert the missing key and so break the fixed key set.
    if (it == rt.table->end()) return false;
    *it = object;
    return true;
}

// Counts top-level keys only: the five entries of kCheckRuleAudioRecordOutputSources add one.
size_t TestSpec::ruleCount() {
    initializeParameters();
    auto& rt = ruleTable();
    std::shared_lock lock(rt.mutex);
    return rt.table->size();
}
