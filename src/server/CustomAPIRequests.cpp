// Every named request: its server, path, method, time-out, fixed reply objects and description.
#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "net/Url.h"
#include "os/Format.h"
#include "os/SystemLog.h"
#include "server/CustomAPI.h"

namespace {

// Each request appends its path, such as "api/login/config", with no slash between, so the address
// returned here has to end in one. It is read again for every request, so a changed setting
// applies from the next one.
std::string apiServer() {
    return CustomSetting::sharedInstance().apiServerURL();
}
// The same joining rule holds here: the partner paths start with "api/" or "app/", not with a
// slash.
std::string partnerServer() {
    return CustomSetting::sharedInstance().tarnexURL();
}

// A value of a query. The model and the language come from the device and the settings: an "&",
// "=", "#" or blank in them must not start another field. Commas stay, as in "iPhone16,1".
std::string queryValue(const std::string& text) {
    // Encode each value on its own before it goes into the URL: "a&b" becomes "a%26b". Encoding
    // the finished URL would also escape the separators between its fields.
    return net::percentEncode(text, ",");
}

// A one-way post of the maker's API server: the success object stands for the server's reply.
void postOneWay(const std::string& path, const os::Value& record, const APITarget& target,
                const char* description) {
    // The null failure object leaves the default one in force, so a target tells the outcomes
    // apart by "TRUE" against "FALSE" and does not see the body of the server's reply.
    CustomAPI::postToURL_parameters_target_method_urlDescription_successObject_failureObject(
        os::format("%@%@", apiServer(), path), record, target, std::string(description),
        CustomAPI::oneWaySuccessObject(), nullptr);
}

// A partner-account post: a failed request reaches the caller as {"RESULT": -2}.
void postAccount(const std::string& path, const os::Value& record, const APITarget& target,
                 const char* description) {
    // The null success object lets the decoded reply through, since the caller needs what the
    // server answered. The description must not be null, because a std::string is built from it.
    CustomAPI::postToURL_parameters_target_method_urlDescription_successObject_failureObject(
        os::format("%@%@", partnerServer(), path), record, target, std::string(description),
        nullptr, CustomAPI::accountFailureObject());
}

void postCrash(const os::Value& record, bool synchronously) {
    // The empty target means no reply method is called, so neither outcome needs a fixed object.
    CustomAPI::
        postToURL_parameters_target_method_urlDescription_successObject_failureObject_timeOut_synchronously(
            os::format("%@%@", apiServer(), "api/kvp_crash"), record, {}, std::string("crash log"),
            nullptr, nullptr, 0, synchronously);
}

// The configuration requests: GET, no echo on the monitor.
os::Value configSettings() {
    // These requests go straight to the request function, so the method and the log text, which
    // the convenience forms take from their name and description, have to be set here.
    return {{kCustomAPISettingLogString, "checking config"},
            {kCustomAPISettingShowLog, false},
            {kCustomAPISettingMethod, "GET"}};
}

}  // namespace

os::Value CustomAPI::oneWaySuccessObject() {
    return {{"RESULT", "TRUE"}};
}

os::Value CustomAPI::accountFailureObject() {
    // A number, unlike the text "FALSE" of the default failure object; code that checks RESULT
    // must allow for both types.
    return {{"RESULT", -2}};
}

void CustomAPI::postValidateAccount_toMethod_target(const os::Value& record,
                                                    const APITarget& target) {
    // This partner request sets its own time-out and no fixed objects, so a failure arrives as
    // {"RESULT": "FALSE"} and not as the -2 of the account posts.
    postToURL_parameters_target_method_urlDescription_timeOut(
        os::format("%@%@", partnerServer(), "api/phones/validate/login"), record, target,
        std::string("validate account"), 3.0);
}

void CustomAPI::postDeviceData_toMethod_target(const os::Value& record, const APITarget& target) {
    postOneWay("api/kvp_device/update", record, target, "device data");
}

void CustomAPI::postCheckupScore_toMethod_target(const os::Value& record, const APITarget& target) {
    postOneWay("api/kvp_checkup/update", record, target, "check up score");
}

void CustomAPI::postCheckupPerf_toMethod_target(const os::Value& record, const APITarget& target) {
    postOneWay("api/kvp_device_performance/update", record, target, "check up preformance");
}

void CustomAPI::postCheckupQuestion_toMethod_target(const os::Value& record,
                                                    const APITarget& target) {
    // With the target left out, an empty one is used and the outcome is reported to nobody.
    postOneWay("api/kvp_checkup_question/new", record, target, "check up question");
}

