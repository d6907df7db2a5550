// The strict frequency operator: preparation, start, ambient check, plays and their judgement.
#include "framework/operators/CheckOperatorFrequencyTest.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>

#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "core/TestSpec.h"
#include "core/TestUtil.h"
#include "framework/operators/SoundProStandard.h"
#include "os/Bundle.h"
#include "os/Clock.h"
#include "os/Format.h"
#include "os/Queue.h"
#include "os/Sandbox.h"
#include "os/SystemLog.h"

namespace {

// Played in this order, one volume sweep per tone. checkSoundRawData writes four zero scores for
// an interrupted run, so that list must change along with this one, and playMusic needs a file
// such as Sound_300s.mp3 for a new entry.
constexpr int kStrictTones[] = {300, 2000, 8000, 12000};
constexpr int32_t kVolumeStages = 10;

float strictRule(const char* key, float fallback) {
    const os::Value value = TestSpec::rule(key);
    return value.is_number() ? static_cast<float>(os::doubleValue(value)) : fallback;
}

void strictConsole(const std::string& line) {
    os::SystemLog::shared().write(line);
}

// One decimal, because the standard is looked up by this text: the float nearest 0.3 becomes
// "0.3".
std::string volumeKey(float volume) {
    return os::format("%.1f", volume);
}

}  // namespace

CheckOperatorFrequencyTest::CheckOperatorFrequencyTest() = default;

CheckOperatorFrequencyTest::~CheckOperatorFrequencyTest() = default;

// ---- hooks ----------------------------------------------------------------------------------

