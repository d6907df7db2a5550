#pragma once
// The source of every random draw a run measures or says by (the tones a sound check plays, the
// order of a quiz). The command line seeds it from the device, so the same device gives the same
// results on any folder; tests seed it so that every draw is repeatable. Identifiers that must
// differ between runs come from `Identifiers`.
#include <cstdint>
#include <mutex>
#include <random>

namespace os {

class Random {
  public:
    static Random& shared();
    Random();  // made by the environment

    void seed(std::uint64_t value);

    // Uniform in [0, n); 0 when n is 0.
    std::uint64_t uniformInt(std::uint64_t n);
    // Uniform in [0, 1).
    double uniformDouble();
    // A uniform 32-bit unsigned number.
    std::uint32_t next32();

  private:
    std::mutex mutex_;
    std::mt19937_64 engine_;
};

}  // namespace os
