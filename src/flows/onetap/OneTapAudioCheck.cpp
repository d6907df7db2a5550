/*
 * Runs one audio check for the host: routes the session to the part under test, plays the tone
 * file and counts which of its tones the pitch detector reports. Control passes from start()
 * through the permission and headset gates to startFrequencyTestAndPlayMusic(), then to
 * playMusic() and verdict(), with the quiet room heard in between for a built-in microphone. An
 * output check can repeat that second half with its next microphone. listening_ marks a live run,
 * and late callbacks are tested against it. The object must be owned by a shared_ptr before
 * start(), which calls shared_from_this().
 */
#include "flows/onetap/OneTapAudioCheck.h"

#include <algorithm>
#include <cmath>

#include "audio/AudioSession.h"
#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "core/TestUtil.h"
#include "framework/audio/MicrophoneRoute.h"
#include "framework/operators/MicrophoneHiss.h"
#include "hw/AudioRoute.h"
#include "os/Bundle.h"
#include "os/Clock.h"
#include "os/Format.h"
#include "os/Queue.h"
#include "shell/HUDView.h"

namespace {

void audioCheckLog(const std::string& line) {
    CustomSetting::showInfoOnMonitor(line);
}

}  // namespace

OneTapAudioCheck::OneTapAudioCheck(OneTapCheckHost& host) : host_(host) {}

OneTapAudioCheck::~OneTapAudioCheck() {
    examEnd();
}

// Also asked of the host's stage before some results are reported: once the host has moved on to
// another kind of check, a late result must not complete that stage.
bool OneTapAudioCheck::isAudioCheck(CheckType type) {
    switch (type) {
        case CheckTypeEarphone:
        case CheckTypeSpeaker:
        case CheckTypeMicTop:
        case CheckTypeReceiver:
        case CheckTypeMicBottom:
        case CheckTypeMicFront:
        case CheckTypeMicBack:
            return true;
        default:
            return false;
    }
}

void OneTapAudioCheck::testHeadphone() {
    start(CheckTypeEarphone);
}

void OneTapAudioCheck::testSpeaker() {
    start(CheckTypeSpeaker);
}

void OneTapAudioCheck::testReceiver() {
    start(CheckTypeReceiver);
}

void OneTapAudioCheck::testMic(CheckType microphone) {
    start(microphone);
}

// Ends the previous run before any state is replaced, so its timers and player cannot act on the
// new check. The audio manager and the pitch detector are created on the first run and kept for
// later ones.
void OneTapAudioCheck::start(CheckType type) {
    examEnd();
    // A permission answer still pending from the previous check carries the old number and is
    // dropped when it arrives.
    ++generation_;
    checkType_ = type;
    // Cleared here and not on each listening round, so the tones heard through successive
    // microphones add up.
    chkResult_.fill(false);
    listeners_ = MicrophoneRoute::listenersOf(type);
    listener_ = 0;
    if (!audioManager_) {
        audioManager_ = AudioController::sharedAudioManager();
        audioManager_->initialize();
    }
    // The cast picks one of several delegate bases; shared_from_this() throws std::bad_weak_ptr if
    // no shared_ptr owns the check.
    audioManager_->setDelegate(
        std::static_pointer_cast<AudioControllerDelegate>(shared_from_this()));
    // The band of 10 to 15000 Hz leaves room for the highest tone with its tolerance, 12000 + 200
    // Hz.
    if (!pitchDetector_) {
        pitchDetector_ = PitchDetector::initWithSampleRate_lowBoundFreq_hiBoundFreq_andDelegate(
            static_cast<float>(audioManager_ ? audioManager_->audioFormat().sampleRate : 0), 10,
            15000, std::static_pointer_cast<PitchDetectorDelegate>(shared_from_this()));
    }
    // The result is not used here: startFrequencyTestAndPlayMusic() routes again once the headset
    // is as it should be, and judges that attempt.
    routeSessionFor(type);
    if (hasMicrophonePermission()) afterPermission();
}