bool CheckOperatorFrequencyTest::initialize() {
    // A start still under way after the screen let the operator go takes nothing back.
    if (isCancelled()) return false;
    // The observation token belongs to main, while a start runs this on the global queue, hence
    // the two ways. The old observer goes first, since initialize can run twice for one operator
    // and a second observer would otherwise stay registered.
    if (os::isMainThread()) {
        stopObserving();
        observeBackground();
    } else {
        onMain([](CheckOperator& base) {
            auto& op = static_cast<CheckOperatorFrequencyTest&>(base);
            op.stopObserving();
            op.observeBackground();
        });
    }
    const CheckType basic = basicCheckType();
    // The lists are filled on the first pass and kept on later ones; without the guard
    // preferredTestIDs_ would grow by another set on the second initialize. The volumes are 0.1,
    // 0.2 and so on up to 1.0.
    if (volumeArray_.empty()) {
        for (int i = 1; i <= kVolumeStages; ++i)
            volumeArray_.push_back(static_cast<float>(i) / 10.0f);
        channelCheckArray_ = CustomSetting::getAudioSoundSourceChannels(basic);
        const os::Value preferred = operatorInfo()[CheckOperationFrequencyAssociatedTestID];
        if (preferred.is_array() && !preferred.empty()) {
            for (const auto& type : preferred)
                preferredTestIDs_.push_back(static_cast<CheckType>(os::intValue(type)));
        } else {
            CustomSetting::showInfoOnMonitorWithType_info(
                5, "Strict frequency test began without preferredTestIDs.");
            // -1 stands for no preference: the lookups below want an id of at least 1, so the
            // counterpart is then asked for at position 0.
            preferredTestIDs_ = {-1, -1};
        }
    }
    currentSoundSource_ = 0;
    currentMic_ = 0;
    const bool soundSource = CustomSetting::isCheckTypeASoundSource(basic);
    isTestSoundSource_ = soundSource;
    CustomSetting::showInfoOnMonitorWithFormat("failedAssociatingTestID: %@", "(null)");
    const auto relevant = soundSource ? CustomSetting::getAllAudioSoundSourceBasicTestID()
                                      : CustomSetting::getAllAudioMicrophoneBasicTestID();
    const bool anyPassed = std::any_of(relevant.begin(), relevant.end(), [this](CheckType type) {
        return isTestPassedInBasicOrStrict(type);
    });
    CustomSetting::showInfoOnMonitorWithFormat("isAnyRelevantTestPassed: %@",
                                               anyPassed ? "O" : "X");

    setupRecordAndFFT();

    const ChannelCheckType channel = channelCheckIndex_ < channelCheckArray_.size()
                                         ? channelCheckArray_[channelCheckIndex_]
                                         : ChannelCheckTypeDual;
    const CheckType preferred =
        channelCheckIndex_ < preferredTestIDs_.size() ? preferredTestIDs_[channelCheckIndex_] : -1;
    std::string failure;
    if (soundSource) {
        if (!CustomSetting::setAudioSoundSourceWithOption(
                CustomSetting::getAudioOptionWithSoundSourceTestID(basic))) {
            failure = "LOCALIZE_SPEAKER_FAILED_INITAILIZATION";
        } else {
            const auto list =
                CustomSetting::getAudioMicrophoneWithSoundSourceTestID_channelCheckType(basic,
                                                                                        channel);
            // currentMic_ is a position in the list, not a microphone index: with a list of {2, 0,
            // 1} and a preferred index of 0, it becomes 1. A preferred microphone that is not
            // listed leaves it at 0.
            if (preferred >= 1) {
                const int64_t index = CustomSetting::getAudioMicrophoneIndexWithOrientation(
                    CustomSetting::getAudioOrientationWithMircophoneTestID(preferred));
                auto it = std::find(list.begin(), list.end(), index);
                if (index >= 0 && it != list.end())
                    currentMic_ = static_cast<int32_t>(it - list.begin());
            }
            // The returned position replaces the one asked for, because startOnMain later uses it
            // to find which microphone is in play. A negative value means that none could be set.
            const int64_t found = CustomSetting::
                setAudioMicrophoneWithSoundSourceTestID_channelCheckType_index_failedTestID(
                    basic, channel, currentMic_, {});
            if (found < 0) {
                failure = "LOCALIZE_SPEAKER_FAILED_MIC_INITAILIZATION";
            } else {
                currentMic_ = static_cast<int32_t>(found);
            }
        }
    } else {
        // The roles swap for a microphone test: the sound source is the counterpart to choose, and
        // the microphone under test is set after it, once a source has been accepted.
        const auto list = CustomSetting::getAudioSoundSourceWithMicrophoneTestID(basic);
        if (preferred >= 1) {
            const int64_t index = CustomSetting::getAudioSoundSourceIndexWithOption(
                CustomSetting::getAudioOptionWithSoundSourceTestID(preferred));
            // The speaker too: a microphone test whose screen found the earpiece silent must not
            // fall back on the earpiece.
            auto it = std::find(list.begin(), list.end(), index);
            if (index >= 0 && it != list.end())
                currentSoundSource_ = static_cast<int32_t>(it - list.begin());
        }
        const int64_t found =
            CustomSetting::setAudioSoundSourceWithMicrophoneTestID_index_failedTestID(
                basic, currentSoundSource_, {});
        if (found < 0) {
            failure = "LOCALIZE_MIC_FAILED_SPEAKER_INITAILIZATION";
        } else {
            currentSoundSource_ = static_cast<int32_t>(found);
            if (!CustomSetting::setAudioMicrophoneWithOrientationString(
                    CustomSetting::getAudioOrientationWithMircophoneTestID(basic)))
                failure = "LOCALIZE_MIC_FAILED_INITAILIZATION";
        }
    }
    // The text is stored before the failure is reported, and the engine taken by setupRecordAndFFT
    // is given back here. The false return keeps startTestAsynchronously from starting the
    // capture.
    if (!failure.empty()) {
        setInitializationFailString(CustomUtil::langStr(failure));
        operationInitializationFail();
        releaseEngine();
        return false;
    }
    // Pairs with setAudioVolumeToOrigin in destroy, which also runs for a single test alone. It
    // comes after the failure exit and before the first play changes the volume.
    if (isSingleTest()) CustomSetting::setAudioOriginalVolume();
    return CheckOperator::initialize();
}

