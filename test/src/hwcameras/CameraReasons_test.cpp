// What the camera screens give as the reason of a failure: the camera test tells from its frames
// whether the picture stayed black or never changed when the person answered No, and the
// professional flashlight test names the torch levels whose light did not rise.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "HwCamerasTest.h"
#include "camera/CameraTypes.h"
#include "camera/PixelBuffer.h"
#include "core/CheckTypes.h"
#include "hwtests/camera/CameraTestViewController.h"
#include "hwtests/camera/FlashlightProTestViewController.h"
#include "hwtests/camera/PictureWatch.h"

namespace {

using hwcamtest::HwCamerasTest;
using Picture = PictureWatch::Picture;

// A BGRA frame of one grey level, with a lighter square of `patch` over its upper left quarter.
camera::PixelBuffer greyFrame(uint8_t level, uint8_t patch, int width = 64, int height = 48) {
    std::vector<uint8_t> bytes(static_cast<size_t>(width * height) * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint8_t v = x < width / 2 && y < height / 2 ? patch : level;
            uint8_t* pixel = bytes.data() + (static_cast<size_t>(y * width + x)) * 4;
            pixel[0] = pixel[1] = pixel[2] = v;
            pixel[3] = 255;
        }
    return camera::PixelBuffer(width, height, camera::kPixelFormat32BGRA,
                               static_cast<size_t>(width) * 4, std::move(bytes));
}

TEST(PictureWatchTest, TellsBlackStillAndChangingPictures) {
    struct Case {
        const char* what;
        std::vector<std::pair<uint8_t, uint8_t>> frames;  // level, patch
        Picture picture;
    };
    const Case cases[] = {
        {"no frame", {}, Picture::Unseen},
        {"dark frames", {{0, 0}, {3, 3}, {0, 12}}, Picture::Black},
        {"one frame, over and over", {{90, 90}, {90, 90}, {90, 90}}, Picture::Still},
        {"a little rounding is no change", {{90, 90}, {92, 87}}, Picture::Still},
        {"something comes into view", {{90, 90}, {90, 90}, {90, 200}}, Picture::Changing},
        {"the light comes on", {{0, 0}, {120, 120}}, Picture::Changing},
        {"a dim room, but lit", {{20, 20}, {20, 20}}, Picture::Still},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PictureWatch watch;
        for (const auto& [level, patch] : c.frames) watch.look(greyFrame(level, patch));
        EXPECT_EQ(watch.picture(), c.picture);
    }
}

TEST(PictureWatchTest, ResetForgetsAndOddFramesAreNotLookedAt) {
    PictureWatch watch;
    watch.look(greyFrame(0, 0));
    watch.reset();
    EXPECT_EQ(watch.picture(), Picture::Unseen);
    // Another pixel format, or too few bytes for the size it claims: not read.
    watch.look(camera::PixelBuffer(64, 48, camera::kPixelFormat422YpCbCr8, 64 * 4,
                                   std::vector<uint8_t>(64 * 48 * 4, 200)));
    watch.look(camera::PixelBuffer(64, 48, camera::kPixelFormat32BGRA, 64 * 4,
                                   std::vector<uint8_t>(16, 200)));
    watch.look(camera::PixelBuffer(0, 0, camera::kPixelFormat32BGRA, 0, {}));
    EXPECT_EQ(watch.picture(), Picture::Unseen);
    // Frames smaller than the grid are still read.
    watch.look(greyFrame(100, 100, 3, 2));
    watch.look(greyFrame(100, 100, 3, 2));
    EXPECT_EQ(watch.picture(), Picture::Still);
}

TEST_F(HwCamerasTest, TheReasonOfANoIsWhatTheFramesShowed) {
    load("iphone-15-pro");
    EXPECT_EQ(CameraTestViewController::reasonForNo(Picture::Black), "The picture stayed black.");
    EXPECT_EQ(CameraTestViewController::reasonForNo(Picture::Still),
              "The picture did not change at all while the test ran.");
    for (Picture nothingWrong : {Picture::Changing, Picture::Unseen})
        EXPECT_EQ(CameraTestViewController::reasonForNo(nothingWrong),
                  "You answered that the picture was not clear or not moving.");
}

TEST_F(HwCamerasTest, AFailedFlashlightLevelIsNamedInTheReason) {
    load("iphone-15-pro");
    using Levels = std::array<bool, FlashlightProTestViewController::kLevels>;
    struct Case {
        Levels results;
        const char* reason;
    };
    const Case cases[] = {
        {{true, true, true, true, true, true}, ""},
        // The baseline is never judged: its entry does not count.
        {{false, true, true, true, true, true}, ""},
        {{true, true, true, false, true, false},
         "The light the camera measured did not rise with the flashlight at these levels: 60%, "
         "100%."},
        {{true, false, true, true, true, true},
         "The light the camera measured did not rise with the flashlight at these levels: 20%."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FlashlightProTestViewController::failedLevelsReason(c.results), c.reason);
}

// A person's No on a dead camera: the test fails, and its failure message says what the frames
// showed.
TEST_F(HwCamerasTest, ANoOnADeadCameraSaysThePictureStayedBlack) {
    auto screen = presentSingle("iphone-15-pro-aged",
                                CameraTestViewController::initWithCameraType(CameraTypeBackWide),
                                CheckTypeCameraBack);
    ui::Tester tester(window);
    tester.wait(1.0);
    tester.tap(*screen->noBtn());
    tester.wait(0.2);
    EXPECT_TRUE(screen->isFailed());
    const auto& strings = screen->stringDict();
    ASSERT_TRUE(strings.count(kTestStringFailedMessage));
    EXPECT_EQ(strings.at(kTestStringFailedMessage), "The picture stayed black.");
}

}  // namespace
