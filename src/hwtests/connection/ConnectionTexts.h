#pragma once
// The texts of the connection tests' item lists, from a key prefix.
#include <string>

#include "framework/TestViewController.h"

namespace ConnectionTexts {

// TITLE, ITEM_HEADER and ITEM_1 ... ITEM_<items> of `prefix`.
TestViewController::TestStrings strings(const std::string& prefix, int items);
// "%@ : %@" of the stage's item text and `value`.
std::string itemWithValue(const std::string& prefix, int item, const std::string& value);
// Shows the not-ready alert with `message` over `screen`.
void showWarning(TestViewController& screen, const std::string& message);

}  // namespace ConnectionTexts
