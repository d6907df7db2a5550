/*
 * Plays a fixed list of tones and decides from the pitch heard by a microphone whether an output
 * or a microphone works. stage_ drives the run: -1 is not started, 0 and up is the index of the
 * tone to play, and stageCount_ means the list is finished. Captured samples go to the pitch
 * detector, whose results come back through updatedPitch and set a flag in chkResult_ for the
 * current tone. The end of a tone, reported by the player or by a guard timer, advances stage_ and
 * calls nextStage, which plays the next tone, repeats the list through another microphone or
 * offers the result. Microphone tests first measure the quiet room and may fail there before a
 * tone is played.
 */
#include "hwtests/audio/FrequencyTestViewController.h"

#include <algorithm>
#include <cmath>

#include "audio/AudioSession.h"
#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "core/TestUtil.h"
#include "framework/audio/MicrophoneRoute.h"
#include "framework/operators/MicrophoneHiss.h"
#include "hw/AudioRoute.h"
#include "hwtests/SettingsAlert.h"
#include "os/Bundle.h"
#include "os/Clock.h"
#include "os/Format.h"
#include "os/Queue.h"
#include "ui/AlertController.h"
#include "ui/Screen.h"

// Speaker is the fallback for a type not listed in the switch. CheckTypeMicTop gives
// "LOCALIZE_MICTOPTEST", to which initString appends "_TITLE".
std::string FrequencyTestViewController::prefixOf(CheckType type) {
    // The stems of the checks' localisation keys ("LOCALIZE_<stem>_TITLE" and the like).
    const char* stem = "SPEAKERTEST";
    switch (type) {
        case CheckTypeEarphone:
            stem = "EARPHONETEST";
            break;
        case CheckTypeMicTop:
            stem = "MICTOPTEST";
            break;
        case CheckTypeReceiver:
            stem = "RECEIVERTEST";
            break;
        case CheckTypeMicBottom:
            stem = "MICBOTTOMTEST";
            break;
        case CheckTypeMicFront:
            stem = "MICFRONTTEST";
            break;
        case CheckTypeMicBack:
            stem = "MICBACKTEST";
            break;
        default:
            break;
    }
    return std::string("LOCALIZE_") + stem;
}

bool FrequencyTestViewController::isSpecialCheckOf(const os::Value& numbers) {
    // A model identifier without its two numbers (a simulator's) counts as an older model: the
    // narrow window is the safer judge.
    if (!numbers.is_array() || numbers.size() < 3) return false;
    // Element 0 is skipped; the two numbers after it are compared as a version. 14 and 7 qualify,
    // 14 and 6 do not, and 15 and 1 do because the second number matters only when the first is
    // exactly 14.
    const int64_t major = os::intValue(numbers[1]);
    const int64_t minor = os::intValue(numbers[2]);
    return major > 14 || (major == 14 && minor > 6);
}

