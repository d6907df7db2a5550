/*
 * Encodes equally sized images as one animated GIF with giflib. palette() and indexOf() are two
 * halves of one mapping, so a change to the layout in one must be made in the other: entries 0 to
 * 215 are the colour cube, 216 to 254 greys, and 255 transparent. writeGIF sends the screen
 * header, the loop extension, and then each frame's control block, descriptor and rows, in the
 * order the format requires.
 */
#include "GifWriter.h"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>

namespace kvtools {

namespace {

constexpr int kTransparent = 255;
constexpr int kCube = 6 * 6 * 6;

struct GifCloser {
    void operator()(GifFileType* gif) const {
        int error = 0;
        EGifCloseFile(gif, &error);
    }
};
struct MapFreer {
    void operator()(ColorMapObject* map) const { GifFreeMapObject(map); }
};

// Rounds 0..255 to the nearest of six levels 51 apart: 25 gives 252 / 255 = 0, and 26 gives 257 /
// 255 = 1.
int cubeLevel(int value) {
    return (value * 5 + 127) / 255;
}

std::array<GifColorType, 256> palette() {
    std::array<GifColorType, 256> colors{};
    for (int i = 0; i < kCube; ++i) {
        colors[i].Red = static_cast<GifByteType>((i / 36) * 51);
        colors[i].Green = static_cast<GifByteType>(((i / 6) % 6) * 51);
        colors[i].Blue = static_cast<GifByteType>((i % 6) * 51);
    }
    for (int i = kCube; i < kTransparent; ++i) {  // 39 greys between the cube's own
        // Entry 216 gets 255 / 40 = 6 and entry 254 gets 39 * 255 / 40 = 248.
        const auto level = static_cast<GifByteType>((i - kCube + 1) * 255 / 40);
        colors[i] = {level, level, level};
    }
    return colors;
}

GifByteType indexOf(const uint8_t* rgba) {
    if (rgba[3] < 128) return kTransparent;
    const int r = rgba[0], g = rgba[1], b = rgba[2];
    // Near-greys use a finer ramp of 41 steps, where 128 rounds to step 20 and so to entry 235.
    // Steps 0 and 40 are the cube's own black and white.
    if (std::max({r, g, b}) - std::min({r, g, b}) < 8) {
        const int grey = (r + g + b) / 3;
        const int step = std::clamp(static_cast<int>(std::lround(grey * 40.0 / 255)), 0, 40);
        if (step == 0) return 0;
        if (step == 40) return kCube - 1;
        return static_cast<GifByteType>(kCube + step - 1);
    }
    // Orange (255, 128, 0) gives 5 * 36 + 3 * 6 + 0 = 198.
    return static_cast<GifByteType>(cubeLevel(r) * 36 + cubeLevel(g) * 6 + cubeLevel(b));
}

bool putLoopExtension(GifFileType* gif) {
    const char kApplication[] = "NETSCAPE2.0";
    const GifByteType loop[3] = {1, 0, 0};  // forever
    return EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
           EGifPutExtensionBlock(gif, 11, kApplication) == GIF_OK &&
           EGifPutExtensionBlock(gif, 3, loop) == GIF_OK && EGifPutExtensionTrailer(gif) == GIF_OK;
}

}  // namespace

bool writeGIF(const std::filesystem::path& path, const std::vector<gfx::Image>& frames,
              double secondsPerFrame) {
    if (frames.empty()) return false;
    const int width = frames.front().pixelWidth(), height = frames.front().pixelHeight();
    for (const auto& frame : frames)
        if (frame.pixelWidth() != width || frame.pixelHeight() != height) return false;

    int error = 0;
    std::unique_ptr<GifFileType, GifCloser> gif(EGifOpenFileName(path.c_str(), false, &error));
    if (!gif) return false;
    // Extensions need GIF89a, and the version must be set before the screen descriptor writes the
    // header.
    EGifSetGifVersion(gif.get(), true);
    auto colors = palette();
    std::unique_ptr<ColorMapObject, MapFreer> map(GifMakeMapObject(256, colors.data()));
    if (!map || EGifPutScreenDesc(gif.get(), width, height, 8, 0, map.get()) != GIF_OK)
        return false;
    if (!putLoopExtension(gif.get())) return false;

    GraphicsControlBlock control{};
    // Without clearing, a frame's opaque pixels would show through the transparent ones of the
    // next.
    control.DisposalMode = DISPOSE_BACKGROUND;
    control.UserInputFlag = false;
    // GIF counts delays in hundredths of a second: 0.05 becomes 5.
    control.DelayTime = static_cast<int>(std::lround(secondsPerFrame * 100));
    control.TransparentColor = kTransparent;
    GifByteType extension[4];
    const auto extensionSize = EGifGCBToExtension(&control, extension);

    std::vector<GifByteType> row(static_cast<size_t>(width));
    for (const auto& frame : frames) {
        // A control block applies only to the image after it, so it is repeated for every frame.
        if (EGifPutExtension(gif.get(), GRAPHICS_EXT_FUNC_CODE, static_cast<int>(extensionSize),
                             extension) != GIF_OK ||
            EGifPutImageDesc(gif.get(), 0, 0, width, height, false, nullptr) != GIF_OK)
            return false;
        const auto rgba = frame.rgba();
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x)
                row[static_cast<size_t>(x)] =
                    indexOf(&rgba[(static_cast<size_t>(y) * width + x) * 4]);
            if (EGifPutLine(gif.get(), row.data(), width) != GIF_OK) return false;
        }
    }
    // Closing writes the trailer; a failure there is a failed file.
    GifFileType* raw = gif.release();
    // Released first, so that the deleter cannot close the file a second time.
    return EGifCloseFile(raw, &error) == GIF_OK;
}

}  // namespace kvtools
