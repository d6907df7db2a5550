/*
 * Adapts the request layer and the location manager to the link interfaces of the settings object
 * and plugs them in. The request link keeps no state and forwards each post; the location link
 * holds the manager and turns its callbacks and fixes into plain values. install() ties these
 * together with the log sender, whose delegate has to be in place before the settings object
 * receives it.
 */
#include "server/ServerLinks.h"

#include "core/CustomSetting.h"
#include "os/Format.h"
#include "server/CustomAPI.h"
#include "server/CustomSettingLogSenderDelegate.h"
#include "server/MCGPSManager.h"
#include "server/MCLogSender.h"

// --- Requests ---

void CustomAPIServerLink::postExamLog(const os::Value& examLog) {
    CustomAPI::postExamLog_target_method(examLog);
}

bool CustomAPIServerLink::postCrashLog(const os::Value& record) {
    // The crash post of the request layer, with a reply receiver so that the caller learns whether
    // the report was stored (and may keep it on disk for the next launch otherwise). userInfo makes
    // the reply arrive before the synchronous post returns; a failure arrives without "RESULT".
    auto taken = std::make_shared<bool>(false);
    // The callback owns a reference to the flag, so a reply that comes after this function has
    // returned still writes to live memory.
    auto target = APITarget::whileAlive(taken, [taken](const os::Value& reply, const os::Value&) {
        // A missing "RESULT" must not count as stored, whatever number intValue would make of it:
        // 0 gives true, -4 or no entry gives false.
        const os::Value& result = os::valueForKey(reply, "RESULT");
        *taken = !result.is_null() && os::intValue(result) == 0;
    });
    CustomAPI::
        postToURL_parameters_target_method_urlDescription_successObject_failureObject_timeOut_synchronously_userInfo(
            os::format("%@api/kvp_crash", CustomSetting::sharedInstance().apiServerURL()), record,
            target, std::string("crash log"), nullptr, os::Value::object(), 0, true,
            os::Value{{"crash", true}});
    // Still false if no reply has come by now, so an unanswered post counts as not stored.
    return *taken;
}

void CustomAPIServerLink::postAsyncCrashLog(const os::Value& record) {
    CustomAPI::postAsyncCrashLog_toMethod_target(record);
}

// --- Location ---

MCGPSManagerLocationLink::MCGPSManagerLocationLink(std::shared_ptr<MCGPSManager> manager)
    : manager_(std::move(manager)) {}

// Both values are set on the manager itself, so they also hold for its other users.
void MCGPSManagerLocationLink::configure(double updateInterval, bool waitUntilReceivingLocation) {
    manager_->setLocationUpdateInterval(updateInterval);
    manager_->setWaitUntilReceivingLocation(waitUntilReceivingLocation);
}

void MCGPSManagerLocationLink::checkAuthorizationStatusWithCompletion(
    std::function<void(bool granted)> completion) {
    // Drops the status and passes on only the verdict. The completion may be empty, as it is
    // tested before the call.
    manager_->checkAuthorizationStatusWithCompletion(
        [completion = std::move(completion)](hw::AuthorizationStatus, bool authorized) {
            if (completion) completion(authorized);
        });
}

void MCGPSManagerLocationLink::startUpdatingLocationWithHandler(
    std::function<void(const os::Value& location)> handler) {
    manager_->startUpdatingLocationWithHandler(
        [handler = std::move(handler)](MCGPSManager&, const hw::Location& fix) {
            if (handler) handler(valueOfLocation(fix));
        });
}

os::Value MCGPSManagerLocationLink::valueOfLocation(const hw::Location& location) {
    return {{"latitude", location.coordinate.latitude},
            {"longitude", location.coordinate.longitude},
            {"altitude", location.altitude},
            {"horizontalAccuracy", location.horizontalAccuracy},
            {"verticalAccuracy", location.verticalAccuracy},
            {"speed", location.speed},
            {"course", location.course},
            {"timestamp", location.timestamp}};
}

// --- Installation ---

void ServerLinks::install() {
    auto& settings = CustomSetting::sharedInstance();
    auto sender = MCLogSender::sharedInstance();
    // The delegate goes in first because setLogSenderLink starts the sender, which would otherwise
    // start without it.
    sender->setDelegate(CustomSettingLogSenderDelegate::sharedInstance());
    settings.setLogSenderLink(sender);  // starts it
    settings.setServerLink(std::make_shared<CustomAPIServerLink>());
    settings.setLocationLink(
        std::make_shared<MCGPSManagerLocationLink>(MCGPSManager::sharedInstance()));
}
