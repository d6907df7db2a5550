/*
 * Drives the simulated motion sensors, compass, GPS receiver and battery through profile scripts,
 * faults and direct setters, and checks what is read back. The sensor tests take the clock's time
 * once and ask for readings at absolute times after it, so they need no run loop. The heading, GPS
 * and charging tests wait for delegate calls or a changing battery level and therefore advance the
 * main run loop. A test loads a profile first, then sets faults, then samples. The last group
 * parses profile sections directly and checks which field a refusal names.
 */
#include "hw/MotionSensors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "DeviceFixture.h"
#include "hw/Accelerometer.h"
#include "hw/Battery.h"
#include "hw/Device.h"
#include "hw/Location.h"
#include "os/Clock.h"
#include "os/RunLoop.h"

namespace {

// The sensors are read at absolute times on this clock, so a test stores one value as t0 and adds
// its offsets to that.
double clockNow() {
    return os::Clock::shared().now();
}

// The default profile with a scripted `motion` section.
os::Value withMotion(os::Value motion) {
    // Works on a copy of the current profile's JSON, so nothing changes on the device until the
    // caller passes the result to loadProfile. The motion section is replaced whole, not merged: a
    // key left out of the argument is gone, while the other sections stay as they were.
    hw::Device& device = hw::Device::current();
    os::Value json = device.profile().json;
    json["motion"] = std::move(motion);
    return json;
}

// The accessors look the service up at each call, so no test keeps a sensor reference across a
// profile load.
class MotionSensorsTest : public kvtest::DeviceTest {
  protected:
    hw::Gyroscope& gyro() { return device().service<hw::Gyroscope>(); }
    hw::Magnetometer& compass() { return device().service<hw::Magnetometer>(); }
    hw::Barometer& barometer() { return device().service<hw::Barometer>(); }
    hw::Accelerometer& accelerometer() { return device().service<hw::Accelerometer>(); }
};

TEST_F(MotionSensorsTest, ProfileKeysScriptEachSensorOverTime) {
    // A key frame without a ramp holds the previous value until its time and then jumps; with a
    // ramp the value moves in a straight line from the frame before it. Heading at 3.5 s is 10 +
    // 360 * 3.5 / 4 = 325. At 4 s the scripted 370 reads as 10, because a heading wraps at a full
    // turn.
    device().loadProfile(withMotion({
        {"declination", 15},
        {"heading", {{{"at", 0}, {"value", 10}}, {{"at", 4}, {"value", 370}, {"ramp", true}}}},
        {"pressure", {{{"at", 0}, {"value", 100.0}}, {{"at", 10}, {"value", 99.0}}}},
        {"accelerometer", {{{"at", 2}, {"x", 1}, {"z", 0}}}},
        {"gyroscope", {{{"at", 0}, {"z", 0}}, {{"at", 1}, {"z", 2}, {"ramp", true}}}},
    }));
    // Taken straight after the load, so that t0 + at falls on the same moment as the script's own
    // "at" times.
    const double t0 = clockNow();
    struct Sample {
        double at;
        double heading, pressure, ax, az, gz;
    };
    // Heading ramps 10 -> 370 over 4 s (a whole turn), the pressure steps down at 10 s, the
    // device is stood on its side at 2 s and starts turning over the first second.
    const Sample table[] = {
        {0, 10, 100.0, 0, -1, 0},   {1, 100, 100.0, 0, -1, 2}, {2, 190, 100.0, 1, 0, 2},
        {3.5, 325, 100.0, 1, 0, 2}, {4, 10, 100.0, 1, 0, 2},   {12, 10, 99.0, 1, 0, 2},
    };
    // Before its first frame at 2 s the accelerometer reads the device lying flat, z = -1. The z
    // rotation rate has climbed from 0 to 2 by the 1 s row and keeps that value afterwards. The
    // tolerances leave room for the jitter of a healthy sensor.
    for (const Sample& s : table) {
        SCOPED_TRACE(s.at);
        const double t = t0 + s.at;
        EXPECT_NEAR(compass().magneticHeadingAt(t), s.heading, 1.0);
        EXPECT_NEAR(barometer().pressureAt(t), s.pressure, 0.01);
        EXPECT_NEAR(accelerometer().accelerationAt(t).x, s.ax, 0.01);
        EXPECT_NEAR(accelerometer().accelerationAt(t).z, s.az, 0.01);
        EXPECT_NEAR(gyro().rotationRateAt(t).z, s.gz, 0.02);
    }
    // Compared exactly, since the declination is a setting of the profile and not a noisy reading.
    EXPECT_DOUBLE_EQ(compass().declination(), 15);
}

TEST_F(MotionSensorsTest, ATestMovesTheDeviceFromNowOn) {
    // No clock time is run between these calls and the readings, so the movements below share t0
    // as their start.
    const double t0 = clockNow();
    // The turn is relative and builds on the heading set just before it: 180 degrees in 2 s from
    // 90 gives 180 after one second, and 270 once the turn is over.
    compass().setHeading(90);
    compass().turn(180, 2);
    barometer().setPressure(95, 1);
    gyro().twist(8, 0.2);
    accelerometer().setRest({0, -1, 0}, 1);
    EXPECT_NEAR(compass().magneticHeadingAt(t0 + 1), 180, 1);
    EXPECT_NEAR(compass().magneticHeadingAt(t0 + 5), 270, 1);
    // Halfway through the one-second change the pressure is midway between the profile's 101.2 and
    // the target 95, which is 98.1. The rest vector moves the same way, so its y is at -0.5 on the
    // path from 0 to -1.
    EXPECT_NEAR(barometer().pressureAt(t0 + 0.5), (101.2 + 95) / 2, 0.02);
    EXPECT_NEAR(accelerometer().accelerationAt(t0 + 0.5).y, -0.5, 0.01);
    // The twist alternates direction every 1/30 s, then stops.
    EXPECT_NEAR(gyro().rotationRateAt(t0 + 0.01).z, 8, 0.05);
    // 0.05 s lies in the second stretch, between 1/30 and 2/30 s, so the sign is reversed. 0.5 s
    // is past the twist's 0.2 s, so the rate is back at zero.
    EXPECT_NEAR(gyro().rotationRateAt(t0 + 0.05).z, -8, 0.05);
    EXPECT_NEAR(gyro().rotationRateAt(t0 + 0.5).z, 0, 0.05);
}

// A run's clock starts at the launch's wall time. Launched a moment or a day later, the same
// device reads the same noise at the same time since it started, so a run gives the same table.
TEST_F(MotionSensorsTest, NoiseIsTheSameWhicheverMomentTheDeviceStartsAt) {
    // Copied before the loop, so that the three launches load identical JSON and differ in their
    // start time alone.
    const os::Value profile = device().profile().json;
    std::vector<std::vector<double>> runs;
    for (const double launch : {1.8e9, 1.8e9 + 0.37, 1.8e9 + 86400.5}) {
        SCOPED_TRACE(launch);
        // The clock has to be set before the load, because the device counts its running time from
        // the moment it is loaded. The faults and the tremor follow the load, so they apply to the
        // device that is being sampled.
        os::Clock::shared().setNow(launch);
        device().loadProfile(profile);
        device().setFault("accelerometer", {.noise = 0.05});
        device().setFault("gyroscope", {.noise = 0.5});
        accelerometer().setHandTremor(0.02);  // held in a hand, as in a run
        std::vector<double> readings;
        for (int i = 0; i < 30; ++i) {
            // Near 1.8e9 a double resolves about 2.4e-7 s, so launch + i * 0.01 lies at a slightly
            // different distance from each launch. The exact comparison below therefore also
            // demands that such rounding does not reach the noise.
            const double t = launch + i * 0.01;
            readings.push_back(accelerometer().accelerationAt(t).x);
            readings.push_back(gyro().rotationRateAt(t).z);
        }
        runs.push_back(std::move(readings));
    }
    // Readings alternate between accelerometer and gyroscope, so indices 0 and 2 are two
    // successive accelerometer samples. Without this check a sensor with no noise at all would
    // pass the comparisons that follow.
    EXPECT_NE(runs[0][0], runs[0][2]) << "the sensor is noisy";
    EXPECT_EQ(runs[0], runs[1]);
    EXPECT_EQ(runs[0], runs[2]);
}

// A noisy part draws its noise afresh at each reading, from the device's own seed: read once a
// second, as the altimeter is, a barometer noisy by 1 kPa spreads its readings over its noise,
// and two devices do not read the same noise.
TEST_F(MotionSensorsTest, NoiseIsDrawnAfreshAtEachReadingFromTheDevicesSeed) {
    // One copy serves both rounds; the identifier is the one field changed between them, so a
    // difference in the noise can come from nothing else in the profile.
    os::Value profile = device().profile().json;
    std::vector<std::vector<double>> devices;
    for (const char* identifier :
         {"0000000000000000000000000000000000000001", "8c1f4e2a9b7d3c5e6f0a1b2c3d4e5f60718293a4"}) {
        SCOPED_TRACE(identifier);
        profile["deviceIdentifier"] = identifier;
        device().loadProfile(profile);
        device().setFault("barometer", {.noise = 1});
        const double t0 = clockNow();
        std::vector<double> readings;
        // Subtracting the clean 101.2 kPa leaves the noise alone. The readings are a second apart,
        // so noise that was drawn once and then held would show up as a deviation near zero.
        for (int i = 1; i <= 60; ++i) readings.push_back(barometer().pressureAt(t0 + i) - 101.2);
        double mean = 0;
        for (double r : readings) mean += r / static_cast<double>(readings.size());
        double square = 0;
        for (double r : readings) square += (r - mean) * (r - mean);
        // The spread is taken about the measured mean, not about zero, so an offset cannot pass
        // for noise. With 60 readings the mean itself strays by about 0.577 / sqrt(60) = 0.075,
        // which is why 0.25 is a comfortable limit.
        const double deviation = std::sqrt(square / static_cast<double>(readings.size()));
        // Uniform in -1 ... 1 kPa: a deviation of 1/sqrt(3) about a mean near the clean value.
        EXPECT_NEAR(mean, 0, 0.25);
        EXPECT_NEAR(deviation, 0.577, 0.12);
        devices.push_back(std::move(readings));
    }
    EXPECT_NE(devices[0], devices[1]);
}

// What each fault makes of a sensor, sampled over a second at 60 Hz.
struct FaultCase {
    const char* name;
    const char* part;
    hw::Fault fault;
    bool silent;    // reads nothing at all (zero or no answer)
    bool constant;  // the same value at every sample
    double spread;  // largest distance from the clean value at least
};

// GoogleTest finds this overload by the argument's type and prints the case's name in its messages
// in place of the raw bytes of the struct.
void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << c.name;
}

