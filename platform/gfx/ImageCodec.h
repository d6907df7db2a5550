#pragma once
// Internal to gfx: PNG, JPEG and GIF coding behind Image.
#include <memory>
#include <string>
#include <vector>

#include "gfx/CairoSupport.h"

namespace gfx::codec {

std::shared_ptr<Bitmap> decodePNG(const std::string& bytes);
std::shared_ptr<Bitmap> decodeJPEG(const std::string& bytes);
struct GifFrames {
    std::vector<std::shared_ptr<Bitmap>> frames;
    std::vector<double> delays;  // seconds
};
GifFrames decodeGIF(const std::string& bytes);

std::string encodePNG(const Bitmap& bitmap);
std::string encodeJPEG(const Bitmap& bitmap, int quality);

}  // namespace gfx::codec
