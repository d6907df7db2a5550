/*
 * Keeps no device of its own: loading and access both go through hw::Device::current() at each
 * call.
 */
#include "DeviceFixture.h"

#include "hw/Device.h"

namespace kvtest {

DeviceFixture::DeviceFixture(const std::string& profile) {
    load(profile);
}

hw::Device& DeviceFixture::device() const {
    return hw::Device::current();
}

void DeviceFixture::load(const std::string& profile) {
    hw::Device::current().load(profile);
}

}  // namespace kvtest
