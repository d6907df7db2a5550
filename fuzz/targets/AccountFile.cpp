// The partner account of the professional run (`--account FILE` or KESTRELVALE_ACCOUNT): read as
// kestrelvale reads it; a refusal never quotes the text, which holds a password.
#include <string>
#include <variant>

#include "FuzzSupport.h"
#include "FuzzTargets.h"
#include "app/CommandLine.h"

namespace kvfuzz {

int accountFile(const uint8_t* data, size_t size) {
    const std::string text(textOf(data, size));
    const auto read = CommandLine::readAccount(text, "account");
    if (const auto* error = std::get_if<CommandLine::Error>(&read)) {
        check(error->status == ExitStatus::BadAccount, "a refused account has its status");
        check(text.size() < 8 || error->message.find(text) == std::string::npos,
              "a refusal never quotes the account");
        return 0;
    }
    const auto& account = std::get<CommandLine::Checked::Account>(read);
    check(!account.email.empty() && !account.password.empty(), "a taken account is complete");
    return 0;
}

}  // namespace kvfuzz
