#include "os/NumberText.h"

#include <gtest/gtest.h>

#include <string>

#include "TestEnvironment.h"
#include "os/Locale.h"

namespace {

using NumberTextTest = kvtest::EnvironmentTest;

// Each locale's own decimal mark and grouping, whatever the host's locale is.
TEST_F(NumberTextTest, ADecimalIsWrittenWithTheLocalesMark) {
    struct Case {
        const char* locale;
        double value;
        int digits;
        const char* text;
    };
    const Case cases[] = {
        {"en_US", 118.94, 1, "118.9"},   {"de_DE", 118.94, 1, "118,9"},
        {"de_US", 118.96, 1, "119,0"},  // German chosen on an American phone
        {"de_DE", 1234.5, 1, "1.234,5"}, {"ru_RU", 0.25, 2, "0,25"},
        {"ja_JP", 2.0, 1, "2.0"},        {"zh_TW", 3600.0, 0, "3,600"},
        {"fr_FR", 7.5, 1, "7,5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        EXPECT_EQ(os::localizedDecimal(c.value, c.digits, c.locale), c.text);
    }
}

TEST_F(NumberTextTest, WithoutALocaleTheDevicesIsUsed) {
    os::Locale::current().setIdentifier("en_US");
    EXPECT_EQ(os::localizedDecimal(118.9, 1), "118.9");
    os::Locale::current().chooseLanguage("de");
    EXPECT_EQ(os::Locale::current().identifier(), "de_US");
    EXPECT_EQ(os::localizedDecimal(118.9, 1), "118,9");
}

}  // namespace

namespace {

// Each language's plural category of a count, as its grammar picks the word's form.
TEST(PluralCategory, EachLanguagePicksItsFormOfTheCount) {
    struct Case {
        const char* language;
        long long count;
        const char* category;
    };
    const Case cases[] = {
        {"ru", 1, "one"},
        {"ru", 21, "one"},
        {"ru", 3, "few"},
        {"ru", 24, "few"},
        {"ru", 5, "many"},
        {"ru", 11, "many"},
        {"ru", 0, "many"},
        {"fr", 0, "one"},
        {"fr", 1, "one"},
        {"fr", 2, "other"},
        {"en", 0, "other"},
        {"en", 1, "one"},
        {"de", 2, "other"},
        {"ja", 1, "other"},
        {"zh", 1, "other"},
        {"tr", 1, "one"},
        {"it", 1, "one"},
        {"es", 1, "one"},
        {"ko", 1, "other"},
        {"vi", 1, "other"},
        // A count past 32 bits keeps its last digits; a language without rules has one form.
        {"ru", 2147483651LL, "one"},
        {"ru", 4294967302LL, "few"},
        {"xx", 1, "other"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(os::pluralCategory(c.language, c.count), c.category)
            << c.language << " " << c.count;
}

}  // namespace
