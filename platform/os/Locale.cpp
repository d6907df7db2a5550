#include "os/Locale.h"

#include <unicode/locid.h>

#include "os/Clock.h"
#include "os/EnvironmentSlot.h"

namespace os {

Locale& Locale::current() {
    return os::shared<Locale>();
}

std::string Locale::identifier() const {
    std::lock_guard lock(mutex_);
    return identifier_;
}

void Locale::setIdentifier(const std::string& identifier) {
    std::lock_guard lock(mutex_);
    identifier_ = identifier;
}

std::string Locale::languageCode() const {
    const icu::Locale parsed(identifier().c_str());
    return parsed.getLanguage();
}

std::string Locale::regionCode() const {
    const icu::Locale parsed(identifier().c_str());
    return parsed.getCountry();
}

std::vector<std::string> Locale::preferredLanguages() const {
    std::lock_guard lock(mutex_);
    return languages_;
}

void Locale::setPreferredLanguages(std::vector<std::string> languages) {
    std::lock_guard lock(mutex_);
    languages_ = std::move(languages);
}

std::string Locale::timeZone() const {
    return Clock::shared().timeZone();
}

void Locale::setTimeZone(const std::string& zone) {
    Clock::shared().setTimeZone(zone);
}

void Locale::reset() {
    std::lock_guard lock(mutex_);
    identifier_ = "en_US";
    languages_ = {"en-US"};
}

}  // namespace os
