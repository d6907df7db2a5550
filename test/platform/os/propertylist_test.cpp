/*
 * Checks that values written by PropertyList::serialize come back equal from PropertyList::parse,
 * in binary and in XML, and that both calls give an empty result for what they cannot handle. The
 * round-trip tests feed the bytes of serialize straight to parse. Input that serialize would not
 * produce comes from patched output, from libplist called directly, or from kvtest::bplist, which
 * builds binary files object by object. Writer and reader are held to one nesting limit, so a
 * value that was saved can be loaded again.
 */
#include "os/PropertyList.h"

#include <gtest/gtest.h>
#include <plist/plist.h>

#include <cstdint>
#include <limits>
#include <string>

#include "BinaryPlist.h"
#include "TestEnvironment.h"
#include "os/Clock.h"

namespace {

using os::PropertyList;
using os::Value;

class PropertyListTest : public kvtest::EnvironmentTest {};

TEST_F(PropertyListTest, ValuesRoundTripInBothFormats) {
    struct Case {
        const char* name;
        Value value;
    };
    // The integers include both ends of int64_t, so a detour through double or a narrower type
    // would show up as a changed value. Empty strings, data and dictionaries must come back empty,
    // not missing.
    const Case cases[] = {
        {"bools", Value{{"yes", true}, {"no", false}}},
        {"integers", Value{{"zero", 0},
                           {"negative", -1},
                           {"min", std::numeric_limits<int64_t>::min()},
                           {"max", std::numeric_limits<int64_t>::max()}}},
        {"doubles", Value{{"pi", 3.25}, {"negative", -0.5}, {"tiny", 1e-300}}},
        {"strings", Value{{"empty", ""}, {"utf8", "中文 ünïcode"}, {"markup", "<a>&amp;</a>"}}},
        {"data",
         Value{{"empty", PropertyList::data({})}, {"bytes", PropertyList::data({0, 1, 0xff, 0})}}},
        {"nested", Value{{"list", Value::array({1, "two", Value::array({3.5})})},
                         {"dict", Value{{"k", Value::object()}}}}},
    };
    for (const auto format : {PropertyList::Format::Binary, PropertyList::Format::XML}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) +
                         (format == PropertyList::Format::Binary ? " binary" : " xml"));
            auto bytes = PropertyList::serialize(c.value, format);
            ASSERT_TRUE(bytes);
            auto back = PropertyList::parse(*bytes);
            ASSERT_TRUE(back);
            EXPECT_EQ(*back, c.value);
        }
    }
}

TEST_F(PropertyListTest, DatesRoundTrip) {
    // Binary keeps fractions of a second; XML dates are whole seconds.
    const double dates[] = {
        os::kDefaultVirtualStart, 1772442000.25, 978307200.0, 0.0, -86400.5, 2000000000.0};
    for (double date : dates) {
        SCOPED_TRACE(date);
        auto binary = PropertyList::parse(*PropertyList::serialize(PropertyList::date(date)));
        ASSERT_TRUE(binary && PropertyList::isDate(*binary));
        // The tolerance is tight enough to notice a dropped fraction: 1772442000.25 cut to whole
        // seconds would be off by 0.25.
        EXPECT_NEAR(*PropertyList::dateOf(*binary), date, 1e-5);
        auto xml = PropertyList::parse(
            *PropertyList::serialize(PropertyList::date(date), PropertyList::Format::XML));
        ASSERT_TRUE(xml && PropertyList::isDate(*xml));
        // One second of slack covers the lost fraction whichever way it is rounded: -86400.5 may
        // come back as -86400 or -86401, each 0.5 away.
        EXPECT_NEAR(*PropertyList::dateOf(*xml), date, 1.0);
    }
}

TEST_F(PropertyListTest, DataAndDateAreTellApart) {
    const Value data = PropertyList::data({1, 2, 3});
    const Value date = PropertyList::date(5);
    EXPECT_TRUE(PropertyList::isData(data));
    EXPECT_FALSE(PropertyList::isDate(data));
    EXPECT_TRUE(PropertyList::isDate(date));
    EXPECT_FALSE(PropertyList::isData(date));
    EXPECT_EQ(PropertyList::dataOf(data), (std::vector<uint8_t>{1, 2, 3}));
    // Asking for the wrong kind gives an empty result. A plain number is not taken for a date
    // either, although date(5) above was made from the same 5.
    EXPECT_FALSE(PropertyList::dataOf(date));
    EXPECT_FALSE(PropertyList::dateOf(Value(5.0)));
}

