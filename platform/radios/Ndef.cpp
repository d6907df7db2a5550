/*
 * Turns tag bytes into NDEF records and back, and builds or unpacks the text and URI payloads
 * inside a record. parseNdefMessage walks the bytes once through a ByteReader and joins chunks
 * into the record that opened them; the first broken rule returns an NdefError with the offset
 * reached. encodeNdefMessage writes each record whole, and NdefMessage::length repeats its size
 * rules without building the bytes, so the two must change together. Nothing here keeps state
 * between calls.
 */
#include "radios/Ndef.h"

#include <algorithm>
#include <array>

#include "os/Utf8.h"

namespace radios {

namespace {

constexpr uint8_t kMessageBegin = 0x80;
constexpr uint8_t kMessageEnd = 0x40;
constexpr uint8_t kChunk = 0x20;
constexpr uint8_t kShortRecord = 0x10;
constexpr uint8_t kIdLength = 0x08;
constexpr uint8_t kTnfMask = 0x07;

// The URI record's abbreviations, by code.
constexpr std::array<std::string_view, 36> kUriPrefixes = {
    "",
    "http://www.",
    "https://www.",
    "http://",
    "https://",
    "tel:",
    "mailto:",
    "ftp://anonymous:anonymous@",
    "ftp://ftp.",
    "ftps://",
    "sftp://",
    "smb://",
    "nfs://",
    "ftp://",
    "dav://",
    "news:",
    "telnet://",
    "imap:",
    "rtsp://",
    "urn:",
    "pop:",
    "sip:",
    "sips:",
    "tftp:",
    "btspp://",
    "btl2cap://",
    "btgoep://",
    "tcpobex://",
    "irdaobex://",
    "file://",
    "urn:epc:id:",
    "urn:epc:tag:",
    "urn:epc:pat:",
    "urn:epc:raw:",
    "urn:epc:",
    "urn:nfc:",
};

// A cursor over bytes it does not own. byte(), bigEndian32() and take() check no bounds, so the
// caller compares with left() first; a take() past the end would push at_ beyond the size and make
// left() wrap to a huge number.
class ByteReader {
  public:
    explicit ByteReader(std::string_view bytes) : bytes_(bytes) {}
    size_t offset() const { return at_; }
    size_t left() const { return bytes_.size() - at_; }
    bool done() const { return at_ == bytes_.size(); }
    uint8_t byte() { return static_cast<uint8_t>(bytes_[at_++]); }
    uint32_t bigEndian32() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v = (v << 8) | byte();
        return v;
    }
    std::string take(size_t n) {
        std::string out(bytes_.substr(at_, n));
        at_ += n;
        return out;
    }

  private:
    std::string_view bytes_;
    size_t at_ = 0;
};

NdefError errorAt(const ByteReader& in, std::string reason) {
    return {in.offset(), std::move(reason)};
}

// Reads big-endian unless the input starts with FF FE; a byte order mark of either kind is
// skipped. An odd last byte is dropped, and empty input gives an empty string.
std::string utf16ToUtf8(std::string_view bytes) {
    bool little = false;
    size_t i = 0;
    if (bytes.size() >= 2) {
        const auto b0 = static_cast<uint8_t>(bytes[0]), b1 = static_cast<uint8_t>(bytes[1]);
        if (b0 == 0xFF && b1 == 0xFE) little = true, i = 2;
        if (b0 == 0xFE && b1 == 0xFF) i = 2;
    }
    auto unitAt = [&](size_t k) {
        const auto a = static_cast<uint8_t>(bytes[k]), b = static_cast<uint8_t>(bytes[k + 1]);
        return static_cast<uint32_t>(little ? (b << 8) | a : (a << 8) | b);
    };
    std::string out;
    for (; i + 1 < bytes.size(); i += 2) {
        uint32_t unit = unitAt(i);
        // A high surrogate joins the low one after it: D83D DE00 gives 0x10000 + (0x3D << 10) +
        // 0x200 = 0x1F600.
        if (unit >= 0xD800 && unit < 0xDC00 && i + 3 < bytes.size()) {
            const uint32_t low = unitAt(i + 2);
            if (low >= 0xDC00 && low < 0xE000) {
                os::appendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                i += 2;
                continue;
            }
        }
        // A surrogate without its partner becomes U+FFFD. Only that one unit is used up, so a
        // valid character right after it is still read.
        os::appendUtf8(out, unit >= 0xD800 && unit < 0xE000 ? 0xFFFD : unit);
    }
    return out;
}

}  // namespace

