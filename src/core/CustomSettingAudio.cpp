// Audio routing of the sound tests: which output plays, which built-in microphone listens, the
// channels of a check type, and the system output volume.
#include <algorithm>

#include "audio/AudioSession.h"
#include "catalogue/iDeviceUtil.h"
#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "hw/AudioRoute.h"
#include "hw/Device.h"
#include "os/NotificationCenter.h"
#include "os/SystemLog.h"

namespace {

constexpr int64_t kOptionSpeaker = 8;   // default to speaker
// This option does not ask for the receiver by name. Play-and-record sends sound to the receiver
// unless default-to-speaker is set, so leaving that bit out is what selects it, or the headphones
// when they are plugged in.
constexpr int64_t kOptionReceiver = 1;  // mix with others
constexpr InfoType kInfoWarning = 5;

// Microphone index -> orientation, check type and hardware kind.
struct MicrophoneEntry {
    const char* orientation;
    CheckType checkType;
    uint64_t hardware;
};
// The position in this table is the microphone index used by the candidate lists and lookups
// below. Reordering the entries would silently change which microphone kBottomFirst and
// kFrontFirst mean, and a sixth entry would also need the bound of 5 in the index lookup changed.
constexpr MicrophoneEntry kMicrophones[] = {
    {hw::kOrientationBottom, CheckTypeMicBottom, DeviceHardwareKind::BottomMicrophone},
    {hw::kOrientationFront, CheckTypeMicFront, DeviceHardwareKind::FrontMicrophone},
    {hw::kOrientationBack, CheckTypeMicBack, DeviceHardwareKind::RearMicrophone},
    {hw::kOrientationTop, CheckTypeMicTop, DeviceHardwareKind::TopMicrophone},
    {"Right", CheckTypeMicRight, DeviceHardwareKind::RightMicrophone},
};
// Left has no entry in the table, so it has neither an index nor a check type. Only the hardware
// lookup knows it.
constexpr const char* kOrientationLeft = "Left";

void console(const std::string& line) {
    os::SystemLog::shared().write(line);
}

void warn(const std::string& message) {
    CustomSetting::showInfoOnMonitorWithType_info(kInfoWarning, message);
}

}  // namespace

// ---- output volume --------------------------------------------------------------------------

void CustomSetting::setAudioVolume(float volume) {
    auto& audio = hw::Device::current().audio();
    if (volume == audio.outputVolume()) {
        showInfoOnMonitorWithFormat("Volume is the same. (%.4f)", volume);
        return;
    }
    if (volume < 0) {
        // Only prepares the volume control.
        showInfoOnMonitor("Initialize volume UI.");
        return;
    }
    showInfoOnMonitorWithFormat("Volume is changed. (%.4f)", volume);
    // Only the upper end needs clamping, as negative values have already returned. A request of
    // 1.2 is shown as 1.2000 above but set as 1.0.
    audio.setOutputVolume(std::min(volume, 1.0f));
}

// Call this before a test changes the volume. A later call overwrites the remembered level, and
// setAudioVolumeToOrigin would then bring back the changed one.
void CustomSetting::setAudioOriginalVolume() {
    sharedInstance().audioOriginalVolume_.store(
        audio::AudioSession::sharedInstance().outputVolume());
}

void CustomSetting::setAudioVolumeToOrigin() {
    const float original = sharedInstance().audioOriginalVolume_.load();
    // Nothing remembered (a test given up before its preparation): the volume stays as it is
    // rather than dropping to silence.
    if (original < 0) return;
    // A remembered level of 0 does get here, so a device that was silent before the test becomes
    // silent again.
    setAudioVolume(original);
}

// ---- sound sources --------------------------------------------------------------------------

