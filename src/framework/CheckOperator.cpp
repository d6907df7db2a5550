// The test operator base: its endings, the microphone permission, the queries of the one-tap runner
// and the countdown the strict operator uses.
#include "framework/CheckOperator.h"

#include "audio/AudioSession.h"
#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "core/TestUtil.h"
#include "os/Format.h"
#include "os/Queue.h"
#include "shell/HUDView.h"
#include "ui/Label.h"

CheckOperator::CheckOperator() = default;

CheckOperator::~CheckOperator() = default;

// Resets the score only: ended_ and cancelled_ never go back to false, so an operator serves one
// test and a new run needs a new operator.
void CheckOperator::initWithCheckType_completion(CheckType type, Completion completion) {
    checkType_ = type;
    basicCheckType_ = TestUtil::basicCheckType(type);
    score_.store(CheckScoreNotTested);
    std::lock_guard lock(mutex_);
    completion_ = std::move(completion);
}

// ---- blocks ---------------------------------------------------------------------------------

void CheckOperator::setCompletion(Completion completion) {
    std::lock_guard lock(mutex_);
    completion_ = std::move(completion);
}

void CheckOperator::setSubCompletion(SubCompletion subCompletion) {
    std::lock_guard lock(mutex_);
    subCompletion_ = std::move(subCompletion);
}

void CheckOperator::setHoldBlock(Block block) {
    std::lock_guard lock(mutex_);
    holdBlock_ = std::move(block);
}

void CheckOperator::setResumedBlock(Block block) {
    std::lock_guard lock(mutex_);
    resumedBlock_ = std::move(block);
}

void CheckOperator::setCancelledBlock(TextBlock block) {
    std::lock_guard lock(mutex_);
    cancelledBlock_ = std::move(block);
}

void CheckOperator::setInitializationFailBlock(TextBlock block) {
    std::lock_guard lock(mutex_);
    initializationFailBlock_ = std::move(block);
}

void CheckOperator::setPermissionDeniedBlock(TextBlock block) {
    std::lock_guard lock(mutex_);
    permissionDeniedBlock_ = std::move(block);
}

void CheckOperator::setSkipBlock(TextBlock block) {
    std::lock_guard lock(mutex_);
    skipBlock_ = std::move(block);
}

// ---- texts ----------------------------------------------------------------------------------

std::string CheckOperator::comment() const {
    std::lock_guard lock(mutex_);
    return comment_;
}

void CheckOperator::setComment(std::string comment) {
    std::lock_guard lock(mutex_);
    comment_ = std::move(comment);
}

std::string CheckOperator::initializationFailString() const {
    std::lock_guard lock(mutex_);
    return initializationFailString_;
}

void CheckOperator::setInitializationFailString(std::string text) {
    std::lock_guard lock(mutex_);
    initializationFailString_ = std::move(text);
}

std::string CheckOperator::permissionDeniedString() const {
    std::lock_guard lock(mutex_);
    return permissionDeniedString_;
}

void CheckOperator::setPermissionDeniedString(std::string text) {
    std::lock_guard lock(mutex_);
    permissionDeniedString_ = std::move(text);
}

std::string CheckOperator::examLogReason() const {
    std::lock_guard lock(mutex_);
    return examLogReason_;
}

void CheckOperator::setExamLogReason(std::string key) {
    std::lock_guard lock(mutex_);
    examLogReason_ = std::move(key);
}

// A second text under the same key replaces the first, and skipTestMethod then takes down only the
// later one. Notices that can show together need different keys.
void CheckOperator::setUserNoticeInfo(const std::string& key, const std::string& text) {
    std::lock_guard lock(mutex_);
    userNoticeInfos_[key] = text;
}

std::shared_ptr<CheckOperatorDelegate> CheckOperator::operatorDelegate() const {
    std::lock_guard lock(mutex_);
    // Locking the weak pointer keeps the delegate alive while the caller uses it; the answer is
    // null once the creator is gone or when none was set.
    return delegate_.lock();
}

void CheckOperator::setOperatorDelegate(std::weak_ptr<CheckOperatorDelegate> delegate) {
    std::lock_guard lock(mutex_);
    delegate_ = std::move(delegate);
}

