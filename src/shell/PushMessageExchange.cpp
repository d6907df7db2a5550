#include "shell/PushMessageExchange.h"

#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "core/DBHelper.h"
#include "os/Format.h"
#include "os/SystemLog.h"
#include "server/CustomAPI.h"
#include "services/Analytics.h"
#include "shell/PushMessageLinks.h"
#include "ui/Application.h"

namespace {

constexpr const char* kSelectPushMessageId =
    "SELECT value FROM app_config WHERE key='APP_PUSH_MESSAGE_ID'";
constexpr const char* kInsertPushMessageId =
    "INSERT INTO app_config VALUES (NULL, 'APP_PUSH_MESSAGE_ID', 0)";
// The stored text stays the id as decimal text; the id itself is bound.
constexpr const char* kUpdatePushMessageId =
    "UPDATE app_config SET value=? WHERE key='APP_PUSH_MESSAGE_ID'";

os::Value event(int32_t msgId, const std::string& label) {
    return {{"Action", os::format("%d", msgId)}, {"Label", label}, {"Value", 0}};
}

}  // namespace

int32_t PushMessageExchange::storedMessageId(int32_t current) {
    auto& db = DBHelper::getInstance();
    DBStatement statement = db.rawQuery(kSelectPushMessageId);
    if (statement.next()) return static_cast<int32_t>(statement.columnInt(0));
    statement.finalize();
    db.exeSQL(kInsertPushMessageId);
    return current;
}

void PushMessageExchange::request(int32_t msgId, const APITarget& target) {
    CustomAPI::getPushMessage_toMethod_target(msgId, target);
}

std::optional<PushMessageExchange::Message> PushMessageExchange::messageOfReply(
    const os::Value& reply) {
    if (!reply.is_object()) return std::nullopt;
    const os::Value& id = os::valueForKey(reply, "MSGID");
    const os::Value& fields = os::valueForKey(reply, "PUSH_MESSAGE");
    const bool idIsInteger =
        id.is_number() || (id.is_string() && CustomUtil::isInteger(id.get<std::string>()));
    if (!idIsInteger || !fields.is_object()) return std::nullopt;
    return Message{static_cast<int32_t>(os::intValue(id)), fields};
}

void PushMessageExchange::recordShown(const Message& message) {
    const std::string id = os::format("%d", message.msgId);
    CustomSetting::showInfoOnMonitorWithFormat("show this msgId :%@", id);
    DBHelper::getInstance().exeSQL(kUpdatePushMessageId, {id});
    services::Analytics::shared().logEvent("PushMessage", event(message.msgId, "SHOW"));
}

void PushMessageExchange::buttonPressed(const os::Value& fields, int32_t msgId, int64_t index) {
    const std::string url =
        os::stringValue(os::valueForKey(fields, os::format("button%ld_url", index)));
    if (!url.empty()) {
        // The message comes from outside: only the app's own and its partner's https pages open.
        if (PushMessageLinks::isTrusted(url))
            ui::Application::shared().openURL(url);
        else
            os::SystemLog::shared().write(
                os::format("Push message button %ld: not opening an untrusted address", index));
    }
    services::Analytics::shared().logEvent("PushMessage",
                                           event(msgId, os::format("BUTTON_%ld", index)));
}
