#pragma once

namespace kvtest {

// Every language the app has a string table for, by the tag that chooses it.
inline constexpr const char* kEveryLanguage[] = {"en", "de", "es", "fr", "it",      "ja",
                                                 "ko", "ru", "tr", "vi", "zh-Hans", "zh-Hant"};

}  // namespace kvtest
