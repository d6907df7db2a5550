#pragma once
// The strict frequency operator: between one sound source and one microphone it waits for quiet
// surroundings, then plays four tones at ten volume levels each, measures the loudness at each
// tone's frequency and compares every play with the loudness standard (mean and spread by
// frequency, microphone, sound source, channel and volume). Every play is reported through the
// sub-completion; the run ends with 100 when every judged play lay within its standard.
//
// Threads: the start runs on the global queue up to the second preparation and the capture start;
// everything after runs on main.
#include <array>
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audio/AudioRecorder.h"
#include "framework/operators/CheckOperatorAudio.h"

class CheckOperatorFrequencyTest : public CheckOperatorAudio {
  public:
    CheckOperatorFrequencyTest();
    ~CheckOperatorFrequencyTest() override;

    // ---- hooks ----
    bool initialize() override;
    void operationComplete() override;
    void operationCompleteDone();
    void destroy() override;

    // ---- delegates ----
    uint32_t respondsTo() const override {
        return kUpdatedFocusedPitchDecibel | kUpdatedPitchDecibel | kGetOutputBuffer;
    }
    void updatedFocusedPitch_decibel(float frequency, float decibel) override;
    void updatedPitch_decibel(float frequency, float decibel) override;
    void getOutputBuffer(std::vector<float> buffer) override;
    void audioPlayerDidFinishPlaying_successfully(audio::AudioPlayer& player, bool flag) override;

    void resetCheckResult();
    void resetCheckFrequency();
    void checkSoundRawData(bool interrupted);

    // Read on main.
    bool isCheckingEnvironment() const { return isCheckingEnvironment_; }
    const std::vector<std::string>& audioStandardFreqKeys() const { return audioStandardFreqKeys_; }

  private:
    void startOnMain() override;
    void stopInBackground() override;
    void startCheckEnvironment();
    void checkEnvironment() override;
    void playMusic();
    void playEnded();
    void finish(bool interrupted);
    // Hands the raw data as it stands to the operator's info, which the screen reads.
    void publishRawData();
    void report(float frequency, float decibel, bool focused);

    // Written by the preparation before the start hands over to main.
    std::atomic<int32_t> currentMic_{0}, currentSoundSource_{0};
    std::atomic<bool> isTestSoundSource_{false};
    std::vector<float> volumeArray_;  // set by the first preparation
    std::vector<ChannelCheckType> channelCheckArray_;
    std::vector<CheckType> preferredTestIDs_;

    // Main thread only from here on.
    std::shared_ptr<audio::AudioRecorder> recorder_;
    std::array<bool, 20> checkResult_{};
    int32_t currentSound_ = 0;
    std::vector<int> targetFrequencies_;
    bool frequencyReceived_ = false;
    os::Value otherFinishedTest_ = os::Value::array();
    int32_t currentVolumeStage_ = 0;
    int32_t currentFrequencyHitCount_ = 0;
    bool shouldStartCaptureBuffer_ = false;
    std::array<int32_t, 700> receivingFrequencies_{}, playingFrequencies_{};
    std::vector<float> envSoundDB_;
    float lastSoundDB_ = 0, lastFrequency_ = 0;
    bool isCheckingEnvironment_ = false;
    std::optional<double> firstSilentCheck_;
    size_t channelCheckIndex_ = 0;
    os::Value channelCheckResult_ = os::Value::array();
    os::Value soundRawData_ = os::Value::object();
    std::vector<float> decibelsDuringThisPlay_;
    os::Value audioStandard_;
    std::vector<std::string> audioStandardFreqKeys_;
    CheckType soundSourceType_ = CheckTypeNone, microphoneType_ = CheckTypeNone;

    std::atomic<bool> heardNothing_{false};
};
