#pragma once
// The sound operator: tests the loudspeaker (4), the receiver (31) or one built-in microphone (25,
// 32, 36, 37, 98) by playing pure tones through a sound source and listening with a microphone.
// A source can only be judged through a microphone and a microphone only through a source, so it
// walks sound sources, channels, microphones, target frequencies, one retry and two volume stages
// as nested loops, records a result per device it judged, and ends once the result of the check
// type under test is settled.
//
// Threads: the start runs on the global queue up to the second preparation and the capture start;
// everything after (ambient check, tones, listening, the stage chain, the summary) runs on main.
#include <array>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "framework/audio/RoomListener.h"
#include "framework/operators/CheckOperatorAudio.h"

class CheckOperatorSound : public CheckOperatorAudio {
  public:
    CheckOperatorSound();
    ~CheckOperatorSound() override;

    // ---- hooks ----
    bool initialize() override;
    void destroy() override;
    void operationComplete() override;
    void destroyTimer() override;
    void operationCompleteDone();

    // ---- delegates ----
    uint32_t respondsTo() const override {
        return kUpdatedFocusedPitchDecibel | kUpdatedPitchDecibel;
    }
    void updatedPitch_decibel(float frequency, float decibel) override;
    void updatedFocusedPitch_decibel(float frequency, float decibel) override;
    void audioPlayerDidFinishPlaying_successfully(audio::AudioPlayer& player, bool flag) override;

    // A result record: {"kTestScore", "kTestComment", "TEST_NAME"}.
    struct Record {
        CheckScore score = CheckScoreNotTested;
        std::string comment;
        std::string name;
    };
    // Read on main.
    const std::map<CheckType, Record>& soundTestResult() const { return soundTestResult_; }
    const std::vector<int>& targetFrequencies() const { return targetFrequencies_; }
    bool isCheckingEnvironment() const { return isCheckingEnvironment_; }

  private:
    void startOnMain() override;
    void stopInBackground() override;

    // Ambient check, set-up and tones.
    void startCheckEnvironment();
    void checkEnvironment() override;
    void environmentCheckPassed();
    // The quiet room on each microphone of the device in turn, before any tone; then the tones.
    void listenToRooms();
    void roomHeard();
    bool setUpAudio();
    void playMusic();
    // The end of a tone: the stage chain, then the next tone or the summary.
    void toneEnded();

    // The stage chain, inner to outer; each answers whether it set up another tone.
    bool volumeStage(bool verdict);
    bool retryStage(bool verdict);
    bool examLogStage(bool verdict);
    bool frequencyStage(bool verdict);
    bool microphoneStage(bool verdict);
    bool channelStage(bool verdict);
    bool soundSourceStage(bool verdict);
    void stageMessage(const std::string& text);

    // Results and devices.
    bool setTest_result(CheckType type, bool passed);
    void setTest_channelResult(CheckType type, bool passed);
    std::string failReasonByCurrentChannelType() const;
    void record(CheckType type, CheckScore score, const std::string& comment);
    bool setSoundSource();
    bool setMicrophone();
    bool findMicrophone();
    bool allMicrophoneConditionConfirmed() const;
    void resetMicrophoneTestResultIfAllFailed();
    void resetCheckFrequency();
    void checkTestResult();
    void checkTestResultForSingleExam();
    void checkTestResultForOnetapExam();

    // Lets the engine go and clears the detector's focus.
    void releaseRecordAndFFT();

    void resetSoundSourceParameter();
    void resetChannelParameter();
    void resetMicrophoneParameter();
    void resetFrequencyCheckResult();
    void resetExamLogVolumeData();
    void resetRetryCount();
    void resetVolumeCheckResult();

    CheckType currentSoundSourceType() const;
    CheckType currentMicrophoneType() const;
    ChannelCheckType currentChannelType() const;
    int currentTargetFrequency() const;

    // Rules, read at construction.
    int32_t allowableFailureTimesOfFrequency_ = 1;

    // Main thread only from here on.
    std::vector<float> envSoundDB_;
    float lastSoundDB_ = 0, lastFrequency_ = 0;
    bool isCheckingEnvironment_ = false;
    std::optional<double> firstEnvironmentCheckDate_;
    std::vector<float> lastSoundDecibels_, currentSoundDecibels_;
    std::optional<double> playerStartDate_;
    int32_t currentFrequencyHitCount_ = 0;
    bool frequencyReceived_ = false;
    std::array<bool, 10> checkResultVol_{};
    int32_t currentVolumeStage_ = 0;
    std::vector<float> volumeArray_;
    std::array<bool, 20> checkResultFrq_{};
    int32_t currentFrequencyStage_ = 0;
    std::vector<int> targetFrequencies_;
    std::array<bool, 4> checkResultChannel_{};
    int32_t currentChannel_ = 0;
    std::vector<ChannelCheckType> channelCheckArray_;
    std::vector<bool> checkTypeChannelResult_;
    std::array<bool, 10> checkResultMic_{};
    int32_t currentMic_ = 0;
    std::vector<CheckType> microphoneTestIDs_;
    std::vector<CheckType> supportedMicrophoneTestIDs_, supportedSoundSourceTestIDs_;
    std::array<bool, 4> checkResultSS_{};
    int32_t currentSoundSource_ = 0;
    std::vector<CheckType> soundSourceTestIDs_;
    std::map<CheckType, Record> soundTestResult_;
    // The parts between which a tone grew louder with the volume, as a heard tone does: a part
    // outside it heard, or was heard playing, nothing but the room.
    std::set<CheckType> toneHeardBy_;
    // The loudest the quiet room measured before the tones; 0 when it was not measured.
    float roomDecibel_ = 0;
    // The loudest each microphone heard of the quiet room, and the microphones that heard their
    // own hiss in it (framework/operators/MicrophoneHiss.h). Such a microphone counts as wanting
    // and the next one listens.
    std::map<CheckType, float> roomOf_;
    std::set<CheckType> hissing_, hissingAboveOthers_;
    bool listeningToRooms_ = false;
    std::unique_ptr<RoomListener> roomListener_;
    int32_t retryCounts_ = 0;
    std::vector<int> examLogDataVolumeCaptured_;
    std::vector<float> maxDecibels_;
    float maxDecibel_ = 0;
    long step_ = 0;  // numbers the stage messages of one tone end
    // The devices and tone of the tone that just ended, as the stages record them.
    struct ToneNote {
        CheckType soundSource = CheckTypeNone;
        CheckType microphone = CheckTypeNone;
        ChannelCheckType channel = ChannelCheckTypeDual;
        int frequency = 0;
    };
    ToneNote toneNote_;
};
