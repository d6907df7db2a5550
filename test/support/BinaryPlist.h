#pragma once
// Binary property lists assembled by hand, for files that no writer would make.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kvtest::bplist {

// A big-endian number of `width` bytes.
inline std::string bigEndian(uint64_t value, int width) {
    std::string out(static_cast<size_t>(width), '\0');
    for (int i = width - 1; i >= 0; --i, value >>= 8)
        out[static_cast<size_t>(i)] = static_cast<char>(value & 0xFF);
    return out;
}

// An object's marker byte for `kind` (the high nibble) and `count`, with the count after it when
// it does not fit the low nibble.
inline std::string marker(uint8_t kind, uint64_t count) {
    if (count < 15) return std::string(1, static_cast<char>((kind << 4) | count));
    return std::string(1, static_cast<char>((kind << 4) | 0x0F)) + '\x13' + bigEndian(count, 8);
}

inline std::string integer(uint8_t value) {
    return std::string("\x10", 1) + static_cast<char>(value);
}
inline std::string ascii(std::string_view text) {
    return marker(0x5, text.size()) + std::string(text);
}
inline std::string utf16(std::u16string_view text) {
    std::string out = marker(0x6, text.size());
    for (char16_t unit : text) out += bigEndian(unit, 2);
    return out;
}
// An array or a dictionary of references `refSize` bytes wide (a dictionary's keys, then its
// values).
inline std::string array(const std::vector<uint64_t>& items, int refSize = 1) {
    std::string out = marker(0xA, items.size());
    for (uint64_t item : items) out += bigEndian(item, refSize);
    return out;
}
inline std::string dictionary(const std::vector<uint64_t>& keys,
                              const std::vector<uint64_t>& values, int refSize = 1) {
    std::string out = marker(0xD, keys.size());
    for (uint64_t key : keys) out += bigEndian(key, refSize);
    for (uint64_t value : values) out += bigEndian(value, refSize);
    return out;
}

// The whole file: header, objects (the first is the top), offset table and trailer.
inline std::string file(const std::vector<std::string>& objects, int refSize = 1) {
    std::string body = "bplist00";
    std::vector<uint64_t> offsets;
    for (const auto& object : objects) {
        offsets.push_back(body.size());
        body += object;
    }
    const uint64_t table = body.size();
    for (uint64_t offset : offsets) body += bigEndian(offset, 4);
    body += std::string(6, '\0');
    body += static_cast<char>(4);
    body += static_cast<char>(refSize);
    body += bigEndian(objects.size(), 8) + bigEndian(0, 8) + bigEndian(table, 8);
    return body;
}

// A dictionary of one entry, {key: 1}, its key written as UTF-16.
inline std::string oneEntryDictionary(std::u16string_view key) {
    return file({dictionary({1}, {2}), utf16(key), integer(1)});
}

}  // namespace kvtest::bplist
