#pragma once
// The app's audio session: what it plays and records (category, options, mode), the rates and
// buffer sizes it would like, whether it is active, the route it gets (outputs by port type; the
// input with its selected data source), the built-in microphone's data sources by orientation,
// the preferred input and data source, the record permission and the system output volume.
// One per device (hw::Device::service), so each test starts with a fresh one.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "hw/AudioRoute.h"
#include "hw/Device.h"

namespace audio {

enum class Category { Ambient, SoloAmbient, Playback, Record, PlayAndRecord, MultiRoute };
// Category options, as bits.
inline constexpr uint32_t kOptionMixWithOthers = 0x1;
inline constexpr uint32_t kOptionDuckOthers = 0x2;
inline constexpr uint32_t kOptionAllowBluetooth = 0x4;
inline constexpr uint32_t kOptionDefaultToSpeaker = 0x8;
enum class Mode { Default, VoiceChat, VideoRecording, Measurement, MoviePlayback, SpokenAudio };
enum class RecordPermission { Undetermined, Denied, Granted };

struct DataSource {
    int id = 0;
    std::string name;
    std::string orientation;  // hw::kOrientationBottom, ...
    bool operator==(const DataSource&) const = default;
};

struct PortDescription {
    std::string type;  // hw::kPortBuiltInMic, hw::kPortBuiltInSpeaker, ...
    std::string name;
    std::string uid;
    std::vector<DataSource> dataSources;
    std::optional<DataSource> selectedDataSource;
    std::optional<DataSource> preferredDataSource;
};

struct RouteDescription {
    std::vector<PortDescription> inputs;
    std::vector<PortDescription> outputs;
};

struct SessionError {
    int code = 0;
    std::string description;
};

class AudioSession : public hw::DeviceService {
  public:
    // Codes of the errors the session gives.
    static constexpr int kErrorBadParameter = -50;
    static constexpr int kErrorCannotStartRecording = 0x21726563;  // '!rec'
    static constexpr int kErrorScripted = 0x21736372;              // '!scr'

    static AudioSession& sharedInstance();  // the current device's
    explicit AudioSession(hw::Device& device);
    void load(const hw::Profile& profile) override;

    // Each setter answers false and fills `error` (when given) when it fails.
    bool setCategory(Category category, uint32_t options = 0, SessionError* error = nullptr);
    Category category() const;
    uint32_t categoryOptions() const;
    bool setMode(Mode mode, SessionError* error = nullptr);
    Mode mode() const;
    bool setPreferredSampleRate(double rate, SessionError* error = nullptr);
    double preferredSampleRate() const;  // 0 when none was asked for
    double sampleRate() const;
    bool setPreferredInputNumberOfChannels(long channels, SessionError* error = nullptr);
    long inputNumberOfChannels() const;
    bool setPreferredIOBufferDuration(double seconds, SessionError* error = nullptr);
    double preferredIOBufferDuration() const;  // 0 when none was asked for
    double ioBufferDuration() const;           // what the hardware uses
    bool setActive(bool active, SessionError* error = nullptr);
    bool isActive() const;
    // The category records (record, or play and record).
    bool isRecordingCategory() const;

    RouteDescription currentRoute() const;
    std::vector<PortDescription> availableInputs() const;
    // `port` must be one of availableInputs() (matched by uid); nullopt clears the preference.
    bool setPreferredInput(const std::optional<PortDescription>& port,
                           SessionError* error = nullptr);
    std::optional<PortDescription> preferredInput() const;
    // The data source `port` should use when it is the input; only the built-in microphone has
    // data sources. nullopt clears the preference.
    bool setPreferredDataSource(const PortDescription& port,
                                const std::optional<DataSource>& source,
                                SessionError* error = nullptr);

    RecordPermission recordPermission() const;
    // Asks the user when undetermined (the profile's scripted answer comes after its delay);
    // `response` is called on a background queue with whether recording is allowed.
    void requestRecordPermission(std::function<void(bool granted)> response);
    // As if the user changed it in the system settings.
    void setRecordPermission(RecordPermission permission);
    // What the user answers to the prompts from now on, in place of the profile's (nullopt: they
    // leave it up). A prompt already up and left unanswered gets this answer after the delay.
    void setRecordPermissionAnswer(std::optional<bool> grants);
    // The prompt is up and nobody has answered it (the scripted answer may be on its way).
    bool isRecordPromptShown() const;
    // The user answers the prompt that is up; false when none is.
    bool answerRecordPrompt(bool grants);

    float outputVolume() const;
    [[nodiscard]] hw::AudioRoute::Token addOutputVolumeObserver(
        hw::AudioRoute::VolumeObserver observer);
    // The system volume control (what a volume slider moves); clamped to 0 ... 1.
    void setOutputVolume(float volume);

    // Scripting. The next call of `operation` ("setCategory", "setMode", "setActive",
    // "setPreferredSampleRate", "setPreferredInput", "setPreferredDataSource",
    // "setPreferredIOBufferDuration", "setPreferredInputNumberOfChannels") fails.
    void failNext(const std::string& operation);
    // The next `count` capture-unit starts fail (another app holds the microphone).
    void failCaptureStarts(int count);
    // Used by the capture unit: true (and one used up) when this start must fail.
    bool takeCaptureStartFailure();

  private:
    bool scriptedFailure(const std::string& operation, SessionError* error);
    void applyPolicy();
    PortDescription describeInput(const hw::AudioPort& port) const;

    hw::Device& device_;
    mutable std::mutex mutex_;
    Category category_ = Category::SoloAmbient;
    uint32_t options_ = 0;
    Mode mode_ = Mode::Default;
    double preferredRate_ = 0;
    long inputChannels_ = 1;
    double preferredBuffer_ = 0;
    bool active_ = false;
    std::string preferredInput_;   // port type
    std::string preferredSource_;  // orientation
    // Shared with a pending answer, which may come after the session is gone.
    struct Permission {
        std::mutex mutex;
        RecordPermission value = RecordPermission::Undetermined;
        // Who asked while the prompt is up and no answer is given.
        std::vector<std::function<void(bool)>> waiting;
        bool answerComing = false;  // the scripted answer is on its way to the prompt
    };
    std::shared_ptr<Permission> permission_ = std::make_shared<Permission>();
    std::optional<bool> answerGrants_ = true;
    double answerDelay_ = 0.5;
    std::map<std::string, int> failures_;
    int captureFailures_ = 0;
};

// Data source id and name of an orientation ("Bottom" -> 1, "Bottom").
DataSource dataSourceFor(const std::string& orientation);

}  // namespace audio
