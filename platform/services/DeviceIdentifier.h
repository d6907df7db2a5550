#pragma once
// The stable device identifier: the same text for the device across launches and installations
// (it belongs to the device, not to the app). Empty when the device gives none.
#include <string>

namespace services {

class DeviceIdentifier {
  public:
    static std::string value();
};

}  // namespace services
