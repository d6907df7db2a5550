// Query strings, durations, HTML to text, number checks, the small log file and main-thread hops.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "TestEnvironment.h"
#include "core/CustomUtil.h"
#include "os/Clock.h"
#include "os/Queue.h"
#include "os/RunLoop.h"
#include "os/Sandbox.h"

namespace {

using TextHelpersTest = kvtest::EnvironmentTest;

// Pairs are split at '&' and then at the first '='. Nothing is decoded.
TEST_F(TextHelpersTest, QueryStringKeepsTheLastValueAndSkipsPartsWithoutEquals) {
    // Traced: a is 1, b has no '=' and is dropped, c takes all after its first '=' and becomes
    // "x=y", then the second a replaces 1 with 2.
    auto q = CustomUtil::parseQueryString("a=1&b&c=x=y&a=2");
    EXPECT_EQ(q, (std::map<std::string, std::string>{{"a", "2"}, {"c", "x=y"}}));
    EXPECT_TRUE(CustomUtil::parseQueryString("").empty());
    // A key with nothing after '=' is kept with an empty value, unlike a part without '='.
    EXPECT_EQ(CustomUtil::parseQueryString("k=&m=%20"),
              (std::map<std::string, std::string>{{"k", ""}, {"m", "%20"}}));
}

// The unit names come from the language table, so the expected texts hold whatever the wording is.
TEST_F(TextHelpersTest, DurationTextNamesOnlyTheNonZeroParts) {
    const std::string h = CustomUtil::langStr("LOCALIZE_COMMON_HOUR");
    const std::string m = CustomUtil::langStr("LOCALIZE_COMMON_MINUTE");
    const std::string s = CustomUtil::langStr("LOCALIZE_COMMON_SECOND");
    const std::string ms = CustomUtil::langStr("LOCALIZE_COMMON_MILLISECOND");
    // 3725.5 is 3600 + 2 * 60 + 5 + 0.5, hence 1, 2, 5 and 500.
    EXPECT_EQ(CustomUtil::localizedTimeInterval(3725.5), "1" + h + "2" + m + "5" + s + "500" + ms);
    EXPECT_EQ(CustomUtil::localizedTimeInterval(60), "1" + m);
    EXPECT_EQ(CustomUtil::localizedTimeInterval(0), "");
    // A negative duration gives an empty text, as zero does, and no minus sign.
    EXPECT_EQ(CustomUtil::localizedTimeInterval(-5), "");
    // Empty parts in the middle are left out too. The fraction .25 is exact in binary, so 250 does
    // not hang on rounding.
    EXPECT_EQ(CustomUtil::localizedTimeInterval(7200.25), "2" + h + "250" + ms);
}

// Tags vanish without leaving a space, and blanks are trimmed at the ends of what remains.
TEST_F(TextHelpersTest, HtmlToTextRemovesTagsAndTrims) {
    EXPECT_EQ(CustomUtil::convertHTML2Text("<p>Hi</p> "), "Hi");
    EXPECT_EQ(CustomUtil::convertHTML2Text(""), "");
    EXPECT_EQ(CustomUtil::convertHTML2Text("  plain text\n"), "plain text");
    // Even a line break joins its neighbours: the result is "abc", not "a b c".
    EXPECT_EQ(CustomUtil::convertHTML2Text("<b>a</b><br/>b<b>c</b>"), "abc");
    EXPECT_EQ(CustomUtil::convertHTML2Text("a < b"), "a < b");  // no closing '>'
}

TEST_F(TextHelpersTest, NumberChecks) {
    struct Case {
        const char* text;
        // The old check takes digits alone; the newer two also take a sign and blanks around the
        // number.
        bool numericOld, numeric, integer;
    };
    // The form decides, not the value: "1e3" is numeric but no integer, though it equals 1000. A
    // blank inside, as in "1 2", or a sign without digits fails all three checks.
    const Case cases[] = {
        {"", false, false, false},     {"12a", false, false, false}, {"123", true, true, true},
        {" 1.5 ", false, true, false}, {"1.5", false, true, false},  {"-7", false, true, true},
        {"1e3", false, true, false},   {".5", false, true, false},   {"abc", false, false, false},
        {" 42\n", false, true, true},  {"1 2", false, false, false}, {"+", false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CustomUtil::isNumericOld(c.text), c.numericOld);
        EXPECT_EQ(CustomUtil::isNumeric(c.text), c.numeric);
        EXPECT_EQ(CustomUtil::isInteger(c.text), c.integer);
    }
}

// Option 4 is the one that lets a bare string through; with 0 the outermost value must be an
// object or an array.
TEST_F(TextHelpersTest, JsonTextNeedsAContainerUnlessFragmentsAreAllowed) {
    os::Value v = {{"a", 1}};
    EXPECT_EQ(CustomUtil::jsonStringForObject_options(v, 0), R"({"a":1})");
    EXPECT_EQ(CustomUtil::jsonStringForObject_options("text", 0), std::nullopt);
    EXPECT_EQ(CustomUtil::jsonStringForObject_options("text", 4), "\"text\"");
    // The array is a valid container, so the refusal comes from the byte 0xff, which cannot occur
    // in UTF-8. The result is empty rather than an exception.
    EXPECT_EQ(CustomUtil::jsonStringForObject_options(os::Value::array({std::string("\xff")}), 0),
              std::nullopt);
}

// printLog() hands over the text and removes it, so a second call finds nothing; cleanLog()
// removes it without printing.
TEST_F(TextHelpersTest, SmallLogFileIsPrintedOnceThenGone) {
    // The clock is set because its time goes into each line's prefix.
    os::Clock::shared().setNow(1772442000.0 + 5);  // 2026-03-02 09:00:05 UTC
    CustomUtil::write2Log("first");
    CustomUtil::write2Log("second");
    EXPECT_EQ(CustomUtil::printLog(), "#03/02 09:00:05 - first\n#03/02 09:00:05 - second\n");
    EXPECT_EQ(CustomUtil::printLog(), "No Log");
    CustomUtil::write2Log("again");
    CustomUtil::cleanLog();
    EXPECT_EQ(CustomUtil::printLog(), "No Log");
}

// A log grown far past what is printed (a sparse 300 MB) is printed from its newest whole lines.
TEST_F(TextHelpersTest, AHugeLogIsPrintedFromItsNewestLines) {
    os::Clock::shared().setNow(1772442000.0 + 5);  // 2026-03-02 09:00:05 UTC
    CustomUtil::write2Log("oldest");
    const auto log = os::Sandbox::shared().documents() / "CustomUtil.log";
    // Growing the file with truncate fills it with zero bytes after "oldest", without a newline at
    // the end.
    ASSERT_EQ(::truncate(log.c_str(), 300L * 1024 * 1024), 0);
    // This line is therefore joined to the zeros before it and does not begin inside the printed
    // part. It is dropped as incomplete, which leaves "newest" alone.
    CustomUtil::write2Log("before");
    CustomUtil::write2Log("newest");
    EXPECT_EQ(CustomUtil::printLog(), "#03/02 09:00:05 - newest\n");
    EXPECT_EQ(CustomUtil::printLog(), "No Log");
}

TEST_F(TextHelpersTest, AppNameFromTheBundle) {
    EXPECT_EQ(CustomUtil::getAppName(), "Kestrelvale");
}

// Covers the three ways to reach the main thread: directly when already there, queued from another
// thread, and queued with the caller waiting.
TEST_F(TextHelpersTest, MainThreadHops) {
    int ran = 0;
    CustomUtil::runBlockInMainThread([&] { ++ran; });
    EXPECT_EQ(ran, 1);  // at once on the main thread

    std::atomic<int> queued{0};
    std::atomic<bool> returned{false};
    std::thread worker([&] {
        CustomUtil::runBlockInMainThread([&] { ++queued; });
        returned = true;
    });
    // The join can return because the call merely queues its block. If it waited, the worker would
    // need the main thread, which is blocked here.
    worker.join();
    EXPECT_TRUE(returned);
    EXPECT_EQ(queued, 0);  // queued, not run on the worker
    // Running the loop is what executes the queued block.
    os::RunLoop::main().runUntilIdle(1);
    EXPECT_EQ(queued, 1);

    std::atomic<bool> waited{false};
    std::atomic<bool> ranOnMain{false};
    // Keeps the virtual clock from racing the thread.
    const auto work = os::RunLoop::main().beginBackgroundWork("the waiting thread");
    std::thread waiter([&] {
        CustomUtil::runAndWaitBlockInMainThread([&] { ranOnMain = os::isMainThread(); });
        waited = true;  // only once the block has run on main
    });
    // The loop has to run before the join: the waiter is blocked until the main thread has run its
    // block, so joining first would never end.
    EXPECT_TRUE(os::RunLoop::main().runUntil([&] { return ranOnMain.load(); }, 5));
    // ranOnMain may be set before the waiter has gone on to set waited, so waited is read after
    // the join.
    waiter.join();
    os::RunLoop::main().endBackgroundWork(work);
    EXPECT_TRUE(waited);
    EXPECT_TRUE(ranOnMain);
}

}  // namespace
