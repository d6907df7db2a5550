#include "shell/PushMessageLinks.h"

#include <algorithm>
#include <optional>

#include "core/CustomSetting.h"
#include "net/Url.h"
#include "server/makerServerUtil.h"

namespace {

// The numbered server types of the catalogue; unknown types give no address.
constexpr int64_t kServerTypes = 64;

// "a.b.example" gives "b.example"; an address written as numbers gives nothing.
std::optional<std::string> domainOf(const std::string& host) {
    if (host.empty() || std::all_of(host.begin(), host.end(), [](char c) {
            return (c >= '0' && c <= '9') || c == '.' || c == ':';
        }))
        return std::nullopt;
    const size_t last = host.rfind('.');
    if (last == std::string::npos || last == 0) return std::nullopt;
    const size_t before = host.rfind('.', last - 1);
    return before == std::string::npos ? host : host.substr(before + 1);
}

void addDomainOf(const std::string& address, std::vector<std::string>& domains) {
    auto url = net::Url::parse(address);
    if (!url || url->scheme != "https") return;
    auto domain = domainOf(url->host);
    if (domain && std::find(domains.begin(), domains.end(), *domain) == domains.end())
        domains.push_back(*domain);
}

}  // namespace

std::vector<std::string> PushMessageLinks::trustedDomains() {
    std::vector<std::string> domains;
    for (int64_t type = 0; type < kServerTypes; ++type)
        addDomainOf(makerServerUtil::serverURL(type), domains);
    const auto& settings = CustomSetting::sharedInstance();
    addDomainOf(settings.tarnexURL(), domains);
    addDomainOf(settings.apiServerURL(), domains);
    return domains;
}

bool PushMessageLinks::isTrusted(const std::string& address) {
    // Judged only as every reader would split it, so that the page opened is on the host checked.
    auto url = net::Url::parseUnambiguous(address);
    if (!url || url->scheme != "https" || url->host.empty()) return false;
    for (const auto& domain : trustedDomains()) {
        if (url->host == domain) return true;
        if (url->host.size() > domain.size() &&
            url->host.compare(url->host.size() - domain.size(), domain.size(), domain) == 0 &&
            url->host[url->host.size() - domain.size() - 1] == '.')
            return true;
    }
    return false;
}
