/*
 * Runs the strict sound test of one output or microphone and explains a failure. Unless the
 * screen's test is itself the basic type, a basic check runs first, and basicCompletion uses its
 * records to choose the parts to sweep through. strictCompletion files each sweep in measures_ and
 * asks judge, which gives a verdict or names another pair for startMeasure, so that a weak part
 * can be told from a weak partner. stage_ drives the screen: -1 before the start, 0 while the
 * first sweep runs, then one step for each finished row.
 */
#include "hwtests/audio/FrequencyProTestViewController.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "catalogue/iDeviceUtil.h"
#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "core/TestUtil.h"
#include "framework/CheckOperator.h"
#include "os/Format.h"
#include "os/Queue.h"
#include "os/Sandbox.h"
#include "os/SystemLog.h"
#include "os/Value.h"
#include "shell/MCChart2DData.h"
#include "shell/MCChart2DView.h"
#include "ui/AlertController.h"
#include "ui/Screen.h"
#include "ui/View.h"

namespace {

// The basic check type of each frequency test type.
constexpr std::array<CheckType, 8> kBasicCheckTypes = {4, 31, 3, 25, 32, 98, 36, 37};

// The name of the part behind a frequency test type, as the lists show it.
std::string partName(const os::Value& frequencyTestType) {
    // The type is an index into the table above, so valid values run from 0 to 7. A missing field
    // arrives here as -1 and is named "?".
    const int64_t type = os::intValue(frequencyTestType);
    if (type < 0 || type >= static_cast<int64_t>(kBasicCheckTypes.size())) return "?";
    return TestUtil::getTestName(kBasicCheckTypes[static_cast<size_t>(type)]);
}

}  // namespace

std::string FrequencyProTestViewController::failedPlaysReason(const os::Value& rawData) {
    const os::Value records =
        rawData.is_object() ? rawData.value("RECORDS", os::Value()) : os::Value();
    if (!records.is_array()) return "";
    const os::Value* first = nullptr;
    int failed = 0;
    for (const os::Value& record : records) {
        // A record without RESULT counts as passed, so a play is reported only if it says itself
        // that it failed.
        if (!record.is_object() || record.value("RESULT", true)) continue;
        ++failed;
        if (!first) first = &record;
    }
    // A play without a standard to hold it to has no band to name.
    if (!first || !first->contains("STD_MEAN") || !first->contains("STD_SD")) return "";
    const double mean = os::doubleValue((*first)["STD_MEAN"]);
    const double sd = os::doubleValue((*first)["STD_SD"]);
    const auto measured =
        static_cast<int>(os::intValue(first->value("MAIN_DECIBEL", os::Value(0))));
    // Measured from the edge that was crossed: below the band from mean - sd, otherwise from mean
    // + sd. A play of 78 against 65 to 75 is 3.0 off as well.
    const double off = measured < mean - sd ? mean - sd - measured : measured - (mean + sd);
    return os::format(CustomUtil::langStr("LOCALIZE_FREQUENCY_PRO_FAILED_PLAY"),
                      partName(rawData.value("SS", os::Value(-1))),
                      partName(rawData.value("MIC", os::Value(-1))), os::format("%d", measured),
                      os::format("%d", os::intValue(first->value("FREQUENCY", os::Value(0)))),
                      os::format("%.1f", os::doubleValue(first->value("VOLUME", os::Value(0)))),
                      os::format("%.1f", off), os::format("%.1f", mean - sd),
                      os::format("%.1f", mean + sd)) +
           " " +
           os::format(CustomUtil::langStr("LOCALIZE_FREQUENCY_PRO_FAILED_PLAYS"), failed,
                      static_cast<int>(records.size()));
}

// Reduces one sweep to the figures judge compares. The offset is the average distance from the
// standard, negative for too quiet: plays of 62 and 68 against a mean of 70 give -8 and -2, so -5.
// Raw data that is not an object still yields a measure naming its pair, which lets judge see that
// the pair was tried.
FrequencyProTestViewController::Measure FrequencyProTestViewController::measureOf(
    CheckType source, CheckType microphone, const os::Value& raw) {
    Measure measure;
    measure.source = source;
    measure.microphone = microphone;
    measure.raw = raw;
    if (!raw.is_object()) return measure;
    // Here a missing RESULT counts as not met, unlike in failedPlaysReason, and an interrupted run
    // is not met whatever its RESULT says.
    measure.met = !raw.contains("INTERRUPTED") && os::boolValue(raw.value("RESULT", false));
    const os::Value& records = os::valueForKey(raw, "RECORDS");
    double offsets = 0, sds = 0;
    int judged = 0;
    for (const os::Value& record : records.is_array() ? records : os::Value::array()) {
        // Plays without a standard stay out of the averages. If no play had one, judged is false
        // and the divisions below are skipped, which also avoids dividing by zero.
        if (!record.is_object() || !record.contains("STD_MEAN")) continue;
        offsets += os::doubleValue(record.value("MAIN_DECIBEL", os::Value(0))) -
                   os::doubleValue(record["STD_MEAN"]);
        sds += os::doubleValue(record.value("STD_SD", os::Value(0)));
        ++judged;
    }
    measure.judged = judged > 0;
    if (judged > 0) {
        measure.offset = offsets / judged;
        measure.sd = sds / judged;
    }
    return measure;
}

namespace {

using Measure = FrequencyProTestViewController::Measure;

// Null means the pair has not been swept yet, which judge answers by asking for it. The pointer
// refers into the vector, so it must not be kept once measures are added.
const Measure* measured(const std::vector<Measure>& measures, CheckType source,
                        CheckType microphone) {
    for (const Measure& m : measures)
        if (m.source == source && m.microphone == microphone) return &m;
    return nullptr;
}

// `m` must point into this same vector, since the index comes from subtracting pointers.
size_t indexOf(const std::vector<Measure>& measures, const Measure* m) {
    return static_cast<size_t>(m - measures.data());
}

// A reason's own words, then the run's first play outside the standard.
std::string withPlays(std::string words, const os::Value& raw) {
    const std::string plays = FrequencyProTestViewController::failedPlaysReason(raw);
    return plays.empty() ? words : words + " " + plays;
}

}  // namespace

