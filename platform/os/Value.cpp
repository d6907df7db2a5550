/*
 * Reads loosely typed JSON values as numbers, booleans or text, and guards JSON text against deep
 * nesting. The number and boolean readers switch on the stored type and hand strings to the
 * matching parser, which uses the leading part it understands and otherwise gives 0 or false.
 * parseJSON measures the depth before it parses. findJSONError runs the text through a handler
 * that builds no value, then turns the byte offset of the fault into a line and column.
 */
#include "os/Value.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace os {

namespace {

std::string_view trimLeading(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    return text.substr(i);
}

int64_t clampToInt64(double d) {
    // Casting a double that does not fit int64_t is undefined, so NaN and both ends are settled
    // first. The upper constant is 2^63 as a double, one more than the largest int64_t, hence the
    // >=.
    if (std::isnan(d)) return 0;
    if (d >= 9.2233720368547758e18) return std::numeric_limits<int64_t>::max();
    if (d <= -9.2233720368547758e18) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(d);
}

}  // namespace

// Takes one sign and the digits that follow, and ignores the rest: " -12px" gives -12, "px" gives
// 0.
int64_t intValueOf(std::string_view text) {
    text = trimLeading(text);
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int64_t result = 0;
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        int digit = text[i] - '0';
        // Tests whether result * 10 + digit would pass kMax without computing it, since signed
        // overflow is undefined. kMax ends in 7, so with result at kMax / 10 a digit of 7 still
        // fits and an 8 saturates; after a minus sign that 8 gives the minimum, which is exactly
        // the number written.
        if (result > (kMax - digit) / 10)
            return negative ? std::numeric_limits<int64_t>::min() : kMax;
        result = result * 10 + digit;
    }
    return negative ? -result : result;
}

double doubleValueOf(std::string_view text) {
    // strtod needs a terminated string, which a view does not promise.
    std::string copy(trimLeading(text));
    // Only decimal notation; hexadecimal, "inf" and "nan" read as text are not numbers here.
    size_t i = 0;
    if (i < copy.size() && (copy[i] == '+' || copy[i] == '-')) ++i;
    if (i >= copy.size() || !(std::isdigit(static_cast<unsigned char>(copy[i])) || copy[i] == '.'))
        return 0;
    if (copy.size() > i + 1 && copy[i] == '0' && (copy[i + 1] == 'x' || copy[i + 1] == 'X'))
        return 0;
    char* end = nullptr;
    double d = std::strtod(copy.c_str(), &end);
    // strtod stops at the first character that does not fit, so "1.5 kg" gives 1.5. A number too
    // large, such as "1e999", comes back infinite and gives 0.
    return std::isfinite(d) ? d : 0;
}

bool boolValueOf(std::string_view text) {
    text = trimLeading(text);
    if (text.empty()) return false;
    // The first letter decides for "yes" or "True"; other text is read as an integer, so "-1" is
    // true while "no" and "0.5" are false.
    char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    if (c == 'y' || c == 't') return true;
    return intValueOf(text) != 0;
}

int64_t intValue(const Value& v) {
    switch (v.type()) {
        case Value::value_t::number_integer:
            return v.get<int64_t>();
        case Value::value_t::number_unsigned: {
            auto u = v.get<uint64_t>();
            // The comparison is made as unsigned, before the cast, so that a number past the
            // int64_t range is capped instead of turning negative.
            return u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())
                       ? std::numeric_limits<int64_t>::max()
                       : static_cast<int64_t>(u);
        }
        case Value::value_t::number_float:
            return clampToInt64(v.get<double>());
        case Value::value_t::boolean:
            return v.get<bool>() ? 1 : 0;
        case Value::value_t::string:
            return intValueOf(v.get_ref<const std::string&>());
        default:
            return 0;
    }
}

double doubleValue(const Value& v) {
    switch (v.type()) {
        case Value::value_t::number_integer:
        case Value::value_t::number_unsigned:
        case Value::value_t::number_float:
            return v.get<double>();
        case Value::value_t::boolean:
            return v.get<bool>() ? 1 : 0;
        case Value::value_t::string:
            return doubleValueOf(v.get_ref<const std::string&>());
        default:
            return 0;
    }
}

bool boolValue(const Value& v) {
    switch (v.type()) {
        case Value::value_t::boolean:
            return v.get<bool>();
        case Value::value_t::number_integer:
        case Value::value_t::number_unsigned:
            return intValue(v) != 0;
        case Value::value_t::number_float:
            // Compared as a double, so 0.5 is true although intValue would cut it to 0.
            return v.get<double>() != 0;
        case Value::value_t::string:
            return boolValueOf(v.get_ref<const std::string&>());
        default:
            return false;
    }
}

std::string stringValue(const Value& v) {
    switch (v.type()) {
        case Value::value_t::string:
            return v.get<std::string>();
        case Value::value_t::null:
        case Value::value_t::discarded:
            return "";
        case Value::value_t::boolean:
            return v.get<bool>() ? "1" : "0";
        case Value::value_t::number_integer:
            return std::to_string(v.get<int64_t>());
        case Value::value_t::number_unsigned:
            return std::to_string(v.get<uint64_t>());
        case Value::value_t::number_float: {
            double d = v.get<double>();
            // Whole numbers print without a point or exponent, 3.0 as "3"; the bound keeps the
            // cast in range. Others get 15 significant digits, which hides rounding noise: 0.1 +
            // 0.2 gives "0.3".
            if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e15)
                return std::to_string(static_cast<int64_t>(d));
            char buffer[32];
            std::snprintf(buffer, sizeof buffer, "%.15g", d);
            return buffer;
        }
        default:
            // Arrays and objects come out as compact JSON text.
            return v.dump();
    }
}

