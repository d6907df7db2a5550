#pragma once
// What the sound and strict frequency operators share: the microphone permission, the start that
// prepares the route on the global queue before handing over to main, the pitch engine, the tone
// player's set-up, the loud-surroundings notice, the sub-completion report and the failure when the
// app goes to the background.
#include <atomic>
#include <memory>
#include <mutex>

#include "audio/AudioPlayer.h"
#include "framework/CheckOperator.h"
#include "framework/audio/AudioController.h"
#include "framework/audio/PitchDetector.h"
#include "os/NotificationCenter.h"

class CheckOperatorAudio : public CheckOperator,
                           public audio::AudioPlayerDelegate,
                           public AudioControllerDelegate,
                           public PitchDetectorDelegate {
  public:
    ~CheckOperatorAudio() override;

    int32_t getPermission() override;
    int32_t getPermissionWithoutSuccessMethod() override;
    bool run() override;
    // Stops observing, gives the volume back after a single test and lets the player go.
    void destroy() override;
    // Prepares the route again on the global queue (it may have changed since the screen prepared
    // it), starts the capture, then goes on with startOnMain.
    void startTestAsynchronously();

    void receivedAudioSamples_length(const AudioSamples& samples, int32_t length) override;
    // A run still going fails once: the score, then what the operator itself must stop.
    void applicationDidEnterBackground();

  protected:
    CheckOperatorAudio();

    // The rest of the start, on main, once the capture runs.
    virtual void startOnMain() = 0;
    // After the background failure set the score.
    virtual void stopInBackground() = 0;

    void observeBackground();
    void stopObserving();

    // Takes the shared detector and controller; callable from any thread.
    void setupRecordAndFFT();
    // Gives both back; returns the detector it let go (null when there was none).
    std::shared_ptr<PitchDetector> releaseEngine();
    std::shared_ptr<PitchDetector> pitchDetector() const;
    std::shared_ptr<AudioController> audioManager() const;

    // Sets the loaded player_ up to play at `rate`, panned to the channel, with this as delegate.
    void setUpPlayer(float rate, ChannelCheckType channel);
    // Runs checkEnvironment every `interval` seconds on the operator's environment timer.
    void repeatEnvironmentCheck(double interval);
    virtual void checkEnvironment() = 0;
    // While the surroundings are loud: the notice with Cancel (single test) or Skip.
    void showLoudEnvironmentNotice();
    // The surroundings are quiet enough: the notice and the check's timer go.
    void endEnvironmentCheck();
    // One more step done, told to the sub-completion on main.
    void reportSubCompletion(CheckType type);

    std::shared_ptr<audio::AudioPlayer> player_;  // main thread only
    std::atomic<bool> shouldStop_{false};

  private:
    // The engine (set by a preparation, which may run on the global queue).
    mutable std::mutex engineMutex_;
    std::shared_ptr<PitchDetector> pitchDetector_;
    std::shared_ptr<AudioController> audioManager_;
    os::NotificationCenter::Token backgroundObservation_;  // main thread only
};