void CheckOperatorFrequencyTest::startOnMain() {
    if (checkIfCancelled() || isCompleted()) return;
    setNeedCheckEnvironment(true);
    isCheckingEnvironment_ = false;
    envSoundDB_.clear();
    setUserNoticeInfo("ENVIRONMENT", CustomUtil::langStr("LOCALIZE_AUDIO_ENVIR_NOTICE"));
    frequencyReceived_ = false;

    soundRawData_ = os::Value::object();
    audioStandard_ = TestSpec::rule("kCheckRuleSoundProStandard");
    CustomSetting::showInfoOnMonitorWithType_format(4, "Audio standard: \n%@",
                                                    audioStandard_.dump());
    const CheckType basic = basicCheckType();
    const ChannelCheckType channel = channelCheckIndex_ < channelCheckArray_.size()
                                         ? channelCheckArray_[channelCheckIndex_]
                                         : ChannelCheckTypeDual;
    // One end is the part under test, the other is its counterpart, found from the position that
    // initialize stored. The list is fetched again here, so the position is checked against its
    // size, and CheckTypeNone stands in when it does not fit.
    if (isTestSoundSource_) {
        soundSourceType_ = basic;
        const auto list =
            CustomSetting::getAudioMicrophoneWithSoundSourceTestID_channelCheckType(basic, channel);
        const int32_t mic = currentMic_;
        microphoneType_ =
            mic >= 0 && mic < static_cast<int32_t>(list.size())
                ? CustomSetting::getMicrophoneTestIDFromOrientationString(
                      CustomSetting::getAudioOrientationWithMicrophoneIndex(list[mic]))
                : CheckTypeNone;
    } else {
        const auto list = CustomSetting::getAudioSoundSourceWithMicrophoneTestID(basic);
        const int32_t source = currentSoundSource_;
        soundSourceType_ =
            source >= 0 && source < static_cast<int32_t>(list.size())
                ? CustomSetting::getSoundSourceTestIDFromOption(
                      CustomSetting::getAudioOptionWithSoundSourceIndex(list[source]))
                : CheckTypeNone;
        microphoneType_ = basic;
    }
    soundRawData_["SS"] = TestUtil::frequencyTestTypeFromCheckType(soundSourceType_);
    soundRawData_["MIC"] = TestUtil::frequencyTestTypeFromCheckType(microphoneType_);
    CustomSetting::showInfoOnMonitorWithType_format(
        4, "SS = %@, MIC = %@",
        TestUtil::stringFromFrequencyTestType(os::intValue(soundRawData_["SS"])).value_or(""),
        TestUtil::stringFromFrequencyTestType(os::intValue(soundRawData_["MIC"])).value_or(""));

    decibelsDuringThisPlay_.clear();
    otherFinishedTest_ = os::Value::array();
    audioStandardFreqKeys_.clear();
    // Must precede the keys: it refills targetFrequencies_, from which keysForTones makes the keys
    // that playEnded looks up by currentSound_.
    resetCheckResult();
    audioStandardFreqKeys_ = SoundProStandard::keysForTones(audioStandard_, targetFrequencies_);

    std::string error;
    audio::AudioRecorder::Settings settings;
    settings.quality = 96;
    // The recorder is optional: when it cannot be made, report skips its meters and the run goes
    // on. destroy stops it and deletes the file.
    recorder_ = audio::AudioRecorder::withURL(os::Sandbox::shared().tmp() / "tempRecordedSound",
                                              settings, &error);
    if (recorder_) {
        recorder_->setMeteringEnabled(true);
        recorder_->prepareToRecord();
        recorder_->record();
    }
    soundRawData_["FREQUENCIES"] = targetFrequencies_;
    soundRawData_["VOLUMES"] = volumeArray_;
    startCheckEnvironment();
}

// Goes back to the lowest volume and forgets what was heard, for the next tone or channel.
// currentSound_ is left alone, so the caller has to move it.
void CheckOperatorFrequencyTest::resetCheckResult() {
    currentVolumeStage_ = 0;
    checkResult_.fill(false);
    resetCheckFrequency();
}

void CheckOperatorFrequencyTest::resetCheckFrequency() {
    targetFrequencies_.assign(std::begin(kStrictTones), std::end(kStrictTones));
}

// ---- ambient check --------------------------------------------------------------------------

void CheckOperatorFrequencyTest::startCheckEnvironment() {
    isCheckingEnvironment_ = true;
    environmentCheckTimer_.reset();
    startTestCountDown();
    if (checkIfCancelled()) return;
    repeatEnvironmentCheck(strictRule("kCheckEnvironmentMicSpeakerCheckInterval", 0.05f));
}

