#pragma once
// The request layer of the whole app: every request to the maker's servers, the partner service and
// the kiosk administration server goes through one request function. A reply reaches the target's
// reply method on the main thread with exactly one object: the decoded reply, a fixed success or
// failure object, or the default failure object {"RESULT": "FALSE"}. Targets are held weakly.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "net/Transport.h"
#include "os/Value.h"
#include "server/APITarget.h"

class CustomAPISessionManager;

// Keys of the request settings and of the administrator's call records.
inline constexpr const char* kCustomAPISettingShowLog = "kCustomAPISettingShowLog";
inline constexpr const char* kCustomAPISettingSynchronousCall = "kCustomAPISettingSynchronousCall";
inline constexpr const char* kCustomAPISettingLogString = "kCustomAPISettingLogString";
inline constexpr const char* kCustomAPISettingMethod = "kCustomAPISettingMethod";
inline constexpr const char* kCustomAPISettingSuccessObject = "kCustomAPISettingSuccessObject";
inline constexpr const char* kCustomAPISettingFailureObject = "kCustomAPISettingFailureObject";
inline constexpr const char* kCustomAPISettingTimeOut = "kCustomAPISettingTimeOut";
inline constexpr const char* kCustomAPISettingIndex = "kCustomAPISettingIndex";
inline constexpr const char* kCustomAPISettingURL = "kCustomAPISettingURL";
inline constexpr const char* kCustomAPISettingParameters = "kCustomAPISettingParameters";
inline constexpr const char* kCustomAPISettingResponse = "kCustomAPISettingResponse";

class CustomAPI {
  public:
    CustomAPI() = delete;

    using SuccessBlock = std::function<void(const os::Value& reply)>;
    using FailureBlock = std::function<void(const os::Value& error)>;

    // The default failure object, new at each failure.
    static os::Value defaultFailureObject();
    // How a person is shown what a reply's "result" said: "result: " and its JSON, cut after 40
    // bytes, or "result: none" when it has none.
    static std::string shownResult(const os::Value& reply);

    // --- The request function ---
    // `parameters` and `userInfo`: null for none. `target` carries the reply method.
    static void serverQueryWithURL_parameters_target_method_userInfo_settings(
        const std::string& url, const os::Value& parameters, const APITarget& target,
        const os::Value& userInfo, const os::Value& settings);

    // --- Client objects and reply handlers ---
    static std::shared_ptr<CustomAPISessionManager> initSessMgr();
    static std::shared_ptr<CustomAPISessionManager> initSessMgr(float timeout);
    // `record`: the sequence number of the request's call record, when one was made.
    static SuccessBlock
    successBlockWithDescription_target_method_successObject_userInfo_showLog_apiResultDict(
        const std::string& description, const APITarget& target, const os::Value& successObject,
        const os::Value& userInfo, bool showLog, std::optional<uint64_t> record);
    static FailureBlock
    failureBlockDescription_target_method_failureObject_userInfo_showLog_apiResultDict(
        const std::string& description, const APITarget& target, const os::Value& failureObject,
        const os::Value& userInfo, bool showLog, std::optional<uint64_t> record);

