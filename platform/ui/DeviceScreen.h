#pragma once
// Keeps the main screen's metrics in step with the simulated device's profile: once asked for,
// every profile loaded afterwards configures ui::Screen::main().
namespace ui {

// Configures the main screen from the device's current profile now and at every later load.
void followDeviceScreen();

}  // namespace ui