os::Value CheckOperator::operatorInfo() const {
    std::lock_guard lock(mutex_);
    return operatorInfo_;
}

// `change` runs with mutex_ held, and a std::mutex cannot be locked twice by one thread, so it
// must not call operatorInfo(), setComment() or another member that locks.
void CheckOperator::modifyOperatorInfo(const std::function<void(os::Value&)>& change) {
    std::lock_guard lock(mutex_);
    change(operatorInfo_);
}

// ---- hooks ----------------------------------------------------------------------------------

void CheckOperator::onMain(std::function<void(CheckOperator&)> block) {
    std::weak_ptr<CheckOperator> weak = weak_from_this();
    os::Queue::main().async([weak, block = std::move(block)] {
        if (auto self = weak.lock()) block(*self);
    });
}

void CheckOperator::destroy() {
    destroyTimer();
    // Set before the blocks go, because a completion already queued by operationComplete looks at
    // this flag when its turn comes.
    cancelled_.store(true);
    std::lock_guard lock(mutex_);
    delegate_.reset();
    completion_ = nullptr;
    subCompletion_ = nullptr;
    holdBlock_ = nullptr;
    resumedBlock_ = nullptr;
    cancelledBlock_ = nullptr;
    skipBlock_ = nullptr;
    initializationFailBlock_ = nullptr;
}

void CheckOperator::destroyTimer() {
    // The timers belong to the main run loop; an ending reached on a background queue lets them
    // go there.
    if (os::isMainThread()) {
        environmentCheckTimer_.reset();
        countdownTimer_.reset();
        return;
    }
    // Off the main thread the timers may still tick after this returns. A timeout such a tick
    // raises once an ending is claimed is dropped by claimEnding.
    onMain([](CheckOperator& self) {
        self.environmentCheckTimer_.reset();
        self.countdownTimer_.reset();
    });
}

bool CheckOperator::run() {
    // Only 0 stops the run here. With 2 the user is still being asked and the preparation goes on,
    // so an initialize() override cannot count on the permission being there.
    if (!permissionAllowed_.load() && getPermission() == 0) return false;
    if (!initialized_.load()) initialize();
    // What initialize() returns is not looked at; the two flags decide, and either one is enough.
    // An override that prepares successfully must therefore set initialized_ by itself or by
    // calling the base.
    if (permissionAllowed_.load() || initialized_.load()) {
        running_.store(true);
        return true;
    }
    return running_.load();
}

bool CheckOperator::initialize() {
    initialized_.store(true);
    return true;
}

int32_t CheckOperator::getPermission() {
    permissionAllowed_.store(true);
    return 1;
}

int32_t CheckOperator::getPermissionWithoutSuccessMethod() {
    permissionAllowed_.store(true);
    return 1;
}

// ---- endings --------------------------------------------------------------------------------

bool CheckOperator::claimEnding(const char* what) {
    // exchange() sets the flag and hands back its old value in one step, so when two queues end
    // the test together exactly one of them sees false and goes on.
    if (!ended_.exchange(true)) return true;
    CustomSetting::showInfoOnMonitorWithType_format(
        5, "%@ of operator %d dropped: it has already ended", std::string(what), checkType_);
    return false;
}

// Not a plain query: for a cancelled operator it also clears running_.
bool CheckOperator::checkIfCancelled() {
    if (!cancelled_.load()) return false;
    running_.store(false);
    return true;
}

// The score and comment must be in place before this call, since the delivery reads them later on
// the main queue. Cancellation is tested twice: here, and again in the queued block, as destroy()
// can come in between.
void CheckOperator::operationComplete() {
    destroyTimer();
    if (checkIfCancelled()) return;
    if (!claimEnding("completion")) return;
    onMain([](CheckOperator& self) {
        // Destroyed while the delivery waited.
        if (self.cancelled_.load()) return;
        // Set before the completion runs, so that a creator asking isCompleted() or isRunning()
        // from inside it gets the final state.
        self.completed_.store(true);
        self.running_.store(false);
        Completion completion;
        std::string comment;
        {
            std::lock_guard lock(self.mutex_);
            // Copied under the lock but called outside it: the completion may then call comment(),
            // operatorInfo() or destroy(), which lock mutex_ themselves. The copy is made at
            // delivery, so a completion set while the block waited is the one that runs.
            completion = self.completion_;
            comment = self.comment_;
        }
        if (completion) completion(self.checkType_, self.score_.load(), comment);
    });
}

