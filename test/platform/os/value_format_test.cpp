#include <gtest/gtest.h>

#include "os/Format.h"
#include "os/Value.h"

namespace {

struct ReaderCase {
    os::Value value;
    int64_t asInt;
    double asDouble;
    bool asBool;
    std::string asString;
};

TEST(ValueReaders, FollowLenientConversionRules) {
    const ReaderCase cases[] = {
        {"12abc", 12, 12, true, "12abc"},
        {"abc", 0, 0, false, "abc"},
        {"  -7.9x", -7, -7.9, true, "  -7.9x"},
        {"", 0, 0, false, ""},
        {"YES", 0, 0, true, "YES"},
        {"0", 0, 0, false, "0"},
        {"0x1F", 0, 0, false, "0x1F"},
        {"99999999999999999999", INT64_MAX, 1e20, true, "99999999999999999999"},
        {nullptr, 0, 0, false, ""},
        {42, 42, 42, true, "42"},
        {-3.75, -3, -3.75, true, "-3.75"},
        {2.0, 2, 2, true, "2"},
        {true, 1, 1, true, "1"},
        {os::Value::array({1, 2}), 0, 0, false, "[1,2]"},
        {os::Value::object(), 0, 0, false, "{}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.dump());
        EXPECT_EQ(os::intValue(c.value), c.asInt);
        EXPECT_DOUBLE_EQ(os::doubleValue(c.value), c.asDouble);
        EXPECT_EQ(os::boolValue(c.value), c.asBool);
        EXPECT_EQ(os::stringValue(c.value), c.asString);
    }
}

TEST(ValueReaders, KeyAccessIsSafeOnAnyValue) {
    os::Value dict = {{"A", 1}};
    EXPECT_EQ(os::intValue(os::valueForKey(dict, "A")), 1);
    EXPECT_TRUE(os::valueForKey(dict, "B").is_null());
    EXPECT_TRUE(os::valueForKey(os::Value("text"), "A").is_null());
    EXPECT_TRUE(os::parseJSON("{bad").is_discarded());
    EXPECT_EQ(os::intValue(os::valueForKey(os::parseJSON("{\"A\":\"5\"}"), "A")), 5);
}

// Arrays `depth` deep around `inner`, or objects with one member "a" each.
std::string nestedText(size_t depth, bool objects = false, const std::string& inner = "1") {
    std::string text;
    for (size_t i = 0; i < depth; ++i) text += objects ? "{\"a\":" : "[";
    text += inner;
    for (size_t i = 0; i < depth; ++i) text += objects ? "}" : "]";
    return text;
}

TEST(ParseJSON, TextNestedDeeperThanTheLimitIsRefusedAsMalformed) {
    const size_t limit = os::kMaxJSONDepth;
    struct Case {
        const char* name;
        std::string text;
        bool parses;
    };
    const Case cases[] = {
        {"arrays at the limit", nestedText(limit), true},
        {"arrays one past the limit", nestedText(limit + 1), false},
        {"objects at the limit", nestedText(limit, true), true},
        {"objects one past the limit", nestedText(limit + 1, true), false},
        // The reply that overflowed the stack: 16 KB, 8,000 deep.
        {"8,000 deep", nestedText(8000, false, ""), false},
        {"8,000 deep inside an object", R"({"DEVICE_SPEC":{"a":)" + nestedText(8000) + "}}", false},
        {"unclosed and deep", std::string(100000, '['), false},
        // Brackets inside strings are text, also after escaped quotes.
        {"brackets in a string", R"({"a":")" + std::string(1000, '[') + R"("})", true},
        {"brackets after an escaped quote", R"(["\")" + std::string(1000, '{') + R"(\\", "]"])",
         true},
        {"siblings do not add up", "[" + nestedText(limit - 1) + "," + nestedText(limit - 1) + "]",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const os::Value value = os::parseJSON(c.text);
        EXPECT_EQ(!value.is_discarded(), c.parses);
        if (c.parses) {
            EXPECT_EQ(value.dump(), os::Value::parse(c.text).dump());
        }
    }
    EXPECT_TRUE(os::parseJSON("[[1]]", 1).is_discarded());
    EXPECT_EQ(os::parseJSON("[[1]]", 2), os::Value::array({os::Value::array({1})}));
    EXPECT_EQ(os::jsonNestingDepth(R"({"a":[1,{"b":"]]]"}],"c":{}})"), 3u);
}

TEST(Format, PrintfSemanticsWithObjectConversion) {
    struct Case {
        std::string expected;
        std::string actual;
    };
    const Case cases[] = {
        {"LOCALIZE_CAM_TITLE", os::format("%@_TITLE", "LOCALIZE_CAM")},
        {"LOCALIZE_X_ITEM03", os::format("%@_ITEM%02d", "LOCALIZE_X", 3)},
        {"[        ab]", os::format("[%10@]", "ab")},
        {"[ab        ]", os::format("[%-10@]", "ab")},
        {"[  é]", os::format("[%3@]", "é")},
        {"12 1.50 ff", os::format("%d %.2f %x", 12, 1.5, 255)},
        {"42 and 7", os::format("%@ and %@", os::Value(42), 7)},
        {"100%", os::format("%d%%", 100)},
        {"b a", os::format("%2$@ %1$@", "a", "b")},
        {"missing: ", os::format("missing: %@")},
        {"3 MB", os::format("%lld MB", 3LL)},
        {"1.5 GB", os::format("%.1f GB", os::Value("1.5"))},
        {"tail %", os::format("tail %")},
        {"(null)", os::format("%@", os::Value())},
    };
    for (const auto& c : cases) EXPECT_EQ(c.actual, c.expected);
}

}  // namespace
