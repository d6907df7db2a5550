/*
 * Matches the microphones the audio session offers against fixed orders of preference, and
 * switches the input to one of them. The listing methods only read the session; the listenOn
 * methods change its preferences through routeInput, which then reads the route back to confirm
 * the switch. No state is kept here, so the offered inputs are asked for anew on each call.
 * Orientation strings link the session's data sources to the check types.
 */
#include "framework/audio/MicrophoneRoute.h"

#include <algorithm>

#include "audio/AudioSession.h"
#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "core/TestUtil.h"
#include "hw/AudioRoute.h"
#include "os/Format.h"

namespace {

// Lists orientations in the session's own order; callers use it only to test membership and impose
// their own order. It is empty when no built-in port is offered.
std::vector<std::string> offeredMicrophones() {
    std::vector<std::string> out;
    for (const auto& port : audio::AudioSession::sharedInstance().availableInputs())
        if (port.type == hw::kPortBuiltInMic)
            for (const auto& source : port.dataSources) out.push_back(source.orientation);
    return out;
}

// A null source means that only the port matters, as for a headset. The data source is set before
// the port is preferred, and if it is refused the port is not tried.
bool routeInput(const audio::PortDescription& port, const audio::DataSource* source) {
    auto& session = audio::AudioSession::sharedInstance();
    audio::SessionError error;
    if ((source && !session.setPreferredDataSource(port, *source, &error)) ||
        !session.setPreferredInput(port, &error)) {
        CustomSetting::showInfoOnMonitorWithFormat("Microphone route: %@", error.description);
        return false;
    }
    // Accepted preferences do not prove that the input moved, so the current route decides. Only
    // its first input is examined, and when a source was asked for, a route that names no selected
    // source counts as failure.
    const auto route = session.currentRoute();
    if (route.inputs.empty() || route.inputs.front().type != port.type) return false;
    return !source || (route.inputs.front().selectedDataSource &&
                       route.inputs.front().selectedDataSource->orientation == source->orientation);
}

}  // namespace

// The order comes from the table and the session only filters it. With bottom, front and back
// offered, the speaker gets bottom, front, back and the receiver front, back, bottom.
std::vector<std::string> MicrophoneRoute::listenersOf(CheckType output) {
    static const std::vector<std::string> kBySpeaker = {
        hw::kOrientationBottom, hw::kOrientationFront, hw::kOrientationTop, hw::kOrientationBack};
    static const std::vector<std::string> kByReceiver = {
        hw::kOrientationFront, hw::kOrientationTop, hw::kOrientationBack, hw::kOrientationBottom};
    const std::vector<std::string>* order = output == CheckTypeSpeaker    ? &kBySpeaker
                                            : output == CheckTypeReceiver ? &kByReceiver
                                                                          : nullptr;
    if (!order) return {};
    const auto offered = offeredMicrophones();
    std::vector<std::string> out;
    for (const auto& orientation : *order)
        if (std::find(offered.begin(), offered.end(), orientation) != offered.end())
            out.push_back(orientation);
    return out;
}

// The first built-in port decides: if it lacks the orientation the answer is false and the route
// stays as it was.
bool MicrophoneRoute::listenOn(const std::string& orientation) {
    for (const auto& port : audio::AudioSession::sharedInstance().availableInputs()) {
        if (port.type != hw::kPortBuiltInMic) continue;
        const auto source =
            std::find_if(port.dataSources.begin(), port.dataSources.end(),
                         [&](const audio::DataSource& s) { return s.orientation == orientation; });
        if (source == port.dataSources.end()) return false;
        return routeInput(port, &*source);
    }
    return false;
}

bool MicrophoneRoute::listenOnHeadset() {
    for (const auto& port : audio::AudioSession::sharedInstance().availableInputs())
        if (port.type == hw::kPortHeadsetMic) return routeInput(port, nullptr);
    return false;
}

// Names keep the order of the given orientations, with a comma before each but the first. The
// localised sentence supplies the rest of the text.
std::string MicrophoneRoute::listenedThrough(const std::vector<std::string>& orientations) {
    std::string names;
    for (const auto& orientation : orientations) {
        const CheckType mic = CustomSetting::getMicrophoneTestIDFromOrientationString(orientation);
        names += (names.empty() ? "" : ", ") + TestUtil::getTestName(mic);
    }
    return os::format(CustomUtil::langStr("LOCALIZE_TONES_LISTENED_THROUGH"), names);
}

// orientationOf has a string for each of these four checks; the comparison with std::string needs
// that, since it must not be given null.
std::vector<CheckType> MicrophoneRoute::offeredMicrophoneChecks() {
    const auto offered = offeredMicrophones();
    std::vector<CheckType> out;
    for (CheckType mic : {CheckTypeMicBottom, CheckTypeMicFront, CheckTypeMicTop, CheckTypeMicBack})
        if (std::find(offered.begin(), offered.end(), orientationOf(mic)) != offered.end())
            out.push_back(mic);
    return out;
}

// The last check is appended even when the device does not offer it. With bottom, front and back
// offered, front as last gives bottom, back, front, while top as last gives bottom, front, back,
// top.
std::vector<CheckType> MicrophoneRoute::offeredMicrophoneChecksEndingWith(CheckType last) {
    std::vector<CheckType> out;
    for (CheckType mic : offeredMicrophoneChecks())
        if (mic != last) out.push_back(mic);
    out.push_back(last);
    return out;
}

// The null test must come first, because listenOn takes a std::string, which cannot be built from
// a null pointer.
bool MicrophoneRoute::listenOnMicrophoneCheck(CheckType microphone) {
    const char* orientation = orientationOf(microphone);
    return orientation && listenOn(orientation);
}

const char* MicrophoneRoute::orientationOf(CheckType microphone) {
    switch (microphone) {
        case CheckTypeMicTop:
            return hw::kOrientationTop;
        case CheckTypeMicBottom:
            return hw::kOrientationBottom;
        case CheckTypeMicFront:
            return hw::kOrientationFront;
        case CheckTypeMicBack:
            return hw::kOrientationBack;
        default:
            return nullptr;
    }
}