class SensorFaults : public MotionSensorsTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(SensorFaults, ChangeWhatTheSensorReports) {
    const FaultCase& c = GetParam();
    // The movement set after the fault supplies the clean values used below, a rate of 1 and a
    // pressure of 100. A gyroscope stuck at rest goes on reading 0, which is 1 away from clean and
    // meets its limit of 0.99.
    device().setFault(c.part, c.fault);
    gyro().setRate({0, 0, 1});
    barometer().setPressure(100);
    const double t0 = clockNow();
    std::vector<double> values;
    for (int i = 0; i < 60; ++i) {
        // Sampling begins a second after the settings were made and takes 60 readings, 1/60 s
        // apart.
        const double t = t0 + 1 + i / 60.0;
        if (std::string(c.part) == "gyroscope") values.push_back(gyro().rotationRateAt(t).z);
        if (std::string(c.part) == "barometer") {
            // A barometer may give no answer, so it is asked first and silence is recorded as 0.
            // The gyroscope has no such question here: a dead one is expected to read 0 by itself.
            values.push_back(barometer().answers() ? barometer().pressureAt(t) : 0);
        }
    }
    const double clean = std::string(c.part) == "gyroscope" ? 1 : 100;
    double spread = 0;
    bool constant = true;
    for (double v : values) {
        spread = std::max(spread, std::fabs(v - clean));
        // Exact equality is meant. Even a healthy sensor jitters, so identical samples are the
        // sign of a dead or stuck part.
        constant = constant && v == values.front();
    }
    if (c.silent) {
        // Looking at the first value is enough, because the silent cases are also marked constant
        // and the last check extends the zero to the whole series.
        EXPECT_EQ(values.front(), 0);
    } else {
        // The limit is a minimum, so the healthy cases with 0 pass whatever their jitter; how
        // small that jitter must be is checked in HealthySensorsJitterOnlyALittle.
        EXPECT_GE(spread, c.spread);
    }
    EXPECT_EQ(constant, c.constant);
}

