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
