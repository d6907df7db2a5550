#include "os/TextBreaks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Words part at spaces and punctuation, and by the dictionary in a script written without spaces;
// text that is not UTF-8 is not split at all.
TEST(TextBreaks, WordsPartAlsoWhereNoSpaceIsWritten) {
    EXPECT_EQ(os::wordBoundaries("tap again"), (std::vector<size_t>{3, 4}));
    // "充電器から" (charger, from): the particle is a word of its own.
    const std::string japanese = "\xe5\x85\x85\xe9\x9b\xbb\xe5\x99\xa8\xe3\x81\x8b\xe3\x82\x89";
    const auto bounds = os::wordBoundaries(japanese);
    EXPECT_NE(std::find(bounds.begin(), bounds.end(), 9u), bounds.end());
    EXPECT_TRUE(os::wordBoundaries("tap\xff again").empty());
    EXPECT_TRUE(os::wordBoundaries("").empty());

    EXPECT_TRUE(os::isWordLetter(U'a'));
    EXPECT_TRUE(os::isWordLetter(U'\u4f4d'));   // an ideograph
    EXPECT_TRUE(os::isWordLetter(U'\u0301'));   // a combining accent
    EXPECT_FALSE(os::isWordLetter(U'\uff08'));  // a full-width bracket
    EXPECT_FALSE(os::isWordLetter(U'\u3001'));  // an ideographic comma
    EXPECT_FALSE(os::isWordLetter(U'\u00ab'));  // a guillemet
}

}  // namespace
