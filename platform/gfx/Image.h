#pragma once
// An immutable bitmap image with a size in points and a scale (pixels per point). Copies share the
// pixels. A default-constructed image is "no image".
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "gfx/Color.h"
#include "gfx/Geometry.h"

namespace gfx {

struct Bitmap;

enum class RenderingMode {
    Automatic,       // as the image was made
    AlwaysOriginal,  // drawn in its own colours
    AlwaysTemplate,  // only its alpha counts; drawn in the tint colour
};

// How PNG rows are packed: each as the encoder finds best (pictures, screenshots), or as they are,
// for drawn art of flat colours, which then packs smaller and encodes and decodes about twice as
// fast; or quickly, for pictures taken at every step of a run: one fixed filter for every row,
// quicker to write for a slightly larger file.
enum class PngFilter { Adaptive, None, Quick };

class Image {
  public:
    Image() = default;

    bool isNull() const { return bitmap_ == nullptr && frames_ == nullptr; }
    explicit operator bool() const { return !isNull(); }
    // The same pixels (not a comparison of content).
    bool sameAs(const Image& other) const {
        return bitmap_ == other.bitmap_ && frames_ == other.frames_ && mode_ == other.mode_;
    }

    Size size() const;  // points
    double scale() const { return scale_; }
    int pixelWidth() const;
    int pixelHeight() const;

    RenderingMode renderingMode() const { return mode_; }
    bool isTemplate() const { return mode_ == RenderingMode::AlwaysTemplate; }
    Image withRenderingMode(RenderingMode mode) const;

    // Decodes PNG, JPEG or GIF bytes (a GIF with several frames gives an animated image). A name
    // ending in "@2x"/"@3x" before its extension gives that scale; otherwise `scale`.
    static Image fromData(const std::string& bytes, double scale = 1);
    static Image fromFile(const std::filesystem::path& path, double scale = 1);
    // A bundle image by name ("tab_check.png", "btn-back@3x.png", "maker_fix"): looks in the
    // resource folder's images/ and then the resource folder itself, preferring @3x, then @2x.
    // Decoded once and kept while the environment lives (gfx::NamedImages).
    static Image named(const std::string& name);
    // The bundle file of exactly that name (no scale variant), read and decoded anew at every
    // call, as a resource of a name and type is loaded.
    static Image fromBundleFile(const std::string& name);
    // A rectangle filled with `color` (1 x 1 point at scale 1 unless said otherwise).
    static Image withColor(const Color& color, Size size = {1, 1}, double scale = 1);
    // Unpremultiplied RGBA, 4 bytes per pixel, rows without padding.
    static Image fromRGBA(int width, int height, const uint8_t* rgba, double scale = 1);
    // Frames shown one after the other over `duration` seconds.
    static Image animated(std::vector<Image> frames, double duration);

    bool isAnimated() const { return frames_ != nullptr; }
    // The frames of an animated image (empty for a still one).
    const std::vector<Image>& frames() const;
    double duration() const { return duration_; }
    // The frame shown `elapsed` seconds after an animation began (itself for a still image).
    Image frameAt(double elapsed) const;

    // Every pixel keeps its alpha and takes `color` (fills with "source in" over a copy).
    Image tinted(const Color& color) const;
    // A copy scaled to `size` points at `scale`, smoothly or by nearest neighbour.
    Image resized(Size size, double scale, bool smooth = true) const;

    // Unpremultiplied colour of the pixel at (x, y) in pixels; clear outside the image.
    Color pixel(int x, int y) const;
    std::vector<uint8_t> rgba() const;
    // Row `y` as rgba() lays it out, into `into` (as many pixels as fit), without copying the
    // whole image; false for a row outside it.
    bool rgbaRow(int y, std::span<uint8_t> into) const;
    // The four bytes that rgba() gives for the pixel at (x, y); zeros outside the image.
    std::array<uint8_t, 4> rgbaAt(int x, int y) const;
    // The whole image as 32-bit BGRA rows without padding, every pixel opaque: a pixel that is not
    // keeps its unpremultiplied colour, as rgba() gives it, with full alpha.
    std::vector<uint8_t> opaqueBGRA() const;
    // The image's own pixels as opaqueBGRA() lays them out, without a copy, for as long as the
    // image lives; empty unless the image is still, every pixel opaque and its rows unpadded.
    std::span<const uint8_t> opaqueBGRAPixels() const;

    // Encoded bytes; empty on failure. JPEG quality from 0 to 1.
    std::string pngData(PngFilter filter = PngFilter::Adaptive) const;
    std::string jpegData(double quality = 0.9) const;
    bool writePNG(const std::filesystem::path& path, PngFilter filter = PngFilter::Adaptive) const;
    bool writeJPEG(const std::filesystem::path& path, double quality = 0.9) const;

    // Internal: the pixels behind the image (the first frame of an animated one).
    const std::shared_ptr<const Bitmap>& bitmap() const;
    Image(std::shared_ptr<const Bitmap> bitmap, double scale,
          RenderingMode mode = RenderingMode::Automatic);

  private:
    std::shared_ptr<const Bitmap> bitmap_;
    double scale_ = 1;
    RenderingMode mode_ = RenderingMode::Automatic;
    std::shared_ptr<const std::vector<Image>> frames_;
    double duration_ = 0;
};

}  // namespace gfx
