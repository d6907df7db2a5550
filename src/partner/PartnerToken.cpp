#include "partner/PartnerToken.h"

#include "os/LogSecrets.h"
#include "os/UserDefaults.h"
#include "os/Value.h"
#include "services/SecureStore.h"

namespace {

void movePlainToken() {
    auto& defaults = os::UserDefaults::standard();
    const os::Value plain = defaults.objectForKey(PartnerToken::kKey);
    if (plain.is_null()) return;
    const std::string token = os::stringValue(plain);
    // The plain copy goes only once the secure one is written.
    if (!token.empty() && !services::SecureStore::shared().set(PartnerToken::kKey, token)) return;
    defaults.removeObjectForKey(PartnerToken::kKey);
    defaults.synchronize();
}

}  // namespace

std::optional<std::string> PartnerToken::get() {
    movePlainToken();
    auto token = services::SecureStore::shared().get(kKey);
    if (token && token->empty()) return std::nullopt;
    // A reply may echo the token in free text: no log line or upload shows it.
    if (token) os::LogSecrets::shared().addOwn(*token);
    return token;
}

void PartnerToken::set(const std::optional<std::string>& token) {
    if (!token || token->empty()) {
        remove();
        return;
    }
    os::LogSecrets::shared().addOwn(*token);
    services::SecureStore::shared().set(kKey, *token);
    // Never also in the clear.
    os::UserDefaults::standard().removeObjectForKey(kKey);
}

void PartnerToken::remove() {
    services::SecureStore::shared().remove(kKey);
    os::UserDefaults::standard().removeObjectForKey(kKey);
}