// The order matters: prefix_ must be set before initString builds the title key, and listeners_
// before the first routing of the audio. The controller must already be owned by a shared_ptr,
// since shared_from_this is used here.
void FrequencyTestViewController::viewDidLoad() {
    TestViewController::viewDidLoad();
    examLogData_ = os::Value::array();
    frequencyData_.clear();
    frequencies_.assign(kFrequencies.begin(), kFrequencies.end());
    // The starting tolerance in hertz for models that pass isSpecialCheckOf; updatedPitch replaces
    // it with 200 for the others.
    passVaule_ = 1600;
    isSpecialCheck_ = isSpecialCheckOf(CustomUtil::getMachRawNameArray());
    // The number of tones that must be heard, not a percentage: two for the earphone test, one for
    // the rest.
    passingScore_ = testId_ == CheckTypeEarphone ? 2 : 1;
    std::string joined;
    for (int32_t f : frequencies_) joined += (joined.empty() ? "" : ",") + std::to_string(f);
    CustomSetting::showInfoOnMonitorWithFormat(
        "Frequencies: %@\nTest threshold (Number of passed frequencies): %ld", joined,
        static_cast<long>(passingScore_));
    stageCount_ = static_cast<int32_t>(frequencies_.size());
    // The microphones that may judge an output, tried in order. listener_ is the index of the
    // current one and moves on only when a whole round has fallen short.
    listeners_ = MicrophoneRoute::listenersOf(testId_);
    listener_ = 0;
    prefix_ = prefixOf(testId_);
    setupWithFrame(ui::Screen::main().bounds());
    CustomUtil::setAudioVolume(0.9f);
    initString();
    setupItemList();
    stage_ = -1;
    auto self = std::static_pointer_cast<FrequencyTestViewController>(shared_from_this());
    setNextBtnText_isEnabled_toMethod_target(
        CustomUtil::langStr("LOCALIZE_TESTVIEW_COMMON_TEST_START"), true,
        &FrequencyTestViewController::startPressed, self);
    // Sets the button for the present plug state at once, without waiting for a first timer tick.
    ChkHeadset();
    if (checkPermission()) {
        std::weak_ptr<FrequencyTestViewController> weak = self;
        // Polls the plug state ten times a second until START or stopTest clears the slot. The
        // weak pointer keeps the timer, which the controller holds, from keeping the controller
        // alive in turn.
        headphoneTimer_ = os::Timer::repeating(0.1, [weak](os::Timer&) {
            if (auto screen = weak.lock()) screen->ChkHeadset();
        });
    }
}

void FrequencyTestViewController::initString() {
    strDict_.clear();
    strDict_[kTestStringTitle] = CustomUtil::langStr(os::format("%@_TITLE", prefix_));
    strDict_[kTestStringItemHeader] =
        CustomUtil::langStr(testId_ == CheckTypeEarphone ? "LOCALIZE_EARPHONETEST_HEADER"
                                                         : "LOCALIZE_SPEAKERTEST_HEADER");
    strDict_[kTestStringFailedMessage] = CustomUtil::langStr("LOCALIZE_SPEAKERTEST_FAILED");
    // The keys pair a plain number with a two-digit one: ITEM_1 takes its text from
    // LOCALIZE_SPEAKERTEST_ITEM01. The item texts are the speaker's for all test types.
    for (int i = 1; i <= 4; ++i)
        strDict_[os::format("ITEM_%d", i)] =
            CustomUtil::langStr(os::format("LOCALIZE_SPEAKERTEST_ITEM%02d", i));
    setupString(strDict_);
}

// The earphone test needs a headset, and the other tests need it absent. hasEnabled_ remembers the
// last good state, so that the START button is restored once on the change and not on each poll.
void FrequencyTestViewController::ChkHeadset() {
    const bool plugged = CustomUtil::isHeadsetPluggedIn();
    const bool wrong = testId_ == CheckTypeEarphone ? !plugged : plugged;
    if (wrong) {
        // The earphone test leaves START enabled with nothing plugged in, because startPressed
        // answers that press with a notice and counts it.
        if (testId_ != CheckTypeEarphone)
            setNextBtnText_isEnabled_toMethod_target(
                CustomUtil::langStr("LOCALIZE_COMMON_TEST_UNPLUG_EARPHONE"), false, Block());
        hasEnabled_ = false;
        return;
    }
    if (hasEnabled_) return;
    hasEnabled_ = true;
    if (testId_ == CheckTypeEarphone) return;
    setNextBtnText_isEnabled_toMethod_target(
        CustomUtil::langStr("LOCALIZE_TESTVIEW_COMMON_TEST_START"), true,
        &FrequencyTestViewController::startPressed,
        std::static_pointer_cast<FrequencyTestViewController>(shared_from_this()));
}

