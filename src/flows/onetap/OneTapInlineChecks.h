#pragma once
// The checks a one-tap run carries out without a screen, by check type: one table says which types
// have one and makes it.
#include <memory>
#include <vector>

#include "core/CheckTypes.h"

class OneTapCheckHost;
class OneTapInlineCheck;

class OneTapInlineChecks {
  public:
    // A new check for `type`, not yet started; null when the runner has none for it.
    static std::shared_ptr<OneTapInlineCheck> make(CheckType type, OneTapCheckHost& host);
    static bool has(CheckType type);
    // Every type of the table, in its order.
    static std::vector<CheckType> types();
};
