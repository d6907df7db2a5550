/*
 * Keeps the settings in memory as one dictionary and mirrors it to a binary property list. The
 * typed readers go through lookup and the setters through store; both take the mutex and first see
 * that the file for the current path is loaded, so a new sandbox home or bundle identifier takes
 * effect on the next access. Methods ending in Locked expect the caller to hold the mutex. A
 * failed write sets dirty_, which makes synchronize() try again.
 */
#include "os/UserDefaults.h"

#include <cerrno>

#include "os/Bundle.h"
#include "os/EnvironmentSlot.h"
#include "os/PropertyList.h"
#include "os/Sandbox.h"
#include "os/SystemLog.h"

namespace os {

UserDefaults& UserDefaults::standard() {
    return os::shared<UserDefaults>();
}

std::filesystem::path UserDefaults::storePath() {
    std::string name = Bundle::main().identifier().value_or("");
    // The identifier names a file: anything that is not a plain name falls back to a fixed one.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
        name.find('\0') != std::string::npos)
        name = "UserDefaults";
    return Sandbox::shared().home() / "Library" / "Preferences" / (name + ".plist");
}

void UserDefaults::ensureLoadedLocked() const {
    const auto path = storePath();
    if (!loaded_ || path != loadedFrom_) loadLocked(path);
}

void UserDefaults::loadLocked(const std::filesystem::path& path) const {
    // The state is reset before reading, so a missing file leaves empty defaults that count as
    // loaded, and the file is not looked for again on each access.
    loadedFrom_ = path;
    loaded_ = true;
    values_ = Value::object();
    unreadableKeptAs_.reset();
    // Settings, not data: a file larger than this is kept aside as one that cannot be read.
    constexpr size_t kPreferencesLimit = 4 * 1024 * 1024;
    const auto bytes = file::read(path, kPreferencesLimit);
    // An absent file ends here with empty defaults, while one over the limit goes on to be moved
    // aside. The cause is taken from errno, so no other call may come between the read and this
    // test.
    if (!bytes && errno != EFBIG) return;
    auto parsed = bytes ? PropertyList::parse(*bytes) : std::nullopt;
    // A list that parses but whose root is not a dictionary is treated as unreadable too.
    if (parsed && parsed->is_object()) {
        values_ = std::move(*parsed);
        return;
    }
    // Kept for a person to look at; the next write would otherwise replace it.
    const auto kept = file::moveAside(path, "unreadable");
    unreadableKeptAs_ = kept.value_or(std::filesystem::path());
    SystemLog::shared().write("UserDefaults: unreadable preferences file " + path.string() +
                              (kept ? "; kept as " + kept->filename().string()
                                    : std::string("; it could not be moved aside")) +
                              "; starting empty");
}

bool UserDefaults::writeLocked() {
    auto bytes = PropertyList::serialize(values_, PropertyList::Format::Binary);
    file::createDirectories(loadedFrom_.parent_path());
    if (!bytes || !file::writeAtomically(loadedFrom_, *bytes)) {
        dirty_ = true;
        SystemLog::shared().write("UserDefaults: could not write " + loadedFrom_.string());
        return false;
    }
    dirty_ = false;
    return true;
}

Value UserDefaults::lookup(const std::string& key) const {
    std::lock_guard lock(mutex_);
    ensureLoadedLocked();
    auto it = values_.find(key);
    // Returned by value: a reference would outlive the lock, and another thread could change the
    // dictionary beneath it.
    return it == values_.end() ? Value() : *it;
}

bool UserDefaults::store(const std::string& key, Value value) {
    // A value the file cannot hold would make every later write fail, and one nested deeper than
    // the reader goes would make the next launch drop every default: refuse it up front, as it
    // would sit in the file (under the root dictionary).
    if (!value.is_null()) {
        Value entry = Value::object();
        Value& slot = entry[key];
        slot = std::move(value);
        if (!PropertyList::serialize(entry)) return false;
        // The value was moved into the trial dictionary and is moved back out here, which spares a
        // copy of a large one.
        value = std::move(slot);
    }
    std::lock_guard lock(mutex_);
    ensureLoadedLocked();
    if (value.is_null()) {
        // Removing an absent key needs no write, unless an earlier one failed and the file is
        // still behind.
        if (values_.erase(key) == 0 && !dirty_) return true;
    } else {
        values_[key] = std::move(value);
    }
    // The result of store tells whether the value was accepted, not whether it reached the disk:
    // after a failed write the value stays in memory with dirty_ set.
    writeLocked();
    return true;
}

Value UserDefaults::objectForKey(const std::string& key) const {
    return lookup(key);
}

bool UserDefaults::boolForKey(const std::string& key) const {
    return boolValue(lookup(key));
}
int64_t UserDefaults::integerForKey(const std::string& key) const {
    return intValue(lookup(key));
}
double UserDefaults::doubleForKey(const std::string& key) const {
    return doubleValue(lookup(key));
}

std::string UserDefaults::stringForKey(const std::string& key) const {
    const Value v = lookup(key);
    // Other types are turned away here because stringValue would render an array or dictionary as
    // JSON text.
    if (v.is_string() || v.is_number() || v.is_boolean()) return stringValue(v);
    return {};
}

std::vector<std::uint8_t> UserDefaults::dataForKey(const std::string& key) const {
    return PropertyList::dataOf(lookup(key)).value_or(std::vector<std::uint8_t>{});
}

std::optional<double> UserDefaults::dateForKey(const std::string& key) const {
    return PropertyList::dateOf(lookup(key));
}

Value UserDefaults::arrayForKey(const std::string& key) const {
    Value v = lookup(key);
    return v.is_array() ? v : Value::array();
}

Value UserDefaults::dictionaryForKey(const std::string& key) const {
    Value v = lookup(key);
    return v.is_object() ? v : Value::object();
}

void UserDefaults::setBool(const std::string& key, bool value) {
    store(key, Value(value));
}
void UserDefaults::setInteger(const std::string& key, int64_t value) {
    store(key, Value(value));
}
void UserDefaults::setDouble(const std::string& key, double value) {
    store(key, Value(value));
}
void UserDefaults::setString(const std::string& key, const std::string& value) {
    store(key, Value(value));
}
void UserDefaults::setData(const std::string& key, std::vector<std::uint8_t> bytes) {
    store(key, PropertyList::data(std::move(bytes)));
}
bool UserDefaults::setDate(const std::string& key, double secondsSince1970) {
    return store(key, PropertyList::date(secondsSince1970));
}

bool UserDefaults::setValue(const std::string& key, Value value) {
    return store(key, std::move(value));
}

void UserDefaults::removeObjectForKey(const std::string& key) {
    store(key, Value());
}

Value UserDefaults::dictionaryRepresentation() const {
    std::lock_guard lock(mutex_);
    ensureLoadedLocked();
    return values_;
}

bool UserDefaults::synchronize() {
    std::lock_guard lock(mutex_);
    ensureLoadedLocked();
    return dirty_ ? writeLocked() : true;
}

std::optional<std::filesystem::path> UserDefaults::unreadableFileKeptAs() const {
    std::lock_guard lock(mutex_);
    // Loading first makes the answer hold for the current path, even when no value has been read
    // yet.
    ensureLoadedLocked();
    return unreadableKeptAs_;
}

void UserDefaults::reload() {
    std::lock_guard lock(mutex_);
    // Calls loadLocked directly, as ensureLoadedLocked would skip a path already loaded. Changes
    // that never reached the disk are dropped, so the flag is cleared with them.
    loadLocked(storePath());
    dirty_ = false;
}

}  // namespace os
