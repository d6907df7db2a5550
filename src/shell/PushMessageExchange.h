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

    // Message ids are 64-bit: the server's ids are not cut to fit anywhere they are kept or sent.
    // The stored id of the last message shown, or `current` when there is none (the row is then
    // made with 0). A stored value that is no such id counts as 0.
    static int64_t storedMessageId(int64_t current);
    // Asks the server for a message newer than `msgId`; the reply goes to `target`.
    static void request(int64_t msgId, const APITarget& target);
    // A whole number that fits 64 bits, given as a number or as integer text; anything else
    // (a fraction, a larger number, other text) is refused rather than cut.
    static std::optional<int64_t> messageIdOf(const os::Value& id);
    // A reply holding a message: its id ("MSGID", as messageIdOf takes it) and the message
    // ("PUSH_MESSAGE", a dictionary). Anything else, or values of other types: nothing.
    struct Message {
        int64_t msgId = 0;
        os::Value fields;
    };
    static std::optional<Message> messageOfReply(const os::Value& reply);
    // Logs, stores and counts a message about to be shown.
    static void recordShown(const Message& message);
    // Opens the address of button `index` when it is one the app trusts, and counts the press.
    static void buttonPressed(const os::Value& fields, int64_t msgId, int64_t index);
};
