// The sound operator's stage chain, its result records, the choice of sound source and microphone,
// the target frequencies and the summary.
#include <algorithm>

#include "catalogue/iDeviceUtil.h"
#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "core/TestSpec.h"
#include "core/TestUtil.h"
#include "framework/operators/CheckOperatorSound.h"
#include "os/Format.h"
#include "os/Random.h"

namespace {

// Decides which rules a part is judged by: setTest_result takes its fail text and its stopping
// rule from this split, and findMicrophone uses it to see whether the part under test can listen
// itself. A type left out of this list is treated as a sound source.
bool isMicrophoneType(CheckType type) {
    return type == CheckTypeMicTop || type == CheckTypeMicBottom || type == CheckTypeMicFront ||
           type == CheckTypeMicBack || type == CheckTypeMicRight;
}

// The fallback applies only when the rule is not an array. An empty array comes back empty, so
// callers have to cope with an empty list: resetCheckFrequency then chooses no target and
// frequencyStage fails.
std::vector<int> stagesIntList(const char* key, std::vector<int> fallback) {
    const os::Value value = TestSpec::rule(key);
    if (!value.is_array()) return fallback;
    std::vector<int> out;
    for (const auto& item : value) out.push_back(static_cast<int>(os::intValue(item)));
    return out;
}

}  // namespace

// ---- current devices ------------------------------------------------------------------------

CheckType CheckOperatorSound::currentSoundSourceType() const {
    // Before resetSoundSourceParameter has filled the list, index 0 is already out of range, hence
    // CheckTypeNone rather than a read past the end.
    if (currentSoundSource_ < 0 ||
        currentSoundSource_ >= static_cast<int32_t>(soundSourceTestIDs_.size()))
        return CheckTypeNone;
    return soundSourceTestIDs_[currentSoundSource_];
}

CheckType CheckOperatorSound::currentMicrophoneType() const {
    // With an empty microphone list the index stays at 0, which is out of range here and gives
    // CheckTypeNone.
    if (currentMic_ < 0 || currentMic_ >= static_cast<int32_t>(microphoneTestIDs_.size()))
        return CheckTypeNone;
    return microphoneTestIDs_[currentMic_];
}

ChannelCheckType CheckOperatorSound::currentChannelType() const {
    if (currentChannel_ < 0 || currentChannel_ >= static_cast<int32_t>(channelCheckArray_.size()))
        return ChannelCheckTypeDual;
    return channelCheckArray_[currentChannel_];
}

int CheckOperatorSound::currentTargetFrequency() const {
    // Answers 0 when no target was chosen; toneEnded then notes the tone with frequency 0.
    if (currentFrequencyStage_ < 0 ||
        currentFrequencyStage_ >= static_cast<int32_t>(targetFrequencies_.size()))
        return 0;
    return targetFrequencies_[currentFrequencyStage_];
}

// ---- resets ---------------------------------------------------------------------------------

void CheckOperatorSound::resetSoundSourceParameter() {
    // The order is the order of testing: the speaker first, then the receiver. setTest_result
    // counts on it when it leaves a doubtful microphone to the next output.
    soundSourceTestIDs_ = {CheckTypeSpeaker, CheckTypeReceiver};
    currentSoundSource_ = 0;
    checkResultSS_.fill(false);
}

void CheckOperatorSound::resetChannelParameter() {
    // The channels belong to the current sound source, so currentSoundSource_ must be settled
    // before this runs.
    channelCheckArray_ = CustomSetting::getAudioSoundSourceChannels(currentSoundSourceType());
    currentChannel_ = 0;
    checkResultChannel_.fill(false);
}

void CheckOperatorSound::resetMicrophoneParameter() {
    frequencyReceived_ = false;
    currentMic_ = 0;
    microphoneTestIDs_.clear();
    // The list depends on both the source and the channel, so both must be current. Its order
    // matters too: setMicrophone hands currentMic_ to CustomSetting as an index for the same
    // source and channel, so the two lists have to stay in step.
    for (int64_t index : CustomSetting::getAudioMicrophoneWithSoundSourceTestID_channelCheckType(
             currentSoundSourceType(), currentChannelType())) {
        microphoneTestIDs_.push_back(CustomSetting::getMicrophoneTestIDFromOrientationString(
            CustomSetting::getAudioOrientationWithMicrophoneIndex(index)));
    }
    checkResultMic_.fill(false);
}

