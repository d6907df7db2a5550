#include "os/Locale.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>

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

std::optional<Locale::Language> Locale::languageOfCode(std::string_view code) {
    // Only a bare code: ICU would read a tag's other parts, or a word, as something else.
    const bool letters =
        code.size() >= 2 && code.size() <= 3 && std::all_of(code.begin(), code.end(), [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        });
    if (!letters) return std::nullopt;
    // Canonical: the older codes of a language (fre, ger, chi, iw) are read as today's.
    const icu::Locale parsed = icu::Locale::createCanonical(std::string(code).c_str());
    icu::UnicodeString display;
    parsed.getDisplayLanguage(icu::Locale::getEnglish(), display);
    std::string name;
    display.toUTF8String(name);
    // A code ICU has no name for comes back as itself.
    const std::string language = parsed.getLanguage();
    if (name.empty() || name == language || name == code) return std::nullopt;
    return Language{language, name};
}

void Locale::chooseLanguage(const std::string& tag) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale chosen = icu::Locale::forLanguageTag(tag, status);
    std::lock_guard lock(mutex_);
    languages_ = {tag};
    if (U_FAILURE(status) || chosen.isBogus() || std::string(chosen.getLanguage()).empty()) return;
    const std::string region = icu::Locale(identifier_.c_str()).getCountry();
    // The script the tag means ("zh-CN" writes Simplified), left out where the region writes it
    // anyway.
    icu::Locale full = chosen;
    UErrorCode fullStatus = U_ZERO_ERROR;
    full.addLikelySubtags(fullStatus);
    std::string script = U_SUCCESS(fullStatus) ? full.getScript() : chosen.getScript();
    if (!script.empty()) {
        icu::Locale likely(chosen.getLanguage(), region.c_str());
        UErrorCode likelyStatus = U_ZERO_ERROR;
        likely.addLikelySubtags(likelyStatus);
        if (U_SUCCESS(likelyStatus) && script == likely.getScript()) script.clear();
    }
    std::string identifier = chosen.getLanguage();
    if (!script.empty()) identifier += "_" + script;
    if (!region.empty()) identifier += "_" + region;
    identifier_ = identifier;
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
