#pragma once
// This subsystem's part of the application environment (AppEnvironment): the core's shared objects:
// crash state, string tables, the remembered volume, rule table, database and settings object. Each
// is made on first use and destroyed with the fragment, in reverse order. The app's environment and
// a test program's hold the fragments of the subsystems they link, lowest first.
#include <memory>

class CoreEnvironment {
  public:
    CoreEnvironment();
    ~CoreEnvironment();
    CoreEnvironment(const CoreEnvironment&) = delete;
    CoreEnvironment& operator=(const CoreEnvironment&) = delete;

  private:
    struct Slots;
    std::unique_ptr<Slots> slots_;
};
