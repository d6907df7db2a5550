#pragma once
// Helpers of the radio tests: bytes from hex text, and delegates that record what they hear from
// any thread.
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

namespace radiotest {

inline std::string bytesFromHex(std::string_view hex) {
    std::string out;
    int high = -1;
    for (char c : hex) {
        int v = (c >= '0' && c <= '9') ? c - '0' : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
        if (v < 0) continue;
        if (high < 0) {
            high = v;
        } else {
            out.push_back(static_cast<char>(high * 16 + v));
            high = -1;
        }
    }
    return out;
}

// The tag the shipped phones have near them: a URI record and a text record.
inline const std::string kProfileTag = bytesFromHex(
    "91 01 18 55 04 6B 65 73 74 72 65 6C 76 61 6C 65 2E 65 78 61 6D 70 6C 65 2F 6E 66 63 51 01 17 "
    "54 02 65 6E 4B 65 73 74 72 65 6C 76 61 6C 65 20 74 65 73 74 20 74 61 67");

}  // namespace radiotest
