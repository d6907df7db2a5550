// Every image decoder of the platform (PNG, JPEG, GIF) on the same bytes, and the way the app
// takes an image it was sent (gfx::Image::fromData), then a look at what was decoded.
#include "gfx/Image.h"

#include <string>

#include "FuzzSupport.h"
#include "FuzzTargets.h"
#include "gfx/CairoSupport.h"
#include "gfx/ImageCodec.h"

namespace kvfuzz {

namespace {

void checkFrame(const gfx::Bitmap* bitmap) {
    if (!bitmap) return;
    check(bitmap->width() > 0 && bitmap->height() > 0, "a decoded frame has pixels");
    check(int64_t(bitmap->width()) * bitmap->height() <= gfx::codec::kMaxFramePixels,
          "a decoded frame is not larger than allowed");
}

}  // namespace

int image(const uint8_t* data, size_t size) {
    const std::string bytes(textOf(data, size));
    checkFrame(gfx::codec::decodePNG(bytes).get());
    checkFrame(gfx::codec::decodeJPEG(bytes).get());
    const auto gif = gfx::codec::decodeGIF(bytes);
    check(gif.frames.size() == gif.delays.size(), "a delay for every frame");
    check(gif.frames.size() <= size_t(gfx::codec::kMaxFrames), "no more frames than allowed");
    int64_t pixels = 0;
    for (const auto& frame : gif.frames) {
        checkFrame(frame.get());
        pixels += int64_t(frame->width()) * frame->height();
    }
    check(pixels <= gfx::codec::kMaxTotalPixels, "no more pixels in all than allowed");

    const gfx::Image image = gfx::Image::fromData(bytes, 2);
    if (!image) return 0;
    check(image.pixelWidth() > 0 && image.pixelHeight() > 0, "an image has pixels");
    (void)image.pixel(0, 0);
    (void)image.frameAt(0.5);
    // Small images are encoded again, as a snapshot or an upload would.
    if (int64_t(image.pixelWidth()) * image.pixelHeight() <= 256 * 256)
        check(!image.pngData().empty(), "a decoded image encodes");
    return 0;
}

}  // namespace kvfuzz
