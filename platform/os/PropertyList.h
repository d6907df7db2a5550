#pragma once
// Property lists (binary or XML) to and from os::Value. Values carry plist data and dates as binary
// values: data has no subtype, a date is tagged with kDateSubtype and holds its seconds since 1970.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "os/Value.h"

namespace os {

class PropertyList {
  public:
    enum class Format { Binary, XML };

    static constexpr std::uint64_t kDateSubtype = 0xD7;
    // The deepest nesting the writer makes and the reader takes: the outermost value is at depth
    // 0, what it holds at depth 1, and so on.
    static constexpr int kMaxDepth = 512;

    // Encodes a value. Null cannot be stored in a property list, nor text (or a key) that is not
    // UTF-8, nor a value nested deeper than kMaxDepth: nullopt when `value` holds one.
    static std::optional<std::string> serialize(const Value& value, Format format = Format::Binary);
    // Decodes a binary or XML property list; nullopt for anything else, including a binary list
    // that is not sound (out-of-range offsets, loops, nesting deeper than kMaxDepth, keys that
    // are not text or hold a NUL). Bytes of its text that are not UTF-8 read as U+FFFD.
    static std::optional<Value> parse(std::string_view bytes);

    static Value data(std::vector<std::uint8_t> bytes);
    static Value date(double secondsSince1970);
    static bool isData(const Value& value);
    static bool isDate(const Value& value);
    // Bytes of a data value (nullopt for any other value).
    static std::optional<std::vector<std::uint8_t>> dataOf(const Value& value);
    // Seconds since 1970 of a date value (nullopt for any other value).
    static std::optional<double> dateOf(const Value& value);
};

}  // namespace os
