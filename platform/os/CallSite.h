#pragma once
// Where a call came from, taken as a defaulted trailing argument (`CallSite where =
// CallSite::current()`) so that pending work can say where it was posted. It mirrors
// std::source_location, which clang 14 with libstdc++ 12 does not provide; the compiler builtins
// below work in both GCC and clang.
#include <string>

namespace os {

class CallSite {
  public:
    constexpr CallSite() = default;
    // In a default argument, the place of the call that used the default.
    static constexpr CallSite current(const char* file = __builtin_FILE(),
                                      unsigned line = __builtin_LINE()) noexcept {
        return CallSite(file, line);
    }

    constexpr const char* file_name() const noexcept { return file_; }
    constexpr unsigned line() const noexcept { return line_; }
    // "path/to/file.cpp:42", or "an unknown place".
    std::string text() const;

  private:
    constexpr CallSite(const char* file, unsigned line) : file_(file), line_(line) {}
    const char* file_ = "";
    unsigned line_ = 0;
};

}  // namespace os
