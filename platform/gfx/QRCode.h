#pragma once
// QR codes from text (its UTF-8 bytes).
#include <string>
#include <vector>

#include "gfx/Image.h"

namespace gfx {

class QRCode {
  public:
    enum class Correction { Low, Medium, Quartile, High };

    // The symbol's modules, row by row (true: dark); empty when the text does not fit a symbol.
    static std::vector<std::vector<bool>> modules(const std::string& text,
                                                  Correction level = Correction::Medium);
    // Black modules on white, one point per module at scale 1, with a quiet zone of `margin`
    // modules on every side; no image when the text does not fit.
    static Image image(const std::string& text, Correction level = Correction::Medium,
                       int margin = 4);
};

}  // namespace gfx
