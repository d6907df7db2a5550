/*
 * Expands printf-style formats, with "%@" and positional arguments, over a vector of typed values
 * instead of C varargs. formatArgs scans the format once, gathers each conversion into a Spec,
 * picks its argument and converts that to what the conversion letter asks for. Numbers are then
 * handed to snprintf through a rebuilt format, while text is cut and padded here by code points.
 * Because the arguments carry their own types, a mismatched or absent one is converted or replaced
 * by a default rather than read as the wrong type.
 */
#include "os/Format.h"

#include <cinttypes>
#include <cstdio>
#include <optional>

#include "os/Utf8.h"

namespace os {

// Signed and unsigned integers stay separate so that values above the int64_t maximum keep their
// magnitude in text(). A boolean becomes 1 or 0, and null becomes the text "(null)". Strings,
// arrays and objects are stored as text.
FormatArg::FormatArg(const Value& v) {
    switch (v.type()) {
        case Value::value_t::number_integer:
            value_ = v.get<int64_t>();
            break;
        case Value::value_t::number_unsigned:
            value_ = v.get<uint64_t>();
            break;
        case Value::value_t::number_float:
            value_ = v.get<double>();
            break;
        case Value::value_t::boolean:
            value_ = static_cast<int64_t>(v.get<bool>());
            break;
        case Value::value_t::null:
            value_ = std::string("(null)");
            break;
        default:
            value_ = stringValue(v);
            break;
    }
}

std::string FormatArg::text() const {
    return std::visit(
        [](const auto& v) -> std::string {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::string>) {
                return v;
            } else if constexpr (std::is_same_v<T, const void*>) {
                char buffer[32];
                std::snprintf(buffer, sizeof buffer, "%p", v);
                return buffer;
            } else {
                return stringValue(Value(v));
            }
        },
        value_);
}

namespace {

// Also serves the unsigned conversions, whose callers cast the result back: a uint64_t maximum
// passes through as -1 and regains the same 64 bits. An absent argument counts as 0.
int64_t asSigned(const FormatArg* arg) {
    if (!arg) return 0;
    return std::visit(
        [](const auto& v) -> int64_t {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::string>)
                return intValueOf(v);
            else if constexpr (std::is_same_v<T, const void*>)
                return reinterpret_cast<intptr_t>(v);
            else if constexpr (std::is_same_v<T, double>)
                return intValue(Value(v));
            else
                return static_cast<int64_t>(v);
        },
        arg->storage());
}

// Pointers have no floating-point reading and give 0, as does an absent argument. Integers beyond
// 53 bits may be rounded.
double asDouble(const FormatArg* arg) {
    if (!arg) return 0;
    return std::visit(
        [](const auto& v) -> double {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::string>)
                return doubleValueOf(v);
            else if constexpr (std::is_same_v<T, const void*>)
                return 0;
            else
                return static_cast<double>(v);
        },
        arg->storage());
}

size_t codePoints(const std::string& s) {
    size_t n = 0;
    // UTF-8 continuation bytes have the form 10xxxxxx and are not counted, so the two bytes of "é"
    // add one.
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}

// Cuts `s` to at most `count` code points.
std::string firstCodePoints(const std::string& s, size_t count) {
    size_t n = 0, i = 0;
    for (; i < s.size(); ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
            // Stops only at the first byte of the next code point, so the cut never splits a
            // sequence. Cutting "añb" to 2 keeps three bytes, "añ".
            if (n == count) break;
            ++n;
        }
    }
    return s.substr(0, i);
}

// One parsed conversion. A width or precision of -1 means that none was given, which differs from
// an explicit 0: "%.0f" drops the decimals, while "%f" prints six.
struct Spec {
    std::string flags;
    int width = -1;
    int precision = -1;
    char conversion = 0;
    bool leftAlign() const { return flags.find('-') != std::string::npos; }
};

// Precision cuts before width pads, so "%-6.3s" turns "abcdef" into "abc" and three spaces. Of the
// flags only '-' matters here; the fill is always spaces.
std::string pad(std::string text, const Spec& spec) {
    if (spec.precision >= 0) text = firstCodePoints(text, static_cast<size_t>(spec.precision));
    size_t length = codePoints(text);
    if (spec.width > 0 && length < static_cast<size_t>(spec.width)) {
        std::string fill(static_cast<size_t>(spec.width) - length, ' ');
        text = spec.leftAlign() ? text + fill : fill + text;
    }
    return text;
}

// `length` and `conversion` must match the type of `value`, since snprintf trusts the format: "ll"
// with long long or unsigned long long, an empty length with double.
std::string printfNumber(const Spec& spec, const char* length, char conversion, auto value) {
    std::string f = "%" + spec.flags;
    if (spec.width >= 0) f += std::to_string(spec.width);
    if (spec.precision >= 0) f += "." + std::to_string(spec.precision);
    f += length;
    f += conversion;
    // The first pass only measures. The second writes the digits and puts its terminating zero on
    // the string's own terminator, which explains the size + 1.
    int n = std::snprintf(nullptr, 0, f.c_str(), value);
    if (n < 0) return {};
    std::string out(static_cast<size_t>(n), '\0');
    std::snprintf(out.data(), out.size() + 1, f.c_str(), value);
    return out;
}

}  // namespace