void CheckOperatorSound::resetFrequencyCheckResult() {
    currentFrequencyStage_ = 0;
    checkResultFrq_.fill(false);
}

void CheckOperatorSound::resetExamLogVolumeData() {
    examLogDataVolumeCaptured_.clear();
}

void CheckOperatorSound::resetRetryCount() {
    retryCounts_ = 0;
}

void CheckOperatorSound::resetVolumeCheckResult() {
    maxDecibel_ = 0;
    currentVolumeStage_ = 0;
    lastSoundDecibels_.clear();
    currentSoundDecibels_.clear();
    checkResultVol_.fill(false);
    // The volumes depend on the source: the receiver plays at 0.3 and then 1.0, other sources at
    // 0.1 and then 0.6. On a change of source this must therefore run after soundSourceStage has
    // moved the index.
    if (currentSoundSourceType() == CheckTypeReceiver) {
        volumeArray_ = {0.3f, 1.0f};
    } else {
        volumeArray_ = {0.1f, 0.6f};
    }
}

// ---- set-up ---------------------------------------------------------------------------------

bool CheckOperatorSound::setUpAudio() {
    // Sets up from the outermost loop inwards, since each reset reads what the one before it
    // chose: channels need the source, microphones need both, volumes need the source. When it
    // answers false the summary has already run and the operator is complete, so no tone may
    // follow.
    resetSoundSourceParameter();
    if (!setSoundSource()) {
        // No source could be set, so no microphone can be judged and each one listed is failed.
        // setSoundSource has left the index on the last source, whose microphones are the ones
        // listed here.
        resetMicrophoneParameter();
        for (CheckType mic : microphoneTestIDs_)
            record(mic, CheckScoreFailed,
                   CustomUtil::langStr("LOCALIZE_MIC_FAILED_SPEAKER_INITAILIZATION"));
        checkTestResult();
        return false;
    }
    resetChannelParameter();
    resetMicrophoneParameter();
    if (!setMicrophone()) {
        // With nothing to listen through, neither source can be judged, so both are failed,
        // including the one that was just set.
        for (CheckType source : soundSourceTestIDs_)
            record(source, CheckScoreFailed,
                   CustomUtil::langStr("LOCALIZE_SPEAKER_FAILED_MIC_INITAILIZATION"));
        checkTestResult();
        return false;
    }
    resetFrequencyCheckResult();
    resetRetryCount();
    resetVolumeCheckResult();
    resetCheckFrequency();
    return true;
}

void CheckOperatorSound::resetCheckFrequency() {
    if (!targetFrequencies_.empty()) return;  // chosen once per operator
    // Worked through with the fallback lists: the separators 3000, 5000 and 7000 give the bands
    // 1000-2500, 3000-4500, 5000-6500 and 7000-9000, and one frequency is drawn from each, so four
    // targets result. A frequency equal to a separator falls into the band above it. The walk
    // stops at the first entry that reaches the separator, so both lists are taken to be in
    // ascending order.
    std::vector<int> list = stagesIntList(
        "kCheckRuleSoundFrequencyList", {1000, 1500, 2000, 2500, 3000, 3500, 4000, 4500, 5000, 5500,
                                         6000, 6500, 7000, 7500, 8000, 8500, 9000});
    const std::vector<int> separators =
        stagesIntList("kCheckRuleSoundFrequencySeparator", {3000, 5000, 7000});
    // One band below each separator and one above the last; a band the list does not reach (a
    // server's lists that do not fit) is left out rather than drawn from.
    size_t first = 0;
    // Runs one turn more than there are separators; the last turn has no upper limit and takes the
    // rest of the list.
    for (size_t band = 0; band <= separators.size(); ++band) {
        size_t end = first;
        while (end < list.size() && (band == separators.size() || list[end] < separators[band]))
            ++end;
        if (end > first) {
            const size_t pick = first + os::Random::shared().uniformInt(end - first);
            targetFrequencies_.push_back(list[pick]);
        }
        first = end;
    }
}