// A gain of -6 dB scales the rate by 10^(-6/20), about 0.501, so a clean 1 reads near 0.5 and the
// spread exceeds 0.45. For the noisy parts the limit lies well below the noise amplitude, since 60
// random samples need not come near the extreme.
INSTANTIATE_TEST_SUITE_P(
    Faults, SensorFaults,
    ::testing::Values(
        FaultCase{"healthy gyroscope", "gyroscope", {}, false, false, 0},
        FaultCase{"dead gyroscope", "gyroscope", {.dead = true}, true, true, 0},
        // Stuck at the rest it had when the device loaded, whatever the device does since.
        FaultCase{"stuck gyroscope", "gyroscope", {.stuck = true}, false, true, 0.99},
        FaultCase{"noisy gyroscope", "gyroscope", {.noise = 2}, false, false, 1.0},
        FaultCase{"weak gyroscope", "gyroscope", {.gainDb = -6}, false, false, 0.45},
        FaultCase{"healthy barometer", "barometer", {}, false, false, 0},
        FaultCase{"dead barometer", "barometer", {.dead = true}, true, true, 0},
        FaultCase{"noisy barometer", "barometer", {.noise = 0.5}, false, false, 0.3}),
    [](const auto& info) {
        // GoogleTest accepts only letters, digits and underscores in a parameter's name, so the
        // spaces have to go.
        std::string name = info.param.name;
        for (char& ch : name)
            if (ch == ' ') ch = '_';
        return name;
    });

