// The sound operator's preparation, start, ambient check, tones and listening.
#include "framework/operators/CheckOperatorSound.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "catalogue/iDeviceUtil.h"
#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "core/TestSpec.h"
#include "core/TestUtil.h"
#include "framework/audio/RoomListener.h"
#include "framework/operators/MicrophoneHiss.h"
#include "os/Bundle.h"
#include "os/Clock.h"
#include "os/Format.h"
#include "os/Queue.h"
#include "os/SystemLog.h"
#include "os/Timer.h"

namespace {

// Falls back when the rule is missing or holds something other than a number. The rule is looked
// up anew on each call, so callers keep no cached copy.
double soundRuleDouble(const char* key, double fallback) {
    const os::Value value = TestSpec::rule(key);
    return value.is_number() ? os::doubleValue(value) : fallback;
}

void soundConsole(const std::string& line) {
    os::SystemLog::shared().write(line);
}

}  // namespace

CheckOperatorSound::CheckOperatorSound() {
    // The cast drops the fraction, so a rule of 1.9 allows one failure.
    allowableFailureTimesOfFrequency_ =
        static_cast<int32_t>(soundRuleDouble("kCheckRuleSoundFrequencyAllowableFailureTimes", 1));
}

CheckOperatorSound::~CheckOperatorSound() = default;

// ---- hooks ----------------------------------------------------------------------------------

bool CheckOperatorSound::initialize() {
    // A start still under way after the screen let the operator go takes nothing back.
    if (isCancelled()) return false;
    auto line = [](const std::string& text) {
        CustomSetting::showInfoOnMonitorWithFormat("Frequency Pro: initialize - %@.", text);
    };
    line("1");
    stopObserving();
    soundConsole("failedAssociatingTestID: ()");
    // From here on the recording engine is set up, so the failure path below has to release it
    // again.
    setupRecordAndFFT();
    line("2");
    const CheckType basic = basicCheckType();
    bool prepared;
    // Set before the switch is tried, so that the shared failure path can name the side that
    // refused.
    std::string failureKey;
    // Each branch numbers its steps in the order they come, and each switch's outcome apiece: the
    // sound source's (SS) switches to the source's output; the microphone's switches to the
    // loudspeaker, or to the receiver when the loudspeaker is refused, then selects the
    // microphone.
    if (CustomSetting::isCheckTypeASoundSource(basic)) {
        line("SS - 1");
        failureKey = "LOCALIZE_SPEAKER_FAILED_INITAILIZATION";
        const int64_t option = CustomSetting::getAudioOptionWithSoundSourceTestID(basic);
        line("SS - 2");
        prepared = CustomSetting::setAudioSoundSourceWithOption(option);
        line(prepared ? "SS - 3" : "SS - 4");
    } else {
        line("Mic - 1");
        failureKey = "LOCALIZE_MIC_FAILED_INITAILIZATION";
        prepared = CustomSetting::setAudioSoundSourceWithOption(8);
        line(prepared ? "Mic - 2" : "Mic - 3");
        // If the receiver is refused as well, the microphone is never selected and prepared stays
        // false.
        if (!prepared) {
            prepared = CustomSetting::setAudioSoundSourceWithOption(1);
            line(prepared ? "Mic - 4" : "Mic - 5");
        }
        if (prepared) {
            // This overwrites prepared: a working output route is not enough when the microphone
            // itself cannot be selected.
            prepared = CustomSetting::setAudioMicrophoneWithOrientationString(
                CustomSetting::getAudioOrientationWithMircophoneTestID(basic));
            line(prepared ? "Mic - 6" : "Mic - 7");
        }
    }
    line("3");
    if (prepared) {
        if (isSingleTest()) CustomSetting::setAudioOriginalVolume();
        line("4");
        CheckOperator::initialize();
        line("5");
        return true;
    }
    // The message is set before the failure is announced, and the engine is released only after
    // that. Returning false tells the caller that no start may follow.
    setInitializationFailString(CustomUtil::langStr(failureKey));
    line("failBlock - 1");
    operationInitializationFail();
    line("failBlock - 2");
    releaseRecordAndFFT();
    line("failBlock - 3");
    return false;
}

