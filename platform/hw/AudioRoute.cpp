/*
 * Keeps which audio ports are in use and the output volume, and tells listeners when they change.
 * The plugged state and the policy are inputs: their setters store them under mutex_, then
 * recompute derives the ports from them and from what load took out of the profile. Ports given to
 * setRoute go in directly and last until a later recompute finds a different route. Notifications
 * and observer calls are made after mutex_ is released, so whoever hears of a change can read the
 * new state without deadlock. load posts no notification and calls no observer; it only moves
 * revision_.
 */
#include "hw/AudioRoute.h"

#include <algorithm>
#include <cmath>

#include "hw/Component.h"
#include "hw/Device.h"
#include "os/NotificationCenter.h"
#include "os/Queue.h"

namespace hw {

namespace {

std::vector<AudioPort> portsOf(const std::vector<AudioPortSpec>& specs) {
    std::vector<AudioPort> out;
    for (const auto& s : specs) out.push_back({s.type, s.name, {}});
    return out;
}

// The reason is copied into a string the closure owns, so the closure does not depend on the
// caller's pointer if it runs later.
void postRouteChange(const char* reason) {
    std::string why = reason;
    os::runOnMain([why] {
        os::NotificationCenter::defaultCenter().post(kAudioRouteChangeNotification, nullptr,
                                                     os::Value{{"reason", why}});
    });
}

}  // namespace

AudioRoute::AudioRoute(Device& device) : device_(device) {}

void AudioRoute::load(const Profile& profile) {
    {
        std::lock_guard lock(mutex_);
        builtInOutputs_ = portsOf(profile.audio.outputs);
        builtInInputs_ = portsOf(profile.audio.inputs);
        dataSources_.clear();
        const std::pair<Component, const char*> microphones[] = {
            {Component::BottomMicrophone, kOrientationBottom},
            {Component::FrontMicrophone, kOrientationFront},
            {Component::BackMicrophone, kOrientationBack},
            {Component::TopMicrophone, kOrientationTop}};
        // The first data source is the one heard when none is preferred: the profile's default
        // microphone, else the first the device has in this order.
        const os::Value audio = profile.json.value("audio", os::Value());
        const std::string preferred =
            audio.is_object() ? audio.value("defaultMicrophone", std::string()) : std::string();
        // With bottom, front and back microphones and the front one preferred, bottom is appended,
        // front goes in before it and back is appended, giving Front, Bottom, Back. A preferred
        // name that matches no present microphone leaves the table's order.
        for (const auto& [component, orientation] : microphones) {
            if (!profile.components.count(component)) continue;
            if (componentName(component) == preferred)
                dataSources_.insert(dataSources_.begin(), orientation);
            else
                dataSources_.push_back(orientation);
        }
        hasSpeaker_ = profile.components.count(Component::Speaker) > 0;
        hasReceiver_ = profile.components.count(Component::Receiver) > 0;
        // Plug and policy start afresh, so the recompute below begins from the profile's own
        // ports.
        plugged_ = false;
        policy_ = {};
        volume_ = static_cast<float>(profile.audio.volume);
        // Bumped here because the volume was replaced too, which recompute would not notice if the
        // ports came out the same.
        revision_.fetch_add(1, std::memory_order_acq_rel);
    }
    // Stays outside the block above: recompute locks mutex_ itself, and one thread must not lock a
    // std::mutex twice.
    recompute();
}

// The first matching case decides the output: headphones beat the policy, and an empty policy
// output leaves the profile's ports. The input is chosen separately, so headphones can play while
// the built-in microphone records.
bool AudioRoute::recompute() {
    std::lock_guard lock(mutex_);
    std::vector<AudioPort> outputs, inputs;
    if (plugged_) {
        outputs = {{kPortHeadphones, "Headphones"}};
    } else if (policy_.output == kPortBuiltInReceiver && hasReceiver_) {
        outputs = {{kPortBuiltInReceiver, "Receiver"}};
    } else if (!policy_.output.empty() && hasSpeaker_) {
        // A device without a receiver plays through its speaker.
        outputs = {{kPortBuiltInSpeaker, "Speaker"}};
    } else {
        outputs = builtInOutputs_;
    }
    auto builtInMicrophone =
        std::find_if(builtInInputs_.begin(), builtInInputs_.end(),
                     [](const AudioPort& p) { return p.type == kPortBuiltInMic; });
    if (plugged_ && policy_.input != kPortBuiltInMic) {
        inputs = {{kPortHeadsetMic, "Headset Microphone"}};
    } else {
        inputs = builtInInputs_;
    }
    for (auto& port : inputs) {
        if (port.type != kPortBuiltInMic || builtInMicrophone == builtInInputs_.end()) continue;
        // An empty or unknown wish falls back to the first source: with Bottom and Front present,
        // a policy asking for Back gets Bottom. With no sources at all the field stays empty.
        bool known = std::find(dataSources_.begin(), dataSources_.end(), policy_.dataSource) !=
                     dataSources_.end();
        port.dataSource = known ? policy_.dataSource
                                : (dataSources_.empty() ? std::string() : dataSources_.front());
    }
    // An unchanged route leaves revision_ alone, so readers keep what they cached, and the false
    // result lets setPolicy stay silent.
    if (outputs == outputs_ && inputs == inputs_) return false;
    outputs_ = std::move(outputs);
    inputs_ = std::move(inputs);
    revision_.fetch_add(1, std::memory_order_acq_rel);
    return true;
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

// Replaces the ports without touching plugged_ or policy_, so a later recompute works from those
// two and not from what was set here.
void AudioRoute::setRoute(std::vector<AudioPort> outputs, std::vector<AudioPort> inputs) {
    {
        std::lock_guard lock(mutex_);
        if (outputs_ == outputs && inputs_ == inputs) return;
        outputs_ = std::move(outputs);
        inputs_ = std::move(inputs);
        revision_.fetch_add(1, std::memory_order_acq_rel);
    }
    postRouteChange("routeConfigurationChange");
}

void AudioRoute::setHeadphonesPlugged(bool plugged) {
    // A dead jack does not sense the plug: the route stays on the built-in parts.
    if (plugged && device_.hasComponent(Component::HeadphoneJack) &&
        (!device_.isWorking(Component::HeadphoneJack) || device_.fault("headphoneJack").dead))
        return;
    {
        std::lock_guard lock(mutex_);
        if (plugged_ == plugged) return;
        plugged_ = plugged;
    }
    // The result is not used: plugging or unplugging is announced even if the ports already
    // matched, for instance after setRoute.
    recompute();
    postRouteChange(plugged ? "newDeviceAvailable" : "oldDeviceUnavailable");
}

bool AudioRoute::headphonesPlugged() const {
    std::lock_guard lock(mutex_);
    return plugged_;
}

void AudioRoute::setPolicy(const Policy& policy) {
    {
        std::lock_guard lock(mutex_);
        if (policy_ == policy) return;
        policy_ = policy;
    }
    // A new policy need not move the route, for example when only its output wish changes while
    // headphones hold the output.
    if (recompute()) postRouteChange("categoryChange");
}

AudioRoute::Policy AudioRoute::policy() const {
    std::lock_guard lock(mutex_);
    return policy_;
}

std::vector<std::string> AudioRoute::dataSources() const {
    std::lock_guard lock(mutex_);
    return dataSources_;
}

float AudioRoute::outputVolume() const {
    std::lock_guard lock(mutex_);
    return volume_;
}

void AudioRoute::setOutputVolume(float volume) {
    // NaN has to stop here: std::clamp would pass it through, and as it never equals the stored
    // volume, each call would count as a change.
    if (!std::isfinite(volume)) return;
    volume = std::clamp(volume, 0.0f, 1.0f);
    std::vector<std::shared_ptr<VolumeObserver>> observers;
    {
        std::lock_guard lock(mutex_);
        if (volume_ == volume) return;
        volume_ = volume;
        revision_.fetch_add(1, std::memory_order_acq_rel);
        std::erase_if(observers_, [](const auto& w) { return w.expired(); });
        for (const auto& w : observers_) {
            // The strong reference keeps the observer's function alive through the call below,
            // even if its token is dropped on another thread meanwhile. Such an observer may
            // therefore still hear this one change.
            if (auto o = w.lock()) observers.push_back(std::move(o));
        }
    }
    for (const auto& o : observers) (*o)(volume);
}

// The list holds only a weak reference, so the returned token owns the observer and dropping it
// ends the observation. The dead entry is swept out at the next volume change.
AudioRoute::Token AudioRoute::addVolumeObserver(VolumeObserver observer) {
    auto shared = std::make_shared<VolumeObserver>(std::move(observer));
    std::lock_guard lock(mutex_);
    observers_.push_back(shared);
    return shared;
}

}  // namespace hw
