// The launch posts and the server-configuration poll of the application delegate: the device and
// performance records, then the configuration request every 5 seconds until a reply carries the
// audio standard (or five more replies have come without it), and what each key of that reply
// changes.
#include <optional>
#include <string>
#include <string_view>

#include "app/AppDelegate.h"
#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "core/TestSpec.h"
#include "framework/operators/SoundProStandard.h"
#include "gfx/Image.h"
#include "net/Transport.h"
#include "os/Format.h"
#include "os/Locale.h"
#include "os/LogText.h"
#include "os/SystemLog.h"
#include "os/Timer.h"
#include "os/UserDefaults.h"
#include "os/Value.h"
#include "server/APITarget.h"
#include "server/CustomAPI.h"

namespace {

// Replies without the audio standard that are dropped before one is applied all the same.
constexpr uint64_t kMaxConfigRetries = 5;

constexpr const char* kRepairCallLink = "tarnex://?action=call&tel=";

// A reply member that is there with a value; a JSON null counts as missing.
const os::Value* member(const os::Value& dictionary, std::string_view key) {
    const os::Value& value = os::valueForKey(dictionary, key);
    return value.is_null() ? nullptr : &value;
}

// A member that is a dictionary; anything else counts as missing.
const os::Value* dictionaryMember(const os::Value& dictionary, std::string_view key) {
    const os::Value* value = member(dictionary, key);
    return value && value->is_object() ? value : nullptr;
}

// A member that is text; anything else counts as missing.
const std::string* textMember(const os::Value& dictionary, std::string_view key) {
    const os::Value* value = member(dictionary, key);
    return value && value->is_string() ? value->get_ptr<const std::string*>() : nullptr;
}

void overwriteRuleFrom(const os::Value& dictionary, std::string_view key, const char* rule) {
    if (const os::Value* value = member(dictionary, key))
        TestSpec::overwriteRule_object(rule, *value);
}

// A property list holds no null; the readers treat a missing key as they treat null.
os::Value withoutNulls(const os::Value& value) {
    if (value.is_object()) {
        os::Value out = os::Value::object();
        for (const auto& [key, item] : value.items())
            if (!item.is_null()) out[key] = withoutNulls(item);
        return out;
    }
    if (value.is_array()) {
        os::Value out = os::Value::array();
        for (const auto& item : value)
            if (!item.is_null()) out.push_back(withoutNulls(item));
        return out;
    }
    return value;
}

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// Locale "zh_TW" with Traditional Chinese as the first preferred language.
bool isTaiwanUser() {
    const os::Locale& locale = os::Locale::current();
    if (locale.identifier() != "zh_TW") return false;
    const auto languages = locale.preferredLanguages();
    if (languages.empty()) return false;
    const std::string& first = languages.front();
    return startsWith(first, "zh-TW") || startsWith(first, "zh-HK") || startsWith(first, "zh-Hant");
}

// The telephone number between the repair page's call link and the next single quote.
std::optional<std::string> repairPhoneNumberIn(const std::string& html) {
    const std::string_view link = kRepairCallLink;
    const size_t start = html.find(link);
    if (start == std::string::npos) return std::nullopt;
    const size_t from = start + link.size();
    const size_t end = html.find('\'', from);
    if (end == std::string::npos) return std::nullopt;
    return html.substr(from, end - from);
}

}  // namespace

void AppDelegate::sendInfoPost() {
    if (networkType_ == -1) return;
    const os::Value info = CustomSetting::advancedDeviceInfo();
    if (!info.is_array() || info.size() < 2) return;
    // One-way posts: nobody looks at their outcome.
    CustomAPI::postDeviceData_toMethod_target(info[0]);
    CustomAPI::postCheckupPerf_toMethod_target(info[1]);
}

void AppDelegate::checkAPIStatus(os::Timer* /*timer*/) {
    const bool usableNetwork = networkType_ == 0 || networkType_ == 2;
    const bool due = configAPIStatus_ == kConfigIdle || configAPIStatus_ == kConfigRetryDue;
    if (usableNetwork && due) getInformationFromServer();
}

void AppDelegate::getInformationFromServer() {
    configAPIStatus_ = kConfigRequesting;
    CustomAPI::getAudioStandardWithTarget_method(
        APITarget(weak_from_this(), &AppDelegate::getInformationFromServerAudioStandard));
}

void AppDelegate::getInformationFromServerAudioStandard(const os::Value& reply) {
    if (!member(reply, "AUDIO_STANDARD")) {
        if (configAPIRetry_ < kMaxConfigRetries) {
            ++configAPIRetry_;
            configAPIStatus_ = kConfigRetryDue;
            return;
        }
        configAPIStatus_ = kConfigApplyingWithoutAudio;
    }
    configApplied_ = reply.is_object();
    applyServerConfiguration(reply);
    if (isTaiwanUser()) applyTaiwanConfiguration(reply);
    configAPIStatus_ = kConfigDone;
}

