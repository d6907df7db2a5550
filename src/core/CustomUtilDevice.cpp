// Device facts of CustomUtil that the core itself needs: the model identifier and its parts.
#include "catalogue/iDeviceUtil.h"
#include "core/CustomUtil.h"
#include "hw/Device.h"

os::Value CustomUtil::machRawNameArrayOf(const std::string& name) {
    std::string family;
    std::string rest;
    if (name.starts_with("iPhone")) {
        family = "iPhone";
        rest = name.substr(6);
    } else if (name.starts_with("iPad") || name.starts_with("iPod")) {
        family = name.substr(0, 4);
        rest = name.substr(4);
    } else {
        return os::Value::array({name});
    }
    if (rest.empty()) return os::Value::array({family});
    // Without a comma the whole rest is the major number and the minor number is 0.
    const size_t comma = rest.find(',');
    const std::string major = rest.substr(0, comma);
    const std::string minor = comma == std::string::npos ? std::string() : rest.substr(comma + 1);
    return os::Value::array({family, static_cast<int32_t>(os::intValueOf(major)),
                             static_cast<int32_t>(os::intValueOf(minor))});
}

os::Value CustomUtil::getMachRawNameArray() {
    return machRawNameArrayOf(getMachRawName());
}

std::string CustomUtil::getMachRawName() {
    return hw::Device::current().modelIdentifier();
}

std::string CustomUtil::getMachName() {
    return iDeviceUtil::rawMachNameToMarketName(getMachRawName());
}
