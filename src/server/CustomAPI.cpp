// The request function, its reply handlers and the convenience forms.
#include "server/CustomAPI.h"

#include <cstdint>

#include "core/CustomSetting.h"
#include "os/Format.h"
#include "os/LogSecrets.h"
#include "os/LogText.h"
#include "os/RunLoop.h"
#include "os/SystemLog.h"
#include "os/Value.h"
#include "server/CustomAPISessionManager.h"

namespace {

// Sends a POST or GET described by a settings object and hands the reply, or a substitute for it,
// to a weakly held target. The convenience forms fill in the settings and end in one request
// function, which reads them with defaults, numbers the request, records it for an administrator
// and builds both handlers before sending. A handler first updates the record and the monitor,
// when those are on, then picks the object to pass on and calls deliver. The request number ties
// the record to its later response, so the record is listed before the request goes out.
constexpr float kDefaultTimeOut = 10.0f;

// A setting given with a value; a null entry counts as absent.
const os::Value* setting(const os::Value& settings, const char* key) {
    // The result points at the looked-up value rather than a copy, so it is good only while the
    // settings live; callers copy what they need at once.
    const os::Value& v = os::valueForKey(settings, key);
    return v.is_null() ? nullptr : &v;
}

// How the monitor shows a value: "(null)" for none, JSON otherwise; a long one is cut.
std::string describe(const os::Value& value) {
    if (value.is_null()) return "(null)";
    // A string is shown bare, without the quotes and escapes that a JSON dump would add.
    if (value.is_string())
        return os::clipForLog(value.get_ref<const std::string&>(), CustomAPI::kMaxLoggedValueBytes);
    return os::dumpForLog(value, CustomAPI::kMaxLoggedValueBytes);
}

// A reply of the maker's or the partner's servers that reports a failure: a negative "RESULT".
bool isFailureReply(const os::Value& reply) {
    // A reply without "RESULT" is no failure, and neither is zero: -1 reports a failure, 0 and 1
    // do not.
    const os::Value& result = os::valueForKey(reply, "RESULT");
    return !result.is_null() && os::intValue(result) < 0;
}

// Fills in the response of the record with this number. When no entry carries the number, the
// response is dropped without a trace.
void storeResponse(uint64_t record, const os::Value& response) {
    CustomSetting::sharedInstance().modifyApiResults([&](os::Value& list) {
        if (!list.is_array()) return;
        // New records are appended, so searching from the end soon meets the one for a recent
        // request.
        for (auto it = list.rbegin(); it != list.rend(); ++it) {
            const os::Value& index = os::valueForKey(*it, kCustomAPISettingIndex);
            // The type is checked before get, which throws on a value that is not a number.
            if (it->is_object() && index.is_number() && index.get<uint64_t>() == record) {
                (*it)[kCustomAPISettingResponse] = response;
                return;
            }
        }
    });
}

// Step 3 of both handlers: with userInfo the method runs at once; without, in a later turn of the
// loop, after the handler has returned.
void deliver(const APITarget& target, const os::Value& object, const os::Value& userInfo) {
    // Without a target the handlers have still done their recording and monitor output; only the
    // hand-over is skipped.
    if (!target) return;
    if (!userInfo.is_null()) {
        target.deliver(object, userInfo);
    } else {
        // The lambda copies the target and the object because the references are gone by the time
        // it runs. The copied target is still weak, so one destroyed before that turn is not
        // called.
        os::RunLoop::main().postAfter(0, [target, object] { target.deliver(object, nullptr); });
    }
}

}  // namespace

// Handed over when a request fails and its caller gave no failure object. It carries neither the
// status code nor the kind of error, so a caller that must tell failures apart has to supply its
// own object.
os::Value CustomAPI::defaultFailureObject() {
    return {{"RESULT", "FALSE"}};
}

