#pragma once
// The application's process-wide state for one launch: the fragments of every subsystem (core,
// server link, shell, console, partner accounts, test framework, check flows, status monitors),
// each holding the shared objects that subsystem owns, in that order. Each object is made on first
// use and destroyed with the environment, in reverse order. It lives inside a platform environment:
// `main()` or a test fixture makes the platform's first and ends it last. A relaunch of the app is
// a new one over the same sandbox. A new subsystem adds its fragment here, after those it uses.
#include <memory>

class AppEnvironment {
  public:
    AppEnvironment();
    ~AppEnvironment();
    AppEnvironment(const AppEnvironment&) = delete;
    AppEnvironment& operator=(const AppEnvironment&) = delete;

  private:
    struct Fragments;
    std::unique_ptr<Fragments> fragments_;
};
