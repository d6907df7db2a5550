#pragma once
// The memory, CPU and storage benchmarks, the calling and SIM test and the model quiz:
// opened from the single-test list only (a one-tap run checks those types itself).
void registerSystemTestScreens();