// Returns true only when permission was already granted. When it is still undetermined the answer
// is false, and the reply to the request starts the same headset polling that viewDidLoad would
// have started.
bool FrequencyTestViewController::checkPermission() {
    CustomSetting::showInfoOnMonitor("Checking microphone premission.");
    auto& session = audio::AudioSession::sharedInstance();
    switch (session.recordPermission()) {
        case audio::RecordPermission::Denied:
            CustomSetting::showInfoOnMonitor("Microphone permission denied or restricted.");
            showPermissionAlert();
            return false;
        case audio::RecordPermission::Granted:
            CustomSetting::showInfoOnMonitor("Microphone permission authorized.");
            return true;
        case audio::RecordPermission::Undetermined:
            break;
    }
    CustomSetting::showInfoOnMonitor("Microphone permission not determined.");
    std::weak_ptr<FrequencyTestViewController> weak =
        std::static_pointer_cast<FrequencyTestViewController>(shared_from_this());
    session.requestRecordPermission([weak](bool granted) {
        // The reply is handled on the main queue because it presents an alert or starts a timer.
        // By then the screen may be gone or the test over, so both are checked first.
        os::Queue::main().async([weak, granted] {
            auto self = weak.lock();
            if (!self || self->hasEnded()) return;
            if (!granted) {
                self->showPermissionAlert();
                return;
            }
            self->headphoneTimer_ = os::Timer::repeating(0.1, [weak](os::Timer&) {
                if (auto screen = weak.lock()) screen->ChkHeadset();
            });
        });
    });
    return false;
}

void FrequencyTestViewController::showPermissionAlert() {
    permissionRefused(Permission::Microphone);
    std::weak_ptr<FrequencyTestViewController> weak =
        std::static_pointer_cast<FrequencyTestViewController>(shared_from_this());
    // checkPermission can reach this from inside viewDidLoad, so the alert is presented on a later
    // turn of the main queue. Its single action closes the test.
    os::Queue::main().async([weak] {
        auto self = weak.lock();
        if (!self) return;
        self->presentViewController(hwtests::settingsAlert(
                                        "LOCALIZE_COMMON_NOT_AUTHORIZED_ALERT_TITLE",
                                        "LOCALIZE_COMMON_NOT_AUTHORIZED_ALERT_CONTENT",
                                        [weak] {
                                            if (auto screen = weak.lock()) screen->closePressed();
                                        },
                                        ui::AlertActionStyle::Default),
                                    true);
    });
}

void FrequencyTestViewController::startPressed() {
    auto self = std::static_pointer_cast<FrequencyTestViewController>(shared_from_this());
    // Each press without headphones is counted before it is compared. Were the limit 3, the first
    // two presses would show the notice and the third would fail the test.
    if (testId_ == CheckTypeEarphone && !hasEnabled_) {
        // Without this the notice would come back at every START and the test never end.
        if (++startsWithoutHeadphones_ >= kStartsWithoutHeadphones) {
            stopTest();
            testFailedWithFailureMessage(
                CustomUtil::langStr("LOCALIZE_EARPHONETEST_NO_HEADPHONES"));
            return;
        }
        // START is disabled while the notice is being presented, so a second press cannot present
        // another one. The presentation's completion enables it again.
        setNextBtnText_isEnabled_toMethod_target(
            CustomUtil::langStr("LOCALIZE_TESTVIEW_COMMON_TEST_START"), false,
            &FrequencyTestViewController::startPressed, self);
        auto alert = ui::AlertController::alertControllerWithTitle_message_preferredStyle(
            CustomUtil::langStr("LOCALIZE_COMMON_NOTICE"),
            CustomUtil::langStr("LOCALIZE_COMMON_TEST_PLUG_EARPHONE"),
            ui::AlertControllerStyle::Alert);
        alert->addAction(ui::AlertAction::actionWithTitle_style_handler(
            CustomUtil::langStr("LOCALIZE_COMMON_UNDERSTAND"), ui::AlertActionStyle::Default,
            nullptr));
        std::weak_ptr<FrequencyTestViewController> weak = self;
        presentViewController(alert, true, [weak] {
            if (auto screen = weak.lock())
                screen->setNextBtnText_isEnabled_toMethod_target(
                    CustomUtil::langStr("LOCALIZE_TESTVIEW_COMMON_TEST_START"), true,
                    &FrequencyTestViewController::startPressed, screen);
        });
        return;
    }
    // A run starts only from -1, so a late or repeated press cannot restart the tones.
    if (stage_ != -1) return;
    // Polling has to stop before the button changes, or ChkHeadset could replace the processing
    // text with START or the unplug request in the middle of a run.
    headphoneTimer_.reset();
    setNextBtnText_isEnabled_toMethod_target(
        CustomUtil::langStr("LOCALIZE_TESTVIEW_COMMON_TEST_PROCESSING"), false, Block());
    stage_ = 0;
    nextStage();
}