// Decides from the sweeps done so far whether the part passed, failed or needs another pair
// measured. It keeps no state: strictCompletion calls it again with the longer list after each
// sweep, and it walks through the same questions in the same order. The caller must therefore add
// a measure for each pair asked for, even one that could not run, or the same pair would be asked
// for without end.
FrequencyProTestViewController::Step FrequencyProTestViewController::judge(
    CheckType basic, const std::vector<Measure>& measures, const std::vector<CheckType>& outputs,
    const std::vector<CheckType>& microphones) {
    Step step;
    if (measures.empty()) return step;
    const auto name = [](CheckType type) { return TestUtil::getTestName(type); };
    // Only a sweep with plays the standard judged, all within it, clears its two parts.
    const auto clears = [](const Measure* m) { return m && m->met && m->judged; };
    // For an output the partners are microphones and the parts to compare it with are other
    // outputs; for a microphone it is the other way round.
    const bool source = CustomSetting::isCheckTypeASoundSource(basic);
    for (size_t i = 0; i < measures.size(); ++i) {
        const Measure& m = measures[i];
        if ((source ? m.source : m.microphone) == basic && clears(&m)) {
            step.passed = true;
            step.shown = i;
            return step;
        }
    }
    // The part's own sweeps through every partner, until one lies within the standard.
    const std::vector<CheckType>& partners = source ? microphones : outputs;
    // A microphone with no output to listen to gets neither a pass nor a further pair, so
    // strictCompletion ends the test as failed.
    if (partners.empty() && !source) return step;
    for (CheckType partner : partners) {
        const auto pair = source ? std::make_pair(basic, partner) : std::make_pair(partner, basic);
        if (!measured(measures, pair.first, pair.second)) {
            step.next = pair;
            return step;
        }
    }
    // None did: the part fails. Whether it is the weak one shows only where a partner of it is
    // cleared by a sweep through another part.
    std::string listened;
    for (const Measure& m : measures)
        if (source && m.source == basic)
            listened += (listened.empty() ? "" : ", ") + name(m.microphone);
    // Example with the speaker under test, the bottom and front microphones, and the receiver as
    // second output: the speaker failed with both microphones, so receiver and bottom microphone
    // are asked for next. If that sweep clears, the bottom microphone is sound and the speaker is
    // the weak part. If not, receiver and front microphone follow.
    for (CheckType partner : partners) {
        for (CheckType other : source ? outputs : microphones) {
            if (other == basic) continue;
            const auto pair =
                source ? std::make_pair(other, partner) : std::make_pair(partner, other);
            const Measure* theirs = measured(measures, pair.first, pair.second);
            if (!theirs) {
                step.next = pair;
                return step;
            }
            // A comparison that did not clear proves nothing about the partner, so the search goes
            // on with the next pair.
            if (!clears(theirs)) continue;
            if (source) {
                step.reason =
                    withPlays(os::format(CustomUtil::langStr("LOCALIZE_FREQUENCY_PRO_SOURCE_OUT"),
                                         name(basic), listened),
                              measures.front().raw);
                return step;
            }
            // This lookup finds a measure, because the first loop over the partners returned as
            // long as one of them had not been swept with the part. A sweep with no judged plays
            // has no offset and gets the quiet wording.
            const Measure* own = measured(measures, partner, basic);
            const bool loud = own->judged && own->offset > 0;
            step.reason =
                withPlays(os::format(CustomUtil::langStr(loud ? "LOCALIZE_FREQUENCY_PRO_MIC_LOUD"
                                                              : "LOCALIZE_FREQUENCY_PRO_MIC_QUIET"),
                                     name(basic), name(partner), name(other)),
                          own->raw);
            // The rows are filled from the sweep the reason speaks of, so that marks and text
            // agree.
            step.shown = indexOf(measures, own);
            return step;
        }
    }
    // Every microphone heard every output outside the standard: either may be the weak part,
    // and the reason says what each heard.
    step.untold = true;
    step.reason = CustomUtil::langStr("LOCALIZE_FREQUENCY_PRO_UNTOLD");
    for (const Measure& m : measures) {
        // Each sweep adds one sentence. The choice of words carries the sign and the number is
        // absolute: an offset of -5 reads as quieter by 5.0. An offset of exactly 0 falls under
        // louder.
        const char* key = !m.judged      ? "LOCALIZE_FREQUENCY_PRO_HEARD_UNJUDGED"
                          : m.offset < 0 ? "LOCALIZE_FREQUENCY_PRO_HEARD_QUIETER"
                                         : "LOCALIZE_FREQUENCY_PRO_HEARD_LOUDER";
        step.reason += " " + os::format(CustomUtil::langStr(key), name(m.microphone),
                                        name(m.source), os::format("%.1f", std::fabs(m.offset)));
    }
    // The screen shows the first sweep, the part's own.
    return step;
}

// Lists the microphones that can listen to an output, as check types and in the order the settings
// give. An index without an orientation is skipped, and so is a microphone this model lacks, since
// judge would otherwise ask for a sweep through a part that is not there.
std::vector<CheckType> FrequencyProTestViewController::microphonesHearing(CheckType source) {
    std::vector<CheckType> out;
    const std::string model = CustomUtil::getMachRawName();
    for (int64_t index : CustomSetting::getAudioMicrophoneWithSoundSourceTestID_channelCheckType(
             source, ChannelCheckTypeDual)) {
        const std::string orientation =
            CustomSetting::getAudioOrientationWithMicrophoneIndex(index);
        if (orientation.empty() ||
            !iDeviceUtil::isHardware_supported(
                CustomSetting::microphoneHardwareFromOrientation(orientation), model))
            continue;
        out.push_back(CustomSetting::getMicrophoneTestIDFromOrientationString(orientation));
    }
    return out;
}

// When this is false a single sweep decides: basicCompletion ends a failed basic check at once,
// and strictCompletion takes the operator's score without asking judge.
bool FrequencyProTestViewController::crossChecks() const {
    // The headset's two channels are measured through its own microphone alone.
    return basicCheckType_ != CheckTypeEarphone &&
           !CustomSetting::checkFrequencyTestIDHasDualChannel(basicCheckType_);
}

namespace {

// What a failed basic check heard of the part under test, from its records.
struct BasicHeard {
    bool hissing = false;       // a microphone drowned in its own hiss
    bool aboveOthers = false;   // ... far above the other microphones, not only a quiet room
    bool heardNothing = false;  // no tone at all, or none rising with the volume above the room
    bool ownRecord = false;
    std::vector<CheckType> others;  // the parts it played to or listened through
    bool othersHissed = false;      // a microphone it would have played to hissed
};

// Sorts the basic check's records into those of the part itself and those of possible partners,
// meaning parts of the other kind. Records of the same kind, such as another microphone's in a
// microphone test, are passed over. If the part has several records, the last one counts.
BasicHeard basicHeard(CheckType basic, const os::Value& records) {
    const bool source = CustomSetting::isCheckTypeASoundSource(basic);
    BasicHeard heard;
    if (!records.is_array()) return heard;
    for (const auto& record : records) {
        if (!record.is_object()) continue;
        const auto type = static_cast<CheckType>(os::intValue(record.value(kTestID, 0)));
        if (type == basic) {
            heard.ownRecord = true;
            heard.hissing = record.value(kMicHissing, false);
            heard.aboveOthers = record.value(kMicHissingAboveOthers, false);
            // Either sign is enough: the record's comment equals the localized no-frequency text,
            // or kToneHeard is false. A record without kToneHeard counts as heard. The comparison
            // holds only while both texts come from the same key in the same language.
            heard.heardNothing = record.value("kTestComment", std::string()) ==
                                     CustomUtil::langStr("LOCALIZE_SOUND_FAILED_NO_FREQUENCY") ||
                                 !record.value(kToneHeard, true);
        } else if (CustomSetting::isCheckTypeASoundSource(type) != source &&
                   record.value(kMicHissing, false)) {
            heard.othersHissed = true;
        } else if (CustomSetting::isCheckTypeASoundSource(type) != source) {
            // A part that could not be set up (one the model lacks) neither played nor
            // listened, nor did a microphone passed over for its hiss.
            const std::string comment = record.value("kTestComment", std::string());
            if (comment != CustomUtil::langStr("LOCALIZE_SPEAKER_FAILED_INITAILIZATION") &&
                comment != CustomUtil::langStr("LOCALIZE_MIC_FAILED_INITAILIZATION"))
                heard.others.push_back(type);
        }
    }
    return heard;
}

}  // namespace

