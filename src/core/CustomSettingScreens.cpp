// Screen look-ups of the settings object.
#include "core/CustomSetting.h"

std::string CustomSetting::topViewControllerClassName() {
    return "(null)";
}