// Clears what an earlier run left behind before the ambient check begins. The check has to come
// last, because its outcome leads on to the room levels, the audio setup and the first tone, which
// fill or read these members.
void CheckOperatorSound::startOnMain() {
    if (checkIfCancelled()) return;
    // With this set, startCheckEnvironment takes its timed path instead of passing at once.
    setNeedCheckEnvironment(true);
    isCheckingEnvironment_ = false;
    listeningToRooms_ = false;
    envSoundDB_.clear();
    setUserNoticeInfo("ENVIRONMENT", CustomUtil::langStr("LOCALIZE_AUDIO_ENVIR_NOTICE"));
    volumeArray_.clear();
    examLogDataVolumeCaptured_.clear();
    lastSoundDecibels_.clear();
    currentSoundDecibels_.clear();
    checkTypeChannelResult_.clear();
    soundTestResult_.clear();
    toneHeardBy_.clear();
    roomDecibel_ = 0;
    roomOf_.clear();
    hissing_.clear();
    hissingAboveOthers_.clear();
    const std::string mach = CustomUtil::getMachRawName();
    auto has = [&](DeviceHardware kind) { return iDeviceUtil::isHardware_supported(kind, mach); };
    supportedSoundSourceTestIDs_.clear();
    if (has(DeviceHardwareKind::Speaker)) supportedSoundSourceTestIDs_.push_back(4);
    if (has(DeviceHardwareKind::Receiver)) supportedSoundSourceTestIDs_.push_back(31);
    supportedMicrophoneTestIDs_.clear();
    const std::pair<CheckType, DeviceHardware> microphones[] = {
        {CheckTypeMicTop, DeviceHardwareKind::TopMicrophone},
        {CheckTypeMicBack, DeviceHardwareKind::RearMicrophone},
        {CheckTypeMicFront, DeviceHardwareKind::FrontMicrophone},
        {CheckTypeMicRight, DeviceHardwareKind::RightMicrophone},
        {CheckTypeMicBottom, DeviceHardwareKind::BottomMicrophone}};
    // The table's order becomes the order of the list, which listenToRooms later hands to the room
    // listener.
    for (const auto& [type, kind] : microphones)
        if (has(kind)) supportedMicrophoneTestIDs_.push_back(type);
    startCheckEnvironment();
}

void CheckOperatorSound::destroy() {
    CheckOperatorAudio::destroy();
    releaseRecordAndFFT();
}

void CheckOperatorSound::operationComplete() {
    // The result is settled before observing stops.
    operationCompleteDone();
    stopObserving();
}

void CheckOperatorSound::operationCompleteDone() {
    // The base completion runs even for a cancelled operator; cancelling only leaves out the exam
    // log below.
    CheckOperator::operationComplete();
    if (isCancelled()) return;
    os::Value data;
    {
        // The lock covers just the copy, so building and sending the log does not hold up other
        // users of the mutex.
        std::lock_guard lock(mutex_);
        data = examLogData_;
    }
    const bool passed = score() == CheckScorePassed;
    os::Value examLog = {{"EXAM", TestUtil::getLogTestName(checkType())},
                         {"RESULT", passed ? 1 : 0},
                         {"REASON", passed ? std::string() : examLogReason()},
                         {"DATA", data}};
    // A single test posts its own log at once, while a test within a series adds it to the
    // collected exam log.
    if (isSingleTest()) {
        CustomSetting::sharedInstance().postExamLogToServerWithExamLog(examLog);
    } else {
        CustomSetting::sharedInstance().appendExamLog(examLog);
    }
}

// ---- engine ---------------------------------------------------------------------------------

