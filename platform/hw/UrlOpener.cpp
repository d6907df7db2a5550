/*
 * Decides whether an address can be opened by looking up its lowercased scheme in a set, and logs
 * each attempt with its result. load() rebuilds the set and empties the log; installScheme() and
 * removeScheme() edit the set afterwards. One mutex guards both.
 */
#include "hw/UrlOpener.h"

#include <algorithm>
#include <cctype>

#include "hw/Device.h"
#include "os/RunLoop.h"

namespace hw {

namespace {

std::string lower(std::string text) {
    // std::tolower is undefined for negative values, hence the unsigned char parameter.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Returns the lowercased text before the first colon, or an empty string if that is no valid
// scheme: "TEL:123" gives "tel", while "abc", ":abc" and "1a:b" give "".
std::string schemeOf(const std::string& url) {
    size_t colon = url.find(':');
    if (colon == std::string::npos || colon == 0) return {};
    std::string scheme = url.substr(0, colon);
    if (!std::isalpha(static_cast<unsigned char>(scheme[0]))) return {};
    for (char c : scheme) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
            return {};
    }
    return lower(scheme);
}

}  // namespace

UrlOpener::UrlOpener(Device&) {}

void UrlOpener::load(const Profile& profile) {
    std::lock_guard lock(mutex_);
    // Assignment drops schemes installed since the last load.
    schemes_ = {"http", "https", "mailto", "app-settings"};
    if (profile.components.count(Component::Cellular)) {
        schemes_.insert("tel");
        schemes_.insert("sms");
    }
    schemes_.insert(profile.urlSchemes.begin(), profile.urlSchemes.end());
    opened_.clear();
}

bool UrlOpener::canOpenURL(const std::string& url) const {
    std::string scheme = schemeOf(url);
    if (scheme.empty()) return false;
    std::lock_guard lock(mutex_);
    return schemes_.count(scheme) > 0;
}

void UrlOpener::openURL(const std::string& url, std::function<void(bool)> completion) {
    // Asked before locking, since canOpenURL() takes the mutex itself. The answer is fixed here;
    // removing the scheme before the completion runs does not change it.
    bool ok = canOpenURL(url);
    {
        std::lock_guard lock(mutex_);
        opened_.push_back({url, ok});
    }
    if (completion)
        os::RunLoop::main().post([completion = std::move(completion), ok] { completion(ok); });
}

std::vector<UrlOpener::Opened> UrlOpener::openedURLs() const {
    std::lock_guard lock(mutex_);
    return opened_;
}

void UrlOpener::clearOpened() {
    std::lock_guard lock(mutex_);
    opened_.clear();
}

void UrlOpener::installScheme(const std::string& scheme) {
    std::lock_guard lock(mutex_);
    schemes_.insert(lower(scheme));
}

void UrlOpener::removeScheme(const std::string& scheme) {
    std::lock_guard lock(mutex_);
    schemes_.erase(lower(scheme));
}

std::set<std::string> UrlOpener::schemes() const {
    std::lock_guard lock(mutex_);
    return schemes_;
}

}  // namespace hw
