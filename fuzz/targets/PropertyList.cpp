// Property lists, binary and XML, as the user defaults and the settings object read them from the
// sandbox, and written back as they would be saved.
#include "os/PropertyList.h"

#include <string>

#include "FuzzSupport.h"
#include "FuzzTargets.h"
#include "os/Value.h"

namespace kvfuzz {

int propertyList(const uint8_t* data, size_t size) {
    const auto value = os::PropertyList::parse(textOf(data, size));
    if (!value) return 0;
    (void)value->dump(-1, ' ', false, os::Value::error_handler_t::replace);
    for (const auto format : {os::PropertyList::Format::Binary, os::PropertyList::Format::XML}) {
        const auto saved = os::PropertyList::serialize(*value, format);
        if (!saved) continue;
        const auto again = os::PropertyList::parse(*saved);
        check(again.has_value(), "a saved property list reads back");
    }
    return 0;
}

}  // namespace kvfuzz
