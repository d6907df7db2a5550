#pragma once
// The device's language and region settings. They come from the device profile or from a test,
// never from the host.
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace os {

class Locale {
  public:
    static Locale& current();
    Locale() = default;  // made by the environment

    // Locale identifier such as "en_US" or "zh_TW".
    std::string identifier() const;
    void setIdentifier(const std::string& identifier);
    // Parts of the identifier: "zh_Hant_TW" -> "zh" and "TW"; empty when absent.
    std::string languageCode() const;
    std::string regionCode() const;

    // The user's ordered languages as language tags ("zh-Hant-HK", "en-GB").
    std::vector<std::string> preferredLanguages() const;
    void setPreferredLanguages(std::vector<std::string> languages);

    // The person picks the device's language (a tag such as "de" or "zh-Hant"): it becomes the
    // preferred language, and the locale takes its language and script and keeps its region, as a
    // phone's settings do ("zh_TW" with "de" gives "de_TW"). A script the region writes anyway is
    // left out ("zh-Hant" in TW gives "zh_TW").
    void chooseLanguage(const std::string& tag);

    // A language code as a person may type it ("ar", "he", "deu"): the language's two-letter code
    // where it has one ("de" for "deu") and its English name ("German"); none when no language has
    // that code ("jp", "xx").
    struct Language {
        std::string code;
        std::string name;
    };
    static std::optional<Language> languageOfCode(std::string_view code);

    // The device's time zone (the clock's).
    std::string timeZone() const;
    void setTimeZone(const std::string& zone);

    // Back to "en_US" with ["en-US"]; the time zone is the clock's business.
    void reset();

  private:
    mutable std::mutex mutex_;
    std::string identifier_ = "en_US";
    std::vector<std::string> languages_{"en-US"};
};

}  // namespace os
