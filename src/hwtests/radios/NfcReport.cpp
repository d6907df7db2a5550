/*
 * Turns the raw bytes of NDEF records into report text. Both record formatters show each byte
 * field twice, as hex and as decoded text, and differ in what stands in for text that does not
 * decode.
 */
#include "hwtests/radios/NfcReport.h"

#include <cstdint>

#include "os/Format.h"

namespace nfcscreens {

std::string hexBytes(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out = "<";
    // Reading the bytes as unsigned keeps values from 0x80 up from becoming negative indexes into
    // the digit table.
    for (unsigned char c : bytes) {
        out += kDigits[c >> 4];
        out += kDigits[c & 15];
    }
    return out + ">";
}

std::optional<std::string> utf8Text(std::string_view bytes) {
    size_t i = 0;
    // Each round decodes one character: the lead byte gives the number of following bytes and the
    // top bits, and each following byte adds six bits. C3 A9 starts with 3 and becomes (3 << 6) |
    // 0x29 = 0xE9.
    while (i < bytes.size()) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        size_t extra = 0;
        uint32_t code = 0;
        if (c < 0x80) {
            code = c;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1, code = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2, code = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3, code = c & 0x07;
        } else {
            return std::nullopt;
        }
        // i + extra is the index of the character's last byte; a sequence cut off by the end of
        // the input is refused before anything past it is read.
        if (i + extra >= bytes.size()) return std::nullopt;
        for (size_t k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0) != 0x80) return std::nullopt;
            code = (code << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogates and values past the last code point are not UTF-8.
        static constexpr uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
        // The minimum is looked up by the number of following bytes: C0 80 decodes to 0, below the
        // 0x80 required for two bytes, and is refused.
        if (code < kMin[extra] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
            return std::nullopt;
        i += extra + 1;
    }
    return std::string(bytes);
}

std::string basicRecordLine(const radios::NdefRecord& record) {
    const std::string none = "(null)";
    return os::format("ID: %@ (%@), Type: %@ (%@), Format: %d, Payload: %@ (%@)\n",
                      hexBytes(record.identifier), utf8Text(record.identifier).value_or(none),
                      hexBytes(record.type), utf8Text(record.type).value_or(none),
                      static_cast<int>(record.typeNameFormat), hexBytes(record.payload),
                      utf8Text(record.payload).value_or(none));
}

std::string proRecordText(const radios::NdefRecord& record) {
    return os::format("ID: %@ (%@)", hexBytes(record.identifier),
                      utf8Text(record.identifier).value_or("")) +
           os::format("Type: %@ (%@)", hexBytes(record.type), utf8Text(record.type).value_or("")) +
           os::format("Format: %d", static_cast<int>(record.typeNameFormat)) +
           os::format("Payload: %@ (%@)", hexBytes(record.payload),
                      utf8Text(record.payload).value_or(""));
}

}  // namespace nfcscreens