// Expects stage_ to be already advanced: the tone to mark is stage_ - 1 and the tone to play is
// stage_. With two listeners and one tone required, a first round without a hit gives 1 < 2 and
// repeats the list; after the second, 2 < 2 is false and the result stands.
void FrequencyTestViewController::nextStage() {
    // An output is judged by a microphone: while another one can listen, a dead microphone does
    // not fail a healthy output. The tones are played again; a tone either heard counts.
    if (stage_ == stageCount_ && hits() < passingScore_ && listener_ + 1 < listeners_.size()) {
        // The last tone's mark is drawn here because the early return skips the marking further
        // down.
        showItemResultImgWithScore_ItemNo(chkResult_[static_cast<size_t>(stage_ - 1)] ? 100 : 60,
                                          stage_ - 1);
        ++listener_;
        CustomSetting::showInfoOnMonitorWithFormat("Listening again, through the %@ microphone.",
                                                   listeners_[listener_]);
        // Must follow the change of listener_, which selects the input. Capture is still running,
        // so the first tone is played directly; going through stage 0 again would set up the
        // recorder a second time.
        setAudioSession();
        stage_ = 0;
        setNextBtnProgress(0);
        playMusic(frequencies_.front());
        return;
    }
    // With four tones, stage 1 shows 0.25 and stage 4 shows 1.
    setNextBtnProgress(static_cast<float>(stage_) / static_cast<float>(stageCount_));
    if (stage_ == stageCount_) {
        postExamLogData();
        setNextBtnText_isEnabled_toMethod_target(
            CustomUtil::langStr("LOCALIZE_TESTVIEW_COMMON_TEST_DONE"), true,
            &FrequencyTestViewController::endPressed,
            std::static_pointer_cast<FrequencyTestViewController>(shared_from_this()));
    }
    if (stage_ == 0) {
        if (!setupRecordAndFFT()) {
            std::weak_ptr<FrequencyTestViewController> weak =
                std::static_pointer_cast<FrequencyTestViewController>(shared_from_this());
            // Capture did not start, so it is retried every half second and stage_ stays 0
            // meanwhile. The ticker plays the first tone, or begins the room measurement, once a
            // retry succeeds.
            os::Queue::main().async([weak] {
                auto self = weak.lock();
                if (!self || self->hasEnded()) return;
                self->pitchDetectorTimerStart_ = os::Clock::shared().now();
                self->pitchDetectorTimer_ = os::Timer::repeating(0.5, [weak](os::Timer&) {
                    if (auto screen = weak.lock()) screen->pitchDetectorTimerTicker();
                });
            });
            return;
        }
        setAudioSession();
        // True means the room is being measured, and roomsHeard will play the first tone. Playing
        // one here as well would spoil the quiet levels.
        if (hearRoomsFirst()) return;
    }
    // 100 draws a tone as heard and 60 as not heard.
    if (stage_ > 0 && stage_ <= stageCount_)
        showItemResultImgWithScore_ItemNo(chkResult_[static_cast<size_t>(stage_ - 1)] ? 100 : 60,
                                          stage_ - 1);
    // After the last tone the recorder and detector are released without waiting for DONE.
    // endPressed needs only the flags in chkResult_.
    if (stage_ >= 0 && stage_ < stageCount_)
        playMusic(frequencies_[static_cast<size_t>(stage_)]);
    else if (stage_ >= stageCount_)
        releaseRecordAndFFT();
}

