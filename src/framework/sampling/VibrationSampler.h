#pragma once
// The measurement around the vibration motor, shared by the one-tap check and the vibrator screen:
// the motor runs a number of times, a second apart, while the accelerometer is sampled every
// 0.01 s. Each record holds how much the motion's magnitude (|x| + |y| + |z|, in g) changed since
// the sample before and whether a vibration began just before it. Each user judges the records by
// its own rule.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "os/Timer.h"

namespace motion {
class MotionManager;
}

class VibrationSampler : public std::enable_shared_from_this<VibrationSampler> {
  public:
    static constexpr double kSampleInterval = 0.01;
    static constexpr double kVibrationInterval = 1.0;

    struct Record {
        float change = 0;
        float marker = 0;  // 1 when a vibration began just before this sample
    };
    // The records filled, in order; called once, on main, after the last vibration's second.
    using Finished = std::function<void(const std::vector<Record>& records)>;

    // Only a phone is held so that its motor shakes it measurably.
    static bool hasMotor();

    // `vibrations` runs of the motor; at most `capacity` records are kept. Without `withSensor`
    // every magnitude reads 0 (no accelerometer is used).
    VibrationSampler(int vibrations, size_t capacity, bool withSensor);
    ~VibrationSampler();
    VibrationSampler(const VibrationSampler&) = delete;
    VibrationSampler& operator=(const VibrationSampler&) = delete;

    void start(Finished finished);
    // Stops the timers and the sensor; nothing is reported after it.
    void stop();

    // Vibration-timer ticks so far.
    int ticks() const { return vibCnt_; }
    size_t count() const { return records_.size(); }
    const std::vector<Record>& records() const { return records_; }

    // One tick of each timer (the timers call them; tests may too).
    void ToVibrate();
    void getVibData();
    // One sample's magnitude, as getVibData takes it from the accelerometer: the first after a
    // start only sets the base, every later one adds a record while there is room.
    void takeMagnitude(double magnitude);
    // |x| + |y| + |z| of a reading, in g.
    static double magnitude(double x, double y, double z);

  private:
    int vibrations_;
    size_t capacity_;
    std::unique_ptr<motion::MotionManager> cmManager_;
    Finished finished_;
    bool vibInit_ = true;
    int vibCnt_ = 0;
    os::TimerSlot vibTimer_, cmTimer_;
    std::vector<Record> records_;
    // The previous sample's magnitude and the vibration count it saw.
    double previousMagnitude_ = 0;
    int previousVibCnt_ = 0;
};
