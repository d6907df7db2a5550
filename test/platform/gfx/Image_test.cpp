#include "gfx/Image.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <span>
#include <utility>
#include <vector>

#include "TestEnvironment.h"
#include "gfx/Context.h"
#include "os/Sandbox.h"

using namespace gfx;

namespace {

class ImageTest : public kvtest::EnvironmentTest {};

// A 2 x 2 image: opaque red, half-transparent green, quarter-transparent blue, clear.
Image fourPixels(double scale = 1) {
    const uint8_t rgba[] = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 64, 0, 0, 0, 0};
    return Image::fromRGBA(2, 2, rgba, scale);
}

int a8(const Color& c) {
    return static_cast<int>(std::lround(c.a * 255));
}

// A two-frame GIF: a red frame, then a blue one, 0.2 s and 0.3 s.
std::string twoFrameGif() {
    std::string out;
    int err = 0;
    auto write = [](GifFileType* g, const GifByteType* data, int len) {
        static_cast<std::string*>(g->UserData)->append(reinterpret_cast<const char*>(data), len);
        return len;
    };
    GifFileType* gif = EGifOpen(&out, write, &err);
    GifColorType colors[2] = {{255, 0, 0}, {0, 0, 255}};
    ColorMapObject* map = GifMakeMapObject(2, colors);
    EGifSetGifVersion(gif, true);
    EGifPutScreenDesc(gif, 4, 4, 1, 0, map);
    for (int frame = 0; frame < 2; ++frame) {
        GraphicsControlBlock gcb{DISPOSAL_UNSPECIFIED, false, frame == 0 ? 20 : 30,
                                 NO_TRANSPARENT_COLOR};
        GifByteType ext[4];
        size_t len = EGifGCBToExtension(&gcb, ext);
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(len), ext);
        EGifPutImageDesc(gif, 0, 0, 4, 4, false, nullptr);
        GifPixelType line[4] = {GifPixelType(frame), GifPixelType(frame), GifPixelType(frame),
                                GifPixelType(frame)};
        for (int y = 0; y < 4; ++y) EGifPutLine(gif, line, 4);
    }
    GifFreeMapObject(map);
    EGifCloseFile(gif, &err);
    return out;
}

// A GIF as small as it gets: a logical screen of width x height, two colours, and `frames` frames
// of one pixel each, with a 0.1 s control block: 19 bytes, 23 a frame and 1, 89 with three frames
// (15 a frame without the control blocks).
std::string tinyGif(int width, int height, int frames, bool control = true) {
    std::string gif = "GIF89a";
    auto word = [&](int v) {
        gif += static_cast<char>(v & 0xFF);
        gif += static_cast<char>((v >> 8) & 0xFF);
    };
    word(width);
    word(height);
    gif += std::string("\x80\0\0", 3);                  // a global table of two colours
    gif += std::string("\xFF\x00\x00\x00\x00\xFF", 6);  // red, blue
    for (int i = 0; i < frames; ++i) {
        if (control) gif += std::string("\x21\xF9\x04\x00\x0A\x00\x00\x00", 8);  // 0.1 s
        gif += '\x2C';  // one pixel at the top left
        word(0);
        word(0);
        word(1);
        word(1);
        gif += '\0';
        gif += std::string("\x02\x02\x44\x01\x00", 5);  // LZW: clear, colour 0, end
    }
    gif += '\x3B';
    return gif;
}

// A JPEG whose frame header says width x height, over the data of a small one.
std::string jpegClaiming(int width, int height) {
    Context ctx({16, 16});
    ctx.setFillColor(Color(0.2, 0.4, 0.6));
    ctx.fillAll();
    std::string jpeg = ctx.makeImage().jpegData(0.9);
    const size_t sof = jpeg.find("\xFF\xC0");
    if (sof == std::string::npos) return {};
    jpeg[sof + 5] = static_cast<char>(height >> 8);
    jpeg[sof + 6] = static_cast<char>(height & 0xFF);
    jpeg[sof + 7] = static_cast<char>(width >> 8);
    jpeg[sof + 8] = static_cast<char>(width & 0xFF);
    return jpeg;
}

// Signature and header chunk of a PNG of width x height, and nothing else.
std::string pngHeaderClaiming(uint32_t width, uint32_t height) {
    std::string png("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    for (uint32_t v : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8) png += static_cast<char>((v >> shift) & 0xFF);
    png += std::string("\x08\x06\0\0\0", 5);
    return png + std::string(4, '\0');
}

}  // namespace

