#pragma once
// Loads a named device profile (resources/devices/<name>.json) into the shared simulated device for
// one test; the device ends with the test's Environment. Construct it after that Environment
// (DeviceTest does), so that the profile's files land in the test's device root.
// Tests that use it link kv_hw.
#include <string>

#include "TestEnvironment.h"

namespace hw {
class Device;
}

namespace kvtest {

class DeviceFixture {
  public:
    explicit DeviceFixture(const std::string& profile = "iphone-15-pro");
    DeviceFixture(const DeviceFixture&) = delete;
    DeviceFixture& operator=(const DeviceFixture&) = delete;

    hw::Device& device() const;
    // Loads another profile for the rest of the test.
    void load(const std::string& profile);
};

// A fresh environment with the default device profile loaded; call loadDevice() for another.
class DeviceTest : public EnvironmentTest {
  protected:
    hw::Device& device() const { return fixture_.device(); }
    void loadDevice(const std::string& profile) { fixture_.load(profile); }

  private:
    DeviceFixture fixture_;
};

}  // namespace kvtest