TEST_F(MotionSensorsTest, HealthySensorsJitterOnlyALittle) {
    const double t0 = clockNow();
    for (int i = 0; i < 100; ++i) {
        const double t = t0 + i * 0.01;
        // The bounds apply to a device that nobody has moved: no rotation, the profile's 101.2
        // kPa, and gravity along -z.
        EXPECT_LT(std::fabs(gyro().rotationRateAt(t).x), 0.01);
        EXPECT_NEAR(barometer().pressureAt(t), 101.2, 0.005);
        EXPECT_NEAR(accelerometer().accelerationAt(t).z, -1, 0.005);
    }
    // The same instant reads the same for every reader.
    EXPECT_EQ(gyro().rotationRateAt(t0 + 0.123), gyro().rotationRateAt(t0 + 0.123));
}

TEST_F(MotionSensorsTest, AltitudeFollowsThePressure) {
    EXPECT_DOUBLE_EQ(hw::altitudeChange(101.325, 101.325), 0);
    // About 8.3 m per 0.1 kPa near sea level; higher is lower pressure.
    EXPECT_NEAR(hw::altitudeChange(101.325, 101.225), 8.3, 0.2);
    EXPECT_NEAR(hw::altitudeChange(101.325, 101.425), -8.3, 0.2);
    // A reference pressure of zero has no meaningful ratio; the function answers 0, not an
    // infinite height.
    EXPECT_EQ(hw::altitudeChange(0, 100), 0);
}

// ---- the compass through the location managers ----

class HeadingRecorder : public hw::LocationManagerDelegate {
  public:
    void locationManager_didUpdateHeading(hw::LocationManager&, const hw::Heading& h) override {
        headings.push_back(h);
    }
    std::vector<hw::Heading> headings;
};

class HeadingTest : public MotionSensorsTest {
  protected:
    // The recorder's default initializer has already run when this body starts, although the
    // member is declared after the manager, so the delegate set here exists.
    HeadingTest() {
        manager = hw::LocationManager::create();
        manager->setDelegate(recorder);
    }
    std::shared_ptr<hw::LocationManager> manager;
    std::shared_ptr<HeadingRecorder> recorder = std::make_shared<HeadingRecorder>();
};