bool CheckOperatorSound::setSoundSource() {
    const std::string mach = CustomUtil::getMachRawName();
    // Starts at the current index, not at 0, and leaves the index on the source it managed to set.
    // Sources passed over on the way are recorded as failed, so they still show up in the summary.
    for (; currentSoundSource_ < static_cast<int32_t>(soundSourceTestIDs_.size());
         ++currentSoundSource_) {
        const CheckType source = soundSourceTestIDs_[currentSoundSource_];
        const DeviceHardware kind = source == CheckTypeReceiver ? DeviceHardwareKind::Receiver
                                                                : DeviceHardwareKind::Speaker;
        if (CustomSetting::setAudioSoundSourceWithOption(
                CustomSetting::getAudioOptionWithSoundSourceTestID(source)) &&
            iDeviceUtil::isHardware_supported(kind, mach)) {
            // The microphone list here is still the one of the previous source. If all of it
            // failed, the records are dropped so that the new source judges them afresh; otherwise
            // microphoneStage would find the whole list failed as soon as the first microphone
            // failed with the new source.
            resetMicrophoneTestResultIfAllFailed();
            return true;
        }
        record(source, CheckScoreFailed,
               CustomUtil::langStr("LOCALIZE_SPEAKER_FAILED_INITAILIZATION"));
    }
    // Brings the index back onto a real entry, so that currentSoundSourceType() still names a
    // source for setUpAudio's microphone list.
    currentSoundSource_ = static_cast<int32_t>(soundSourceTestIDs_.size()) - 1;
    return false;
}

bool CheckOperatorSound::setMicrophone() {
    const auto count = static_cast<int32_t>(microphoneTestIDs_.size());
    if (currentMic_ >= count) return false;
    // A hissing microphone is passed over as one that cannot be set is.
    const std::vector<CheckType> hissing(hissing_.begin(), hissing_.end());
    // The answer is used as an index into microphoneTestIDs_, negative when no microphone could be
    // set. The entries between currentMic_ and it were passed over and are failed below: starting
    // at 0 with 2 found, microphones 0 and 1 are recorded as failed and currentMic_ becomes 2.
    const int64_t found =
        CustomSetting::setAudioMicrophoneWithSoundSourceTestID_channelCheckType_index_failedTestID(
            currentSoundSourceType(), currentChannelType(), currentMic_, hissing);
    const int32_t end = found >= 0 ? static_cast<int32_t>(found) : count;
    for (int32_t i = currentMic_; i < end; ++i) {
        const CheckType mic = microphoneTestIDs_[i];
        record(mic, CheckScoreFailed,
               CustomUtil::langStr(hissing_.contains(mic) ? "LOCALIZE_SOUND_FAILED"
                                                          : "LOCALIZE_MIC_FAILED_INITAILIZATION"));
        if (i < static_cast<int32_t>(checkResultMic_.size())) checkResultMic_[i] = false;
    }
    if (found >= 0) {
        currentMic_ = static_cast<int32_t>(found);
        return true;
    }
    // Keeps the index on the last entry instead of past the end; the list cannot be empty here
    // because of the check at the top.
    currentMic_ = count - 1;
    return false;
}

bool CheckOperatorSound::allMicrophoneConditionConfirmed() const {
    // True once each microphone of the list has a record and at least one passed. A pass and a
    // fail answer true, a pass and an unjudged one false, two fails false. From then on a working
    // microphone is known and the rest of the work is judging outputs.
    if (microphoneTestIDs_.empty()) return false;
    bool anyPassed = false;
    for (CheckType mic : microphoneTestIDs_) {
        auto it = soundTestResult_.find(mic);
        if (it == soundTestResult_.end()) return false;
        anyPassed = anyPassed || it->second.score == CheckScorePassed;
    }
    return anyPassed;
}

