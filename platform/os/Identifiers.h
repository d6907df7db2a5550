#pragma once
// The source of identifiers that must differ between runs (a run's log identifier, the phone's
// name to its peers). It is seeded from the host and kept apart from `Random`, which a run seeds
// from its device: two runs of one device draw the same measurements but never the same names.
#include <cstdint>
#include <mutex>
#include <random>
#include <string>

namespace os {

class Identifiers {
  public:
    static Identifiers& shared();
    Identifiers();  // made by the environment

    // A new random (version 4) UUID in its 36-character upper-case form.
    std::string uuidString();

  private:
    std::mutex mutex_;
    std::mt19937_64 engine_;
};

}  // namespace os
