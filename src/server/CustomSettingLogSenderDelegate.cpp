/*
 * Answers the log sender's three questions in the order in which checkLogs asks them: may a batch
 * go, which fields does it carry, and how is it uploaded. The sender holds its recursive queue
 * lock during these calls, so a line logged from here on the same thread can still enter the
 * queue. The bundle identifier settled in the first step is read again in the second.
 */
#include "server/CustomSettingLogSenderDelegate.h"

#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "net/Reachability.h"
#include "os/Bundle.h"
#include "os/EnvironmentSlot.h"
#include "server/CustomAPI.h"
#include "server/makerServerUtil.h"

namespace {

// Only -1 matters to the veto below. The default case gives 0 for Wi-Fi and for any status not
// named here.
int reachabilityNetworkType() {
    switch (net::Reachability::shared().currentStatus()) {
        case net::NetworkStatus::NotReachable:
            return -1;
        case net::NetworkStatus::ReachableViaWWAN:
            return 2;
        default:
            return 0;
    }
}

}  // namespace

std::shared_ptr<CustomSettingLogSenderDelegate> CustomSettingLogSenderDelegate::sharedInstance() {
    return os::EnvironmentSlot<CustomSettingLogSenderDelegate>::current().shared();
}

// An empty function brings back the reachability fallback.
void CustomSettingLogSenderDelegate::setNetworkTypeProvider(NetworkTypeProvider provider) {
    networkType_ = std::move(provider);
}

// The arguments must stay the same as in the upload below, which builds the address itself because
// it also needs the description.
std::string CustomSettingLogSenderDelegate::uploadURL() {
    return makerServerUtil::serverGeneralAPIURL_targetType_flag_debugInfo(1, 0, 0);
}

bool CustomSettingLogSenderDelegate::mcLogSenderShouldStartSending(MCLogSender& sender) {
    auto& settings = CustomSetting::sharedInstance();
    const auto bundleID = settings.appBundleID();
    // A missing and an empty identifier are treated alike: the bundle's own is stored in the
    // settings, where the BUNDLE_ID field is read from. Without either, the attempt is skipped and
    // the lines stay queued.
    if (!bundleID || bundleID->empty()) {
        const auto identifier = os::Bundle::main().identifier();
        if (!identifier) return false;
        settings.setAppBundleID(identifier);
    }
    // Checked before the state line is written; otherwise each tick without a network would add
    // one more line to a queue that cannot be sent.
    if ((networkType_ ? networkType_() : reachabilityNetworkType()) == -1) return false;
    // The state line joins the batch that is being built.
    const std::string state = sender.logStateMessage();
    CustomSetting::showInfoOnMonitorWithType_info(0, state);
    return true;
}

// checkLogs writes "DATA" and "UUID" after merging these fields, so those two names would be
// overwritten if used here.
os::Value CustomSettingLogSenderDelegate::mcLogSenderGetParameterForAPI(MCLogSender&) {
    return {{"TYPE", "KVQ"},
            {"OS", "iOS"},
            {"MODEL", CustomUtil::getMachRawName()},
            {"BUNDLE_ID", CustomSetting::sharedInstance().appBundleID().value_or("")}};
}

void CustomSettingLogSenderDelegate::mcLogSender_callAPIWithParam_method(
    MCLogSender& sender, const os::Value& batch, const ReplyMethod& method) {
    std::string description;
    const std::string url =
        makerServerUtil::serverGeneralAPIURL_targetType_flag_debugInfo(1, 0, 0, &description);
    // No echo: the upload's own lines would otherwise fill the next batch. A failure reaches the
    // sender as a reply without "RESULT" (the default failure object's "FALSE" would read as 0).
    const os::Value settings = {{kCustomAPISettingLogString, description},
                                {kCustomAPISettingShowLog, false},
                                {kCustomAPISettingMethod, "POST"},
                                {kCustomAPISettingFailureObject, os::Value::object()}};
    // The target is tied to the sender's life. `method` is captured by copy because the reference
    // may not outlive this call, and the error argument is ignored since the failure object
    // already arrives as the reply.
    auto target = APITarget::whileAlive(
        sender.shared_from_this(),
        [method](const os::Value& reply, const os::Value&) { method(reply); });
    CustomAPI::serverQueryWithURL_parameters_target_method_userInfo_settings(url, batch, target,
                                                                             nullptr, settings);
}
