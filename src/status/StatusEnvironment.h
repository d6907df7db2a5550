#pragma once
// This subsystem's part of the application environment (AppEnvironment): the two recorders that
// live as long as the launch. Each is made on first use and destroyed with the fragment.
#include <memory>

class StatusEnvironment {
  public:
    StatusEnvironment();
    ~StatusEnvironment();
    StatusEnvironment(const StatusEnvironment&) = delete;
    StatusEnvironment& operator=(const StatusEnvironment&) = delete;

  private:
    struct Slots;
    std::unique_ptr<Slots> slots_;
};
