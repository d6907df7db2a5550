#include "hw/AudioRoute.h"

#include <algorithm>
#include <cmath>

#include "os/NotificationCenter.h"
#include "os/Queue.h"

namespace hw {

namespace {

std::vector<AudioPort> portsOf(const std::vector<AudioPortSpec>& specs) {
    std::vector<AudioPort> out;
    for (const auto& s : specs) out.push_back({s.type, s.name});
    return out;
}

void postRouteChange(const char* reason) {
    std::string why = reason;
    os::runOnMain([why] {
        os::NotificationCenter::defaultCenter().post(kAudioRouteChangeNotification, nullptr,
                                                     os::Value{{"reason", why}});
    });
}

}  // namespace

AudioRoute::AudioRoute(Device&) {}

void AudioRoute::load(const Profile& profile) {
    std::lock_guard lock(mutex_);
    outputs_ = builtInOutputs_ = portsOf(profile.audio.outputs);
    inputs_ = builtInInputs_ = portsOf(profile.audio.inputs);
    volume_ = static_cast<float>(profile.audio.volume);
}

std::vector<AudioPort> AudioRoute::outputs() const {
    std::lock_guard lock(mutex_);
    return outputs_;
}

std::vector<AudioPort> AudioRoute::inputs() const {
    std::lock_guard lock(mutex_);
    return inputs_;
}

bool AudioRoute::hasOutput(const std::string& type) const {
    std::lock_guard lock(mutex_);
    return std::any_of(outputs_.begin(), outputs_.end(),
                       [&](const AudioPort& p) { return p.type == type; });
}

void AudioRoute::setRoute(std::vector<AudioPort> outputs, std::vector<AudioPort> inputs) {
    {
        std::lock_guard lock(mutex_);
        if (outputs_ == outputs && inputs_ == inputs) return;
        outputs_ = std::move(outputs);
        inputs_ = std::move(inputs);
    }
    postRouteChange("routeConfigurationChange");
}

void AudioRoute::setHeadphonesPlugged(bool plugged) {
    {
        std::lock_guard lock(mutex_);
        if (plugged) {
            outputs_ = {{kPortHeadphones, "Headphones"}};
            inputs_ = {{kPortHeadsetMic, "Headset Microphone"}};
        } else {
            outputs_ = builtInOutputs_;
            inputs_ = builtInInputs_;
        }
    }
    postRouteChange(plugged ? "newDeviceAvailable" : "oldDeviceUnavailable");
}

float AudioRoute::outputVolume() const {
    std::lock_guard lock(mutex_);
    return volume_;
}

void AudioRoute::setOutputVolume(float volume) {
    if (!std::isfinite(volume)) return;
    volume = std::clamp(volume, 0.0f, 1.0f);
    std::vector<std::shared_ptr<VolumeObserver>> observers;
    {
        std::lock_guard lock(mutex_);
        if (volume_ == volume) return;
        volume_ = volume;
        std::erase_if(observers_, [](const auto& w) { return w.expired(); });
        for (const auto& w : observers_) {
            if (auto o = w.lock()) observers.push_back(std::move(o));
        }
    }
    for (const auto& o : observers) (*o)(volume);
}

AudioRoute::Token AudioRoute::addVolumeObserver(VolumeObserver observer) {
    auto shared = std::make_shared<VolumeObserver>(std::move(observer));
    std::lock_guard lock(mutex_);
    observers_.push_back(shared);
    return shared;
}

}  // namespace hw
