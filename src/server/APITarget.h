#pragma once
// The target of a server reply and its reply method, as one value. The target is held weakly: a
// reply that arrives after the target is gone is dropped.
#include <functional>
#include <memory>

#include "os/Value.h"

class APITarget {
  public:
    // Called with the object and the request's userInfo (null when the request had none).
    using Call = std::function<void(const os::Value& object, const os::Value& userInfo)>;

    // No target: the reply is only recorded and echoed.
    APITarget() = default;
    APITarget(std::nullptr_t) {}

    // A reply method that takes the object.
    template <typename T>
    APITarget(std::weak_ptr<T> target, void (T::*method)(const os::Value&)) {
        if (!method || target.expired()) return;
        call_ = [target = std::move(target), method](const os::Value& object, const os::Value&) {
            auto strong = target.lock();
            if (!strong) return false;
            ((*strong).*method)(object);
            return true;
        };
    }
    // A reply method that takes the object and the request's userInfo.
    template <typename T>
    APITarget(std::weak_ptr<T> target, void (T::*method)(const os::Value&, const os::Value&)) {
        if (!method || target.expired()) return;
        call_ = [target = std::move(target), method](const os::Value& object,
                                                     const os::Value& userInfo) {
            auto strong = target.lock();
            if (!strong) return false;
            ((*strong).*method)(object, userInfo);
            return true;
        };
    }
    template <typename T, typename Method>
    APITarget(const std::shared_ptr<T>& target, Method method)
        : APITarget(std::weak_ptr<T>(target), method) {}

    // Any callable, kept alive only as long as `owner` is.
    template <typename Owner>
    static APITarget whileAlive(const std::shared_ptr<Owner>& owner, Call call) {
        APITarget t;
        if (!owner || !call) return t;
        std::weak_ptr<Owner> weak = owner;
        t.call_ = [weak, call = std::move(call)](const os::Value& object,
                                                 const os::Value& userInfo) {
            auto strong = weak.lock();
            if (!strong) return false;
            call(object, userInfo);
            return true;
        };
        return t;
    }

    // Whether a target with a reply method was given.
    explicit operator bool() const { return static_cast<bool>(call_); }

    // Calls the reply method when the target still exists; returns whether it was called.
    bool deliver(const os::Value& object, const os::Value& userInfo) const {
        return call_ ? call_(object, userInfo) : false;
    }

  private:
    std::function<bool(const os::Value&, const os::Value&)> call_;
};