TEST_F(ImageTest, ImagesTooLargeToHoldAreRefusedBeforeTheirPixelsAreAllocated) {
    // The report image that took 4.2 GB: 89 bytes, a 16384 x 16384 screen and three frames.
    const std::string huge = tinyGif(16384, 16384, 3);
    ASSERT_EQ(huge.size(), 89u);
    EXPECT_FALSE(Image::fromData(huge));
    // The same file with a small screen is a valid animation.
    const Image small = Image::fromData(tinyGif(4, 4, 3));
    ASSERT_TRUE(small.isAnimated());
    EXPECT_EQ(small.frames().size(), 3u);
    EXPECT_EQ(small.frames()[0].pixel(0, 0).r, 1);
    EXPECT_EQ(a8(small.frames()[0].pixel(0, 0)), 255);
    EXPECT_EQ(a8(small.frames()[0].pixel(1, 1)), 0);
    // Each frame within its limit, but three of them over the total.
    EXPECT_FALSE(Image::fromData(tinyGif(8192, 8192, 3)));
    // 50 bytes, two frames of one pixel on an 8192 x 8192 screen: 830 MB and 10 s when taken.
    const std::string twoOnLargeScreen = tinyGif(8192, 8192, 2, false);
    ASSERT_EQ(twoOnLargeScreen.size(), 50u);
    EXPECT_FALSE(Image::fromData(twoOnLargeScreen));
    // One budget of 4096 x 4096 pixels for all frames together, and for a single one.
    EXPECT_FALSE(Image::fromData(tinyGif(4096, 4096, 2, false)));
    EXPECT_FALSE(Image::fromData(tinyGif(4097, 4096, 1, false)));
    EXPECT_TRUE(Image::fromData(tinyGif(64, 64, 2, false)).isAnimated());

    // A JPEG is refused by the size in its header, before the decoder allocates for it.
    EXPECT_FALSE(Image::fromData(jpegClaiming(8200, 8200)));
    EXPECT_FALSE(Image::fromData(jpegClaiming(4097, 4096)));
    const Image claimed = Image::fromData(jpegClaiming(100, 60));
    ASSERT_TRUE(claimed);
    EXPECT_EQ(claimed.size(), (Size{100, 60}));

    EXPECT_FALSE(Image::fromData(pngHeaderClaiming(16384, 16384)));
    EXPECT_FALSE(Image::fromData(pngHeaderClaiming(4096, 4097)));
    EXPECT_FALSE(Image::fromData(pngHeaderClaiming(0x7FFFFFFF, 2)));
    // Sides whose product overflows 64 bits.
    EXPECT_FALSE(Image::fromData(pngHeaderClaiming(0xFFFFFFFF, 0xFFFFFFFF)));
}

TEST_F(ImageTest, TemplateTintKeepsEveryPixelsAlpha) {
    Image src = fourPixels();
    Image tinted = src.tinted(Color::rgb255(10, 200, 30));
    ASSERT_EQ(tinted.pixelWidth(), 2);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 2; ++x) {
            Color before = src.pixel(x, y), after = tinted.pixel(x, y);
            EXPECT_EQ(a8(after), a8(before)) << x << "," << y;
            if (a8(after) >= 64) {  // colour is only meaningful where something is visible
                EXPECT_NEAR(after.r * 255, 10, 4) << x << "," << y;
                EXPECT_NEAR(after.g * 255, 200, 4) << x << "," << y;
                EXPECT_NEAR(after.b * 255, 30, 4) << x << "," << y;
            }
        }
    }
    EXPECT_EQ(tinted.renderingMode(), RenderingMode::AlwaysOriginal);
}

TEST_F(ImageTest, OnePointColourImages) {
    Image img = Image::withColor(Color(0.2, 0.4, 0.6, 0.5));
    EXPECT_EQ(img.size(), (Size{1, 1}));
    EXPECT_EQ(img.scale(), 1);
    Color c = img.pixel(0, 0);
    EXPECT_NEAR(c.b, 0.6, 0.01);
    EXPECT_NEAR(c.a, 0.5, 0.01);
    Image big = Image::withColor(Color::red(), {3, 2}, 3);
    EXPECT_EQ(big.pixelWidth(), 9);
    EXPECT_EQ(big.pixelHeight(), 6);
}

