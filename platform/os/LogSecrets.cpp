#include "os/LogSecrets.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "os/EnvironmentSlot.h"
#include "os/Utf8.h"

namespace os {

namespace {

// A text decoded one way, each of its bytes tied to where it began in the original text (and one
// more entry for the original's end), so a value found in it can be cut out of the original.
struct View {
    std::string text;
    std::vector<size_t> origin;
};

View plainView(std::string_view text) {
    View view{std::string(text), std::vector<size_t>(text.size() + 1)};
    for (size_t i = 0; i <= text.size(); ++i) view.origin[i] = i;
    return view;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Four hex digits at `at`, in any case.
std::optional<uint32_t> hex4(std::string_view text, size_t at) {
    if (at + 4 > text.size()) return std::nullopt;
    uint32_t value = 0;
    for (size_t i = at; i < at + 4; ++i) {
        const int digit = hexDigit(text[i]);
        if (digit < 0) return std::nullopt;
        value = value * 16 + static_cast<uint32_t>(digit);
    }
    return value;
}

// One escape of a JSON string at `at` (a backslash): the bytes it stands for and its length.
std::optional<std::pair<std::string, size_t>> jsonEscape(std::string_view text, size_t at) {
    if (at + 1 >= text.size()) return std::nullopt;
    switch (text[at + 1]) {
        case '"':
            return std::pair{std::string("\""), size_t{2}};
        case '\\':
            return std::pair{std::string("\\"), size_t{2}};
        case '/':
            return std::pair{std::string("/"), size_t{2}};
        case 'b':
            return std::pair{std::string("\b"), size_t{2}};
        case 'f':
            return std::pair{std::string("\f"), size_t{2}};
        case 'n':
            return std::pair{std::string("\n"), size_t{2}};
        case 'r':
            return std::pair{std::string("\r"), size_t{2}};
        case 't':
            return std::pair{std::string("\t"), size_t{2}};
        case 'u':
            break;
        default:
            return std::nullopt;
    }
    const auto unit = hex4(text, at + 2);
    if (!unit) return std::nullopt;
    uint32_t cp = *unit;
    size_t length = 6;
    // A character beyond the first plane comes as two escapes.
    if (cp >= 0xD800 && cp <= 0xDBFF && at + 7 < text.size() && text[at + 6] == '\\' &&
        text[at + 7] == 'u') {
        const auto low = hex4(text, at + 8);
        if (low && *low >= 0xDC00 && *low <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (*low - 0xDC00);
            length = 12;
        }
    }
    std::string bytes;
    appendUtf8(bytes, cp);
    return std::pair{std::move(bytes), length};
}

// One percent escape (any case) or a form's "+" for a space.
std::optional<std::pair<std::string, size_t>> percentEscape(std::string_view text, size_t at) {
    if (text[at] == '+') return std::pair{std::string(" "), size_t{1}};
    if (text[at] != '%' || at + 2 >= text.size()) return std::nullopt;
    const int high = hexDigit(text[at + 1]), low = hexDigit(text[at + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    return std::pair{std::string(1, static_cast<char>(high * 16 + low)), size_t{3}};
}

// One HTML character reference ("&lt;", "&#60;", "&#x3C;") at `at` (an '&'), as a page or a
// reply that echoes text into one writes it.
std::optional<std::pair<std::string, size_t>> htmlEscape(std::string_view text, size_t at) {
    if (text[at] != '&') return std::nullopt;
    const size_t semicolon = text.find(';', at + 1);
    constexpr size_t kLongest = 10;  // "&#x10FFFF;"
    if (semicolon == std::string_view::npos || semicolon - at > kLongest) return std::nullopt;
    const std::string_view name = text.substr(at + 1, semicolon - at - 1);
    const size_t length = semicolon - at + 1;
    static constexpr std::pair<std::string_view, char> kNamed[] = {
        {"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}};
    for (const auto& [entity, c] : kNamed)
        if (name == entity) return std::pair{std::string(1, c), length};
    if (name.size() < 2 || name[0] != '#') return std::nullopt;
    const bool hex = name[1] == 'x' || name[1] == 'X';
    const std::string_view digits = name.substr(hex ? 2 : 1);
    if (digits.empty()) return std::nullopt;
    uint32_t cp = 0;
    for (char c : digits) {
        const int digit = hex ? hexDigit(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
        if (digit < 0) return std::nullopt;
        cp = cp * (hex ? 16 : 10) + static_cast<uint32_t>(digit);
        if (cp > 0x10FFFF) return std::nullopt;
    }
    std::string bytes;
    appendUtf8(bytes, cp);
    return std::pair{std::move(bytes), length};
}

enum class Decoding { Json, Percent, Html };

// The character that opens an escape of that kind.
char markOf(Decoding how) {
    return how == Decoding::Json ? '\\' : how == Decoding::Percent ? '%' : '&';
}

// `from` with every escape of one kind decoded; nullopt when it has none.
std::optional<View> decoded(const View& from, Decoding how) {
    const std::string_view text = from.text;
    const char mark = markOf(how);
    if (text.find(mark) == std::string_view::npos &&
        (how != Decoding::Percent || text.find('+') == std::string_view::npos))
        return std::nullopt;
    View view;
    view.text.reserve(text.size());
    view.origin.reserve(text.size() + 1);
    for (size_t i = 0; i < text.size();) {
        const auto escape = how == Decoding::Json
                                ? (text[i] == '\\' ? jsonEscape(text, i) : std::nullopt)
                            : how == Decoding::Html ? htmlEscape(text, i)
                                                    : percentEscape(text, i);
        if (!escape) {
            view.text += text[i];
            view.origin.push_back(from.origin[i]);
            ++i;
            continue;
        }
        for (char c : escape->first) {
            view.text += c;
            view.origin.push_back(from.origin[i]);
        }
        i += escape->second;
    }
    view.origin.push_back(from.origin[text.size()]);
    return view;
}

// Whether a short value found at [at, end) of a decoded text stands as a whole value: a JSON
// string of its own, or the value of a query, form or cookie field.
bool standsAsValue(std::string_view text, size_t at, size_t end) {
    const char before = at > 0 ? text[at - 1] : '\0';
    const char after = end < text.size() ? text[end] : '\0';
    if (before == '"') return after == '"';
    if (before == '\'') return after == '\'';
    if (before == '=')
        return after == '\0' || after == '&' || after == ';' || after == ' ' || after == '"' ||
               after == '\'' || after == '\n' || after == '\r' || after == ',';
    return false;
}

constexpr std::string_view kBase64 =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::string_view kBase64Url =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

bool isBase64Char(char c) {
    return kBase64.find(c) != std::string_view::npos || c == '-' || c == '_';
}

// Base64 characters shorter than this could stand in other text by chance: a value whose
// encoding is shorter is found only as a base64 text of its own.
constexpr size_t kMinBase64Chars = 6;

// The base64 characters that hold only bits of `value` when it follows `lead` other bytes (0 to
// 2) in an encoded text: a value inside a longer encoded text is written in one of these three
// ways. The characters at either end that also hold bits of the bytes around it are left out.
std::string base64Core(std::string_view value, size_t lead, std::string_view alphabet) {
    const size_t firstBit = 8 * lead, endBit = 8 * (lead + value.size());
    const size_t first = (firstBit + 5) / 6, end = endBit / 6;
    std::string out;
    for (size_t c = first; c < end; ++c) {
        uint32_t sextet = 0;
        for (size_t bit = 6 * c; bit < 6 * c + 6; ++bit) {
            const auto byte = static_cast<unsigned char>(value[bit / 8 - lead]);
            sextet = sextet << 1 | ((byte >> (7 - bit % 8)) & 1u);
        }
        out += alphabet[sextet];
    }
    return out;
}

// `value` encoded whole, without padding.
std::string base64Whole(std::string_view value, std::string_view alphabet) {
    std::string out;
    const size_t bits = 8 * value.size();
    for (size_t bit0 = 0; bit0 < bits; bit0 += 6) {
        uint32_t sextet = 0;
        for (size_t bit = bit0; bit < bit0 + 6; ++bit) {
            const auto byte = bit < bits ? static_cast<unsigned char>(value[bit / 8]) : 0u;
            sextet = sextet << 1 | ((byte >> (7 - bit % 8)) & 1u);
        }
        out += alphabet[sextet];
    }
    return out;
}

}  // namespace

std::vector<LogSecrets::Form> LogSecrets::formsOf(std::string_view value) {
    std::vector<Form> forms{{std::string(value), Form::Kind::Plain}};
    if (value.size() < kMinBytes) return forms;
    const auto addForm = [&forms](std::string text, Form::Kind kind, bool leads, bool trails) {
        for (const Form& form : forms)
            if (form.text == text && form.kind == kind) return;
        forms.push_back({std::move(text), kind, leads, trails});
    };
    for (std::string_view alphabet : {kBase64, kBase64Url}) {
        addForm(base64Whole(value, alphabet), Form::Kind::Base64Whole, false, false);
        for (size_t lead = 0; lead < 3; ++lead) {
            std::string core = base64Core(value, lead, alphabet);
            if (core.size() < kMinBase64Chars) continue;
            addForm(std::move(core), Form::Kind::Base64, lead != 0, (lead + value.size()) % 3 != 0);
        }
    }
    return forms;
}

LogSecrets& LogSecrets::shared() {
    return os::shared<LogSecrets>();
}

namespace {

template <typename Values>
auto findValue(Values& values, std::string_view value) {
    return std::ranges::find_if(values, [&](const auto& forms) { return forms[0].text == value; });
}

}  // namespace

void LogSecrets::add(std::string_view value) {
    if (value.empty()) return;
    std::lock_guard lock(mutex_);
    if (findValue(own_, value) != own_.end()) return;
    // One named again is as new as the reply that names it.
    if (const auto held = findValue(learned_, value); held != learned_.end()) {
        std::rotate(held, held + 1, learned_.end());
        return;
    }
    learned_.push_back(formsOf(value));
    if (learned_.size() > kMaxLearnedValues) learned_.pop_front();
}

void LogSecrets::addOwn(std::string_view value) {
    if (value.empty()) return;
    std::lock_guard lock(mutex_);
    if (findValue(own_, value) != own_.end()) return;
    // A reply may have named it first (the sign-in reply's token): it moves to the app's own.
    if (const auto held = findValue(learned_, value); held != learned_.end()) {
        own_.push_back(std::move(*held));
        learned_.erase(held);
        return;
    }
    own_.push_back(formsOf(value));
}

std::string LogSecrets::scrub(std::string_view text, std::string_view with) const {
    std::vector<Form> forms;
    {
        std::lock_guard lock(mutex_);
        for (const auto& valueForms : own_)
            forms.insert(forms.end(), valueForms.begin(), valueForms.end());
        for (const auto& valueForms : learned_)
            forms.insert(forms.end(), valueForms.begin(), valueForms.end());
    }
    if (forms.empty() || text.empty()) return std::string(text);
    // The stretches of the original text that hold a value, in any of its forms.
    std::vector<std::pair<size_t, size_t>> spans;
    const auto collect = [&](std::string_view view, const auto& originOf) {
        for (const Form& form : forms) {
            const std::string& value = form.text;
            for (size_t at = view.find(value); at != std::string_view::npos;
                 at = view.find(value, at + 1)) {
                size_t start = at, end = at + value.size();
                if (form.kind == Form::Kind::Plain) {
                    if (value.size() < kMinBytes && !standsAsValue(view, at, end)) continue;
                } else {
                    // The characters that also hold bits of the value, and the padding after it.
                    if (form.leads && start > 0 && isBase64Char(view[start - 1])) --start;
                    if (form.trails && end < view.size() && isBase64Char(view[end])) ++end;
                    const size_t padded = std::min(view.size(), end + 2);
                    while (end < padded && view[end] == '=') ++end;
                    if (form.kind == Form::Kind::Base64Whole &&
                        ((start > 0 && isBase64Char(view[start - 1])) ||
                         (end < view.size() && isBase64Char(view[end]))))
                        continue;
                }
                spans.emplace_back(originOf(start), originOf(end));
            }
        }
    };
    if (text.find_first_of("\\%+&") == std::string_view::npos) {
        // No escape of either kind: the text is its only form, read where it stands (most lines
        // are such, and every line of the log comes through here).
        collect(text, [](size_t at) { return at; });
    } else {
        // The text as it stands, and as the app's encodings would read it: JSON strings (also a
        // JSON text inside one), percent-encoded queries and forms, a form inside a JSON string,
        // and HTML character references (also inside a JSON string).
        std::vector<View> views;
        views.push_back(plainView(text));
        const auto add = [&views](size_t from, Decoding how) {
            if (auto view = decoded(views[from], how)) views.push_back(std::move(*view));
            return views.size() - 1;
        };
        const size_t json = add(0, Decoding::Json);
        if (json != 0) add(json, Decoding::Json);
        if (json != 0) add(json, Decoding::Percent);
        const size_t percent = add(0, Decoding::Percent);
        if (percent != 0) add(percent, Decoding::Percent);
        add(0, Decoding::Html);
        if (json != 0) add(json, Decoding::Html);
        for (const View& view : views)
            collect(view.text, [&view](size_t at) { return view.origin[at]; });
    }
    if (spans.empty()) return std::string(text);
    std::sort(spans.begin(), spans.end());
    std::string out;
    out.reserve(text.size());
    size_t copied = 0;
    for (size_t i = 0; i < spans.size();) {
        size_t start = spans[i].first, end = spans[i].second;
        // Overlapping and touching stretches are one; values standing side by side stay two.
        for (++i; i < spans.size() && spans[i].first < end; ++i)
            end = std::max(end, spans[i].second);
        if (start < copied) start = copied;
        out.append(text.substr(copied, start - copied));
        out += with;
        copied = end;
    }
    out.append(text.substr(copied));
    return out;
}

}  // namespace os