// Separates a failure that sweeps may still explain from one that is final. A part without a
// record of its own also gives false, so basicCompletion fails it directly.
bool FrequencyProTestViewController::basicCheckHeardTooQuietly(CheckType basic,
                                                               const os::Value& records) {
    const BasicHeard heard = basicHeard(basic, records);
    return heard.ownRecord && !heard.hissing && !heard.heardNothing;
}

// Words the failure from the most specific cause to the most general: the part's own hiss, hiss in
// the microphones an output played to, no tone at all, and last a tone that was too quiet. `swept`
// changes only the wording of that last case.
std::string FrequencyProTestViewController::basicFailureReason(CheckType basic,
                                                               const os::Value& records,
                                                               bool swept) {
    // The basic check plays through the sound sources and listens on a microphone: a quiet
    // tone may be the output's fault as well as the microphone's, so both are named.
    const bool source = CustomSetting::isCheckTypeASoundSource(basic);
    BasicHeard heard = basicHeard(basic, records);
    // Each reason names only what was measured: the others' quiet room where it stood above
    // theirs, else a healthy microphone's (the others may hiss alike).
    if (heard.hissing)
        return os::format(
            CustomUtil::langStr(heard.aboveOthers ? "LOCALIZE_FREQUENCY_PRO_BASIC_HISS"
                                                  : "LOCALIZE_FREQUENCY_PRO_BASIC_HISS_ROOM"),
            TestUtil::getTestName(basic));
    std::vector<CheckType>& others = heard.others;
    // Every microphone hissed: none listened, and none is named as one that heard nothing.
    if (source && others.empty() && heard.othersHissed)
        return os::format(CustomUtil::langStr("LOCALIZE_FREQUENCY_PRO_BASIC_ALL_HISS"),
                          TestUtil::getTestName(basic));
    // The sentence needs a partner even if the records offer none: the bottom microphone stands in
    // for an output's listener, the speaker for a microphone's player.
    if (others.empty()) others.push_back(source ? CheckTypeMicBottom : CheckTypeSpeaker);
    std::string named;
    for (CheckType type : others)
        named += (named.empty() ? "" : ", ") + TestUtil::getTestName(type);
    const std::string own = TestUtil::getTestName(basic);
    // The part under test takes one role and the joined partners the other. Mind the argument
    // order below: the unheard text takes the listener first, the quiet texts take the player
    // first.
    const std::string& player = source ? own : named;
    const std::string& listener = source ? named : own;
    if (heard.heardNothing)
        return os::format(CustomUtil::langStr("LOCALIZE_FREQUENCY_PRO_BASIC_UNHEARD"), listener,
                          player);
    return os::format(CustomUtil::langStr(swept ? "LOCALIZE_FREQUENCY_PRO_BASIC_QUIET_SWEPT"
                                                : "LOCALIZE_FREQUENCY_PRO_BASIC_QUIET"),
                      player, listener);
}

std::shared_ptr<FrequencyProTestViewController>
FrequencyProTestViewController::initWIthFrequencyTestType(int64_t frequencyTestType) {
    auto screen = std::make_shared<FrequencyProTestViewController>();
    screen->frequencyTestType_ = frequencyTestType;
    // A type outside the table leaves basicCheckType_ at its initial value instead of reading past
    // the end.
    if (frequencyTestType >= 0 && frequencyTestType < static_cast<int64_t>(kBasicCheckTypes.size()))
        screen->basicCheckType_ = kBasicCheckTypes[static_cast<size_t>(frequencyTestType)];
    // Has to be set before the run starts, because nextStage divides by it.
    screen->itemNumber_ = kItemNumber;
    return screen;
}

// The headphone test needs a headset plugged in. The other types need it out, since a plugged-in
// headset takes over the sound route from the built-in parts.
bool FrequencyProTestViewController::headsetStateRight() const {
    const bool plugged = CustomUtil::isHeadsetPluggedIn();
    return frequencyTestType_ == FrequencyTestTypeHeadphone ? plugged : !plugged;
}

// Prepares the screen without starting the run. The blocks given to the operator and the timer
// hold the screen weakly: the screen owns both, and a strong reference back would keep it alive
// after it closes.
void FrequencyProTestViewController::viewDidLoad() {
    TestProViewController::viewDidLoad();
    setupWithFrame(ui::Screen::main().bounds());
    initString();
    setupItemList();
    stage_ = -1;
    auto self = std::static_pointer_cast<FrequencyProTestViewController>(shared_from_this());
    std::weak_ptr<FrequencyProTestViewController> weak = self;
    setNextBtnText_isEnabled_toMethod_target(
        CustomUtil::langStr("LOCALIZE_TESTVIEW_COMMON_TEST_START"), true,
        &FrequencyProTestViewController::startPressed, self);
    // If the screen's own test is already the basic type, there is only one operator and it
    // reports to strictCompletion. Otherwise the basic check reports to basicCompletion, which
    // then builds the strict operator from what it found.
    if (basicCheckType_ == testId_) {
        checkOperator_ = setupFrequencyOperator();
    } else {
        checkOperator_ = CheckOperator::operatorWithCheckType_delegate_completion(
            basicCheckType_, std::static_pointer_cast<CheckOperatorDelegate>(self),
            [weak](CheckType, CheckScore score, const std::string&) {
                if (auto screen = weak.lock()) screen->basicCompletion(score);
            });
        if (checkOperator_) {
            checkOperator_->setPermissionDeniedBlock([weak](const std::string&) {
                if (auto screen = weak.lock()) screen->showRefusalAlert();
            });
            checkOperator_->setSkipBlock([weak](const std::string&) {
                if (auto screen = weak.lock()) screen->closePressed();
            });
            checkOperator_->setInitializationFailBlock([weak](const std::string& message) {
                auto screen = weak.lock();
                // With the headset in the wrong state the watch shows what to do instead.
                if (!screen || !screen->headsetStateRight()) return;
                screen->comment_ = message;
                screen->testFailedAfterAlertViewWithTitle_message(message, "");
            });
        }
    }
    if (checkOperator_) checkOperator_->getPermissionWithoutSuccessMethod();
    // Called once directly so that the button is right before the first tick, then ten times a
    // second until startPressed or stopTest drops the timer.
    ChkHeadset();
    headphoneTimer_ = os::Timer::repeating(0.1, [weak](os::Timer&) {
        if (auto screen = weak.lock()) screen->ChkHeadset();
    });
}