bool CheckOperatorSound::findMicrophone() {
    // Works in two modes. While a microphone is still unjudged or none has passed, the next one
    // from currentMic_ on is selected. After that, one microphone known to work is enough to
    // listen to an output.
    if (!allMicrophoneConditionConfirmed()) {
        // A failed search also records the microphones it passed over, which can complete the set
        // of verdicts. That is why the condition is asked a second time.
        if (setMicrophone()) return true;
        // Nothing left to select: stop here rather than try the same microphone for ever.
        if (!allMicrophoneConditionConfirmed()) return false;
    }
    // An index above 0 means microphoneStage is partway through the list, and with all verdicts in
    // there is no need to hear the same output again. Only a freshly reset list, at index 0, goes
    // on to pick a listener.
    if (currentMic_ > 0) return false;
    // A microphone under test that heard the output before too quietly listens to this one
    // itself: the output may have been the weak part.
    const CheckType underTest = basicCheckType();
    const auto own = soundTestResult_.find(underTest);
    const auto at = std::find(microphoneTestIDs_.begin(), microphoneTestIDs_.end(), underTest);
    if (isMicrophoneType(underTest) && !hissing_.contains(underTest) &&
        own != soundTestResult_.end() && own->second.score == CheckScoreFailed &&
        at != microphoneTestIDs_.end() &&
        CustomSetting::setAudioMicrophoneWithOrientationString(
            CustomSetting::getAudioOrientationWithMircophoneTestID(underTest))) {
        // Jumping ahead is harmless to the verdict: the entries before this index are still false
        // from the reset, so with index 2 microphoneStage sees false, false and this microphone's
        // result, and only the last one decides.
        currentMic_ = static_cast<int32_t>(at - microphoneTestIDs_.begin());
        return true;
    }
    // Otherwise the first microphone in list order that has passed and can still be set does the
    // listening.
    for (size_t i = 0; i < microphoneTestIDs_.size(); ++i) {
        auto it = soundTestResult_.find(microphoneTestIDs_[i]);
        if (it == soundTestResult_.end() || it->second.score != CheckScorePassed) continue;
        if (CustomSetting::setAudioMicrophoneWithOrientationString(
                CustomSetting::getAudioOrientationWithMircophoneTestID(microphoneTestIDs_[i]))) {
            currentMic_ = static_cast<int32_t>(i);
            return true;
        }
    }
    CustomSetting::showInfoOnMonitorWithType_format(
        5,
        "%s: All microphones are checked and at least one of them is passed. But no workable "
        "microphone was found.",
        "CheckOperatorSound::findMicrophone");
    return false;
}

void CheckOperatorSound::resetMicrophoneTestResultIfAllFailed() {
    // It is all or nothing: one passed or unjudged microphone keeps every record. When all failed
    // together the output may have been at fault, so they are erased and get another hearing on
    // the next channel or source.
    if (microphoneTestIDs_.empty()) return;
    for (CheckType mic : microphoneTestIDs_) {
        auto it = soundTestResult_.find(mic);
        if (it == soundTestResult_.end() || it->second.score != CheckScoreFailed) return;
    }
    for (CheckType mic : microphoneTestIDs_) soundTestResult_.erase(mic);
}

// ---- results --------------------------------------------------------------------------------

void CheckOperatorSound::record(CheckType type, CheckScore score, const std::string& comment) {
    // Replaces whatever was recorded before, a pass included. The rule that a later failure does
    // not undo a pass is kept in setTest_result, not here.
    soundTestResult_[type] = Record{score, comment, TestUtil::getTestName(type)};
}

bool CheckOperatorSound::setTest_result(CheckType type, bool passed) {
    // Answers whether the chain should go on. False means the result of the type under test is
    // settled: the calling stage returns false at once, the outer stages are skipped and toneEnded
    // turns to the summary.
    if (passed) {
        record(type, CheckScorePassed, "");
    } else {
        auto it = soundTestResult_.find(type);
        // A part that passed once has shown that it works, so a later failure, perhaps caused by a
        // weak partner, leaves the record alone and the chain continues.
        if (it != soundTestResult_.end() && it->second.score == CheckScorePassed) return true;
        std::string reason;
        if (isMicrophoneType(type)) {
            // Tells a microphone that received the frequency but still failed from one that did
            // not receive it at all.
            reason =
                frequencyReceived_ ? "LOCALIZE_SOUND_FAILED" : "LOCALIZE_SOUND_FAILED_NO_FREQUENCY";
        } else {
            reason = failReasonByCurrentChannelType();
        }
        record(type, CheckScoreFailed, CustomUtil::langStr(reason));
    }
    const CheckType underTest = basicCheckType();
    // In a single test a sound source is settled by its own verdict, pass or fail. A microphone is
    // settled here only by a pass, which also passes the source it was listening to; a failed one
    // goes on to the comparison below.
    if (isSingleTest() && type == underTest) {
        if (!isMicrophoneType(type)) return false;
        if (passed) {
            setTest_channelResult(type, true);
            record(currentSoundSourceType(), CheckScorePassed, "");
            return false;
        }
    }
    if (isMicrophoneType(type) && isMicrophoneType(underTest)) {
        auto own = soundTestResult_.find(underTest);
        const bool anyMicrophonePassed =
            std::any_of(microphoneTestIDs_.begin(), microphoneTestIDs_.end(), [&](CheckType mic) {
                auto it = soundTestResult_.find(mic);
                return it != soundTestResult_.end() && it->second.score == CheckScorePassed;
            });
        // A microphone that heard this output too quietly while another heard it may only be
        // further from a weak output: the next output, when there is one, decides.
        const bool moreSources =
            currentSoundSource_ + 1 < static_cast<int32_t>(soundSourceTestIDs_.size());
        // Example: the microphone under test fails on the speaker while another one passes. The
        // receiver is still to come, so the chain goes on; if it then fails on the receiver too,
        // no source is left and the failure stands. A pass of its own settles the matter at once.
        if (own != soundTestResult_.end() && anyMicrophonePassed &&
            (own->second.score != CheckScoreFailed || !moreSources)) {
            setTest_channelResult(underTest, own->second.score != CheckScoreFailed);
            return false;
        }
    }
    return true;
}

