/*
 * Checks motion data from emulated sensors as it is pushed to an operation queue, polled from a
 * manager, or read back from a recorder for a span of time. The tests set up the device and its
 * permissions, start the updates, advance the main run loop and then count what came. Intervals
 * run on that loop's clock, which is why exact counts can be expected. Pushed samples are handled
 * off the main thread, so the logs they fill are guarded by a mutex. One test exercises cancelling
 * on the operation queue by itself.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <future>
#include <mutex>
#include <thread>

#include "DeviceFixture.h"
#include "hw/Device.h"
#include "hw/MotionSensors.h"
#include "motion/Altimeter.h"
#include "motion/MotionAccess.h"
#include "motion/MotionManager.h"
#include "motion/SensorRecorder.h"
#include "os/Clock.h"
#include "os/OperationQueue.h"
#include "os/Queue.h"
#include "os/RunLoop.h"

namespace {

using motion::MotionAuthorization;

class MotionTest : public kvtest::DeviceTest {
  protected:
    static void run(double seconds) { os::RunLoop::main().runFor(seconds); }
    // Looked up on each call, so no reference is kept across a loadDevice.
    motion::MotionAccess& access() { return device().service<motion::MotionAccess>(); }
};

TEST_F(MotionTest, PushedSamplesComeAtTheIntervalOnTheirQueue) {
    motion::MotionManager manager;
    ASSERT_TRUE(manager.isAccelerometerAvailable());
    manager.setAccelerometerUpdateInterval(0.01);
    auto queue = std::make_shared<os::OperationQueue>("accelerometer");
    std::mutex mutex;
    std::vector<motion::AccelerometerData> samples;
    std::atomic<bool> offMain{true};
    // The handler holds references to locals of this test, so updates must be stopped and the
    // queue given time to drain before they go out of scope.
    manager.startAccelerometerUpdatesToQueue(queue, [&](const motion::AccelerometerData& d) {
        if (os::isMainThread()) offMain = false;
        std::lock_guard lock(mutex);
        samples.push_back(d);
    });
    // At 0.01 s apart the hundredth sample is due at 1.00 s and the next at 1.01 s. The extra half
    // millisecond takes in the first without reaching the second.
    run(1.0005);
    manager.stopAccelerometerUpdates();
    // A sample delivered after the stop would push the count past 100.
    run(1);
    std::lock_guard lock(mutex);
    EXPECT_EQ(samples.size(), 100u);
    EXPECT_TRUE(offMain);
    for (const auto& s : samples) EXPECT_NEAR(s.value.z, -1, 0.01);
}

TEST_F(MotionTest, PolledSamplesAreTheNewestOfTheInterval) {
    motion::MotionManager manager;
    manager.setGyroUpdateInterval(1.0 / 60);
    EXPECT_FALSE(manager.gyroData());  // nothing before the start
    const double start = os::Clock::shared().now();
    manager.startGyroUpdates();
    device().service<hw::Gyroscope>().twist(8, 0.1);
    // Long enough for the sample due at 1/60 s (0.0167), too short for the second at 0.0333, so
    // the newest one must carry the first time stamp.
    run(0.02);
    auto first = manager.gyroData();
    ASSERT_TRUE(first);
    EXPECT_NEAR(first->timestamp, start + 1.0 / 60, 1e-6);
    EXPECT_NEAR(first->value.z, 8, 0.05);
    run(0.03);
    // By now, 0.05 s in, the twist has turned back. A manager still holding its first sample would
    // read +8.
    EXPECT_NEAR(manager.gyroData()->value.z, -8, 0.05);
    manager.stopGyroUpdates();
    EXPECT_FALSE(manager.gyroData());
}

TEST_F(MotionTest, AvailabilityFollowsTheModel) {
    struct Case {
        const char* profile;
        bool accelerometer, gyroscope, magnetometer, altimeter;
    };
    for (const Case& c : {Case{"iphone-15-pro", true, true, true, true},
                          Case{"iphone-15-pro-worn", true, true, false, true},
                          Case{"ipod-touch-7", true, true, false, false}}) {
        SCOPED_TRACE(c.profile);
        loadDevice(c.profile);
        // Built after the profile is loaded, and anew for each case, so no answer carries over
        // from the model before.
        motion::MotionManager manager;
        EXPECT_EQ(manager.isAccelerometerAvailable(), c.accelerometer);
        EXPECT_EQ(manager.isGyroAvailable(), c.gyroscope);
        EXPECT_EQ(manager.isMagnetometerAvailable(), c.magnetometer);
        EXPECT_EQ(motion::Altimeter::isRelativeAltitudeAvailable(), c.altimeter);
    }
}

// ---- the altimeter ----

struct AltitudeLog {
    // Guards the fields below, which the queue's handler writes and the test reads; that is why
    // offMain can be a plain bool.
    std::mutex mutex;
    std::vector<std::pair<std::optional<motion::AltitudeData>, int>> samples;
    bool offMain = true;
    // Takes the lock itself, so calling it while already holding the mutex would deadlock.
    size_t size() {
        std::lock_guard lock(mutex);
        return samples.size();
    }
};

class AltimeterTest : public MotionTest {
  protected:
    void start() {
        altimeter.startRelativeAltitudeUpdatesToQueue(
            queue, [log = log](std::optional<motion::AltitudeData> d, int error) {
                std::lock_guard lock(log->mutex);
                if (os::isMainThread()) log->offMain = false;
                log->samples.emplace_back(d, error);
            });
    }
    motion::Altimeter altimeter;
    std::shared_ptr<os::OperationQueue> queue = std::make_shared<os::OperationQueue>("altimeter");
    std::shared_ptr<AltitudeLog> log = std::make_shared<AltitudeLog>();
};

TEST_F(AltimeterTest, PressureAndRelativeAltitudeOnceASecond) {
    start();
    run(2.5);
    device().service<hw::Barometer>().setPressure(101.1, 1);  // carried up about 8 m
    // The two runs make 5.5 s, which takes in the reports of seconds 1 to 5. The 3 s after the
    // stop must add none.
    run(3);
    altimeter.stopRelativeAltitudeUpdates();
    run(3);
    std::lock_guard lock(log->mutex);
    ASSERT_EQ(log->samples.size(), 5u);
    EXPECT_TRUE(log->offMain);
    EXPECT_NEAR(log->samples[0].first->pressure, 101.2, 0.01);  // the profile's
    EXPECT_NEAR(log->samples[0].first->relativeAltitude, 0, 0.5);
    EXPECT_NEAR(log->samples[4].first->pressure, 101.1, 0.01);
    // From 101.2 to 101.1 kPa is a drop of 100 Pa. Near sea level the air loses about 12 Pa a
    // metre, which gives about 8.3 m above the first sample.
    EXPECT_NEAR(log->samples[4].first->relativeAltitude, 8.3, 0.6);
    for (const auto& [data, error] : log->samples) EXPECT_EQ(error, 0);
}

TEST_F(AltimeterTest, SpreadOfFiveSamplesTellsAHealthyBarometerFromANoisyOne) {
    // The barometer checks judge five samples by their population standard deviation.
    auto spread = [&] {
        std::lock_guard lock(log->mutex);
        double sum = 0, squares = 0;
        for (const auto& [data, error] : log->samples) {
            sum += data->pressure;
            squares += data->pressure * data->pressure;
        }
        const double n = static_cast<double>(log->samples.size());
        // Mean of the squares less the square of the mean. With nearly equal samples rounding can
        // bring this just below zero, where the square root would be NaN and a healthy barometer
        // would fail the comparison, hence the floor of 0.
        return std::sqrt(std::max(0.0, squares / n - (sum / n) * (sum / n)));
    };
    for (const auto& [profile, healthy] : {std::pair{"iphone-8", true}, {"iphone-8-worn", false}}) {
        SCOPED_TRACE(profile);
        loadDevice(profile);
        log = std::make_shared<AltitudeLog>();
        start();
        run(5.5);
        altimeter.stopRelativeAltitudeUpdates();
        ASSERT_EQ(log->size(), 5u);
        // Compared as a yes or no, so the worn profile has to reach 0.2 just as the healthy one
        // has to stay under it.
        EXPECT_EQ(spread() < 0.2, healthy) << spread();
    }
}

TEST_F(AltimeterTest, PermissionAndDeadSensor) {
    struct Case {
        const char* name;
        MotionAuthorization status;
        // What the user replies if asked. The denied case sets it to Authorized on purpose: a
        // status already decided must not lead to a question that would overturn it.
        MotionAuthorization answer;
        bool deadBarometer;
        // Counts reports, not readings: a refusal arrives as one report with an error, while a
        // dead barometer sends nothing at all.
        size_t samples;
        int error;  // of the first report
    };
    const Case cases[] = {
        {"authorised", MotionAuthorization::Authorized, MotionAuthorization::Authorized, false, 3,
         0},
        {"denied", MotionAuthorization::Denied, MotionAuthorization::Authorized, false, 1,
         motion::kMotionErrorNotAuthorized},
        {"asked and allowed", MotionAuthorization::NotDetermined, MotionAuthorization::Authorized,
         false, 3, 0},
        {"asked and refused", MotionAuthorization::NotDetermined, MotionAuthorization::Denied,
         false, 1, motion::kMotionErrorNotAuthorized},
        {"dead barometer", MotionAuthorization::Authorized, MotionAuthorization::Authorized, true,
         0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh device for each case; two cases in a row expect exactly one prompt, so the count
        // has to start again from zero.
        loadDevice("iphone-8");
        access().setStatus(c.status);
        access().setAnswer(c.answer);
        if (c.deadBarometer) device().setFault("barometer", {.dead = true});
        log = std::make_shared<AltitudeLog>();
        start();
        run(3.5);
        altimeter.stopRelativeAltitudeUpdates();
        run(1);
        std::lock_guard lock(log->mutex);
        EXPECT_EQ(log->samples.size(), c.samples);
        // The dead barometer leaves the log empty, and front() on an empty vector is undefined.
        if (!log->samples.empty()) {
            EXPECT_EQ(log->samples.front().second, c.error);
        }
        EXPECT_EQ(access().prompts(), c.status == MotionAuthorization::NotDetermined ? 1 : 0);
    }
}

TEST_F(AltimeterTest, CancelledOperationsDoNotRun) {
    os::OperationQueue q("cancel");
    std::atomic<int> ran{0};
    std::promise<void> gate;
    // A shared future can be copied into the block; a plain one can only be moved.
    std::shared_future<void> opened = gate.get_future().share();
    q.addOperation([opened] { opened.wait(); });  // holds the queue until the test opens it
    for (int i = 0; i < 3; ++i) q.addOperation([&] { ++ran; });
    EXPECT_EQ(q.operationCount(), 4u);
    q.cancelAllOperations();
    // Cancelling clears the count at once, even of the block still waiting at the gate.
    EXPECT_EQ(q.operationCount(), 0u);
    // Adds 10 where the cancelled blocks add 1, so the total tells them apart: 10 means only this
    // one ran, 11 that a cancelled block slipped through. It also shows that the queue still takes
    // work after a cancel.
    q.addOperation([&] { ran += 10; });
    std::atomic<bool> done{false};
    q.addOperation([&] { done = true; });
    gate.set_value();
    // The loop runs the queue's blocks, on its own thread when execution is queued.
    ASSERT_TRUE(os::RunLoop::main().runUntil([&] { return done.load(); }, 10));
    EXPECT_EQ(ran.load(), 10);
}

// ---- the sensor recorder ----

TEST_F(MotionTest, TheRecorderAsksOnceAndKeepsWhatItRecordedWhileAllowed) {
    access().setStatus(MotionAuthorization::NotDetermined);
    access().setAnswer(MotionAuthorization::Authorized);
    motion::SensorRecorder recorder;
    const double t0 = os::Clock::shared().now();
    recorder.recordAccelerometerForDuration(0.1);  // asks; nothing is recorded yet
    // The first question is still unanswered, so this request must not raise a second prompt.
    recorder.recordAccelerometerForDuration(0.1);
    EXPECT_EQ(access().prompts(), 1);
    EXPECT_EQ(motion::SensorRecorder::authorizationStatus(), 0);
    run(1);
    EXPECT_EQ(motion::SensorRecorder::authorizationStatus(), 3);
    // Requests made before the answer are dropped, not carried out once permission arrives.
    EXPECT_TRUE(recorder.accelerometerDataFrom(t0, t0 + 10).empty());
    const double t1 = os::Clock::shared().now();
    recorder.recordAccelerometerForDuration(0.5);
    // At 50 samples a second, 0.2 s of the 0.5 s asked for gives 10.
    run(0.2);
    EXPECT_EQ(recorder.accelerometerDataFrom(t1, t1 + 10).size(), 10u);  // only what has passed
    run(1);
    const auto samples = recorder.accelerometerDataFrom(t1, t1 + 10);
    ASSERT_EQ(samples.size(), 25u);  // 50 a second for 0.5 s
    EXPECT_NEAR(samples.front().value.z, -1, 0.01);
}

}  // namespace