// Returns whether capture is running, with 0 from startAudio taken as success. It can be called
// again after a failure: the existing detector is kept, while the audio manager is initialized and
// started anew.
bool FrequencyTestViewController::setupRecordAndFFT() {
    audioManager_ = AudioController::sharedAudioManager();
    audioManager_->initialize();
    auto self = std::static_pointer_cast<FrequencyTestViewController>(shared_from_this());
    audioManager_->setDelegate(std::static_pointer_cast<AudioControllerDelegate>(self));
    // Built after initialize so that the sample rate is read from the prepared audio format. The
    // detector looks for pitches from 10 to 15000 Hz.
    if (!pitchDetector_) {
        pitchDetector_ = PitchDetector::initWithSampleRate_lowBoundFreq_hiBoundFreq_andDelegate(
            static_cast<float>(audioManager_ ? audioManager_->audioFormat().sampleRate : 0), 10,
            15000, std::static_pointer_cast<PitchDetectorDelegate>(self));
    }
    const bool started = audioManager_->startAudio() == 0;
    CustomSetting::showInfoOnMonitorWithFormat("PitchDetector started: %@",
                                               std::string(started ? "O" : "X"));
    return started;
}

void FrequencyTestViewController::pitchDetectorTimerTicker() {
    if (setupRecordAndFFT()) {
        // The timer is cleared before going on, otherwise the next tick would set up the audio and
        // start the tone again.
        pitchDetectorTimer_.reset();
        setAudioSession();
        if (hearRoomsFirst()) return;
        playMusic(frequencies_[static_cast<size_t>(std::clamp(stage_, 0, stageCount_ - 1))]);
        return;
    }
    // Retries go on for five seconds from the first failure; after that the test fails.
    if (os::Clock::shared().now() - pitchDetectorTimerStart_ <= 5) return;
    pitchDetectorTimer_.reset();
    std::weak_ptr<FrequencyTestViewController> weak =
        std::static_pointer_cast<FrequencyTestViewController>(shared_from_this());
    // The rows are marked one by one at 0, 0.05, 0.10 and 0.15 seconds, and the failure follows at
    // 0.5 seconds, when the last mark has been drawn.
    for (int32_t i = 0; i < 4; ++i) {
        os::Timer::once(i * 0.05, [weak, i](os::Timer&) {
            if (auto self = weak.lock()) self->showItemResultImgWithScore_ItemNo(60, i);
        });
    }
    os::Timer::once(0.5, [weak](os::Timer&) {
        if (auto self = weak.lock()) self->testFailed(0);
    });
}

// Starts the quiet-room measurement and returns true if the caller must wait for roomsHeard. It
// returns false for tests without a microphone orientation and once the room has been heard, so
// the measurement happens at most once per run.
bool FrequencyTestViewController::hearRoomsFirst() {
    if (roomHeard_ || !MicrophoneRoute::orientationOf(testId_)) return false;
    std::vector<CheckType> microphones =
        MicrophoneRoute::offeredMicrophoneChecksEndingWith(testId_);
    // While this is set updatedPitch ignores results, so room noise cannot count as a tone.
    // updatedPitch_decibel still stores the level, which the listener reads through its lastLevel
    // hook.
    hearingRoom_ = true;
    std::weak_ptr<FrequencyTestViewController> weak =
        std::static_pointer_cast<FrequencyTestViewController>(shared_from_this());
    RoomListener::Hooks hooks{
        .listenOn = &MicrophoneRoute::listenOnMicrophoneCheck,
        .lastLevel =
            [weak] {
                auto screen = weak.lock();
                return screen ? screen->lastLevel_ : 0.0f;
            },
        .cancelled =
            [weak] {
                auto screen = weak.lock();
                return !screen || screen->hasEnded();
            },
    };
    // The listener is stored before it is started, so that stopTest can reach it for as long as it
    // runs.
    roomListener_ =
        std::make_unique<RoomListener>(std::move(microphones), kRoomInterval, std::move(hooks),
                                       [weak](const std::map<CheckType, float>& rooms) {
                                           if (auto screen = weak.lock()) screen->roomsHeard(rooms);
                                       });
    roomListener_->start();
    return true;
}

