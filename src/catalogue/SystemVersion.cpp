// The running system's version, as the device reports it.
#include "catalogue/CatalogueTables.h"
#include "hw/Device.h"

namespace catalogue {

std::string runningSystemVersion() {
    return hw::Device::current().systemVersion();
}

}  // namespace catalogue