void FrequencyProTestViewController::viewWillAppear(bool animated) {
    TestProViewController::viewWillAppear(animated);
    // Runs at each appearance, so the operator is initialized again when the user returns to the
    // screen. After a refused permission, and for the earphone, it is left alone.
    if (checkOperator_ && !checkOperator_->isPermissionDenied() &&
        basicCheckType_ != CheckTypeEarphone)
        checkOperator_->initialize();
}

void FrequencyProTestViewController::initString() {
    strDict_.clear();
    strDict_[kTestStringItemHeader] = CustomUtil::langStr("LOCALIZE_FREQUENCY_PRO_HEADER");
    // The rows are looked up as ITEM_1 to ITEM_4, while the text keys are padded to two digits: i
    // = 1 reads LOCALIZE_FREQUENCY_PRO_ITEM01.
    for (int i = 1; i <= 4; ++i)
        strDict_[os::format("ITEM_%d", i)] =
            CustomUtil::langStr(os::format("LOCALIZE_FREQUENCY_PRO_ITEM%02d", i));
    // This general text is what remains if neither basicCompletion nor strictCompletion finds a
    // more precise reason to put in its place.
    strDict_[kTestStringFailedMessage] = CustomUtil::langStr("LOCALIZE_FREQUENCY_PRO_FAILED");
    strDict_[kTestStringTitle] = TestUtil::getTestName(testId_);
    setupString(strDict_);
}

void FrequencyProTestViewController::showRefusalAlert() {
    permissionRefused(Permission::Microphone);
    std::weak_ptr<FrequencyProTestViewController> weak =
        std::static_pointer_cast<FrequencyProTestViewController>(shared_from_this());
    // Building and presenting an alert is interface work and belongs on the main thread. The
    // screen may be gone when the block runs, which is why the pointer is locked again inside.
    CustomUtil::runBlockInMainThread([weak] {
        auto self = weak.lock();
        if (!self) return;
        auto alert = ui::AlertController::alertControllerWithTitle_message_preferredStyle(
            CustomUtil::langStr("LOCALIZE_COMMON_NOT_AUTHORIZED_ALERT_TITLE"),
            CustomUtil::langStr("LOCALIZE_COMMON_NOT_AUTHORIZED_ALERT_CONTENT"),
            ui::AlertControllerStyle::Alert);
        alert->addAction(ui::AlertAction::actionWithTitle_style_handler(
            CustomUtil::langStr("LOCALIZE_COMMON_OK"), ui::AlertActionStyle::Default,
            [weak](ui::AlertAction&) {
                if (auto screen = weak.lock()) screen->closePressed();
            }));
        // Stored before anything is presented, because a screen that is not yet in a window cannot
        // show it. It is presented below only if nothing else is already up.
        self->preCheckAlertController_ = alert;
        // A refusal that comes after the screen appeared is shown at once.
        if (self->isViewLoaded() && self->view()->window() && !self->presentedViewController())
            self->presentViewController(alert, true);
    });
}

// Polled by the timer. In the wrong state it disables the button and tells the user what to do
// with the headset. The first call that finds the state right again restores the start button, and
// headsetWasRight_ lets the calls after that return without touching it.
void FrequencyProTestViewController::ChkHeadset() {
    const bool plugged = CustomUtil::isHeadsetPluggedIn();
    if (!headsetStateRight()) {
        setNextBtnText_isEnabled_toMethod_target(
            CustomUtil::langStr(plugged ? "LOCALIZE_COMMON_TEST_UNPLUG_EARPHONE"
                                        : "LOCALIZE_COMMON_TEST_PLUG_EARPHONE"),
            false, Block());
        headsetWasRight_ = false;
        return;
    }
    if (headsetWasRight_) return;
    headsetWasRight_ = true;
    setNextBtnText_isEnabled_toMethod_target(
        CustomUtil::langStr("LOCALIZE_TESTVIEW_COMMON_TEST_START"), true,
        &FrequencyProTestViewController::startPressed,
        std::static_pointer_cast<FrequencyProTestViewController>(shared_from_this()));
}

void FrequencyProTestViewController::startPressed() {
    // A stage other than -1 means the run has begun, so a second press does nothing.
    if (stage_ != -1) return;
    // The watch ends before the button changes, as a later tick could put a headset message or a
    // working start button over the running test.
    headphoneTimer_.reset();
    setNextBtnText_isEnabled_toMethod_target(
        CustomUtil::langStr("LOCALIZE_TESTVIEW_COMMON_TEST_PROCESSING"), false, Block());
    stage_ = 0;
    nextStage();
}

// Brings the screen in line with stage_, which the callers set beforehand. Stage 0 starts the run,
// each later stage up to itemNumber_ marks row stage_ - 1, and the last one also turns the button
// into Complete. With four rows, stage 2 sets the progress to 0.5 and marks the second row.
void FrequencyProTestViewController::nextStage() {
    setNextBtnProgress(static_cast<float>(stage_) / static_cast<float>(itemNumber_));
    if (stage_ == itemNumber_)
        setNextBtnText_isEnabled_toMethod_target(
            CustomUtil::langStr("LOCALIZE_COMMON_COMPLETE"), true,
            &FrequencyProTestViewController::endPressed,
            std::static_pointer_cast<FrequencyProTestViewController>(shared_from_this()));
    if (stage_ == 0) {
        if (!CustomUtil::isiPad()) moveResultDetailObjectsToTopWithAnimation(true);
        // Must come before the operator runs: plotLastRecord needs the view and the series created
        // here and drops plays that have none.
        drawChart();
        if (useFakeData_) {
            createFakeData();
            return;
        }
        if (checkOperator_)
            checkOperator_->run();
        else
            testFailedDirectly();
        return;
    }
    if (stage_ >= 1 && stage_ <= itemNumber_) {
        const CheckScore s = frequencyScores_[static_cast<size_t>(stage_ - 1)];
        showItemResultImgWithScore_ItemNo(s, stage_ - 1);
        updateResultDetailWithIndex_title_description(stage_ - 1, std::nullopt,
                                                      localizedTestItemStatusStringWithScore(s));
        setupString(strDict_);
        setupItemList();
    }
}

