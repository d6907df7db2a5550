#pragma once
// The launch's links to the status monitors' two recorders: the shared network-usage recorder and
// the shared charge recorder of the app environment, made when the launch asks for them.
#include "app/LaunchLinks.h"

namespace RecorderLinks {

// Fills in the two recorder links of `links`.
void install(LaunchLinks& links);

}  // namespace RecorderLinks
