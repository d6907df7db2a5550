#pragma once
// A test's measuring logic apart from its screen: it asks for the permission it needs, prepares
// the hardware, measures, and reports one score with a comment to its creator. This base holds
// what the sound and strict frequency operators share: the outcome fields, the creator's blocks,
// the permission check, the endings (completion, initialisation failure, permission failure,
// skip) and the result dictionary that a screen reads afterwards.
//
// Every ending is delivered once, on the main queue; once the operator is destroyed its
// completion never runs. Operators are made with std::make_shared (by the factory).
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "core/CheckTypes.h"
#include "framework/CheckOperatorDelegate.h"
#include "os/Timer.h"
#include "os/Value.h"

// Keys of operatorInfo.
inline constexpr const char* CheckOperationSoundTestResult = "CheckOperationSoundTestResult";
// In each record of CheckOperationSoundTestResult: whether a tone grew louder with the volume
// through that part (false: it heard, or was heard playing, nothing above the room).
inline constexpr const char* kToneHeard = "kToneHeard";
// In a microphone's record: its quiet room stood far above the quietest microphone's, so what it
// heard was mostly its own hiss and it listened to nothing.
inline constexpr const char* kMicHissing = "kMicHissing";
// A hissing microphone stood far above the quietest of the others, not only above a quiet room.
inline constexpr const char* kMicHissingAboveOthers = "kMicHissingAboveOthers";
// The microphones whose quiet room stood far above the quietest one's, every one the check heard
// the room on, also those it did not listen through: a microphone that hisses is no witness.
inline constexpr const char* CheckOperationSoundHissingMicrophones =
    "CheckOperationSoundHissingMicrophones";
inline constexpr const char* CheckOperationSoundTestChannelResult =
    "CheckOperationSoundTestChannelResult";
inline constexpr const char* CheckOperationFrequencyAssociatedTestID =
    "CheckOperationFrequencyAssociatedTestID";
inline constexpr const char* kCheckOperationFrequencyRawData = "kCheckOperationFrequencyRawData";
inline constexpr const char* CheckOperationFrequencyOtherFinishedTest =
    "CheckOperationFrequencyOtherFinishedTest";
inline constexpr const char* CheckOperationFrequencyChannelVolume =
    "CheckOperationFrequencyChannelVolume";

class CheckOperator : public std::enable_shared_from_this<CheckOperator> {
  public:
    using Completion =
        std::function<void(CheckType type, CheckScore score, const std::string& comment)>;
    using SubCompletion = std::function<void(CheckType type, int32_t process)>;
    using TextBlock = std::function<void(const std::string& text)>;
    using Block = std::function<void()>;

    // Which operator class serves a check type.
    enum class Kind { None, Sound, FrequencyTest };
    static Kind kindForCheckType(CheckType type);

    // The operator of a check type with its delegate, or null for a type without one (and for a
    // kind whose operator is not part of this build).
    static std::shared_ptr<CheckOperator> operatorWithCheckType_delegate_completion(
        CheckType type, std::weak_ptr<CheckOperatorDelegate> delegate, Completion completion);
    static std::shared_ptr<CheckOperator> operatorWithCheckType_completion(CheckType type,
                                                                           Completion completion);
    static std::shared_ptr<CheckOperator> operatorWithCheckType_completion_holdBlock_resumedBlock(
        CheckType type, Completion completion, Block holdBlock, Block resumedBlock);

    CheckOperator();
    virtual ~CheckOperator();
    CheckOperator(const CheckOperator&) = delete;
    CheckOperator& operator=(const CheckOperator&) = delete;

    // The subclass's own set-up runs in its constructor; this sets the fields' initial values.
    void initWithCheckType_completion(CheckType type, Completion completion);

    // ---- blocks ----
    void setCompletion(Completion completion);
    void setSubCompletion(SubCompletion subCompletion);
    void setHoldBlock(Block block);
    void setResumedBlock(Block block);
    void setCancelledBlock(TextBlock block);
    void setInitializationFailBlock(TextBlock block);
    void setPermissionDeniedBlock(TextBlock block);
    void setSkipBlock(TextBlock block);

    // ---- hooks ----
    // Stops the timers, cancels for good, forgets the delegate and lets go of the blocks (the
    // permission-failure block stays).
    virtual void destroy();
    virtual void destroyTimer();
    // Asks for the permission and prepares when not done yet; answers whether it runs.
    virtual bool run();
    virtual bool initialize();
    // 0 denied, 1 allowed, 2 asked (the answer comes later).
    virtual int32_t getPermission();
    virtual int32_t getPermissionWithoutSuccessMethod();
    // Delivers the score and comment to the completion on the main queue, unless cancelled.
    virtual void operationComplete();