void CheckOperatorSound::setTest_channelResult(CheckType type, bool passed) {
    // Does nothing outside a single test or for a part other than the one under test, so the
    // stages can call it without checking first.
    if (!isSingleTest() || type != basicCheckType()) return;
    checkTypeChannelResult_.push_back(passed);
    // The whole list is written again on each call, so a pass followed by a failure is stored as
    // [true] and then as [true, false]. It is stored before the sub-completion is reported.
    os::Value list = os::Value::array();
    for (bool result : checkTypeChannelResult_) list.push_back(result);
    modifyOperatorInfo([&](os::Value& info) { info[CheckOperationSoundTestChannelResult] = list; });
    reportSubCompletion(type);
}

std::string CheckOperatorSound::failReasonByCurrentChannelType() const {
    // Reached for a source after its last channel has been judged, so a false entry is a real
    // failure and not a channel still to come.
    if (channelCheckArray_.size() > 1) {
        size_t failed = 0;
        for (size_t i = 0; i < channelCheckArray_.size() && i < checkResultChannel_.size(); ++i)
            if (!checkResultChannel_[i]) ++failed;
        if (failed > 1) return "LOCALIZE_SOUND_FAILED_CHANNEL_MULTIPLE";
    }
    switch (currentChannelType()) {
        case ChannelCheckTypeLeft:
            return "LOCALIZE_SOUND_FAILED_CHANNEL_LEFT";
        case ChannelCheckTypeRight:
            return "LOCALIZE_SOUND_FAILED_CHANNEL_RIGHT";
        default:
            return "LOCALIZE_SOUND_FAILED";
    }
}

// ---- the stage chain ------------------------------------------------------------------------

void CheckOperatorSound::stageMessage(const std::string& text) {
    CustomSetting::showInfoOnMonitorWithFormat("(%ld) %@", step_++, text);
}

void CheckOperatorSound::toneEnded() {
    // Once the operator has stopped, completed or been cancelled, the end of a tone must neither
    // start another tone nor run the summary again.
    if (shouldStop_.load() || isCompleted() || checkIfCancelled()) return;
    // Taken before the chain runs because the stages move the indexes as they look for the next
    // device. microphoneStage, for instance, may advance currentMic_ and find nothing, and the
    // outer stages must still name the devices that were really used.
    toneNote_ = ToneNote{currentSoundSourceType(), currentMicrophoneType(), currentChannelType(),
                         currentTargetFrequency()};
    const ToneNote& note = toneNote_;
    const float volume = currentVolumeStage_ < static_cast<int32_t>(volumeArray_.size())
                             ? volumeArray_[currentVolumeStage_]
                             : 0.0f;
    CustomSetting::showInfoOnMonitorWithType_format(
        4, "Done - SS:%@, Channel:%@, Mic:%@, Frq:%d, Vol:%.1f",
        TestUtil::getTestName(note.soundSource), TestUtil::stringFromChannelCheckType(note.channel),
        TestUtil::getTestName(note.microphone), note.frequency, volume);
    // Only the second, louder volume counts for the summary's statistics. It has to be saved now,
    // since resetVolumeCheckResult sets maxDecibel_ back to 0.
    if (currentVolumeStage_ == 1) maxDecibels_.push_back(maxDecibel_);
    step_ = 0;
    // An entry nobody set stays false from the reset, so a tone for which nothing was noted counts
    // as failed.
    const bool verdict = currentVolumeStage_ < static_cast<int32_t>(checkResultVol_.size()) &&
                         checkResultVol_[currentVolumeStage_];
    // True means some stage has set up another tone, which only needs playing; false means there
    // is nothing left to try or the result is settled.
    const bool more = volumeStage(verdict);
    if (more) {
        playMusic();
    } else if (!isCompleted() && !isCancelled()) {
        checkTestResult();
    }
}

