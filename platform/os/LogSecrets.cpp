#include "os/LogSecrets.h"

#include <algorithm>
#include <vector>

#include "os/EnvironmentSlot.h"
#include "os/Value.h"

namespace os {

namespace {

// As a JSON text holds it, without its quotes.
std::string jsonEscaped(std::string_view value) {
    const std::string dumped =
        Value(std::string(value)).dump(-1, ' ', false, Value::error_handler_t::replace);
    return dumped.substr(1, dumped.size() - 2);
}

// As a URL query or form holds it: every byte but the unreserved ones as %XX.
std::string percentEncoded(std::string_view value) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : value) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.' || c == '~';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

}  // namespace

LogSecrets& LogSecrets::shared() {
    return os::shared<LogSecrets>();
}

void LogSecrets::add(std::string_view value) {
    if (value.size() < kMinBytes) return;
    std::vector<std::string> forms = {std::string(value), jsonEscaped(value),
                                      jsonEscaped(jsonEscaped(value)), percentEncoded(value)};
    std::sort(forms.begin(), forms.end());
    forms.erase(std::unique(forms.begin(), forms.end()), forms.end());
    std::lock_guard lock(mutex_);
    if (std::find(values_.begin(), values_.end(), forms) != values_.end()) return;
    values_.push_back(std::move(forms));
    if (values_.size() > kMaxValues) values_.pop_front();
}

std::string LogSecrets::scrub(std::string_view text, std::string_view with) const {
    std::vector<std::string> forms;
    {
        std::lock_guard lock(mutex_);
        for (const auto& value : values_) forms.insert(forms.end(), value.begin(), value.end());
    }
    // The longest first: a shorter form may lie inside a longer one.
    std::stable_sort(forms.begin(), forms.end(), [](const std::string& a, const std::string& b) {
        return a.size() > b.size();
    });
    std::string out(text);
    for (const std::string& form : forms) {
        size_t at = out.find(form);
        if (at == std::string::npos) continue;
        std::string replaced;
        replaced.reserve(out.size());
        size_t from = 0;
        for (; at != std::string::npos; at = out.find(form, from)) {
            replaced.append(out, from, at - from);
            replaced += with;
            from = at + form.size();
        }
        replaced.append(out, from);
        out = std::move(replaced);
    }
    return out;
}

}  // namespace os
