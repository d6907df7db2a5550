#pragma once
// The application's process-wide state for one launch: the shared objects of the core (crash state,
// rule table, database, settings object), the server link, the shell, the console and the test
// framework, in that order. Each is made on first use and destroyed with the environment, in
// reverse order. It lives inside a platform environment: `main()` or a test fixture makes the
// platform's first and ends it last. A relaunch of the app is a new one over the same sandbox.
#include <memory>

class AppEnvironment {
  public:
    AppEnvironment();
    ~AppEnvironment();
    AppEnvironment(const AppEnvironment&) = delete;
    AppEnvironment& operator=(const AppEnvironment&) = delete;

  private:
    struct Subsystems;
    std::unique_ptr<Subsystems> subsystems_;
};
