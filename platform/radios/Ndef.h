#pragma once
// NDEF messages as tags carry them: records with a type name format, a type, an optional
// identifier and a payload. The reader checks every length against the bytes it has before it
// takes anything, so a damaged or hostile tag gives an error, never a read past its end.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace radios {

// The record's type name format (the low three bits of its header).
enum class TypeNameFormat : uint8_t {
    Empty = 0,
    WellKnown = 1,  // "T" text, "U" URI, "Sp" smart poster, ...
    Media = 2,      // a MIME type such as "text/plain"
    AbsoluteURI = 3,
    External = 4,  // "example.com:thing"
    Unknown = 5,
    Unchanged = 6,  // the middle and last chunks of a chunked record
};

struct NdefRecord {
    TypeNameFormat typeNameFormat = TypeNameFormat::Empty;
    std::string type;  // bytes
    std::string identifier;
    std::string payload;

    bool operator==(const NdefRecord&) const = default;

    // A well-known text record: status byte (UTF-8, length of the language code), code, text.
    static NdefRecord wellKnownText(std::string_view text, std::string_view language = "en");
    // A well-known URI record; a known prefix ("https://www.", "https://", ...) becomes its code.
    static NdefRecord wellKnownURI(std::string_view uri);
    // The text of a well-known text record, or empty when the record is not one.
    std::string wellKnownTypeTextPayload() const;
    // The address of a well-known URI record, or empty.
    std::string wellKnownTypeURIPayload() const;
};

struct NdefMessage {
    std::vector<NdefRecord> records;
    bool operator==(const NdefMessage&) const = default;

    // Bytes of the message as encode() writes it.
    size_t length() const;
};

struct NdefError {
    size_t offset = 0;   // where in the bytes the reader stopped
    std::string reason;  // "payload runs past the end", ...
};

// Reads one message: the first record opens it, the last closes it, nothing follows. Chunked
// records are put back together.
std::variant<NdefMessage, NdefError> parseNdefMessage(std::string_view bytes);

// Writes a message: short records where the payload fits in one byte, the identifier length
// only when there is an identifier. Types and identifiers longer than 255 bytes are cut there. An
// empty message is written as one empty record.
std::string encodeNdefMessage(const NdefMessage& message);

}  // namespace radios
