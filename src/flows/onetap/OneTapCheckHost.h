#pragma once
// What an inline check of a one-tap run needs of the stage runner that owns it: the current stage,
// the stage's result, the HUD entry with its skip button and the 10-second stage time-out. The
// runner answers it; tests answer it with a small recorder, so the checks run without the runner.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/CheckTypes.h"

namespace ui {
class View;
}

class OneTapCheckHost {
  public:
    using TimeoutBlock = std::function<void(bool expired)>;

    virtual ~OneTapCheckHost() = default;

    // The check type of the stage that runs now; a late callback of an earlier check compares it.
    virtual CheckType stage() const = 0;
    // Sets the stage's score and comment, then marks it completed; safe from any thread.
    virtual void completeStage(int32_t score, std::optional<std::string> comment) = 0;
    // The device lacks the stage's part: not tested, with `reason`, and the part remembered as
    // missing (the certificate shows it as one the model does not have).
    void completeStageWithoutPart(std::string reason);
    // Shows `info` on the HUD with the localised skip button, which skips the stage (-1).
    virtual void showSkipEntry(const std::string& info) = 0;
    // Arms the stage time-out: after 10 s `cleanup` runs with true and the stage ends with 0 and
    // `reason` (what the check waited for in vain) as its comment.
    virtual void startTestTimeoutTimerWithTimeoutBlock(TimeoutBlock cleanup,
                                                       std::optional<std::string> reason) = 0;
    virtual void stopTimeoutTimer() = 0;
    // The camera permission; refusing (or a pending prompt) ends or defers the stage itself.
    virtual bool hasCameraPermission() = 0;
    // The runner's panel, which holds the flashlight's preview.
    virtual std::shared_ptr<ui::View> checkPanel() = 0;
};