    // --- Convenience forms (a null description becomes "Unknown") ---
    static void postToURL_parameters_target_method_urlDescription(
        const std::string& url, const os::Value& parameters, const APITarget& target,
        const std::optional<std::string>& description);
    static void postToURL_parameters_target_method_urlDescription_userInfo(
        const std::string& url, const os::Value& parameters, const APITarget& target,
        const std::optional<std::string>& description, const os::Value& userInfo);
    static void postToURL_parameters_target_method_urlDescription_timeOut(
        const std::string& url, const os::Value& parameters, const APITarget& target,
        const std::optional<std::string>& description, double timeOut);
    static void postToURL_parameters_target_method_urlDescription_successObject_failureObject(
        const std::string& url, const os::Value& parameters, const APITarget& target,
        const std::optional<std::string>& description, const os::Value& successObject,
        const os::Value& failureObject);
    static void
    postToURL_parameters_target_method_urlDescription_successObject_failureObject_timeOut(
        const std::string& url, const os::Value& parameters, const APITarget& target,
        const std::optional<std::string>& description, const os::Value& successObject,
        const os::Value& failureObject, double timeOut);
    static void
    postToURL_parameters_target_method_urlDescription_successObject_failureObject_timeOut_synchronously(
        const std::string& url, const os::Value& parameters, const APITarget& target,
        const std::optional<std::string>& description, const os::Value& successObject,
        const os::Value& failureObject, double timeOut, bool synchronously);
    static void
    postToURL_parameters_target_method_urlDescription_successObject_failureObject_timeOut_synchronously_userInfo(
        const std::string& url, const os::Value& parameters, const APITarget& target,
        const std::optional<std::string>& description, const os::Value& successObject,
        const os::Value& failureObject, double timeOut, bool synchronously,
        const os::Value& userInfo);
    static void getToURL_parameters_target_method_urlDescription(
        const std::string& url, const os::Value& parameters, const APITarget& target,
        const std::optional<std::string>& description);
    static void getToURL_parameters_target_method_urlDescription_successObject_failureObject(
        const std::string& url, const os::Value& parameters, const APITarget& target,
        const std::optional<std::string>& description, const os::Value& successObject,
        const os::Value& failureObject);

    // --- Named requests ---
    // The success object of the one-way posts and the failure object of the partner-account posts.
    static os::Value oneWaySuccessObject();
    static os::Value accountFailureObject();

    static void postValidateAccount_toMethod_target(const os::Value& record,
                                                    const APITarget& target = {});
    static void postDeviceData_toMethod_target(const os::Value& record,
                                               const APITarget& target = {});
    static void postCheckupScore_toMethod_target(const os::Value& record,
                                                 const APITarget& target = {});
    static void postCheckupPerf_toMethod_target(const os::Value& record,
                                                const APITarget& target = {});
    static void postCheckupQuestion_toMethod_target(const os::Value& record,
                                                    const APITarget& target = {});
    static void postEval_country_toMethod_target(const std::string& uuid,
                                                 const std::string& country,
                                                 const APITarget& target = {});
    static void postBatteryHealth_toMethod_target(const os::Value& record,
                                                  const APITarget& target = {});
    static void getPushMessage_toMethod_target(int64_t msgId, const APITarget& target = {});
    static void postCreateAccount_toMethod_target(const os::Value& record,
                                                  const APITarget& target = {});
    static void postLoginAccount_toMethod_target(const os::Value& record,
                                                 const APITarget& target = {});
    static void post3DLoginAccount_toMethod_target(const os::Value& record,
                                                   const APITarget& target = {});
    // The crash posts take a target only to match the other posts; it is never called.
    static void postAsyncCrashLog_toMethod_target(const os::Value& record,
                                                  const APITarget& target = {});
    static void postCrashLog_toMethod_target(const os::Value& record, const APITarget& target = {});
    static void getAudioStandardWithTarget_method(const APITarget& target);
    static void getLoginConfigWithTarget_method(const APITarget& target);
    // The target is never called.
    static void postExamLog_target_method(const os::Value& record, const APITarget& target = {});
    static void postExamLog_testID(const os::Value& record, int32_t testID);

    // Values whose key names a secret (password, token, key) replaced, at any depth, and secrets
    // in text values (JSON text inside a string) redacted; what the call records and the echo
    // keep of parameters and replies. The texts those keys hold are held as secrets
    // (os::LogSecrets), so the same text elsewhere, now or in a later line, is redacted too.
    static os::Value redactedValue(const os::Value& value);
    // The echo of parameters and replies on the monitor shows this much of their JSON text.
    static constexpr size_t kMaxLoggedValueBytes = 16 * 1024;
    // The longest reply a request takes, by what it asks: a post's answer is a result and a few
    // members; what a GET brings (the server configuration with its standards, the speed sites) is
    // several times the largest the servers send. A longer reply is cut there and fails as too
    // large: a server that never ends its reply does not hold the run.
    static constexpr size_t kMaxAnswerBytes = net::kAnswerBytes;
    static constexpr size_t kMaxConfigurationBytes = 128 * 1024;
};
