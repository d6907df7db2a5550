#pragma once
// Writes frames as an endlessly looping GIF: colours go to a fixed 6x6x6 cube with greys, pixels
// under half alpha are transparent, and each frame replaces the one before.
#include <filesystem>
#include <vector>

#include "gfx/Image.h"

namespace kvtools {

// False when the file cannot be written or the frames differ in size.
bool writeGIF(const std::filesystem::path& path, const std::vector<gfx::Image>& frames,
              double secondsPerFrame);

}  // namespace kvtools
