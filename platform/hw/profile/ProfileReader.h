/*
 * Typed getters look a key up through find() or need(), check its type and limits, and throw
 * ProfileError with the full path on failure, so callers receive plain values. To them a null
 * member is the same as a missing one. object() and objects() make readers for nested objects,
 * with paths that extend the parent's. A reader keeps a reference into the JSON, so the document
 * must outlive it.
 */
#pragma once
// Reading a device profile's JSON: a reader per object that names each field by its path in its
// errors ("screen.scale: must be a positive number"), and the helpers several sections share.
#include <cmath>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <limits>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "hw/Component.h"
#include "hw/Profile.h"
#include "os/Value.h"

namespace hw {

// Reads one JSON object, naming each field by its path for error messages.
class ProfileReader {
  public:
    ProfileReader(const os::Value& value, std::string path)
        : value_(value), path_(std::move(path)) {
        // Tested once here, so the lookups and key loops below can rely on value_ being an object.
        if (!value_.is_object()) throw ProfileError(path_, "must be an object");
    }

    // The top-level reader has an empty path, so its fields are plain names such as "screen"; a
    // reader with the path "screen" gives "screen.scale".
    std::string field(const std::string& key) const {
        return path_.empty() ? key : path_ + "." + key;
    }
    // The returned pointer leads into the JSON itself and is not a copy.
    const os::Value* find(const std::string& key) const {
        auto it = value_.find(key);
        return it == value_.end() || it->is_null() ? nullptr : &*it;
    }
    bool has(const std::string& key) const { return find(key) != nullptr; }
    const os::Value& need(const std::string& key) const {
        const os::Value* v = find(key);
        if (!v) throw ProfileError(field(key), "missing");
        return *v;
    }

    // Looks at names only: an unknown key is refused even when its value is null, and a known key
    // that is missing is left for the getters to report.
    void onlyKeys(std::initializer_list<std::string_view> known) const {
        for (const auto& [key, v] : value_.items()) {
            bool ok = false;
            for (auto k : known) ok = ok || k == key;
            if (!ok) throw ProfileError(field(key), "unknown field");
        }
    }

    // The key is required here. allowEmpty only decides whether empty text passes.
    std::string string(const std::string& key, bool allowEmpty = false) const {
        const os::Value& v = need(key);
        if (!v.is_string()) throw ProfileError(field(key), "must be text");
        std::string s = v.get<std::string>();
        if (s.empty() && !allowEmpty) throw ProfileError(field(key), "must not be empty");
        return s;
    }
    // Text that is present may be empty here, unlike in the overload above. The fallback must be
    // passed as a std::string: a bare literal converts to bool more readily and would select the
    // overload above, making the field required.
    std::string string(const std::string& key, const std::string& fallback) const {
        return has(key) ? string(key, true) : fallback;
    }

    double number(const std::string& key, double min, double max) const {
        const os::Value& v = need(key);
        if (!v.is_number()) throw ProfileError(field(key), "must be a number");
        double d = v.get<double>();
        // Both limits are inclusive. NaN would pass the two comparisons, so the finite test is
        // needed as well.
        if (!std::isfinite(d) || d < min || d > max) {
            std::ostringstream text;
            text.precision(12);  // 315576000, not 3.15576e+08
            text << "must be between " << min << " and " << max;
            throw ProfileError(field(key), text.str());
        }
        return d;
    }
    // The fallback is not held to the limits, so a caller can pick one outside them to mark an
    // absent field, as the battery's capacity does with 0.
    double number(const std::string& key, double min, double max, double fallback) const {
        return has(key) ? number(key, min, max) : fallback;
    }
    double positive(const std::string& key) const {
        const os::Value& v = need(key);
        // Written as not greater than 0 so that NaN, which fails every comparison, is refused too.
        if (!v.is_number() || !(v.get<double>() > 0) || !std::isfinite(v.get<double>())) {
            throw ProfileError(field(key), "must be a positive number");
        }
        return v.get<double>();
    }

