#pragma once
// Deployment settings shipped in the bundle (config/deployment.json): server addresses and the
// built-in keys that must not live in the code.
#include <string>

#include "os/Value.h"

class Deployment {
  public:
    Deployment() = delete;

    // The whole settings object; empty when the file is missing or malformed.
    static os::Value settings();
    // A text setting; "" when it is missing or not text.
    static std::string string(const std::string& key);
};