void CheckOperatorSound::releaseRecordAndFFT() {
    // Clears the focus on the detector that the engine hands back. When there is none, nothing
    // more happens, so the failure, background and destroy paths can each call this.
    if (auto detector = releaseEngine()) detector->setFocusedPitch(0);
}

// ---- background -----------------------------------------------------------------------------

void CheckOperatorSound::stopInBackground() {
    setComment(CustomUtil::langStr("LOCALIZE_SOUND_FAILED_BACKGROUND"));
    if (player_) player_->stop();
    releaseRecordAndFFT();
    // One failure is recorded per entry in the channel list. This has to come before
    // operationComplete, which reads the score and the log data.
    for (size_t i = 0; i < channelCheckArray_.size(); ++i)
        setTest_channelResult(basicCheckType(), false);
    operationComplete();
}

// ---- ambient check --------------------------------------------------------------------------

void CheckOperatorSound::startCheckEnvironment() {
    if (!needCheckEnvironment()) {
        environmentCheckPassed();
        return;
    }
    // While this is set, updatedFocusedPitch_decibel still stores the latest level but does not
    // judge it as a tone.
    isCheckingEnvironment_ = true;
    environmentCheckTimer_.reset();
    if (checkIfCancelled()) return;
    repeatEnvironmentCheck(soundRuleDouble("kCheckEnvironmentMicSpeakerCheckInterval", 0.05));
}

void CheckOperatorSound::environmentCheckPassed() {
    observeBackground();
    isCheckingEnvironment_ = false;
    // Raised as the ambient flag falls, so that readings taken while the rooms are measured are
    // not counted as tone hits either.
    listeningToRooms_ = true;
    listenToRooms();
}

void CheckOperatorSound::listenToRooms() {
    // The hooks and the callback end up in roomListener_, which this operator owns. A shared
    // pointer in them would form a cycle and keep the operator alive, hence the weak one.
    std::weak_ptr<CheckOperator> weak = shared_from_this();
    auto self = [weak]() -> CheckOperatorSound* {
        auto base = weak.lock();
        return base ? static_cast<CheckOperatorSound*>(base.get()) : nullptr;
    };
    // Once the operator is gone, the level reads 0 and cancelled reports true.
    RoomListener::Hooks hooks{
        .listenOn =
            [](CheckType mic) {
                return CustomSetting::setAudioMicrophoneWithOrientationString(
                    CustomSetting::getAudioOrientationWithMircophoneTestID(mic));
            },
        .lastLevel = [self] { return self() ? self()->lastSoundDB_ : 0.0f; },
        .cancelled = [self] { return !self() || self()->checkIfCancelled(); },
    };
    roomListener_ = std::make_unique<RoomListener>(
        supportedMicrophoneTestIDs_,
        soundRuleDouble("kCheckEnvironmentMicSpeakerCheckInterval", 0.05), std::move(hooks),
        [self](std::map<CheckType, float> rooms) {
            if (auto* op = self()) {
                op->roomOf_ = std::move(rooms);
                op->roomHeard();
            }
        });
    roomListener_->start();
}

void CheckOperatorSound::destroyTimer() {
    CheckOperatorAudio::destroyTimer();
    // The room listener's timer belongs to the main run loop too.
    auto stop = [](CheckOperator& base) {
        if (auto& listener = static_cast<CheckOperatorSound&>(base).roomListener_) listener->stop();
    };
    // Called on another thread, the stop is passed to main. The listener may be null, since it is
    // created only after the ambient check has passed.
    if (os::isMainThread())
        stop(*this);
    else
        onMain(stop);
}

