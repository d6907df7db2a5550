// The capture unit: blocks of the session's buffer duration, paced by the clock and delivered in
// clock order, on the capture thread or (queued) on main; its start statuses; silence without the
// record permission.
#include "audio/CaptureUnit.h"

#include <gtest/gtest.h>

#include <string>

#include "AudioTestSupport.h"
#include "DeviceFixture.h"
#include "os/Queue.h"
#include "os/RunLoop.h"

namespace {

using audio::AudioSession;
using audio::CaptureUnit;
using kvtest::Recording;

class CaptureUnitTest : public kvtest::DeviceTest {
  protected:
    // Grants the permission but leaves the session unrouted, because the start statuses are tested
    // from that state.
    CaptureUnitTest() { session().setRecordPermission(audio::RecordPermission::Granted); }
    AudioSession& session() { return AudioSession::sharedInstance(); }
};

// Runs three block sizes in both execution modes. The frames are the duration times the rate:
// 0.0025 s * 352800 = 882.
TEST_F(CaptureUnitTest, BlocksFollowTheBufferDurationOnTheClock) {
    struct Case {
        double duration;
        uint32_t frames;
    };
    kvtest::routeAudio(audio::kOptionDefaultToSpeaker, hw::kOrientationBottom);
    for (const auto mode : {os::ExecutionMode::Queued, os::ExecutionMode::Threaded})
        for (const Case c :
             {Case{0.0025, 882}, Case{2048 / 352800.0, 2048}, Case{4096 / 352800.0, 4096}}) {
            const bool threaded = mode == os::ExecutionMode::Threaded;
            SCOPED_TRACE(std::to_string(c.frames) + (threaded ? " threaded" : " queued"));
            // Set before the Recording is made, so that its unit starts in this mode.
            os::setExecutionMode(mode);
            ASSERT_TRUE(session().setPreferredIOBufferDuration(c.duration));
            Recording recording;
            ASSERT_EQ(recording.startStatus(), 0);
            EXPECT_EQ(recording.unit().framesPerBlock(), c.frames);
            os::RunLoop::main().runFor(1.0);
            recording.unit().stop();
            // Blocks handed over before the stop may still wait on the main queue. They are let in
            // before counting, so that the second run below can show that no more come.
            os::RunLoop::main().runFor(0.1);
            const size_t blocks = recording.blocks().size();
            // One second holds 400 blocks of 882 frames but 172.3 of 2048, so the count may be off
            // by one.
            EXPECT_NEAR(static_cast<double>(blocks), 352800.0 / c.frames, 1.0);
            for (uint32_t frames : recording.blocks()) EXPECT_EQ(frames, c.frames);
            // Each block follows the one before, none lost or swapped.
            for (size_t i = 0; i < recording.sampleTimes().size(); ++i)
                ASSERT_EQ(recording.sampleTimes()[i], static_cast<double>(i) * c.frames) << i;
            // Queued, the pacer hands the blocks over on the loop's thread, as from a capture
            // thread: never as main's work.
            EXPECT_TRUE(recording.allOffMain());
            // Being off main and being on the loop's thread are separate things: queued, both
            // hold, while threaded blocks come from another thread.
            EXPECT_EQ(recording.allOnTheLoopsThread(), !threaded);
            os::RunLoop::main().runFor(0.2);
            EXPECT_EQ(recording.blocks().size(), blocks) << "nothing after the stop";
            bool sound = false;
            for (int16_t s : recording.samples()) sound = sound || s != 0;
            EXPECT_TRUE(sound) << "the room is never digital silence";
        }
}

// Clears one obstacle at a time, so each start() shows the next status in line: not initialized,
// input not enabled, session not active, scripted failure, and at last success.
TEST_F(CaptureUnitTest, StartAnswersWithAStatus) {
    auto unit = CaptureUnit::make();
    unit->setInputCallback([](CaptureUnit&, double, uint32_t) { return 0; });
    EXPECT_EQ(unit->setStreamFormat(
                  audio::Scope::Output, audio::kInputElement,
                  {44100, audio::kFormatLinearPCM, audio::kFormatFlagIsFloat, 4, 1, 4, 1, 32}),
              CaptureUnit::kErrFormatNotSupported);
    EXPECT_EQ(unit->setStreamFormat(audio::Scope::Output, audio::kInputElement,
                                    audio::int16MonoFormat(352800)),
              CaptureUnit::kNoErr);
    EXPECT_EQ(unit->start(), CaptureUnit::kErrUninitialized);
    unit->initialize();
    EXPECT_EQ(unit->start(), CaptureUnit::kErrNoConnection) << "input not enabled";
    unit->enableIO(audio::Scope::Input, audio::kInputElement, true);
    EXPECT_EQ(unit->start(), CaptureUnit::kErrCannotStart) << "the session is not active";
    // The empty orientation leaves the input choice alone; what is needed here is the active
    // session.
    kvtest::routeAudio(audio::kOptionDefaultToSpeaker, "");
    // Two starts use up the scripted failures, and the third goes through with nothing else
    // changed.
    session().failCaptureStarts(2);
    EXPECT_EQ(unit->start(), CaptureUnit::kErrCannotStart);
    EXPECT_EQ(unit->start(), CaptureUnit::kErrCannotStart);
    EXPECT_EQ(unit->start(), CaptureUnit::kNoErr);
    EXPECT_TRUE(unit->isRunning());
    int16_t sample = 0;
    EXPECT_NE(unit->render(audio::kInputElement, 1, &sample), CaptureUnit::kNoErr)
        << "a block exists only inside the callback";
    EXPECT_EQ(unit->stop(), CaptureUnit::kNoErr);
    EXPECT_FALSE(unit->isRunning());
}

// The denial does not show in the start status, which is still 0, but in samples that are exactly
// zero, unlike the faint noise of a quiet room.
TEST_F(CaptureUnitTest, WithoutRecordPermissionTheBlocksAreSilent) {
    session().setRecordPermission(audio::RecordPermission::Denied);
    kvtest::routeAudio(audio::kOptionDefaultToSpeaker, hw::kOrientationBottom);
    Recording recording;
    ASSERT_EQ(recording.startStatus(), 0);
    os::RunLoop::main().runFor(0.2);
    // Without this check the loop below would pass on a recording that got no blocks.
    ASSERT_FALSE(recording.samples().empty());
    for (int16_t s : recording.samples()) ASSERT_EQ(s, 0);
}

}  // namespace
