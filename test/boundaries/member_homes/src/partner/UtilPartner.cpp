// A member of the lower module's class, defined in the higher module.
#include "core/Util.h"

void Util::login() {}
