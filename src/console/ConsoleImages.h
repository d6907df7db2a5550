#pragma once
// The pictograms on the console's two buttons, as template images (only their shape counts; the
// buttons tint them white).
#include "gfx/Image.h"

class ConsoleImages {
  public:
    ConsoleImages() = delete;

    // A close cross.
    static gfx::Image closeButtonImage();
    // The tool pictogram of the settings button: the bundle's "login_tool_button.png" when the
    // bundle has it, else a drawn wrench-and-lines mark of the same size.
    static gfx::Image toolButtonImage();
};
