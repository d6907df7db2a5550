#pragma once
// The touch dead-zone screens (the whole-screen grid and the edge ring), registered with the check
// flows: both lie over the whole window in a one-tap run.

// Registers the dead-zone screens for their check types.
void registerDeadZoneTestScreens();
