// Lengths designed for a 320-point-wide screen, scaled to the main screen's width at the call.
#include <algorithm>

#include "core/CustomSetting.h"
#include "ui/Screen.h"

namespace {

// Multiplies a length by screen width over this width, so 100 becomes 121.875 at 390 points; the
// variants cap the result, the factor or a reference size.
constexpr double kDesignWidth = 320;

double mainScreenWidth() {
    return ui::Screen::main().bounds().width();
}

}  // namespace

double CustomSetting::scaledSizeOf(double length) {
    return length * mainScreenWidth() / kDesignWidth;
}

double CustomSetting::scaledSizeOf_maximumSize(double length, double maximum) {
    return std::min(scaledSizeOf(length), maximum);
}

double CustomSetting::scaledSizeOf_maximumScale(double length, double maximumScale) {
    return length * std::min(mainScreenWidth() / kDesignWidth, maximumScale);
}

double CustomSetting::scaledSizeOf_referredSizeFunction_maximumReferredSize(
    double length, const std::function<double(double)>& referredSize, double maximumReferredSize) {
    // Without a reference function the length stays unscaled.
    if (!referredSize) return length;
    // If the function returns a tenth of the width and the cap is 36, 100 at 390 points gives 100
    // * 36 / 32 = 112.5.
    return length * std::min(referredSize(mainScreenWidth()), maximumReferredSize) /
           referredSize(kDesignWidth);
}