    // ---- endings and queries ----
    void operationInitializationFail();
    void operationPermissionDenied();
    // The skip button of the operator's HUD notice.
    void skipTestMethod();
    bool checkIfCancelled();
    bool isSingleTest() const;
    static bool isSingleTestWithDelegate(const std::shared_ptr<CheckOperatorDelegate>& delegate);
    bool hasTest(CheckType type) const;
    bool isTestPassed(CheckType type) const;
    bool isTestFailed(CheckType type) const;
    bool isTestPassedInBasicOrStrict(CheckType type) const;
    bool isTestFailedInBasicOrStrict(CheckType type) const;
    CheckType checkTypeBasic() const;

    // The microphone's record permission: denied or restricted takes the denial path (0); granted
    // answers 1; undetermined asks the user (2) and, on a grant, runs `success` on the main queue.
    int32_t getPermissionMicrophoneWithSuccessMethod(std::function<void(CheckOperator&)> success);

    // A countdown that starts no timer; the ticker fails the test once it runs out.
    void startTestCountDown();
    void countdownTimerTicker();

    // ---- accessors ----
    CheckType checkType() const { return checkType_; }
    CheckType basicCheckType() const { return basicCheckType_; }
    CheckScore score() const { return score_.load(); }
    std::string comment() const;
    std::string initializationFailString() const;
    std::string permissionDeniedString() const;
    std::string examLogReason() const;
    bool isRunning() const { return running_.load(); }
    bool isHold() const { return hold_.load(); }
    std::string holdInfo() const { return {}; }
    bool isCompleted() const { return completed_.load(); }
    bool isCancelled() const { return cancelled_.load(); }
    bool isMemWarning() const { return memWarning_.load(); }
    void setMemWarning(bool warning) { memWarning_.store(warning); }
    bool isInitialized() const { return initialized_.load(); }
    bool isInitializationFailed() const { return initializationFailed_.load(); }
    bool isPermissionAllowed() const { return permissionAllowed_.load(); }
    bool isPermissionDenied() const { return permissionDenied_.load(); }
    std::shared_ptr<CheckOperatorDelegate> operatorDelegate() const;
    void setOperatorDelegate(std::weak_ptr<CheckOperatorDelegate> delegate);
    // The results a screen reads after completion.
    os::Value operatorInfo() const;
    void modifyOperatorInfo(const std::function<void(os::Value&)>& change);
    int32_t remainTime() const { return remainTime_.load(); }

  protected:
    // For the subclasses: the result, the failure texts and the HUD notices they raise.
    void setScore(CheckScore score) { score_.store(score); }
    void setComment(std::string comment);
    void setInitializationFailString(std::string text);
    void setPermissionDeniedString(std::string text);
    void setExamLogReason(std::string key);
    void setUserNoticeInfo(const std::string& key, const std::string& text);
    void setNeedCheckEnvironment(bool need) { needCheckEnvironment_.store(need); }
    bool needCheckEnvironment() const { return needCheckEnvironment_.load(); }
    // Queues `block` on the main queue, run only while the operator lives.
    void onMain(std::function<void(CheckOperator&)> block);

    std::atomic<int32_t> currentProcess_{0};
    os::TimerSlot environmentCheckTimer_;
    os::TimerSlot countdownTimer_;
    mutable std::mutex mutex_;  // guards the texts, the blocks and the dictionaries
    os::Value examLogData_ = os::Value::array();
    SubCompletion subCompletion_;

  private:
    // Takes the one ending; false (logged) when the operator has already ended.
    bool claimEnding(const char* what);
    void failBeforeRunning(const char* what, const TextBlock& blockMember,
                           const std::string& textMember, const char* reasonKey);
    void permissionRefused(const std::string& key);

    CheckType checkType_ = 0;
    CheckType basicCheckType_ = 0;
    std::atomic<CheckScore> score_{CheckScoreNotTested};
    std::atomic<int32_t> remainTime_{0};
    std::string comment_;
    std::string initializationFailString_;
    std::string permissionDeniedString_;
    std::string cancelledString_;
    std::string examLogReason_;
    Completion completion_;
    Block holdBlock_, resumedBlock_;
    TextBlock cancelledBlock_, initializationFailBlock_, permissionDeniedBlock_, skipBlock_;
    os::Value userNoticeInfos_ = os::Value::object();
    os::Value operatorInfo_ = os::Value::object();
    std::weak_ptr<CheckOperatorDelegate> delegate_;

    std::atomic<bool> cancelled_{false};
    std::atomic<bool> running_{false};
    std::atomic<bool> hold_{false};
    std::atomic<bool> completed_{false};
    std::atomic<bool> memWarning_{false};
    std::atomic<bool> initialized_{false};
    std::atomic<bool> initializationFailed_{false};
    std::atomic<bool> permissionAllowed_{false};
    std::atomic<bool> permissionDenied_{false};
    std::atomic<bool> needCheckEnvironment_{false};
    std::atomic<bool> ended_{false};  // an ending has been claimed
};