// Reads the lower-case "result", a different key from the "RESULT" that isFailureReply tests.
std::string CustomAPI::shownResult(const os::Value& reply) {
    constexpr size_t kShownBytes = 40;
    if (!os::hasKey(reply, "result")) return "result: none";
    // Escaping to ASCII lets the text be cut at any byte without splitting a UTF-8 character, and
    // the replace handler keeps invalid UTF-8 from throwing.
    std::string shown = os::valueForKey(reply, "result")
                            .dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
    // A string of 50 plain letters dumps to 52 bytes with its quotes, so the opening quote, 39
    // letters and "..." are shown.
    if (shown.size() > kShownBytes) shown = shown.substr(0, kShownBytes) + "...";
    return "result: " + shown;
}

namespace {

// Shorter texts under a secret's name are more likely flags ("pass": "true") than secrets.
constexpr size_t kMinHeldSecretBytes = 8;

// The texts that members named as secrets hold, held as secrets for every later log text.
void holdSecrets(const os::Value& value) {
    if (value.is_object()) {
        for (const auto& [key, member] : value.items()) {
            if (os::isSecretName(key) && member.is_string()) {
                const auto& text = member.get_ref<const std::string&>();
                if (text.size() >= kMinHeldSecretBytes) os::LogSecrets::shared().add(text);
            } else {
                // An object under a secret's name is searched too, so that named strings deeper
                // inside it are held.
                holdSecrets(member);
            }
        }
    } else if (value.is_array()) {
        for (const auto& member : value) holdSecrets(member);
    }
}

// Builds a new value and leaves the input as it was, since the target may still be handed the
// original.
os::Value redactedCopy(const os::Value& value) {
    if (value.is_object()) {
        // Starting from an explicit object keeps an empty one as {}; a default value would turn it
        // into null. The array below does the same.
        os::Value out = os::Value::object();
        for (const auto& [key, member] : value.items()) {
            // The name alone decides: a number, list or object under a secret's name is replaced
            // whole, without looking inside.
            out[key] = os::isSecretName(key) ? os::Value("<redacted>") : redactedCopy(member);
        }
        return out;
    }
    if (value.is_array()) {
        os::Value out = os::Value::array();
        for (const auto& member : value) out.push_back(redactedCopy(member));
        return out;
    }
    if (value.is_string()) return os::redactSecrets(value.get_ref<const std::string&>());
    return value;
}

}  // namespace

// Two passes are needed because members are visited in key order. In {"msg": "your token is
// abcd1234", "token": "abcd1234"} the message comes first, so a single pass would copy it before
// the token was held.
os::Value CustomAPI::redactedValue(const os::Value& value) {
    // A secret a member names may stand in other members' free text too ("your token is ..."):
    // it is held before any of them is written.
    holdSecrets(value);
    return redactedCopy(value);
}

// --- The request function ---

