#pragma once
// The secret values the app itself holds (a password it sent, the member token it keeps): a reply
// may echo one in free text ("password hunter2 accepted"), where no field name marks it, so
// redactSecrets() replaces each of them wherever it stands, also JSON-escaped or URL-encoded.
// A shared instance of the environment; safe from any thread.
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace os {

class LogSecrets {
  public:
    // Values shorter than this are not looked for: they would match ordinary text.
    static constexpr size_t kMinBytes = 4;
    // The most recent values kept; an older one is forgotten.
    static constexpr size_t kMaxValues = 32;

    static LogSecrets& shared();
    LogSecrets() = default;  // made by the environment

    void add(std::string_view value);
    // `text` with every kept value (and its escaped forms) replaced by `with`.
    std::string scrub(std::string_view text, std::string_view with) const;

  private:
    mutable std::mutex mutex_;
    std::deque<std::vector<std::string>> values_;  // each value's forms, oldest value first
};

}  // namespace os
