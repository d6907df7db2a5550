#pragma once
// The app's main bundle: its information dictionary (resources/config/Info.json) and its resources.
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "os/Value.h"

namespace os {

class Bundle {
  public:
    static Bundle& main();

    // The information dictionary; empty when Info.json is missing or malformed.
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

    // Tests replace the dictionary; reset() goes back to the bundle's Info.json.
    void setInfoDictionary(Value info);
    void reset();

  private:
    Bundle() = default;
    std::optional<std::string> stringForKey(const char* key) const;
    const Value& infoLocked() const;

    mutable std::mutex mutex_;
    mutable std::optional<Value> info_;
    mutable std::filesystem::path loadedFrom_;
    bool overridden_ = false;
};

}  // namespace os
