// Names compared as a person reads them: case set aside in every script, and distance counted in
// letters, not in the bytes a letter takes.
#include "os/TextCase.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(TextCaseTest, CaseIsSetAsideInEveryScript) {
    struct Case {
        std::string a, b;
        bool same;
    };
    const Case cases[] = {
        {"Prüfen", "PRÜFEN", true},  {"État", "état", true},   {"ПРОВЕРКА", "проверка", true},
        {"Straße", "STRASSE", true}, {"査定", "査定", true},   {"Trade-In", "trade-in", true},
        {"Prüfen", "Prufen", false}, {"Akku", "Akkus", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.a + " / " + c.b);
        EXPECT_EQ(os::foldCase(c.a) == os::foldCase(c.b), c.same);
    }
}

TEST(TextCaseTest, DistanceAndLengthAreInLetters) {
    EXPECT_EQ(os::letterDistance("Prufen", "Prüfen"), 1u);
    EXPECT_EQ(os::letterDistance("Speakr", "Speaker"), 1u);
    EXPECT_EQ(os::letterDistance("査定", "診断"), 2u);
    EXPECT_EQ(os::letterDistance("", "abc"), 3u);
    // Two neighbours typed the wrong way round are one slip.
    EXPECT_EQ(os::letterDistance("tset", "test"), 1u);
    EXPECT_EQ(os::letterDistance("Gyroskpo", "Gyroskop"), 1u);
    EXPECT_EQ(os::letterDistance("abc", "ca"), 3u);
    EXPECT_EQ(os::letterCount("Prüfen"), 6u);
    EXPECT_EQ(os::letterCount("ステータス"), 5u);
    EXPECT_EQ(os::letterCount(""), 0u);
}

}  // namespace