bool CustomSetting::setAudioSoundSourceWithOption(int64_t option) {
    static constexpr const char* kName = "CustomSetting::setAudioSoundSourceWithOption";
    const std::string line = os::format("setAudioSoundSourceWithOption: %lu", option);
    console(line);
    showInfoOnMonitor(line);

    auto& session = audio::AudioSession::sharedInstance();
    audio::SessionError error;
    // The rate is a preference, so it is asked for before the session is activated. It stays
    // requested even if a later step fails, since the early returns undo nothing.
    if (!session.setPreferredSampleRate(44100, &error)) {
        warn(os::format("%s - setPreferredSampleRate failed: %@", kName, error.description));
        return false;
    }
    // The range test comes first so that the cast cannot turn a negative option into a large bit
    // mask. The lookups return -1 for an unknown source, and that value ends here.
    if (option < 0 || option > 0xFF ||
        !session.setCategory(audio::Category::PlayAndRecord, static_cast<uint32_t>(option),
                             &error)) {
        // An option out of range never reached setCategory, so error holds no text for it and the
        // reason is filled in here.
        if (option < 0 || option > 0xFF) error.description = "bad category option";
        warn(os::format("%s - setCategory failed: %@", kName, error.description));
        return false;
    }
    // The route is read only after activation, because the category and its options take effect on
    // the route of an active session.
    if (!session.setActive(true, &error)) {
        warn(os::format("%s - setActive failed: %@", kName, error.description));
        return false;
    }
    // Kept as a local copy, since port below refers to a string inside it and is still used in the
    // warning at the end.
    const auto outputs = session.currentRoute().outputs;
    if (outputs.empty()) {
        warn(os::format("%s - [session.currentRoute.outputs count] == 0", kName));
        return false;
    }
    const std::string& port = outputs.front().type;
    bool matches;
    // A successful setup call does not prove where the sound goes, so the actual port is compared.
    // Headphones are accepted for option 1, but with option 8 they count as a failure, because
    // only the built-in speaker matches.
    if (option == kOptionReceiver) {
        matches = port == hw::kPortBuiltInReceiver || port == hw::kPortHeadphones;
    } else if (option == kOptionSpeaker) {
        matches = port == hw::kPortBuiltInSpeaker;
    } else {
        // Other values up to 0xFF, such as 2, can pass setCategory and are turned down only here,
        // when the category has already changed and the session is active.
        warn(
            os::format("%s - option isn't AVAudioSessionCategoryOptionDefaultToSpeaker nor "
                       "AVAudioSessionCategoryOptionMixWithOthers.",
                       kName));
        return false;
    }
    if (!matches) {
        warn(os::format(
            "%s - setActive succeeded but result is wrong. (option = %lu, portType = %@)", kName,
            option, port));
        return false;
    }
    // Posted only once the route is confirmed, so observers never hear of a source that failed.
    // The earphone shares option 1 with the receiver, so it is announced as CheckTypeReceiver.
    os::NotificationCenter::defaultCenter().post(
        CustomSettingAudioSoundSourceDidChangedNotification, nullptr,
        getSoundSourceTestIDFromOption(option));
    return true;
}

// Source index 0 is the speaker and 1 the receiver. getAudioSoundSourceIndexWithOption is the
// inverse, and both give -1 for anything else.
int64_t CustomSetting::getAudioOptionWithSoundSourceIndex(int64_t index) {
    return index == 0 ? kOptionSpeaker : index == 1 ? kOptionReceiver : -1;
}

int64_t CustomSetting::getAudioOptionWithSoundSourceTestID(CheckType type) {
    switch (type) {
        case CheckTypeSpeaker:
            return kOptionSpeaker;
        case CheckTypeReceiver:
        case CheckTypeEarphone:
            return kOptionReceiver;
        default:
            return -1;
    }
}

int64_t CustomSetting::getAudioSoundSourceIndexWithOption(int64_t option) {
    return option == kOptionSpeaker ? 0 : option == kOptionReceiver ? 1 : -1;
}

CheckType CustomSetting::getSoundSourceTestIDFromOption(int64_t option) {
    return option == kOptionSpeaker    ? CheckTypeSpeaker
           : option == kOptionReceiver ? CheckTypeReceiver
                                       : CheckTypeNone;
}

// Returns source indexes in the order to try them. A model without a receiver gets only the
// speaker, whatever type is passed. Otherwise the bottom microphone tries the speaker first, the
// other microphones try the receiver first, and a type that is no microphone gets an empty list.
std::vector<int64_t> CustomSetting::getAudioSoundSourceWithMicrophoneTestID(CheckType microphone) {
    if (!iDeviceUtil::isHardware_supported(DeviceHardwareKind::Receiver,
                                           CustomUtil::getMachRawName()))
        return {0};
    switch (microphone) {
        case CheckTypeMicTop:
        case CheckTypeMicFront:
        case CheckTypeMicBack:
        case CheckTypeMicRight:
            return {1, 0};
        case CheckTypeMicBottom:
            return {0, 1};
        default:
            return {};
    }
}

