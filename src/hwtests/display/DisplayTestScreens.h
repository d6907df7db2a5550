#pragma once
// The display's own tests: the professional colour test (painted blocks over five colours) and
// the brightness steps. Only the colour test has a check type; the brightness screen is made
// directly by whoever wants it.
#include "hwtests/display/BrightnessTestViewController.h"
#include "hwtests/display/ScreenDisplayTestViewController.h"

// Registers the colour test with the check flows: over the whole window in a one-tap run.
void registerDisplayTestScreens();
