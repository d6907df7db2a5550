#pragma once
// Registers the screens that film or listen on a radio: cameras, face detection, flashlight, GPS,
// NFC and Bluetooth.
void registerCameraAndRadioTestScreens();