// Returns the position in the candidate list that worked, not the source index. -2 means index
// lies outside the list, and -1 that no candidate from index onwards could be set. For the bottom
// microphone the list is {0, 1}; with the speaker failed it becomes {-1, 1}, so index 0 skips to
// the receiver and returns 1.
int64_t CustomSetting::setAudioSoundSourceWithMicrophoneTestID_index_failedTestID(
    CheckType microphone, int64_t index, const std::vector<CheckType>& failedTestIDs) {
    auto candidates = getAudioSoundSourceWithMicrophoneTestID(microphone);
    if (index < 0 || index >= static_cast<int64_t>(candidates.size())) return -2;
    int64_t marked = -1;  // a failed type other than 4 and 31 marks what the one before it did
    for (CheckType failed : failedTestIDs) {
        if (failed == CheckTypeSpeaker) marked = 0;
        if (failed == CheckTypeReceiver) marked = 1;
        // Failed sources are overwritten with -1 and not erased, so positions keep their meaning
        // between calls with a growing list of failures.
        if (marked >= 0) std::replace(candidates.begin(), candidates.end(), marked, int64_t{-1});
    }
    for (auto i = static_cast<size_t>(index); i < candidates.size(); ++i) {
        if (candidates[i] == -1) continue;
        const int64_t option = getAudioOptionWithSoundSourceIndex(candidates[i]);
        // Each attempt really reconfigures the session and shows its own warnings. The loop stops
        // at the first source whose route is confirmed.
        if (option >= 0 && setAudioSoundSourceWithOption(option)) return static_cast<int64_t>(i);
    }
    return -1;
}

std::vector<ChannelCheckType> CustomSetting::getAudioSoundSourceChannels(CheckType type) {
    if (checkFrequencyTestIDHasDualChannel(type))
        return {ChannelCheckTypeLeft, ChannelCheckTypeRight};
    return {ChannelCheckTypeDual};
}

std::vector<CheckType> CustomSetting::getAllAudioSoundSourceBasicTestID() {
    return {CheckTypeSpeaker, CheckTypeReceiver};
}

std::vector<CheckType> CustomSetting::getAllAudioMicrophoneBasicTestID() {
    // This order differs from the microphone table, so a position in this list must not be used as
    // a microphone index.
    return {CheckTypeMicTop, CheckTypeMicBack, CheckTypeMicFront, CheckTypeMicRight,
            CheckTypeMicBottom};
}

bool CustomSetting::isCheckTypeASoundSource(CheckType type) {
    return type == CheckTypeEarphone || type == CheckTypeReceiver || type == CheckTypeSpeaker;
}

bool CustomSetting::checkFrequencyTestIDHasDualChannel(CheckType type) {
    return type == CheckTypeEarphone;
}

// ---- microphones ----------------------------------------------------------------------------

std::vector<int64_t> CustomSetting::getAudioMicrophoneWithSoundSourceTestID_channelCheckType(
    CheckType soundSource, ChannelCheckType channel) {
    // Both orders hold table indexes: this one runs bottom, front, top, back, right, and the next
    // one front, top, back, right, bottom.
    static constexpr int64_t kBottomFirst[] = {0, 1, 3, 2, 4};
    static constexpr int64_t kFrontFirst[] = {1, 3, 2, 4, 0};
    auto list = [](const int64_t(&order)[5]) { return std::vector<int64_t>(order, order + 5); };
    switch (soundSource) {
        case CheckTypeEarphone:
            return list(kBottomFirst);
        case CheckTypeSpeaker:
            // The speaker is the one source where the channel matters: left and dual start at the
            // bottom microphone, right starts at the front one.
            if (channel == ChannelCheckTypeLeft || channel == ChannelCheckTypeDual)
                return list(kBottomFirst);
            if (channel == ChannelCheckTypeRight) return list(kFrontFirst);
            return {};
        case CheckTypeReceiver:
            return list(kFrontFirst);
        default:
            return {};
    }
}