void AppDelegate::applyServerConfiguration(const os::Value& reply) {
    if (const os::Value* spec = dictionaryMember(reply, "DEVICE_SPEC")) {
        CustomSetting::sharedInstance().modifyDeviceSpecification([&](os::Value& current) {
            if (!current.is_object()) current = os::Value::object();
            for (const auto& [key, value] : spec->items()) current[key] = value;
        });
        os::UserDefaults::standard().setValue(kUserDefaultDeviceSpecification, withoutNulls(*spec));
    }

    // A value of another shape is no standard: the one shipped with the app stays.
    if (const os::Value* audio = member(reply, "AUDIO_STANDARD");
        audio && SoundProStandard::isStandard(*audio))
        TestSpec::overwriteRule_object("kCheckRuleSoundProStandard", *audio);
    overwriteRuleFrom(reply, "SPEEDCELL_STANDARD", "kCheckRuleWWANProSpeedStandard");
    overwriteRuleFrom(reply, "SPEEDWIFI_STANDARD", "kCheckRuleWiFiProSpeedStandard");
    if (const os::Value* charge = dictionaryMember(reply, "CHARGE_STANDARD")) {
        overwriteRuleFrom(*charge, "START_MAX_LEVEL",
                          "kCheckRuleSBatteryAllowableStartingHighestLevel");
        overwriteRuleFrom(*charge, "START_MIN_LEVEL",
                          "kCheckRuleSBatteryAllowableStartingLowestLevel");
        overwriteRuleFrom(*charge, "LEVELS", "kCheckRuleSBatteryChargeMinimumLevelRise");
        overwriteRuleFrom(*charge, "MAX_SECOND_PER_LEVEL",
                          "kCheckRuleSBatteryChargeMaximumTimeForEachPercentage");
    }
}

void AppDelegate::applyTaiwanConfiguration(const os::Value& reply) {
    auto& settings = CustomSetting::sharedInstance();

    if (const os::Value* repair = dictionaryMember(reply, "REPAIR_CONFIG")) {
        settings.setRepairConfig(*repair);
        settings.setHasRepairFunction(os::boolValue(os::valueForKey(*repair, "IS_ENABLED")));
        if (const std::string* html = textMember(*repair, "HTML")) {
            os::SystemLog::shared().write(os::format(
                "this result is :%@", os::clipForLog(*html, CustomAPI::kMaxLoggedValueBytes)));
            if (auto number = repairPhoneNumberIn(*html)) settings.setRepairPhoneNumber(*number);
        }
    }

    // "ACTIVITY_CONFIG" is not applied.

    if (const os::Value* insurance = dictionaryMember(reply, "INSURANCE_CONFIG")) {
        settings.setInsuranceConfig(*insurance);
        settings.setHasInsuranceFunction(os::boolValue(os::valueForKey(*insurance, "IS_ENABLED")));
    }

    if (const os::Value* report = dictionaryMember(reply, "EXAM_REPORT_CONFIG"))
        applyReportADConfiguration(*report);

    settings.setNeedToCheckTestMenuItems(true);
}

void AppDelegate::applyReportADConfiguration(const os::Value& config) {
    auto& settings = CustomSetting::sharedInstance();
    settings.setReportADConfig(config);

    const std::string* image = textMember(config, "IMAGE_BASE64");
    if (!image) image = textMember(config, "IMAGE");

    if (image && startsWith(*image, "http")) {
        net::Request request;
        request.url = *image;
        request.maxBodyBytes = kMaxReportADImageBytes;
        net::Transport::shared()->send(std::move(request), [](const net::Response& response) {
            gfx::Image downloaded;
            // An oversized body is refused before it is decoded.
            if (response.transportSucceeded() && response.body.size() <= kMaxReportADImageBytes)
                downloaded = gfx::Image::fromData(response.body);
            if (downloaded) {
                CustomSetting::sharedInstance().setReportADImage(downloaded);
                CustomSetting::showInfoOnMonitorWithType_info(0, "Report AD Image downloaded.");
            } else {
                CustomSetting::showInfoOnMonitorWithType_info(
                    0, "Failed to download report AD Image.");
            }
        });
    } else if (image && !image->empty()) {
        if (auto data = CustomUtil::dataOfBase64String(*image)) {
            settings.setReportADImage(
                gfx::Image::fromData(std::string(data->begin(), data->end())));
        }
    }

    settings.setHasReportAD(os::boolValue(os::valueForKey(config, "IS_ENABLED")));
}
