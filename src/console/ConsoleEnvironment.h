#pragma once
// This subsystem's part of the application environment (AppEnvironment): the administrator
// console's shared object. Each is made on first use and destroyed with the fragment, in reverse
// order. The app's environment and a test program's hold the fragments of the subsystems they link,
// lowest first.
#include <memory>

class ConsoleEnvironment {
  public:
    ConsoleEnvironment();
    ~ConsoleEnvironment();
    ConsoleEnvironment(const ConsoleEnvironment&) = delete;
    ConsoleEnvironment& operator=(const ConsoleEnvironment&) = delete;

  private:
    struct Slots;
    std::unique_ptr<Slots> slots_;
};
