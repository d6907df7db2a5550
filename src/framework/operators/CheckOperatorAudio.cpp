/*
 * Starts an audio check off the main thread and takes it down again. The global queue runs
 * initialize and starts the capture, then startOnMain takes over on main; samples come back
 * through main to the pitch detector. The detector and controller are set and read from several
 * threads, so they are reached through accessors that lock engineMutex_, while the player and the
 * observation token stay on main. The queue blocks, the timer and the observer hold the operator
 * weakly and do nothing once it is gone.
 */
#include "framework/operators/CheckOperatorAudio.h"

#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "os/Format.h"
#include "os/Queue.h"
#include "os/SystemLog.h"
#include "os/Timer.h"
#include "shell/HUDView.h"
#include "ui/Application.h"

namespace {

// `op` must already be owned by a shared_ptr, or shared_from_this throws, so this cannot be used
// from a constructor; the cast to the audio type is unchecked.
std::shared_ptr<CheckOperatorAudio> audioOperator(CheckOperator& op) {
    return std::static_pointer_cast<CheckOperatorAudio>(op.shared_from_this());
}

}  // namespace

CheckOperatorAudio::CheckOperatorAudio() = default;

CheckOperatorAudio::~CheckOperatorAudio() = default;

// ---- start ----------------------------------------------------------------------------------

int32_t CheckOperatorAudio::getPermission() {
    return getPermissionMicrophoneWithSuccessMethod(
        [](CheckOperator& op) { static_cast<CheckOperatorAudio&>(op).startTestAsynchronously(); });
}

int32_t CheckOperatorAudio::getPermissionWithoutSuccessMethod() {
    return getPermissionMicrophoneWithSuccessMethod(nullptr);
}

bool CheckOperatorAudio::run() {
    const bool running = CheckOperator::run();
    // While the permission is still asked, the grant starts the test.
    if (running && isPermissionAllowed()) startTestAsynchronously();
    return running;
}

void CheckOperatorAudio::startTestAsynchronously() {
    std::weak_ptr<CheckOperatorAudio> weak = audioOperator(*this);
    os::Queue::global().async([weak] {
        auto op = weak.lock();
        if (!op || op->checkIfCancelled()) return;
        // A failure has ended the run.
        if (!op->initialize()) return;
        // A null manager means the engine was released between the two steps; the copied pointer
        // keeps it alive during the call.
        if (auto manager = op->audioManager()) manager->startAudio();
        op->onMain(
            [](CheckOperator& base) { static_cast<CheckOperatorAudio&>(base).startOnMain(); });
    });
}

void CheckOperatorAudio::destroy() {
    CheckOperator::destroy();
    stopObserving();
    if (isSingleTest()) CustomSetting::setAudioVolumeToOrigin();
    if (player_) {
        player_->stop();
        player_->setDelegate({});
        player_.reset();
    }
}

// ---- engine ---------------------------------------------------------------------------------

void CheckOperatorAudio::setupRecordAndFFT() {
    auto detector = AudioController::sharedPitchDetectorWithDelegate(audioOperator(*this));
    auto manager = AudioController::sharedAudioManager();
    manager->initialize();
    std::lock_guard lock(engineMutex_);
    pitchDetector_ = std::move(detector);
    audioManager_ = std::move(manager);
}

// Moving the detector out leaves null behind, so a second call, such as destroy after a finished
// run, returns null and does not release the delegate again. releaseDelegate runs after the lock
// is gone.
std::shared_ptr<PitchDetector> CheckOperatorAudio::releaseEngine() {
    std::shared_ptr<PitchDetector> detector;
    {
        std::lock_guard lock(engineMutex_);
        detector = std::move(pitchDetector_);
        audioManager_.reset();
    }
    if (detector) AudioController::releaseDelegate();
    return detector;
}

std::shared_ptr<PitchDetector> CheckOperatorAudio::pitchDetector() const {
    std::lock_guard lock(engineMutex_);
    return pitchDetector_;
}

std::shared_ptr<AudioController> CheckOperatorAudio::audioManager() const {
    std::lock_guard lock(engineMutex_);
    return audioManager_;
}

