/*
 * Checks how loosely typed values are read, how JSON text is parsed and diagnosed, and how format
 * strings are filled in. Nearly every test is a table of inputs and expected results walked by one
 * loop. The JSON tests hold several functions against each other: text that parseJSON discards
 * must get a position and reason from findJSONError, and text it accepts must get none. Nesting
 * depth is the shared limit, and nestedText builds input that lies exactly on it or just past it.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "os/Format.h"
#include "os/JsonKeys.h"
#include "os/Value.h"

namespace {

// One value with the result expected from each of the four readers, which need not agree: "YES" is
// true and yet 0.
struct ReaderCase {
    os::Value value;
    int64_t asInt;
    double asDouble;
    bool asBool;
    std::string asString;
};

TEST(ValueReaders, FollowLenientConversionRules) {
    // Numbers in text are read from the front: "  -7.9x" skips the spaces, stops at the x and
    // gives -7.9, or -7 as an integer, cut toward zero. "0x1F" stops after its 0, as hexadecimal
    // is not understood. Twenty nines do not fit 64 bits, so the integer stays at INT64_MAX while
    // the double gives 1e20. Containers are zero and false, but their string is their JSON text.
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
    // A string has no members, and asking it for one gives null instead of an exception.
    EXPECT_TRUE(os::valueForKey(os::Value("text"), "A").is_null());
    EXPECT_TRUE(os::parseJSON("{bad").is_discarded());
    // The readers chain without checks in between: parsed text, then a member, then the string "5"
    // read as 5.
    EXPECT_EQ(os::intValue(os::valueForKey(os::parseJSON("{\"A\":\"5\"}"), "A")), 5);
}

// Arrays `depth` deep around `inner`, or objects with one member "a" each.
std::string nestedText(size_t depth, bool objects = false, const std::string& inner = "1") {
    // For example, nestedText(2, true) is {"a":{"a":1}}. An empty inner text gives valid JSON for
    // arrays, the innermost being [], but not for objects.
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
            // The plain parser gives the same value, so the depth check changes nothing in text it
            // lets through.
            EXPECT_EQ(value.dump(), os::Value::parse(c.text).dump());
        }
    }
    // The limit can be passed in: this text is 2 deep, so 1 refuses it and 2 accepts it.
    EXPECT_TRUE(os::parseJSON("[[1]]", 1).is_discarded());
    EXPECT_EQ(os::parseJSON("[[1]]", 2), os::Value::array({os::Value::array({1})}));
    // The object, its array and the object inside make 3. The brackets in the string do not count,
    // and the empty object under "c" reaches only 2.
    EXPECT_EQ(os::jsonNestingDepth(R"({"a":[1,{"b":"]]]"}],"c":{}})"), 3u);
}

TEST(ParseJSON, ErrorsNameTheLineColumnAndByteWhereTheTextGoesWrong) {
    struct Case {
        const char* name;
        std::string text;
        size_t offset, line, column;
        const char* reason;  // part of the reason
    };
    const Case cases[] = {
        {"unquoted key", "{not json", 2, 1, 3, "object key"},
        {"on a later line", "{\n  \"a\": 1,\n  \"b\": tru\n}", 22, 3, 11, "invalid literal"},
        {"trailing comma", "{\"a\": [1, 2,]}", 12, 1, 13, "unexpected ']'"},
        {"cut off", "{\"a\": [1, 2", 11, 1, 12, "end of input"},
        {"empty file", "", 0, 1, 1, "end of input"},
        {"text after the value", "{} {}", 3, 1, 4, "end of input"},
        {"control character in a string", "[\"a\tb\"]", 3, 1, 4, "control character"},
        {"one level too deep", nestedText(os::kMaxJSONDepth + 1), os::kMaxJSONDepth, 1,
         os::kMaxJSONDepth + 1, "nested deeper than 128"},
        {"deep after a line break", "{\"a\":\n" + nestedText(8000, false, ""), 5 + 1 + 127, 2, 128,
         "nested deeper"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto error = os::findJSONError(c.text);
        ASSERT_TRUE(error.has_value());
        EXPECT_TRUE(os::parseJSON(c.text).is_discarded());
        EXPECT_EQ(error->offset, c.offset);
        EXPECT_EQ(error->line, c.line);
        EXPECT_EQ(error->column, c.column);
        EXPECT_NE(error->reason.find(c.reason), std::string::npos) << error->reason;
        const std::string where = "line " + std::to_string(c.line) + ", column " +
                                  std::to_string(c.column) + " (byte " + std::to_string(c.offset) +
                                  "): ";
        EXPECT_EQ(error->describe().rfind(where, 0), 0u) << error->describe();
    }
    // The opposite check: valid text, including text with spaces around it and text exactly at the
    // limit, yields no error.
    for (const std::string& text : {std::string(R"({"a": [1, {"b": "]]]"}], "c": null})"),
                                    std::string("  42 "), nestedText(os::kMaxJSONDepth)}) {
        EXPECT_FALSE(os::findJSONError(text).has_value()) << text.substr(0, 40);
        EXPECT_FALSE(os::parseJSON(text).is_discarded());
    }
    EXPECT_TRUE(os::findJSONError("[[1]]", 1).has_value());
}

TEST(ParseJSON, ANameGivenTwiceInOneObjectIsFoundByItsPath) {
    struct Case {
        const char* text;
        std::optional<std::string> duplicate;
    };
    const Case cases[] = {
        {R"({"a": 1, "a": 2})", "a"},
        {R"({"screen": {"scale": 3, "bounds": [1, 2], "scale": 2}})", "screen.scale"},
        {R"({"peers": [{"n": 1}, [], {"n": 2, "n": 3}]})", "peers[2].n"},
        {R"([[{"x": {"y": 1, "y": 1}}]])", "[0][0].x.y"},
        // The same name in different objects, or escaped differently but read alike.
        {R"({"a": {"b": 1}, "c": {"b": 2}, "b": [{"b": 1}, {"b": 2}]})", std::nullopt},
        {R"({"\u0061": 1, "a": 2})", "a"},
        {"42", std::nullopt},
        {R"({"a": 1, )", std::nullopt},  // not JSON: findJSONError says why
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(os::findDuplicateKey(c.text), c.duplicate);
    }
    // Text too deep to parse gives no duplicate, just as malformed text does.
    EXPECT_FALSE(os::findDuplicateKey(nestedText(os::kMaxJSONDepth + 1)).has_value());
}

TEST(Format, PrintfSemanticsWithObjectConversion) {
    struct Case {
        std::string expected;
        std::string actual;
    };
    // %@ takes any value and obeys width and the minus sign. Width counts letters, not bytes: "é"
    // has two bytes but gets two spaces to fill 3. An argument that is missing prints nothing,
    // while a null one prints "(null)". Numeric conversions accept text, so "1.5" works with %.1f,
    // and 2$ picks the second argument.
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
