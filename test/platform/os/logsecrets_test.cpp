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
    // Held values made, none held yet: every text stands, in either form.
    for (const std::string& text : {before, std::string("q=%7B%7D&a=b+c")})
        EXPECT_EQ(os::LogSecrets::shared().scrub(text, "<redacted>"), text);
    os::LogSecrets::shared().add("p\"w 9/x");
    os::LogSecrets::shared().add("abc");  // short: only where it stands as a value
    struct Case {
        std::string text, redacted;
    } cases[] = {
        {before, "msg: password <redacted> accepted"},
        {R"({"msg":"p\"w 9/x ok"})", R"({"msg":"<redacted> ok"})"},
        {R"({"a":"{\"m\":\"p\\\"w 9/x\"}"})", R"({"a":"{\"m\":\"<redacted>\"}"})"},
        {"next?m=p%22w%209%2Fx&abc=1", "next?m=<redacted>&abc=1"},
        {"twice p\"w 9/xp\"w 9/x", "twice <redacted><redacted>"},
        {"abc p\"w 9/", "abc p\"w 9/"},
        {"q=abc&r=xabc", "q=<redacted>&r=xabc"},
    };
    for (const Case& c : cases) EXPECT_EQ(os::redactSecrets(c.text), c.redacted) << c.text;
}

// A password outside ASCII may come back escaped however a server's JSON writer likes, or
// percent-encoded in lower case; each form is found.
TEST_F(LogSecretsTest, EveryEncodingOfAValueIsFound) {
    os::LogSecrets::shared().add("\xC3\xA4pfel+\xF0\x9F\x8D\x8E");  // "äpfel+🍎"
    os::LogSecrets::shared().add("green apple");
    os::LogSecrets::shared().add("Pw<&>\"'12");
    os::LogSecrets::shared().add("sweep-Pw-1");
    os::LogSecrets::shared().add("p?w>?~1z");  // "+" and "/" in base64, "-" and "_" in base64url
    os::LogSecrets::shared().add("abcd");      // too short to be looked for inside other base64
    os::LogSecrets::shared().add("r5-Kx");     // the shortest looked for there
    struct Case {
        const char* name;
        std::string text, redacted;
    } cases[] = {
        {"escaped in lower case", R"({"message":"wrong: \u00e4pfel+\ud83c\udf4e!"})",
         R"({"message":"wrong: <redacted>!"})"},
        {"escaped in upper case", R"(["\u00E4pfel\u002B\uD83C\uDF4E"])", R"(["<redacted>"])"},
        {"partly escaped", "\"\\u00e4pfel+\xF0\x9F\x8D\x8E\"", "\"<redacted>\""},
        {"escaped twice", R"({"log":"{\"p\":\"\\u00e4pfel+\\ud83c\\udf4e\"}"})",
         R"({"log":"{\"p\":\"<redacted>\"}"})"},
        {"percent-encoded in lower case", "p=%c3%a4pfel%2b%f0%9f%8d%8e&x=1", "p=<redacted>&x=1"},
        {"percent-encoded in upper case", "p=%C3%A4pfel%2B%F0%9F%8D%8E", "p=<redacted>"},
        {"percent-encoded inside a JSON string", R"({"body":"p=%c3%a4pfel%2B%f0%9f%8d%8e"})",
         R"({"body":"p=<redacted>"})"},
        {"percent-encoded twice", "next=%25C3%25A4pfel%252B%25F0%259F%258D%258E",
         "next=<redacted>"},
        {"a near miss", R"("\u00e4pfel+\ud83c")", R"("\u00e4pfel+\ud83c")"},
        {"a form's plus for a space, nothing else escaped", "q=green+apple&x=1",
         "q=<redacted>&x=1"},
        {"HTML entities in a reply's member", R"({"echo":"Pw&lt;&amp;&gt;&quot;&#39;12 ok"})",
         R"({"echo":"<redacted> ok"})"},
        {"HTML entities by number", "<b>Pw&#60;&#x26;&#X3e;&#34;&apos;12</b>", "<b><redacted></b>"},
        {"HTML entities in JSON escapes", R"({"page":"Pw\u0026lt;&amp;&gt;\"'12"})",
         R"({"page":"<redacted>"})"},
        {"JSON-escaped", R"({"m":"Pw\u003c&>\"'12"})", R"({"m":"<redacted>"})"},
        {"percent-encoded", "p=Pw%3C%26%3E%22%2712", "p=<redacted>"},
        {"base64, padded", R"({"echo":"c3dlZXAtUHctMQ=="})", R"({"echo":"<redacted>"})"},
        {"base64 without padding", "m=c3dlZXAtUHctMQ&n=1", "m=<redacted>&n=1"},
        // Inside a longer encoded text the value starts at one of three places in a group of
        // three bytes: the characters that hold any of its bits go.
        {"base64 after one byte (ann:)", "Basic YW5uOnN3ZWVwLVB3LTE=", "Basic YW5uO<redacted>"},
        {"base64 after two bytes (x:)", "Basic eDpzd2VlcC1Qdy0x", "Basic eD<redacted>"},
        {"base64 after five bytes (user:)", "Basic dXNlcjpzd2VlcC1Qdy0x", "Basic dXNlcj<redacted>"},
        {"base64 after three bytes (xy:), then more", "t=eHk6c3dlZXAtUHctMSwgbg&n=1",
         "t=eHk6<redacted>wgbg&n=1"},
        {"base64 of its own at the start of a text, and inside base64 from its second character",
         "YWJjZA nN3ZWVwLVB3LTE=", "<redacted> <redacted>"},
        {"base64 inside base64 from the start of a text", "nN3ZWVwLVB3LTE=", "<redacted>"},
        {"base64 after a blank and after another character, and more padding than base64 has",
         "k: N3ZWVwLVB3LTE= echo nN3ZWVwLVB3LTE= p=c3dlZXAtUHctMQ===",
         "k: <redacted> echo <redacted> p=<redacted>="},
        {"base64 between other bytes", "YWJjcD93Pj9+MXp4eXo=", "YWJj<redacted>4eXo="},
        {"a five-byte value's base64 between other bytes", "t=YWI6cjUtS3g7", "t=YWI6<redacted>7"},
        {"base64", R"({"k":"cD93Pj9+MXo="})", R"({"k":"<redacted>"})"},
        {"base64url", "u=cD93Pj9-MXo&n=1", "u=<redacted>&n=1"},
        {"base64, percent-encoded", "q=cD93Pj9%2BMXo%3D&n=1", "q=<redacted>&n=1"},
        {"base64, JSON-escaped", R"({"k":"cD93Pj9+MXo="})", R"({"k":"<redacted>"})"},
        {"a short value's base64 standing alone", "t=YWJjZA==&u=YWJjZA",
         "t=<redacted>&u=<redacted>"},
        {"a short value's base64 inside other base64 at the start of a text", "xYWJjZA", "xYWJjZA"},
        {"base64 that holds no value",
         "t=xYWJjZA&u=YWJjZAx&x=-YWJjZA&y=YWJjZA_&v=c3dlZXAtUHct&w=eDpzd2VlcC1Qdy",
         "t=xYWJjZA&u=YWJjZAx&x=-YWJjZA&y=YWJjZA_&v=c3dlZXAtUHct&w=eDpzd2VlcC1Qdy"},
    };
    for (const Case& c : cases) EXPECT_EQ(os::redactSecrets(c.text), c.redacted) << c.name;
}

