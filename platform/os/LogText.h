#pragma once
// What may go into a log line, the console, a crash report or a log upload: secrets removed and
// long texts cut. Every path to a log calls these, so a secret is recognised the same way
// everywhere.
#include <cstddef>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

namespace os {

// The text with the value of every secret replaced by "<redacted>": members and assignments whose
// name marks a secret (passwords, tokens, keys, sessions, cookies, credentials, PINs, one-time
// codes), written plainly ("pin=1234", "token: x"), as JSON, as JSON inside a JSON string, or
// URL-encoded ("password%3Dx"); the values of Authorization and Cookie headers; bearer tokens; the
// password in "https://user:password@host"; and the values the app holds as secrets (LogSecrets)
// wherever they stand.
// Takes time linear in the length of the text.
std::string redactSecrets(std::string_view text);

// Whether a member or parameter of this name holds a secret.
bool isSecretName(std::string_view name);

// The text, or its first `limit` bytes (never half a UTF-8 character) and "… N bytes more".
std::string clipForLog(std::string_view text, size_t limit);

// JSON text of `value` (indented by four), cut as clipForLog() cuts; never holds more than about
// `limit` bytes of it, however large the value.
std::string dumpForLog(const nlohmann::json& value, size_t limit);

}  // namespace os
