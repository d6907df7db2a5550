/*
 * Holds what the app asks of audio under one mutex and turns the category, options, preferred
 * input and data source into a routing policy for the device. Setters that can report an error
 * first use up a scripted failure, then check their arguments where there is something to check,
 * then store. Those that bear on routing push the policy once the lock is released. Getters work
 * out effective values and port descriptions when read, from the stored preferences and the
 * device's live route. The record permission sits in a shared block with its own lock, so an
 * answer queued for later needs only that block.
 */
#include "audio/AudioSession.h"

#include <algorithm>
#include <cmath>

#include "os/Queue.h"

namespace audio {

namespace {

constexpr const char* kBuiltInMicUid = "Built-In Microphone";
constexpr const char* kHeadsetMicUid = "Wired Microphone";
// What the hardware runs at when nobody asks for more.
constexpr double kDefaultRate = 48000;
// In seconds. CaptureUnit multiplies it by its capture rate: at 48000 Hz this gives 0.023 * 48000
// = 1104 frames a block, before its own limit.
constexpr double kDefaultBuffer = 0.023;

SessionError makeError(int code, std::string description) {
    return {code, std::move(description)};
}

// Returns false so that a setter can report and leave in one statement. A null `error` drops the
// details.
bool fail(SessionError* error, int code, std::string description) {
    if (error) *error = makeError(code, std::move(description));
    return false;
}

// The uid depends on the type alone, so a description fetched earlier still matches in
// setPreferredInput. Types other than the two microphones are their own uid.
std::string uidOf(const std::string& type) {
    if (type == hw::kPortBuiltInMic) return kBuiltInMicUid;
    if (type == hw::kPortHeadsetMic) return kHeadsetMicUid;
    return type;
}

}  // namespace

// The id is the place in kOrder counted from 1, so the front orientation gets 2. An orientation
// outside the list gets id 0 but keeps its text as name and orientation.
DataSource dataSourceFor(const std::string& orientation) {
    static constexpr const char* kOrder[] = {hw::kOrientationBottom, hw::kOrientationFront,
                                             hw::kOrientationBack, hw::kOrientationTop};
    // The bound must equal the length of kOrder; change both together.
    for (int i = 0; i < 4; ++i) {
        if (orientation == kOrder[i]) return {i + 1, orientation, orientation};
    }
    return {0, orientation, orientation};
}

// Looked up at each call, so it follows whichever device is current; a kept reference stays with
// the device it came from.
AudioSession& AudioSession::sharedInstance() {
    return hw::Device::current().service<AudioSession>();
}

AudioSession::AudioSession(hw::Device& device) : device_(device) {}

void AudioSession::load(const hw::Profile& profile) {
    std::lock_guard lock(mutex_);
    category_ = Category::SoloAmbient;
    options_ = 0;
    mode_ = Mode::Default;
    preferredRate_ = 0;
    inputChannels_ = 1;
    preferredBuffer_ = 0;
    active_ = false;
    preferredInput_.clear();
    preferredSource_.clear();
    const auto& a = profile.acoustics;
    // A new block rather than a reset one: an answer still queued for the old block ends there and
    // cannot decide the new permission.
    permission_ = std::make_shared<Permission>();
    permission_->value = a.recordPermission == "granted"  ? RecordPermission::Granted
                         : a.recordPermission == "denied" ? RecordPermission::Denied
                                                          : RecordPermission::Undetermined;
    // After a load there is always an answer: any text but "granted" counts as a refusal. Only
    // setRecordPermissionAnswer(nullopt) makes prompts stay up.
    answerGrants_ = a.recordPermissionAnswer == "granted";
    answerDelay_ = a.answerDelay;
    failures_.clear();
    captureFailures_ = 0;
}

// Locks mutex_ itself, and the mutex is not recursive, so setters call it before taking the lock.
// It also runs before their argument checks, so a call with bad arguments uses up a failure too.
bool AudioSession::scriptedFailure(const std::string& operation, SessionError* error) {
    std::lock_guard lock(mutex_);
    auto it = failures_.find(operation);
    // An entry stays in the map after its count reaches 0, so being found is not enough.
    if (it == failures_.end() || it->second == 0) return false;
    --it->second;
    if (error) *error = makeError(kErrorScripted, operation + " failed");
    return true;
}

void AudioSession::failNext(const std::string& operation) {
    std::lock_guard lock(mutex_);
    // Failures add up: two calls for "setMode" make the next two setMode calls fail and the third
    // go through.
    ++failures_[operation];
}

void AudioSession::failCaptureStarts(int count) {
    std::lock_guard lock(mutex_);
    // Replaces the count instead of adding to it, and a negative count becomes 0, which
    // takeCaptureStartFailure relies on when it compares with 0.
    captureFailures_ = std::max(0, count);
}

// CaptureUnit::start asks this last, so a start refused for an inactive session or a category that
// does not record uses up no failure.
bool AudioSession::takeCaptureStartFailure() {
    std::lock_guard lock(mutex_);
    if (captureFailures_ == 0) return false;
    --captureFailures_;
    return true;
}

// Must be called without mutex_ held. The policy is built under the lock, as one consistent
// snapshot, and handed to the device after it is released, so the route is never changed while the
// session is locked.
void AudioSession::applyPolicy() {
    hw::AudioRoute::Policy policy;
    {
        std::lock_guard lock(mutex_);
        switch (category_) {
            case Category::PlayAndRecord:
                // Options 0x9 contain bit 0x8 and give the speaker; options 0x1 do not and give
                // the receiver.
                policy.output = (options_ & kOptionDefaultToSpeaker) ? hw::kPortBuiltInSpeaker
                                                                     : hw::kPortBuiltInReceiver;
                break;
            // Recording alone names no output, so the policy keeps its initial one.
            case Category::Record:
                break;
            default:
                policy.output = hw::kPortBuiltInSpeaker;
        }
        // An empty string here means that no preference was set or that it was cleared.
        policy.input = preferredInput_;
        policy.dataSource = preferredSource_;
    }
    device_.audio().setPolicy(policy);
}

bool AudioSession::setCategory(Category category, uint32_t options, SessionError* error) {
    if (scriptedFailure("setCategory", error)) return false;
    // 0xF is the union of the four option bits, so 0x10 is refused. A new option has to widen this
    // mask as well.
    if (options & ~uint32_t{0xF}) return fail(error, kErrorBadParameter, "unknown category option");
    if ((options & kOptionDefaultToSpeaker) && category != Category::PlayAndRecord)
        return fail(error, kErrorBadParameter, "default-to-speaker needs play and record");
    {
        // Both change under one lock, so applyPolicy cannot pair a new category with old options.
        // The block ends before applyPolicy, which locks again.
        std::lock_guard lock(mutex_);
        category_ = category;
        options_ = options;
    }
    applyPolicy();
    return true;
}

Category AudioSession::category() const {
    std::lock_guard lock(mutex_);
    return category_;
}

uint32_t AudioSession::categoryOptions() const {
    std::lock_guard lock(mutex_);
    return options_;
}

// The policy does not depend on the mode, so nothing is pushed to the device.
bool AudioSession::setMode(Mode mode, SessionError* error) {
    if (scriptedFailure("setMode", error)) return false;
    std::lock_guard lock(mutex_);
    mode_ = mode;
    return true;
}

Mode AudioSession::mode() const {
    std::lock_guard lock(mutex_);
    return mode_;
}

bool AudioSession::setPreferredSampleRate(double rate, SessionError* error) {
    if (scriptedFailure("setPreferredSampleRate", error)) return false;
    // NaN compares false with everything, so `rate < 0` alone would let it through. 0 is accepted
    // and withdraws the preference.
    if (!std::isfinite(rate) || rate < 0) return fail(error, kErrorBadParameter, "bad sample rate");
    std::lock_guard lock(mutex_);
    preferredRate_ = rate;
    return true;
}

double AudioSession::preferredSampleRate() const {
    std::lock_guard lock(mutex_);
    return preferredRate_;
}

// A rate out of range falls back to the default and is not moved to the nearest limit: 44100 stays
// 44100, while 96000 and 4000 both give 48000, as does 0 for no preference.
double AudioSession::sampleRate() const {
    std::lock_guard lock(mutex_);
    // The hardware runs at 8 to 48 kHz; anything else it cannot do is left at its own rate.
    return preferredRate_ >= 8000 && preferredRate_ <= 48000 ? preferredRate_ : kDefaultRate;
}

bool AudioSession::setPreferredInputNumberOfChannels(long channels, SessionError* error) {
    if (scriptedFailure("setPreferredInputNumberOfChannels", error)) return false;
    if (channels < 1 || channels > 2)
        return fail(error, kErrorBadParameter, "the input has one or two channels");
    std::lock_guard lock(mutex_);
    inputChannels_ = channels;
    return true;
}

long AudioSession::inputNumberOfChannels() const {
    std::lock_guard lock(mutex_);
    return inputChannels_;
}

bool AudioSession::setPreferredIOBufferDuration(double seconds, SessionError* error) {
    if (scriptedFailure("setPreferredIOBufferDuration", error)) return false;
    if (!std::isfinite(seconds) || seconds < 0)
        return fail(error, kErrorBadParameter, "bad buffer duration");
    std::lock_guard lock(mutex_);
    preferredBuffer_ = seconds;
    return true;
}

double AudioSession::preferredIOBufferDuration() const {
    std::lock_guard lock(mutex_);
    return preferredBuffer_;
}

// CaptureUnit reads this when it starts and sizes its blocks from it, so a change shows at the
// next start.
double AudioSession::ioBufferDuration() const {
    std::lock_guard lock(mutex_);
    // Tested before the clamp, which would turn "no preference" into the shortest buffer. A real
    // preference is moved to the nearest limit: 0.0001 gives 0.0005 and 2 gives 0.5.
    if (preferredBuffer_ <= 0) return kDefaultBuffer;
    return std::clamp(preferredBuffer_, 0.0005, 0.5);
}

bool AudioSession::setActive(bool active, SessionError* error) {
    if (scriptedFailure("setActive", error)) return false;
    {
        std::lock_guard lock(mutex_);
        active_ = active;
    }
    // Activating pushes the stored preferences again; deactivating leaves the device's last policy
    // in place.
    if (active) applyPolicy();
    return true;
}

bool AudioSession::isActive() const {
    std::lock_guard lock(mutex_);
    return active_;
}

// CaptureUnit::start refuses to start unless both this and isActive() hold.
bool AudioSession::isRecordingCategory() const {
    std::lock_guard lock(mutex_);
    return category_ == Category::Record || category_ == Category::PlayAndRecord;
}

// Locks mutex_ for the preferred source, so callers must not hold it. The data source fields are
// filled for the built-in microphone only.
PortDescription AudioSession::describeInput(const hw::AudioPort& port) const {
    PortDescription d{port.type, port.name, uidOf(port.type), {}, {}, {}};
    if (port.type == hw::kPortBuiltInMic) {
        for (const auto& orientation : device_.audio().dataSources())
            d.dataSources.push_back(dataSourceFor(orientation));
        // A port with no source in use leaves the selection unset, which differs from a source
        // with id 0.
        if (!port.dataSource.empty()) d.selectedDataSource = dataSourceFor(port.dataSource);
        std::lock_guard lock(mutex_);
        if (!preferredSource_.empty()) d.preferredDataSource = dataSourceFor(preferredSource_);
    }
    return d;
}

RouteDescription AudioSession::currentRoute() const {
    RouteDescription route;
    for (const auto& port : device_.audio().outputs())
        route.outputs.push_back({port.type, port.name, uidOf(port.type), {}, {}, {}});
    for (const auto& port : device_.audio().inputs()) route.inputs.push_back(describeInput(port));
    return route;
}

// Lists what the profile offers, whether or not the route uses it now.
std::vector<PortDescription> AudioSession::availableInputs() const {
    std::vector<PortDescription> out;
    for (const auto& spec : device_.profile().audio.inputs) {
        hw::AudioPort port{spec.type, spec.name};
        if (spec.type == hw::kPortBuiltInMic) {
            // The profile does not say which source is in use, so it is taken from the live route.
            // When the microphone is not in the route, the description has no selected source.
            for (const auto& input : device_.audio().inputs())
                if (input.type == hw::kPortBuiltInMic) port.dataSource = input.dataSource;
        }
        out.push_back(describeInput(port));
    }
    // The headset microphone exists only while headphones are plugged in, and comes last.
    if (device_.audio().headphonesPlugged())
        out.push_back(describeInput({hw::kPortHeadsetMic, "Headset Microphone"}));
    return out;
}

bool AudioSession::setPreferredInput(const std::optional<PortDescription>& port,
                                     SessionError* error) {
    if (scriptedFailure("setPreferredInput", error)) return false;
    std::string type;
    if (port) {
        // Fetched before the lock because describeInput takes it. Only the caller's uid counts;
        // the stored type comes from the entry found here. With no headphones plugged in and no
        // such input in the profile, "Wired Microphone" is refused.
        auto inputs = availableInputs();
        auto it = std::find_if(inputs.begin(), inputs.end(),
                               [&](const PortDescription& p) { return p.uid == port->uid; });
        if (it == inputs.end()) return fail(error, kErrorBadParameter, "no such input");
        type = it->type;
    }
    {
        std::lock_guard lock(mutex_);
        preferredInput_ = type;
    }
    applyPolicy();
    return true;
}

// The stored type outlives the port: unplugging the preferred headset gives nullopt here, and
// plugging it in again brings the preference back.
std::optional<PortDescription> AudioSession::preferredInput() const {
    std::string type;
    {
        std::lock_guard lock(mutex_);
        type = preferredInput_;
    }
    if (type.empty()) return std::nullopt;
    for (const auto& p : availableInputs())
        if (p.type == type) return p;
    return std::nullopt;
}

bool AudioSession::setPreferredDataSource(const PortDescription& port,
                                          const std::optional<DataSource>& source,
                                          SessionError* error) {
    if (scriptedFailure("setPreferredDataSource", error)) return false;
    if (port.type != hw::kPortBuiltInMic)
        return fail(error, kErrorBadParameter, "the port has no data sources");
    std::string orientation;
    if (source) {
        auto sources = device_.audio().dataSources();
        // Matched by orientation alone; the id and name in `source` are ignored.
        if (std::find(sources.begin(), sources.end(), source->orientation) == sources.end())
            return fail(error, kErrorBadParameter, "no such data source");
        orientation = source->orientation;
    }
    {
        std::lock_guard lock(mutex_);
        preferredSource_ = orientation;
    }
    applyPolicy();
    return true;
}

// The pointer is copied under mutex_ and the value read under the block's own lock. Where both
// locks are held together, mutex_ comes first; taking them the other way round could deadlock with
// setRecordPermission.
RecordPermission AudioSession::recordPermission() const {
    std::shared_ptr<Permission> permission;
    {
        std::lock_guard lock(mutex_);
        permission = permission_;
    }
    std::lock_guard lock(permission->mutex);
    return permission->value;
}

namespace {

// The prompt's answer, or the settings' when they decided first, to everyone who asked.
template <typename Permission>
void closeRecordPrompt(const std::shared_ptr<Permission>& permission, bool answer) {
    std::vector<std::function<void(bool)>> waiting;
    bool granted = false;
    {
        std::lock_guard lock(permission->mutex);
        permission->answerComing = false;
        // The user answers the prompt once; later answers are the settings'.
        if (permission->value == RecordPermission::Undetermined)
            permission->value = answer ? RecordPermission::Granted : RecordPermission::Denied;
        // Taken from the stored value, not from `answer`: if the settings already said Denied, an
        // answer of true still reports false.
        granted = permission->value == RecordPermission::Granted;
        // Emptying the list under the lock means each response is called once, even if another
        // answer follows. The calls come after the lock is released, so a response may ask for the
        // permission again.
        waiting.swap(permission->waiting);
    }
    for (auto& response : waiting)
        if (response) response(granted);
}

// The scripted answer reaches the prompt after `delay`, unless the user answered first. Called
// with the permission's lock held.
template <typename Permission>
void answerRecordPromptLater(const std::shared_ptr<Permission>& permission, bool answer,
                             double delay) {
    // One answer serves the whole list, so a second is not scheduled while one is on its way, nor
    // when nobody waits.
    if (permission->answerComing || permission->waiting.empty()) return;
    permission->answerComing = true;
    // The closure holds the block, which keeps it alive until the answer arrives, and carries the
    // answer as it was when scheduled.
    os::Queue::global().after(delay,
                              [permission, answer] { closeRecordPrompt(permission, answer); });
}

}  // namespace

void AudioSession::setRecordPermissionAnswer(std::optional<bool> grants) {
    std::shared_ptr<Permission> permission;
    double delay = 0;
    {
        std::lock_guard lock(mutex_);
        answerGrants_ = grants;
        permission = permission_;
        delay = answerDelay_;
    }
    // Stops later prompts from being answered by script, but does not call back an answer already
    // scheduled.
    if (!grants) return;
    // Whenever the answer comes, it answers the prompt that waits for it.
    std::lock_guard lock(permission->mutex);
    answerRecordPromptLater(permission, *grants, delay);
}

bool AudioSession::isRecordPromptShown() const {
    std::shared_ptr<Permission> permission;
    {
        std::lock_guard lock(mutex_);
        permission = permission_;
    }
    std::lock_guard lock(permission->mutex);
    // Both tests are needed: setRecordPermission can decide the value while callers are still in
    // the list.
    return !permission->waiting.empty() && permission->value == RecordPermission::Undetermined;
}

// True means that the answer was queued, so recordPermission() may still be undetermined on
// return.
bool AudioSession::answerRecordPrompt(bool grants) {
    if (!isRecordPromptShown()) return false;
    std::shared_ptr<Permission> permission;
    {
        std::lock_guard lock(mutex_);
        permission = permission_;
    }
    // Answered on a queue of the platform, as the scripted answer is.
    os::Queue::global().async([permission, grants] { closeRecordPrompt(permission, grants); });
    return true;
}

void AudioSession::requestRecordPermission(std::function<void(bool granted)> response) {
    std::shared_ptr<Permission> permission;
    std::optional<bool> answer;
    double delay = 0;
    {
        std::lock_guard lock(mutex_);
        permission = permission_;
        answer = answerGrants_;
        delay = answerDelay_;
    }
    // Held from the check to the push, so closeRecordPrompt cannot empty the list in between and
    // leave this response waiting.
    std::lock_guard lock(permission->mutex);
    if (permission->value != RecordPermission::Undetermined) {
        // Decided: the answer comes at once.
        const bool granted = permission->value == RecordPermission::Granted;
        // Goes through the queue even when decided, so the response does not run inside this call
        // with the permission locked.
        os::Queue::global().after(0, [response = std::move(response), granted] {
            if (response) response(granted);
        });
        return;
    }
    // The prompt is up until someone answers it: the user, or the scripted answer in time.
    permission->waiting.push_back(std::move(response));
    // Later callers join the same prompt: with a delay of 0.5 s, requests at 0 and 0.3 s are both
    // answered at 0.5 s.
    if (answer) answerRecordPromptLater(permission, *answer, delay);
}

// Changes the value only. Callers already waiting hear of it when closeRecordPrompt runs.
void AudioSession::setRecordPermission(RecordPermission value) {
    std::lock_guard lock(mutex_);
    std::lock_guard lockPermission(permission_->mutex);
    permission_->value = value;
}

// The volume lives in the device's route, so these three methods use neither mutex_ nor scripted
// failures.
float AudioSession::outputVolume() const {
    return device_.audio().outputVolume();
}

hw::AudioRoute::Token AudioSession::addOutputVolumeObserver(
    hw::AudioRoute::VolumeObserver observer) {
    return device_.audio().addVolumeObserver(std::move(observer));
}

void AudioSession::setOutputVolume(float volume) {
    device_.audio().setOutputVolume(volume);
}

}  // namespace audio