bool CheckOperatorSound::volumeStage(bool verdict) {
    checkResultVol_[currentVolumeStage_] = verdict;
    bool failed = false;
    // Every volume so far has to pass. If the receiver fails at 0.3, the tone at 1.0 is not played
    // and the failure goes straight to retryStage.
    for (int32_t i = 0; i <= currentVolumeStage_; ++i) failed = failed || !checkResultVol_[i];
    bool handOn;
    if (failed) {
        stageMessage("Volume stage: Stage failed.");
        handOn = false;
    } else if (currentVolumeStage_ + 1 < static_cast<int32_t>(volumeArray_.size())) {
        ++currentVolumeStage_;
        stageMessage(os::format("Volume stage: Checking next volume (%.2f).",
                                volumeArray_[currentVolumeStage_]));
        return true;
    } else {
        stageMessage("Volume stage: Stage passed.");
        handOn = true;
    }
    // The pattern all the stages share: the verdict goes outwards, and only if an outer stage set
    // up more does this one start over. Resetting after the call matters, because by then the
    // outer stage has moved on and the volumes are chosen for the new source.
    const bool outer = retryStage(handOn);
    if (outer) resetVolumeCheckResult();
    return outer;
}

bool CheckOperatorSound::retryStage(bool verdict) {
    // Allows one retry for each frequency. Answering true makes volumeStage start again from the
    // first volume, while the frequency and the devices stay the same. The log entry waits until
    // the frequency is handed on.
    if (!verdict && retryCounts_ < 1) {
        ++retryCounts_;
        stageMessage(os::format("Retry stage: Retrying (%d).", retryCounts_));
        return true;
    }
    stageMessage(verdict ? "Retry stage: Stage passed." : "Retry stage: Can't retry.");
    const bool outer = examLogStage(verdict);
    if (outer) resetRetryCount();
    return outer;
}

bool CheckOperatorSound::examLogStage(bool verdict) {
    // This stage only takes notes and passes the verdict on unchanged. Without captured volumes no
    // entry is written.
    if (!examLogDataVolumeCaptured_.empty()) {
        os::Value volumes = os::Value::array();
        for (int level : examLogDataVolumeCaptured_) volumes.push_back(level);
        os::Value entry = {{"PLAYER", TestUtil::getLogTestName(toneNote_.soundSource)},
                           {"RECODER", TestUtil::getLogTestName(toneNote_.microphone)},
                           {"CHANNEL", TestUtil::stringFromChannelCheckType(toneNote_.channel)},
                           {"VOLUME", volumes},
                           {"FREQUENCY", toneNote_.frequency}};
        // The entry is built beforehand and the lock ends with this block, so it is not held while
        // the outer stages run.
        std::lock_guard lock(mutex_);
        examLogData_.push_back(std::move(entry));
    }
    stageMessage("Exam log recording stage: done.");
    const bool outer = frequencyStage(verdict);
    if (outer) resetExamLogVolumeData();
    return outer;
}

bool CheckOperatorSound::frequencyStage(bool verdict) {
    checkResultFrq_[currentFrequencyStage_] = verdict;
    // Stops as soon as the outcome is certain. With four targets and one failure allowed, a second
    // failure fails the stage at once and a third pass passes it at once; after two passes and one
    // failure the fourth tone has to decide.
    int32_t passes = 0, failures = 0;
    for (int32_t i = 0; i <= currentFrequencyStage_; ++i)
        (checkResultFrq_[i] ? passes : failures)++;
    const auto count = static_cast<int32_t>(targetFrequencies_.size());
    bool handOn;
    // Without any target frequency (a server's empty list) nothing was heard.
    if (count == 0 || failures > allowableFailureTimesOfFrequency_) {
        stageMessage("Frequency stage: Stage failed.");
        handOn = false;
    } else if (passes >= count - allowableFailureTimesOfFrequency_ ||
               currentFrequencyStage_ + 1 >= count) {
        stageMessage("Frequency stage: Stage passed.");
        handOn = true;
    } else {
        ++currentFrequencyStage_;
        stageMessage(
            os::format("Frequency stage: Checking next frequency (%d).", currentTargetFrequency()));
        return true;
    }
    const bool outer = microphoneStage(handOn);
    if (outer) resetFrequencyCheckResult();
    return outer;
}

