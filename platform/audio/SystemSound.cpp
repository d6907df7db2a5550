/*
 * Runs the device's vibration motor for one sound number and ignores the others.
 */
#include "audio/SystemSound.h"

#include "hw/Device.h"
#include "hw/Vibrator.h"

namespace audio {

void playSystemSound(uint32_t soundID) {
    if (soundID == kSystemSoundVibrate) hw::Device::current().service<hw::Vibrator>().vibrate();
}

}  // namespace audio
