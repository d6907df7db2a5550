#include "app/RunStatus.h"

RunStatus RunStatus::of(const Run& run) {
    if (!run.launched) return {ExitStatus::RunFailed, "the app did not launch"};
    // A control nobody could press is why the run went no further, not the clock.
    if (run.heldUp) return {ExitStatus::NotOperable, *run.heldUp};
    if (run.atGate) return {ExitStatus::MemberGate, *run.atGate};
    if (!run.started) return {ExitStatus::OneTapUnfinished, run.name + " could not be started"};
    if (run.unfinished) return {ExitStatus::OneTapUnfinished, *run.unfinished};
    if (!run.ended) return {ExitStatus::OneTapUnfinished, run.name + " did not end in time"};
    return {};
}
