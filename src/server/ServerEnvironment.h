#pragma once
// This subsystem's part of the application environment (AppEnvironment): the server link's shared
// objects: key lists, log sender and its delegate, location manager. Each is made on first use and
// destroyed with the fragment, in reverse order. The app's environment and a test program's hold
// the fragments of the subsystems they link, lowest first.
#include <memory>

class ServerEnvironment {
  public:
    ServerEnvironment();
    ~ServerEnvironment();
    ServerEnvironment(const ServerEnvironment&) = delete;
    ServerEnvironment& operator=(const ServerEnvironment&) = delete;

  private:
    struct Slots;
    std::unique_ptr<Slots> slots_;
};