TEST_F(HeadingTest, TurningTheDeviceTurnsTheHeadingTenTimesASecond) {
    // Without a filter each sample is delivered. 360 degrees in 4 s is 9 degrees per 0.1 s, so
    // sample i is expected at (i + 1) * 9. Running 0.05 s past the fortieth sample keeps the count
    // off the boundary between two samples.
    manager->setHeadingFilter(hw::kHeadingFilterNone);
    manager->startUpdatingHeading();
    compass().turn(360, 4);
    os::RunLoop::main().runFor(4.05);
    ASSERT_EQ(recorder->headings.size(), 40u);
    // Adding 720 + 180 keeps the argument of fmod positive and centres the result on zero. For the
    // last sample, a reading of 359.8 against 360 gives 899.8, then 179.8 after fmod, then -0.2; a
    // reading of 0.2 gives 0.2.
    for (size_t i = 0; i < recorder->headings.size(); ++i) {
        // Around the circle: the compass's jitter may read a full turn as just under 360.
        const double off =
            std::fmod(recorder->headings[i].magneticHeading - (i + 1) * 9.0 + 720 + 180, 360) - 180;
        EXPECT_NEAR(off, 0, 1) << recorder->headings[i].magneticHeading;
    }
    // A further second would bring ten more samples if updates went on after the stop.
    manager->stopUpdatingHeading();
    os::RunLoop::main().runFor(1);
    EXPECT_EQ(recorder->headings.size(), 40u);
}

TEST_F(HeadingTest, TrueHeadingNeedsAKnownPosition) {
    compass().setHeading(100);
    manager->setHeadingFilter(hw::kHeadingFilterNone);
    manager->startUpdatingHeading();
    // No permission yet: no position, so no true north.
    os::RunLoop::main().runFor(0.15);
    // Must be fatal, since calling back() on an empty vector is undefined.
    ASSERT_FALSE(recorder->headings.empty());
    EXPECT_EQ(recorder->headings.back().trueHeading, -1);
    // Permission is granted while heading updates are running: the same manager has to pick up the
    // position without being restarted. The true heading is then the magnetic 100 plus 15.2.
    device().location().setAuthorizationStatus(hw::AuthorizationStatus::AuthorizedWhenInUse);
    os::RunLoop::main().runFor(0.15);
    EXPECT_NEAR(recorder->headings.back().magneticHeading, 100, 1);
    EXPECT_NEAR(recorder->headings.back().trueHeading, 115.2, 1);  // the profile's declination
}

TEST_F(HeadingTest, TheFilterHoldsBackSmallChanges) {
    // Samples come at about 1, 2, ... 25 degrees. The first is delivered, then those near 11 and
    // 21; the next would need 31, which the turn never reaches. Jitter can push a delivery to the
    // following sample, hence the tolerance of one degree.
    manager->setHeadingFilter(10);
    manager->startUpdatingHeading();
    compass().turn(25, 2.5);  // one degree per 0.1 s
    os::RunLoop::main().runFor(2.55);
    // The first sample, then one each 10 degrees.
    ASSERT_EQ(recorder->headings.size(), 3u);
    EXPECT_NEAR(recorder->headings[1].magneticHeading, recorder->headings[0].magneticHeading + 10,
                1);
}

TEST_F(HeadingTest, NoHeadingWithoutAWorkingCompass) {
    for (const char* profile : {"iphone-15-pro-worn", "ipod-touch-7"}) {
        SCOPED_TRACE(profile);
        // The manager from the fixture's constructor is kept while the device is swapped, so it
        // must follow the current device. Starting updates without a usable compass is allowed and
        // simply delivers nothing.
        loadDevice(profile);
        EXPECT_FALSE(hw::LocationManager::headingAvailable());
        manager->startUpdatingHeading();
        os::RunLoop::main().runFor(1);
        EXPECT_TRUE(recorder->headings.empty());
        manager->stopUpdatingHeading();
    }
    loadDevice("iphone-15-pro");
    EXPECT_TRUE(hw::LocationManager::headingAvailable());
}

// ---- weak GPS ----

class FixRecorder : public hw::LocationManagerDelegate {
  public:
    void locationManager_didUpdateLocations(hw::LocationManager&,
                                            const std::vector<hw::Location>& l) override {
        // Times count from the recorder's own construction, so it has to be made right before
        // updates start. Fixes delivered in one call get the same arrival time.
        for (const auto& fix : l) fixes.emplace_back(os::Clock::shared().now() - start, fix);
    }
    double start = os::Clock::shared().now();
    std::vector<std::pair<double, hw::Location>> fixes;
};

