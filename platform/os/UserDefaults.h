#pragma once
// The app's user defaults: typed values kept in a property list at
// <home>/Library/Preferences/<bundle identifier>.plist. Every change is written to disk at once
// (atomically), so values survive a relaunch. An unreadable file is moved aside (kept) and the
// defaults start empty. Safe to use from any thread.
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "os/Value.h"

namespace os {

class UserDefaults {
  public:
    static UserDefaults& standard();
    UserDefaults() = default;  // made by the environment

    // The stored value, or null. Data and dates come as os::PropertyList data and date values.
    Value objectForKey(const std::string& key) const;

    // Typed readers; a missing key gives false / 0 / "" / empty. Numbers and text convert with the
    // lenient readers of os::Value.
    bool boolForKey(const std::string& key) const;
    int64_t integerForKey(const std::string& key) const;
    double doubleForKey(const std::string& key) const;
    // Text, or a number as text; "" for anything else.
    std::string stringForKey(const std::string& key) const;
    std::vector<std::uint8_t> dataForKey(const std::string& key) const;
    // Seconds since 1970, or nullopt when the key holds no date.
    std::optional<double> dateForKey(const std::string& key) const;
    Value arrayForKey(const std::string& key) const;       // empty array unless an array is stored
    Value dictionaryForKey(const std::string& key) const;  // empty dictionary unless one is stored

    void setBool(const std::string& key, bool value);
    void setInteger(const std::string& key, int64_t value);
    void setDouble(const std::string& key, double value);
    void setString(const std::string& key, const std::string& value);
    void setData(const std::string& key, std::vector<std::uint8_t> bytes);
    // Property-list dates span 1933...2069; returns false, storing nothing, outside that range.
    bool setDate(const std::string& key, double secondsSince1970);
    // Null removes the key. Returns false, storing nothing, for a value a property list cannot hold
    // (null inside an array or dictionary, a date out of range, nesting deeper than
    // PropertyList::kMaxDepth in the file).
    bool setValue(const std::string& key, Value value);
    void removeObjectForKey(const std::string& key);

    // Every stored key and value.
    Value dictionaryRepresentation() const;

    // Writes anything not yet on disk; returns whether the file is up to date.
    bool synchronize();
    // Forgets what is in memory and reads the file again (a relaunch, or a new sandbox home).
    void reload();

    // Set when the file of the last load could not be read and the defaults started empty: where
    // it was kept (an empty path when it could not be moved aside). Nullopt when the file read
    // well or was not there.
    std::optional<std::filesystem::path> unreadableFileKeptAs() const;

    // Where the values live for the current sandbox home and bundle identifier.
    static std::filesystem::path storePath();

  private:
    // Loads the file when the sandbox home (or bundle) changed since the last load.
    void ensureLoadedLocked() const;
    void loadLocked(const std::filesystem::path& path) const;
    bool writeLocked();
    Value lookup(const std::string& key) const;
    bool store(const std::string& key, Value value);

    mutable std::mutex mutex_;
    mutable Value values_ = Value::object();
    mutable std::filesystem::path loadedFrom_;
    mutable bool loaded_ = false;
    mutable std::optional<std::filesystem::path> unreadableKeptAs_;
    bool dirty_ = false;
};

}  // namespace os
