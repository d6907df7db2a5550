#pragma once
// One process-wide object of type T, owned by an environment (os::Environment,
// platform::Environment, AppEnvironment): made on first use, destroyed with its slot. While a slot
// lives, its object is what the type's shared accessor (`Clock::shared()`,
// `DBHelper::getInstance()`, ...) returns. Slots nest: a newer slot of the same type hides the
// older one until it is destroyed (they must end in reverse order of their making).
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <typeinfo>

namespace os {

// Reports a shared accessor used with no environment alive, and aborts.
[[noreturn]] void missingEnvironmentSlot(const std::type_info& type);

template <typename T>
class EnvironmentSlot {
  public:
    using Factory = std::function<std::shared_ptr<T>()>;

    EnvironmentSlot() : EnvironmentSlot([] { return std::make_shared<T>(); }) {}
    explicit EnvironmentSlot(Factory make)
        : make_(std::move(make)), previous_(current_.exchange(this, std::memory_order_acq_rel)) {}
    ~EnvironmentSlot() {
        // Destroyed while still installed: a destructor that reaches for its own accessor finds it.
        value_.reset();
        current_.store(previous_, std::memory_order_release);
    }
    EnvironmentSlot(const EnvironmentSlot&) = delete;
    EnvironmentSlot& operator=(const EnvironmentSlot&) = delete;

    T& get() {
        std::call_once(once_, [this] {
            value_ = make_();
            raw_ = value_.get();
        });
        return *raw_;
    }
    std::shared_ptr<T> shared() {
        get();
        return value_;
    }
    bool made() const { return raw_ != nullptr; }

    // The slot of the newest live environment that has one; aborts with the type's name when none.
    static EnvironmentSlot& current() {
        EnvironmentSlot* slot = current_.load(std::memory_order_acquire);
        if (!slot) missingEnvironmentSlot(typeid(T));
        return *slot;
    }
    static bool exists() { return current_.load(std::memory_order_acquire) != nullptr; }
    // The current object if one is made, else null; lock-free (a signal handler may ask).
    static T* madeIfAny() {
        EnvironmentSlot* slot = current_.load(std::memory_order_acquire);
        return slot ? slot->raw_.load(std::memory_order_acquire) : nullptr;
    }

  private:
    Factory make_;
    std::once_flag once_;
    std::shared_ptr<T> value_;
    std::atomic<T*> raw_{nullptr};
    EnvironmentSlot* previous_;
    static inline std::atomic<EnvironmentSlot*> current_{nullptr};
};

// The current environment's T.
template <typename T>
T& shared() {
    return EnvironmentSlot<T>::current().get();
}

}  // namespace os
