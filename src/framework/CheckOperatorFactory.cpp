// Which operator serves a check type, and the factory the professional audio screen calls.
#include "framework/CheckOperator.h"

namespace {

// The sound and strict frequency operators are built on this base separately; until a kind's
// class is part of the build its check types get no operator.
std::shared_ptr<CheckOperator> makeOperatorOfKind(CheckOperator::Kind) {
    return nullptr;
}

}  // namespace

// The grouping follows the operator class, not the name's ending: the right microphone's strict
// type belongs with the Pro types. A check type not listed here gets Kind::None, and so no
// operator, until it is added to one of the two groups.
CheckOperator::Kind CheckOperator::kindForCheckType(CheckType type) {
    switch (type) {
        case CheckTypeSpeaker:
        case CheckTypeMicTop:
        case CheckTypeReceiver:
        case CheckTypeMicBottom:
        case CheckTypeMicFront:
        case CheckTypeMicBack:
        case CheckTypeMicRight:
            return Kind::Sound;
        case CheckTypeSpeakerPro:
        case CheckTypeReceiverPro:
        case CheckTypeMicTopPro:
        case CheckTypeMicBottomPro:
        case CheckTypeMicFrontPro:
        case CheckTypeMicBackPro:
        case CheckTypeMicRightStrict:
            return Kind::FrequencyTest;
        default:
            return Kind::None;
    }
}

std::shared_ptr<CheckOperator> CheckOperator::operatorWithCheckType_delegate_completion(
    CheckType type, std::weak_ptr<CheckOperatorDelegate> delegate, Completion completion) {
    const Kind kind = kindForCheckType(type);
    if (kind == Kind::None) return nullptr;
    auto op = makeOperatorOfKind(kind);
    // On either null return the completion is released without being called, so the caller must
    // test the result instead of waiting for a score.
    if (!op) return nullptr;
    op->initWithCheckType_completion(type, std::move(completion));
    // The delegate arrives after construction, so a subclass constructor cannot ask isSingleTest()
    // or hasTest() about the run; such questions belong in run() or later.
    op->setOperatorDelegate(std::move(delegate));
    return op;
}

std::shared_ptr<CheckOperator> CheckOperator::operatorWithCheckType_completion(
    CheckType type, Completion completion) {
    // The empty delegate makes isSingleTest() true and the questions about other tests answer
    // false.
    return operatorWithCheckType_delegate_completion(type, {}, std::move(completion));
}

std::shared_ptr<CheckOperator>
CheckOperator::operatorWithCheckType_completion_holdBlock_resumedBlock(CheckType type,
                                                                       Completion completion,
                                                                       Block holdBlock,
                                                                       Block resumedBlock) {
    auto op = operatorWithCheckType_completion(type, std::move(completion));
    // A type without an operator gives null here too, and the two blocks are then dropped.
    if (op) {
        op->setHoldBlock(std::move(holdBlock));
        op->setResumedBlock(std::move(resumedBlock));
    }
    return op;
}