TEST_F(PropertyListTest, UnstorableValuesAndBadBytesFailClearly) {
    EXPECT_FALSE(PropertyList::serialize(Value()));
    // One null deep inside fails the whole list; the writer does not drop the element and save the
    // rest.
    EXPECT_FALSE(PropertyList::serialize(Value{{"a", Value::array({1, nullptr})}}));
    // libplist counts dates in 32-bit seconds from 2001.
    EXPECT_FALSE(PropertyList::serialize(PropertyList::date(5e9)));

    // The explicit length 12 keeps the four NULs after the eight-character header. Built from the
    // literal alone, the string would end at the first NUL and repeat the case before it.
    const std::string bad[] = {"", "garbage", "bplist00", std::string("bplist00\0\0\0\0", 12),
                               "<?xml version=\"1.0\"?><plist><dict><key>a</key>"};
    for (const auto& bytes : bad) {
        SCOPED_TRACE(bytes);
        EXPECT_FALSE(PropertyList::parse(bytes));
    }
}

// A file may hold text that is not UTF-8 (libplist reads an ASCII string node's bytes as they are).
// Read, it becomes U+FFFD; such text cannot be written, since libplist's binary writer would make
// a file it cannot read back (user defaults holding it were lost at the next launch).
TEST_F(PropertyListTest, TextThatIsNotUtf8) {
    auto bytes = PropertyList::serialize(Value{{"kx", "ab"}, {"n", 1}});
    ASSERT_TRUE(bytes);
    // Overwrites the second byte of the value and of the key in place. Lengths and offsets in the
    // file stay right, so only the text is wrong: 0xB0 is a UTF-8 continuation byte with no lead
    // byte before it.
    for (const char* from : {"ab", "kx"}) {
        const size_t at = bytes->find(from);
        ASSERT_NE(at, std::string::npos) << from;
        (*bytes)[at + 1] = '\xB0';
    }
    const auto read = PropertyList::parse(*bytes);
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, (Value{{"k\uFFFD", "a\uFFFD"}, {"n", 1}}));
    // U+FFFD is itself valid text, so a list repaired on reading can be saved and read again
    // without further change.
    for (const auto format : {PropertyList::Format::Binary, PropertyList::Format::XML}) {
        const auto saved = PropertyList::serialize(*read, format);
        ASSERT_TRUE(saved);
        EXPECT_EQ(PropertyList::parse(*saved), read);
    }

    // In order: a stray continuation byte, an overlong NUL, the surrogate U+D800, U+110000 just
    // past the last code point, and a three-byte sequence cut after two bytes.
    const std::string broken[] = {"a\xB0", "\xC0\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80",
                                  "\xE2\x82"};
    for (const auto& text : broken) {
        SCOPED_TRACE(text);
        // Text is checked as a value, as a key and inside nested containers, and for XML as well
        // as binary.
        EXPECT_FALSE(PropertyList::serialize(Value{{"k", text}}));
        EXPECT_FALSE(PropertyList::serialize(Value{{text, 1}}));
        EXPECT_FALSE(PropertyList::serialize(Value::array({Value{{"deep", text}}}),
                                             PropertyList::Format::XML));
    }
}

// `levels` arrays, one inside the other, around a number: the number sits at depth `levels`.
Value nestedValue(int levels) {
    Value value = 1;
    // Each pass wraps the result of the last, so levels = 2 gives [[1]] and levels = 0 the bare
    // number.
    for (int i = 0; i < levels; ++i) value = Value::array({std::move(value)});
    return value;
}

TEST_F(PropertyListTest, WriterAndReaderShareOneNestingLimit) {
    constexpr int kLimit = PropertyList::kMaxDepth;
    for (auto format : {PropertyList::Format::Binary, PropertyList::Format::XML}) {
        SCOPED_TRACE(format == PropertyList::Format::Binary ? "binary" : "XML");
        const auto deepest = PropertyList::serialize(nestedValue(kLimit), format);
        ASSERT_TRUE(deepest);
        EXPECT_EQ(PropertyList::parse(*deepest), nestedValue(kLimit));
        // What the reader would refuse is never written.
        EXPECT_FALSE(PropertyList::serialize(nestedValue(kLimit + 1), format));
        // A dictionary counts as a level too: around kLimit arrays it puts the number at depth
        // kLimit + 1.
        EXPECT_FALSE(PropertyList::serialize(Value{{"key", nestedValue(kLimit)}}, format));
        EXPECT_FALSE(PropertyList::serialize(nestedValue(600), format));
    }

    // A deeper file from another writer is refused by the reader.
    plist_t root = plist_new_uint(1);
    for (int i = 0; i < 600; ++i) {
        plist_t array = plist_new_array();
        // The array takes ownership of the item, so the single plist_free(root) below releases the
        // whole chain.
        plist_array_append_item(array, root);
        root = array;
    }
    char* raw = nullptr;
    uint32_t length = 0;
    plist_to_bin(root, &raw, &length);
    // The length is passed because binary lists contain NUL bytes. The copy is made before raw is
    // freed and reused for the XML.
    const std::string binary(raw, length);
    plist_to_bin_free(raw);
    plist_to_xml(root, &raw, &length);
    const std::string xml(raw, length);
    plist_to_xml_free(raw);
    plist_free(root);
    EXPECT_FALSE(PropertyList::parse(binary));
    EXPECT_FALSE(PropertyList::parse(xml));
}

