/*
 * Checks the NDEF parser and encoder against each other and against hand-written bytes. Good
 * messages are parsed, or encoded and parsed back, and their records, lengths and decoded payloads
 * compared. Damaged byte strings go straight to the parser, which must answer with a reason and an
 * offset. The result is either a message or an error, so tests on good input share a helper that
 * unpacks it.
 */
#include "radios/Ndef.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "RadioTestSupport.h"

namespace {

using radios::NdefMessage;
using radios::NdefRecord;
using radios::TypeNameFormat;
using radiotest::bytesFromHex;

// A refusal is recorded as a failure but does not stop the calling test, which goes on with a
// message of no records. Assert the number of records before indexing them.
NdefMessage parsed(const std::string& bytes) {
    auto result = radios::parseNdefMessage(bytes);
    if (auto* error = std::get_if<radios::NdefError>(&result)) {
        ADD_FAILURE() << "refused at " << error->offset << ": " << error->reason;
        return {};
    }
    return std::get<NdefMessage>(result);
}

TEST(NdefTest, ReadsTheProfileTagRecordByRecord) {
    const NdefMessage message = parsed(radiotest::kProfileTag);
    ASSERT_EQ(message.records.size(), 2u);
    EXPECT_EQ(message.records[0].typeNameFormat, TypeNameFormat::WellKnown);
    EXPECT_EQ(message.records[0].type, "U");
    EXPECT_EQ(message.records[0].wellKnownTypeURIPayload(), "https://kestrelvale.example/nfc");
    EXPECT_EQ(message.records[0].wellKnownTypeTextPayload(), "");
    EXPECT_EQ(message.records[1].type, "T");
    EXPECT_EQ(message.records[1].wellKnownTypeTextPayload(), "Kestrelvale test tag");
    // The literal is split because \x02 would otherwise take the following e as another hex digit.
    EXPECT_EQ(message.records[1].payload, std::string("\x02") + "enKestrelvale test tag");
    EXPECT_EQ(message.length(), radiotest::kProfileTag.size());
    EXPECT_EQ(radios::encodeNdefMessage(message), radiotest::kProfileTag);
}

struct RoundTrip {
    const char* name;
    NdefMessage message;
    // Worked out by hand in bytes, so that the encoder's output and length() are both held to the
    // same independent figure.
    size_t length;
};

// GoogleTest finds this by argument-dependent lookup to name a failing parameter, so it must stay
// in the namespace of its type.
void PrintTo(const RoundTrip& c, std::ostream* os) {
    *os << c.name;
}

class NdefRoundTripTest : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(NdefRoundTripTest, WritesAndReadsBackTheSameRecords) {
    const RoundTrip& c = GetParam();
    const std::string bytes = radios::encodeNdefMessage(c.message);
    EXPECT_EQ(bytes.size(), c.length);
    EXPECT_EQ(c.message.length(), c.length);
    const NdefMessage back = parsed(bytes);
    // An empty message cannot come back equal to itself: it is written as one empty record, and
    // that record is what the parser returns.
    if (c.message.records.empty()) {
        ASSERT_EQ(back.records.size(), 1u);
        EXPECT_EQ(back.records[0], NdefRecord{});
    } else {
        EXPECT_EQ(back, c.message);
    }
}

// A short record costs 3 bytes for flags, type length and payload length. An identifier adds 1 for
// its length, and a payload over 255 bytes takes 4 length bytes instead of 1. So "text" is 3 + 1
// for its type, then a status byte, "en" and "hi", 9 in all.
INSTANTIATE_TEST_SUITE_P(
    Messages, NdefRoundTripTest,
    ::testing::Values(
        RoundTrip{"empty message: one empty record", {}, 3},
        RoundTrip{"text", {{NdefRecord::wellKnownText("hi", "en")}}, 4 + 5},
        RoundTrip{"uri with identifier",
                  {{NdefRecord{TypeNameFormat::WellKnown, "U", "id7", "\x03x.org"}}},
                  4 + 1 + 3 + 6},
        RoundTrip{"long payload takes four length bytes",
                  {{NdefRecord{TypeNameFormat::Media, "text/plain", "", std::string(300, 'a')}}},
                  6 + 10 + 300},
        RoundTrip{"three records",
                  {{NdefRecord::wellKnownURI("tel:123"),
                    NdefRecord{TypeNameFormat::Unknown, "", "", std::string("\0\1", 2)},
                    NdefRecord{TypeNameFormat::External, "kv.example:t", "", "x"}}},
                  (3 + 1 + 4) + (3 + 2) + (3 + 12 + 1)}));

TEST(NdefTest, UriAbbreviationsAndTextEncodings) {
    for (auto [uri, code] :
         {std::pair{"https://www.kv.example", 2}, std::pair{"http://kv", 3},
          std::pair{"mailto:a@b", 6}, std::pair{"urn:nfc:x", 35}, std::pair{"gopher://x", 0}}) {
        const NdefRecord r = NdefRecord::wellKnownURI(uri);
        EXPECT_EQ(static_cast<int>(static_cast<uint8_t>(r.payload[0])), code) << uri;
        EXPECT_EQ(r.wellKnownTypeURIPayload(), uri);
    }
    // UTF-16 text with a byte-order mark, big-endian without one, and a language of 2 bytes.
    NdefRecord le{TypeNameFormat::WellKnown, "T", "",
                  std::string("\x82"
                              "en"
                              "\xFF\xFE"
                              "O\0K\0",
                              9)};
    // Status byte 0x82 is the UTF-16 bit plus a language length of 2. The size 9 is passed because
    // the text contains zero bytes, where a plain literal would be cut.
    EXPECT_EQ(le.wellKnownTypeTextPayload(), "OK");
    NdefRecord be{TypeNameFormat::WellKnown, "T", "",
                  std::string("\x80"
                              "\0\xE9",
                              3)};
    EXPECT_EQ(be.wellKnownTypeTextPayload(), "\xC3\xA9");
    // Bytes that are no UTF-8 are shown replaced, and a language longer than the payload gives
    // nothing.
    NdefRecord bad{TypeNameFormat::WellKnown, "T", "", std::string("\x00\xFF", 2)};
    EXPECT_EQ(bad.wellKnownTypeTextPayload(), "\xEF\xBF\xBD");
    NdefRecord shortLanguage{TypeNameFormat::WellKnown, "T", "",
                             "\x05"
                             "en"};
    EXPECT_EQ(shortLanguage.wellKnownTypeTextPayload(), "");
}

TEST(NdefTest, ChunkedRecordIsPutBackTogether) {
    // "T" record in two chunks: CF on the first, the second of format Unchanged ends the message.
    const std::string bytes = bytesFromHex("B1 01 03 54 02 65 6E 56 00 02 48 69");
    // The payloads 02 65 6E and 48 69 join to a status byte, "en" and "Hi". The type comes from
    // the first chunk, as the second has type length 0.
    const NdefMessage message = parsed(bytes);
    ASSERT_EQ(message.records.size(), 1u);
    EXPECT_EQ(message.records[0].wellKnownTypeTextPayload(), "Hi");
}

struct Damaged {
    const char* name;
    std::string bytes;
    const char* reason;
};

void PrintTo(const Damaged& c, std::ostream* os) {
    *os << c.name;
}

class NdefDamagedTest : public ::testing::TestWithParam<Damaged> {};

TEST_P(NdefDamagedTest, IsRefusedWithItsReason) {
    const Damaged& c = GetParam();
    auto result = radios::parseNdefMessage(c.bytes);
    ASSERT_TRUE(std::holds_alternative<radios::NdefError>(result));
    const auto& error = std::get<radios::NdefError>(result);
    EXPECT_NE(error.reason.find(c.reason), std::string::npos) << error.reason;
    // Equality is allowed because input that stops too early may be refused right at its end; for
    // empty input 0 is the one offset that fits.
    EXPECT_LE(error.offset, c.bytes.size());
}

// The rows vary the flag byte D1: begin 80, end 40, short 10 and format 1. Thus 51 lacks the begin
// bit, 91 lacks the end bit, and F1 adds the chunk bit 20 to a record that also ends the message.
// FF FF FF FF is a length that would wrap if added to an offset in 32 bits.
INSTANTIATE_TEST_SUITE_P(
    Bytes, NdefDamagedTest,
    ::testing::Values(
        Damaged{"nothing", "", "header runs past"},
        Damaged{"two bytes", bytesFromHex("D1 01"), "header runs past"},
        Damaged{"no message begin", bytesFromHex("51 01 01 54 00"), "first record"},
        Damaged{"second begin", bytesFromHex("91 01 01 54 00 D1 01 01 54 00"), "second record"},
        Damaged{"reserved format", bytesFromHex("D7 00 00"), "reserved"},
        Damaged{"payload past end", bytesFromHex("D1 01 09 54 02 65 6E"), "past the end"},
        Damaged{"huge long payload", bytesFromHex("C1 01 FF FF FF FF 54"), "past the end"},
        Damaged{"long length cut", bytesFromHex("C1 01 00 00"), "payload length"},
        Damaged{"identifier length cut", bytesFromHex("D9 00 00"), "identifier length"},
        Damaged{"empty with content", bytesFromHex("D0 00 01 41"), "empty record"},
        Damaged{"unknown with type", bytesFromHex("D5 01 00 54"), "has a type"},
        Damaged{"unchanged alone", bytesFromHex("D6 00 00"), "unchanged record"},
        Damaged{"chunk ends message", bytesFromHex("F1 01 00 54"), "chunk"},
        Damaged{"later chunk with a type", bytesFromHex("B1 01 00 54 51 01 00 54"), "later chunk"},
        Damaged{"no last record", bytesFromHex("91 01 00 54"), "no last record"},
        Damaged{"bytes after the end", bytesFromHex("D1 01 00 54 00"), "follow the last"}));

}  // namespace
