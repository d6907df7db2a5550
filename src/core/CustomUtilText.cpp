// Localisation, text and format helpers of CustomUtil.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>

#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "core/DBHelper.h"
#include "os/Bundle.h"
#include "os/Calendar.h"
#include "os/Clock.h"
#include "os/EnvironmentSlot.h"
#include "os/Format.h"
#include "os/Locale.h"
#include "os/LogText.h"
#include "os/NumberText.h"
#include "os/Queue.h"
#include "os/Sandbox.h"

// Looks up localised texts, parses and checks strings, writes JSON, hands blocks to the main
// thread and keeps a small log file. A localised lookup picks a language code, gets that
// language's table through stringTable and tries other tables while the result still looks like a
// bare key. The loaded tables are shared state, kept here by file path; the mutex guards the map,
// and a table handed out is const and stays alive for its holder even after a newer one replaces
// it. The number checks share trimmed and scanDigits, and the log functions share one path.
struct CustomUtil::StringTables {
    struct Entry {
        std::filesystem::file_time_type modified;
        uintmax_t size = 0;
        std::shared_ptr<const os::Value> table;
    };
    std::mutex mutex;
    std::map<std::filesystem::path, Entry> tables;
};

std::shared_ptr<CustomUtil::StringTables> CustomUtil::makeStringTables() {
    return std::make_shared<StringTables>();
}

namespace {

// String tables are read once per file and then shared; a file that changes on disk is read again.
std::shared_ptr<const os::Value> stringTable(const std::string& language) {
    auto& cache = os::shared<CustomUtil::StringTables>();
    auto& mutex = cache.mutex;
    auto& tables = cache.tables;
    const auto path = os::Sandbox::shared().resourcePath("strings/" + language + ".json");
    if (!path) return nullptr;
    std::error_code ec;
    // Time and size are taken before the file is read. If it changes in between, the older stamp
    // is stored with the newer text, and the next call sees a difference and reads again.
    const auto modified = std::filesystem::last_write_time(*path, ec);
    const auto size = std::filesystem::file_size(*path, ec);
    // Held through reading and parsing, so two threads asking for the same new table do not both
    // load it.
    std::lock_guard lock(mutex);
    auto& entry = tables[*path];
    if (!entry.table || entry.modified != modified || entry.size != size) {
        auto text = os::file::read(*path);
        os::Value parsed = text ? os::parseJSON(*text) : os::Value();
        // Text that is missing or is not a JSON object becomes an empty table. It is cached like a
        // good one, so the file is not parsed on each lookup, and each key then reads as itself.
        entry.table = std::make_shared<const os::Value>(parsed.is_object() ? std::move(parsed)
                                                                           : os::Value::object());
        entry.modified = modified;
        entry.size = size;
    }
    return entry.table;
}

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    // An empty search text matches at every position, so the loop below would not end.
    if (from.empty()) return;
    size_t pos = 0;
    while ((pos = text.find(from, pos)) != std::string::npos) {
        text.replace(pos, from.size(), to);
        // Continues after the inserted text, so a replacement that contains the search text is not
        // replaced again.
        pos += to.size();
    }
}

bool isWhitespaceAt(const std::string& s, size_t i, size_t& width) {
    const auto c = static_cast<unsigned char>(s[i]);
    // Callers use the width only when the result is true; it says how many bytes the character
    // takes.
    width = 1;
    if (c == ' ' || (c >= '\t' && c <= '\r')) return true;
    // U+0085, U+00A0
    if (c == 0xC2 && i + 1 < s.size()) {
        const auto d = static_cast<unsigned char>(s[i + 1]);
        if (d == 0x85 || d == 0xA0) return width = 2, true;
    }
    // U+2000..U+200A, U+2028, U+2029, U+202F, U+205F, U+3000
    if (c == 0xE2 && i + 2 < s.size()) {
        const auto d = static_cast<unsigned char>(s[i + 1]);
        const auto e = static_cast<unsigned char>(s[i + 2]);
        if ((d == 0x80 && ((e >= 0x80 && e <= 0x8A) || e == 0xA8 || e == 0xA9 || e == 0xAF)) ||
            (d == 0x81 && e == 0x9F))
            return width = 3, true;
    }
    if (c == 0xE3 && i + 2 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0x80 &&
        static_cast<unsigned char>(s[i + 2]) == 0x80)
        return width = 3, true;
    return false;
}

