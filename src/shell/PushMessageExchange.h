#pragma once
// The push-message exchange both tab shells share: the last message id shown (kept in the
// database), the request, the checks and records of a reply, and a pressed button.
#include <cstdint>
#include <optional>

#include "os/Value.h"
#include "server/APITarget.h"

class PushMessageExchange {
  public:
    PushMessageExchange() = delete;

    // The stored id of the last message shown, or `current` when there is none (the row is then
    // made with 0).
    static int32_t storedMessageId(int32_t current);
    // Asks the server for a message newer than `msgId`; the reply goes to `target`.
    static void request(int32_t msgId, const APITarget& target);
    // A reply holding a message: its id ("MSGID", a number or integer text) and the message
    // ("PUSH_MESSAGE", a dictionary). Anything else, or values of other types: nothing.
    struct Message {
        int32_t msgId = 0;
        os::Value fields;
    };
    static std::optional<Message> messageOfReply(const os::Value& reply);
    // Logs, stores and counts a message about to be shown.
    static void recordShown(const Message& message);
    // Opens the address of button `index` when it is one the app trusts, and counts the press.
    static void buttonPressed(const os::Value& fields, int32_t msgId, int64_t index);
};