// True means the caller may go on at once. False means either that the stage was completed as
// failed, or that the question was put to the person and the answer will continue the check
// through afterPermission().
bool OneTapAudioCheck::hasMicrophonePermission() {
    auto& session = audio::AudioSession::sharedInstance();
    switch (session.recordPermission()) {
        case audio::RecordPermission::Granted:
            return true;
        case audio::RecordPermission::Denied:
            host_.completeStage(CheckScoreFailed,
                                CustomUtil::langStr("LOCALIZE_ONETAP_MIC_NO_PERMISSION"));
            return false;
        case audio::RecordPermission::Undetermined:
            break;
    }
    std::weak_ptr<OneTapAudioCheck> weak = weak_from_this();
    const uint64_t generation = generation_;
    session.requestRecordPermission([weak, generation](bool granted) {
        // The answer is handled on the main queue, where listening_ and the timers are used. The
        // generation is compared there, at the last moment, since a new check may have started in
        // the meantime.
        os::Queue::main().async([weak, generation, granted] {
            auto check = weak.lock();
            if (!check || check->generation_ != generation) return;
            if (granted)
                check->afterPermission();
            else
                check->host_.completeStage(
                    CheckScoreFailed, CustomUtil::langStr("LOCALIZE_ONETAP_MIC_NO_PERMISSION"));
        });
    });
    return false;
}

// The host's timeout covers just the wait for the headset to be plugged or unplugged;
// startFrequencyTestAndPlayMusic() stops it as its first act. The same rule picks both texts:
// headphones need a plug, the other parts need none.
void OneTapAudioCheck::afterPermission() {
    std::weak_ptr<OneTapAudioCheck> weak = weak_from_this();
    host_.startTestTimeoutTimerWithTimeoutBlock(
        [weak](bool) {
            if (auto check = weak.lock()) check->soundTestTimeout();
        },
        CustomUtil::langStr(checkType_ == CheckTypeEarphone
                                ? "LOCALIZE_ONETAP_FAIL_EARPHONE_NOT_PLUGGED"
                                : "LOCALIZE_ONETAP_FAIL_EARPHONE_NOT_REMOVED"));
    if (headsetRuleHolds()) {
        startFrequencyTestAndPlayMusic();
        return;
    }
    host_.showSkipEntry(CustomUtil::langStr(checkType_ == CheckTypeEarphone
                                                ? "LOCALIZE_COMMON_TEST_PLUG_EARPHONE"
                                                : "LOCALIZE_ONETAP_EARPHONE_NEED_REMOVE"));
    // Looks again every 0.5 s until ChkHeadset() finds the rule kept or the timeout stops the
    // poll.
    earphoneTimer_ = os::Timer::repeating(kHeadsetPoll, [weak](os::Timer&) {
        if (auto check = weak.lock()) check->ChkHeadset();
    });
}

bool OneTapAudioCheck::headsetRuleHolds() const {
    const bool plugged = CustomUtil::isHeadsetPluggedIn();
    return checkType_ == CheckTypeEarphone ? plugged : !plugged;
}

// Types other than the three outputs are taken for microphones; setAudioSessionMic() returns false
// for one that has no orientation.
bool OneTapAudioCheck::routeSessionFor(CheckType type) {
    switch (type) {
        case CheckTypeSpeaker:
            return setAudioSessionSpeaker();
        case CheckTypeReceiver:
            return setAudioSessionReceiver();
        case CheckTypeEarphone:
            return setAudioSessionHeadphone();
        default:
            return setAudioSessionMic(type);
    }
}

void OneTapAudioCheck::ChkHeadset() {
    if (!headsetRuleHolds()) return;
    // The poll ends before the test starts, or the next tick would start it a second time.
    earphoneTimer_.reset();
    HUDView::hide();
    startFrequencyTestAndPlayMusic();
}

// Entered once the headset rule holds, and again from verdict() for each further microphone of an
// output check. It resets the run of analyses but keeps chkResult_ and listener_, which span the
// rounds.
void OneTapAudioCheck::startFrequencyTestAndPlayMusic() {
    host_.stopTimeoutTimer();
    // The route changes with the plug, so the session is routed for the part under test here,
    // just before listening; a part that cannot be routed to is never stood in for by another.
    if (!deviceHasMicrophone(checkType_)) {
        // The platform lists no such microphone: nothing to judge, so no fault either.
        audioCheckLog("The device has no microphone of this check.");
        host_.completeStageWithoutPart(CustomUtil::langStr("LOCALIZE_ONETAP_NO_MICROPHONE"));
        return;
    }
    if (!routeSessionFor(checkType_)) {
        audioCheckLog("The route to the part under test could not be set.");
        host_.completeStage(CheckScoreFailed, CustomUtil::langStr("LOCALIZE_ONETAP_FAIL_ROUTE"));
        return;
    }
    audioCheckLog("Prepare to play music.");
    freqTimer_.reset();
    // Set before capture starts, because samples and pitches are dropped while it is false.
    listening_ = true;
    lastTone_.reset();
    toneRun_ = 0;
    freqStart_ = os::Clock::shared().now();
    std::weak_ptr<OneTapAudioCheck> weak = weak_from_this();
    // The timer is armed before the first direct try below, since the ticker returns at once when
    // freqTimer_ is not valid.
    freqTimer_ = os::Timer::repeating(kStartRetry, [weak](os::Timer&) {
        if (auto check = weak.lock()) check->startFrequencyTestAndPlayMusicTimerTicker();
    });
    startFrequencyTestAndPlayMusicTimerTicker();
}

