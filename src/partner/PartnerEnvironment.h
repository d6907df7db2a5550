#pragma once
// This subsystem's part of the application environment (AppEnvironment): the partner accounts'
// shared objects: the login controller and the home page. Each is made on first use and destroyed
// with the fragment, in reverse order. The app's environment and a test program's hold the
// fragments of the subsystems they link, lowest first.
#include <memory>

class PartnerEnvironment {
  public:
    PartnerEnvironment();
    ~PartnerEnvironment();
    PartnerEnvironment(const PartnerEnvironment&) = delete;
    PartnerEnvironment& operator=(const PartnerEnvironment&) = delete;

  private:
    struct Slots;
    std::unique_ptr<Slots> slots_;
};
