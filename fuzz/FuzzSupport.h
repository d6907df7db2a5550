#pragma once
// What the fuzz targets share: the input as text, a check that stops the run with a message (a
// crash to libFuzzer, a failed test to the replay), and a fresh app environment for targets whose
// code reaches shared objects.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "TestEnvironment.h"

namespace kvfuzz {

inline std::string_view textOf(const uint8_t* data, size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// Prints `what` and aborts when `condition` is false.
void check(bool condition, const char* what);

// A fresh sandbox, virtual clock and the app's shared objects for one input. A run-loop hang
// aborts, so that libFuzzer keeps the input.
class Scope {
  public:
    Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

    // A folder of the scope's own, removed with it.
    const std::filesystem::path& root() const { return env_.root(); }

  private:
    kvtest::Environment env_;
};

}  // namespace kvfuzz
