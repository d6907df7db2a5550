// A text from outside (a reply, a page, a request list) as a log line takes it, with a secret the
// app holds: the first byte gives the secret's length (up to 31) and whether it is the app's own,
// held before more values from replies than are kept; the next bytes are the secret, the rest is
// the text. Whatever the text, the secret does not reach the line as it stands, nor as base64.
#include "os/LogText.h"

#include <algorithm>
#include <string>

#include "FuzzSupport.h"
#include "FuzzTargets.h"
#include "os/LogSecrets.h"
#include "services/Crypto.h"

namespace kvfuzz {

int logText(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string_view input = textOf(data + 1, size - 1);
    const size_t length = std::min<size_t>(data[0] & 31, input.size());
    const std::string secret(input.substr(0, length));
    const std::string_view text = input.substr(length);
    os::LogSecrets secrets;
    if (data[0] & 32) {
        secrets.addOwn(secret);
        for (size_t i = 0; i <= os::LogSecrets::kMaxLearnedValues; ++i)
            secrets.add("filler-token-" + std::to_string(i));
    } else {
        secrets.add(secret);
    }
    const std::string line = secrets.scrub(text, "<redacted>");
    // A secret that "<redacted>" itself could spell is left out of the check.
    const bool spelled = secret.find_first_of("<>") != std::string::npos ||
                         std::string("redacted").find(secret) != std::string::npos;
    if (secret.size() >= os::LogSecrets::kMinBytes && !spelled)
        check(line.find(secret) == std::string::npos, "a held secret is replaced");
    // Five bytes or more are looked for inside any base64 text: their encoding never stays.
    if (secret.size() >= 5) {
        std::string encoded = services::Crypto::base64Encode(secret);
        encoded.erase(encoded.find_last_not_of('=') + 1);
        if (std::string("redacted").find(encoded) == std::string::npos)
            check(line.find(encoded) == std::string::npos, "a held secret's base64 is replaced");
    }
    (void)os::redactSecrets(text);
    return 0;
}

}  // namespace kvfuzz
