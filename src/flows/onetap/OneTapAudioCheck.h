#pragma once
// The one-tap audio checks: headphones (3), speaker (4), receiver (31) and the built-in
// microphones (25, 32, 36, 37). The session is routed for the part under test (an output check
// listens through the microphone nearest the output, and through the next one while its tones go
// unheard), the headset must be plugged (headphones) or unplugged (the others), the capture unit
// is started (retried for 5 s), the "2sec" tone file is played and the pitch detector listens: the
// check passes when at least three of its four tones (300, 2000, 8000, 12000 Hz, within 200 Hz)
// were heard. Before its tones, a microphone check hears the quiet room on every built-in
// microphone: one that hisses (framework/operators/MicrophoneHiss.h) fails, as in every form.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audio/AudioPlayer.h"
#include "flows/onetap/OneTapCheckHost.h"
#include "flows/onetap/OneTapInlineCheck.h"
#include "framework/audio/AudioController.h"
#include "framework/audio/PitchDetector.h"
#include "framework/audio/RoomListener.h"
#include "os/Timer.h"

class OneTapAudioCheck : public OneTapInlineCheck,
                         public AudioControllerDelegate,
                         public PitchDetectorDelegate,
                         public audio::AudioPlayerDelegate,
                         public std::enable_shared_from_this<OneTapAudioCheck> {
  public:
    static constexpr std::array<int, 4> kTones = {300, 2000, 8000, 12000};
    static constexpr int kToneTolerance = 200;
    // Successive analyses a pitch must hold near one tone before the tone counts as heard. The
    // strongest bin of a silent microphone's noise wanders over the whole band and sooner or later
    // lands near every tone for a single analysis; a played tone holds for a hundred.
    static constexpr int kHoldAnalyses = 3;
    static constexpr double kStartRetry = 0.5;
    static constexpr double kStartLimit = 5.0;
    static constexpr double kHeadsetPoll = 0.5;
    // How long past the tone file's end a verdict waits for the player before it is taken anyway.
    static constexpr double kPlayerGrace = 2.0;
    // Seconds between two levels taken of the quiet room.
    static constexpr double kRoomInterval = 0.05;

    explicit OneTapAudioCheck(OneTapCheckHost& host);
    ~OneTapAudioCheck() override;
    OneTapAudioCheck(const OneTapAudioCheck&) = delete;
    OneTapAudioCheck& operator=(const OneTapAudioCheck&) = delete;

    static bool isAudioCheck(CheckType type);

    // Headphones, speaker, receiver or the microphone `type`.
    void start(CheckType type) override;

    void testHeadphone();
    void testSpeaker();
    void testReceiver();
    void testMic(CheckType microphone);

    bool hasMicrophonePermission();
    void ChkHeadset();
    void startFrequencyTestAndPlayMusic();
    void startFrequencyTestAndPlayMusicTimerTicker();
    void playMusic();
    void soundTestTimeout();

    bool setAudioSessionSpeaker();
    bool setAudioSessionReceiver();
    bool setAudioSessionHeadphone();
    // Whether the device has the built-in microphone a microphone check names.
    static bool deviceHasMicrophone(CheckType type);
    bool setAudioSessionMic(CheckType microphone);
    // Routes the session to the part under test: speaker, receiver, headphones or a microphone.
    // False when the session cannot be routed to the part the check names.
    bool routeSessionFor(CheckType type);

    // The end of a run: the polls stop; so does whatever still plays or listens.
    void examEnd();

    // The tone a pitch is near (index into kTones), if any.
    static std::optional<size_t> toneOf(float frequency);
    std::array<bool, 4> chkResult() const;

    // ---- delegates ----
    void receivedAudioSamples_length(const AudioSamples& samples, int32_t length) override;
    uint32_t respondsTo() const override { return kUpdatedPitchDecibel; }
    void updatedPitch_decibel(float frequency, float decibel) override;
    void updatedPitch(float frequency) override;
    void audioPlayerDidFinishPlaying_successfully(audio::AudioPlayer& player, bool flag) override;

  private:
    void afterPermission();
    bool headsetRuleHolds() const;
    void verdict();
    // Hears the quiet room on every built-in microphone, the one under test last.
    void hearRooms();
    void roomsHeard(const std::map<CheckType, float>& rooms);
    // Routes capture through the microphone the output check listens on now.
    bool listenThroughChosenMicrophone();

    OneTapCheckHost& host_;
    CheckType checkType_ = CheckTypeNone;
    std::shared_ptr<AudioController> audioManager_;
    std::shared_ptr<PitchDetector> pitchDetector_;
    std::shared_ptr<audio::AudioPlayer> player_;
    std::array<bool, 4> chkResult_{};
    // The built-in microphones an output check listens through, one after another while its
    // tones go unheard.
    std::vector<std::string> listeners_;
    size_t listener_ = 0;
    std::unique_ptr<RoomListener> roomListener_;
    bool hearingRoom_ = false;  // pitches heard now are the room's, not tones
    float lastLevel_ = 0;       // the level of the pitch detector's last report
    std::optional<size_t> lastTone_;
    int toneRun_ = 0;
    bool listening_ = false;  // main thread: between the start and the verdict
    os::TimerSlot freqTimer_, earphoneTimer_, playerGuard_;
    double freqStart_ = 0;
    uint64_t generation_ = 0;  // a new check makes a pending permission answer stale
};