// A healthy receiver answers after about one second, the worn one after about forty. A limit of 0
// in accuracyAbove asks for no more than a positive error radius.
TEST_F(MotionSensorsTest, AWeakReceiverIsLateAndCoarse) {
    struct Case {
        const char* profile;
        bool fix;
        double atLeast, atMost;  // seconds to the first fix
        double accuracyAbove;    // the combined accuracy is worse than this
    };
    for (const Case& c :
         {Case{"iphone-8", true, 0.9, 1.1, 0}, Case{"iphone-8-worn", true, 39, 41, 163},
          Case{"iphone-15-pro", true, 0.9, 1.1, 0}}) {
        SCOPED_TRACE(c.profile);
        loadDevice(c.profile);
        device().location().setAuthorizationStatus(hw::AuthorizationStatus::AuthorizedWhenInUse);
        auto recorder = std::make_shared<FixRecorder>();
        auto manager = hw::LocationManager::create();
        manager->setDelegate(recorder);
        manager->startUpdatingLocation();
        os::RunLoop::main().runFor(60);
        // Fatal, because front() below needs at least one fix.
        ASSERT_EQ(!recorder->fixes.empty(), c.fix);
        const auto& [at, fix] = recorder->fixes.front();
        EXPECT_GE(at, c.atLeast);
        EXPECT_LE(at, c.atMost);
        // Horizontal and vertical accuracy are joined as the root of the sum of their squares, so
        // the limit of 163 applies to the two together and not to either alone.
        EXPECT_GT(std::hypot(fix.horizontalAccuracy, fix.verticalAccuracy), c.accuracyAbove);
        manager->stopUpdatingLocation();
    }
    // A dead receiver hears nothing.
    loadDevice("iphone-8");
    // The fault follows the load so that it lands on the freshly loaded device. The 60 s that
    // follow outlast the worn receiver's 40, so an empty list means silence and not mere lateness.
    device().setFault("gps", {.dead = true});
    device().location().setAuthorizationStatus(hw::AuthorizationStatus::AuthorizedWhenInUse);
    auto recorder = std::make_shared<FixRecorder>();
    auto manager = hw::LocationManager::create();
    manager->setDelegate(recorder);
    manager->startUpdatingLocation();
    os::RunLoop::main().runFor(60);
    EXPECT_TRUE(recorder->fixes.empty());
}

// ---- the charging curve ----

class ChargingTest : public kvtest::DeviceTest {
  protected:
    hw::Battery& battery() { return device().battery(); }
    // Seconds until the level has risen by `points` percentage points, or -1 within an hour.
    double secondsToRise(int points) {
        const double start = clockNow();
        const float from = battery().level();
        // Runs the loop until the level has risen or 3600 s of its time have passed. The 1e-4
        // subtracted from the target keeps float rounding in from + points / 100 from delaying the
        // end by a whole percent.
        const bool done = os::RunLoop::main().runUntil(
            [&] { return battery().level() >= from + points / 100.0f - 1e-4f; }, 3600);
        return done ? clockNow() - start : -1;
    }
};

