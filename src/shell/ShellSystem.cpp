#include "shell/ShellSystem.h"

#include <cctype>

#include "hw/Device.h"

int64_t ShellSystem::majorVersionOf(const std::string& version) {
    std::string head = version.substr(0, version.find('.'));
    size_t i = 0;
    while (i < head.size() && std::isspace(static_cast<unsigned char>(head[i]))) ++i;
    bool negative = false;
    if (i < head.size() && (head[i] == '-' || head[i] == '+')) negative = head[i++] == '-';
    int64_t value = 0;
    for (; i < head.size() && std::isdigit(static_cast<unsigned char>(head[i])); ++i) {
        if (value > 100000000) break;  // no version is that long; keeps the value in range
        value = value * 10 + (head[i] - '0');
    }
    return negative ? -value : value;
}

int64_t ShellSystem::majorVersion() {
    return majorVersionOf(hw::Device::current().systemVersion());
}