// Receives one level per microphone. The levels are compared with each other, and if the tested
// microphone is among those found hissing, the test fails without playing a tone.
void FrequencyTestViewController::roomsHeard(const std::map<CheckType, float>& rooms) {
    hearingRoom_ = false;
    roomHeard_ = true;
    if (hasEnded()) return;
    std::string levels;
    for (const auto& [mic, level] : rooms)
        levels += os::format("%@%@ %.f dB", std::string(levels.empty() ? "" : ", "),
                             TestUtil::getTestName(mic), static_cast<double>(level));
    CustomSetting::showInfoOnMonitor("Quiet room: " + levels);
    if (microphonehiss::hissing(rooms).contains(testId_)) {
        stopTest();
        testFailedWithFailureMessage(os::format(CustomUtil::langStr("LOCALIZE_MIC_FAILED_HISS"),
                                                TestUtil::getTestName(testId_)));
        return;
    }
    // The measurement switched between microphones, so the route must be set back to the tested
    // one before the first tone.
    setAudioSession();
    playMusic(frequencies_.front());
}

// Delegates are detached before the objects are dropped, so neither calls back into this screen
// afterwards. Both nextStage and stopTest come here; a second call finds null pointers and does
// nothing.
void FrequencyTestViewController::releaseRecordAndFFT() {
    if (audioManager_) {
        audioManager_->stopAudio();
        audioManager_->setDelegate({});
    }
    audioManager_.reset();
    if (pitchDetector_) pitchDetector_->setDelegate({});
    pitchDetector_.reset();
}

void FrequencyTestViewController::setAudioSession() {
    auto& session = audio::AudioSession::sharedInstance();
    session.setPreferredSampleRate(44100);
    // Play-and-record with the speaker option sends sound to the loudspeaker. The receiver and
    // earphone tests leave that option out, or their tones could come from the wrong output.
    const bool quiet = testId_ == CheckTypeReceiver || testId_ == CheckTypeEarphone;
    session.setCategory(audio::Category::PlayAndRecord,
                        quiet ? audio::kOptionMixWithOthers : audio::kOptionDefaultToSpeaker);
    session.setActive(true);
    // The whole route is the test's own: the input too, never the one an earlier test preferred.
    bool routed;
    // There are three ways to pick the input: the headset's microphone for the earphone test, the
    // tested microphone itself where the type has an orientation, and otherwise the current
    // listener. An exhausted or empty listener list counts as not routed, which is logged without
    // stopping the test.
    if (testId_ == CheckTypeEarphone) {
        routed = MicrophoneRoute::listenOnHeadset();
    } else if (const char* orientation = MicrophoneRoute::orientationOf(testId_)) {
        routed = MicrophoneRoute::listenOn(orientation);
    } else {
        routed = listener_ < listeners_.size() && MicrophoneRoute::listenOn(listeners_[listener_]);
    }
    if (!routed) CustomSetting::showInfoOnMonitor("The microphone of this test could not be set.");
}

// A frequency of 12000 plays the bundled file Sound_12000s.mp3. Hits are judged against
// frequencies_[stage_], so the frequency passed in must be the one at stage_.
void FrequencyTestViewController::playMusic(int32_t frequency) {
    const std::string name = os::format("Sound_%ds", static_cast<int>(frequency));
    CustomSetting::showInfoOnMonitorWithFormat("Playing: %@", name);
    if (player_ && player_->isPlaying()) player_->stop();
    // A run of matching analyses must not carry over from the tone before, or from the same stage
    // in an earlier round.
    heldTone_ = -1;
    heldCount_ = 0;
    const auto path = os::Bundle::main().resourcePath(name, "mp3");
    player_ = path ? audio::AudioPlayer::withContentsOfFile(*path) : nullptr;
    if (!player_) {
        failForMissingTone(name);
        return;
    }
    auto self = std::static_pointer_cast<FrequencyTestViewController>(shared_from_this());
    player_->setDelegate(std::static_pointer_cast<audio::AudioPlayerDelegate>(self));
    player_->prepareToPlay();
    player_->setVolume(1.0f);
    if (!player_->play()) {
        failForMissingTone(name);
        return;
    }
    // A tone whose end never comes must not hold the test: its end is taken a little later.
    std::weak_ptr<FrequencyTestViewController> weak = self;
    // The guard remembers the stage it was set for, so it does nothing if the test has moved on to
    // another tone.
    const int32_t stage = stage_;
    playerGuard_ = os::Timer::once(player_->duration() + kPlayerGrace, [weak, stage](os::Timer&) {
        auto screen = weak.lock();
        if (!screen || screen->stage_ != stage) return;
        CustomSetting::showInfoOnMonitor("The tone did not finish playing.");
        screen->toneEnded();
    });
}