void CustomAPI::postEval_country_toMethod_target(const std::string& uuid,
                                                 const std::string& country,
                                                 const APITarget& target) {
    // The values travel as parameters, not as query text, so they are not passed through
    // queryValue. The target gets the decoded reply.
    postToURL_parameters_target_method_urlDescription(
        os::format("%@%@", apiServer(), "api/kvp_evaluate/show"),
        {{"uuid", uuid}, {"country", country}}, target, std::string("evaluation"));
}

void CustomAPI::postBatteryHealth_toMethod_target(const os::Value& record,
                                                  const APITarget& target) {
    postOneWay("api/kvp_battery_health/new", record, target, "battery health");
}

void CustomAPI::getPushMessage_toMethod_target(int64_t msgId, const APITarget& target) {
    // The arguments must keep the order of the placeholders. The two numbers need no encoding, and
    // the cast makes the capacity match %llu on every platform.
    const std::string url = os::format(
        "%@api/kvp_push_message?lang=%@&msgId=%lld&product_type=%@&capacity=%llu", apiServer(),
        queryValue(CustomUtil::getLang()), msgId, queryValue(CustomUtil::getMachRawName()),
        static_cast<unsigned long long>(CustomUtil::getSpaceSize()));
    getToURL_parameters_target_method_urlDescription_successObject_failureObject(
        url, nullptr, target, std::string("push message"), nullptr, nullptr);
}

void CustomAPI::postCreateAccount_toMethod_target(const os::Value& record,
                                                  const APITarget& target) {
    postAccount("app/phone/app_create", record, target, "create account");
}

void CustomAPI::postLoginAccount_toMethod_target(const os::Value& record, const APITarget& target) {
    postAccount("app/phone/app_login", record, target, "login account");
}

void CustomAPI::post3DLoginAccount_toMethod_target(const os::Value& record,
                                                   const APITarget& target) {
    postAccount("app/phone/app_3rd_login", record, target, "3D login account");
}

void CustomAPI::postAsyncCrashLog_toMethod_target(const os::Value& record, const APITarget&) {
    postCrash(record, false);
}

void CustomAPI::postCrashLog_toMethod_target(const os::Value& record, const APITarget&) {
    // Sends the same record to the same path as the asynchronous post, but asks for a synchronous
    // request: one still pending when the process ends can be lost.
    postCrash(record, true);
}

void CustomAPI::getAudioStandardWithTarget_method(const APITarget& target) {
    // The two adjacent literals join into one format string. The language comes from
    // getLangForWebURL, not from getLang as in the push message request, so the two calls are not
    // interchangeable.
    const std::string url = os::format(
        "%@api/kvp_device/"
        "device_config?OS=iOS&MODEL_NAME=%@&BY_FREQ=1&ACTIVITY=treeActivity&LANG=%@",
        apiServer(), queryValue(CustomUtil::getMachRawName()),
        queryValue(CustomUtil::getLangForWebURL()));
    // Written whatever the settings say: the false in configSettings concerns the request
    // function's own echo.
    os::SystemLog::shared().write(os::format("this API is :%@", url));
    serverQueryWithURL_parameters_target_method_userInfo_settings(url, nullptr, target, nullptr,
                                                                  configSettings());
}

void CustomAPI::getLoginConfigWithTarget_method(const APITarget& target) {
    serverQueryWithURL_parameters_target_method_userInfo_settings(
        os::format("%@api/login/config", apiServer()), nullptr, target, nullptr, configSettings());
}

// An exam log is a log: it goes up redacted as the work log does (a speed site's address may
// carry a key or a signature, a site's name a password).
void CustomAPI::postExamLog_target_method(const os::Value& record, const APITarget&) {
    // The target is dropped and an empty one passed, so the caller does not learn whether the
    // upload succeeded.
    postToURL_parameters_target_method_urlDescription(
        os::format("%@api/kvp_device/log/upload", apiServer()), redactedValue(record), {},
        std::string("exam log"));
}

void CustomAPI::postExamLog_testID(const os::Value& record, int32_t testID) {
    // The test number appears only in the description, as in "Send Exam Log (7)" for 7; it is not
    // added to the record, which must carry it already if the server needs it.
    postToURL_parameters_target_method_urlDescription(
        os::format("%@api/kvp_device/log/upload", apiServer()), redactedValue(record), {},
        os::format("Send Exam Log (%d)", testID));
}