// Judges one timer tick. With the default rules a tick comes each 0.05 s and the window holds 9
// levels. `loud` is taken before the oldest level is dropped, so a loud level still counts 9 ticks
// after it came in, and the tones can start on the 10th, 0.5 s later.
void CheckOperatorFrequencyTest::checkEnvironment() {
    const float maxDb = strictRule("kCheckEnvironmentMicSpeakerMaxDb", 90.0f);
    const float passTime = strictRule("kCheckEnvironmentMicSpeakerPassTime", 0.5f);
    const float interval = strictRule("kCheckEnvironmentMicSpeakerCheckInterval", 0.05f);
    const float maxTime = strictRule("kCheckEnvironmentMicSpeakerMaxTime", 5.0f);
    bool silentPass = false;
    if (lastSoundDB_ != 0) {
        // -1 marks a loud level, so the search below needs no second look at the limit. A level
        // equal to the limit counts as quiet.
        envSoundDB_.push_back(lastSoundDB_ <= maxDb ? lastSoundDB_ : -1.0f);
    } else {
        // The microphone gives no level at all: after the time limit a microphone test has failed
        // and a sound-source test goes on to its tones, so digital silence cannot hold the check.
        const double now = os::Clock::shared().now();
        if (!firstSilentCheck_) firstSilentCheck_ = now;
        // The time limit applies while no level is stored; with one in the window, silent ticks do
        // not trigger it.
        if (now - *firstSilentCheck_ >= maxTime && envSoundDB_.empty()) {
            if (!isTestSoundSource_) {
                environmentCheckTimer_.reset();
                // Set before operationComplete, where it leads to finish(true) instead of a count
                // of heard stages.
                heardNothing_ = true;
                setExamLogReason("LOCALIZE_SOUND_FAILED_NO_FREQUENCY");
                setComment(CustomUtil::langStr("LOCALIZE_SOUND_FAILED_NO_FREQUENCY"));
                setScore(CheckScoreFailed);
                operationComplete();
                return;
            }
            // Lets the run past the window test below, which an empty window would fail.
            silentPass = true;
        }
    }
    CustomSetting::showInfoOnMonitorWithFormat("%s - Freq. / dB = %.f / %.f",
                                               "CheckOperatorFrequencyTest::checkEnvironment",
                                               lastFrequency_, lastSoundDB_);
    // The rules are single precision, the quotient is not: 0.5f / 0.05f is 9.9999998..., so
    // the window holds 9 samples, whereas a float division would round it up to 10.
    const auto n = static_cast<size_t>(
        interval > 0
            ? static_cast<int64_t>(static_cast<double>(passTime) / static_cast<double>(interval))
            : 0);
    const bool loud = std::find(envSoundDB_.begin(), envSoundDB_.end(), -1.0f) != envSoundDB_.end();
    if (envSoundDB_.size() > n) envSoundDB_.erase(envSoundDB_.begin());
    if (!silentPass && envSoundDB_.size() != n) return;
    if (loud && !silentPass) {
        // The timer keeps running, so the next tick judges again and the notice goes once the
        // window is quiet.
        showLoudEnvironmentNotice();
        return;
    }
    endEnvironmentCheck();
    isCheckingEnvironment_ = false;
    playMusic();
}

// ---- plays ----------------------------------------------------------------------------------