// One attempt to start capture; a status of 0 is success. A failure leaves the timer running for
// the next attempt.
void OneTapAudioCheck::startFrequencyTestAndPlayMusicTimerTicker() {
    if (!freqTimer_.isValid()) return;
    const int32_t status = audioManager_ ? audioManager_->startAudio() : -1;
    audioCheckLog(os::format("PitchDetector started: %@", std::string(status == 0 ? "O" : "X")));
    if (status == 0) {
        freqTimer_.reset();
        // An orientation exists for built-in microphones alone: they must pass the quiet-room
        // hearing first, while outputs and the headset go straight to the tones.
        if (MicrophoneRoute::orientationOf(checkType_))
            hearRooms();
        else
            playMusic();
        return;
    }
    // Tested after a failed try, so the check gives up at the first failure later than 5 s: one at
    // 4.5 s is retried, one at 5.5 s fails the stage.
    if (os::Clock::shared().now() - freqStart_ > kStartLimit) {
        freqTimer_.reset();
        listening_ = false;
        host_.completeStage(CheckScoreFailed,
                            CustomUtil::langStr("LOCALIZE_ONETAP_FAIL_AUDIO_START"));
    }
}

// The list ends with the microphone under test, so that its route is the one left in place when
// the tones follow.
void OneTapAudioCheck::hearRooms() {
    std::vector<CheckType> microphones =
        MicrophoneRoute::offeredMicrophoneChecksEndingWith(checkType_);
    // Makes updatedPitch() ignore room noise, while updatedPitch_decibel() goes on storing the
    // level that the listener reads.
    hearingRoom_ = true;
    std::weak_ptr<OneTapAudioCheck> weak = weak_from_this();
    RoomListener::Hooks hooks{
        .listenOn = &MicrophoneRoute::listenOnMicrophoneCheck,
        .lastLevel =
            [weak] {
                auto check = weak.lock();
                return check ? check->lastLevel_ : 0.0f;
            },
        .cancelled =
            [weak] {
                // A destroyed check counts as cancelled, as does one whose run has ended.
                auto check = weak.lock();
                return !check || !check->listening_;
            },
    };
    roomListener_ =
        std::make_unique<RoomListener>(std::move(microphones), kRoomInterval, std::move(hooks),
                                       [weak](const std::map<CheckType, float>& rooms) {
                                           if (auto check = weak.lock()) check->roomsHeard(rooms);
                                       });
    roomListener_->start();
}

// Takes one level per microphone. A run that ended during the hearing is left without a verdict;
// otherwise the check fails for hiss or a lost route, or goes on to the tones.
void OneTapAudioCheck::roomsHeard(const std::map<CheckType, float>& rooms) {
    hearingRoom_ = false;
    if (!listening_) return;
    std::string levels;
    for (const auto& [mic, level] : rooms)
        levels += os::format("%@%@ %.f dB", std::string(levels.empty() ? "" : ", "),
                             TestUtil::getTestName(mic), static_cast<double>(level));
    audioCheckLog("Quiet room: " + levels);
    // The levels of all the microphones are judged together, but a hiss on another one does not
    // fail this check.
    if (microphonehiss::hissing(rooms).contains(checkType_)) {
        listening_ = false;
        if (audioManager_) audioManager_->stopAudio();
        if (!isAudioCheck(host_.stage())) return;
        host_.completeStage(CheckScoreFailed,
                            os::format(CustomUtil::langStr("LOCALIZE_MIC_FAILED_HISS"),
                                       TestUtil::getTestName(checkType_)));
        return;
    }
    // The microphone under test listened last; a route lost since is never stood in for.
    if (!MicrophoneRoute::listenOn(MicrophoneRoute::orientationOf(checkType_))) {
        listening_ = false;
        if (audioManager_) audioManager_->stopAudio();
        host_.completeStage(CheckScoreFailed, CustomUtil::langStr("LOCALIZE_ONETAP_FAIL_ROUTE"));
        return;
    }
    playMusic();
}

