/*
 * Keeps analytics events and screen names in memory and mirrors each to the system log, so they
 * can be read back later. One mutex guards the lists and the configured flag; recording does not
 * depend on that flag.
 */
#include "services/Analytics.h"

#include "os/Clock.h"
#include "os/EnvironmentSlot.h"
#include "os/SystemLog.h"

namespace services {

Analytics& Analytics::shared() {
    return os::shared<Analytics>();
}

void Analytics::configure() {
    {
        // The inner scope releases the mutex before the log write, so logging never runs under it.
        std::lock_guard lock(mutex_);
        configured_ = true;
    }
    os::SystemLog::shared().write("Analytics: configured");
}

bool Analytics::isConfigured() const {
    std::lock_guard lock(mutex_);
    return configured_;
}

void Analytics::logEvent(const std::string& name, const os::Value& parameters) {
    // Null parameters become an empty object, so the event stores and logs {} rather than null.
    os::Value params = parameters.is_null() ? os::Value::object() : parameters;
    {
        std::lock_guard lock(mutex_);
        events_.push_back({name, params, os::Clock::shared().now()});
    }
    // With `replace`, invalid UTF-8 in a parameter is logged as U+FFFD; the default strict handler
    // would throw.
    os::SystemLog::shared().write("Analytics: event " + name + " " +
                                  params.dump(-1, ' ', false, os::Value::error_handler_t::replace));
}

void Analytics::setScreenName(const std::string& name, const std::string& screenClass) {
    {
        std::lock_guard lock(mutex_);
        screens_.push_back({name, screenClass});
    }
    os::SystemLog::shared().write("Analytics: screen " + name);
}

std::vector<Analytics::Event> Analytics::events() const {
    std::lock_guard lock(mutex_);
    return events_;
}

// Returns copies in recording order, empty when no name matches exactly.
std::vector<Analytics::Event> Analytics::eventsNamed(const std::string& name) const {
    std::lock_guard lock(mutex_);
    std::vector<Event> out;
    for (const auto& e : events_) {
        if (e.name == name) out.push_back(e);
    }
    return out;
}

std::vector<Analytics::Screen> Analytics::screens() const {
    std::lock_guard lock(mutex_);
    return screens_;
}

void Analytics::reset() {
    std::lock_guard lock(mutex_);
    configured_ = false;
    events_.clear();
    screens_.clear();
}

}  // namespace services
