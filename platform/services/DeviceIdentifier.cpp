/*
 * Returns the current device's own identifier text, keeping no copy.
 */
#include "services/DeviceIdentifier.h"

#include "hw/Device.h"

namespace services {

std::string DeviceIdentifier::value() {
    return hw::Device::current().identifier();
}

}  // namespace services