void CheckOperatorFrequencyTest::playMusic() {
    if (checkIfCancelled()) return;
    const int tone = targetFrequencies_[currentSound_];
    if (auto detector = pitchDetector()) detector->setFocusedPitch(tone);
    // The levels and the hit count belong to a single play, so nothing from the previous volume
    // carries over into this one.
    decibelsDuringThisPlay_.clear();
    currentFrequencyHitCount_ = 0;
    if (player_) player_->stop();
    const std::string name = os::format("Sound_%ds", tone);
    const auto path = os::Bundle::main().resourcePath(name, "mp3");
    player_ = path ? audio::AudioPlayer::withContentsOfFile(*path) : nullptr;
    if (!player_) {
        // Without its tone the play cannot be heard: it ends at once, unheard.
        CustomSetting::showInfoOnMonitorWithType_format(5, "Tone file missing: %@", name);
        // playEnded still records the stage, with no levels and a main decibel of 0, and moves the
        // sweep on; a missing file does not stall the run.
        onMain([](CheckOperator& base) {
            static_cast<CheckOperatorFrequencyTest&>(base).playEnded();
        });
        return;
    }
    setUpPlayer(2.0f, channelCheckIndex_ < channelCheckArray_.size()
                          ? channelCheckArray_[channelCheckIndex_]
                          : ChannelCheckTypeDual);
    // setUpPlayer leaves the player's own volume at 1.0, so the step comes from here: stage 0
    // plays at 0.1 and stage 9 at 1.0.
    CustomUtil::setAudioVolume(volumeArray_[currentVolumeStage_]);
    player_->play();
    shouldStartCaptureBuffer_ = true;
}

void CheckOperatorFrequencyTest::audioPlayerDidFinishPlaying_successfully(
    audio::AudioPlayer& player, bool) {
    // A late callback from a player that has been replaced must not end the current play.
    if (&player != player_.get()) return;
    playEnded();
}

void CheckOperatorFrequencyTest::playEnded() {
    if (shouldStop_.load() || isCompleted() || checkIfCancelled()) return;
    shouldStartCaptureBuffer_ = false;
    if (!soundRawData_.contains("RECORDS")) soundRawData_["RECORDS"] = os::Value::array();

    // The main decibel: the most frequent whole level of the play (the louder one on a tie).
    std::map<int, int> counts;
    double sum = 0;
    for (float level : decibelsDuringThisPlay_) {
        const int whole = static_cast<int>(level);
        ++counts[whole];
        sum += whole;
    }
    int mainDecibel = 0, mainCount = 0;
    // The map runs from low to high, so >= lets the louder level win a tie. Levels 58.0, 60.2,
    // 60.9, 63.1 and 63.9 count as 58 once, 60 twice and 63 twice, giving 63; their mean of 60.8,
    // taken from the whole levels, is for the log.
    for (const auto& [level, count] : counts) {
        if (count >= mainCount) {
            mainDecibel = level;
            mainCount = count;
        }
    }
    const double mean = decibelsDuringThisPlay_.empty()
                            ? 0.0
                            : sum / static_cast<double>(decibelsDuringThisPlay_.size());
    strictConsole(os::format("Check Decibel: %d, %d, %.1f", mainDecibel, mainCount, mean));

    const int tone = targetFrequencies_[currentSound_];
    const float volume = volumeArray_[currentVolumeStage_];
    const ChannelCheckType channel = channelCheckIndex_ < channelCheckArray_.size()
                                         ? channelCheckArray_[channelCheckIndex_]
                                         : ChannelCheckTypeDual;
    const std::string channelName = TestUtil::stringFromChannelCheckType(channel);
    bool passed = true;
    std::string reason;
    std::optional<SoundProStandard::Entry> standard;
    // Leaves the first stage unjudged: 0.1 is below the limit and 0.2 is the first volume
    // compared. `passed` stays true there, as it does for a play without a standard.
    if (volume >= 0.15f) {
        const std::string key = currentSound_ < static_cast<int32_t>(audioStandardFreqKeys_.size())
                                    ? audioStandardFreqKeys_[currentSound_]
                                    : std::to_string(tone);
        standard = SoundProStandard::entry(
            audioStandard_, key, TestUtil::getLogTestName(microphoneType_),
            TestUtil::getLogTestName(soundSourceType_), channelName, volumeKey(volume));
        // A play the standard does not cover is not judged: a gap in the table says nothing of
        // the part.
        if (standard) {
            strictConsole(os::format("show this tmpDict :{MEAN = %.1f; SD = %.1f;}", standard->mean,
                                     standard->sd));
            if (!SoundProStandard::withinStandard(mainDecibel, *standard)) {
                passed = false;
                reason = os::format(
                    "Sound Pro Failed: Channel:%@ Freq:%d Vol:%@ Decibel:%d (%.1f ~ %.1f)",
                    channelName, tone, volumeKey(volume), mainDecibel,
                    standard->mean - standard->sd, standard->mean + standard->sd);
            }
        }
        if (!passed) CustomSetting::showInfoOnMonitorWithType_info(5, reason);
    }

    // The record keeps RESULT, which checkSoundRawData later counts per tone. The standard's
    // fields are present only when there was an entry to compare with.
    os::Value decibels = os::Value::array();
    for (float level : decibelsDuringThisPlay_) decibels.push_back(level);
    os::Value record = {{"CHANNEL", channel},          {"FREQUENCY", tone},    {"VOLUME", volume},
                        {"MAIN_DECIBEL", mainDecibel}, {"DECIBELS", decibels}, {"RESULT", passed}};
    if (standard) {
        record["STD_MEAN"] = standard->mean;
        record["STD_SD"] = standard->sd;
    }
    soundRawData_["RECORDS"].push_back(record);
    {
        // mutex_ covers examLogData_, which operationCompleteDone copies under the same lock
        // before it posts.
        std::lock_guard lock(mutex_);
        examLogData_.push_back({{"PLAYER", TestUtil::getLogTestName(soundSourceType_)},
                                {"RECODER", TestUtil::getLogTestName(microphoneType_)},
                                {"VOLUME", decibels},
                                {"VOLUME_LEVEL", volume},
                                {"CHANNEL", channelName},
                                {"FREQUENCY", tone},
                                {"RESULT", passed},
                                {"Failure_Reason", reason}});
    }
    // Published first, so that the sub-completion finds this play in the operator's info.
    publishRawData();
    reportSubCompletion(checkType());

    // Stages 0 to 8 lead to the next volume; stage 9 ends the sweep. The pass set after it is
    // provisional, as operationCompleteDone sets the score again from what was heard.
    if (currentVolumeStage_ < kVolumeStages - 1) {
        ++currentVolumeStage_;
        playMusic();
        return;
    }
    CustomSetting::showInfoOnMonitorWithFormat("Frequency Pro test done for %d Hz", tone);
    setScore(CheckScorePassed);
    setComment("");
    operationComplete();
}

