// The palette, colour blending, score icons and scaling to the screen's width.
#include <gtest/gtest.h>

#include <cmath>

#include "TestEnvironment.h"
#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "hw/AudioRoute.h"
#include "hw/Device.h"
#include "ui/Screen.h"

namespace {

using PaletteTest = kvtest::EnvironmentTest;

// Pins colour, icon and size helpers to fixed numbers. Colours come out of customColor by index
// and are compared here channel by channel, and the image test carries one of them on into a
// bitmap and back. The scaling and volume tests work through shared objects, the main screen and
// the current device, so they set the state they need before calling a helper. The volume test
// reads its result twice, from the audio object and from the message log.
void expectColor(const gfx::Color& c, double r, double g, double b, double a = 1) {
    // The tolerance is far below one 8-bit step of 1/255, so a channel rounded to bytes, such as
    // 0.34 stored as 87/255, would not pass.
    EXPECT_NEAR(c.r, r, 1e-9);
    EXPECT_NEAR(c.g, g, 1e-9);
    EXPECT_NEAR(c.b, b, 1e-9);
    EXPECT_NEAR(c.a, a, 1e-9);
}

TEST_F(PaletteTest, PaletteEntries) {
    struct Entry {
        uint64_t index;
        double r, g, b;
    };
    // Entries written as n / 255.0 have no short decimal form: 0.235 for index 14's red would be
    // off by about 3e-4. Index 1000, far past the others, expects opaque black rather than a
    // failure.
    const Entry entries[] = {
        {0, 0.75, 0.75, 0.75},
        {1, 1, 1, 1},
        {3, 1, 1, 1},
        {4, 0.2, 0.2, 0.2},
        {6, 0.34, 0.64, 0.91},
        {11, 0, 0.65, 0.37},
        {13, 0.77, 0.73, 0.13},
        {14, 60 / 255.0, 150 / 255.0, 221 / 255.0},
        {15, 217 / 255.0, 240 / 255.0, 1},
        {17, 0.98, 0.51, 0.45},
        {18, 0.99, 0.755, 0.725},
        {19, 1, 1, 1},
        {21, 0.27, 0.65, 0.88},
        {22, 0.635, 0.825, 0.94},
        {23, 74 / 255.0, 74 / 255.0, 74 / 255.0},
        {26, 103 / 255.0, 173 / 255.0, 1},
        {27, 249 / 255.0, 129 / 255.0, 114 / 255.0},
        {28, 1, 1, 1},
        {29, 222 / 255.0, 228 / 255.0, 233 / 255.0},
        {30, 246 / 255.0, 246 / 255.0, 246 / 255.0},
        {31, 0, 0, 0},
        {1000, 0, 0, 0},
    };
    for (const auto& e : entries) {
        SCOPED_TRACE(e.index);
        expectColor(CustomSetting::customColor(e.index), e.r, e.g, e.b);
    }
}

// Fractions outside 0 to 1 give the nearer end colour; unclamped, 1.5 would push red to 1.4. At
// 0.5 red is 0.2 + 0.5 * 0.8 = 0.6, and alpha is blended in the same way.
TEST_F(PaletteTest, ColourBetweenClampsTheFraction) {
    const gfx::Color from{0.2, 0.4, 0.6, 0.0};
    const gfx::Color to{1.0, 0.0, 0.2, 1.0};
    expectColor(CustomUtil::getColorBetween_andColor_adjust(from, to, 1.5f), 1.0, 0.0, 0.2, 1.0);
    expectColor(CustomUtil::getColorBetween_andColor_adjust(from, to, -0.5f), 0.2, 0.4, 0.6, 0.0);
    expectColor(CustomUtil::getColorBetween_andColor_adjust(from, to, 0.5f), 0.6, 0.2, 0.4, 0.5);
}

TEST_F(PaletteTest, OnePointImageOfAColour) {
    const gfx::Image image = CustomSetting::imageWithColor(CustomSetting::customColor(21));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), (gfx::Size{1, 1}));
    EXPECT_EQ(image.scale(), 1);
    const gfx::Color pixel = image.pixel(0, 0);
    // Pixel reads are allowed one 8-bit step of error, unlike the exact palette values.
    EXPECT_NEAR(pixel.r, 0.27, 1.0 / 255);
    EXPECT_NEAR(pixel.g, 0.65, 1.0 / 255);
    EXPECT_NEAR(pixel.b, 0.88, 1.0 / 255);
    EXPECT_NEAR(pixel.a, 1, 1.0 / 255);
    const gfx::Color read = CustomUtil::pixelColorOfImage_x_y(image, 0, 0);
    EXPECT_NEAR(read.r, 0.27, 1.0 / 255);
    // Column 3 lies outside the one-pixel image, and the read gives the clear colour instead of
    // failing.
    EXPECT_EQ(CustomUtil::pixelColorOfImage_x_y(image, 3, 0), gfx::Color::clear());
}

