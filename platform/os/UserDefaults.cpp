#include "os/UserDefaults.h"

#include <system_error>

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
    loadedFrom_ = path;
    loaded_ = true;
    values_ = Value::object();
    const auto bytes = file::read(path);
    if (!bytes) return;
    auto parsed = PropertyList::parse(*bytes);
    if (parsed && parsed->is_object()) {
        values_ = std::move(*parsed);
    } else {
        SystemLog::shared().write("UserDefaults: unreadable preferences file " + path.string() +
                                  "; starting empty");
    }
}

bool UserDefaults::writeLocked() {
    auto bytes = PropertyList::serialize(values_, PropertyList::Format::Binary);
    std::error_code ec;
    std::filesystem::create_directories(loadedFrom_.parent_path(), ec);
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
    return it == values_.end() ? Value() : *it;
}

bool UserDefaults::store(const std::string& key, Value value) {
    // A value the file cannot hold would make every later write fail: refuse it up front.
    if (!value.is_null() && !PropertyList::serialize(value)) return false;
    std::lock_guard lock(mutex_);
    ensureLoadedLocked();
    if (value.is_null()) {
        if (values_.erase(key) == 0 && !dirty_) return true;
    } else {
        values_[key] = std::move(value);
    }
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

void UserDefaults::reload() {
    std::lock_guard lock(mutex_);
    loadLocked(storePath());
    dirty_ = false;
}

}  // namespace os