NdefRecord NdefRecord::wellKnownText(std::string_view text, std::string_view language) {
    NdefRecord r;
    r.typeNameFormat = TypeNameFormat::WellKnown;
    r.type = "T";
    // The status byte has six bits for the language length, so a longer code is cut to 63. Its top
    // bit then stays clear, which marks the text as UTF-8; "en" gives 0x02.
    language = language.substr(0, 63);
    r.payload.push_back(static_cast<char>(language.size()));
    r.payload += language;
    r.payload += text;
    return r;
}

NdefRecord NdefRecord::wellKnownURI(std::string_view uri) {
    NdefRecord r;
    r.typeNameFormat = TypeNameFormat::WellKnown;
    r.type = "U";
    size_t best = 0;
    for (size_t code = 1; code < kUriPrefixes.size(); ++code) {
        if (uri.starts_with(kUriPrefixes[code]) &&
            kUriPrefixes[code].size() > kUriPrefixes[best].size())
            best = code;
    }
    r.payload.push_back(static_cast<char>(best));
    r.payload += uri.substr(kUriPrefixes[best].size());
    return r;
}

std::string NdefRecord::wellKnownTypeTextPayload() const {
    if (typeNameFormat != TypeNameFormat::WellKnown || type != "T" || payload.empty()) return {};
    const auto status = static_cast<uint8_t>(payload[0]);
    const size_t languageLength = status & 0x3F;
    // Keeps the substr below within range. A payload that ends right after its language code
    // passes and gives an empty text.
    if (1 + languageLength > payload.size()) return {};
    const std::string_view text = std::string_view(payload).substr(1 + languageLength);
    return (status & 0x80) ? utf16ToUtf8(text) : os::validUtf8(text);
}

std::string NdefRecord::wellKnownTypeURIPayload() const {
    if (typeNameFormat != TypeNameFormat::WellKnown || type != "U" || payload.empty()) return {};
    const auto code = static_cast<uint8_t>(payload[0]);
    // An unlisted code adds no prefix, so the address is just the bytes after the code byte.
    const std::string_view prefix = code < kUriPrefixes.size() ? kUriPrefixes[code] : "";
    return os::validUtf8(std::string(prefix) + payload.substr(1));
}

size_t NdefMessage::length() const {
    if (records.empty()) return 3;
    size_t total = 0;
    for (const auto& r : records) {
        const size_t type = std::min<size_t>(r.type.size(), 255);
        const size_t id = std::min<size_t>(r.identifier.size(), 255);
        // Header and type length take two bytes, the payload length one byte up to 255 and four
        // from 256 on. A "T" record with a 5-byte payload and no identifier comes to 2 + 1 + 0 + 1
        // + 0 + 5 = 9.
        total += 2 + (r.payload.size() < 256 ? 1 : 4) + (id == 0 ? 0 : 1);
        total += type + id + r.payload.size();
    }
    return total;
}

