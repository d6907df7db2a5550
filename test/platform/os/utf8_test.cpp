#include "os/Utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A letter of one to four bytes reads whole; a byte that starts no well-formed sequence (a
// continuation byte, a lead cut short, an overlong form) is a stray byte of its own.
TEST(Utf8Letters, EachLetterReadsWholeAndAStrayByteAlone) {
    struct Case {
        std::string text;
        size_t at;
        char32_t codePoint;
        size_t length;
        bool valid;
    };
    const Case cases[] = {
        {"a", 0, U'a', 1, true},
        {"\xc3\xa9t\xc3\xa9", 3, U'\u00e9', 2, true},  // the second "é" of "été"
        {"\xe4\xbd\x8d", 0, U'\u4f4d', 3, true},
        {"\xf0\x9f\x98\x80", 0, U'\U0001F600', 4, true},
        {"\xa9", 0, 0xa9, 1, false},      // a continuation byte
        {"\xe4\xbd", 0, 0xe4, 1, false},  // a lead cut short
        {"\xc0\xaf", 0, 0xc0, 1, false},  // an overlong "/"
    };
    for (const Case& c : cases) {
        const os::Utf8Letter letter = os::utf8LetterAt(c.text, c.at);
        EXPECT_EQ(letter.codePoint, c.codePoint) << c.text;
        EXPECT_EQ(letter.length, c.length) << c.text;
        EXPECT_EQ(letter.valid, c.valid) << c.text;
    }
}

}  // namespace