// Works like the sound source version, with the same -2 and -1 results and a list position on
// success. For the receiver the list is {1, 3, 2, 4, 0}; if the front microphone has failed it
// becomes {-1, 3, 2, 4, 0}, so index 0 moves on to the top microphone and returns 1 if that can be
// set.
int64_t CustomSetting::setAudioMicrophoneWithSoundSourceTestID_channelCheckType_index_failedTestID(
    CheckType soundSource, ChannelCheckType channel, int64_t index,
    const std::vector<CheckType>& failedTestIDs) {
    auto candidates =
        getAudioMicrophoneWithSoundSourceTestID_channelCheckType(soundSource, channel);
    if (index < 0 || index >= static_cast<int64_t>(candidates.size())) return -2;
    for (CheckType failed : failedTestIDs) {
        // A failed type that is no microphone yields an empty orientation and so index 5. No
        // candidate has that value, so the replacement leaves the list alone.
        const int64_t marked =
            getAudioMicrophoneIndexWithOrientation(getAudioOrientationWithMircophoneTestID(failed));
        if (marked >= 0) std::replace(candidates.begin(), candidates.end(), marked, int64_t{-1});
    }
    for (auto i = static_cast<size_t>(index); i < candidates.size(); ++i) {
        if (candidates[i] == -1) continue;
        const std::string orientation = getAudioOrientationWithMicrophoneIndex(candidates[i]);
        if (!orientation.empty() && setAudioMicrophoneWithOrientationString(orientation))
            return static_cast<int64_t>(i);
    }
    return -1;
}

int64_t CustomSetting::setAudioMicrophoneWithSoundSourceTestID_index_failedTestID(
    CheckType soundSource, int64_t index, const std::vector<CheckType>& failedTestIDs) {
    // Dual is passed for every source, which for the speaker gives the bottom-first order.
    return setAudioMicrophoneWithSoundSourceTestID_channelCheckType_index_failedTestID(
        soundSource, ChannelCheckTypeDual, index, failedTestIDs);
}

std::string CustomSetting::getAudioOrientationWithMicrophoneIndex(int64_t index) {
    // The empty result for an index outside the table is relied on: the reverse lookup below reads
    // one step past the last entry, and the setup loop skips a candidate without an orientation.
    if (index < 0 || index >= static_cast<int64_t>(std::size(kMicrophones))) return {};
    return kMicrophones[index].orientation;
}

std::string CustomSetting::getAudioOrientationWithMircophoneTestID(CheckType type) {
    for (const auto& mic : kMicrophones)
        if (mic.checkType == type) return mic.orientation;
    return {};
}

int64_t CustomSetting::getAudioMicrophoneIndexWithOrientation(const std::string& orientation) {
    // Index 5 has the empty orientation, so an empty one finds it.
    for (int64_t i = 0; i <= 5; ++i)
        if (getAudioOrientationWithMicrophoneIndex(i) == orientation) return i;
    return -1;
}

CheckType CustomSetting::getMicrophoneTestIDFromOrientationString(const std::string& orientation) {
    for (const auto& mic : kMicrophones)
        if (orientation == mic.orientation) return mic.checkType;
    return CheckTypeNone;
}

uint64_t CustomSetting::microphoneHardwareFromOrientation(const std::string& orientation) {
    for (const auto& mic : kMicrophones)
        if (orientation == mic.orientation) return mic.hardware;
    if (orientation == kOrientationLeft) return DeviceHardwareKind::LeftMicrophone;
    // Any orientation that is not known, an empty one included, is treated as the bottom
    // microphone when the hardware is looked up.
    return DeviceHardwareKind::BottomMicrophone;
}

