#include "os/PropertyList.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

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
        EXPECT_NEAR(*PropertyList::dateOf(*binary), date, 1e-5);
        auto xml = PropertyList::parse(
            *PropertyList::serialize(PropertyList::date(date), PropertyList::Format::XML));
        ASSERT_TRUE(xml && PropertyList::isDate(*xml));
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
    EXPECT_FALSE(PropertyList::dataOf(date));
    EXPECT_FALSE(PropertyList::dateOf(Value(5.0)));
}

TEST_F(PropertyListTest, UnstorableValuesAndBadBytesFailClearly) {
    EXPECT_FALSE(PropertyList::serialize(Value()));
    EXPECT_FALSE(PropertyList::serialize(Value{{"a", Value::array({1, nullptr})}}));
    // libplist counts dates in 32-bit seconds from 2001.
    EXPECT_FALSE(PropertyList::serialize(PropertyList::date(5e9)));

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
    for (const char* from : {"ab", "kx"}) {
        const size_t at = bytes->find(from);
        ASSERT_NE(at, std::string::npos) << from;
        (*bytes)[at + 1] = '\xB0';
    }
    const auto read = PropertyList::parse(*bytes);
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, (Value{{"k\uFFFD", "a\uFFFD"}, {"n", 1}}));
    for (const auto format : {PropertyList::Format::Binary, PropertyList::Format::XML}) {
        const auto saved = PropertyList::serialize(*read, format);
        ASSERT_TRUE(saved);
        EXPECT_EQ(PropertyList::parse(*saved), read);
    }

    const std::string broken[] = {"a\xB0", "\xC0\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80",
                                  "\xE2\x82"};
    for (const auto& text : broken) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(PropertyList::serialize(Value{{"k", text}}));
        EXPECT_FALSE(PropertyList::serialize(Value{{text, 1}}));
        EXPECT_FALSE(PropertyList::serialize(Value::array({Value{{"deep", text}}}),
                                             PropertyList::Format::XML));
    }
}

// A binary file can give a key a NUL character, on which libplist aborts the process: refused.
TEST_F(PropertyListTest, AKeyHoldingNulIsRefused) {
    struct Case {
        const char* name;
        std::string key;
        std::string nulFor;  // the key's bytes in the file, then what they become
        std::string nul;
    };
    const Case cases[] = {
        {"ascii key", "kx", "kx", std::string("k\0", 2)},
        {"utf-16 key", "k\u00e9", std::string("\0k", 2), std::string("\0\0", 2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto bytes = PropertyList::serialize(Value{{c.key, 1}, {"value", "x"}});
        ASSERT_TRUE(bytes);
        ASSERT_TRUE(PropertyList::parse(*bytes));
        const size_t at = bytes->find(c.nulFor);
        ASSERT_NE(at, std::string::npos);
        bytes->replace(at, c.nul.size(), c.nul);
        EXPECT_FALSE(PropertyList::parse(*bytes));
    }
    // A NUL inside a value is no danger: the file reads.
    auto bytes = PropertyList::serialize(Value{{"k", "ab"}});
    ASSERT_TRUE(bytes);
    (*bytes)[bytes->find("ab") + 1] = '\0';
    const auto read = PropertyList::parse(*bytes);
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->at("k").is_string());
}

}  // namespace
