#pragma once
// The analytics client: configured at launch, then events with parameters and screen names. They
// are recorded (tests read them) and written to the system log; nothing leaves the device.
#include <mutex>
#include <string>
#include <vector>

#include "os/Value.h"

namespace services {

class Analytics {
  public:
    struct Event {
        std::string name;
        os::Value parameters;
        double time = 0;  // clock seconds since 1970
    };
    struct Screen {
        std::string name;
        std::string screenClass;
    };

    static Analytics& shared();

    Analytics() = default;  // made by the environment

    void configure();
    bool isConfigured() const;

    void logEvent(const std::string& name, const os::Value& parameters = os::Value::object());
    void setScreenName(const std::string& name, const std::string& screenClass = {});

    std::vector<Event> events() const;
    std::vector<Event> eventsNamed(const std::string& name) const;
    std::vector<Screen> screens() const;
    void reset();

  private:
    mutable std::mutex mutex_;
    bool configured_ = false;
    std::vector<Event> events_;
    std::vector<Screen> screens_;
};

}  // namespace services