bool CheckOperatorSound::microphoneStage(bool verdict) {
    const CheckType mic = toneNote_.microphone;
    if (currentMic_ >= 0 && currentMic_ < static_cast<int32_t>(checkResultMic_.size()))
        checkResultMic_[currentMic_] = verdict;
    // When this settles the type under test, the channel and source stages are skipped and the
    // chain ends here.
    if (!setTest_result(mic, verdict)) return false;

    // Every microphone of the list has been judged failed (its record says so).
    const bool allFailed =
        !microphoneTestIDs_.empty() &&
        std::all_of(microphoneTestIDs_.begin(), microphoneTestIDs_.end(), [&](CheckType m) {
            auto it = soundTestResult_.find(m);
            return it != soundTestResult_.end() && it->second.score == CheckScoreFailed;
        });
    // Every microphone heard with this source so far failed with it.
    bool triedFailed = true;
    // This differs from allFailed, which looks at the records. A microphone that passed with the
    // speaker keeps its pass when it fails with the receiver, so allFailed stays false; only
    // checkResultMic_ shows that nothing heard the receiver, and that fails it.
    for (int32_t i = 0; i <= currentMic_ && i < static_cast<int32_t>(checkResultMic_.size()); ++i)
        triedFailed = triedFailed && !checkResultMic_[i];

    bool handOn;
    if (allFailed) {
        stageMessage("Microphone stage: Stage failed.");
        handOn = false;
    } else if (currentMic_ + 1 < static_cast<int32_t>(microphoneTestIDs_.size())) {
        // The index moves first because setMicrophone starts its search at currentMic_.
        ++currentMic_;
        if (findMicrophone()) {
            stageMessage(os::format("Microphone stage: Checking next microphone (%d, %@).",
                                    currentMic_, TestUtil::getTestName(currentMicrophoneType())));
            return true;
        }
        // One microphone that heard the channel is enough to pass it; the others may be the weak
        // part.
        handOn = !triedFailed;
        stageMessage(os::format("Microphone stage: Couldn't find next accessible microphone. %@",
                                handOn ? "Stage passed." : "Stage failed."));
    } else {
        // The last microphone: a source that failed with every microphone it was heard through
        // has not passed.
        handOn = !triedFailed;
        stageMessage(handOn ? "Microphone stage: Stage passed."
                            : "Microphone stage: Stage failed.");
    }
    const bool outer = channelStage(handOn);
    if (outer) {
        // channelStage has already moved to the new channel or source, so the list is built for
        // that one. A listener must then be chosen before the next tone.
        resetMicrophoneParameter();
        findMicrophone();
    }
    return outer;
}

bool CheckOperatorSound::channelStage(bool verdict) {
    if (currentChannel_ >= 0 && currentChannel_ < static_cast<int32_t>(checkResultChannel_.size()))
        checkResultChannel_[currentChannel_] = verdict;
    const CheckType source = toneNote_.soundSource;
    setTest_channelResult(source, verdict);
    // A failed channel does not end the stage: the remaining channels are still tested, so the
    // fail text can tell whether several of them failed.
    if (currentChannel_ + 1 < static_cast<int32_t>(channelCheckArray_.size())) {
        ++currentChannel_;
        // Has to happen while the old channel's list is still in place, since microphoneStage
        // builds the new one only after this returns.
        resetMicrophoneTestResultIfAllFailed();
        stageMessage(os::format("Channel stage: Checking next channel (%d, %@).", currentChannel_,
                                TestUtil::stringFromChannelCheckType(currentChannelType())));
        return true;
    }
    bool anyFailed = false;
    // The source passes only if every channel did: a pass on the left and a failure on the right
    // hand on a failure.
    for (size_t i = 0; i < channelCheckArray_.size() && i < checkResultChannel_.size(); ++i)
        anyFailed = anyFailed || !checkResultChannel_[i];
    if (!anyFailed) stageMessage("Channel stage: Stage passed.");
    const bool outer = soundSourceStage(!anyFailed);
    // soundSourceStage has moved to the next source by now, so these are the new source's
    // channels.
    if (outer) resetChannelParameter();
    return outer;
}