// ---- reports --------------------------------------------------------------------------------

void CheckOperatorFrequencyTest::getOutputBuffer(std::vector<float> buffer) {
    PitchDetector::releaseOutputBuffer(buffer);
}

void CheckOperatorFrequencyTest::updatedFocusedPitch_decibel(float frequency, float decibel) {
    report(frequency, decibel, true);
}

void CheckOperatorFrequencyTest::updatedPitch_decibel(float frequency, float decibel) {
    report(frequency, decibel, false);
}

// Takes both kinds of report. During the ambient check it stores the level for the next tick of
// checkEnvironment and stops there; during a play it decides whether the report is a sign of the
// tone. A frequency of 0 leaves the hit count as it is, whereas a miss sets it back to 0.
void CheckOperatorFrequencyTest::report(float frequency, float decibel, bool focused) {
    frequencyReceived_ = true;
    lastSoundDB_ = decibel;
    lastFrequency_ = frequency;
    if (isCheckingEnvironment_) return;
    if (recorder_) recorder_->updateMeters();
    const double position = player_ ? player_->currentTime() : 0;
    const double duration = player_ ? player_->duration() : 0;
    strictConsole(os::format("freq. = %.3f, dB = %.3f, dur. = %.3f / %.3f", frequency, decibel,
                             position, duration));
    const int tone = targetFrequencies_.empty() ? 0 : targetFrequencies_[currentSound_];
    if (shouldStartCaptureBuffer_) {
        receivingFrequencies_[0] = static_cast<int32_t>(frequency);
        playingFrequencies_[0] = tone;
    }
    if (frequency == 0) return;
    // In Hz on either side, after the fraction is dropped: with 200 and a tone of 8000, 7800.0 to
    // 8200.9 are hits and 7799.9 is a miss.
    const float tolerance = strictRule("kCheckRuleMicSpeakerFrequencyTolerance", 200);
    // A report below the detector's level floor is no sign of the tone, whatever its bin.
    const bool hit = decibel > 0 &&
                     static_cast<float>(std::abs(static_cast<int>(frequency) - tone)) <= tolerance;
    if (!hit) {
        // A miss breaks the run: hit, hit, miss, hit, hit leaves the count at 2, short of the
        // default 3.
        currentFrequencyHitCount_ = 0;
        return;
    }
    // Hits alone are kept, so playEnded judges the tone's level and not that of other sounds.
    decibelsDuringThisPlay_.push_back(decibel);
    // One focused hit marks the current volume stage as heard; further ones add their levels.
    if (focused) {
        checkResult_[currentVolumeStage_] = true;
        return;
    }
    if (checkResult_[currentSound_]) return;
    ++currentFrequencyHitCount_;
    const auto hitTimes =
        static_cast<int32_t>(strictRule("kCheckRuleMicSpeakerContinuousHitTimes", 3));
    const bool reached = currentFrequencyHitCount_ >= hitTimes;
    CustomSetting::showInfoOnMonitorWithFormat(
        "Got frequency = %f (x%d)%@.", frequency, currentFrequencyHitCount_,
        reached ? os::format(", stage %d pass", currentSound_) : std::string());
    if (reached) checkResult_[currentSound_] = true;
}