// Checks the model, picks the matching data source of the built-in microphone, makes that port the
// preferred input and reads the route back. The notification follows only when the route shows the
// requested orientation.
bool CustomSetting::setAudioMicrophoneWithOrientationString(const std::string& orientation) {
    static constexpr const char* kName = "CustomSetting::setAudioMicrophoneWithOrientationString";
    const std::string mach = CustomUtil::getMachRawName();
    const bool hasMicrophone =
        iDeviceUtil::isHardware_supported(microphoneHardwareFromOrientation(orientation), mach);
    if (!hasMicrophone) return false;
    auto& session = audio::AudioSession::sharedInstance();
    // builtIn and source are iterators into this local list, so it has to live until the last
    // session call that uses them.
    const auto inputs = session.availableInputs();
    auto builtIn = std::find_if(inputs.begin(), inputs.end(), [](const audio::PortDescription& p) {
        return p.type == hw::kPortBuiltInMic;
    });
    // Without the firmware feature the choice is made only where the built-in microphone still
    // offers that orientation: otherwise a test meant for one microphone would listen on another.
    // Where it offers none, the answer stays whether the model has the microphone.
    if (!iDeviceUtil::isFirmware_supported(0, mach)) {
        const bool offered =
            builtIn != inputs.end() &&
            std::any_of(builtIn->dataSources.begin(), builtIn->dataSources.end(),
                        [&](const audio::DataSource& s) { return s.orientation == orientation; });
        // This return leaves the session untouched and posts no notification. A true result
        // therefore does not always mean that the microphone was switched.
        if (!offered) return true;
    }
    const std::string line = os::format("setAudioMicrophoneWithOrientationString: %@", orientation);
    console(line);
    showInfoOnMonitor(line);

    // Only reached with the firmware feature present, because without it a missing built-in port
    // has already returned above.
    if (builtIn == inputs.end()) {
        warn(os::format("%s - dataSource not found", kName));
        return false;
    }
    std::string sources;
    for (const auto& source : builtIn->dataSources)
        sources += (sources.empty() ? "" : ", ") + source.orientation;
    console(os::format("dataSources = (%@)", sources));
    auto source =
        std::find_if(builtIn->dataSources.begin(), builtIn->dataSources.end(),
                     [&](const audio::DataSource& s) { return s.orientation == orientation; });
    if (source == builtIn->dataSources.end()) {
        warn(os::format("%s - dataSource not found", kName));
        return false;
    }
    audio::SessionError error;
    // The data source is chosen on the port first and the port is then made the preferred input.
    // Both are only preferences, hence the read-back that follows.
    if (!session.setPreferredDataSource(*builtIn, *source, &error)) {
        warn(os::format("%s - setPreferredDataSource failed: %@", kName, error.description));
        return false;
    }
    if (!session.setPreferredInput(*builtIn, &error)) {
        warn(os::format("%s - setPreferredInput failed: %@", kName, error.description));
        return false;
    }
    if (!isCurrentMicrophoneOrientationEqualTo(orientation)) return false;
    os::NotificationCenter::defaultCenter().post(
        CustomSettingAudioMicrophoneDidChangedNotification, nullptr,
        getMicrophoneTestIDFromOrientationString(orientation));
    return true;
}

// More than a query: it may switch the category to play-and-record, and it activates the session,
// since otherwise the current route need not show the preferred input.
bool CustomSetting::isCurrentMicrophoneOrientationEqualTo(const std::string& orientation) {
    static constexpr const char* kName = "CustomSetting::isCurrentMicrophoneOrientationEqualTo";
    auto& session = audio::AudioSession::sharedInstance();
    // The current options are passed along, so that switching the category does not drop
    // default-to-speaker and move the output.
    if (session.category() != audio::Category::PlayAndRecord &&
        !session.setCategory(audio::Category::PlayAndRecord, session.categoryOptions()))
        return false;
    if (!session.setActive(true)) return false;
    const auto inputs = session.currentRoute().inputs;
    if (inputs.empty()) {
        warn(os::format("%s - [session.currentRoute.inputs count] == 0", kName));
        return false;
    }
    const auto& selected = inputs.front().selectedDataSource;
    // A port without a selected data source gets a placeholder that matches no orientation in the
    // table, so it fails the comparison and still gives the warning something to print.
    const std::string result = selected ? selected->orientation : "(null)";
    if (result != orientation) {
        warn(os::format("%s - Setup succeeded but result is wrong. (Result = %@, Setup = %@)",
                        kName, result, orientation));
        return false;
    }
    return true;
}

// Passing nullopt removes a preference and hands the choice back to the system. The data source is
// cleared on the port itself as well, because dropping the preferred input alone would leave the
// chosen orientation set there.
void CustomSetting::resetMicrophonePreferenceSetup() {
    auto& session = audio::AudioSession::sharedInstance();
    for (const auto& port : session.availableInputs()) {
        if (port.type == hw::kPortBuiltInMic) session.setPreferredDataSource(port, std::nullopt);
    }
    session.setPreferredInput(std::nullopt);
}
