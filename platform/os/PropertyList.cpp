#include "os/PropertyList.h"

#include <plist/plist.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>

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

// A big-endian unsigned number of `size` bytes at `at`, when the bytes are there.
std::optional<uint64_t> bigEndian(std::string_view bytes, uint64_t at, uint64_t size) {
    if (size == 0 || size > 8 || at > bytes.size() || bytes.size() - at < size) return std::nullopt;
    uint64_t value = 0;
    for (uint64_t i = 0; i < size; ++i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// The element count of the object whose marker is at `at`, and where its contents begin.
std::optional<std::pair<uint64_t, uint64_t>> countOf(std::string_view bytes, uint64_t at) {
    const uint64_t low = static_cast<unsigned char>(bytes[at]) & 0x0F;
    if (low != 0x0F) return std::pair{low, at + 1};
    const auto marker = bigEndian(bytes, at + 1, 1);
    if (!marker || (*marker & 0xF0) != 0x10) return std::nullopt;
    const uint64_t size = uint64_t{1} << (*marker & 0x0F);
    const auto count = bigEndian(bytes, at + 2, size);
    if (!count) return std::nullopt;
    return std::pair{*count, at + 2 + size};
}

// Whether the string object at `at` holds a NUL character.
bool stringHoldsNul(std::string_view bytes, uint64_t at) {
    if (at >= bytes.size()) return false;
    const unsigned type = static_cast<unsigned char>(bytes[at]) >> 4;
    if (type != 0x5 && type != 0x6 && type != 0x7) return false;
    const auto counted = countOf(bytes, at);
    if (!counted) return false;
    const auto [count, start] = *counted;
    const uint64_t unit = type == 0x6 ? 2 : 1;
    if (start > bytes.size() || count > (bytes.size() - start) / unit) return false;
    for (uint64_t i = 0; i < count; ++i) {
        const std::string_view character = bytes.substr(start + i * unit, unit);
        if (character.find_first_not_of('\0') == std::string_view::npos) return true;
    }
    return false;
}

// libplist aborts the process (an assertion) when it hands out a dictionary key that holds a NUL
// character, which a binary file can say. Such a file is refused before it is read. Anything this
// walk cannot follow is left to libplist to judge.
bool binaryKeyHoldsNul(std::string_view bytes) {
    constexpr std::string_view kMagic = "bplist00";
    constexpr uint64_t kTrailer = 32;
    if (bytes.size() < kMagic.size() + kTrailer || bytes.substr(0, kMagic.size()) != kMagic)
        return false;
    const uint64_t trailer = bytes.size() - kTrailer;
    const auto offsetSize = bigEndian(bytes, trailer + 6, 1);
    const auto refSize = bigEndian(bytes, trailer + 7, 1);
    const auto objects = bigEndian(bytes, trailer + 8, 8);
    const auto table = bigEndian(bytes, trailer + 24, 8);
    if (!offsetSize || !refSize || !objects || !table || *offsetSize == 0 || *offsetSize > 8 ||
        *refSize == 0 || *refSize > 8 || *table > trailer ||
        *objects > (trailer - *table) / *offsetSize)
        return false;
    auto objectAt = [&](uint64_t ref) -> std::optional<uint64_t> {
        if (ref >= *objects) return std::nullopt;
        return bigEndian(bytes, *table + ref * *offsetSize, *offsetSize);
    };
    for (uint64_t object = 0; object < *objects; ++object) {
        const auto at = objectAt(object);
        if (!at || *at >= trailer || (static_cast<unsigned char>(bytes[*at]) >> 4) != 0xD) continue;
        const auto counted = countOf(bytes, *at);
        if (!counted) continue;
        const auto [count, keys] = *counted;
        if (keys > trailer || count > (trailer - keys) / *refSize) continue;
        for (uint64_t i = 0; i < count; ++i) {
            const auto ref = bigEndian(bytes, keys + i * *refSize, *refSize);
            const auto key = ref ? objectAt(*ref) : std::nullopt;
            if (key && stringHoldsNul(bytes, *key)) return true;
        }
    }
    return false;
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
    if (binaryKeyHoldsNul(bytes)) return std::nullopt;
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
