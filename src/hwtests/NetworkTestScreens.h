#pragma once
// The network test screens: the Wi-Fi and cellular speed tests and connection tests.

// Registers them with the check flows.
void registerNetworkTestScreens();
