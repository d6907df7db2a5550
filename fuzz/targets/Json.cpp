// os::parseJSON, the one way outside JSON becomes a value, and what the app does with a value
// afterwards: print it, read it back, copy and compare it, patch with it, read it leniently.
#include <cmath>
#include <string>

#include "FuzzSupport.h"
#include "FuzzTargets.h"
#include "os/JsonKeys.h"
#include "os/Value.h"

namespace kvfuzz {

namespace {

bool hasNonFiniteNumber(const os::Value& v) {
    if (v.is_number_float()) return !std::isfinite(v.get<double>());
    if (v.is_structured())
        for (const auto& item : v)
            if (hasNonFiniteNumber(item)) return true;
    return false;
}

void readEveryMember(const os::Value& v) {
    (void)os::intValue(v);
    (void)os::doubleValue(v);
    (void)os::boolValue(v);
    (void)os::stringValue(v);
    if (v.is_object()) {
        for (const auto& [key, item] : v.items()) {
            check(&os::valueForKey(v, key) == &item, "a member is found by its key");
            readEveryMember(item);
        }
    } else if (v.is_array()) {
        for (const auto& item : v) readEveryMember(item);
    }
}

}  // namespace

int json(const uint8_t* data, size_t size) {
    const std::string_view text = textOf(data, size);
    const os::Value value = os::parseJSON(text);
    (void)os::findDuplicateKey(text);  // any text: builds nothing, never throws
    if (value.is_discarded()) return 0;
    check(os::jsonNestingDepth(text) <= os::kMaxJSONDepth, "accepted text is not too deep");

    readEveryMember(value);
    const std::string printed = value.dump();
    const os::Value again = os::parseJSON(printed);
    check(!again.is_discarded(), "a printed value reads back");
    if (!hasNonFiniteNumber(value)) check(again == value, "a printed value reads back the same");

    os::Value copy = value;
    check(copy == value, "a copy equals its original");
    os::Value patched = os::Value::object();
    patched.merge_patch(value);
    (void)patched.dump(2);
    return 0;
}

}  // namespace kvfuzz
