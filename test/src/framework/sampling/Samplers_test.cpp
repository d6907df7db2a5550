// The samplers below the one-tap checks and the test screens, each on its own: sample sequences
// fed in (or the simulated device's sensors), and what the sampler reports for them.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DeviceFixture.h"
#include "camera/CameraSystem.h"
#include "camera/CaptureSession.h"
#include "framework/sampling/GpsTracker.h"
#include "framework/sampling/PressureSampler.h"
#include "framework/sampling/TorchCamera.h"
#include "framework/sampling/TorchSampler.h"
#include "framework/sampling/VibrationSampler.h"
#include "hw/Accelerometer.h"
#include "hw/Device.h"
#include "hw/Faults.h"
#include "hw/MotionSensors.h"
#include "motion/MotionAccess.h"
#include "os/Clock.h"
#include "os/Queue.h"
#include "os/RunLoop.h"
#include "os/Sandbox.h"
#include "os/Timer.h"
#include "os/Value.h"

namespace {

class SamplerTest : public kvtest::DeviceTest {
  protected:
    static void runFor(double seconds) { os::RunLoop::main().runFor(seconds); }
};

// ---- vibration ----

// Each record holds how much the magnitude moved since the sample before, not the magnitude, and
// marks the first sample after a vibration began.
TEST_F(SamplerTest, VibrationRecordsTheChangeOfMagnitudeAndMarksEachVibration) {
    struct Step {
        bool vibrate;      // a vibration begins before the sample
        double magnitude;  // g
        float change, marker;
    };
    const Step steps[] = {
        {false, 1.00, 0.00f, 0},  // the base: no record
        {false, 1.00, 0.00f, 0}, {false, 1.25, 0.25f, 0}, {true, 1.75, 0.50f, 1},
        {false, 1.25, 0.50f, 0}, {false, 1.25, 0.00f, 0}, {true, 1.25, 0.00f, 1},
        {false, 0.75, 0.50f, 0},
    };
    auto sampler = std::make_shared<VibrationSampler>(5, 100, false);
    size_t expected = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(::testing::Message() << "magnitude " << step.magnitude);
        if (step.vibrate) sampler->ToVibrate();
        sampler->takeMagnitude(step.magnitude);
        if (&step == &steps[0]) {
            EXPECT_EQ(sampler->count(), 0u);
            continue;
        }
        ASSERT_EQ(sampler->count(), ++expected);
        EXPECT_FLOAT_EQ(sampler->records().back().change, step.change);
        EXPECT_FLOAT_EQ(sampler->records().back().marker, step.marker);
    }
    EXPECT_EQ(sampler->ticks(), 2);
}

TEST_F(SamplerTest, VibrationKeepsAtMostItsCapacity) {
    auto sampler = std::make_shared<VibrationSampler>(1, 3, false);
    for (double m : {1.0, 1.1, 1.2, 1.3, 1.4, 1.5}) sampler->takeMagnitude(m);
    ASSERT_EQ(sampler->count(), 3u);
    EXPECT_NEAR(sampler->records()[2].change, 0.1f, 1e-6);
}

TEST(VibrationMagnitude, IsTheSumOfTheAxesSizes) {
    struct Case {
        double x, y, z, magnitude;
    };
    for (const Case& c :
         {Case{0, 0, -1, 1}, Case{0.6, -0.8, 0, 1.4}, Case{-0.5, 0.5, -0.5, 1.5}, Case{0, 0, 0, 0}})
        EXPECT_DOUBLE_EQ(VibrationSampler::magnitude(c.x, c.y, c.z), c.magnitude);
}

