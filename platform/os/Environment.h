#pragma once
// The operating system's process-wide state for one run of the app or one test: what
// `Clock::shared()`, `RunLoop::main()`, `UserDefaults::standard()` and the other shared accessors
// of os return. Each object is made on first use and destroyed with the environment, in reverse
// order of the list below, so that later ones may use earlier ones while they live and end.
#include "os/EnvironmentSlot.h"

namespace os {

class Bundle;
class Clock;
class Identifiers;
class Locale;
class LogSecrets;
class NotificationCenter;
class Queues;
class Random;
class RunLoop;
class Sandbox;
class SystemLog;
class UserDefaults;

class Environment {
  public:
    Environment();
    ~Environment();
    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;

  private:
    // Every log path consults the secrets while it lives.
    EnvironmentSlot<LogSecrets> secrets_;
    EnvironmentSlot<SystemLog> log_;
    EnvironmentSlot<Clock> clock_;
    EnvironmentSlot<Random> random_;
    EnvironmentSlot<Identifiers> identifiers_;
    EnvironmentSlot<Sandbox> sandbox_;
    EnvironmentSlot<Bundle> bundle_;
    EnvironmentSlot<Locale> locale_;
    EnvironmentSlot<UserDefaults> defaults_;
    EnvironmentSlot<NotificationCenter> notifications_;
    EnvironmentSlot<RunLoop> runLoop_;
    // The global pool's threads are joined before the run loop they report to ends.
    EnvironmentSlot<Queues> queues_;
};

}  // namespace os