// Takes the basic check's result and prepares the strict test: the parts to sweep through, their
// order and the first partner. A failed basic check ends the test here, except when the tone was
// merely too quiet and the part can be compared with others.
void FrequencyProTestViewController::basicCompletion(CheckScore score) {
    const os::Value results = checkOperator_ ? checkOperator_->operatorInfo().value(
                                                   CheckOperationSoundTestResult, os::Value())
                                             : os::Value();
    basicHeard_.clear();
    const bool failed = score != 100;
    if (failed) {
        strDict_[kTestStringFailedMessage] = basicFailureReason(basicCheckType_, results);
        setupString(strDict_);
        // Tones heard too quietly may be the partners' fault as well as the part's own: the
        // sweeps decide. A part heard not at all, or a hissing microphone, fails here.
        if (!crossChecks() || !basicCheckHeardTooQuietly(basicCheckType_, results)) {
            testFailedDirectly();
            return;
        }
        // Kept for strictCompletion, which adds it to the reason only if the sweeps cannot tell
        // which part is weak.
        basicHeard_ = basicFailureReason(basicCheckType_, results, true);
    }
    audioDeviceStates_.clear();
    // A microphone that hisses stands witness for no part, an output's or another microphone's:
    // its own test fails, and no row may rest on a part the run failed.
    std::set<CheckType> hissing;
    const os::Value hissed = checkOperator_
                                 ? checkOperator_->operatorInfo().value(
                                       CheckOperationSoundHissingMicrophones, os::Value())
                                 : os::Value();
    // Hissing microphones are collected from two places, the operator's own list and the records
    // below; being named in either is enough.
    for (const os::Value& type : hissed.is_array() ? hissed : os::Value::array())
        hissing.insert(static_cast<CheckType>(os::intValue(type)));
    if (results.is_array()) {
        for (const auto& record : results) {
            if (!record.is_object()) continue;
            const auto type = static_cast<CheckType>(os::intValue(record.value(kTestID, 0)));
            // Only the full score of 100 counts as sound. A part without a record gets no entry,
            // and the lambdas below read that differently: `sound` says no, while outputsHeardBy
            // still lets the part in.
            audioDeviceStates_[type] = os::intValue(record.value(kTestScore, 0)) == 100;
            if (record.value(kMicHissing, false)) hissing.insert(type);
        }
    }
    // Created early because its info is changed below, but run only at the very end: its
    // completion reads outputs_, microphones_ and measuring_, which must be filled by then.
    strictCheckOperator_ = setupFrequencyOperator();
    if (!strictCheckOperator_) {
        testFailedDirectly();
        return;
    }
    const bool source = CustomSetting::isCheckTypeASoundSource(basicCheckType_);
    const auto associated =
        getPreferredAssociatedTestIDWithBasicTestID_soundSource(basicCheckType_, source);
    os::Value list = os::Value::array();
    for (CheckType type : associated) list.push_back(type);
    strictCheckOperator_->modifyOperatorInfo(
        [&list](os::Value& info) { info[CheckOperationFrequencyAssociatedTestID] = list; });
    // Every part the basic check found sound, in the order the first is chosen: a failed run is
    // measured again through the next.
    // The parts the basic check found sound are swept through first. The other outputs a
    // microphone hears tell a weak output from weak microphones: each the model has and the basic
    // check did not find wanting follows. After a basic check that heard the part too quietly
    // the outputs it found wanting follow too: the part may be what was weak.
    const std::string model = CustomUtil::getMachRawName();
    // Appends the outputs a microphone can hear, leaving out those already in `out`, so it can be
    // called for several microphones in turn. An output with a bad record is left out only if the
    // tested part itself passed the basic check.
    const auto outputsHeardBy = [&](CheckType microphone, std::vector<CheckType>& out) {
        for (int64_t index : CustomSetting::getAudioSoundSourceWithMicrophoneTestID(microphone)) {
            const CheckType output = CustomSetting::getSoundSourceTestIDFromOption(
                CustomSetting::getAudioOptionWithSoundSourceIndex(index));
            const auto state = audioDeviceStates_.find(output);
            const DeviceHardware kind = output == CheckTypeReceiver ? DeviceHardwareKind::Receiver
                                                                    : DeviceHardwareKind::Speaker;
            if (std::find(out.begin(), out.end(), output) != out.end() ||
                (!failed && state != audioDeviceStates_.end() && !state->second) ||
                !iDeviceUtil::isHardware_supported(kind, model))
                continue;
            out.push_back(output);
        }
    };
    const auto sound = [this](CheckType type) {
        const auto it = audioDeviceStates_.find(type);
        return it != audioDeviceStates_.end() && it->second;
    };
    outputs_.clear();
    microphones_.clear();
    if (source) {
        // The part itself comes first. outputsHeardBy then does not add it a second time, and
        // judge steps over it when it looks for other outputs.
        outputs_.push_back(basicCheckType_);
        const std::vector<CheckType> hearing = microphonesHearing(basicCheckType_);
        for (CheckType microphone : hearing)
            if (sound(microphone)) microphones_.push_back(microphone);
        // An output its basic check heard too quietly is swept through the microphones it found
        // wanting too: they may be the weak parts.
        if (failed)
            for (CheckType microphone : hearing)
                if (!sound(microphone) && !hissing.contains(microphone))
                    microphones_.push_back(microphone);
        for (CheckType microphone : microphones_) outputsHeardBy(microphone, outputs_);
    } else {
        // Two passes put the sound outputs first and keep the order within each group: if receiver
        // and speaker are heard and only the speaker is sound, outputs_ becomes speaker, receiver.
        std::vector<CheckType> heard;
        outputsHeardBy(basicCheckType_, heard);
        for (CheckType output : heard)
            if (sound(output)) outputs_.push_back(output);
        for (CheckType output : heard)
            if (!sound(output)) outputs_.push_back(output);
        // The microphones that hear the speaker serve for comparison. The tested one may be among
        // them; judge steps over it.
        for (CheckType microphone : microphonesHearing(CheckTypeSpeaker))
            if (!hissing.contains(microphone)) microphones_.push_back(microphone);
    }
    measures_.clear();
    // If the basic check passed but no suitable partner did, this stays CheckTypeNone, and
    // strictCompletion later fills in the missing half of the pair from the raw data.
    CheckType partner = associated.empty() ? CheckTypeNone : associated.front();
    if (failed && partner == CheckTypeNone) {
        // The basic check passed no partner: the first the sweeps go through.
        const std::vector<CheckType>& partners = source ? microphones_ : outputs_;
        if (partners.empty()) {
            testFailedDirectly();
            return;
        }
        partner = partners.front();
        strictCheckOperator_->modifyOperatorInfo([partner](os::Value& info) {
            info[CheckOperationFrequencyAssociatedTestID] = os::Value::array({partner});
        });
    }
    // A pair is written with the output first and the microphone second, whichever of them is
    // under test.
    measuring_ = source ? std::make_pair(basicCheckType_, partner)
                        : std::make_pair(partner, basicCheckType_);
    strictCheckOperator_->run();
}

// Runs one further sweep that judge asked for. measuring_ is set before the operator is created,
// because strictCompletion files the result under that pair even if no operator could be made.
// judge then sees the pair as tried and moves on.
void FrequencyProTestViewController::startMeasure(std::pair<CheckType, CheckType> pair) {
    if (strictCheckOperator_) strictCheckOperator_->destroy();
    strictCheckOperator_.reset();
    measuring_ = pair;
    const auto [source, microphone] = pair;
    // The screen's own test where it is one of the two parts; else the output's own test.
    const bool own = source == basicCheckType_ || microphone == basicCheckType_;
    // Example with the bottom microphone under test: for receiver and bottom microphone the
    // screen's own test runs with the receiver as partner. For receiver and front microphone the
    // receiver's strict test runs with the front microphone as partner.
    const CheckType type = own ? testId_ : TestUtil::strictCheckType(source);
    const CheckType partner = source == basicCheckType_ || !own ? microphone : source;
    strictCheckOperator_ = setupFrequencyOperator(type, false);
    if (!strictCheckOperator_) {
        strictCompletion(CheckScoreFailed, "");
        return;
    }
    strictCheckOperator_->modifyOperatorInfo([partner](os::Value& info) {
        info[CheckOperationFrequencyAssociatedTestID] = os::Value::array({partner});
    });
    os::SystemLog::shared().write(os::format("Sound Pro: measuring %@ with %@",
                                             TestUtil::getLogTestName(source),
                                             TestUtil::getLogTestName(microphone)));
    strictCheckOperator_->run();
}

