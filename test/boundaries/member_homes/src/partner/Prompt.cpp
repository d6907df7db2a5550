/*
 * Showing calls the lower module's static function and discards its result.
 */
#include "partner/Prompt.h"

#include "core/Util.h"

Prompt::Prompt() = default;

void Prompt::show() {
    const int value = Util::local();
    (void)value;
}
