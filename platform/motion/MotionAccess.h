#pragma once
// The device's motion-data permission and the sensor recordings the system keeps: one per device.
// The first request while undetermined shows the prompt; the scripted answer comes after a delay.
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "hw/Device.h"
#include "hw/Timeline.h"

namespace motion {

// The permission's values.
enum class MotionAuthorization { NotDetermined = 0, Restricted = 1, Denied = 2, Authorized = 3 };

class MotionAccess : public hw::DeviceService {
  public:
    explicit MotionAccess(hw::Device& device);
    void load(const hw::Profile& profile) override;

    MotionAuthorization status() const;
    void setStatus(MotionAuthorization status);
    // What the user answers to the prompts from now on (nullopt: they leave it up). A prompt
    // already up and left unanswered gets this answer after the answer delay.
    void setAnswer(std::optional<MotionAuthorization> answer);
    // Shows the prompt when the permission is undetermined (once at a time).
    void request();
    int prompts() const;

    // Accelerometer recordings kept by the system: [from, to) in clock seconds.
    void addRecording(double from, double to);
    std::vector<std::pair<double, double>> recordings() const;

  private:
    mutable std::mutex mutex_;
    MotionAuthorization status_ = MotionAuthorization::Authorized;
    // The prompt's answer comes in `answerDelay_`.
    void scheduleAnswerLocked(MotionAuthorization answer);

    std::optional<MotionAuthorization> answer_ = MotionAuthorization::Authorized;
    double answerDelay_ = 0.5;
    bool prompting_ = false;
    bool answering_ = false;  // the shown prompt's answer is on its way
    int prompts_ = 0;
    std::vector<std::pair<double, double>> recordings_;
    hw::Timeline timeline_;
};

}  // namespace motion
