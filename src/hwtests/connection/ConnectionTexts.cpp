/*
 * Builds localization keys from a test's prefix and returns the looked-up texts, either as the
 * whole string table of a screen or as one item joined with its measured value. Both use the same
 * item key format, so a changed item line keeps the wording it had in the list.
 */
#include "hwtests/connection/ConnectionTexts.h"

#include "core/CustomUtil.h"
#include "os/Format.h"
#include "ui/AlertController.h"

namespace ConnectionTexts {

TestViewController::TestStrings strings(const std::string& prefix, int items) {
    TestViewController::TestStrings s;
    s[kTestStringTitle] = CustomUtil::langStr(os::format("%@_TITLE", prefix));
    s[kTestStringItemHeader] = CustomUtil::langStr(os::format("%@_HEADER", prefix));
    // Items count from 1, and the two keys differ in padding: item 1 of prefix P is stored as
    // ITEM_1 but looked up as P_ITEM01.
    for (int i = 1; i <= items; ++i)
        s[os::format("ITEM_%d", i)] = CustomUtil::langStr(os::format("%@_ITEM%02d", prefix, i));
    return s;
}

std::string itemWithValue(const std::string& prefix, int item, const std::string& value) {
    return os::format("%@ : %@", CustomUtil::langStr(os::format("%@_ITEM%02d", prefix, item)),
                      value);
}

void showWarning(TestViewController& screen, const std::string& message) {
    auto alert = ui::AlertController::alertControllerWithTitle_message_preferredStyle(
        CustomUtil::langStr("LOCALIZE_COMMON_NOTICE"), message, ui::AlertControllerStyle::Alert);
    alert->addAction(ui::AlertAction::actionWithTitle_style_handler(
        CustomUtil::langStr("LOCALIZE_COMMON_UNDERSTAND"), ui::AlertActionStyle::Default));
    screen.presentViewController(alert, true);
}

}  // namespace ConnectionTexts
