#pragma once
// The app's main bundle: its information dictionary (resources/config/Info.json), its configuration
// files (resources/config/<name>.json) with the overrides the command line may give, and its
// resources.
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "os/Value.h"

namespace os {

class Bundle {
  public:
    static Bundle& main();
    Bundle() = default;  // made by the environment

    // The information dictionary; empty when Info.json is missing or malformed. The "Info"
    // configuration override applies to it unless setInfoDictionary() replaced it.
    Value infoDictionary() const;
    // A member of the information dictionary, or null.
    Value objectForInfoDictionaryKey(const std::string& key) const;

    // "CFBundleIdentifier", "CFBundleName", "CFBundleShortVersionString", "CFBundleVersion";
    // nullopt when missing or not text.
    std::optional<std::string> identifier() const;
    std::optional<std::string> name() const;
    std::optional<std::string> shortVersion() const;
    std::optional<std::string> buildVersion() const;

    // Path of resource "<name>.<ext>" (or "<name>" when `ext` is empty) in the bundle, or nullopt.
    std::optional<std::filesystem::path> resourcePath(const std::string& name,
                                                      const std::string& ext) const;

    // The object in resource "config/<name>.json", with the override for `name` applied as a JSON
    // merge patch (RFC 7386); an empty object (and a log line) when the file is missing or
    // malformed.
    Value configuration(const std::string& name) const;
    // Overrides keyed by configuration name ("deployment", "servers", "console", "Info"), each an
    // object; anything else is refused (false, with a log line) and the current overrides stay.
    bool setConfigurationOverrides(Value overrides);

    // Tests replace the dictionary; reset() goes back to the bundle's Info.json and drops the
    // configuration overrides.
    void setInfoDictionary(Value info);
    void reset();

  private:
    std::optional<std::string> stringForKey(const char* key) const;
    const Value& infoLocked() const;

    mutable std::mutex mutex_;
    mutable std::optional<Value> info_;
    mutable std::filesystem::path loadedFrom_;
    bool overridden_ = false;
    Value overrides_ = Value::object();
};

}  // namespace os