void CustomAPI::serverQueryWithURL_parameters_target_method_userInfo_settings(
    const std::string& url, const os::Value& parameters, const APITarget& target,
    const os::Value& userInfo, const os::Value& settings) {
    // The settings are read into copies with defaults first, then the request is shown and
    // recorded, and only then sent.
    auto& shared = CustomSetting::sharedInstance();
    os::SystemLog::shared().write(os::format("this url :%@", CustomSetting::redactedMessage(url)));
    // Taken once per request; the same number appears in the monitor texts and in the record that
    // storeResponse searches for.
    const uint64_t index = shared.getAPIIndex();

    const os::Value* v = nullptr;
    // Here and below, v is assigned inside the condition, so a missing or null setting takes the
    // default: log shown, not synchronous, empty description, POST, no substitute objects.
    const bool showLog =
        (v = setting(settings, kCustomAPISettingShowLog)) ? os::boolValue(*v) : true;
    const bool synchronous =
        (v = setting(settings, kCustomAPISettingSynchronousCall)) ? os::boolValue(*v) : false;
    const std::string description =
        (v = setting(settings, kCustomAPISettingLogString)) ? os::stringValue(*v) : "";
    const std::string method =
        (v = setting(settings, kCustomAPISettingMethod)) ? os::stringValue(*v) : "POST";
    const os::Value successObject =
        (v = setting(settings, kCustomAPISettingSuccessObject)) ? *v : os::Value();
    const os::Value failureObject =
        (v = setting(settings, kCustomAPISettingFailureObject)) ? *v : os::Value();
    // Kept as a double for the record and narrowed to float for the session. Zero stands for no
    // timeout given.
    const double timeOutSetting =
        (v = setting(settings, kCustomAPISettingTimeOut)) ? os::doubleValue(*v) : 0.0;
    const float timeOut = static_cast<float>(timeOutSetting);

    if (showLog && shared.isMonitoringServer()) {
        CustomSetting::showInfoOnMonitorWithType_format(
            1, "Calling API (%lu): %@\nURL: %@\nparam: %@", index, description, url,
            describe(redactedValue(parameters)));
    }

    // Stays empty unless the administrator mode is on at sending. The handlers check the mode
    // again when the reply comes, so a response is stored only if it was on both times.
    std::optional<uint64_t> record;
    if (shared.isAdministrator()) {
        os::Value entry = {{kCustomAPISettingShowLog, showLog},
                           {kCustomAPISettingSynchronousCall, synchronous},
                           {kCustomAPISettingLogString, description},
                           {kCustomAPISettingMethod, method},
                           {kCustomAPISettingTimeOut, timeOutSetting},
                           {kCustomAPISettingIndex, index},
                           {kCustomAPISettingURL, url}};
        // Substitute objects and parameters that are null leave no key in the record, rather than
        // a null entry.
        if (!successObject.is_null()) entry[kCustomAPISettingSuccessObject] = successObject;
        if (!failureObject.is_null()) entry[kCustomAPISettingFailureObject] = failureObject;
        if (!parameters.is_null()) entry[kCustomAPISettingParameters] = redactedValue(parameters);
        shared.modifyApiResults([&](os::Value& list) {
            // The shared list may not be an array yet; push_back needs one, and storeResponse
            // ignores anything else.
            if (!list.is_array()) list = os::Value::array();
            list.push_back(std::move(entry));
        });
        record = index;
    }

    // Zero or a negative timeout falls back to the default of 10 seconds.
    auto manager = timeOut > 0 ? initSessMgr(timeOut) : initSessMgr();
    // The reply limit follows the method: GET has the configuration limit, anything else the
    // answer limit.
    manager->setMaxReplyBytes(method == "GET" ? kMaxConfigurationBytes : kMaxAnswerBytes);
    // For request 7 described as "Prices", the handler's monitor text starts with "API succeeded
    // (7): Prices Receive".
    auto success =
        successBlockWithDescription_target_method_successObject_userInfo_showLog_apiResultDict(
            os::format("API succeeded (%lu): %@", index, description), target, successObject,
            userInfo, showLog, record);
    auto failure =
        failureBlockDescription_target_method_failureObject_userInfo_showLog_apiResultDict(
            os::format("API failed (%lu): %@", index, description), target, failureObject, userInfo,
            showLog, record);

    // The comparison is exact, so "post" in lower case matches neither branch. Only one branch
    // runs, which is why both can move the handlers away.
    if (method == "POST") {
        manager->setRequestEncoding(CustomAPISessionManager::RequestEncoding::JSON);
        if (synchronous) {
            manager->POSTSync(
                url, parameters, {}, [](double) {}, std::move(success), std::move(failure));
        } else {
            manager->POST(url, parameters, {}, std::move(success), std::move(failure));
        }
    } else if (method == "GET") {
        // The synchronous setting has no effect here; it is read for POST alone.
        manager->GET(url, parameters, {}, std::move(success), std::move(failure));
    }
    // Any other method sends nothing and reports nothing.
}

// --- Client objects and handlers ---

std::shared_ptr<CustomAPISessionManager> CustomAPI::initSessMgr() {
    return initSessMgr(kDefaultTimeOut);
}

std::shared_ptr<CustomAPISessionManager> CustomAPI::initSessMgr(float timeout) {
    return CustomAPISessionManager::create(timeout);
}