void CheckOperator::operationInitializationFail() {
    initializationFailed_.store(true);
    // The block and text are passed as references without the lock; failBeforeRunning reads them
    // only once it holds mutex_.
    failBeforeRunning("initialization failure", initializationFailBlock_, initializationFailString_,
                      "LOCALIZE_OPERATOR_FAILED_INITIALIZATION");
}

void CheckOperator::operationPermissionDenied() {
    permissionDenied_.store(true);
    failBeforeRunning("permission failure", permissionDeniedBlock_, permissionDeniedString_,
                      "LOCALIZE_OPERATOR_FAILED_PERMISSION_DENIED");
}

// The owner's block takes over the ending when there is one; otherwise the test fails with the
// owner's text, or the default reason.
void CheckOperator::failBeforeRunning(const char* what, const TextBlock& blockMember,
                                      const std::string& textMember, const char* reasonKey) {
    // A late failure must leave comment_ and score_ alone, as the ending that came first may still
    // be waiting to deliver them. claimEnding is called here just for its log line, since ended_
    // is already true.
    if (ended_.load()) {
        claimEnding(what);
        return;
    }
    TextBlock block;
    std::string text;
    {
        std::lock_guard lock(mutex_);
        block = blockMember;
        text = textMember;
    }
    // On this path the completion does not run and the score stays as it was; the owner's block
    // gets the text alone, which may be empty.
    if (block) {
        if (!claimEnding(what)) return;
        completed_.store(true);
        running_.store(false);
        onMain([block, text](CheckOperator&) { block(text); });
        destroyTimer();
        return;
    }
    {
        std::lock_guard lock(mutex_);
        // A comment the subclass already set is kept.
        if (comment_.empty()) {
            if (!text.empty()) {
                comment_ = text;
            } else {
                // The log keeps the untranslated key while the comment holds the text shown to the
                // user. With an owner's text the key is left as it was, so permissionRefused can
                // set a more exact one beforehand.
                examLogReason_ = reasonKey;
                comment_ = CustomUtil::langStr(examLogReason_);
            }
        }
    }
    score_.store(CheckScoreFailed);
    // The ending is claimed in there. Claiming it here as well would make operationComplete drop
    // its own completion.
    operationComplete();
}

void CheckOperator::skipTestMethod() {
    if (completed_.load()) return;
    destroyTimer();
    completed_.store(true);
    running_.store(false);
    // completed_ turns true only when a completion is delivered, so a skip pressed between claim
    // and delivery passes the first check and is stopped here.
    if (!claimEnding("skip")) return;
    TextBlock block;
    os::Value notices;
    {
        std::lock_guard lock(mutex_);
        block = skipBlock_;
        notices = userNoticeInfos_;
    }
    // The label is read when the block runs, ahead of the owner's block and the removal of the
    // notices, both of which could change what the HUD shows. No HUD or label gives an empty text.
    onMain([block, notices](CheckOperator&) {
        std::string text;
        if (auto hud = HUDView::sharedInstance(); hud && hud->hudLabel())
            text = hud->hudLabel()->text();
        if (block) block(text);
        for (const auto& [key, notice] : notices.items())
            HUDView::removeInfo(os::stringValue(notice));
    });
}

// ---- permissions ----------------------------------------------------------------------------

void CheckOperator::permissionRefused(const std::string& key) {
    if (permissionDeniedString().empty()) {
        setExamLogReason(key);
        setPermissionDeniedString(CustomUtil::langStr(key));
    }
    operationPermissionDenied();
}

