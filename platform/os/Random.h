#pragma once
// The app's one source of random numbers. Seeded from the host in production; tests seed it so
// that every draw is repeatable.
#include <cstdint>
#include <mutex>
#include <random>
#include <string>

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
    // A new random (version 4) UUID in its 36-character upper-case form.
    std::string uuidString();

  private:
    std::mutex mutex_;
    std::mt19937_64 engine_;
};

}  // namespace os
