#pragma once
// Dictionary, array, number and string values, with the lenient readers the app relies on.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace os {

using Value = nlohmann::json;

// Lenient readers: text is read as a leading number ("12abc" -> 12, "abc" -> 0), booleans as 0/1,
// null and containers as 0 / false / "".
int64_t intValue(const Value& v);
double doubleValue(const Value& v);
bool boolValue(const Value& v);
// Numbers as text ("12", "1.5"), booleans as "1"/"0", null as "", containers as compact JSON.
std::string stringValue(const Value& v);

// Lenient text-to-number conversions shared by the readers above.
int64_t intValueOf(std::string_view text);
double doubleValueOf(std::string_view text);
bool boolValueOf(std::string_view text);

// Member of a dictionary, or null when `v` is not a dictionary or has no such key.
const Value& valueForKey(const Value& v, std::string_view key);
bool hasKey(const Value& v, std::string_view key);

// Values are copied, printed, compared and merged by recursion, one stack frame per level; text
// nested deeper than this could overflow the stack and is refused.
inline constexpr size_t kMaxJSONDepth = 128;

// Parses JSON text, the one way outside JSON becomes a value; a malformed text, or one nested
// deeper than maxDepth arrays and objects, gives a discarded value (check with is_discarded()).
Value parseJSON(std::string_view text, size_t maxDepth = kMaxJSONDepth);

// The deepest nesting of arrays and objects in JSON text (0 for a scalar); brackets inside strings
// do not count. Stops counting once past `limit`.
size_t jsonNestingDepth(std::string_view text, size_t limit = SIZE_MAX);

// Where and why parseJSON refuses a text, for people who have to fix it.
struct JSONError {
    size_t offset = 0;  // bytes before the place where the text goes wrong
    size_t line = 1;    // of that place, counted from 1
    size_t column = 1;  // in bytes from the line's start, counted from 1
    std::string reason;
    // "line 3, column 7 (byte 41): <reason>"
    std::string describe() const;
};
// nullopt when parseJSON(text, maxDepth) takes the text. Builds no value, so any text is safe.
std::optional<JSONError> findJSONError(std::string_view text, size_t maxDepth = kMaxJSONDepth);

}  // namespace os