// A short password would match ordinary words: it is replaced only where it stands as a value.
TEST_F(LogSecretsTest, AShortValueIsReplacedWhereItStandsAsAValue) {
    os::LogSecrets::shared().add("p9");
    // Under names that mark nothing as secret: only the held value itself is found.
    struct Case {
        std::string text, redacted;
    } cases[] = {
        {R"({"email":"a@b.c","echo":"p9"})", R"({"email":"a@b.c","echo":"<redacted>"})"},
        {"email=a%40b.c&echo=p9&x=1", "email=a%40b.c&echo=<redacted>&x=1"},
        {"echo=%70%39", "echo=<redacted>"},
        {R"({"msg":"{\"echo\":\"\u0070\u0039\"}"})", R"({"msg":"{\"echo\":\"<redacted>\"}"})"},
        {"echo='p9'", "echo='<redacted>'"},
        {"wrong password p9 given", "wrong password p9 given"},
        {R"({"id":"p95"})", R"({"id":"p95"})"},
        {"cp9=1", "cp9=1"},
    };
    for (const Case& c : cases) EXPECT_EQ(os::redactSecrets(c.text), c.redacted) << c.text;
}

// Of the values replies name, the 32 most recent are kept: the 33rd given lets the first go, and
// one named again is as new as the reply that names it. The app's own secret, however often
// replies name it, takes no place among theirs.
TEST_F(LogSecretsTest, OnlyTheMostRecentValuesFromRepliesAreKept) {
    auto& secrets = os::LogSecrets::shared();
    secrets.addOwn("own-secret");
    for (int i = 0; i < 32; ++i) secrets.add("secret-" + std::to_string(i));
    for (int i = 0; i < 40; ++i) secrets.add("own-secret");
    EXPECT_EQ(os::redactSecrets("secret-0;"), "<redacted>;");
    secrets.add("secret-1");
    secrets.add("secret-32");
    EXPECT_EQ(os::redactSecrets("secret-0;"), "secret-0;");
    EXPECT_EQ(os::redactSecrets("secret-1;"), "<redacted>;");
    EXPECT_EQ(os::redactSecrets("secret-2;"), "<redacted>;");
    secrets.add("secret-33");
    EXPECT_EQ(os::redactSecrets("secret-1;"), "<redacted>;");
    EXPECT_EQ(os::redactSecrets("secret-2;"), "secret-2;");
    EXPECT_EQ(os::redactSecrets("secret-33;"), "<redacted>;");
}

