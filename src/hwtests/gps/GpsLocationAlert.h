#pragma once
// The GPS screens' check that location may be used, with the alert that says why not.
#include <functional>
#include <memory>

namespace ui {
class ViewController;
}

namespace gpsscreens {

// Whether location may be used: services on and the permission not refused (an undecided one is
// asked when the updates start). Otherwise, outside a one-tap run, the matching alert is shown
// on `presenter`; each of its buttons runs `close` (the settings one after opening the app's
// settings page).
bool checkLocationUsable(const std::shared_ptr<ui::ViewController>& presenter, bool oneTap,
                         const std::function<void()>& close);
// The location permission was refused (or is restricted).
bool locationRefused();

}  // namespace gpsscreens