// ---- endings --------------------------------------------------------------------------------

void CheckOperatorFrequencyTest::operationComplete() {
    // Called at the end of a tone as well as for a failure. operationCompleteDone may start
    // another tone or channel instead, and the base class's completion is reached through finish.
    operationCompleteDone();
}

void CheckOperatorFrequencyTest::operationCompleteDone() {
    if (isInitializationFailed() || isPermissionDenied() || shouldStop_.load() ||
        heardNothing_.load()) {
        finish(true);
        return;
    }
    int passCount = 0;
    for (int32_t i = 0; i < kVolumeStages; ++i) passCount += checkResult_[i] ? 1 : 0;
    strictConsole(os::format("passCount :%d", passCount));
    strictConsole(os::format("volumeArray :%lu", volumeArray_.size()));
    // Nine heard stages out of ten fail the tone. This score decides what channelCheckResult_
    // gets, the last volume or -1; checkSoundRawData then replaces it with one drawn from the
    // records.
    if (passCount == kVolumeStages) {
        setScore(CheckScorePassed);
        setExamLogReason("");
        setComment("");
    } else {
        setScore(CheckScoreFailed);
    }
    const int tone = targetFrequencies_[currentSound_];
    strictConsole(os::format(
        "Volume %.4f Done, Buffer series count: %d, last playing frequency %d Hz",
        volumeArray_[currentVolumeStage_], static_cast<int>(decibelsDuringThisPlay_.size()), tone));
    if (score() == CheckScorePassed) {
        channelCheckResult_.push_back(volumeArray_[currentVolumeStage_]);
    } else {
        channelCheckResult_.push_back(-1);
    }
    if (currentSound_ + 1 < static_cast<int32_t>(targetFrequencies_.size())) {
        checkSoundRawData(false);
        // The sweep's last play is plotted after this: the screen marks the tone with its score.
        publishRawData();
        // Four tones of ten volumes make 40 plays per channel. The index moves before playMusic
        // reads it, and the return keeps the operator running.
        ++currentSound_;
        resetCheckResult();
        playMusic();
        return;
    }
    const ChannelCheckType channel = channelCheckIndex_ < channelCheckArray_.size()
                                         ? channelCheckArray_[channelCheckIndex_]
                                         : ChannelCheckTypeDual;
    if (!isCancelled()) {
        os::Value data;
        {
            std::lock_guard lock(mutex_);
            data = examLogData_;
        }
        CustomSetting::sharedInstance().postExamLogToServerWithExamLog(
            {{"EXAM", TestUtil::getLogTestName(checkType())},
             {"RESULT", score() == CheckScorePassed ? 1 : 0},
             {"DATA", data},
             {"MODEL_NAME", CustomUtil::getMachRawName()}});
    }
    otherFinishedTest_.push_back(
        {{kTestID, isTestSoundSource_ ? microphoneType_ : soundSourceType_},
         {kTestScore, score()},
         {"kTestComment", comment()}});
    modifyOperatorInfo([&](os::Value& info) {
        info[CheckOperationFrequencyOtherFinishedTest] = otherFinishedTest_;
        info[kCheckOperationFrequencyRawData] = soundRawData_;
        info[CheckOperationFrequencyChannelVolume] = channelCheckResult_;
    });
    const char* side = channel == ChannelCheckTypeLeft    ? "left"
                       : channel == ChannelCheckTypeRight ? "right"
                                                          : "dual";
    CustomSetting::showInfoOnMonitorWithFormat("Channel %@ check %@.", side,
                                               score() == CheckScorePassed ? "passed" : "failed");
    // A single test goes through the remaining channels even after a failure; otherwise the first
    // failed channel ends the run.
    if ((isSingleTest() || score() != CheckScoreFailed) &&
        channelCheckIndex_ + 1 < channelCheckArray_.size()) {
        ++channelCheckIndex_;
        currentSound_ = 0;
        resetCheckResult();
        playMusic();
        return;
    }
    finish(false);
}

