#pragma once
// The shared settings object's properties by name, for the console's command line: what key-value
// coding on the settings object reads and writes. Unknown names and nil values read as nothing.
#include <optional>
#include <string>
#include <vector>

#include "os/Value.h"

class CustomSettingKeyValues {
  public:
    CustomSettingKeyValues() = delete;

    // The property's value; nullopt for an unknown name or a property without a value (nil).
    static std::optional<os::Value> valueForKey(const std::string& key);
    // Sets the property from the value (converted as key-value coding converts); false for an
    // unknown or read-only name, or a value of the wrong kind.
    static bool setValue_forKey(const os::Value& value, const std::string& key);
    // Every property name it knows.
    static std::vector<std::string> keys();
};
