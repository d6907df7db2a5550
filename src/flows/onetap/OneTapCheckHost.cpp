/*
 * Flags the current stage's part as missing before completing it, while stage() still names it.
 */
#include "flows/onetap/OneTapCheckHost.h"

#include <utility>

#include "core/CustomSetting.h"

void OneTapCheckHost::completeStageWithoutPart(std::string reason) {
    CustomSetting::setPartMissing(stage(), true);
    completeStage(CheckScoreNotTested, std::move(reason));
}