// Started, the motor runs once a second and the accelerometer is read every 0.01 s; after the last
// vibration's second the records are handed over once, and nothing more is recorded.
TEST_F(SamplerTest, VibrationRunsItsSecondsAndReportsOnce) {
    auto sampler = std::make_shared<VibrationSampler>(3, 1000, false);
    int reports = 0;
    std::vector<VibrationSampler::Record> reported;
    sampler->start([&](const std::vector<VibrationSampler::Record>& records) {
        ++reports;
        reported = records;
    });
    runFor(3.9);
    EXPECT_EQ(reports, 0);
    runFor(0.2);
    ASSERT_EQ(reports, 1);
    EXPECT_EQ(sampler->ticks(), 4);
    EXPECT_GE(reported.size(), 395u);
    EXPECT_LE(reported.size(), 400u);
    int markers = 0;
    for (const auto& record : reported) {
        markers += record.marker == 1.0f;
        EXPECT_EQ(record.change, 0.0f) << "no sensor: every magnitude reads 0";
    }
    EXPECT_EQ(markers, 3);
    runFor(2);
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(sampler->count(), reported.size());

    // Stopped, it reports nothing.
    auto stopped = std::make_shared<VibrationSampler>(1, 1000, false);
    stopped->start([&](const std::vector<VibrationSampler::Record>&) { ++reports; });
    runFor(0.5);
    stopped->stop();
    runFor(3);
    EXPECT_EQ(reports, 1);
}

// On the device: a phone turned from lying flat to standing changes |x| + |y| + |z| from 1 to 1.4 g
// in one sample; at rest only the sensor's jitter moves it.
TEST_F(SamplerTest, VibrationReadsTheAccelerometer) {
    auto& accelerometer = device().service<hw::Accelerometer>();
    accelerometer.setRest({0, 0, -1});
    auto sampler = std::make_shared<VibrationSampler>(0, 1000, true);
    std::vector<VibrationSampler::Record> reported;
    sampler->start(
        [&](const std::vector<VibrationSampler::Record>& records) { reported = records; });
    const auto turn = os::Timer::once(0.505, [&](os::Timer&) {
        accelerometer.setRest({0.6, -0.8, 0});
    });
    runFor(1.5);
    ASSERT_GT(reported.size(), 80u);
    size_t largest = 0;
    for (size_t i = 0; i < reported.size(); ++i)
        if (reported[i].change > reported[largest].change) largest = i;
    EXPECT_NEAR(reported[largest].change, 0.4f, 0.02f);
    for (size_t i = 0; i < reported.size(); ++i)
        if (i != largest) {
            EXPECT_LT(reported[i].change, 0.02f) << i;
        }
}

// ---- barometer ----

class PressureSamplerTest : public SamplerTest {
  protected:
    void SetUp() override {
        device().service<motion::MotionAccess>().setStatus(motion::MotionAuthorization::Authorized);
    }
    std::shared_ptr<PressureSampler> sampler = std::make_shared<PressureSampler>();
    std::vector<double> samples;
    int errors = 0, timeOuts = 0;

    void start(double timeOut) {
        sampler->start(
            timeOut,
            [this](std::optional<motion::AltitudeData> data, int error) {
                EXPECT_TRUE(os::isMainThread());
                if (data) samples.push_back(data->pressure);
                if (error != 0) ++errors;
            },
            [this] { ++timeOuts; });
    }
};

TEST_F(PressureSamplerTest, HandsEachSampleToMainAsTheAirPressureMoves) {
    auto& barometer = device().service<hw::Barometer>();
    barometer.setPressure(100.0);
    start(5);
    EXPECT_TRUE(sampler->isRunning());
    runFor(3.5);
    ASSERT_GE(samples.size(), 3u);
    for (double kPa : samples) EXPECT_NEAR(kPa, 100.0, 0.05);
    EXPECT_TRUE(sampler->cancelTimeOut()) << "armed until the first sample";
    EXPECT_FALSE(sampler->cancelTimeOut());
    barometer.setPressure(92.5);
    samples.clear();
    runFor(3);
    ASSERT_GE(samples.size(), 2u);
    EXPECT_NEAR(samples.back(), 92.5, 0.05);
    runFor(5);
    EXPECT_EQ(timeOuts, 0);
    EXPECT_EQ(errors, 0);
    // Stopped, nothing more comes.
    sampler->stop();
    EXPECT_FALSE(sampler->isRunning());
    const size_t before = samples.size();
    runFor(3);
    EXPECT_EQ(samples.size(), before);
}

