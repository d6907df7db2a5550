// The application palette, one-point colour images and the check-score icons.
#include "core/CustomSetting.h"
#include "core/CustomUtil.h"

namespace {

// Translates numbers into looks: a palette index into a colour, a colour into a tiny image, and a
// check score into the name of a result icon. The functions change no state, and each has an
// answer for values outside its known cases. This white serves only as the partner in the two
// mixed palette entries.
const gfx::Color kWhite = gfx::Color::white();

}  // namespace

// Callers pass bare numbers, so an entry must keep its index. Anything above 30 gives black.
// Entries in braces use fractions from 0 to 1, while rgb255 takes 0 to 255.
gfx::Color CustomSetting::customColor(uint64_t index) {
    switch (index) {
        case 0:
            return {0.75, 0.75, 0.75};
        case 1:
            return {1, 1, 1};
        case 2:
            return {0.75, 0.75, 0.75};
        case 3:
            return {1, 1, 1};
        case 4:
            return {0.2, 0.2, 0.2};
        case 5:
            return {0.9, 0.9, 0.9};
        case 6:
            return {0.34, 0.64, 0.91};
        case 7:
            return {0.2, 0.2, 0.2};
        case 8:
            return {0.34, 0.64, 0.91};
        case 9:
            return {0.75, 0.75, 0.75};
        case 10:
            return {0.9, 0.9, 0.9};
        case 11:
            return {0, 0.65, 0.37};
        case 12:
            return {0.8, 0.8, 0.8};
        case 13:
            return {0.77, 0.73, 0.13};
        case 14:
            return gfx::Color::rgb255(60, 150, 221);
        case 15:
            return gfx::Color::rgb255(217, 240, 255);
        case 16:
            return {0.7, 0.7, 0.7};
        case 17:
            return {0.98, 0.51, 0.45};
        case 18:
            // Derived from entry 17, so a change there changes this one too.
            return CustomUtil::getColorBetween_andColor_adjust(customColor(17), kWhite, 0.5f);
        case 19:
            return {1, 1, 1};
        case 20:
            return {0.8, 0.8, 0.8};
        case 21:
            return {0.27, 0.65, 0.88};
        case 22:
            // Follows entry 21 in the same way.
            return CustomUtil::getColorBetween_andColor_adjust(customColor(21), kWhite, 0.5f);
        case 23:
            return gfx::Color::rgb255(74, 74, 74);
        case 24:
            return gfx::Color::rgb255(110, 110, 110);
        case 25:
            return gfx::Color::rgb255(200, 200, 200);
        case 26:
            return gfx::Color::rgb255(103, 173, 255);
        case 27:
            return gfx::Color::rgb255(249, 129, 114);
        case 28:
            return {1, 1, 1};
        case 29:
            return gfx::Color::rgb255(222, 228, 233);
        case 30:
            return gfx::Color::rgb255(246, 246, 246);
        default:
            return gfx::Color::black();
    }
}

// One point at scale 1 is enough for a plain fill, since the user of the image stretches it.
gfx::Image CustomSetting::imageWithColor(const gfx::Color& color) {
    return gfx::Image::withColor(color, {1, 1}, 1);
}

// No value means that no icon is to be shown. A partly passed check gets the fail icon, and a
// score without a case of its own, such as not tested, gets the skip icon.
std::optional<std::string> CustomSetting::checkScoreImageName(CheckScore score) {
    switch (score) {
        case CheckScorePassed:
            return "CustomImageTestResultPass";
        case CheckScoreFailed:
        case CheckScorePartlyPassed:
            return "CustomImageTestResultFail";
        case CheckScoreNone:
            return std::nullopt;
        default:
            return "CustomImageTestResultSkip";
    }
}

// Pass and fail have separate professional and general icons, while skip is shared by both.
std::optional<std::string> CustomSetting::checkScoreImageNameForOneTap_isPro(CheckScore score,
                                                                             bool isPro) {
    switch (score) {
        case CheckScorePassed:
            return isPro ? "CustomImageTestResultPassPro" : "CustomImageTestResultPassGeneral";
        case CheckScoreFailed:
        case CheckScorePartlyPassed:
            return isPro ? "CustomImageTestResultFailPro" : "CustomImageTestResultFailGeneral";
        case CheckScoreNone:
            return std::nullopt;
        default:
            return "CustomImageTestResultSkip";
    }
}
