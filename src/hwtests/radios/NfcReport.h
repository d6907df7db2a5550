#pragma once
// How the NFC screens describe what they read: bytes as hex, text only when it is valid UTF-8.
// Tag contents are data from outside: they go into reports and logs as values, never as formats.
#include <optional>
#include <string>
#include <string_view>

#include "radios/Ndef.h"

namespace nfcscreens {

// "<0a1b2c>"; "<>" for no bytes.
std::string hexBytes(std::string_view bytes);
// The bytes as text when they are valid UTF-8; nullopt otherwise.
std::optional<std::string> utf8Text(std::string_view bytes);
// One record in the basic screen's words: "ID: <..> (...), Type: ..., Format: n, Payload: ...".
// Undecodable text shows as "(null)".
std::string basicRecordLine(const radios::NdefRecord& record);
// The professional screen's words for one record, the parts without separators; undecodable text
// is empty.
std::string proRecordText(const radios::NdefRecord& record);

}  // namespace nfcscreens
