#pragma once
// This subsystem's part of the application environment (AppEnvironment): the test framework's
// shared objects: image maker, FFT set-up, audio controller and the torch preview's setting. Each
// is made on first use and destroyed with the fragment, in reverse order. The app's environment and
// a test program's hold the fragments of the subsystems they link, lowest first.
#include <memory>

class FrameworkEnvironment {
  public:
    FrameworkEnvironment();
    ~FrameworkEnvironment();
    FrameworkEnvironment(const FrameworkEnvironment&) = delete;
    FrameworkEnvironment& operator=(const FrameworkEnvironment&) = delete;

  private:
    struct Slots;
    std::unique_ptr<Slots> slots_;
};