// 100 passes, 60 and 0 fail, -1 and -2 are skipped, and -999 has no icon at all, so callers must
// handle an empty optional.
TEST_F(PaletteTest, ScoreIcons) {
    EXPECT_EQ(CustomSetting::checkScoreImageName(100), "CustomImageTestResultPass");
    EXPECT_EQ(CustomSetting::checkScoreImageName(60), "CustomImageTestResultFail");
    EXPECT_EQ(CustomSetting::checkScoreImageName(0), "CustomImageTestResultFail");
    EXPECT_EQ(CustomSetting::checkScoreImageName(-1), "CustomImageTestResultSkip");
    EXPECT_EQ(CustomSetting::checkScoreImageName(-2), "CustomImageTestResultSkip");
    EXPECT_EQ(CustomSetting::checkScoreImageName(-999), std::nullopt);
    EXPECT_EQ(CustomSetting::checkScoreImageNameForOneTap_isPro(100, true),
              "CustomImageTestResultPassPro");
    EXPECT_EQ(CustomSetting::checkScoreImageNameForOneTap_isPro(60, false),
              "CustomImageTestResultFailGeneral");
    EXPECT_EQ(CustomSetting::checkScoreImageNameForOneTap_isPro(0, true),
              "CustomImageTestResultFailPro");
    // The skip icon takes no Pro or General suffix, whichever flag is passed.
    EXPECT_EQ(CustomSetting::checkScoreImageNameForOneTap_isPro(-1, true),
              "CustomImageTestResultSkip");
    EXPECT_EQ(CustomSetting::checkScoreImageNameForOneTap_isPro(-999, false), std::nullopt);
}

TEST_F(PaletteTest, ScalingFollowsTheScreenWidth) {
    struct Case {
        double width;
        double of16, max18, maxScale1_1, referred;
    };
    // referred: 10 * min(sqrt(W), sqrt(400)) / sqrt(320)
    const Case cases[] = {
        {320, 16, 16, 16, 10},
        {375, 18.75, 18, 17.6, 10 * std::sqrt(375.0) / std::sqrt(320.0)},
        {430, 21.5, 18, 17.6, 10 * std::sqrt(400.0) / std::sqrt(320.0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        // The helpers take no width argument, so the screen must be configured before they are
        // called.
        ui::Screen::main().configure({c.width, 800}, 3, {}, 20);
        EXPECT_DOUBLE_EQ(CustomSetting::scaledSizeOf(16), c.of16);
        EXPECT_DOUBLE_EQ(CustomSetting::scaledSizeOf_maximumSize(16, 18), c.max18);
        EXPECT_NEAR(CustomSetting::scaledSizeOf_maximumScale(16, 1.1), c.maxScale1_1, 1e-12);
        EXPECT_NEAR(CustomSetting::scaledSizeOf_referredSizeFunction_maximumReferredSize(
                        10, [](double w) { return std::sqrt(w); }, std::sqrt(400.0)),
                    c.referred, 1e-12);
    }
}

TEST_F(PaletteTest, AudioVolumeIsSetOnTheMainThread) {
    auto& audio = hw::Device::current().audio();
    // Starting at 0.5 makes the first call a real change and the second, with 0.9 again, a repeat.
    audio.setOutputVolume(0.5f);
    CustomUtil::setAudioVolume(0.9f);
    EXPECT_FLOAT_EQ(audio.outputVolume(), 0.9f);
    CustomUtil::setAudioVolume(0.9f);
    CustomUtil::setAudioVolume(-1);
    EXPECT_FLOAT_EQ(audio.outputVolume(), 0.9f);
    auto lines = CustomSetting::sharedInstance().customMessages();
    ASSERT_GE(lines.size(), 3u);
    // Lines are counted from the end because the shared log may already hold others, and only
    // their endings are compared. The size check above keeps the unsigned subtraction from
    // wrapping.
    EXPECT_TRUE(lines[lines.size() - 3].ends_with("\tVolume is changed. (0.9000)"));
    EXPECT_TRUE(lines[lines.size() - 2].ends_with("\tVolume is the same. (0.9000)"));
    EXPECT_TRUE(lines.back().ends_with("\tInitialize volume UI."));
}

}  // namespace