TEST_F(ChargingTest, TheChargerDecidesHowFastTheLevelRises) {
    // The expected times follow from the rates for two points: 2 * 54 = 108 s by cable, twice that
    // on the pad, 2 / 0.015 = 133.3 s above the taper. The slow charger gives 2 / 0.003 = 667 s,
    // times a capacity of about 0.74, close to 494 s.
    struct Case {
        const char* name;
        const char* profile;
        hw::Charger charger;
        double level;
        double seconds;  // for two percentage points; -1: never
        hw::BatteryState state;
    };
    // iPhone 15 Pro: 1 % in 54 s by cable below 80 %.
    const Case cases[] = {
        {"cable", "iphone-15-pro", hw::Charger::Cable, 0.50, 108, hw::BatteryState::Charging},
        // The iPhone 8 halves its 0.03 % a second above 80 %.
        {"cable above the taper", "iphone-8", hw::Charger::Cable, 0.85, 133.3,
         hw::BatteryState::Charging},
        {"wireless pad", "iphone-15-pro", hw::Charger::Wireless, 0.50, 216,
         hw::BatteryState::Charging},
        {"dead wireless coil", "iphone-15-pro-worn", hw::Charger::Wireless, 0.50, -1,
         hw::BatteryState::Unplugged},
        {"no wireless charging", "ipad-air-wifi", hw::Charger::Wireless, 0.50, -1,
         hw::BatteryState::Unplugged},
        // The worn iPhone 8's charger is weak (-20 dB): a tenth of 0.03 % a second, into a
        // battery worn to 74 % of its capacity, which fills each percent sooner.
        {"slow charger", "iphone-8-worn", hw::Charger::Cable, 0.50, 494.2,
         hw::BatteryState::Charging},
        {"healthy charger", "iphone-8", hw::Charger::Cable, 0.50, 66.7, hw::BatteryState::Charging},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        loadDevice(c.profile);
        battery().setMonitoringEnabled(true, "test");
        // The level is set with nothing connected, and the charger comes last, so the measured
        // rise starts at the case's level and state() reflects this charger alone.
        battery().connectCharger(hw::Charger::None);
        battery().setLevel(c.level);
        battery().connectCharger(c.charger);
        EXPECT_EQ(battery().state(), c.state);
        const double seconds = secondsToRise(2);
        if (c.seconds < 0) {
            // Here -1 is the marker secondsToRise returns after a full hour without the rise, so
            // it is compared exactly.
            EXPECT_EQ(seconds, -1);
        } else {
            EXPECT_NEAR(seconds, c.seconds, 1.5);
        }
        battery().setMonitoringEnabled(false, "test");
    }
}

TEST_F(ChargingTest, ACablePluggedAtFullReadsFullAndUnpluggingStops) {
    battery().setMonitoringEnabled(true, "test");
    battery().setLevel(1.0);
    battery().connectCharger(hw::Charger::Cable);
    EXPECT_EQ(battery().state(), hw::BatteryState::Full);
    // Connected but full: the rate is zero although the cable is still in. Lowering the level and
    // connecting again must bring the rate back.
    EXPECT_EQ(battery().chargeRate(), 0);
    battery().setLevel(0.4);
    battery().connectCharger(hw::Charger::Cable);
    EXPECT_GT(battery().chargeRate(), 0);
    battery().connectCharger(hw::Charger::None);
    EXPECT_EQ(battery().state(), hw::BatteryState::Unplugged);
    EXPECT_EQ(battery().charger(), hw::Charger::None);
    EXPECT_EQ(secondsToRise(1), -1);
}

TEST_F(ChargingTest, AWornBatteryReportsItsHealthAndADeadOneNeverFills) {
    EXPECT_DOUBLE_EQ(battery().health(), 1.0);
    loadDevice("iphone-8-worn");
    EXPECT_NEAR(battery().health(), 0.74, 0.01);
    loadDevice("iphone-8");
    device().setFault("battery", {.dead = true});
    battery().setMonitoringEnabled(true, "test");
    battery().connectCharger(hw::Charger::Cable);
    // The state tells that a charger is connected, not that the level moves: a dead battery says
    // Charging and still gains nothing in an hour.
    EXPECT_EQ(battery().state(), hw::BatteryState::Charging);
    EXPECT_EQ(secondsToRise(1), -1);
}

TEST_F(ChargingTest, TheProfileTimelinePlugsAndUnplugs) {
    os::Value json = device().profile().json;
    // Replaces the whole battery section. The rate of 0.01 is one percent a second by cable, and
    // wireless runs at half of it.
    json["battery"] = {
        {"level", 0.5},
        {"chargeRate", 0.01},
        {"timeline", {{{"at", 10}, {"charger", "wireless"}}, {{"at", 21}, {"charger", "none"}}}}};
    device().loadProfile(json);
    battery().setMonitoringEnabled(true, "test");
    // Stops just short of the event at 10 s; the next run then ends at 15 s.
    os::RunLoop::main().runFor(9.9);
    EXPECT_EQ(battery().state(), hw::BatteryState::Unplugged);
    os::RunLoop::main().runFor(5.1);  // 5 s at half of 1 % a second
    EXPECT_EQ(battery().charger(), hw::Charger::Wireless);
    // Five seconds at 0.005 add 0.025, yet 0.52 is expected and not 0.525: the level is reported
    // in whole percents, rounded down. Likewise the 11 s on the pad add 0.055, which reads as 0.55
    // at the end.
    EXPECT_FLOAT_EQ(battery().level(), 0.52f);
    os::RunLoop::main().runFor(10);
    EXPECT_EQ(battery().state(), hw::BatteryState::Unplugged);
    EXPECT_FLOAT_EQ(battery().level(), 0.55f);
}

}  // namespace

