/*
 * Turns each argument of a variadic call into one tagged value, so a single ordinary function can
 * format any mix of types. The template only packs the arguments, in order, into a vector and
 * hands it to formatArgs.
 */
#pragma once
// printf-style formatting with `%@`, which takes any value as text (widths such as `%10@` pad it).
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "os/Value.h"

namespace os {

class FormatArg {
  public:
    using Storage = std::variant<int64_t, uint64_t, double, std::string, const void*>;

    template <typename T>
    requires std::is_integral_v<T> && std::is_signed_v<T> FormatArg(T v)
        : value_(static_cast<int64_t>(v)) {}
    // The type trait counts bool as unsigned, so it is excluded here and goes to its own
    // constructor, which stores 0 or 1 as signed.
    template <typename T>
    requires std::is_integral_v<T> && std::is_unsigned_v<T> &&
        (!std::is_same_v<T, bool>)FormatArg(T v)
        : value_(static_cast<uint64_t>(v)) {}
    FormatArg(bool v) : value_(static_cast<int64_t>(v)) {}
    FormatArg(double v) : value_(v) {}
    FormatArg(float v) : value_(static_cast<double>(v)) {}
    // The text is copied, and null is replaced first because std::string cannot be built from it.
    FormatArg(const char* v) : value_(std::string(v ? v : "(null)")) {}
    FormatArg(std::string_view v) : value_(std::string(v)) {}
    FormatArg(const std::string& v) : value_(v) {}
    FormatArg(const Value& v);
    // Keeps the address alone; the pointee is neither copied nor owned.
    FormatArg(const void* v) : value_(v) {}

    const Storage& storage() const { return value_; }
    std::string text() const;  // how `%@` shows it

  private:
    Storage value_;
};

std::string formatArgs(std::string_view format, const std::vector<FormatArg>& args);

template <typename... Args>
std::string format(std::string_view fmt, const Args&... args) {
    return formatArgs(fmt, std::vector<FormatArg>{FormatArg(args)...});
}

}  // namespace os
