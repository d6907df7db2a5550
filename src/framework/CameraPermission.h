#pragma once
// The camera permission request that the camera screens, the Face ID and depth-scanner screens and
// the one-tap runner share.
#include <functional>

namespace cameraaccess {

// Camera permission for video: true when authorised. Refused before (denied or restricted):
// `denied` runs on the main queue. Undecided: the system asks; a grant runs `granted`, a refusal
// `refused` (`denied` when none is given), both on main. Each callback checks for itself that
// what asked still waits for the answer.
bool checkCameraPermission(std::function<void()> granted, std::function<void()> denied,
                           std::function<void()> refused = {});

}  // namespace cameraaccess
