// The partner account of the professional run (`--account FILE` or KESTRELVALE_ACCOUNT): read as
// kestrelvale reads it; a refusal never quotes the text, which holds a password.
#include <string>
#include <variant>

#include "FuzzSupport.h"
#include "FuzzTargets.h"
#include "app/CommandLine.h"
#include "os/JsonKeys.h"

namespace kvfuzz {

int accountFile(const uint8_t* data, size_t size) {
    const std::string text(textOf(data, size));
    const auto read = CommandLine::readAccount(text, "account");
    if (const auto* error = std::get_if<CommandLine::Error>(&read)) {
        check(error->status == ExitStatus::BadAccount, "a refused account has its status");
        // The input is looked for only outside the fixed refusal text, which a piece of the input
        // may well match.
        const std::string fixed =
            std::get<CommandLine::Error>(CommandLine::readAccount("", "account")).message;
        std::string rest = error->message;
        if (const size_t at = rest.find(fixed); at != std::string::npos)
            rest.erase(at, fixed.size());
        check(text.empty() || rest.find(text) == std::string::npos,
              "a refusal never quotes the account");
        return 0;
    }
    const auto& account = std::get<CommandLine::Checked::Account>(read);
    check(!account.email.empty() && !account.password.empty(), "a taken account is complete");
    check(!os::findDuplicateKey(text), "an account that gives a key twice is never taken");
    return 0;
}

}  // namespace kvfuzz
