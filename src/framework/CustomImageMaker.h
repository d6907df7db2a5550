#pragma once
// Draws the named test pictograms (result marks, phone outlines with a finger or a highlighted
// control, the dead-zone box, the compass dial and needle, the close cross) and keeps each drawn
// one as a PNG file in "CustomImage" of the temporary folder, which every run starts empty. A
// pictogram's name is its drawing operation's name with an upper-case first letter
// ("CustomImageTestDeadZoneBox" is drawn by customImageTestDeadZoneBox).
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "core/CheckTypes.h"
#include "gfx/Color.h"
#include "gfx/Context.h"
#include "gfx/Geometry.h"
#include "gfx/Image.h"

class CustomImageMaker {
  public:
    // The shared instance of the current application environment; making it empties the cache.
    static CustomImageMaker& sharedInstance();
    CustomImageMaker();
    CustomImageMaker(const CustomImageMaker&) = delete;
    CustomImageMaker& operator=(const CustomImageMaker&) = delete;

    const std::filesystem::path& savedPath() const { return savedPath_; }

    // The pictogram of a name: from the cache, else drawn and stored; null for a name without a
    // drawing operation.
    static gfx::Image customImage(const std::string& name);
    // Result icons of a score (CustomSetting's pictogram names); null for -999.
    static gfx::Image imageWithCheckScore(CheckScore score);
    static gfx::Image imageWithCheckScoreForOneTap_isPro(CheckScore score, bool isPro);
    // The names of every drawing operation that takes no argument, in table order.
    static std::vector<std::string> pictogramNames();

    std::filesystem::path imagePathWithName(const std::string& name) const;
    bool isImageExist(const std::string& name) const;
    // Writes the PNG atomically; false when it could not.
    bool saveImage_name(const gfx::Image& image, const std::string& name) const;
    gfx::Image imageFromDisk(const std::string& name) const;

    static gfx::Context contextAfterBeginContext(gfx::Size size);
    static gfx::Image imageAfterEndContext(gfx::Context& context);
    // Towards white for 0 <= x <= 1, towards black for -1 <= x < 0, the colour itself beyond.
    static gfx::Color color_Adjust(const gfx::Color& color, float x);

    // ---- drawing operations with parameters ----
    static gfx::Image customImageO_edgeMargin_fillColor(gfx::Size size, double margin,
                                                        const gfx::Color& fill);
    static gfx::Image customImageX_lineWidth_color_ratio_shift(gfx::Size size, double lineWidth,
                                                               const gfx::Color& color,
                                                               double ratio, gfx::Point shift);
    static gfx::Image customImageV_lineWidth_color_margin_vRatio_vShift(gfx::Size size,
                                                                        double lineWidth,
                                                                        const gfx::Color& color,
                                                                        float margin, float vRatio,
                                                                        gfx::Point shift);
    // States: 0 plain, 1 mute switch, 2 volume up, 3 volume down, 4 both volume buttons.
    static gfx::Image customImage_phoneSideSize_bodyColor_state(gfx::Size canvas, gfx::Size side,
                                                                const gfx::Color& body, int state);
    // Content modes as the platform numbers them: 5 top, 6 bottom, 7 left, 8 right, 9 top left,
    // 10 top right, 11 bottom left, 12 bottom right, others centred. Remembers the phone size.
    static gfx::Image customImage_phoneSize_color_contentMode_shift(gfx::Size canvas,
                                                                    gfx::Size phone,
                                                                    const gfx::Color& color,
                                                                    int contentMode, double shift);
    static gfx::Image customImageSideFingerWithState_fromTop(int state, bool fromTop);
    static gfx::Image customImageFrontFingerWithState(int state);
    static gfx::Image customImageTestCompassBackgroundSize(double side);
    static gfx::Image customImageTestCompassPointerSize(double side);

    // ---- the named pictograms ----
    static gfx::Image customImageTestResultPass();
    static gfx::Image customImageTestResultFail();
    static gfx::Image customImageTestResultSkip();
    static gfx::Image customImageTestResultPassGeneral();
    static gfx::Image customImageTestResultFailGeneral();
    static gfx::Image customImageTestResultPassPro();
    static gfx::Image customImageTestResultFailPro();
    static gfx::Image customImageTestHomeButtonClick0();
    static gfx::Image customImageTestHomeButtonClick1();
    static gfx::Image customImageTestHomeButtonClick2();
    static gfx::Image customImageTestSleepButtonClickTop1();
    static gfx::Image customImageTestSleepButtonClickTop2();
    static gfx::Image customImageTestSleepButtonClickSide1();
    static gfx::Image customImageTestSleepButtonClickSide2();
    static gfx::Image customImageTestSleepButtonClickBothSide1();
    static gfx::Image customImageTestSleepButtonClickBothSide2();
    static gfx::Image customImageTestMuteButton();
    static gfx::Image customImageTestAudioController();
    static gfx::Image customImageTestVolumeUpButton();
    static gfx::Image customImageTestVolumeDownButton();
    static gfx::Image customImageTestVolumeButtons();
    static gfx::Image customImageTestVolume();
    static gfx::Image customImageTestDeadZoneBox();
    static gfx::Image customImageTestCompassBackgroundBig();
    static gfx::Image customImageTestCompassBackgroundSmall();
    static gfx::Image customImageTestCompassPointerBig();
    static gfx::Image customImageTestCompassPointerSmall();
    static gfx::Image customImageTestCloseButton();

    // The phone size of the last phone-front drawing (the sleep-button pictograms read it).
    gfx::Size lastPhoneSize() const;
    void setLastPhoneSize(gfx::Size size);

  private:
    std::filesystem::path savedPath_;
    mutable std::mutex mutex_;
    // Pictograms decoded from their files, so that a file is decoded once.
    mutable std::map<std::string, gfx::Image> decoded_;
    gfx::Size lastPhoneSize_;
};