TEST_F(ImageTest, PngRoundTripKeepsPixelsAndJpegKeepsColoursClose) {
    Context opaque({40, 30});
    opaque.setFillColor(Color(0.1, 0.5, 0.9));
    opaque.fillAll();
    opaque.setFillColor(Color(0.9, 0.2, 0.3));
    opaque.fillEllipse({5, 5, 25, 17});
    // The header's colour type: 2 for RGB (an opaque picture), 6 for RGB with alpha.
    const struct {
        Image source;
        char colourType;
    } pictures[] = {{fourPixels(2), 6}, {opaque.makeImage(), 2}};
    for (const auto& [source, colourType] : pictures) {
        for (const PngFilter filter : {PngFilter::Adaptive, PngFilter::None, PngFilter::Quick}) {
            SCOPED_TRACE(colourType == 2 ? "opaque" : "translucent");
            SCOPED_TRACE(filter == PngFilter::None    ? "unfiltered"
                         : filter == PngFilter::Quick ? "quick"
                                                      : "adaptive");
            const std::string bytes = source.pngData(filter);
            ASSERT_GT(bytes.size(), 26u);
            EXPECT_EQ(bytes[25], colourType);
            Image png = Image::fromData(bytes, source.scale());
            ASSERT_TRUE(png);
            EXPECT_EQ(png.size(), source.size());
            EXPECT_EQ(png.rgba(), source.rgba());
        }
    }

    Context ctx({16, 16});
    ctx.setFillColor(Color(0.8, 0.3, 0.1));
    ctx.fillAll();
    std::string jpeg = ctx.makeImage().jpegData(0.9);
    ASSERT_GT(jpeg.size(), 100u);
    Image back = Image::fromData(jpeg);
    ASSERT_TRUE(back);
    EXPECT_NEAR(back.pixel(8, 8).r, 0.8, 0.03);
    EXPECT_NEAR(back.pixel(8, 8).g, 0.3, 0.03);
    EXPECT_EQ(a8(back.pixel(8, 8)), 255);
}

TEST_F(ImageTest, RowsAndSinglePixelsReadAsTheWholeCopyGivesThem) {
    const Image image = fourPixels();
    const std::vector<uint8_t> whole = image.rgba();
    ASSERT_EQ(whole.size(), 16u);
    for (int y = 0; y < 2; ++y) {
        std::vector<uint8_t> row(8, 7);
        ASSERT_TRUE(image.rgbaRow(y, row));
        EXPECT_EQ(row, std::vector<uint8_t>(whole.begin() + y * 8, whole.begin() + y * 8 + 8));
        for (int x = 0; x < 2; ++x) {
            const auto at = image.rgbaAt(x, y);
            EXPECT_TRUE(std::equal(at.begin(), at.end(), whole.begin() + (y * 2 + x) * 4));
        }
    }
    // A short row gets the pixels that fit and nothing past them.
    std::vector<uint8_t> part(6, 7);
    ASSERT_TRUE(image.rgbaRow(1, part));
    EXPECT_EQ(part, (std::vector<uint8_t>{0, 0, 255, 64, 7, 7}));
    std::vector<uint8_t> row(8, 7);
    EXPECT_FALSE(image.rgbaRow(2, row));
    EXPECT_FALSE(image.rgbaRow(-1, row));
    EXPECT_FALSE(Image().rgbaRow(0, row));
    EXPECT_EQ(row, std::vector<uint8_t>(8, 7));
    for (const auto& [x, y] : {std::pair{-1, 0}, {2, 0}, {0, 2}, {0, -1}})
        EXPECT_EQ(image.rgbaAt(x, y), (std::array<uint8_t, 4>{})) << x << "," << y;
}

// A camera frame's bytes: the colours rgba() gives, in B G R order, and always opaque.
TEST_F(ImageTest, OpaqueBGRAKeepsEachPixelsColourWithFullAlpha) {
    const Image image = fourPixels();
    const std::vector<uint8_t> rgba = image.rgba();
    const std::vector<uint8_t> bgra = image.opaqueBGRA();
    ASSERT_EQ(bgra.size(), rgba.size());
    for (size_t i = 0; i < rgba.size(); i += 4) {
        const bool clear = rgba[i + 3] == 0;
        EXPECT_EQ(bgra[i], clear ? 0 : rgba[i + 2]) << i / 4;
        EXPECT_EQ(bgra[i + 1], clear ? 0 : rgba[i + 1]) << i / 4;
        EXPECT_EQ(bgra[i + 2], clear ? 0 : rgba[i]) << i / 4;
        EXPECT_EQ(bgra[i + 3], 255) << i / 4;
    }
    EXPECT_TRUE(Image().opaqueBGRA().empty());
}