// The handler captures by copy because it can run after the request function has returned and its
// arguments are gone. The copied target holds its object weakly, so a pending request does not
// keep a screen alive.
CustomAPI::SuccessBlock
CustomAPI::successBlockWithDescription_target_method_successObject_userInfo_showLog_apiResultDict(
    const std::string& description, const APITarget& target, const os::Value& successObject,
    const os::Value& userInfo, bool showLog, std::optional<uint64_t> record) {
    return [=](const os::Value& reply) {
        auto& shared = CustomSetting::sharedInstance();
        // The record and the monitor get redacted copies, while the target receives the reply
        // itself. Both are written before delivery, so they are up to date when the reply method
        // runs.
        if (record && shared.isAdministrator()) storeResponse(*record, redactedValue(reply));
        if (shared.isMonitoringServer() && showLog) {
            CustomSetting::showInfoOnMonitorWithType_format(2, "%@ Receive\n%@", description,
                                                            describe(redactedValue(reply)));
        }
        // A reply that reports a failure is handed over as it is, never dressed as a success.
        const bool useSuccessObject = !successObject.is_null() && !isFailureReply(reply);
        // With a success object given, a reply of {"RESULT": 0} is replaced by it, but {"RESULT":
        // -3} goes through unchanged. Without one, the reply is passed on in either case.
        deliver(target, useSuccessObject ? successObject : reply, userInfo);
    };
}

// Like the success handler, it works on its own copies. What the target gets depends on whether
// the caller supplied a failure object: the default one goes out as it is, the caller's own is
// extended first.
CustomAPI::FailureBlock
CustomAPI::failureBlockDescription_target_method_failureObject_userInfo_showLog_apiResultDict(
    const std::string& description, const APITarget& target, const os::Value& failureObject,
    const os::Value& userInfo, bool showLog, std::optional<uint64_t> record) {
    return [=](const os::Value& error) {
        auto& shared = CustomSetting::sharedInstance();
        if (record && shared.isAdministrator()) storeResponse(*record, error);
        if (shared.isMonitoringServer() && showLog) {
            CustomSetting::showInfoOnMonitorWithType_format(2, "%@ Receive error\n%@", description,
                                                            describe(error));
        }
        if (failureObject.is_null()) {
            deliver(target, defaultFailureObject(), userInfo);
            return;
        }
        // A caller's own failure object also says what the server answered, when it did: an
        // error status is an answer, not silence, and so is a page where a reply was wanted.
        os::Value failed = failureObject;
        const int64_t status = os::intValue(os::valueForKey(error, "statusCode"));
        // A failure object {"RESULT": "FALSE"} and status 503 give {"RESULT": "FALSE",
        // "statusCode": 503}. A failure object that is not a JSON object cannot take members and
        // is passed on unchanged. A "statusCode" the caller put in is overwritten.
        if (failed.is_object() && status > 0) failed["statusCode"] = status;
        // And how the request failed, when it did: a reply too large is not a silent server.
        if (const os::Value& kind = os::valueForKey(error, "error");
            failed.is_object() && kind.is_string())
            failed["error"] = kind;
        deliver(target, failed, userInfo);
    };
}

// --- Convenience forms ---

void CustomAPI::postToURL_parameters_target_method_urlDescription(
    const std::string& url, const os::Value& parameters, const APITarget& target,
    const std::optional<std::string>& description) {
    // The nulls mean no substitute objects and no userInfo, and the 0 selects the default timeout.
    postToURL_parameters_target_method_urlDescription_successObject_failureObject_timeOut_synchronously_userInfo(
        url, parameters, target, description, nullptr, nullptr, 0, false, nullptr);
}

void CustomAPI::postToURL_parameters_target_method_urlDescription_userInfo(
    const std::string& url, const os::Value& parameters, const APITarget& target,
    const std::optional<std::string>& description, const os::Value& userInfo) {
    // A userInfo that is not null also changes the timing: deliver then calls the reply method
    // straight from the handler.
    postToURL_parameters_target_method_urlDescription_successObject_failureObject_timeOut_synchronously_userInfo(
        url, parameters, target, description, nullptr, nullptr, 0, false, userInfo);
}

void CustomAPI::postToURL_parameters_target_method_urlDescription_timeOut(
    const std::string& url, const os::Value& parameters, const APITarget& target,
    const std::optional<std::string>& description, double timeOut) {
    postToURL_parameters_target_method_urlDescription_successObject_failureObject_timeOut(
        url, parameters, target, description, nullptr, nullptr, timeOut);
}

