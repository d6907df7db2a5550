/*
 * Carries a push message from the stored id through the request and the reply to the button press.
 * storedMessageId supplies the id for request, messageOfReply turns the answer into a checked id
 * and its fields, and recordShown stores that id for the next round. Stored and received ids both
 * pass through messageIdOf, so they follow the same rules.
 */
#include "shell/PushMessageExchange.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string_view>

#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "os/Format.h"
#include "os/SystemLog.h"
#include "server/CustomAPI.h"
#include "services/Analytics.h"
#include "shell/PushMessageLinks.h"
#include "ui/Application.h"

namespace {

// The id travels as decimal text, which keeps all its digits.
os::Value event(int64_t msgId, const std::string& label) {
    return {{"Action", os::format("%lld", msgId)}, {"Label", label}, {"Value", 0}};
}

}  // namespace

int64_t PushMessageExchange::storedMessageId(int64_t current) {
    // An unusable stored value gives 0 and not `current`, which is returned only when nothing is
    // stored.
    if (const std::optional<os::Value> stored = CustomSetting::pushMessageID())
        return messageIdOf(*stored).value_or(0);
    return current;
}

void PushMessageExchange::request(int64_t msgId, const APITarget& target) {
    CustomAPI::getPushMessage_toMethod_target(msgId, target);
}

std::optional<int64_t> PushMessageExchange::messageIdOf(const os::Value& id) {
    // The largest int64_t has no exact double and would round up to 2^63, so the upper bound is
    // exclusive. -2^63 is exact and fits, so the lower bound is inclusive.
    constexpr double kLimit = 9223372036854775808.0;  // 2^63
    switch (id.type()) {
        case os::Value::value_t::number_integer:
            return id.get<int64_t>();
        case os::Value::value_t::number_unsigned: {
            const auto value = id.get<uint64_t>();
            if (value > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
                return std::nullopt;
            return static_cast<int64_t>(value);
        }
        case os::Value::value_t::number_float: {
            const double value = id.get<double>();
            // Checked before the cast, which is undefined for values out of range. 12.0 gives 12,
            // while 12.5, infinity and NaN give nothing.
            if (!std::isfinite(value) || value != std::trunc(value) || value >= kLimit ||
                value < -kLimit)
                return std::nullopt;
            return static_cast<int64_t>(value);
        }
        case os::Value::value_t::string: {
            const std::string& text = id.get_ref<const std::string&>();
            if (!CustomUtil::isInteger(text)) return std::nullopt;
            // Only blanks surround the sign and digits now.
            const size_t first = text.find_first_of("+-0123456789");
            const size_t last = text.find_last_of("0123456789");
            std::string_view digits(text.data() + first, last - first + 1);
            // std::from_chars accepts a minus sign but no plus sign or leading blanks. " +42 " is
            // first cut to "+42" and then to "42".
            if (digits.front() == '+') digits.remove_prefix(1);
            int64_t value = 0;
            const auto [end, error] =
                std::from_chars(digits.data(), digits.data() + digits.size(), value);
            // Text such as "9223372036854775808" passes the integer test but overflows, which
            // from_chars reports as an error.
            if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
            return value;
        }
        default:
            return std::nullopt;
    }
}

std::optional<PushMessageExchange::Message> PushMessageExchange::messageOfReply(
    const os::Value& reply) {
    if (!reply.is_object()) return std::nullopt;
    const auto id = messageIdOf(os::valueForKey(reply, "MSGID"));
    const os::Value& fields = os::valueForKey(reply, "PUSH_MESSAGE");
    if (!id || !fields.is_object()) return std::nullopt;
    // The fields are copied, so the message stays valid after the reply is gone.
    return Message{*id, fields};
}

void PushMessageExchange::recordShown(const Message& message) {
    CustomSetting::showInfoOnMonitorWithFormat("show this msgId :%@",
                                               os::format("%lld", message.msgId));
    CustomSetting::storePushMessageID(message.msgId);
    services::Analytics::shared().logEvent("PushMessage", event(message.msgId, "SHOW"));
}

// Index 2 reads "button2_url" and is counted as "BUTTON_2". The press is counted even when the
// address is empty or refused.
void PushMessageExchange::buttonPressed(const os::Value& fields, int64_t msgId, int64_t index) {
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
