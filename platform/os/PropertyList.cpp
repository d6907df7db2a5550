#include "os/PropertyList.h"

#include <plist/plist.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

#include "os/Utf8.h"

namespace os {

namespace {

// libplist counts dates from 2001-01-01 00:00:00 UTC in a signed 32-bit number of seconds.
constexpr double kSeconds1970To2001 = 978307200.0;

struct PlistDeleter {
    void operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }
};
using PlistPtr = std::unique_ptr<void, PlistDeleter>;

struct MallocDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <typename T>
using MallocPtr = std::unique_ptr<T, MallocDeleter>;

PlistPtr toPlist(const Value& value);

PlistPtr dateNode(double secondsSince1970) {
    const double since2001 = secondsSince1970 - kSeconds1970To2001;
    if (!std::isfinite(since2001) ||
        since2001 >= static_cast<double>(std::numeric_limits<int32_t>::max()) ||
        since2001 <= static_cast<double>(std::numeric_limits<int32_t>::min())) {
        return nullptr;
    }
    // Whole seconds rounded down and a positive fraction: libplist adds the two.
    auto sec = static_cast<int64_t>(std::floor(since2001));
    auto usec = static_cast<int64_t>(std::llround((since2001 - static_cast<double>(sec)) * 1e6));
    if (usec >= 1000000) {
        ++sec;
        usec -= 1000000;
    }
    return PlistPtr(plist_new_date(static_cast<int32_t>(sec), static_cast<int32_t>(usec)));
}

PlistPtr toPlist(const Value& value) {
    switch (value.type()) {
        case Value::value_t::null:
        case Value::value_t::discarded:
            return nullptr;
        case Value::value_t::boolean:
            return PlistPtr(plist_new_bool(value.get<bool>() ? 1 : 0));
        case Value::value_t::number_integer:
            // Negative numbers keep their two's-complement bits; the reader turns them back.
            return PlistPtr(plist_new_uint(static_cast<uint64_t>(value.get<int64_t>())));
        case Value::value_t::number_unsigned:
            return PlistPtr(plist_new_uint(value.get<uint64_t>()));
        case Value::value_t::number_float:
            return PlistPtr(plist_new_real(value.get<double>()));
        case Value::value_t::string: {
            // libplist's binary writer turns such text into a file it cannot read back.
            const auto& text = value.get_ref<const std::string&>();
            if (!isValidUtf8(text)) return nullptr;
            return PlistPtr(plist_new_string(text.c_str()));
        }
        case Value::value_t::binary: {
            if (auto seconds = PropertyList::dateOf(value)) return dateNode(*seconds);
            const auto& bin = value.get_binary();
            return PlistPtr(plist_new_data(reinterpret_cast<const char*>(bin.data()), bin.size()));
        }
        case Value::value_t::array: {
            PlistPtr array(plist_new_array());
            for (const auto& item : value) {
                auto node = toPlist(item);
                if (!node) return nullptr;
                plist_array_append_item(array.get(), node.release());
            }
            return array;
        }
        case Value::value_t::object: {
            PlistPtr dict(plist_new_dict());
            for (const auto& [key, item] : value.items()) {
                if (!isValidUtf8(key)) return nullptr;
                auto node = toPlist(item);
                if (!node) return nullptr;
                plist_dict_set_item(dict.get(), key.c_str(), node.release());
            }
            return dict;
        }
    }
    return nullptr;
}

std::optional<Value> fromPlist(plist_t node, int depth) {
    // Nesting this deep only comes from a hostile or corrupt file.
    if (!node || depth > 512) return std::nullopt;
    switch (plist_get_node_type(node)) {
        case PLIST_BOOLEAN: {
            uint8_t b = 0;
            plist_get_bool_val(node, &b);
            return Value(b != 0);
        }
        case PLIST_UINT: {
            uint64_t u = 0;
            plist_get_uint_val(node, &u);
            return Value(static_cast<int64_t>(u));
        }
        case PLIST_REAL: {
            double d = 0;
            plist_get_real_val(node, &d);
            return Value(d);
        }
        case PLIST_STRING:
        case PLIST_KEY: {
            uint64_t length = 0;
            const char* text = plist_get_string_ptr(node, &length);
            // A damaged or foreign file may hold text that is not UTF-8; what it cannot say
            // becomes U+FFFD, so that the value can be printed and saved again.
            return Value(validUtf8(std::string_view(text ? text : "", text ? length : 0)));
        }
        case PLIST_DATE: {
            int32_t sec = 0, usec = 0;
            plist_get_date_val(node, &sec, &usec);
            // libplist's reader truncates the seconds toward zero and drops the fraction's sign.
            const double fraction = static_cast<double>(std::abs(usec)) / 1e6;
            const double since2001 =
                sec < 0 ? static_cast<double>(sec) - fraction : static_cast<double>(sec) + fraction;
            return PropertyList::date(kSeconds1970To2001 + since2001);
        }
        case PLIST_DATA: {
            uint64_t length = 0;
            const char* bytes = plist_get_data_ptr(node, &length);
            std::vector<uint8_t> out;
            if (bytes)
                out.assign(reinterpret_cast<const uint8_t*>(bytes),
                           reinterpret_cast<const uint8_t*>(bytes) + length);
            return PropertyList::data(std::move(out));
        }
        case PLIST_ARRAY: {
            Value array = Value::array();
            const uint32_t size = plist_array_get_size(node);
            for (uint32_t i = 0; i < size; ++i) {
                auto item = fromPlist(plist_array_get_item(node, i), depth + 1);
                if (!item) return std::nullopt;
                array.push_back(std::move(*item));
            }
            return array;
        }
        case PLIST_DICT: {
            Value dict = Value::object();
            plist_dict_iter rawIter = nullptr;
            plist_dict_new_iter(node, &rawIter);
            MallocPtr<void> iter(rawIter);
            for (;;) {
                char* rawKey = nullptr;
                plist_t item = nullptr;
                plist_dict_next_item(node, iter.get(), &rawKey, &item);
                MallocPtr<char> key(rawKey);
                if (!item) break;
                auto converted = fromPlist(item, depth + 1);
                if (!converted || !key) return std::nullopt;
                dict[validUtf8(key.get())] = std::move(*converted);
            }
            return dict;
        }
        case PLIST_UID:
        case PLIST_NONE:
            break;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> PropertyList::serialize(const Value& value, Format format) {
    PlistPtr root = toPlist(value);
    if (!root) return std::nullopt;
    char* raw = nullptr;
    uint32_t length = 0;
    if (format == Format::Binary) {
        plist_to_bin(root.get(), &raw, &length);
        std::unique_ptr<char, void (*)(char*)> out(raw, plist_to_bin_free);
        if (!out) return std::nullopt;
        return std::string(out.get(), length);
    }
    plist_to_xml(root.get(), &raw, &length);
    std::unique_ptr<char, void (*)(char*)> out(raw, plist_to_xml_free);
    if (!out) return std::nullopt;
    return std::string(out.get(), length);
}

std::optional<Value> PropertyList::parse(std::string_view bytes) {
    if (bytes.empty() || bytes.size() > std::numeric_limits<uint32_t>::max()) return std::nullopt;
    plist_t raw = nullptr;
    plist_from_memory(bytes.data(), static_cast<uint32_t>(bytes.size()), &raw);
    PlistPtr root(raw);
    if (!root) return std::nullopt;
    return fromPlist(root.get(), 0);
}

Value PropertyList::data(std::vector<std::uint8_t> bytes) {
    return Value::binary(std::move(bytes));
}

Value PropertyList::date(double secondsSince1970) {
    std::vector<std::uint8_t> bytes(sizeof(double));
    std::memcpy(bytes.data(), &secondsSince1970, sizeof(double));
    return Value::binary(std::move(bytes), kDateSubtype);
}

bool PropertyList::isData(const Value& value) {
    return value.is_binary() && !isDate(value);
}

bool PropertyList::isDate(const Value& value) {
    if (!value.is_binary()) return false;
    const auto& bin = value.get_binary();
    return bin.has_subtype() && bin.subtype() == kDateSubtype && bin.size() == sizeof(double);
}

std::optional<std::vector<std::uint8_t>> PropertyList::dataOf(const Value& value) {
    if (!isData(value)) return std::nullopt;
    const auto& bin = value.get_binary();
    return std::vector<std::uint8_t>(bin.begin(), bin.end());
}

std::optional<double> PropertyList::dateOf(const Value& value) {
    if (!isDate(value)) return std::nullopt;
    double seconds = 0;
    std::memcpy(&seconds, value.get_binary().data(), sizeof(double));
    return seconds;
}

}  // namespace os