void CustomAPI::postToURL_parameters_target_method_urlDescription_successObject_failureObject(
    const std::string& url, const os::Value& parameters, const APITarget& target,
    const std::optional<std::string>& description, const os::Value& successObject,
    const os::Value& failureObject) {
    postToURL_parameters_target_method_urlDescription_successObject_failureObject_timeOut(
        url, parameters, target, description, successObject, failureObject, 0);
}

void CustomAPI::
    postToURL_parameters_target_method_urlDescription_successObject_failureObject_timeOut(
        const std::string& url, const os::Value& parameters, const APITarget& target,
        const std::optional<std::string>& description, const os::Value& successObject,
        const os::Value& failureObject, double timeOut) {
    postToURL_parameters_target_method_urlDescription_successObject_failureObject_timeOut_synchronously(
        url, parameters, target, description, successObject, failureObject, timeOut, false);
}

void CustomAPI::
    postToURL_parameters_target_method_urlDescription_successObject_failureObject_timeOut_synchronously(
        const std::string& url, const os::Value& parameters, const APITarget& target,
        const std::optional<std::string>& description, const os::Value& successObject,
        const os::Value& failureObject, double timeOut, bool synchronously) {
    // The null userInfo makes deliver queue the reply method for a later turn of the main loop,
    // even when the POST itself is synchronous. A caller that needs the method run from within the
    // handler must use the form with userInfo.
    postToURL_parameters_target_method_urlDescription_successObject_failureObject_timeOut_synchronously_userInfo(
        url, parameters, target, description, successObject, failureObject, timeOut, synchronously,
        nullptr);
}

void CustomAPI::
    postToURL_parameters_target_method_urlDescription_successObject_failureObject_timeOut_synchronously_userInfo(
        const std::string& url, const os::Value& parameters, const APITarget& target,
        const std::optional<std::string>& description, const os::Value& successObject,
        const os::Value& failureObject, double timeOut, bool synchronously,
        const os::Value& userInfo) {
    // The other POST forms end here. A missing description becomes "Unknown", while an empty one
    // stays empty. The show-log setting is left out, so these requests appear on the monitor when
    // it is on.
    os::Value settings = {{kCustomAPISettingLogString, description.value_or("Unknown")},
                          {kCustomAPISettingTimeOut, timeOut},
                          {kCustomAPISettingSynchronousCall, synchronously},
                          {kCustomAPISettingMethod, "POST"}};
    if (!successObject.is_null()) settings[kCustomAPISettingSuccessObject] = successObject;
    if (!failureObject.is_null()) settings[kCustomAPISettingFailureObject] = failureObject;
    serverQueryWithURL_parameters_target_method_userInfo_settings(url, parameters, target, userInfo,
                                                                  settings);
}

void CustomAPI::getToURL_parameters_target_method_urlDescription(
    const std::string& url, const os::Value& parameters, const APITarget& target,
    const std::optional<std::string>& description) {
    getToURL_parameters_target_method_urlDescription_successObject_failureObject(
        url, parameters, target, description, nullptr, nullptr);
}

// Takes no timeout and no userInfo, so a GET sent this way has the default 10 seconds and its
// reply is delivered in a later turn of the loop.
void CustomAPI::getToURL_parameters_target_method_urlDescription_successObject_failureObject(
    const std::string& url, const os::Value& parameters, const APITarget& target,
    const std::optional<std::string>& description, const os::Value& successObject,
    const os::Value& failureObject) {
    os::Value settings = {{kCustomAPISettingLogString, description.value_or("Unknown")},
                          {kCustomAPISettingMethod, "GET"}};
    if (!successObject.is_null()) settings[kCustomAPISettingSuccessObject] = successObject;
    if (!failureObject.is_null()) settings[kCustomAPISettingFailureObject] = failureObject;
    serverQueryWithURL_parameters_target_method_userInfo_settings(url, parameters, target, nullptr,
                                                                  settings);
}