// Picks the partners of the first sweep from the parts that passed the basic check. An output gets
// the first such microphone for each channel, so a dual-channel one can get two entries, even the
// same microphone twice. A microphone gets one output at most. The list is empty if nothing
// suitable passed.
std::vector<CheckType>
FrequencyProTestViewController::getPreferredAssociatedTestIDWithBasicTestID_soundSource(
    CheckType basicTestID, bool soundSource) const {
    std::vector<CheckType> result;
    const auto passed = [this](CheckType type) {
        auto it = audioDeviceStates_.find(type);
        return it != audioDeviceStates_.end() && it->second;
    };
    if (soundSource) {
        std::vector<ChannelCheckType> channels;
        if (CustomSetting::checkFrequencyTestIDHasDualChannel(basicTestID))
            channels = {ChannelCheckTypeLeft, ChannelCheckTypeRight};
        else
            channels = {ChannelCheckTypeDual};
        for (ChannelCheckType channel : channels) {
            for (int64_t index :
                 CustomSetting::getAudioMicrophoneWithSoundSourceTestID_channelCheckType(
                     basicTestID, channel)) {
                const CheckType microphone =
                    CustomSetting::getMicrophoneTestIDFromOrientationString(
                        CustomSetting::getAudioOrientationWithMicrophoneIndex(index));
                if (passed(microphone)) {
                    result.push_back(microphone);
                    // Leaves only the loop over the indices, so the next channel still gets its
                    // own microphone.
                    break;
                }
            }
        }
        return result;
    }
    for (int64_t index : CustomSetting::getAudioSoundSourceWithMicrophoneTestID(basicTestID)) {
        const CheckType source = CustomSetting::getSoundSourceTestIDFromOption(
            CustomSetting::getAudioOptionWithSoundSourceIndex(index));
        if (passed(source)) {
            result.push_back(source);
            break;
        }
    }
    return result;
}

std::shared_ptr<CheckOperator> FrequencyProTestViewController::setupFrequencyOperator() {
    return setupFrequencyOperator(testId_, true);
}

// Builds a strict operator and ties its blocks to this screen. `plots` is true for the first run,
// which draws its plays and shows an alert if it cannot be set up; the further sweeps do neither.
// The result is null if there is no operator for the type, and each caller has to handle that.
std::shared_ptr<CheckOperator> FrequencyProTestViewController::setupFrequencyOperator(
    CheckType type, bool plots) {
    auto self = std::static_pointer_cast<FrequencyProTestViewController>(shared_from_this());
    std::weak_ptr<FrequencyProTestViewController> weak = self;
    auto op = CheckOperator::operatorWithCheckType_delegate_completion(
        type, std::static_pointer_cast<CheckOperatorDelegate>(self),
        [weak](CheckType, CheckScore score, const std::string& comment) {
            if (auto screen = weak.lock()) screen->strictCompletion(score, comment);
        });
    if (!op) return nullptr;
    op->setPermissionDeniedBlock([weak](const std::string&) {
        if (auto screen = weak.lock()) screen->showRefusalAlert();
    });
    op->setSkipBlock([weak](const std::string&) {
        if (auto screen = weak.lock()) screen->closePressed();
    });
    // The block below is stored in the operator itself, so it may refer to it only weakly. A
    // strong pointer would form a cycle and the operator would never be freed.
    std::weak_ptr<CheckOperator> weakOp = op;
    // A run that measures again through other parts is not drawn over the first.
    if (plots)
        op->setSubCompletion([weak, weakOp](CheckType, int32_t) {
            auto screen = weak.lock();
            auto strict = weakOp.lock();
            if (!screen || !strict) return;
            // The info's copy lives to the end of the call: its record is read in place.
            screen->plotLastRecord(
                os::valueForKey(strict->operatorInfo(), kCheckOperationFrequencyRawData));
        });
    op->setInitializationFailBlock([weak, plots](const std::string& message) {
        auto screen = weak.lock();
        if (!screen) return;
        if (!plots) {
            // A part that cannot be routed to measures nothing: the judgement goes on.
            os::Queue::main().async([weak] {
                // Checked when the block runs and not when it is queued, since the user may close
                // the screen in between.
                auto self = weak.lock();
                if (self && !self->stopped_ && !self->hasEnded())
                    self->strictCompletion(CheckScoreFailed, "");
            });
            return;
        }
        screen->comment_ = message;
        screen->testFailedAfterAlertViewWithTitle_message(message, "");
    });
    return op;
}

// Receives all records so far and draws the newest. Its place follows from the counts alone: with
// 10 volume steps, record 11 is the first step of the second series, at x = 10, and record 20 is
// its tenth step, at x = 100.
void FrequencyProTestViewController::plotLastRecord(const os::Value& rawData) {
    if (!rawData.is_object()) return;
    soundRawData_ = rawData;
    // Read in place: the record grows with every play, and a copy of each part made every play
    // cost more than the test's own work.
    const os::Value& scores = os::valueForKey(rawData, "FREQUENCY_SCORES");
    for (size_t i = 0; i < frequencyScores_.size() && scores.is_array() && i < scores.size(); ++i)
        frequencyScores_[i] = static_cast<CheckScore>(os::intValue(scores[i]));
    const os::Value& volumes = os::valueForKey(rawData, "VOLUMES");
    const os::Value& records = os::valueForKey(rawData, "RECORDS");
    const size_t n = volumes.is_array() ? volumes.size() : 0;
    const size_t r = records.is_array() ? records.size() : 0;
    // A record without volume steps, or without plays, has nothing to place.
    if (n == 0 || r == 0) return;
    const bool sweepEnded = r % n == 0;
    // The last stage is not entered here. It turns the button into Complete, which has to wait
    // until strictCompletion has the score.
    if (sweepEnded && stage_ + 1 < itemNumber_) {
        ++stage_;
        nextStage();
    }
    const size_t series = (r - 1) / n;
    // Four sweeps at most: a later play has no series of its own.
    if (series >= plotted_.size() || series >= dataArray_.size() || !chartView_) return;
    const os::Value& last = records[r - 1];
    const double x = static_cast<double>((r - 1) % n) * 10 + 10;
    const double y = os::doubleValue(last.value("MAIN_DECIBEL", os::Value(0)));
    const bool met = last.value("RESULT", false);
    // A failed play is filled with the colour of the legend's entry for failed plays instead of
    // its series' own.
    const gfx::Color fill = met ? dataArray_[series]->lineColor() : CustomSetting::customColor(27);
    chartView_->addPoints_fillColors_toData({{x, y}}, {fill}, dataArray_[series]);
    plotted_[series].push_back({x, y});
    os::SystemLog::shared().write(
        os::format("Sound Pro: %lu (%@), %d, %d, %.f, %.f", static_cast<unsigned long>(r),
                   std::string(sweepEnded ? "O" : "X"), static_cast<int>(series),
                   static_cast<int>((r - 1) % n), x, y));
}