void FrequencyTestViewController::failForMissingTone(const std::string& name) {
    // Without its tone nothing can be heard and no end would come: the test fails at once.
    CustomSetting::showInfoOnMonitorWithFormat("Tone file missing or unplayable: %@.mp3", name);
    player_.reset();
    // Everything is stopped before the failure is reported, so no timer or audio callback can
    // continue the run.
    stopTest();
    testFailed(0);
}

void FrequencyTestViewController::audioPlayerDidFinishPlaying_successfully(audio::AudioPlayer&,
                                                                           bool) {
    toneEnded();
}

// Closes one tone, whether the player or the guard timer reported its end. Clearing the guard
// first keeps the same tone from being ended twice, which would skip the next one.
void FrequencyTestViewController::toneEnded() {
    playerGuard_.reset();
    if (stage_ < 0 || stage_ >= stageCount_ || hasEnded()) return;
    CustomSetting::showInfoOnMonitor("Playing finished.");
    os::Value record = os::Value::object();
    os::Value detected = os::Value::array();
    for (float f : frequencyData_) detected.push_back(static_cast<double>(f));
    record["FREQUENCY"] = detected;
    // The window that decided: a tone counts only when held within the narrow window, whatever
    // wider one the model's rule allows.
    record["PASS_VALUE"] = kHoldWindow;
    record["targetFrequency"] = frequencies_[static_cast<size_t>(stage_)];
    // One record is added per play, not per frequency: four tones repeated through a second
    // microphone leave eight records.
    examLogData_.push_back(record);
    // Emptied after the copy, so the next record holds only pitches heard during its own tone.
    frequencyData_.clear();
    ++stage_;
    nextStage();
}

void FrequencyTestViewController::receivedAudioSamples_length(const AudioSamples& samples,
                                                              int32_t length) {
    // Samples may still arrive after releaseRecordAndFFT has dropped the detector.
    if (!samples || !pitchDetector_) return;
    // The smaller of the two counts is used, so a reported length of 1024 with 512 samples in the
    // buffer reads 512 and never runs past the end.
    const int32_t count = std::min<int32_t>(length, static_cast<int32_t>(samples->size()));
    pitchDetector_->addSamples_inNumberFrames(samples->data(), count);
}

void FrequencyTestViewController::updatedPitch_decibel(float frequency, float decibel) {
    // Stored before any check, because the room measurement needs levels at a time when
    // updatedPitch discards the pitch.
    lastLevel_ = decibel;
    updatedPitch(frequency);
}