// Turns the run's records into one score per tone. The first failed play lowers its tone from
// passed to partly passed, and a second one to failed: a miss at 0.3 alone is partly passed,
// misses at 0.3 and 0.4 are failed. The whole result fails on a single failed play. An interrupted
// run ignores the records and gets zeros.
void CheckOperatorFrequencyTest::checkSoundRawData(bool interrupted) {
    if (interrupted) {
        soundRawData_["INTERRUPTED"] = true;
        soundRawData_["FREQUENCY_SCORES"] = {0, 0, 0, 0};
        soundRawData_["RESULT"] = 0;
        setScore(CheckScoreFailed);
        return;
    }
    soundRawData_["FREQUENCIES"] = targetFrequencies_;
    soundRawData_["VOLUMES"] = volumeArray_;
    std::vector<int> scores(targetFrequencies_.size(), CheckScorePassed);
    bool anyFailed = false;
    for (const auto& record : soundRawData_.value("RECORDS", os::Value::array())) {
        if (os::boolValue(record["RESULT"])) continue;
        anyFailed = true;
        const int tone = static_cast<int>(os::intValue(record["FREQUENCY"]));
        for (size_t i = 0; i < targetFrequencies_.size(); ++i) {
            if (targetFrequencies_[i] != tone) continue;
            scores[i] = scores[i] == CheckScorePassed ? CheckScorePartlyPassed : CheckScoreFailed;
        }
    }
    soundRawData_["FREQUENCY_SCORES"] = scores;
    soundRawData_["RESULT"] = !anyFailed;
    setScore(anyFailed ? CheckScoreFailed : CheckScorePassed);
}

// Ends the run for good. The engine goes first, then the raw data and the score are settled, and
// the base class completes after them so that it works with the final score.
void CheckOperatorFrequencyTest::finish(bool interrupted) {
    releaseEngine();
    if (os::isMainThread()) {
        checkSoundRawData(interrupted);
        publishRawData();
    } else {
        // The raw data belongs to main; a failure reached elsewhere gives zero scores there.
        onMain([interrupted](CheckOperator& base) {
            auto& op = static_cast<CheckOperatorFrequencyTest&>(base);
            op.checkSoundRawData(interrupted);
            op.publishRawData();
        });
        // Set here as well, because the block for main may run after the completion below.
        setScore(CheckScoreFailed);
    }
    CheckOperator::operationComplete();
    // The token belongs to main; after an end on another thread, destroy removes the observer.
    if (os::isMainThread()) stopObserving();
}

void CheckOperatorFrequencyTest::publishRawData() {
    modifyOperatorInfo(
        [&](os::Value& info) { info[kCheckOperationFrequencyRawData] = soundRawData_; });
}

void CheckOperatorFrequencyTest::stopInBackground() {
    // applicationDidEnterBackground has already set shouldStop_, so a play end that the stop
    // brings about is ignored and operationComplete takes the interrupted way.
    if (player_) player_->stop();
    operationComplete();
}

// The base class lets the player and the observer go first. Releasing the engine again has no
// effect after finish, and is needed when the operator goes away in mid-run.
void CheckOperatorFrequencyTest::destroy() {
    CheckOperatorAudio::destroy();
    if (recorder_) {
        recorder_->stop();
        recorder_->deleteRecording();
        recorder_.reset();
    }
    releaseEngine();
}