// Trims white space and line breaks (including the common Unicode ones) at both ends.
std::string trimmed(const std::string& s) {
    size_t begin = 0, width = 0;
    while (begin < s.size() && isWhitespaceAt(s, begin, width)) begin += width;
    size_t end = s.size();
    while (end > begin) {
        // Step back to the start of the last character.
        size_t start = end - 1;
        while (start > begin && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
        // The character must also end exactly at the current end. In a space followed by a stray
        // continuation byte, the step back lands on the space, whose width 1 does not reach the
        // end, so trimming stops.
        if (!isWhitespaceAt(s, start, width) || start + width != end) break;
        end = start;
    }
    return s.substr(begin, end - begin);
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Scans an optional sign and digits from `i`; returns how many digits were read.
size_t scanDigits(const std::string& s, size_t& i) {
    // Callers step over a sign themselves. On return i stands on the first character that is not a
    // digit, which is what their end-of-text checks rely on.
    size_t n = 0;
    while (i < s.size() && isDigit(s[i])) ++i, ++n;
    return n;
}

std::string logFilePath() {
    return (os::Sandbox::shared().documents() / "CustomUtil.log").string();
}
// What printLog reads of that log: its newest lines.
constexpr size_t kLogReadLimit = 1024 * 1024;

}  // namespace

// --- Localisation ---

std::string CustomUtil::languageCodeForPreferredLanguages(
    const std::vector<std::string>& preferred) {
    if (preferred.empty()) return "en";
    // Only the first preference decides; later ones are not tried even if a table exists for them.
    const std::string& first = preferred.front();
    static constexpr std::string_view kDirect[] = {"ja", "en", "ko", "es", "de",
                                                   "ru", "tr", "fr", "it", "vi"};
    for (auto code : kDirect) {
        if (first.starts_with(code)) return std::string(code);
    }
    // Must come before the general "zh-" test, which would also match these and give "hans".
    if (first.starts_with("zh-TW") || first.starts_with("zh-HK") || first.starts_with("zh-Hant"))
        return "hant";
    if (first.starts_with("zh-Hans") || first.starts_with("zh-")) return "hans";
    return "en";
}

std::string CustomUtil::getLang() {
    std::string override = CustomSetting::sharedInstance().defaultLanguage();
    // The override is returned as it stands, without passing through the language-code rule.
    if (!override.empty()) return override;
    return languageCodeForPreferredLanguages(os::Locale::current().preferredLanguages());
}

std::string CustomUtil::textOfKeyInTable(const std::string& key, const std::string& language) {
    auto table = stringTable(language);
    if (!table) return key;
    auto it = table->find(key);
    // An entry that is not a text counts as missing, since get would throw on it.
    if (it == table->end() || !it->is_string()) return key;
    return it->get<std::string>();
}

std::string CustomUtil::langStr(const std::string& key) {
    std::string text = textOfKeyInTable(key, getLang());
    // A missing key comes back as itself, so this prefix marks a failed lookup. A key that does
    // not begin with "LOCALIZE" is therefore returned at once, without trying the other tables.
    if (text.starts_with("LOCALIZE")) text = textOfKeyInTable(key, "en");
    if (text.starts_with("LOCALIZE")) text = textOfKeyInTable(key, "hant");
    return text;
}

std::string CustomUtil::langPlural(const std::string& key, long long count) {
    for (const std::string& language : {getLang(), std::string("en"), std::string("hant")}) {
        // The tables' Chinese codes name scripts; the plural rules are the language's.
        const std::string grammar = language == "hans" || language == "hant" ? "zh" : language;
        std::string category = os::pluralCategory(grammar, count);
        std::transform(category.begin(), category.end(), category.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        // All three forms are tried in one language before the next, so a language's own "_OTHER"
        // text wins over the English "_ONE". Keys must begin with "LOCALIZE", because that prefix
        // is how a missing candidate is recognised.
        for (const std::string& candidate : {key + "_" + category, key + "_OTHER", key}) {
            const std::string text = textOfKeyInTable(candidate, language);
            if (!text.starts_with("LOCALIZE")) return text;
        }
    }
    return key;
}

std::string CustomUtil::getLangForAPI() {
    auto languages = os::Locale::current().preferredLanguages();
    if (languages.empty()) return {};
    const std::string& first = languages.front();
    // Without a hyphen, find gives npos and the whole code is kept; "zh-Hant-TW" becomes "zh". The
    // settings' override plays no part here.
    return first.substr(0, first.find('-'));
}

std::string CustomUtil::getLangForWebURL() {
    std::string override = CustomSetting::sharedInstance().defaultLanguage();
    if (!override.empty()) return override;
    auto languages = os::Locale::current().preferredLanguages();
    if (languages.empty()) return {};
    std::string lang = languages.front();
    // Only the script part is dropped and the region stays: "zh-Hant-TW" becomes "zh-TW".
    if (lang.starts_with("zh-Hant")) {
        replaceAll(lang, "-Hant", "");
    } else if (lang.starts_with("zh-Hans")) {
        replaceAll(lang, "-Hans", "");
    }
    return lang;
}

// --- Text and formats ---

std::map<std::string, std::string> CustomUtil::parseQueryString(const std::string& query) {
    std::map<std::string, std::string> result;
    size_t start = 0;
    while (start <= query.size() && !query.empty()) {
        size_t amp = query.find('&', start);
        std::string part =
            query.substr(start, amp == std::string::npos ? std::string::npos : amp - start);
        size_t eq = part.find('=');
        // Splits at the first "=", so "a=1&b&c=x=y" gives a → "1" and c → "x=y", and "b" is
        // dropped. A repeated name keeps its last value, and percent escapes stay as they are.
        if (eq != std::string::npos) result[part.substr(0, eq)] = part.substr(eq + 1);
        if (amp == std::string::npos) break;
        start = amp + 1;
    }
    return result;
}

std::string CustomUtil::localizedTimeInterval(double seconds) {
    // Conversions to unsigned integers give 0 for negative (and non-finite) values.
    auto toUnsigned = [](double v) -> uint64_t {
        return (std::isfinite(v) && v > 0) ? static_cast<uint64_t>(v) : 0;
    };
    // Each unit is taken from what the larger ones leave: 3725.5 seconds give 1 hour, rest 125.5,
    // then 2 minutes, 5 seconds and 500 milliseconds.
    const uint64_t hours = toUnsigned(std::floor(seconds / 3600));
    const double rest = seconds - static_cast<double>(hours) * 3600;
    const uint64_t minutes = toUnsigned(std::floor(rest / 60));
    const uint64_t secs = toUnsigned(std::floor(rest - static_cast<double>(minutes) * 60));
    const uint64_t millis = toUnsigned((seconds - std::trunc(seconds)) * 1000);

    std::string text;
    const std::pair<uint64_t, const char*> parts[] = {
        {hours, "LOCALIZE_COMMON_HOUR"},
        {minutes, "LOCALIZE_COMMON_MINUTE"},
        {secs, "LOCALIZE_COMMON_SECOND"},
        {millis, "LOCALIZE_COMMON_MILLISECOND"},
    };
    for (const auto& [value, unit] : parts) {
        // Units of 0 are left out, so an interval of 0 gives an empty text.
        if (value != 0) text += os::format("%lu%@", value, langStr(unit));
    }
    return text;
}

std::optional<std::string> CustomUtil::jsonStringForObject_options(const os::Value& object,
                                                                   uint64_t options) {
    constexpr uint64_t kPrettyPrinted = 1;
    constexpr uint64_t kFragmentsAllowed = 4;
    if (object.is_discarded()) return std::nullopt;
    // A bare text, number, boolean or null is refused unless the caller allows fragments.
    if (!(options & kFragmentsAllowed) && !object.is_object() && !object.is_array())
        return std::nullopt;
    try {
        return object.dump((options & kPrettyPrinted) ? 2 : -1);
    } catch (const std::exception&) {
        return std::nullopt;  // invalid UTF-8 in a text
    }
}

std::string CustomUtil::convertHTML2Text(const std::string& html) {
    if (html.empty()) return {};
    std::string text = html;
    size_t pos = 0;
    while (pos < html.size()) {
        size_t lt = html.find('<', pos);
        if (lt == std::string::npos) break;
        size_t gt = html.find('>', lt);
        const size_t tagEnd = gt == std::string::npos ? html.size() : gt;
        // The tag is looked up in the untouched html and removed from the copy, so positions stay
        // valid. All copies of that exact tag go at once. An unclosed "<" runs to the end, and its
        // text with an added ">" has no match there, so it stays.
        replaceAll(text, html.substr(lt, tagEnd - lt) + ">", "");
        pos = tagEnd;
    }
    return trimmed(text);
}

bool CustomUtil::isNumericOld(const std::string& text) {
    if (text.empty()) return false;
    for (char c : text) {
        // Stricter than isInteger: no sign and no surrounding space, so "-1" and " 12" are false.
        if (!isDigit(c)) return false;
    }
    return true;
}

bool CustomUtil::isNumeric(const std::string& text) {
    const std::string s = trimmed(text);
    size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    size_t digits = scanDigits(s, i);
    if (i < s.size() && s[i] == '.') {
        ++i;
        digits += scanDigits(s, i);
    }
    // At least one digit is needed on either side of the point: ".5" and "5." pass, "." does not.
    if (digits == 0) return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
        // The exponent is taken only if it has digits. For "1e" i stays on the "e", so the final
        // comparison fails.
        if (scanDigits(s, j) > 0) i = j;
    }
    return i == s.size();
}

bool CustomUtil::isInteger(const std::string& text) {
    const std::string s = trimmed(text);
    size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    // scanDigits moves i, so it has to run before the comparison; && guarantees that order. The
    // length is not limited, so a true result does not mean the number fits an integer type.
    return scanDigits(s, i) > 0 && i == s.size();
}

// --- Application identity ---

std::string CustomUtil::getAppVersion() {
    DBStatement statement =
        DBHelper::getInstance().rawQuery("SELECT value FROM app_config WHERE key='APP_VERSION'");
    // A missing row and a NULL value both give an empty text.
    if (!statement.next()) return {};
    return statement.columnText(0).value_or("");
}

std::string CustomUtil::getAppName() {
    auto name = os::Bundle::main().name();
    return (name && !name->empty()) ? *name : std::string("Kestrelvale");
}

// --- Threads ---

void CustomUtil::runBlockInMainThread(std::function<void()> block, os::CallSite where) {
    // An empty function is dropped here, since calling it later would throw.
    if (block) os::runOnMain(std::move(block), where);
}

void CustomUtil::runAndWaitBlockInMainThread(std::function<void()> block, os::CallSite where) {
    if (block) os::runOnMainAndWait(std::move(block), where);
}

void CustomUtil::setAudioVolume(float volume) {
    // Returns only after the volume has been set on the main thread.
    runAndWaitBlockInMainThread([volume] { CustomSetting::setAudioVolume(volume); });
}

// --- The small log file ---

void CustomUtil::write2Log(const std::string& text) {
    // The stamp has no year; an entry reads like "#03/07 09:05:02 - text".
    const auto c = os::Calendar::components(os::Clock::shared().now());
    // Redacted as every log is: the file goes out with the log upload.
    os::file::append(logFilePath(),
                     os::format("#%02d/%02d %02d:%02d:%02d - %@\n", c.month, c.day, c.hour,
                                c.minute, c.second, os::redactSecrets(text)));
}

std::string CustomUtil::printLog() {
    const std::string path = logFilePath();
    auto text = os::file::read(path, kLogReadLimit, os::file::Oversize::KeepEnd);
    if (!text) return "No Log";
    // Reading consumes the log: the whole file goes, including older lines beyond the read limit,
    // and the next call gives "No Log" until something is written.
    os::file::remove(path);
    return *text;
}

void CustomUtil::cleanLog() {
    const std::string path = logFilePath();
    if (os::file::exists(path)) os::file::remove(path);
}