// Ends a sweep: files it under measuring_, lets judge decide, then either queues the next sweep or
// sets the score, the reason and the rows. It is also called for a sweep that could not be set up,
// with a failed score. For a part that is not cross-checked, the operator's own score stands.
void FrequencyProTestViewController::strictCompletion(CheckScore score, std::string comment) {
    os::Value raw = strictCheckOperator_
                        ? strictCheckOperator_->operatorInfo().value(
                              kCheckOperationFrequencyRawData, os::Value())
                        : (checkOperator_ ? checkOperator_->operatorInfo().value(
                                                kCheckOperationFrequencyRawData, os::Value())
                                          : os::Value());
    // Only the first sweep may end the test for lack of data. After that the stored sweeps still
    // allow a verdict, so an empty or interrupted one is filed as a pair that was not met.
    const bool again = !measures_.empty();
    if (!again && (!raw.is_object() || raw.contains("INTERRUPTED"))) {
        testFailedDirectly();
        return;
    }
    std::string reason;
    if (crossChecks() && !stopped_) {
        Measure measure = measureOf(measuring_.first, measuring_.second, raw);
        const os::Value& ss = os::valueForKey(raw, "SS");
        const os::Value& mic = os::valueForKey(raw, "MIC");
        const CheckType heardFrom =
            ss.is_number() ? TestUtil::basicCheckTypeFromFrequencyTestType(os::intValue(ss))
                           : CheckTypeNone;
        const CheckType heardBy =
            mic.is_number() ? TestUtil::basicCheckTypeFromFrequencyTestType(os::intValue(mic))
                            : CheckTypeNone;
        if (!again) {
            // The first run names its parts as it routed them.
            if (measure.source == CheckTypeNone) measure.source = heardFrom;
            if (measure.microphone == CheckTypeNone) measure.microphone = heardBy;
        } else if (heardFrom != measure.source || heardBy != measure.microphone) {
            // A run routed through other parts than asked vouches for neither.
            measure.met = measure.judged = false;
        }
        measures_.push_back(std::move(measure));
        const Step step = judge(basicCheckType_, measures_, outputs_, microphones_);
        // startMeasure destroys the current operator, whose completion is what is running here, so
        // it must not be called directly.
        if (step.next) {
            std::weak_ptr<FrequencyProTestViewController> weak =
                std::static_pointer_cast<FrequencyProTestViewController>(shared_from_this());
            // Started once this run's operator has returned from its completion.
            os::Queue::main().async([weak, next = *step.next] {
                auto self = weak.lock();
                if (self && !self->stopped_ && !self->hasEnded()) self->startMeasure(next);
            });
            return;
        }
        // measures_ holds at least the sweep added above, so the subtraction cannot wrap around.
        const Measure& shown = measures_[std::min(step.shown, measures_.size() - 1)];
        raw = shown.raw;
        // The verdict replaces the score of the latest sweep, which may belong to other parts
        // altogether: a receiver sweep that clears can be the very thing that fails the speaker.
        score = step.passed ? CheckScorePassed : CheckScoreFailed;
        if (step.passed) comment.clear();
        reason = step.reason;
        if (step.untold && !basicHeard_.empty()) reason += " " + basicHeard_;
        // The chosen sweep may have no usable data. The first one has, because the check near the
        // start of this method would otherwise have ended the test.
        if (!raw.is_object() || raw.contains("INTERRUPTED")) raw = measures_.front().raw;
    }
    soundRawData_ = raw;
    const os::Value scores = raw.value("FREQUENCY_SCORES", os::Value());
    for (size_t i = 0; i < frequencyScores_.size() && scores.is_array() && i < scores.size(); ++i)
        frequencyScores_[i] = static_cast<CheckScore>(os::intValue(scores[i]));
    testScore_ = score;
    comment_ = comment;
    // Which part, at which volume and by how much: the first play outside its band.
    if (score != 100) {
        if (const std::string why = reason.empty() ? failedPlaysReason(raw) : reason;
            !why.empty()) {
            strDict_[kTestStringFailedMessage] = why;
            setupString(strDict_);
        }
    }
    // Steps through the stages that are left, usually just the last, so that the rows are marked
    // and the button becomes Complete. testScore_ is set before this because endPressed reads it.
    while (stage_ < itemNumber_) {
        ++stage_;
        nextStage();
    }
    // A frequency marked as its sweep ended may have been scored only after that play: every
    // mark shows the final score.
    for (int32_t i = 0; i < itemNumber_; ++i) {
        const CheckScore s = frequencyScores_[static_cast<size_t>(i)];
        showItemResultImgWithScore_ItemNo(s, i);
        updateResultDetailWithIndex_title_description(i, std::nullopt,
                                                      localizedTestItemStatusStringWithScore(s));
    }
}

// Fails the run without a sweep's result: each frequency gets 0 and the remaining stages are
// stepped through, so the user still arrives at the Complete button. It expects stage_ to be 0 or
// more, since entering stage 0 would start the run.
void FrequencyProTestViewController::testFailedDirectly() {
    frequencyScores_.fill(0);
    while (stage_ < itemNumber_) {
        ++stage_;
        nextStage();
    }
}

void FrequencyProTestViewController::endPressed() {
    stopTest();
    // A pass needs both: all stages done and the full score. Everything else is reported as
    // failed.
    if (stage_ == itemNumber_ && testScore_ == 100)
        testPassed();
    else
        testFailed();
}