// Files no writer makes: each would abort, hang or exhaust memory inside libplist, or be misread.
TEST_F(PropertyListTest, UnsoundBinaryListsAreRefusedBeforeLibplistSeesThem) {
    namespace bp = kvtest::bplist;
    std::vector<std::string> doubling;  // object i holds object i + 1 twice: 2^40 copies at the end
    // An object's position in the vector is its number in the file, so i + 1 refers to the next
    // one pushed; the integer is object 40.
    for (uint64_t i = 0; i < 40; ++i) doubling.push_back(bp::array({i + 1, i + 1}));
    doubling.push_back(bp::integer(1));
    std::vector<std::string> deep;  // 600 arrays, one inside the other
    // Object numbers run up to 600 here, more than one byte can hold, hence the 2 passed here and
    // to bp::file for this list.
    for (uint64_t i = 0; i < 600; ++i) deep.push_back(bp::array({i + 1}, 2));
    deep.push_back(bp::integer(1));

    std::string farOffset = bp::file({bp::integer(1)});
    // A binary list ends with its offset table and a 32-byte trailer, so the four bytes at size -
    // 36 are the end of the table. They now point to byte 1000, far past this small file.
    farOffset.replace(farOffset.size() - 36, 4, bp::bigEndian(1000, 4));
    std::string hugeCount = bp::file({bp::integer(1)});
    // The trailer's object count is the eight bytes that start 24 from the end. It now claims 2^40
    // objects where the file has one.
    hugeCount.replace(hugeCount.size() - 24, 8, bp::bigEndian(uint64_t{1} << 40, 8));

    // References count from 0 in the order given to bp::file: dictionary({1}, {2}) takes object 1
    // as its key and object 2 as its value. So array({0}) placed first holds itself, and
    // array({5}) in a file of one object points at nothing.
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"UTF-16 key holding a NUL", bp::oneEntryDictionary(std::u16string_view(u"a\0b", 3))},
        {"ASCII key holding a NUL",
         bp::file(
             {bp::dictionary({1}, {2}), bp::ascii(std::string_view("a\0b", 3)), bp::integer(1)})},
        {"key that is not text",
         bp::file({bp::dictionary({1}, {2}), bp::integer(7), bp::integer(1)})},
        {"array holding itself", bp::file({bp::array({0})})},
        {"dictionary holding itself through an array",
         bp::file({bp::dictionary({1}, {2}), bp::ascii("k"), bp::array({0})})},
        {"reference past the last object", bp::file({bp::array({5})})},
        {"offset past the objects", farOffset},
        {"more objects than bytes", hugeCount},
        {"text running past the objects", bp::file({bp::marker(0x5, 200) + "ab"})},
        {"one object shared 2^40 times", bp::file(doubling)},
        {"nested deeper than the limit", bp::file(deep, 2)},
        {"null, which no writer here makes", bp::file({std::string(1, '\0')})},
        {"identifier", bp::file({std::string("\x80\x01", 2)})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(PropertyList::parse(c.bytes));
    }

    // Sound lists built the same way still read, shared objects included.
    EXPECT_EQ(PropertyList::parse(bp::oneEntryDictionary(u"ab")), (Value{{"ab", 1}}));
    // Both elements of the array refer to object 3, so 9 appears twice. Sharing alone is no ground
    // for refusal; cycles and runaway expansion are.
    EXPECT_EQ(PropertyList::parse(bp::file(
                  {bp::dictionary({1}, {2}), bp::ascii("k"), bp::array({3, 3}), bp::integer(9)})),
              (Value{{"k", Value::array({9, 9})}}));
}

}  // namespace