TEST_F(PressureSamplerTest, ADeadSensorGivesNothingAndTimesOut) {
    device().setFault("barometer", hw::Fault{.dead = true});
    start(5);
    runFor(4.9);
    EXPECT_EQ(timeOuts, 0);
    runFor(0.2);
    EXPECT_EQ(timeOuts, 1);
    runFor(5);
    EXPECT_EQ(timeOuts, 1);
    EXPECT_TRUE(samples.empty());
}

// Stopped, it reports nothing more: neither a sample nor the time-out of one that never came.
TEST_F(PressureSamplerTest, StoppedItReportsNeitherSamplesNorTheTimeOut) {
    struct Case {
        const char* name;
        bool dead;
        double stopAfter;  // s
    };
    const Case cases[] = {
        {"a dead sensor, before its time-out", true, 2},
        {"a working sensor, at once", false, 0},
        {"a working sensor, mid-run", false, 2.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        loadDevice("iphone-15-pro");
        device().service<motion::MotionAccess>().setStatus(motion::MotionAuthorization::Authorized);
        if (c.dead) device().setFault("barometer", hw::Fault{.dead = true});
        sampler = std::make_shared<PressureSampler>();
        samples.clear();
        timeOuts = 0;
        start(5);
        runFor(c.stopAfter);
        sampler->stop();
        const size_t before = samples.size();
        runFor(10);
        EXPECT_EQ(samples.size(), before);
        EXPECT_EQ(timeOuts, 0);
        EXPECT_EQ(errors, 0);
    }
}

// ---- GPS ----

// Fixes in, the newest usable one's figures out: accuracies are taken as reported, negative ones
// too (the root of their squares), a position that is no number is no fix, and a position on the
// equator and the prime meridian is one.
TEST_F(SamplerTest, GpsKeepsTheNewestUsableFix) {
    struct Step {
        double latitude, longitude, horizontal, vertical;
        bool usable;
        float accuracy;  // of the newest usable fix
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Step steps[] = {
        {25.03, 121.56, -1, 5, true, std::sqrt(26.0f)}, {25.03, 121.56, 30, 40, true, 50},
        {48.85, 2.35, -1, -1, true, std::sqrt(2.0f)},   {0, 0, 12, -1, true, std::sqrt(145.0f)},
        {nan, 10, 5, 5, false, std::sqrt(145.0f)},      {-33.9, 151.2, 0, 0, true, 0},
    };
    int fixes = 0;
    auto tracker = gpsscreens::GpsTracker::create({.fix = [&](const hw::Location&) { ++fixes; }});
    EXPECT_FALSE(tracker->hasFix());
    int usable = 0;
    double latitude = 0, longitude = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(::testing::Message() << step.latitude << ", " << step.longitude);
        hw::Location location;
        location.coordinate = {step.latitude, step.longitude};
        location.horizontalAccuracy = step.horizontal;
        location.verticalAccuracy = step.vertical;
        tracker->takeFix(location);
        if (step.usable) {
            ++usable;
            latitude = step.latitude;
            longitude = step.longitude;
        }
        EXPECT_EQ(fixes, usable);
        EXPECT_EQ(tracker->hasFix(), usable > 0);
        EXPECT_EQ(tracker->coordinate().latitude, latitude);
        EXPECT_EQ(tracker->coordinate().longitude, longitude);
        EXPECT_FLOAT_EQ(tracker->accuracy(), step.accuracy);
    }
    // Stopped, it takes no more.
    tracker->stop();
    hw::Location late;
    late.coordinate = {1, 1};
    tracker->takeFix(late);
    EXPECT_EQ(fixes, usable);
    EXPECT_EQ(tracker->coordinate().latitude, latitude);
}

// Started, the tracker follows the receiver: each fix that arrives is taken, the newest kept; one
// without a position keeps the one before; stopped, it takes no more.
TEST_F(SamplerTest, GpsFollowsTheReceiversFixes) {
    device().location().setAuthorizationStatus(hw::AuthorizationStatus::AuthorizedWhenInUse);
    int fixes = 0;
    auto tracker = gpsscreens::GpsTracker::create({.fix = [&](const hw::Location&) { ++fixes; }});
    tracker->start();
    runFor(3);
    const int first = fixes;
    const auto at = [](double latitude, double longitude) {
        hw::Location location;
        location.coordinate = {latitude, longitude};
        location.horizontalAccuracy = 5;
        location.verticalAccuracy = 5;
        return location;
    };
    device().location().arriveAt(at(25.03, 121.56));
    runFor(0.5);
    EXPECT_EQ(fixes, first + 1);
    EXPECT_EQ(tracker->coordinate().latitude, 25.03);
    device().location().arriveAt(at(48.85, 2.35));
    runFor(0.5);
    EXPECT_EQ(tracker->coordinate().latitude, 48.85);
    EXPECT_EQ(tracker->coordinate().longitude, 2.35);
    device().location().arriveAt(at(std::numeric_limits<double>::quiet_NaN(), 10));
    runFor(0.5);
    EXPECT_EQ(tracker->coordinate().latitude, 48.85);
    EXPECT_EQ(fixes, first + 2);
    tracker->stop();
    device().location().arriveAt(at(-33.9, 151.2));
    runFor(0.5);
    EXPECT_EQ(tracker->coordinate().latitude, 48.85);
    EXPECT_EQ(fixes, first + 2);
}

// ---- torch ----

class TorchSamplerTest : public SamplerTest {
  protected:
    void SetUp() override {
        camera::CameraSystem::shared().setAuthorizationStatus(
            camera::AuthorizationStatus::Authorized);
    }
    void TearDown() override { torchcamera::setTorchOff(); }

    // One measurement asked for and waited on: its brightness, or nothing.
    std::optional<int32_t> measure() {
        const size_t before = measured.size();
        sampler->measureNextFrame();
        runFor(0.2);
        if (measured.size() == before) return std::nullopt;
        return measured.back();
    }
    bool start() {
        return sampler->start({}, [this](int32_t brightness) {
            EXPECT_TRUE(os::isMainThread());
            measured.push_back(brightness);
        });
    }

    std::shared_ptr<TorchSampler> sampler = std::make_shared<TorchSampler>();
    std::vector<int32_t> measured;
};

// Asked for, the next frame's brightness is handed to main once; the torch's light makes it
// brighter.
TEST_F(TorchSamplerTest, MeasuresTheNextFrameOnceAndSeesTheTorch) {
    ASSERT_TRUE(start());
    EXPECT_TRUE(sampler->isRunning());
    EXPECT_FALSE(sampler->cameraBlind()) << "nothing asked yet";
    runFor(0.5);
    EXPECT_TRUE(measured.empty()) << "no frame is measured unasked";
    sampler->measureNextFrame();
    EXPECT_TRUE(sampler->isMeasuring());
    sampler->measureNextFrame();  // the same request
    runFor(0.5);
    ASSERT_EQ(measured.size(), 1u);
    EXPECT_FALSE(sampler->isMeasuring());
    const int32_t off = measured[0];
    EXPECT_GT(off, 0);
    ASSERT_TRUE(torchcamera::switchTorch(true));
    runFor(0.1);
    const auto on = measure();
    ASSERT_TRUE(on);
    EXPECT_GT(*on, off + 10);
    ASSERT_TRUE(torchcamera::switchTorch(false));
    runFor(0.1);
    const auto offAgain = measure();
    ASSERT_TRUE(offAgain);
    EXPECT_LT(*offAgain, *on);
    EXPECT_EQ(sampler->measurements(), 3);
    EXPECT_TRUE(sampler->sawLight());
    EXPECT_FALSE(sampler->cameraBlind());
    // Stopped, it measures nothing more, and the camera stops filming: it is free for others.
    const std::shared_ptr<camera::CaptureSession> session = sampler->session();
    ASSERT_TRUE(session && session->isRunning());
    sampler->stop();
    EXPECT_FALSE(sampler->isRunning());
    EXPECT_FALSE(session->isRunning());
    EXPECT_FALSE(measure());
    EXPECT_EQ(measured.size(), 3u);
}

// The frame measured is the next one the camera gives after the ask, within a frame's time (the
// camera films 30 a second), wherever between two frames the ask comes.
TEST_F(TorchSamplerTest, TheFrameMeasuredIsTheNextOneAfterTheAsk) {
    ASSERT_TRUE(start());
    runFor(0.5);
    for (double offset : {0.0, 0.01, 0.02, 0.03}) {
        SCOPED_TRACE(offset);
        runFor(offset);
        const size_t before = measured.size();
        const double asked = os::Clock::shared().now();
        sampler->measureNextFrame();
        ASSERT_TRUE(os::RunLoop::main().runUntil([&] { return measured.size() > before; }, 1));
        EXPECT_LE(os::Clock::shared().now() - asked, 1.0 / 30 + 1e-6);
        EXPECT_EQ(measured.size(), before + 1);
    }
}

// Without a camera, or without leave to film with it, the sampler answers false and films
// nothing, also when it was filming before: the flashlight screens then fail at once instead of
// waiting for frames that never come.
TEST_F(TorchSamplerTest, WithoutACameraItMayFilmItAnswersFalseAndFilmsNothing) {
    struct Case {
        const char* name;
        bool cameras;
        camera::AuthorizationStatus access;
        bool filmingBefore;
    };
    const Case cases[] = {
        {"no camera", false, camera::AuthorizationStatus::Authorized, false},
        {"refused", true, camera::AuthorizationStatus::Denied, false},
        {"not asked yet", true, camera::AuthorizationStatus::NotDetermined, false},
        {"refused after a first start", true, camera::AuthorizationStatus::Denied, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        os::Value profile = os::parseJSON(
            *os::file::read(*os::Sandbox::shared().resourcePath("devices/iphone-15-pro.json")));
        if (!c.cameras) {
            os::Value kept = os::Value::array();
            for (const auto& part : profile["components"])
                if (part.get<std::string>().find("Camera") == std::string::npos && part != "faceID")
                    kept.push_back(part);
            profile["components"] = kept;
            profile["cameras"].erase("devices");
        }
        device().loadProfile(profile, "cameras");
        sampler = std::make_shared<TorchSampler>();
        measured.clear();
        std::shared_ptr<camera::CaptureSession> before;
        if (c.filmingBefore) {
            camera::CameraSystem::shared().setAuthorizationStatus(
                camera::AuthorizationStatus::Authorized);
            ASSERT_TRUE(start());
            ASSERT_TRUE(measure());
            measured.clear();
            before = sampler->session();
        }
        camera::CameraSystem::shared().setAuthorizationStatus(c.access);
        EXPECT_FALSE(start());
        EXPECT_FALSE(sampler->isRunning());
        if (before) {
            EXPECT_FALSE(before->isRunning()) << "the earlier filming stopped";
        }
        EXPECT_FALSE(sampler->session());
        EXPECT_FALSE(measure()) << "nothing is filmed";
        EXPECT_TRUE(measured.empty());
    }
}

// A dead back camera films black frames, lit or not: it could not watch the torch. A weak one
// still sees some light, down to the faintest.
TEST_F(TorchSamplerTest, ACameraThatShowsNoLightIsBlind) {
    struct Case {
        const char* name;
        hw::Fault fault;
        bool blind;
    };
    const Case cases[] = {
        {"dead", hw::Fault{.dead = true}, true},
        {"weak", hw::Fault{.gainDb = -30}, false},
        // The faintest light a frame can show (a brightness of 1, lit) is light seen.
        {"all but blind", hw::Fault{.gainDb = -40}, false},
        {"healthy", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        loadDevice("iphone-15-pro");
        camera::CameraSystem::shared().setAuthorizationStatus(
            camera::AuthorizationStatus::Authorized);
        device().setFault("backCamera", c.fault);
        measured.clear();
        ASSERT_TRUE(start());
        for (bool on : {false, true}) {
            ASSERT_TRUE(torchcamera::switchTorch(on));
            runFor(0.1);
            ASSERT_TRUE(measure());
        }
        EXPECT_EQ(sampler->cameraBlind(), c.blind);
        EXPECT_EQ(sampler->sawLight(), !c.blind);
        if (c.blind) {
            EXPECT_EQ(measured, (std::vector<int32_t>{0, 0}));
        }
        if (c.fault.gainDb == -40) {
            EXPECT_EQ(measured, (std::vector<int32_t>{0, 1}));
        }
        sampler->stop();
        torchcamera::setTorchOff();
    }
}

}  // namespace