// Judges one analysis against the current tone. The model's window decides hit, which labels the
// log line; a tone is credited only through near, which also demands the hold window, over enough
// analyses in a row.
void FrequencyTestViewController::updatedPitch(float p) {
    // A result that arrives after the test stopped, or past the last tone, has no tone to judge;
    // nor has one of the quiet room.
    if (stage_ < 0 || stage_ >= stageCount_ || hasEnded() || !player_ || hearingRoom_) return;
    const auto index = static_cast<size_t>(stage_);
    const int32_t t = frequencies_[index];
    // A window of 20000 Hz around 12000 covers the detector's whole range, so on models that use
    // the wide window this tone is in effect judged by the hold window alone.
    if (testId_ == CheckTypeReceiver && t == 12000) passVaule_ = 20000;
    bool hit;
    if (isSpecialCheck_) {
        hit = std::fabs(p - static_cast<float>(t)) <= static_cast<float>(passVaule_);
    } else {
        passVaule_ = 200;
        // For a tone of 12000, a pitch of 12150 is within 200 and a hit, while 12250 is not.
        hit = std::fabs(p - static_cast<float>(t)) <= 200.0f;
    }
    // Noise peaks anywhere once in a while, and the wide windows take almost any of it: a tone
    // counts only when the detector holds it, analysis after analysis, close to its pitch.
    const bool near =
        hit && std::fabs(p - static_cast<float>(t)) <= static_cast<float>(kHoldWindow);
    if (near) {
        // Counts consecutive near analyses of the same stage; a single one outside starts over.
        // Near, near, far, near gives 1, 2, 0, 1.
        heldCount_ = heldTone_ == stage_ ? heldCount_ + 1 : 1;
        heldTone_ = stage_;
    } else {
        heldTone_ = -1;
        heldCount_ = 0;
    }
    // The flag is set and never taken back here, so later noise cannot undo a heard tone, and a
    // second round through another microphone can only add to the first.
    if (near && heldCount_ >= kHoldAnalyses) chkResult_[index] = 1;
    // Consecutive equal pitches are recorded once: 440, 440, 452 leaves two entries. The hold
    // count above has already used all three, so a steady tone still counts in full.
    if (p != lastFrequency_) {
        frequencyData_.push_back(p);
        CustomSetting::showInfoOnMonitorWithFormat(
            "Get different freq.: %.f%@ \ntargetFrequency :%d\npassValue  :%d",
            static_cast<double>(p), std::string(hit ? " (Hit)" : ""), static_cast<int>(t),
            static_cast<int>(passVaule_));
        lastFrequency_ = p;
    }
}

// The flags are 0 or 1, so their sum is the number of tones heard over all rounds.
int32_t FrequencyTestViewController::hits() const {
    int32_t sum = 0;
    for (auto flag : chkResult_) sum += flag;
    return sum;
}

// Uses the same threshold as the RESULT field of the posted log, so the two must be changed
// together. Without a list of listeners there is no microphone to name, and the plain failure is
// reported.
void FrequencyTestViewController::endPressed() {
    if (stage_ != stageCount_) return;
    if (hits() >= passingScore_) {
        testPassed();
    } else if (listeners_.empty()) {
        testFailed(0);
    } else {
        // Names the microphones that listened: it was through them the output went unheard.
        testFailedWithFailureMessage(CustomUtil::langStr("LOCALIZE_SPEAKERTEST_FAILED") + " " +
                                     MicrophoneRoute::listenedThrough(listeners_));
    }
}

void FrequencyTestViewController::postExamLogData() {
    // One log is posted per screen, however often the end is reached.
    if (examLogPosted_) return;
    examLogPosted_ = true;
    os::Value log = os::Value::object();
    log["EXAM"] = TestUtil::getLogTestName(testId_);
    log["RESULT"] = hits() >= passingScore_ ? 1 : 0;
    log["DATA"] = examLogData_;
    log["MODEL_NAME"] = CustomUtil::getMachRawName();
    CustomSetting::sharedInstance().postExamLogToServerWithExamLog(log);
}

// Also called on failures in mid-run, when some of these objects may not exist yet, hence the null
// checks. The room listener and the timers go first, so that none of them acts on audio that is
// being torn down.
void FrequencyTestViewController::stopTest() {
    TestViewController::stopTest();
    if (roomListener_) roomListener_->stop();
    pitchDetectorTimer_.reset();
    headphoneTimer_.reset();
    playerGuard_.reset();
    if (player_) {
        // Detached before stopping, so that the stop cannot be reported as the end of a tone and
        // start the next one.
        player_->setDelegate({});
        if (player_->isPlaying()) player_->stop();
    }
    releaseRecordAndFFT();
}

void FrequencyTestViewController::closePressed() {
    // Audio and timers are shut down before the base class closes the screen.
    stopTest();
    TestViewController::closePressed();
}
