// The system output volume, set from the app.
#include <algorithm>

#include "core/CustomSetting.h"
#include "hw/AudioRoute.h"
#include "hw/Device.h"

void CustomSetting::setAudioVolume(float volume) {
    auto& audio = hw::Device::current().audio();
    if (volume < 0) {
        // Only prepares the volume control.
        showInfoOnMonitor("Initialize volume UI.");
        return;
    }
    if (volume == audio.outputVolume()) {
        showInfoOnMonitorWithFormat("Volume is the same. (%.4f)", volume);
        return;
    }
    showInfoOnMonitorWithFormat("Volume is changed. (%.4f)", volume);
    audio.setOutputVolume(std::min(volume, 1.0f));
}
