// The information buffer: time stamps, colours, forced lines through a paused display, the kept
// block on resuming, and lines from other threads.
#include "console/ConsoleLogBuffer.h"

#include <gtest/gtest.h>

#include <thread>

#include "TestEnvironment.h"
#include "os/Clock.h"
#include "os/RunLoop.h"

namespace {

// Each test gets a fixture of its own, so its buffer starts paused and empty whatever an earlier
// test did. The fixed time keeps the stamps exact: 13:04:05.678 comes out as "01:04:05.67", on a
// twelve-hour clock and with the hundredths cut off, since rounding would give .68.
class ConsoleLogBufferTest : public kvtest::EnvironmentTest {
  protected:
    // 13:04:05.678 UTC on 2 January 2024.
    static constexpr double kTime = 1704200645.678;

    // Derives both colour and forcing from the type, as the two must agree: the line carries the
    // bold font of a forced line, while the separate flag lets it through a paused display.
    // Running the main loop afterwards matters, because a line reaches the shown text there and
    // not inside the call.
    void add(const std::string& text, uint64_t type) {
        buffer->addLine_withTime_forced(ConsoleLogBuffer::lineWithText_color_forced(
                                            text, ConsoleLogBuffer::colorOfInfoType(type),
                                            ConsoleLogBuffer::isForcedInfoType(type)),
                                        kTime, ConsoleLogBuffer::isForcedInfoType(type));
        os::RunLoop::main().runUntilIdle(1);
    }

    std::shared_ptr<ConsoleLogBuffer> buffer = std::make_shared<ConsoleLogBuffer>();
};

TEST_F(ConsoleLogBufferTest, ColoursFollowTheInformationType) {
    const struct {
        uint64_t type;
        gfx::Color color;
        bool forced;
    } cases[] = {
        {0, {1, 1, 1}, false},
        {1, {1, 1, 0}, false},
        {2, {1, 0.5, 0}, false},
        {3, {0.5, 0.5, 0.5}, false},
        {4, {0, 0.5, 1}, true},
        {5, {1, 0, 0}, true},
        {6, {0.4, 0.8, 0.4}, false},
        {7, gfx::Color::white(), false},
        {1000, gfx::Color::white(), false},
    };
    // Types 4 and 5 are the forced ones. Types 7 and 1000 stand for values beyond the known range,
    // which fall back to unforced white.
    for (const auto& c : cases) {
        EXPECT_EQ(ConsoleLogBuffer::colorOfInfoType(c.type), c.color) << c.type;
        EXPECT_EQ(ConsoleLogBuffer::isForcedInfoType(c.type), c.forced) << c.type;
    }
}

// The two slashes are a marker and are removed from the text, so "//no stamp" becomes "no stamp".
// A lone "/" is ordinary text and gets its stamp.
TEST_F(ConsoleLogBufferTest, LinesAreStampedUnlessTheyBeginWithTwoSlashes) {
    const auto red = ConsoleLogBuffer::lineWithText_color_forced("boom", {1, 0, 0}, true);
    const auto stamped = ConsoleLogBuffer::stampedLine(red, kTime);
    EXPECT_EQ(stamped.string(), "01:04:05.67 boom");
    // The stamp takes the line's colour but never the bold font.
    EXPECT_EQ(stamped.attributesAt(0).foregroundColor, gfx::Color(1, 0, 0));
    EXPECT_EQ(stamped.attributesAt(0).font, ConsoleLogBuffer::lineFont());
    // The stamp takes indexes 0 to 10 and the blank index 11, so index 12 is the "b" of "boom",
    // where the bold font begins.
    EXPECT_EQ(stamped.attributesAt(12).font, ConsoleLogBuffer::forcedLineFont());

    const auto bare = ConsoleLogBuffer::stampedLine(
        ConsoleLogBuffer::lineWithText_color_forced("//no stamp", {1, 1, 0}, false), kTime);
    EXPECT_EQ(bare.string(), "no stamp");
    EXPECT_EQ(bare.attributesAt(0).foregroundColor, gfx::Color(1, 1, 0));

    EXPECT_EQ(ConsoleLogBuffer::stampedLine(gfx::AttributedString("/"), kTime).string(),
              "01:04:05.67 /");
    // Without a colour of its own the stamp is white.
    EXPECT_EQ(ConsoleLogBuffer::stampedLine(gfx::AttributedString("x"), kTime)
                  .attributesAt(0)
                  .foregroundColor,
              gfx::Color(1, 1, 1));
}

TEST_F(ConsoleLogBufferTest, PausedDisplayKeepsUnforcedLinesAndShowsThemInOneBlockOnResuming) {
    ASSERT_TRUE(buffer->isPaused()) << "paused from creation";
    // Types 0 and 1 are unforced and go to the kept text, newest first. Type 5 is forced and is
    // shown at once, although it came between them.
    add("first", 0);
    add("warning", 5);
    add("second", 1);
    EXPECT_EQ(buffer->shown().string(), "01:04:05.67 warning\n");
    EXPECT_EQ(buffer->kept().string(), "01:04:05.67 second\n01:04:05.67 first\n");

    // Resuming moves the kept block in front of the shown text with one extra newline between
    // them, which makes the blank line expected below.
    buffer->switchPaused();
    os::RunLoop::main().runUntilIdle(1);
    EXPECT_FALSE(buffer->isPaused());
    EXPECT_EQ(buffer->kept().string(), "");
    // The kept lines sit above what was shown, each with its own stamp and no new one.
    EXPECT_EQ(buffer->shown().string(),
              "01:04:05.67 second\n01:04:05.67 first\n\n01:04:05.67 warning\n");

    add("third", 0);
    EXPECT_EQ(buffer->shown().string().rfind("01:04:05.67 third\n", 0), 0u) << "newest on top";

    // Pausing again only flips the flag; clearing keeps nothing shown but leaves kept lines.
    buffer->switchPaused();
    // Type 2 is unforced, so this line is kept while paused, and clearing the shown text must not
    // lose it.
    add("later", 2);
    buffer->clearShown();
    os::RunLoop::main().runUntilIdle(1);
    EXPECT_EQ(buffer->shown().string(), "");
    EXPECT_EQ(buffer->kept().string(), "01:04:05.67 later\n");
}

// Guards the empty case: the separating newline belongs to a kept block, so without one the shown
// text must stay empty.
TEST_F(ConsoleLogBufferTest, ResumingWithNothingKeptAddsNothing) {
    buffer->switchPaused();
    os::RunLoop::main().runUntilIdle(1);
    EXPECT_EQ(buffer->shown().string(), "");
}

TEST_F(ConsoleLogBufferTest, LinesFromAnotherThreadReachTheShownTextOnTheMainThread) {
    buffer->switchPaused();
    std::vector<std::string> seen;
    buffer->setShownObserver(
        [&](const gfx::AttributedString& text) { seen.push_back(text.string()); });
    std::thread worker([&] {
        buffer->addLine_withTime_forced(gfx::AttributedString("from worker"), kTime, false);
    });
    // Joining first proves that the line has been handed over, so the empty text checked next is
    // due to the main loop not having run and not to a slow worker. The observer is called from
    // that loop, so `seen` needs no lock.
    worker.join();
    EXPECT_EQ(buffer->shown().string(), "") << "not before the main thread runs";
    os::RunLoop::main().runUntilIdle(1);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], "01:04:05.67 from worker\n");
}

}  // namespace
