#pragma once
// The secret values the app itself holds (a password it sent, the member token it keeps): a reply
// may echo one in free text ("password hunter2 accepted"), where no field name marks it, so
// redactSecrets() replaces each of them wherever it stands, also in any of the encodings the app
// sends or reads: JSON escapes (\u00e4 in either case, a JSON text inside a JSON string),
// percent-encoding in either case, a form's "+", HTML character references ("&lt;", "&#60;") and
// base64 or base64url, padded or not, also inside a longer encoded text ("user:password"). A
// shared instance of the environment; safe from any thread.
// The app's own secrets (its account's password, the member token, what its secure store keeps)
// are held as long as the environment lives; values learned from replies are held apart, the
// newest few of them, so a reply that names many values costs a bounded time per line and never
// pushes out the app's own.
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace os {

class LogSecrets {
  public:
    // Values shorter than this would match ordinary text: they are replaced only where they stand
    // as a whole value (a JSON string of their own, a query or form field's value).
    static constexpr size_t kMinBytes = 4;
    // The most recent values learned from replies kept; an older one is forgotten.
    static constexpr size_t kMaxLearnedValues = 32;

    static LogSecrets& shared();
    LogSecrets() = default;  // made by the environment

    // A value a reply named as a secret: one of the newest kMaxLearnedValues.
    void add(std::string_view value);
    // A secret the app holds for itself: never forgotten while the environment lives.
    void addOwn(std::string_view value);
    // `text` with every kept value (and its escaped forms) replaced by `with`.
    std::string scrub(std::string_view text, std::string_view with) const;

  private:
    // One way a held value may be written: as it is, or as base64 (also base64url).
    struct Form {
        enum class Kind {
            Plain,
            Base64,       // the characters that hold only the value's bits, inside any base64
            Base64Whole,  // the value encoded alone, a base64 text of its own
        };
        std::string text;
        Kind kind = Kind::Plain;
        bool leads = false;   // the character before also holds some of the value's first bits
        bool trails = false;  // the character after also holds some of its last bits
    };
    static std::vector<Form> formsOf(std::string_view value);

    mutable std::mutex mutex_;
    // Each value's forms, its own text first.
    std::vector<std::vector<Form>> own_;
    std::deque<std::vector<Form>> learned_;  // oldest first
};

}  // namespace os