    uint64_t unsignedInt(const std::string& key) const {
        const os::Value& v = need(key);
        // An integer may be stored as signed or unsigned. The sign is tested only on the signed
        // kind, so a large unsigned value is not first squeezed into int64_t.
        if (!v.is_number_integer() ||
            (v.is_number_integer() && !v.is_number_unsigned() && v.get<int64_t>() < 0)) {
            throw ProfileError(field(key), "must be a whole number of at least 0");
        }
        return v.get<uint64_t>();
    }
    uint64_t unsignedInt(const std::string& key, uint64_t fallback) const {
        return has(key) ? unsignedInt(key) : fallback;
    }
    // Covers the range of int64_t; a caller with a narrower field checks that itself, as the cpu
    // reader does.
    int64_t integer(const std::string& key) const {
        const os::Value& v = need(key);
        if (!v.is_number_integer()) throw ProfileError(field(key), "must be a whole number");
        return v.get<int64_t>();
    }

    bool boolean(const std::string& key, bool fallback) const {
        if (!has(key)) return fallback;
        const os::Value& v = need(key);
        if (!v.is_boolean()) throw ProfileError(field(key), "must be true or false");
        return v.get<bool>();
    }

    // required asks only for the key to be present: an empty list passes and returns an empty
    // vector. Entries themselves are never empty, which the rootFiles check relies on.
    std::vector<std::string> strings(const std::string& key, bool required) const {
        if (!has(key)) {
            if (required) throw ProfileError(field(key), "missing");
            return {};
        }
        const os::Value& v = need(key);
        if (!v.is_array()) throw ProfileError(field(key), "must be a list of texts");
        std::vector<std::string> out;
        for (size_t i = 0; i < v.size(); ++i) {
            if (!v[i].is_string() || v[i].get<std::string>().empty()) {
                throw ProfileError(field(key) + "[" + std::to_string(i) + "]",
                                   "must be non-empty text");
            }
            out.push_back(v[i].get<std::string>());
        }
        return out;
    }

    // Throws when the key is missing, so readers of optional sections test has() first.
    ProfileReader object(const std::string& key) const {
        return ProfileReader(need(key), field(key));
    }

    // Calls `each` with a reader and index for every member of an array of objects.
    template <typename F>
    void objects(const std::string& key, F each) const {
        // A missing list is treated as an empty one, and `each` is not called.
        if (!has(key)) return;
        const os::Value& v = need(key);
        if (!v.is_array()) throw ProfileError(field(key), "must be a list");
        for (size_t i = 0; i < v.size(); ++i)
            each(ProfileReader(v[i], field(key) + "[" + std::to_string(i) + "]"), i);
    }

    // Needs exactly two entries, width first, both above 0.
    Size size(const std::string& key) const {
        const os::Value& v = need(key);
        if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number() ||
            !(v[0].get<double>() > 0) || !(v[1].get<double>() > 0)) {
            throw ProfileError(field(key), "must be [width, height] of positive numbers");
        }
        return {v[0].get<double>(), v[1].get<double>()};
    }

    const os::Value& value() const { return value_; }
    const std::string& path() const { return path_; }

  private:
    const os::Value& value_;
    std::string path_;
};

// As the upper limit of number() this admits every finite value, since infinity is refused
// separately.
inline constexpr double kProfileMaxDouble = std::numeric_limits<double>::max();

// Reads a list of timed changes {"at": seconds, <member>: ...} under `key`; `check` checks each
// change's members.
void readProfileTimeline(const ProfileReader& r, const std::string& key,
                         std::initializer_list<std::string_view> members, std::vector<Change>& out,
                         const std::function<void(const ProfileReader&)>& check);

// The components named by the list under `key`.
std::set<Component> profileComponentSet(const ProfileReader& r, const std::string& key,
                                        bool required);

}  // namespace hw