std::string formatArgs(std::string_view format, const std::vector<FormatArg>& args) {
    std::string out;
    out.reserve(format.size() + 16);
    size_t next = 0;  // next sequential argument
    auto argAt = [&](size_t index) -> const FormatArg* {
        return index < args.size() ? &args[index] : nullptr;
    };
    auto readNumber = [&](size_t& i) {
        int n = 0;
        // The bound is tested before each digit, so the result is at most 999999 and the int
        // cannot overflow.
        while (i < format.size() && format[i] >= '0' && format[i] <= '9' && n < 100000)
            n = n * 10 + (format[i++] - '0');
        return n;
    };

    for (size_t i = 0; i < format.size(); ++i) {
        char c = format[i];
        if (c != '%') {
            out += c;
            continue;
        }
        size_t start = i++;
        if (i < format.size() && format[i] == '%') {
            out += '%';
            continue;
        }
        // Positional form "%2$@".
        std::optional<size_t> position;
        {
            // Reads ahead with a separate index, because digits here may be flags or a width
            // instead. In "%05d" no '$' follows, so `i` stays put and the 0 is read again as a
            // flag.
            size_t j = i;
            int n = readNumber(j);
            if (j > i && j < format.size() && format[j] == '$' && n > 0) {
                position = static_cast<size_t>(n - 1);
                i = j + 1;
            }
        }
        Spec spec;
        while (i < format.size() &&
               std::string_view("-+ #0'").find(format[i]) != std::string_view::npos) {
            // The grouping flag is accepted but dropped, so no thousands separators appear.
            if (format[i] != '\'') spec.flags += format[i];
            ++i;
        }
        if (i < format.size() && format[i] == '*') {
            ++i;
            // A '*' takes its argument before the value does. A negative width means left
            // alignment, as in C: "%*d" with -5 and 42 gives "42" and three spaces.
            int w = static_cast<int>(asSigned(argAt(next++)));
            if (w < 0) {
                spec.flags += '-';
                w = -w;
            }
            spec.width = w;
        } else if (i < format.size() && format[i] >= '0' && format[i] <= '9') {
            spec.width = readNumber(i);
        }
        if (i < format.size() && format[i] == '.') {
            ++i;
            if (i < format.size() && format[i] == '*') {
                ++i;
                // A negative value here acts as if no precision had been given.
                spec.precision = static_cast<int>(asSigned(argAt(next++)));
            } else {
                spec.precision = readNumber(i);
            }
        }
        // Length modifiers are skipped because the stored values are already 64-bit or double, and
        // printfNumber gets the matching length from the switch below.
        while (i < format.size() &&
               std::string_view("hlqLzjt").find(format[i]) != std::string_view::npos)
            ++i;
        // The format ended inside a conversion, so its text is kept as written: "100%" stays
        // "100%".
        if (i >= format.size()) {
            out.append(format.substr(start));
            break;
        }
        spec.conversion = format[i];
        // A positional argument leaves the sequential counter alone, so "%2$@ %@" prints the
        // second argument and then the first. The counter also moves on for an unknown conversion.
        const FormatArg* arg = position ? argAt(*position) : argAt(next);
        if (!position) ++next;

        switch (spec.conversion) {
            case '@':
            case 's':
                out += pad(arg ? arg->text() : std::string(), spec);
                break;
            case 'd':
            case 'i':
                out += printfNumber(spec, "ll", 'd', static_cast<long long>(asSigned(arg)));
                break;
            case 'u':
            case 'o':
            case 'x':
            case 'X':
                // Negative values show their two's complement bits: -1 under "%x" prints sixteen f
                // digits.
                out += printfNumber(spec, "ll", spec.conversion,
                                    static_cast<unsigned long long>(asSigned(arg)));
                break;
            case 'D':
                out += printfNumber(spec, "ll", 'd', static_cast<long long>(asSigned(arg)));
                break;
            case 'U':
                out +=
                    printfNumber(spec, "ll", 'u', static_cast<unsigned long long>(asSigned(arg)));
                break;
            case 'f':
            case 'F':
            case 'e':
            case 'E':
            case 'g':
            case 'G':
            case 'a':
            case 'A':
                out += printfNumber(spec, "", spec.conversion, asDouble(arg));
                break;
            case 'c':
            case 'C': {
                std::string ch;
                // The argument is a code point number, not a byte, so one character may take
                // several bytes; pad() still counts it as one column.
                appendUtf8(ch, static_cast<uint32_t>(asSigned(arg)));
                out += pad(ch, spec);
                break;
            }
            case 'p':
                out += pad(arg ? arg->text() : std::string("0x0"), spec);
                break;
            default:
                // Not a conversion we know: keep the text as written.
                out.append(format.substr(start, i - start + 1));
                break;
        }
    }
    return out;
}

}  // namespace os