void CheckOperatorSound::roomHeard() {
    // A microphone that hears its own hiss would drown the tones it is to measure.
    float quietest = 0;
    // Starts from a real level, because a minimum starting at 0 would stay 0 for positive levels.
    // With levels 42, 38 and 55 it goes from 42 to 38; an empty map leaves 0.
    if (!roomOf_.empty()) quietest = roomOf_.begin()->second;
    for (const auto& [mic, level] : roomOf_) quietest = std::min(quietest, level);
    hissing_ = microphonehiss::hissing(roomOf_);
    hissingAboveOthers_ = microphonehiss::hissingAboveTheOthers(roomOf_);
    for (CheckType mic : hissing_)
        CustomSetting::showInfoOnMonitorWithFormat(
            "%@ hears its own noise: %.f dB in the quiet room, the quietest microphone %.f dB.",
            TestUtil::getTestName(mic), roomOf_[mic], quietest);
    // Has to be cleared before the first tone, or the tone's readings would be dropped. If the
    // audio setup fails, no tone is played from here.
    listeningToRooms_ = false;
    if (setUpAudio()) playMusic();
}

// One step of the ambient check. It keeps a sliding window of the newest readings and passes once
// the window is full and holds no loud one. Zero readings add nothing to the window; they only
// matter for the time limit on silence.
void CheckOperatorSound::checkEnvironment() {
    const double maxDb = soundRuleDouble("kCheckEnvironmentMicSpeakerMaxDb", 90.0);
    const double maxTime = soundRuleDouble("kCheckEnvironmentMicSpeakerMaxTime", 5.0);
    const double passTime = soundRuleDouble("kCheckEnvironmentMicSpeakerPassTime", 0.5);
    // The running timer's own interval is preferred, so that the window length matches the real
    // pace of the steps.
    const double interval = environmentCheckTimer_
                                ? environmentCheckTimer_->interval()
                                : soundRuleDouble("kCheckEnvironmentMicSpeakerCheckInterval", 0.05);
    bool silentPass = false;
    if (lastSoundDB_ != 0) {
        // A reading above the limit is stored as -1, which marks it as loud. With a limit of 90,
        // 62 stays 62 and 95 becomes -1.
        envSoundDB_.push_back(lastSoundDB_ <= maxDb ? lastSoundDB_ : -1.0f);
    } else {
        const double now = os::Clock::shared().now();
        if (!firstEnvironmentCheckDate_) firstEnvironmentCheckDate_ = now;
        // The time counts from the first zero reading, and the limit applies only while the window
        // is empty.
        if (now - *firstEnvironmentCheckDate_ >= maxTime && envSoundDB_.empty()) {
            // Lasting silence fails a microphone test, while a sound source test goes on without a
            // measured room level.
            if (!CustomSetting::isCheckTypeASoundSource(basicCheckType())) {
                environmentCheckTimer_.reset();
                setScore(CheckScoreFailed);
                // The comment says why; the exam log's REASON stays empty, as for every failure
                // this operator judges itself.
                setComment(CustomUtil::langStr("LOCALIZE_SOUND_FAILED_NO_FREQUENCY"));
                releaseRecordAndFFT();
                operationComplete();
                return;
            }
            silentPass = true;
        }
    }
    CustomSetting::showInfoOnMonitorWithFormat("%s - Freq. / dB = %.f / %.f",
                                               "CheckOperatorSound::checkEnvironment",
                                               lastFrequency_, lastSoundDB_);
    // The number of readings that make up the pass time: 0.5 s at 0.05 s gives 10. An interval of
    // zero or less gives 0 instead of a division by zero.
    const auto n = static_cast<size_t>(interval > 0 ? passTime / interval : 0);
    // Looked up before the oldest reading is dropped, so a loud reading still counts in the step
    // that removes it. With ten readings in the window, the tenth quiet reading after a loud one
    // still shows the notice, and the eleventh passes.
    const bool loud = std::find(envSoundDB_.begin(), envSoundDB_.end(), -1.0f) != envSoundDB_.end();
    if (envSoundDB_.size() > n) envSoundDB_.erase(envSoundDB_.begin());
    if (!silentPass && envSoundDB_.size() != n) return;
    if (loud && !silentPass) {
        // The check is not ended here, so later steps can still pass once the loud reading has
        // left the window.
        showLoudEnvironmentNotice();
        return;
    }
    // Keeps the loudest reading of the window. The tone check falls back on it for a microphone
    // without a room level of its own; after a silent pass it stays 0.
    for (const float db : envSoundDB_) roomDecibel_ = std::max(roomDecibel_, db);
    endEnvironmentCheck();
    environmentCheckPassed();
}