namespace {

// ---- the profile's sections of the motion sensors, buttons, biometrics and accessories ----

class DeviceServiceSections : public kvtest::DeviceTest {};

TEST_F(DeviceServiceSections, AreReadAndBadOnesNamed) {
    const os::Value good = {
        {"motion",
         {{"declination", 3},
          {"authorization", "denied"},
          {"heading", {{{"at", 0}, {"value", 45}}}},
          {"pressure", {{{"at", 1}, {"value", 99}, {"ramp", true}}}}}},
        {"buttons", {{"silent", true}}},
        {"biometrics", {{"enrolled", false}, {"replies", {"failed", "success"}}}},
        {"accessories", {{{"name", "Dock"}, {"protocols", {"a.b"}}}}},
    };
    os::Value json = device().profile().json;
    // Each section is laid whole over a profile that already loads, so the required fields outside
    // these sections are present.
    for (const auto& [key, value] : good.items()) json[key] = value;
    const hw::Profile p = hw::Profile::parse(json, "sections");
    EXPECT_EQ(p.motion.declination, 3);
    EXPECT_EQ(p.motion.authorization, 2);
    // Fatal, so that the index below is never used on an empty list.
    ASSERT_EQ(p.motion.pressure.size(), 1u);
    EXPECT_TRUE(p.motion.pressure[0].ramp);
    EXPECT_TRUE(p.buttons.silent);
    EXPECT_FALSE(p.biometrics.enrolled);
    EXPECT_EQ(p.biometrics.replies, (std::vector<std::string>{"failed", "success"}));
    ASSERT_EQ(p.accessories.size(), 1u);
    EXPECT_EQ(p.accessories[0].protocols, std::vector<std::string>{"a.b"});

    // The field is the full path to the wrong entry, with list positions counted from zero in
    // brackets: the second reply is biometrics.replies[1].
    struct Bad {
        const char* section;
        os::Value value;
        const char* field;
    };
    const Bad bad[] = {
        {"motion", {{"heading", {{{"at", 0}}}}}, "motion.heading[0].value"},
        {"motion", {{"pressure", {{{"at", 0}, {"value", 500}}}}}, "motion.pressure[0].value"},
        {"motion", {{"accelerometer", {{{"at", -1}, {"x", 0}}}}}, "motion.accelerometer[0].at"},
        {"motion", {{"answer", "notDetermined"}}, "motion.answer"},
        {"motion", {{"authorization", "maybe"}}, "motion.authorization"},
        {"motion", {{"compass", 1}}, "motion.compass"},
        {"buttons", {{"silent", "yes"}}, "buttons.silent"},
        {"biometrics", {{"replies", {"success", "maybe"}}}, "biometrics.replies[1]"},
        {"accessories", {{{"manufacturer", "x"}}}, "accessories[0].name"},
        {"battery", {{"level", 0.5}, {"charger", "solar"}}, "battery.charger"},
        {"battery", {{"level", 0.5}, {"taperFrom", 2}}, "battery.taperFrom"},
        {"faults", {{"gyroscope", {{"stuck", 1}}}}, "faults.gyroscope.stuck"},
        {"faults", {{"charger", {{"gainDb", -200}}}}, "faults.charger.gainDb"},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.field);
        // A fresh copy for each case, so one broken section cannot be the reason that the next one
        // is refused.
        os::Value broken = device().profile().json;
        broken[b.section] = b.value;
        try {
            hw::Profile::parse(broken, "bad");
            // A non-fatal failure, so the remaining cases still run after one is wrongly accepted.
            ADD_FAILURE() << "accepted";
        } catch (const hw::ProfileError& e) {
            EXPECT_EQ(e.field(), b.field);
        }
    }
}

}  // namespace