const Value& valueForKey(const Value& v, std::string_view key) {
    // Static, so that the reference returned for an absent key stays valid. A reference to a found
    // value lasts only as long as v holds it.
    static const Value kNull;
    if (!v.is_object()) return kNull;
    auto it = v.find(key);
    return it == v.end() ? kNull : *it;
}

bool hasKey(const Value& v, std::string_view key) {
    // A key stored with null counts as present, which valueForKey alone cannot tell from an absent
    // one.
    return v.is_object() && v.contains(key);
}

size_t jsonNestingDepth(std::string_view text, size_t limit) {
    // Counts brackets outside strings without matching their kinds, so it also works on malformed
    // text. The text [{"a":"["}] has depth 2, as the bracket inside the string is passed over.
    size_t depth = 0, deepest = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;  // the escaped character cannot end the string
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
            // Past the limit the rest no longer matters; the result is then limit + 1, not the
            // full depth.
            if (deepest > limit) return deepest;
        } else if ((c == ']' || c == '}') && depth > 0) {
            // The test for depth > 0 keeps a stray closing bracket from wrapping the unsigned
            // count.
            --depth;
        }
    }
    return deepest;
}

Value parseJSON(std::string_view text, size_t maxDepth) {
    // The parser itself does not recurse, but everything done with its value later does: too
    // deep a text is refused before it becomes a value.
    if (jsonNestingDepth(text, maxDepth) > maxDepth) return Value(Value::value_t::discarded);
    // The last argument turns exceptions off: malformed text comes back as a discarded value, the
    // same answer as for too deep a text.
    return Value::parse(text, nullptr, false);
}

}  // namespace os

namespace os {

namespace {

// Offset of the first bracket that opens a level deeper than `limit`, as jsonNestingDepth counts.
size_t offsetPastDepth(std::string_view text, size_t limit) {
    size_t depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // With a limit of 2, "[[[" gives offset 2, the third bracket.
            if (++depth > limit) return i;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return text.size();
}

// Follows the parser without building a value; stops at the first fault.
class ErrorFinder : public nlohmann::json_sax<Value> {
  public:
    explicit ErrorFinder(size_t maxDepth) : maxDepth_(maxDepth) {}

    // Returning true tells the parser to go on; scalars and keys leave the depth as it is.
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return enter(); }
    bool key(string_t&) override { return true; }
    bool end_object() override { return leave(); }
    bool start_array(std::size_t) override { return enter(); }
    bool end_array() override { return leave(); }
    bool parse_error(std::size_t position, const std::string&,
                     const nlohmann::detail::exception& error) override {
        // The position counts the byte that went wrong (one past the end for a cut-off text).
        position_ = position > 0 ? position - 1 : 0;
        reason_ = error.what();
        // "[json.exception.parse_error.101] parse error at line 1, column 2: <reason>"
        if (const size_t colon = reason_.find(": "); colon != std::string::npos)
            reason_.erase(0, colon + 2);
        return false;
    }

    bool tooDeep() const { return tooDeep_; }
    size_t position() const { return position_; }
    const std::string& reason() const { return reason_; }

  private:
    bool enter() {
        if (++depth_ <= maxDepth_) return true;
        // Returning false stops the parser without a call to parse_error, so this flag is what
        // tells excess depth from a syntax fault.
        tooDeep_ = true;
        return false;
    }
    bool leave() {
        // The parser reports an end only for a container whose start it reported, so the count
        // cannot pass below zero.
        --depth_;
        return true;
    }

    size_t maxDepth_;
    size_t depth_ = 0;
    bool tooDeep_ = false;
    size_t position_ = 0;
    std::string reason_;
};

}  // namespace

std::string JSONError::describe() const {
    return "line " + std::to_string(line) + ", column " + std::to_string(column) + " (byte " +
           std::to_string(offset) + "): " + reason;
}

std::optional<JSONError> findJSONError(std::string_view text, size_t maxDepth) {
    ErrorFinder finder(maxDepth);
    if (Value::sax_parse(text, &finder)) return std::nullopt;
    JSONError error;
    if (finder.tooDeep()) {
        // The handler is given no position when a container starts, so the text is scanned again
        // for the bracket that went too deep.
        error.offset = offsetPastDepth(text, maxDepth);
        error.reason = "nested deeper than " + std::to_string(maxDepth) + " arrays and objects";
    } else {
        error.reason = finder.reason();
        // A text cut short goes wrong where it ends.
        error.offset = error.reason.find("unexpected end of input") != std::string::npos
                           ? text.size()
                           : std::min(finder.position(), text.size());
    }
    const std::string_view before = text.substr(0, error.offset);
    error.line = 1 + static_cast<size_t>(std::count(before.begin(), before.end(), '\n'));
    const size_t lineStart = before.rfind('\n');
    error.column = error.offset - (lineStart == std::string_view::npos ? 0 : lineStart + 1) + 1;
    return error;
}

}  // namespace os