int32_t CheckOperator::getPermissionMicrophoneWithSuccessMethod(
    std::function<void(CheckOperator&)> success) {
    static constexpr const char* kKey = "LOCALIZE_MIC_FAILED_NO_PERMISSION";
    auto& session = audio::AudioSession::sharedInstance();
    switch (session.recordPermission()) {
        case audio::RecordPermission::Denied:
            permissionRefused(kKey);
            return 0;
        case audio::RecordPermission::Granted:
            permissionAllowed_.store(true);
            // `success` is not run when the permission is already there: the caller sees 1 and
            // starts the work itself. Only the answer to a question asked here runs it.
            return 1;
        case audio::RecordPermission::Undetermined:
            break;
    }
    // The question can stay open for long; a weak pointer lets the operator be released meanwhile,
    // and the answer is then ignored.
    std::weak_ptr<CheckOperator> weak = weak_from_this();
    session.requestRecordPermission([weak, success = std::move(success)](bool granted) {
        auto self = weak.lock();
        if (!self) return;
        if (!granted) {
            self->permissionRefused(kKey);
            return;
        }
        self->permissionAllowed_.store(true);
        // The operator's work starts on the main thread, where its creator calls it.
        if (success) self->onMain(success);
    });
    return 2;
}

// ---- queries of the one-tap runner ----------------------------------------------------------

bool CheckOperator::isSingleTestWithDelegate(
    const std::shared_ptr<CheckOperatorDelegate>& delegate) {
    // A null delegate also gives null from the cast, so an operator without a creator, or whose
    // creator is gone, counts as a single test.
    return dynamic_cast<CheckOperatorOneTapRunner*>(delegate.get()) == nullptr;
}

bool CheckOperator::isSingleTest() const {
    return isSingleTestWithDelegate(operatorDelegate());
}

// Without a runner this and the two queries below answer false, so "not failed" does not mean
// "passed".
bool CheckOperator::hasTest(CheckType type) const {
    auto runner = std::dynamic_pointer_cast<CheckOperatorOneTapRunner>(operatorDelegate());
    return runner && runner->hasTest(type);
}

bool CheckOperator::isTestPassed(CheckType type) const {
    auto runner = std::dynamic_pointer_cast<CheckOperatorOneTapRunner>(operatorDelegate());
    return runner && runner->isTestPassed(type);
}

bool CheckOperator::isTestFailed(CheckType type) const {
    auto runner = std::dynamic_pointer_cast<CheckOperatorOneTapRunner>(operatorDelegate());
    return runner && runner->isTestFailed(type);
}

namespace {

// The basic type when it differs, else the strict one; the type itself when it has neither.
CheckType partnerCheckType(CheckType type) {
    const CheckType basic = TestUtil::basicCheckType(type);
    return basic != type ? basic : TestUtil::strictCheckType(type);
}

}  // namespace

bool CheckOperator::isTestPassedInBasicOrStrict(CheckType type) const {
    const CheckType partner = partnerCheckType(type);
    // A type without a partner answers false even when its own test passed; ask isTestPassed for
    // those.
    if (partner == type) return false;
    return isTestPassed(type) || isTestPassed(partner);
}

// Not the opposite of the passed query: with the basic test at 100 and the strict one at 0, both
// answer true.
bool CheckOperator::isTestFailedInBasicOrStrict(CheckType type) const {
    const CheckType partner = partnerCheckType(type);
    if (partner == type) return false;
    return isTestFailed(type) || isTestFailed(partner);
}

CheckType CheckOperator::checkTypeBasic() const {
    return TestUtil::basicCheckType(checkType_);
}

// ---- countdown ------------------------------------------------------------------------------

void CheckOperator::startTestCountDown() {
    CustomSetting::showInfoOnMonitor(os::format("startTestCountDown , %d", checkType_));
    remainTime_.store(-1);
}

void CheckOperator::countdownTimerTicker() {
    CustomSetting::showInfoOnMonitor(os::format("countdownTimerTicker , %d", checkType_));
    // fetch_sub gives the value before the subtraction: from 3, the ticks see 3, 2 and 1, and the
    // third one fails the test. After startTestCountDown has stored -1, the first tick does.
    const int32_t before = remainTime_.fetch_sub(1);
    if (before > 1) return;
    std::weak_ptr<CheckOperator> weak = weak_from_this();
    os::Queue::main().after(0.1, [weak] {
        auto self = weak.lock();
        if (!self) return;
        self->setComment(CustomUtil::langStr("LOCALIZE_COMMON_FAILED_TIME_OUT"));
        self->setScore(CheckScoreFailed);
        self->operationComplete();
    });
}
