#pragma once
// A readable account of the current device's facts, each read through the device's own services
// (what `kestrelvale --device <profile>` prints).
#include <string>

namespace hw {

std::string describeDevice();

}  // namespace hw
