#pragma once
// The motion, vibration, barometer and biometric test screens of this folder, registered with the
// check flows by one call.
void registerMotionTestScreens();
