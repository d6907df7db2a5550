#pragma once
// The audio test screens.

// Registers them with the check flows.
void registerAudioTestScreens();