// Shown in place only where nothing needs undoing: the same bytes as the copy, else none.
TEST_F(ImageTest, OpaqueBGRAPixelsAreTheImagesOwnWhenEveryPixelIsOpaque) {
    const Image opaque = Image::withColor({0.2, 0.4, 0.6, 1}, {3, 2});
    const std::vector<uint8_t> copied = opaque.opaqueBGRA();
    const std::span<const uint8_t> shown = opaque.opaqueBGRAPixels();
    EXPECT_EQ(std::vector<uint8_t>(shown.begin(), shown.end()), copied);
    EXPECT_EQ(shown.size(), 3u * 2 * 4);
    EXPECT_TRUE(fourPixels().opaqueBGRAPixels().empty()) << "some pixels are not opaque";
    EXPECT_TRUE(Image::withColor({0.2, 0.4, 0.6, 0.9}, {3, 2}).opaqueBGRAPixels().empty());
    EXPECT_TRUE(Image::animated({opaque, opaque}, 1).opaqueBGRAPixels().empty());
    EXPECT_TRUE(Image().opaqueBGRAPixels().empty());
}

TEST_F(ImageTest, BadBytesGiveNoImage) {
    for (const std::string& bytes :
         {std::string(), std::string("hello"), std::string("\x89PNG\r\n\x1a\nbroken"),
          std::string("\xFF\xD8\xFF\xE0junk"), std::string("GIF89a")}) {
        EXPECT_FALSE(Image::fromData(bytes)) << bytes.size();
    }
}

TEST_F(ImageTest, GifFramesBecomeAnAnimatedImage) {
    Image gif = Image::fromData(twoFrameGif());
    ASSERT_TRUE(gif.isAnimated());
    ASSERT_EQ(gif.frames().size(), 2u);
    EXPECT_NEAR(gif.duration(), 0.5, 1e-9);
    EXPECT_EQ(gif.size(), (Size{4, 4}));
    EXPECT_EQ(gif.frames()[0].pixel(1, 1).r, 1);
    EXPECT_EQ(gif.frames()[1].pixel(1, 1).b, 1);
    EXPECT_TRUE(gif.frameAt(0.3).sameAs(gif.frames()[1]));
}

TEST_F(ImageTest, NamedImagesComeFromTheBundleWithTheirScale) {
    auto dir = env.root() / "bundle";
    std::filesystem::create_directories(dir / "images");
    os::Sandbox::shared().setResourceDir(dir);
    ASSERT_TRUE(Image::withColor(Color::red(), {2, 2}, 3).writePNG(dir / "images" / "dot@3x.png"));
    ASSERT_TRUE(Image::withColor(Color::blue(), {2, 2}, 1).writePNG(dir / "images" / "dot.png"));
    ASSERT_TRUE(Image::withColor(Color::green(), {4, 4}, 1).writePNG(dir / "plain.png"));

    struct Case {
        const char* name;
        double scale;
        Size size;
    };
    for (const Case& c : {Case{"dot.png", 3, {2, 2}}, Case{"dot", 3, {2, 2}},
                          Case{"dot@3x.png", 3, {2, 2}}, Case{"plain.png", 1, {4, 4}}}) {
        Image img = Image::named(c.name);
        ASSERT_TRUE(img) << c.name;
        EXPECT_EQ(img.scale(), c.scale) << c.name;
        EXPECT_EQ(img.size(), c.size) << c.name;
    }
    EXPECT_FALSE(Image::named("missing.png"));
    EXPECT_FALSE(Image::named("../bundle/plain.png"));
    EXPECT_FALSE(Image::named(""));

    // Decoded once and shared while the environment lives; a bundle file's contents are read
    // anew each time, and a file that was missing is looked for again.
    EXPECT_TRUE(Image::named("dot").sameAs(Image::named("dot")));
    EXPECT_TRUE(Image::named("plain.png").sameAs(Image::named("plain.png")));
    EXPECT_FALSE(Image::fromBundleFile("plain.png").sameAs(Image::fromBundleFile("plain.png")));
    EXPECT_EQ(Image::fromBundleFile("plain.png").size(), (Size{4, 4}));
    // A bundle file is the file of that name, not its scale variant.
    EXPECT_EQ(Image::fromBundleFile("dot.png").scale(), 1);
    EXPECT_EQ(Image::fromBundleFile("dot.png").pixel(0, 0), Color::blue());
    EXPECT_FALSE(Image::fromBundleFile("../bundle/plain.png"));
    ASSERT_TRUE(Image::withColor(Color::red(), {1, 1}, 1).writePNG(dir / "missing.png"));
    EXPECT_TRUE(Image::named("missing.png"));
}

TEST_F(ImageTest, ResizingByNearestNeighbourKeepsHardEdges) {
    Image src = fourPixels();
    Image big = src.resized({8, 8}, 1, false);
    EXPECT_EQ(big.pixel(0, 0), src.pixel(0, 0));
    EXPECT_EQ(big.pixel(3, 3), src.pixel(0, 0));
    EXPECT_EQ(a8(big.pixel(4, 0)), 128);
}