// Plays the tone file from its start at full volume and normal rate. The verdict follows from the
// player's report or from the guard timer, whichever comes first.
void OneTapAudioCheck::playMusic() {
    const auto path = os::Bundle::main().resourcePath("2sec", "mp3");
    if (player_) player_->stop();
    player_ = path ? audio::AudioPlayer::withContentsOfFile(*path) : nullptr;
    if (!player_) {
        // Without the tone file nothing can be heard: the verdict comes at once.
        audioCheckLog("Tone file missing: 2sec.mp3");
        verdict();
        return;
    }
    player_->setDelegate(std::static_pointer_cast<audio::AudioPlayerDelegate>(shared_from_this()));
    player_->setVolume(1.0f);
    player_->setEnableRate(true);
    player_->setRate(1.0f);
    player_->prepareToPlay();
    const bool playing = player_->play();
    // A player that never reports its end must not hold the stage: the verdict is taken a little
    // after the sound would have ended.
    std::weak_ptr<OneTapAudioCheck> weak = weak_from_this();
    // A file of 2 s gives the guard 4 s. If play() failed there is no sound to wait for, so the
    // limit is 0 and the verdict follows on the timer's next turn.
    const double limit = playing ? player_->duration() + kPlayerGrace : 0;
    playerGuard_ = os::Timer::once(limit, [weak](os::Timer&) {
        if (auto check = weak.lock()) {
            audioCheckLog("The tone file did not finish playing.");
            check->verdict();
        }
    });
}

// Stops both polls and completes no stage itself.
void OneTapAudioCheck::soundTestTimeout() {
    freqTimer_.reset();
    earphoneTimer_.reset();
}

// Both bounds are included: 100 to 500 Hz is the first tone, 1800 to 2200 Hz the second. The bands
// do not overlap, so the first match is the sole one; 1000 Hz matches none.
std::optional<size_t> OneTapAudioCheck::toneOf(float frequency) {
    for (size_t i = 0; i < kTones.size(); ++i)
        if (frequency >= static_cast<float>(kTones[i] - kToneTolerance) &&
            frequency <= static_cast<float>(kTones[i] + kToneTolerance))
            return i;
    return std::nullopt;
}

std::array<bool, 4> OneTapAudioCheck::chkResult() const {
    return chkResult_;
}

void OneTapAudioCheck::receivedAudioSamples_length(const AudioSamples& samples, int32_t length) {
    // Every 2.5 ms: too frequent for the console, so no line per block.
    if (!listening_ || !samples || !pitchDetector_) return;
    // The smaller of the two counts is used, so a length larger than the buffer cannot make the
    // detector read past its end.
    const int32_t count = std::min<int32_t>(length, static_cast<int32_t>(samples->size()));
    pitchDetector_->addSamples_inNumberFrames(samples->data(), count);
}

// The level is stored before any test of state, because the quiet-room hearing needs it at a time
// when pitches are ignored.
void OneTapAudioCheck::updatedPitch_decibel(float frequency, float decibel) {
    lastLevel_ = decibel;
    updatedPitch(frequency);
}

void OneTapAudioCheck::updatedPitch(float frequency) {
    if (!listening_ || hearingRoom_) return;
    audioCheckLog(os::format("Frequency: %f", static_cast<double>(frequency)));
    const auto tone = toneOf(frequency);
    // Pitches of 310, 295 and 305 Hz give runs of 1, 2 and 3, and the 300 Hz tone counts. With
    // 310, 2050 and 305 Hz the run is 1 each time and nothing counts. A pitch near no tone also
    // breaks the run.
    toneRun_ = tone && tone == lastTone_ ? toneRun_ + 1 : 1;
    lastTone_ = tone;
    if (tone && toneRun_ >= kHoldAnalyses) chkResult_[*tone] = true;
}

void OneTapAudioCheck::audioPlayerDidFinishPlaying_successfully(audio::AudioPlayer&, bool) {
    verdict();
}

