#pragma once
// This subsystem's part of the application environment (AppEnvironment): the check flows' shared
// objects: their hooks and the home screen's process flags. Each is made on first use and destroyed
// with the fragment, in reverse order. The app's environment and a test program's hold the
// fragments of the subsystems they link, lowest first.
#include <memory>

class FlowsEnvironment {
  public:
    FlowsEnvironment();
    ~FlowsEnvironment();
    FlowsEnvironment(const FlowsEnvironment&) = delete;
    FlowsEnvironment& operator=(const FlowsEnvironment&) = delete;

  private:
    struct Slots;
    std::unique_ptr<Slots> slots_;
};
