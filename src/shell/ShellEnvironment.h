#pragma once
// This subsystem's part of the application environment (AppEnvironment): the shell's shared
// objects: recorded impacts, the terms hook and the HUD. Each is made on first use and destroyed
// with the fragment, in reverse order. The app's environment and a test program's hold the
// fragments of the subsystems they link, lowest first.
#include <memory>

class ShellEnvironment {
  public:
    ShellEnvironment();
    ~ShellEnvironment();
    ShellEnvironment(const ShellEnvironment&) = delete;
    ShellEnvironment& operator=(const ShellEnvironment&) = delete;

  private:
    struct Slots;
    std::unique_ptr<Slots> slots_;
};