std::variant<NdefMessage, NdefError> parseNdefMessage(std::string_view bytes) {
    ByteReader in(bytes);
    NdefMessage message;
    bool first = true;
    bool chunking = false;  // inside a chunked record, whose parts go to the last record
    while (true) {
        // Header, type length and one byte of payload length are the least a record can have, so
        // this one test covers the reads up to and including a short payload length.
        if (in.left() < 3) return errorAt(in, "a record header runs past the end");
        const uint8_t header = in.byte();
        const auto tnf = static_cast<uint8_t>(header & kTnfMask);
        if (first != bool(header & kMessageBegin))
            return errorAt(in, first ? "the first record does not begin the message"
                                     : "a second record begins the message");
        first = false;
        if (tnf == 7) return errorAt(in, "reserved type name format");
        const size_t typeLength = in.byte();
        size_t payloadLength;
        if (header & kShortRecord) {
            payloadLength = in.byte();
        } else {
            if (in.left() < 4) return errorAt(in, "a payload length runs past the end");
            payloadLength = in.bigEndian32();
        }
        size_t idLength = 0;
        if (header & kIdLength) {
            if (in.left() < 1) return errorAt(in, "an identifier length runs past the end");
            idLength = in.byte();
        }
        // Each length is compared with what the ones before it leave over. The subtractions cannot
        // wrap, because || stops at the first length that does not fit, and no sum is formed that
        // could overflow.
        if (typeLength > in.left() || idLength > in.left() - typeLength ||
            payloadLength > in.left() - typeLength - idLength)
            return errorAt(in, "a record runs past the end");

        const auto format = static_cast<TypeNameFormat>(tnf);
        if (format == TypeNameFormat::Empty && typeLength + idLength + payloadLength != 0)
            return errorAt(in, "an empty record has content");
        if ((format == TypeNameFormat::Unknown || format == TypeNameFormat::Unchanged) &&
            typeLength != 0)
            return errorAt(in, "a record of this format has a type");
        // Once a chunk is open, only Unchanged records may follow until one without the chunk flag
        // closes it; their type length was already forced to zero above.
        if (chunking) {
            if (format != TypeNameFormat::Unchanged || idLength != 0)
                return errorAt(in, "a later chunk must leave type and identifier unchanged");
        } else if (format == TypeNameFormat::Unchanged) {
            return errorAt(in, "an unchanged record outside a chunked record");
        }
        if ((header & kChunk) && (header & kMessageEnd))
            return errorAt(in, "a chunk that is not the last ends the message");

        std::string type = in.take(typeLength);
        std::string identifier = in.take(idLength);
        std::string payload = in.take(payloadLength);
        // chunking is only ever set after a record was pushed, so back() exists here.
        if (chunking) {
            message.records.back().payload += payload;
        } else {
            message.records.push_back(
                {format, std::move(type), std::move(identifier), std::move(payload)});
        }
        // Updated after the record is stored, since the tests above need to know how the previous
        // record ended.
        chunking = header & kChunk;
        if (header & kMessageEnd) break;
        if (in.done()) return errorAt(in, "the message has no last record");
    }
    if (!in.done()) return errorAt(in, "bytes follow the last record");
    return message;
}

std::string encodeNdefMessage(const NdefMessage& message) {
    // 0xD0 is begin, end and short record with the Empty format. The explicit size is needed
    // because the literal's zero bytes would otherwise end the string early.
    if (message.records.empty()) return std::string("\xD0\x00\x00", 3);
    std::string out;
    for (size_t i = 0; i < message.records.size(); ++i) {
        const NdefRecord& r = message.records[i];
        // Type and identifier lengths are one byte each.
        const std::string_view type = std::string_view(r.type).substr(0, 255);
        const std::string_view identifier = std::string_view(r.identifier).substr(0, 255);
        const bool shortRecord = r.payload.size() < 256;
        // A lone short text record without identifier gets 0x01 | 0x80 | 0x40 | 0x10 = 0xD1.
        uint8_t header = static_cast<uint8_t>(r.typeNameFormat) & kTnfMask;
        if (i == 0) header |= kMessageBegin;
        if (i + 1 == message.records.size()) header |= kMessageEnd;
        if (shortRecord) header |= kShortRecord;
        if (!identifier.empty()) header |= kIdLength;
        out.push_back(static_cast<char>(header));
        out.push_back(static_cast<char>(type.size()));
        if (shortRecord) {
            out.push_back(static_cast<char>(r.payload.size()));
        } else {
            const auto n = static_cast<uint32_t>(r.payload.size());
            // High byte first, as the reader expects: a payload of 300 bytes writes 00 00 01 2C.
            for (int shift = 24; shift >= 0; shift -= 8)
                out.push_back(static_cast<char>((n >> shift) & 0xFF));
        }
        if (!identifier.empty()) out.push_back(static_cast<char>(identifier.size()));
        out += type;
        out += identifier;
        out += r.payload;
    }
    return out;
}

}  // namespace radios
