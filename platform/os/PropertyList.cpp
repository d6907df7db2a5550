#include "os/PropertyList.h"

#include <plist/plist.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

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

PlistPtr toPlist(const Value& value, int depth);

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

PlistPtr toPlist(const Value& value, int depth) {
    // Deeper than the reader goes: the file would be unreadable.
    if (depth > PropertyList::kMaxDepth) return nullptr;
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
                auto node = toPlist(item, depth + 1);
                if (!node) return nullptr;
                plist_array_append_item(array.get(), node.release());
            }
            return array;
        }
        case Value::value_t::object: {
            PlistPtr dict(plist_new_dict());
            for (const auto& [key, item] : value.items()) {
                if (!isValidUtf8(key)) return nullptr;
                auto node = toPlist(item, depth + 1);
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
    if (!node || depth > PropertyList::kMaxDepth) return std::nullopt;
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

// libplist aborts on some malformed binary lists (a key holding a NUL fails one of its
// assertions) and follows others without bounds (an object shared by many references is copied
// at each one; nesting is limited only by the stack). A binary list is therefore walked here
// first and handed over only when it is sound.
class BinaryListCheck {
  public:
    explicit BinaryListCheck(std::string_view bytes) : bytes_(bytes) {}

    bool sound() {
        constexpr size_t kHeader = 8, kTrailer = 32;
        if (bytes_.size() < kHeader + 1 + kTrailer || bytes_.substr(0, kHeader) != "bplist00")
            return false;
        const size_t trailer = bytes_.size() - kTrailer;
        offsetSize_ = byte(trailer + 6);
        refSize_ = byte(trailer + 7);
        if (!validWidth(offsetSize_) || !validWidth(refSize_)) return false;
        count_ = number(trailer + 8, 8);
        const uint64_t top = number(trailer + 16, 8);
        const uint64_t table = number(trailer + 24, 8);
        // Every object takes a byte at least, so a count beyond the size is a lie.
        if (count_ == 0 || count_ > bytes_.size() || top >= count_) return false;
        if (table < kHeader + 1 || table > trailer || count_ > (trailer - table) / offsetSize_)
            return false;
        table_ = static_cast<size_t>(table);
        memo_.assign(static_cast<size_t>(count_), Memo{});
        return visit(top, 0) && memo_[static_cast<size_t>(top)].nodes <= kMaxNodes;
    }

  private:
    // Nodes libplist may make for one file; far above any preferences file.
    static constexpr uint64_t kMaxNodes = uint64_t{1} << 20;
    enum : uint8_t { kUnseen, kOnPath, kDone };
    struct Memo {
        uint8_t state = kUnseen;
        bool keyChecked = false;
        int height = 0;      // levels below the object
        uint64_t nodes = 0;  // nodes of the object and everything under it, capped
    };

    static bool validWidth(size_t width) {
        return width == 1 || width == 2 || width == 4 || width == 8;
    }
    uint8_t byte(size_t at) const { return static_cast<uint8_t>(bytes_[at]); }
    // A big-endian number of `width` bytes; the caller checked the range.
    uint64_t number(size_t at, size_t width) const {
        uint64_t value = 0;
        for (size_t i = 0; i < width; ++i) value = (value << 8) | byte(at + i);
        return value;
    }
    // Whether [at, at + size) lies within the objects, before the offset table.
    bool fits(size_t at, uint64_t size) const { return at <= table_ && size <= table_ - at; }

    std::optional<size_t> offsetOf(uint64_t object) const {
        const uint64_t offset =
            number(table_ + static_cast<size_t>(object) * offsetSize_, offsetSize_);
        if (offset < 8 || offset >= table_) return std::nullopt;
        return static_cast<size_t>(offset);
    }

    // The count in a marker's low nibble, or in the integer object after it when the nibble is
    // 0xF; `body` is set to where the contents start.
    bool countOf(size_t at, uint64_t& count, size_t& body) const {
        const uint8_t low = byte(at) & 0x0F;
        body = at + 1;
        if (low != 0x0F) {
            count = low;
            return true;
        }
        if (!fits(body, 1) || (byte(body) & 0xF0) != 0x10) return false;
        const size_t width = size_t{1} << (byte(body) & 0x0F);
        if (width > 8 || !fits(body + 1, width)) return false;
        count = number(body + 1, width);
        body += 1 + width;
        return true;
    }

    // A dictionary key: text (ASCII or UTF-16) without a NUL.
    bool checkKey(uint64_t object) {
        Memo& memo = memo_[static_cast<size_t>(object)];
        if (memo.keyChecked) return true;
        const auto at = offsetOf(object);
        if (!at) return false;
        const uint8_t kind = byte(*at) >> 4;
        uint64_t count = 0;
        size_t body = 0;
        if ((kind != 0x5 && kind != 0x6) || !countOf(*at, count, body)) return false;
        const size_t unit = kind == 0x5 ? 1 : 2;
        if (count > table_ / unit || !fits(body, count * unit)) return false;
        for (size_t i = 0; i < count; ++i) {
            const size_t c = body + i * unit;
            if (byte(c) == 0 && (unit == 1 || byte(c + 1) == 0)) return false;
        }
        memo.keyChecked = true;
        return true;
    }

    bool visit(uint64_t object, int depth) {
        if (depth > PropertyList::kMaxDepth) return false;
        const size_t index = static_cast<size_t>(object);
        if (memo_[index].state == kDone)
            return depth + memo_[index].height <= PropertyList::kMaxDepth;
        if (memo_[index].state == kOnPath) return false;  // a container that holds itself
        memo_[index].state = kOnPath;
        const auto at = offsetOf(object);
        if (!at) return false;
        const uint8_t marker = byte(*at);
        const uint8_t low = marker & 0x0F;
        uint64_t count = 0;
        size_t body = 0;
        int height = 0;
        uint64_t nodes = 1;
        switch (marker >> 4) {
            case 0x0:  // false and true; null and fill are never written
                if (marker != 0x08 && marker != 0x09) return false;
                break;
            case 0x1:  // integers of 1 to 16 bytes
                if (low > 4 || !fits(*at + 1, size_t{1} << low)) return false;
                break;
            case 0x2:  // reals of 4 or 8 bytes
                if ((low != 2 && low != 3) || !fits(*at + 1, size_t{1} << low)) return false;
                break;
            case 0x3:  // dates, 8 bytes
                if (low != 3 || !fits(*at + 1, 8)) return false;
                break;
            case 0x4:  // data
            case 0x5:  // ASCII text
                if (!countOf(*at, count, body) || !fits(body, count)) return false;
                break;
            case 0x6:  // UTF-16 text
                if (!countOf(*at, count, body) || count > table_ / 2 || !fits(body, count * 2))
                    return false;
                break;
            case 0xA:    // arrays
            case 0xD: {  // dictionaries: the keys' references, then the values'
                if (!countOf(*at, count, body)) return false;
                const uint64_t refs = (marker >> 4) == 0xD ? 2 : 1;
                if (count > table_ / refSize_ / refs || !fits(body, count * refs * refSize_))
                    return false;
                for (uint64_t i = 0; i < count * refs; ++i) {
                    const uint64_t child =
                        number(body + static_cast<size_t>(i) * refSize_, refSize_);
                    if (child >= count_) return false;
                    if (refs == 2 && i < count && !checkKey(child)) return false;
                    if (!visit(child, depth + 1)) return false;
                    const Memo& seen = memo_[static_cast<size_t>(child)];
                    height = std::max(height, seen.height + 1);
                    nodes = std::min(nodes + seen.nodes, kMaxNodes + 1);
                }
                break;
            }
            default:  // identifiers, sets and anything else are never written
                return false;
        }
        Memo& memo = memo_[index];
        memo.state = kDone;
        memo.height = height;
        memo.nodes = nodes;
        return nodes <= kMaxNodes;
    }

    std::string_view bytes_;
    size_t offsetSize_ = 0, refSize_ = 0, table_ = 0;
    uint64_t count_ = 0;
    std::vector<Memo> memo_;
};

}  // namespace

std::optional<std::string> PropertyList::serialize(const Value& value, Format format) {
    PlistPtr root = toPlist(value, 0);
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
    if (bytes.substr(0, 6) == "bplist" && !BinaryListCheck(bytes).sound()) return std::nullopt;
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