// Reached from the player's end, from the guard or from a missing tone file. The first call clears
// listening_, so a second one for the same round does nothing.
void OneTapAudioCheck::verdict() {
    playerGuard_.reset();
    if (!listening_) return;
    listening_ = false;
    if (audioManager_) audioManager_->stopAudio();
    if (player_) {
        // The delegate is detached before the stop, so that nothing the player reports afterwards
        // reaches this check.
        player_->setDelegate({});
        player_->stop();
    }
    if (!isAudioCheck(host_.stage())) return;
    const auto heard = std::count(chkResult_.begin(), chkResult_.end(), true);
    audioCheckLog(os::format("Tones heard: %d of 4", static_cast<int>(heard)));
    // Three of the four tones are enough, so one may be missed.
    if (heard > 2) {
        host_.completeStage(CheckScorePassed, std::nullopt);
        return;
    }
    // An output is judged by a microphone: a dead one must not fail a healthy output while
    // another microphone can still listen to it. Tones heard by either count.
    if (listener_ + 1 < listeners_.size()) {
        ++listener_;
        audioCheckLog(
            os::format("Listening again, through the %@ microphone.", listeners_[listener_]));
        startFrequencyTestAndPlayMusic();
        return;
    }
    std::string reason =
        os::format(CustomUtil::langStr("LOCALIZE_ONETAP_FAIL_TONES"), static_cast<int>(heard));
    if (!listeners_.empty()) reason += " " + MicrophoneRoute::listenedThrough(listeners_);
    host_.completeStage(CheckScoreFailed, reason);
}

// Can be called with nothing running, as start() and the destructor do. It reports nothing to the
// host.
void OneTapAudioCheck::examEnd() {
    freqTimer_.reset();
    if (roomListener_) roomListener_->stop();
    hearingRoom_ = false;
    earphoneTimer_.reset();
    playerGuard_.reset();
    // Capture is stopped only by a run that is still listening; verdict() has already stopped it
    // for a finished one.
    if (listening_ && audioManager_) audioManager_->stopAudio();
    listening_ = false;
    if (player_) {
        player_->setDelegate({});
        player_->stop();
    }
    player_.reset();
}

// ---- routing ----

namespace {

// Each call stands before "&& ok", so a failed step does not keep the later ones from being tried,
// yet one failure makes the whole result false.
bool routeSession(uint32_t options) {
    auto& session = audio::AudioSession::sharedInstance();
    audio::SessionError error;
    bool ok = session.setPreferredSampleRate(44100, &error);
    ok = session.setCategory(audio::Category::PlayAndRecord, options, &error) && ok;
    ok = session.setActive(true, &error) && ok;
    if (!ok) audioCheckLog(os::format("Audio session: %@", error.description));
    return ok;
}

}  // namespace

// False when no microphone is left to choose, which the callers treat as a failed route.
bool OneTapAudioCheck::listenThroughChosenMicrophone() {
    if (listener_ >= listeners_.size()) return false;
    return MicrophoneRoute::listenOn(listeners_[listener_]);
}

bool OneTapAudioCheck::setAudioSessionSpeaker() {
    // The session is set up first and the microphone chosen after it; a failed session skips the
    // choice.
    return routeSession(audio::kOptionDefaultToSpeaker) && listenThroughChosenMicrophone();
}

bool OneTapAudioCheck::setAudioSessionReceiver() {
    return routeSession(audio::kOptionMixWithOthers) && listenThroughChosenMicrophone();
}

bool OneTapAudioCheck::setAudioSessionHeadphone() {
    if (!routeSession(audio::kOptionMixWithOthers)) return false;
    // A built-in microphone left preferred by an earlier check would otherwise keep listening.
    if (!MicrophoneRoute::listenOnHeadset()) return false;
    const auto route = audio::AudioSession::sharedInstance().currentRoute();
    // A route change that was accepted is not enough: sound must really leave through the
    // headphone port, or another output would be judged in its place.
    return !route.outputs.empty() && route.outputs.front().type == hw::kPortHeadphones;
}

// Looks for a data source with the wanted orientation on a built-in microphone port; no match lets
// the check end as a missing part and not as a failure.
bool OneTapAudioCheck::deviceHasMicrophone(CheckType type) {
    const char* orientation = MicrophoneRoute::orientationOf(type);
    if (!orientation) return true;  // an output check, or the headset's
    const auto inputs = audio::AudioSession::sharedInstance().availableInputs();
    return std::any_of(inputs.begin(), inputs.end(), [&](const audio::PortDescription& port) {
        return port.type == hw::kPortBuiltInMic &&
               std::any_of(
                   port.dataSources.begin(), port.dataSources.end(),
                   [&](const audio::DataSource& s) { return s.orientation == orientation; });
    });
}

bool OneTapAudioCheck::setAudioSessionMic(CheckType microphone) {
    // The tones for a microphone check come from the speaker, so the session defaults to it.
    if (!routeSession(audio::kOptionDefaultToSpeaker)) return false;
    const char* orientation = MicrophoneRoute::orientationOf(microphone);
    return orientation && MicrophoneRoute::listenOn(orientation);
}
