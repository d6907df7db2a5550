#pragma once
// The alert a test screen shows when a permission it needs is refused: "Reject" closes the test,
// "Go to Settings" opens the settings and closes it too.
#include <functional>
#include <memory>

namespace ui {
class AlertController;
class ViewController;
enum class AlertActionStyle;
}  // namespace ui

namespace hwtests {

// The alert with its two answers; `close` runs after either.
std::shared_ptr<ui::AlertController> settingsAlert(const char* titleKey, const char* messageKey,
                                                   std::function<void()> close,
                                                   ui::AlertActionStyle rejectStyle);
// The same alert with "Reject" as the cancel answer, presented by `presenter` (none: nothing).
void showSettingsAlert(const std::shared_ptr<ui::ViewController>& presenter, const char* titleKey,
                       const char* messageKey, std::function<void()> close);

}  // namespace hwtests