void FrequencyProTestViewController::drawChart() {
    dataArray_.clear();
    const double x = objectOriginXWithContainerWidth(viewWidth_);
    const double w = viewWidth_ - 2 * x;
    // The chart takes the room between the last separator and the button, with a margin of 20
    // above and below: a separator ending at 180 and a button starting at 600 give y = 200 and h =
    // 380.
    double y = 20;
    if (!resultDetailSeparators_.empty())
        y = std::floor(resultDetailSeparators_.back()->frame().maxY()) + 20;
    double bottom = viewHeight_;
    if (buttonComplete_) bottom = buttonComplete_->frame().minY();
    double h = std::floor(bottom) - y - 20;
    if (chartView_) chartView_->removeFromSuperview();
    chartView_ = MCChart2DView::initWithFrame({x, y, w, std::max(0.0, h)});
    chartView_->setAxisXName(CustomUtil::langStr("LOCALIZE_FREQUENCY_PRO_VOLUME"));
    chartView_->setAxisYName(CustomUtil::langStr("LOCALIZE_FREQUENCY_PRO_DECIBEL"));
    chartView_->axisXStartAt_endAt_scaleInterval(0, 105, 10);
    chartView_->axisYStartAt_endAt_scaleInterval(20, 120, 20);
    // The first four entries must stay in sweep order, because plotLastRecord and the demo use the
    // sweep's number as an index. A swapped entry would draw plays under the wrong name and
    // colour.
    const std::array<std::pair<const char*, gfx::Color>, 5> series = {{
        {"LOCALIZE_FREQUENCY_PRO_ITEM01", gfx::Color(168 / 255.0, 148 / 255.0, 222 / 255.0)},
        {"LOCALIZE_FREQUENCY_PRO_ITEM02", gfx::Color(144 / 255.0, 144 / 255.0, 144 / 255.0)},
        {"LOCALIZE_FREQUENCY_PRO_ITEM03", gfx::Color(112 / 255.0, 161 / 255.0, 125 / 255.0)},
        {"LOCALIZE_FREQUENCY_PRO_ITEM04", gfx::Color(0, 0, 0)},
        {"LOCALIZE_COMMON_TEST_BAD", gfx::Color(0, 0, 0)},
    }};
    for (size_t i = 0; i < series.size(); ++i) {
        auto data = chartView_->addDataWithName(CustomUtil::langStr(series[i].first));
        data->setPointStyle(MCChart2DData::PointStyleFilled);
        data->setLineColor(series[i].second);
        if (i == 4) {
            // A legend entry for failed plays: its marker, no line, never a point.
            data->setPointFillColor(CustomSetting::customColor(27));
            data->setLineStyle(0);
        }
        dataArray_.push_back(data);
    }
    const double legend = chartView_->legendSize().height;
    // Limits the plot, not counting its legend, to three quarters of the width and centres the
    // chart in the room it has. With w = 320, h = 380 and a legend of 30, fitted is 30 + 240 = 270
    // and the chart moves down by 55.
    if (h - legend > 0.75 * w) {
        const double fitted = legend + std::floor(0.75 * w);
        chartView_->setFrame({x, y + (h - fitted) / 2, w, fitted});
    }
    view()->addSubview(chartView_);
    chartView_->draw();
}

// Replaces the real run with stored demo data. The demo gets the score 100 whatever its records
// say; a file that is missing or does not hold an object fails the run.
void FrequencyProTestViewController::createFakeData() {
    std::optional<std::string> text;
    if (const auto path = os::Sandbox::shared().resourcePath("test_data_sound_pro.json"))
        text = os::file::read(*path);
    const os::Value data = text ? os::parseJSON(*text) : os::Value();
    if (!data.is_object()) {
        CustomSetting::showInfoOnMonitorWithType_info(5, "The demo data could not be read.");
        testFailedDirectly();
        return;
    }
    soundRawData_ = data;
    testScore_ = 100;
    comment_.clear();
    checkSoundRawData();
}

void FrequencyProTestViewController::checkSoundRawData() {
    const os::Value scores = soundRawData_.value("FREQUENCY_SCORES", os::Value());
    // A missing score becomes 0, so that no row keeps a value from earlier.
    for (size_t i = 0; i < frequencyScores_.size(); ++i)
        frequencyScores_[i] = scores.is_array() && i < scores.size()
                                  ? static_cast<CheckScore>(os::intValue(scores[i]))
                                  : CheckScore{0};
    const os::Value frequencies = soundRawData_.value("FREQUENCIES", os::Value::array());
    const os::Value records = soundRawData_.value("RECORDS", os::Value::array());
    std::array<std::vector<gfx::Point>, 4> lists;
    for (const os::Value& record : records.is_array() ? records : os::Value::array()) {
        if (!record.is_object()) continue;
        const int64_t channel = os::intValue(record.value("CHANNEL", os::Value(-1)));
        if (channel != 0 && channel != 2) continue;  // the right channel is not drawn
        const os::Value frequency = record.value("FREQUENCY", os::Value());
        // The position of the record's frequency in FREQUENCIES chooses the series: the third one
        // listed goes to lists[2]. A frequency that is not listed, or comes after the fourth, is
        // dropped.
        const auto at = std::find(frequencies.begin(), frequencies.end(), frequency);
        const auto index = static_cast<size_t>(std::distance(frequencies.begin(), at));
        if (at == frequencies.end() || index >= lists.size()) continue;
        // The demo's volume is scaled by 100 to fit the axis: 0.3 lands at 30, in line with the
        // steps of 10 that plotLastRecord uses.
        lists[index].push_back({os::doubleValue(record.value("VOLUME", os::Value(0))) * 100,
                                os::doubleValue(record.value("MAIN_DECIBEL", os::Value(0)))});
    }
    // Played back a point every quarter of a second, as a run would draw them.
    std::weak_ptr<FrequencyProTestViewController> weak =
        std::static_pointer_cast<FrequencyProTestViewController>(shared_from_this());
    // The delay runs on across the lists. With two points in the first list, they appear at 0 and
    // 0.25 seconds, its row is marked at 0.5, and the second list begins at that same moment.
    double at = 0;
    for (size_t i = 0; i < lists.size(); ++i) {
        for (const gfx::Point& point : lists[i]) {
            os::Queue::main().after(at, [weak, i, point] {
                // Blocks already scheduled are not withdrawn when the screen closes, so each one
                // checks for itself that the screen is still there and has not ended.
                auto self = weak.lock();
                if (!self || self->hasEnded() || !self->chartView_ || i >= self->dataArray_.size())
                    return;
                self->chartView_->addPoints_toData({point}, self->dataArray_[i]);
                self->plotted_[i].push_back(point);
            });
            at += kDemoPointInterval;
        }
        os::Queue::main().after(at, [weak, i] {
            auto self = weak.lock();
            if (!self || self->hasEnded()) return;
            // Set outright and not counted up, so that the marked row matches the list just drawn.
            self->stage_ = static_cast<int32_t>(i) + 1;
            self->nextStage();
        });
    }
}

// A setting that merely begins with "fd" is enough. nextStage reads the flag at stage 0, so it
// takes effect only if it is set before the start button is pressed.
void FrequencyProTestViewController::monitorExamSetting(const std::string& setting) {
    if (setting.rfind("fd", 0) != 0) return;
    CustomSetting::showInfoOnMonitor("Use fake data. Please start test.");
    useFakeData_ = true;
}

std::optional<std::string> FrequencyProTestViewController::stringForExamSettingInfo() const {
    return std::string("Example: \"fd\" to use fake data\n");
}

// stopped_ keeps a sweep that is already queued from starting and a late completion from being
// judged. Since the pointers are reset, a second call finds no timer and no strict operator left
// to end.
void FrequencyProTestViewController::stopTest() {
    TestProViewController::stopTest();
    stopped_ = true;
    headphoneTimer_.reset();
    if (strictCheckOperator_) strictCheckOperator_->destroy();
    strictCheckOperator_.reset();
}

void FrequencyProTestViewController::closePressed() {
    // Ends the timer and the strict operator before the base class closes the screen.
    stopTest();
    TestProViewController::closePressed();
}