// ---- tones ----------------------------------------------------------------------------------

void CheckOperatorSound::playMusic() {
    if (checkIfCancelled()) return;
    if (currentVolumeStage_ < static_cast<int32_t>(volumeArray_.size()))
        CustomUtil::setAudioVolume(volumeArray_[currentVolumeStage_]);
    currentFrequencyHitCount_ = 0;
    const int target = currentTargetFrequency();
    // The detector is focused before the tone starts, so that its readings follow the frequency
    // about to be played.
    if (auto detector = pitchDetector()) detector->setFocusedPitch(target);
    // A target of 1000 gives "Sound_1000s".
    const std::string name = os::format("Sound_%ds", target);
    const auto path = os::Bundle::main().resourcePath(name, "mp3");
    soundConsole(os::format("Play file: %@", path ? path->string() : name));
    if (player_) player_->stop();
    player_ = path ? audio::AudioPlayer::withContentsOfFile(*path) : nullptr;
    if (!player_) {
        // Without its tone the frequency cannot be heard: it ends at once, unheard.
        CustomSetting::showInfoOnMonitorWithType_format(5, "Tone file missing: %@", name);
        onMain([](CheckOperator& base) { static_cast<CheckOperatorSound&>(base).toneEnded(); });
        return;
    }
    setUpPlayer(0.5f, currentChannelType());
    // The listening side skips the first 0.4 s counted from this moment.
    playerStartDate_ = os::Clock::shared().now();
    player_->play();
}

void CheckOperatorSound::audioPlayerDidFinishPlaying_successfully(audio::AudioPlayer& player,
                                                                  bool) {
    // playMusic replaces the player for each tone, so a finish reported by an earlier player must
    // not end the current tone. The success flag is ignored: a tone that broke off ends like one
    // that played through.
    if (&player != player_.get()) return;
    toneEnded();
}

// ---- listening ------------------------------------------------------------------------------

void CheckOperatorSound::updatedPitch_decibel(float frequency, float decibel) {
    // These two values feed the ambient check and the room listener's level hook. A zero level is
    // stored too, but does not count as having received a frequency.
    lastSoundDB_ = decibel;
    lastFrequency_ = frequency;
    if (decibel > 0) frequencyReceived_ = true;
}

