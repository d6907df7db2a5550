#pragma once
// The battery's test screens: the charge-rate test and the wireless charging test.

// Registers them with the check flows.
void registerBatteryTestScreens();
