/*
 * Returns a constant 1, with no object or state needed.
 */
#include "core/Util.h"

int Util::local() {
    return 1;
}
