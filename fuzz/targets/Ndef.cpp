// The bytes of an NFC tag's NDEF message, as the reader takes them from a tag held to the phone:
// read with every length checked, then written and read again, which must give the same records;
// the texts and addresses shown from the records are well-formed UTF-8.
#include "radios/Ndef.h"

#include <string>
#include <variant>

#include "FuzzSupport.h"
#include "FuzzTargets.h"
#include "os/Utf8.h"

namespace kvfuzz {

int ndef(const uint8_t* data, size_t size) {
    const auto read = radios::parseNdefMessage(textOf(data, size));
    if (const auto* error = std::get_if<radios::NdefError>(&read)) {
        check(error->offset <= size, "an error points inside the bytes");
        return 0;
    }
    const auto& message = std::get<radios::NdefMessage>(read);
    check(!message.records.empty(), "a message read has a record");
    const std::string written = radios::encodeNdefMessage(message);
    check(written.size() == message.length(), "the length is what is written");
    const auto again = radios::parseNdefMessage(written);
    check(std::holds_alternative<radios::NdefMessage>(again), "a written message reads back");
    check(std::get<radios::NdefMessage>(again) == message, "and gives the same records");
    for (const auto& record : message.records) {
        check(os::isValidUtf8(record.wellKnownTypeTextPayload()), "text is UTF-8");
        check(os::isValidUtf8(record.wellKnownTypeURIPayload()), "an address is UTF-8");
    }
    return 0;
}

}  // namespace kvfuzz