void CheckOperatorSound::updatedFocusedPitch_decibel(float frequency, float decibel) {
    // Stored before any of the returns below, because the ambient check and the room listener need
    // the level while tones are not being judged.
    updatedPitch_decibel(frequency, decibel);
    if (isCheckingEnvironment_ || listeningToRooms_ || !playerStartDate_ ||
        os::Clock::shared().now() - *playerStartDate_ < 0.4)
        return;
    // Comes before the zero filter, so the log also holds the silent readings, cut to whole
    // decibels.
    if (isRunning()) examLogDataVolumeCaptured_.push_back(static_cast<int>(decibel));
    // An empty reading neither counts as a hit nor breaks a run of hits.
    if (frequency == 0 || decibel == 0) return;
    if (currentVolumeStage_ >= static_cast<int32_t>(volumeArray_.size())) return;

    const int target = currentTargetFrequency();
    const double tolerance = soundRuleDouble("kCheckRuleMicSpeakerFrequencyTolerance", 200);
    // Hits must follow each other: a reading off the target starts the run over, as does any
    // reading once the stage has passed. The fraction is cut first, so with a target of 1000 and a
    // tolerance of 200, 1200.9 still counts and 1201 does not.
    if (checkResultVol_[currentVolumeStage_] ||
        std::abs(static_cast<int>(frequency) - target) > tolerance) {
        currentFrequencyHitCount_ = 0;
        currentSoundDecibels_.clear();
        return;
    }
    double threshold;
    if (currentSoundSourceType() == CheckTypeReceiver) {
        threshold = currentMicrophoneType() == CheckTypeMicBottom
                        ? soundRuleDouble("kCheckRuleSoundReceiverVolumeSpeicalThreshold", 65)
                        : soundRuleDouble("kCheckRuleSoundReceiverVolumeThreshold", 80);
    } else {
        threshold = soundRuleDouble("kCheckRuleSoundSpeakerVolumeThreshold", 70);
    }
    const auto hitTimes =
        static_cast<int32_t>(soundRuleDouble("kCheckRuleSoundVolumeContinuousHitTimes", 5));
    ++currentFrequencyHitCount_;
    const bool reached = currentFrequencyHitCount_ >= hitTimes;
    CustomSetting::showInfoOnMonitorWithFormat(
        "Got dB/freq = %d/%d (x%d)%@.", static_cast<int>(decibel), static_cast<int>(frequency),
        currentFrequencyHitCount_,
        reached ? os::format(", stage %d reach max", currentVolumeStage_) : std::string());
    currentSoundDecibels_.push_back(decibel);
    if (!reached) return;

    const bool first = currentVolumeStage_ == 0;
    const bool last = currentVolumeStage_ + 1 >= static_cast<int32_t>(volumeArray_.size());
    // The first of several stages only supplies the baseline. It passes on enough hits alone,
    // without a look at loudness, and its window is what the next stage has to exceed.
    if (first && !last) {
        checkResultVol_[currentVolumeStage_] = true;
        lastSoundDecibels_ = currentSoundDecibels_;
        currentSoundDecibels_.clear();
        return;
    }
    auto mean = [](const std::vector<float>& v) {
        double sum = 0;
        for (float x : v) sum += x;
        return v.empty() ? 0.0 : sum / static_cast<double>(v.size());
    };
    const double current = mean(currentSoundDecibels_);
    const double previous = mean(lastSoundDecibels_);
    const double required = soundRuleDouble("kCheckRuleSoundVolumeRequiredDiff", 5);
    // Both windows must hold readings. With a previous mean of 60 and a required rise of 5, a mean
    // of 65 is enough and 64.9 is not.
    const bool rose = !currentSoundDecibels_.empty() && !lastSoundDecibels_.empty() &&
                      current - previous >= required;
    // The absolute threshold applies to the last stage only and must be exceeded: at 70, a mean of
    // exactly 70 does not pass. Earlier stages need just the rise.
    const bool passed = rose && (!last || current > threshold);
    // Noise alone may rise by chance between two windows; a tone is heard above the room.
    const auto room = roomOf_.find(currentMicrophoneType());
    // The microphone's own room level is preferred, with the ambient check's loudest reading as
    // the fallback. Both ends of the pair are credited, even if the stage then misses its
    // threshold.
    if (rose && current > (room != roomOf_.end() ? room->second : roomDecibel_)) {
        toneHeardBy_.insert(currentMicrophoneType());
        toneHeardBy_.insert(currentSoundSourceType());
    }
    CustomSetting::showInfoOnMonitorWithFormat("Checking decibel cur/last: %.1f/%.1f (%@)", current,
                                               previous, passed ? "O" : "X");
    // Windows that fail count towards the maximum as well.
    maxDecibel_ = std::max(maxDecibel_, static_cast<float>(current));
    if (passed) {
        checkResultVol_[currentVolumeStage_] = true;
        // The window that passed becomes the baseline for the next stage; after the last stage
        // there is nothing left to compare.
        if (!last) {
            lastSoundDecibels_ = currentSoundDecibels_;
            currentSoundDecibels_.clear();
        }
    } else {
        // The next hit tries the newest window again.
        currentSoundDecibels_.erase(currentSoundDecibels_.begin());
        // Keeps the count in step with the shortened window. With five hits required, it falls
        // from 5 to 4, so the next hit completes a window of the newest five.
        --currentFrequencyHitCount_;
    }
}