bool CheckOperatorSound::soundSourceStage(bool verdict) {
    if (currentSoundSource_ >= 0 &&
        currentSoundSource_ < static_cast<int32_t>(checkResultSS_.size()))
        checkResultSS_[currentSoundSource_] = verdict;
    const CheckType source = toneNote_.soundSource;
    // In a single test of the speaker the chain ends here, without playing the receiver. In one of
    // the receiver, the speaker's verdict lets it go on.
    if (!setTest_result(source, verdict)) return false;
    bool anyFailed = false;
    // Serves the messages only; the verdict itself has been recorded above.
    for (int32_t i = 0; i <= currentSoundSource_ && i < static_cast<int32_t>(checkResultSS_.size());
         ++i)
        anyFailed = anyFailed || !checkResultSS_[i];
    if (currentSoundSource_ + 1 < static_cast<int32_t>(soundSourceTestIDs_.size())) {
        ++currentSoundSource_;
        if (setSoundSource()) {
            stageMessage(os::format("Sound source stage: Checking next sound source (%d, %@).",
                                    currentSoundSource_,
                                    TestUtil::getTestName(currentSoundSourceType())));
            return true;
        }
        stageMessage(
            os::format("Sound source stage: Couldn't find next accessible sound source. %@",
                       anyFailed ? "Stage failed." : "Stage passed."));
    } else if (!anyFailed) {
        stageMessage("Sound source stage: Stage passed.");
    }
    return false;  // nothing lies outward: the chain ends
}

// ---- finish ---------------------------------------------------------------------------------

void CheckOperatorSound::checkTestResult() {
    std::string lines;
    for (const auto& [type, rec] : soundTestResult_) {
        // In the log, a missing part is marked as not supported in place of its comment. The
        // records themselves are not changed by this.
        const bool supported =
            std::find(supportedMicrophoneTestIDs_.begin(), supportedMicrophoneTestIDs_.end(),
                      type) != supportedMicrophoneTestIDs_.end() ||
            std::find(supportedSoundSourceTestIDs_.begin(), supportedSoundSourceTestIDs_.end(),
                      type) != supportedSoundSourceTestIDs_.end();
        std::string note;
        if (!supported) {
            note = " (Not supported)";
        } else if (!rec.comment.empty()) {
            note = os::format(" (%@)", rec.comment);
        }
        lines += os::format("[%@]:%@%@\n", rec.name,
                            rec.score == CheckScorePassed ? "Passed" : "Failed", note);
    }
    CustomSetting::showInfoOnMonitorWithFormat("Sound test done. Test result:\n%@", lines);
    checkTestResultForSingleExam();
}

void CheckOperatorSound::checkTestResultForOnetapExam() {
    checkTestResultForSingleExam();
}

void CheckOperatorSound::checkTestResultForSingleExam() {
    // The score comes from the record of the type under test alone. If it was never judged it
    // counts as failed, with an empty comment.
    auto own = soundTestResult_.find(basicCheckType());
    if (own != soundTestResult_.end()) {
        setScore(own->second.score);
        setComment(own->second.comment);
    } else {
        setScore(CheckScoreFailed);
        setComment("");
    }
    os::Value results = os::Value::array();
    for (const auto& [type, rec] : soundTestResult_)
        results.push_back({{kTestID, type},
                           {kTestScore, rec.score},
                           {"kTestComment", rec.comment},
                           {kToneHeard, toneHeardBy_.contains(type)},
                           {kMicHissing, hissing_.contains(type)},
                           {kMicHissingAboveOthers, hissingAboveOthers_.contains(type)}});
    // Kept as a list of its own because the results above hold only parts that have a record, and
    // a hissing microphone need not have one.
    os::Value hissing = os::Value::array();
    for (CheckType mic : hissing_) hissing.push_back(mic);
    modifyOperatorInfo([&](os::Value& info) {
        info[CheckOperationSoundTestResult] = results;
        info[CheckOperationSoundHissingMicrophones] = hissing;
    });
    // By now the score, the comment and the results are stored, and the engine is let go, so
    // completion is announced last.
    releaseRecordAndFFT();
    operationComplete();

    std::string raw;
    for (float level : maxDecibels_) raw += os::format("%.1f, ", level);
    std::string fails;
    // The counts are cumulative: a loudest level of 62 dB counts as a fail at 80, 75, 70 and 65 dB
    // but not at 60 or 55. These figures are only logged and do not affect the score.
    for (int level : {80, 75, 70, 65, 60, 55}) {
        const auto below =
            std::count_if(maxDecibels_.begin(), maxDecibels_.end(),
                          [level](float x) { return x < static_cast<float>(level); });
        fails += os::format("%d dB: %d fails.\n", level, static_cast<int>(below));
    }
    CustomSetting::showInfoOnMonitorWithType_format(6, "Raw decibels:\n%@\nMax decibels:\n%@", raw,
                                                    fails);
}