void CheckOperatorAudio::receivedAudioSamples_length(const AudioSamples& samples, int32_t length) {
    os::SystemLog::shared().write(os::format("receivedAudioSamples:%d", length));
    std::weak_ptr<CheckOperatorAudio> weak = audioOperator(*this);
    os::Queue::main().async([weak, samples, length] {
        auto op = weak.lock();
        if (!op) return;
        // Looked up on main rather than before the hop, so samples still queued when the engine is
        // released are dropped.
        if (auto detector = op->pitchDetector())
            detector->addSamples_inNumberFrames(samples->data(), length);
    });
}

// ---- tones and surroundings -----------------------------------------------------------------

void CheckOperatorAudio::setUpPlayer(float rate, ChannelCheckType channel) {
    player_->setDelegate(
        std::static_pointer_cast<audio::AudioPlayerDelegate>(audioOperator(*this)));
    player_->prepareToPlay();
    player_->setEnableRate(true);
    player_->setVolume(1.0f);
    player_->setRate(rate);
    player_->setPan(channel == ChannelCheckTypeLeft    ? -1.0f
                    : channel == ChannelCheckTypeRight ? 1.0f
                                                       : 0.0f);
}

void CheckOperatorAudio::repeatEnvironmentCheck(double interval) {
    std::weak_ptr<CheckOperatorAudio> weak = audioOperator(*this);
    // A strong capture would tie the operator and the timer it owns into a cycle that keeps both
    // alive.
    environmentCheckTimer_ = os::Timer::repeating(interval, [weak](os::Timer&) {
        if (auto op = weak.lock()) op->checkEnvironment();
    });
}

void CheckOperatorAudio::showLoudEnvironmentNotice() {
    const char* button = isSingleTest() ? "LOCALIZE_COMMON_CANCEL" : "LOCALIZE_COMMON_SKIP";
    HUDView::showWithAddedInfo_buttonTitle_target_method(
        CustomUtil::langStr("LOCALIZE_AUDIO_ENVIR_NOTICE"), CustomUtil::langStr(button),
        shared_from_this(), &CheckOperator::skipTestMethod);
}

void CheckOperatorAudio::endEnvironmentCheck() {
    // The text identifies the notice, so it must match the one showLoudEnvironmentNotice put up.
    HUDView::removeInfo(CustomUtil::langStr("LOCALIZE_AUDIO_ENVIR_NOTICE"));
    environmentCheckTimer_.reset();
}

void CheckOperatorAudio::reportSubCompletion(CheckType type) {
    SubCompletion sub;
    {
        std::lock_guard lock(mutex_);
        sub = subCompletion_;
    }
    // Without a callback the counter stays put. fetch_add gives the value from before the step,
    // taken here so that the numbers follow the order of the reports and not that of main.
    if (!sub) return;
    const int32_t process = currentProcess_.fetch_add(1);
    onMain([sub, type, process](CheckOperator&) { sub(type, process); });
}

// ---- background -----------------------------------------------------------------------------

void CheckOperatorAudio::observeBackground() {
    std::weak_ptr<CheckOperatorAudio> weak = audioOperator(*this);
    // A second call would overwrite the token of the first observer and leave it registered, so
    // stopObserving must come first.
    backgroundObservation_ = os::NotificationCenter::defaultCenter().addObserver(
        ui::kApplicationDidEnterBackgroundNotification, nullptr, [weak](const os::Notification&) {
            if (auto op = weak.lock()) op->applicationDidEnterBackground();
        });
}

void CheckOperatorAudio::stopObserving() {
    if (backgroundObservation_) {
        os::NotificationCenter::defaultCenter().removeObserver(backgroundObservation_);
        backgroundObservation_.reset();
    }
}

void CheckOperatorAudio::applicationDidEnterBackground() {
    // The exchange comes last, so a finished or cancelled run leaves the flag alone; of several
    // notifications the first alone sees false and goes on.
    if (isCompleted() || isCancelled() || shouldStop_.exchange(true)) return;
    setScore(CheckScoreFailed);
    stopInBackground();
}
