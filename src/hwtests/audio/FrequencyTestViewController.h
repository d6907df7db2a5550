#pragma once
// The audio frequency check of the single-test list (earphone, speaker, receiver and the top,
// bottom, front and back microphones): four tones one after another through the check's output,
// listened to on one built-in microphone; a tone is heard when the pitch detector holds a pitch
// near it. The check passes when enough tones were heard and sends one exam-log record. A
// microphone's check first hears the quiet room on every built-in microphone, and fails one that
// hisses (framework/operators/MicrophoneHiss.h), as every form does.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audio/AudioPlayer.h"
#include "framework/TestViewController.h"
#include "framework/audio/AudioController.h"
#include "framework/audio/PitchDetector.h"
#include "framework/audio/RoomListener.h"
#include "os/Timer.h"
#include "os/Value.h"

class FrequencyTestViewController : public TestViewController,
                                    public AudioControllerDelegate,
                                    public PitchDetectorDelegate,
                                    public audio::AudioPlayerDelegate {
  public:
    static constexpr std::array<int32_t, 4> kFrequencies = {300, 2000, 8000, 12000};
    // Analyses in a row that must find the same tone before it counts as heard: a single
    // analysis of the room's noise may peak anywhere.
    static constexpr int32_t kHoldAnalyses = 3;
    // The narrowest hit window: the pitch a tone must hold within, whatever window is logged.
    static constexpr int32_t kHoldWindow = 200;
    // How long past its length a tone may play before its end is taken without the player.
    static constexpr double kPlayerGrace = 2.0;
    // START pressed this often with no headphones sensed fails the earphone test: the notice has
    // asked for them twice, and a jack that has not sensed them by then is not sensing them.
    static constexpr int32_t kStartsWithoutHeadphones = 3;
    // Seconds between two levels taken of the quiet room.
    static constexpr double kRoomInterval = 0.05;

    void viewDidLoad() override;
    void startPressed();
    void nextStage();
    void endPressed();
    void closePressed() override;
    void stopTest() override;

    void initString();
    void ChkHeadset();
    bool checkPermission();
    void showPermissionAlert();
    bool setupRecordAndFFT();
    void releaseRecordAndFFT();
    void setAudioSession();
    void playMusic(int32_t frequency);
    void pitchDetectorTimerTicker();
    void postExamLogData();

    // Delegates.
    void receivedAudioSamples_length(const AudioSamples& samples, int32_t length) override;
    uint32_t respondsTo() const override { return kUpdatedPitchDecibel; }
    void updatedPitch_decibel(float frequency, float decibel) override;
    void updatedPitch(float frequency) override;
    void audioPlayerDidFinishPlaying_successfully(audio::AudioPlayer& player, bool flag) override;

    // The newer-model rule of the hit window, from the model's numbers.
    static bool isSpecialCheckOf(const os::Value& machRawNameArray);
    // The localisation prefix, log name and sound of a check type.
    static std::string prefixOf(CheckType type);

    // ---- state for tests ----
    int32_t stage() const { return stage_; }
    const std::array<uint8_t, 4>& chkResult() const { return chkResult_; }
    int32_t passingScore() const { return passingScore_; }
    int32_t passVaule() const { return passVaule_; }
    bool isSpecialCheck() const { return isSpecialCheck_; }
    bool hasEnabled() const { return hasEnabled_; }
    const os::Value& examLogData() const { return examLogData_; }
    int32_t hits() const;

  private:
    void toneEnded();
    void failForMissingTone(const std::string& name);
    // A microphone's check, before its first tone: hears the quiet room on every built-in
    // microphone, the one under test last, then fails it if it hisses or plays the first tone.
    // False when there is no room to hear first (an output's check, or heard already).
    bool hearRoomsFirst();
    void roomsHeard(const std::map<CheckType, float>& rooms);

    std::vector<int32_t> frequencies_;
    int32_t stageCount_ = 4;
    int32_t stage_ = -1;
    std::array<uint8_t, 4> chkResult_{};
    // The built-in microphones an output test listens through, one after another while too few of
    // its tones are heard.
    std::vector<std::string> listeners_;
    size_t listener_ = 0;
    int32_t passingScore_ = 1;
    int32_t passVaule_ = 1600;
    bool isSpecialCheck_ = false;
    std::string prefix_;
    std::vector<float> frequencyData_;
    float lastFrequency_ = 0;
    os::Value examLogData_ = os::Value::array();
    bool hasEnabled_ = false;
    int32_t startsWithoutHeadphones_ = 0;
    os::TimerSlot headphoneTimer_;
    os::TimerSlot pitchDetectorTimer_;
    double pitchDetectorTimerStart_ = 0;
    os::TimerSlot playerGuard_;
    std::shared_ptr<audio::AudioPlayer> player_;
    std::shared_ptr<AudioController> audioManager_;
    std::shared_ptr<PitchDetector> pitchDetector_;
    int32_t heldTone_ = -1;  // the tone the last analyses were near, and how many in a row
    int32_t heldCount_ = 0;
    bool examLogPosted_ = false;
    std::unique_ptr<RoomListener> roomListener_;
    bool hearingRoom_ = false, roomHeard_ = false;
    float lastLevel_ = 0;  // the level of the pitch detector's last report
    TestStrings strDict_;
};
