#pragma once
// The device's buttons and the ring/silent switch as a person uses them. A press tells what the
// system does with it (the Tester carries that out on the application): a volume button steps the
// system volume by 1/16, the side button locks the device, the home button (or, on a model
// without one, the home gesture) goes home, and the model's screenshot pair takes a screenshot.
// A button that is missing or dead ("volumeButtons", "volumeUpButton", "volumeDownButton",
// "sleepButton", "homeButton" faults) does nothing, nor does a stuck one (held down, it never
// clicks again); a dead "muteSwitch" moves without being sensed, a stuck one does not move.
#include <mutex>
#include <vector>

#include "hw/Device.h"
#include "hw/Timeline.h"

namespace buttons {

enum class Button { VolumeUp, VolumeDown, Side, Home };
enum class SystemAction { None, Volume, Lock, Home, Screenshot };

class Buttons : public hw::DeviceService {
  public:
    static constexpr float kVolumeStep = 1.0f / 16;

    explicit Buttons(hw::Device& device);
    void load(const hw::Profile& profile) override;

    bool has(Button button) const;
    bool works(Button button) const;

    SystemAction press(Button button);
    // Two buttons pressed together: the screenshot when they are the model's pair and both work.
    SystemAction pressTogether(Button first, Button second);
    // The model's pair: side and home, or side and volume up on a model without a home button.
    SystemAction pressScreenshotButtons();

    // The ring/silent switch: true while it is at silent.
    bool isSilent() const;
    void setSilent(bool silent);
    void toggleSilentSwitch() { setSilent(!isSilent()); }

    struct Press {
        double at = 0;
        Button button = Button::Home;
        bool registered = false;  // the button worked
    };
    std::vector<Press> presses() const;

  private:
    SystemAction act(Button button);

    hw::Device& device_;
    mutable std::mutex mutex_;
    bool silent_ = false;
    std::vector<Press> presses_;
    hw::Timeline timeline_;
};

}  // namespace buttons
