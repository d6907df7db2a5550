/*
 * Reads JSON configuration from the sandbox's resources and lays overrides over it. The
 * information dictionary is loaded on first use and kept in info_ until its path or the overrides
 * change or reset() is called; setInfoDictionary() puts a fixed one in its place. Its accessors go
 * through infoLocked() with mutex_ held. configuration() keeps nothing and reads its file on each
 * call.
 */
#include "os/Bundle.h"

#include "os/EnvironmentSlot.h"
#include "os/Sandbox.h"
#include "os/SystemLog.h"

namespace os {

Bundle& Bundle::main() {
    return os::shared<Bundle>();
}

// The caller must hold mutex_ and copy what it needs before releasing it, because the reference
// points into info_, which a later call may replace.
const Value& Bundle::infoLocked() const {
    if (overridden_) return *info_;
    // Follows the sandbox's resource folder, which tests may point elsewhere.
    const auto path = Sandbox::shared().resourceDir() / "config" / "Info.json";
    if (info_ && path == loadedFrom_) return *info_;
    loadedFrom_ = path;
    // Set before reading, so a missing or malformed file is cached as an empty object and not
    // tried again on each access.
    info_ = Value::object();
    if (auto text = file::read(path)) {
        Value parsed = parseJSON(*text);
        if (parsed.is_object()) {
            info_ = std::move(parsed);
        } else {
            SystemLog::shared().write("Bundle: malformed information dictionary " + path.string());
        }
    }
    // The patch changes the cached copy, once per load. A null member removes its key:
    // {"a":1,"b":2} patched with {"b":null} leaves {"a":1}.
    if (auto it = overrides_.find("Info"); it != overrides_.end()) info_->merge_patch(*it);
    return *info_;
}

Value Bundle::infoDictionary() const {
    std::lock_guard lock(mutex_);
    return infoLocked();
}

Value Bundle::objectForInfoDictionaryKey(const std::string& key) const {
    std::lock_guard lock(mutex_);
    return valueForKey(infoLocked(), key);
}

std::optional<std::string> Bundle::stringForKey(const char* key) const {
    std::lock_guard lock(mutex_);
    const Value& v = valueForKey(infoLocked(), key);
    if (!v.is_string()) return std::nullopt;
    return v.get<std::string>();
}

std::optional<std::string> Bundle::identifier() const {
    return stringForKey("CFBundleIdentifier");
}
std::optional<std::string> Bundle::name() const {
    return stringForKey("CFBundleName");
}
std::optional<std::string> Bundle::shortVersion() const {
    return stringForKey("CFBundleShortVersionString");
}
std::optional<std::string> Bundle::buildVersion() const {
    return stringForKey("CFBundleVersion");
}

std::optional<std::filesystem::path> Bundle::resourcePath(const std::string& name,
                                                          const std::string& ext) const {
    if (name.empty()) return std::nullopt;
    return Sandbox::shared().resourcePath(ext.empty() ? name : name + "." + ext);
}

Value Bundle::configuration(const std::string& name) const {
    const auto path = Sandbox::shared().resourcePath("config/" + name + ".json");
    const auto text = path ? file::read(*path) : std::nullopt;
    Value value = text ? parseJSON(*text) : Value();
    if (!value.is_object()) {
        SystemLog::shared().write("Bundle: configuration " + name + " is missing or malformed.");
        value = Value::object();
    }
    // Taken after the file is read, since it guards just overrides_ here. The override also
    // applies to the empty object that replaces a missing file.
    std::lock_guard lock(mutex_);
    if (auto it = overrides_.find(name); it != overrides_.end()) value.merge_patch(*it);
    return value;
}

bool Bundle::setConfigurationOverrides(Value overrides) {
    // Each override must be an object, so that a configuration stays an object once patched.
    bool valid = overrides.is_object();
    if (valid) {
        for (const Value& patch : overrides) valid = valid && patch.is_object();
    }
    if (!valid) {
        SystemLog::shared().write(
            "Bundle: configuration overrides refused: not an object of objects.");
        return false;
    }
    std::lock_guard lock(mutex_);
    // Replaces the whole set: names absent from the new one lose their override, and an empty
    // object clears them all.
    overrides_ = std::move(overrides);
    if (!overridden_) info_.reset();  // reread Info.json with the new "Info" override
    return true;
}

void Bundle::setInfoDictionary(Value info) {
    std::lock_guard lock(mutex_);
    // infoLocked() dereferences info_ unchecked while overridden_ is set, so it must hold a value,
    // and an object at that.
    info_ = info.is_object() ? std::move(info) : Value::object();
    overridden_ = true;
}

void Bundle::reset() {
    std::lock_guard lock(mutex_);
    info_.reset();
    loadedFrom_.clear();
    overridden_ = false;
    overrides_ = Value::object();
}

}  // namespace os