// The app's own password and token stay held however many values replies name after them (a
// hostile server's, or an honest list of signatures), in every form a text may carry them; the
// token counts as the app's own also when its sign-in reply named it first.
TEST_F(LogSecretsTest, TheAppsOwnSecretsOutlastAFloodOfValuesFromReplies) {
    auto& secrets = os::LogSecrets::shared();
    secrets.addOwn("p?w> ?~1z<&\"\xC3\xA9");  // "p?w> ?~1z<&"é"
    secrets.add("tok-77aa-member");
    secrets.addOwn("tok-77aa-member");
    for (int i = 0; i < 1000; ++i) secrets.add("filler-token-" + std::to_string(i));
    struct Case {
        const char* name;
        std::string text, redacted;
    } cases[] = {
        {"as it is", "echo: p?w> ?~1z<&\"\xC3\xA9 ok", "echo: <redacted> ok"},
        {"percent-encoded", "p=p%3Fw%3E%20%3F~1z%3C%26%22%C3%A9&n=1", "p=<redacted>&n=1"},
        {"percent-encoded in lower case", "p=p%3fw%3e%20%3f~1z%3c%26%22%c3%a9", "p=<redacted>"},
        {"a form's plus for the blank", "p=p%3Fw%3E+%3F~1z%3C%26%22%C3%A9&n=1", "p=<redacted>&n=1"},
        {"JSON-escaped", R"x({"m":"p?w> ?~1z<&\"\u00e9 ok"})x", R"({"m":"<redacted> ok"})"},
        {"JSON-escaped throughout", R"x(["\u0070?w\u003E \u003f~1z\u003c\u0026\"\u00E9"])x",
         R"(["<redacted>"])"},
        {"JSON inside a JSON string", R"x({"log":"{\"p\": \"p?w> ?~1z<&\\\"\\u00e9\"}"})x",
         R"({"log":"{\"p\": \"<redacted>\"}"})"},
        {"HTML references by name", "<b>p?w&gt; ?~1z&lt;&amp;&quot;\xC3\xA9</b>",
         "<b><redacted></b>"},
        {"HTML references by number",
         "<b>&#112;&#63;&#119;&#62;&#32;&#63;&#126;&#49;&#122;&#60;&#38;&#34;&#233;</b>",
         "<b><redacted></b>"},
        {"base64", R"({"echo":"cD93PiA/fjF6PCYiw6k="})", R"({"echo":"<redacted>"})"},
        {"base64url without padding", "u=cD93PiA_fjF6PCYiw6k&n=1", "u=<redacted>&n=1"},
        {"base64, percent-encoded", "q=cD93PiA%2FfjF6PCYiw6k%3D&n=1", "q=<redacted>&n=1"},
        {"a Basic header's user:password", "Basic YW5uOnA/dz4gP34xejwmIsOp",
         "Basic YW5uO<redacted>"},
        {"base64 after two bytes", "t=eDpwP3c+ID9+MXo8JiLDqQ==", "t=eD<redacted>"},
        {"the token as it is", "your token is tok-77aa-member.", "your token is <redacted>."},
        {"the token in base64", "t=dG9rLTc3YWEtbWVtYmVy&n=1", "t=<redacted>&n=1"},
        // The values replies named are bounded on their own: the newest stay, the first went.
        {"the newest value a reply named", "filler-token-999;", "<redacted>;"},
        {"the first value a reply named", "filler-token-0;", "filler-token-0;"},
    };
    for (const Case& c : cases) EXPECT_EQ(os::redactSecrets(c.text), c.redacted) << c.name;
}

}  // namespace
