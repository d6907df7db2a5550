// The secrets the app holds are redacted wherever they stand in a log text, in each form a text
// may carry them; short values and other environments are left alone.
#include "os/LogSecrets.h"

#include <gtest/gtest.h>

#include <string>

#include "TestEnvironment.h"
#include "os/LogText.h"

namespace {

class LogSecretsTest : public kvtest::EnvironmentTest {};

TEST_F(LogSecretsTest, HeldValuesAreRedactedInEveryForm) {
    const std::string before = "msg: password p\"w 9/x accepted";
    EXPECT_EQ(os::redactSecrets(before), before);  // no field name marks it
    os::LogSecrets::shared().add("p\"w 9/x");
    os::LogSecrets::shared().add("abc");  // too short to look for
    struct Case {
        std::string text, redacted;
    } cases[] = {
        {before, "msg: password <redacted> accepted"},
        {R"({"msg":"p\"w 9/x ok"})", R"({"msg":"<redacted> ok"})"},
        {R"({"a":"{\"m\":\"p\\\"w 9/x\"}"})", R"({"a":"{\"m\":\"<redacted>\"}"})"},
        {"next?m=p%22w%209%2Fx&abc=1", "next?m=<redacted>&abc=1"},
        {"twice p\"w 9/xp\"w 9/x", "twice <redacted><redacted>"},
        {"abc p\"w 9/", "abc p\"w 9/"},
    };
    for (const Case& c : cases) EXPECT_EQ(os::redactSecrets(c.text), c.redacted) << c.text;
}

TEST_F(LogSecretsTest, OnlyTheMostRecentValuesAreKept) {
    for (size_t i = 0; i <= os::LogSecrets::kMaxValues; ++i)
        os::LogSecrets::shared().add("secret-" + std::to_string(i));
    EXPECT_EQ(os::redactSecrets("secret-0;"), "secret-0;");
    EXPECT_EQ(os::redactSecrets("secret-1;"), "<redacted>;");
}

}  // namespace
