#pragma once
// Internal to gfx: PNG, JPEG and GIF coding behind Image.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gfx/CairoSupport.h"

namespace gfx::codec {

// A decoded image is held whole, four bytes a pixel, whatever its file's size: a frame larger than
// this, or frames adding up to more than the total, are refused before their pixels are allocated.
// One budget for every frame of a file together: 4096 x 4096 pixels, 64 MB.
inline constexpr int64_t kMaxTotalPixels = 4096LL * 4096;
inline constexpr int64_t kMaxFramePixels = kMaxTotalPixels;
// Frames of an animation, however small.
inline constexpr int kMaxFrames = 4096;

std::shared_ptr<Bitmap> decodePNG(const std::string& bytes);
std::shared_ptr<Bitmap> decodeJPEG(const std::string& bytes);
struct GifFrames {
    std::vector<std::shared_ptr<Bitmap>> frames;
    std::vector<double> delays;  // seconds
};
// Every frame composed onto the logical screen; no frames when the file is damaged or too large.
GifFrames decodeGIF(const std::string& bytes);

std::string encodePNG(const Bitmap& bitmap, PngFilter filter);
std::string encodeJPEG(const Bitmap& bitmap, int quality);

}  // namespace gfx::codec
