#pragma once
// The transfers still going in one environment. When the environment ends, each is stopped and
// waited for, before the network objects it reaches for end: no transfer is left waiting for a
// virtual clock that no longer moves, and the process ends soon after its run.
#include <functional>
#include <memory>

namespace net {

class Transfers {
  public:
    // Counts a transfer out when it goes.
    using Token = std::shared_ptr<void>;

    Transfers();
    // Stops every transfer still counted in, and waits until each has gone.
    ~Transfers();
    Transfers(const Transfers&) = delete;
    Transfers& operator=(const Transfers&) = delete;

    // Counts a transfer in with the current environment; `stop` ends it when the environment ends
    // first (at once, when it is ending already). Null when no environment keeps transfers.
    static Token track(std::function<void()> stop);
    // How many transfers are counted in.
    size_t count() const;

  private:
    struct Registry;
    std::shared_ptr<Registry> registry_;
};

}  // namespace net
