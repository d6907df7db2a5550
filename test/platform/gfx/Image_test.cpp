#include "gfx/Image.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <fstream>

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

}  // namespace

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
    Image src = fourPixels(2);
    Image png = Image::fromData(src.pngData(), 2);
    ASSERT_TRUE(png);
    EXPECT_EQ(png.size(), (Size{1, 1}));
    EXPECT_EQ(png.rgba(), src.rgba());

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
}

TEST_F(ImageTest, ResizingByNearestNeighbourKeepsHardEdges) {
    Image src = fourPixels();
    Image big = src.resized({8, 8}, 1, false);
    EXPECT_EQ(big.pixel(0, 0), src.pixel(0, 0));
    EXPECT_EQ(big.pixel(3, 3), src.pixel(0, 0));
    EXPECT_EQ(a8(big.pixel(4, 0)), 128);
}
