// The pictograms' drawing operations, each in a context of its own at scale 1.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/CustomSetting.h"
#include "framework/CustomImageMaker.h"
#include "gfx/Path.h"

namespace {

// Draws each pictogram into a fresh context, with y growing downwards, and returns the finished
// image. Simple marks are computed from canvas size and line width; composite ones lay a finger
// picture over a phone drawing. Holes such as the screen or the home button are cut with the clear
// blend, so they must follow the fill they cut and precede whatever is drawn inside them. The
// phone-front drawing also records its phone size in the shared instance, and the top and
// right-side sleep-button pictograms read it back, so they must draw the phone first.
constexpr double kPi = std::numbers::pi;

// Colour, width and cap stay set on the context afterwards. The line join is not touched, so a
// caller that needs a certain join sets it before calling.
void strokeWith(gfx::Context& c, const gfx::Path& path, const gfx::Color& color, double width,
                gfx::LineCap cap) {
    c.setStrokeColor(color);
    c.setLineWidth(width);
    c.setLineCap(cap);
    c.stroke(path);
}

// The fill colour stays set on the context afterwards.
void fillWith(gfx::Context& c, const gfx::Path& path, const gfx::Color& color) {
    c.setFillColor(color);
    c.fill(path);
}

// Fills `path` with transparency (the clear blend).
void clearShape(gfx::Context& c, const gfx::Path& path) {
    // The saved state confines the clear blend to this one fill; without it, later drawing in the
    // same context would erase instead of paint. The black has no effect on the result, as
    // clearing ignores the source colour.
    gfx::Context::Saved saved(c);
    c.setBlendMode(gfx::BlendMode::Clear);
    c.setFillColor(gfx::Color::black());
    c.fill(path);
}

// strokeWith runs inside the saved state, so its colour, width and cap are dropped along with the
// clear blend.
void clearStroke(gfx::Context& c, const gfx::Path& path, double width, gfx::LineCap cap) {
    gfx::Context::Saved saved(c);
    c.setBlendMode(gfx::BlendMode::Clear);
    strokeWith(c, path, gfx::Color::black(), width, cap);
}

// A finger picture drawn over a half-transparent disc, only where the disc is.
gfx::Image fingerOverDisc(const gfx::Image& finger,
                          const std::function<void(gfx::Context&, gfx::Size)>& drawFinger,
                          int state) {
    // Without a finger picture the result is a plain 120 x 120 disc, so callers still get a size
    // they can lay out with.
    const gfx::Size size = finger ? finger.size() : gfx::Size{120, 120};
    gfx::Context c = CustomImageMaker::contextAfterBeginContext(size);
    gfx::Color disc = CustomSetting::customColor(14);
    disc.a = 0.5;
    c.setFillColor(disc);
    // Inset by one point on each side: at 120 x 120 the disc spans 1 to 119.
    c.fillEllipse({1, 1, size.width - 2, size.height - 2});
    // A negative state leaves the disc without a finger, as homeButtonClick(-1) uses it.
    if (state >= 0 && finger) {
        gfx::Context::Saved saved(c);
        // Source-atop keeps the alpha already on the canvas: the finger vanishes outside the disc
        // and takes on its half transparency inside. The disc therefore has to be filled first.
        c.setBlendMode(gfx::BlendMode::SourceAtop);
        drawFinger(c, size);
    }
    return CustomImageMaker::imageAfterEndContext(c);
}

// The home-button pictogram of a finger state (-1: none) on the phone front.
gfx::Image homeButtonClick(int fingerState) {
    const gfx::Size canvas{720, 720};
    // Content mode 5 puts the phone at the top, so it covers y 0 to 670 and x 192 to 528, with 50
    // points left free below it.
    const gfx::Image phone = CustomImageMaker::customImage_phoneSize_color_contentMode_shift(
        canvas, {336, 670}, gfx::Color::white(0.55), 5, 0);
    gfx::Context c = CustomImageMaker::contextAfterBeginContext(canvas);
    c.drawImage(phone, {0, 0, canvas.width, canvas.height});
    const gfx::Image finger = CustomImageMaker::customImageFrontFingerWithState(fingerState);
    const gfx::Size f = finger.size();
    // Centred and flush with the bottom edge, which brings the disc over the home button. A
    // 120-point disc lands at x 300, y 600; the button spans about y 582 to 641.
    c.drawImage(finger, {(canvas.width - f.width) / 2, canvas.height - f.height, f.width, f.height},
                0.8);
    return CustomImageMaker::imageAfterEndContext(c);
}

// The sleep button on top of the phone, pressed (2) or shown (1).
gfx::Image sleepButtonTop(int stage) {
    // Calls the drawing operation directly instead of going through customImage: a cached picture
    // would skip the phone-front drawing, and lastPhoneSize below would not be refreshed.
    const gfx::Image home = stage == 1 ? CustomImageMaker::customImageTestHomeButtonClick1()
                                       : CustomImageMaker::customImageTestHomeButtonClick2();
    const gfx::Size phone = CustomImageMaker::sharedInstance().lastPhoneSize();
    // The home pictogram is 720 wide, so the canvas is 855 square and homeY is 135. That strip
    // above the phone makes room for the finger.
    const double S = home.size().width + 135;
    gfx::Context c = CustomImageMaker::contextAfterBeginContext({S, S});
    const double homeY = S - home.size().height;
    const double buttonX = S / 2 + 0.3 * phone.width;
    // Only the unpressed stage has a button. For a 336 x 670 phone it is 67.2 wide and 13.4 high
    // and starts 6.7 above the phone's top edge. It is drawn before the phone, which then covers
    // its lower half.
    if (stage == 1) {
        const double length = 0.2 * phone.width, thick = 0.02 * phone.height;
        fillWith(c,
                 gfx::Path::roundedRect(
                     {buttonX - length / 2, homeY - 0.01 * phone.height, length, thick},
                     0.01 * phone.height),
                 gfx::Color::white(0.55));
    }
    c.drawImage(home, {(S - home.size().width) / 2, homeY, home.size().width, home.size().height});
    const gfx::Image finger =
        CustomImageMaker::customImageSideFingerWithState_fromTop(stage == 1 ? 0 : 1, true);
    // Centred on the button horizontally and placed at the very top of the canvas. State 1 moves
    // the finger within its disc; the disc itself stays put.
    c.drawImage(finger,
                {buttonX - finger.size().width / 2, 0, finger.size().width, finger.size().height},
                0.8);
    return CustomImageMaker::imageAfterEndContext(c);
}

// The sleep button on the phone's right side.
gfx::Image sleepButtonSide(int stage) {
    // As in sleepButtonTop, this drawing must run before lastPhoneSize is read, because it is what
    // records the size.
    const gfx::Image home = stage == 1 ? CustomImageMaker::customImageTestHomeButtonClick1()
                                       : CustomImageMaker::customImageTestHomeButtonClick2();
    const gfx::Size phone = CustomImageMaker::sharedInstance().lastPhoneSize();
    // The home pictogram is square and sets the canvas size, so homeY comes out as 0 and phone
    // heights count from the canvas top.
    const double S = home.size().width;
    gfx::Context c = CustomImageMaker::contextAfterBeginContext({S, S});
    const double homeY = S - home.size().height;
    // The button is centred on the phone's right edge, at x 528 for a 336-wide phone on a 720
    // canvas. The phone drawn over it hides the inner half, and leaving the button out for stage 2
    // makes it look pushed in.
    if (stage == 1) {
        const double w = 0.04 * phone.width, h = 0.08 * phone.height;
        fillWith(c,
                 gfx::Path::roundedRect(
                     {S / 2 + phone.width / 2 - w / 2, homeY + 0.2 * phone.height - h / 2, w, h},
                     0.02 * phone.width),
                 gfx::Color::white(0.55));
    }
    c.drawImage(home, {(S - home.size().width) / 2, homeY, home.size().width, home.size().height});
    const gfx::Image finger =
        CustomImageMaker::customImageSideFingerWithState_fromTop(stage == 1 ? 0 : 1, false);
    const gfx::Size f = finger.size();
    // The disc's centre sits 25 points outside the phone's edge, at x 553 and y 134 for the 336 x
    // 670 phone, level with the button.
    c.drawImage(finger,
                {S / 2 + phone.width / 2 - f.width / 2 + 25, 0.2 * phone.height - f.height / 2,
                 f.width, f.height},
                0.8);
    return CustomImageMaker::imageAfterEndContext(c);
}

// The side button and the volume buttons pressed together.
gfx::Image sleepButtonBothSides(int stage) {
    const gfx::Size canvas{720, 720};
    // The layout below uses this size directly instead of lastPhoneSize, so the same value must go
    // to the phone drawing.
    const gfx::Size phone{336, 670};
    const gfx::Image front = CustomImageMaker::customImage_phoneSize_color_contentMode_shift(
        canvas, phone, gfx::Color::white(0.55), 5, 0);
    const double S = canvas.width;
    gfx::Context c = CustomImageMaker::contextAfterBeginContext(canvas);
    c.drawImage(front, {0, 0, canvas.width, canvas.height});
    const double w = 0.04 * phone.width, r = 0.02 * phone.width;
    // Each button straddles a phone edge by half its width: with w = 13.44 the right one starts at
    // x 521.28 and the left one at 185.28.
    const double rightX = S / 2 + phone.width / 2 - w / 2, leftX = S / 2 - phone.width / 2 - w / 2;
    const double volumeLength = 0.08 * phone.height;
    // The two volume buttons lie evenly around a quarter of the phone height. With a length of
    // 53.6 their centres are at about 132.1 and 202.9, which leaves a gap of about 17 points.
    const double upY = 0.25 * phone.height - 0.66 * volumeLength;
    const double downY = 0.25 * phone.height + 0.66 * volumeLength;
    const gfx::Color grey = gfx::Color::white(0.55);
    // The side button and volume up are the pressed pair, so stage 2 leaves them out. Volume down
    // takes no part and is drawn in both stages. The buttons share the phone's grey, so painting
    // them over the phone shows no seam.
    if (stage == 1) {
        const double rightLength = 0.12 * phone.height;
        fillWith(c,
                 gfx::Path::roundedRect(
                     {rightX, 0.25 * phone.height - rightLength / 2, w, rightLength}, r),
                 grey);
        fillWith(c, gfx::Path::roundedRect({leftX, upY - volumeLength / 2, w, volumeLength}, r),
                 grey);
    }
    fillWith(c, gfx::Path::roundedRect({leftX, downY - volumeLength / 2, w, volumeLength}, r),
             grey);
    const gfx::Image finger =
        CustomImageMaker::customImageSideFingerWithState_fromTop(stage == 1 ? 0 : 1, false);
    const gfx::Size f = finger.size();
    c.drawImage(finger,
                {S / 2 + phone.width / 2 - f.width / 2 + 25, 0.25 * phone.height - f.height / 2,
                 f.width, f.height},
                0.8);
    {
        // The same finger mirrored, at the volume-up button.
        gfx::Context::Saved saved(c);
        // This is the left edge of the mirrored finger, whose centre lies 25 points outside the
        // phone's left edge. The origin goes to the finger's right edge before the flip, because
        // after scaling by -1 the picture extends leftwards from the origin and so fills x to x +
        // f.width.
        const double x = S / 2 - phone.width / 2 - f.width / 2 - 25;
        c.translate(x + f.width, upY - f.height / 2);
        c.scaleBy(-1, 1);
        c.drawImage(finger, {0, 0, f.width, f.height}, 0.8);
    }
    return CustomImageMaker::imageAfterEndContext(c);
}

// The side view is as tall as the canvas, which the parameterised drawing relies on for placing
// its controls.
gfx::Image phoneSide(int state) {
    return CustomImageMaker::customImage_phoneSideSize_bodyColor_state(
        {700, 700}, {50, 700}, gfx::Color::white(0.5), state);
}

}  // namespace

// ---- drawing operations with parameters --------------------------------------------------------

gfx::Image CustomImageMaker::customImageO_edgeMargin_fillColor(gfx::Size size, double margin,
                                                               const gfx::Color& fill) {
    gfx::Context c = contextAfterBeginContext(size);
    c.setFillColor(fill);
    // W - m wide, not W - 2m: the disc touches the right and bottom edges.
    c.fillEllipse({margin, margin, size.width - margin, size.height - margin});
    return imageAfterEndContext(c);
}

gfx::Image CustomImageMaker::customImageX_lineWidth_color_ratio_shift(
    gfx::Size size, double lineWidth, const gfx::Color& color, double ratio, gfx::Point shift) {
    gfx::Context c = contextAfterBeginContext(size);
    // A butt end at 45 degrees reaches half the line width / 1.414 beyond its end point on each
    // axis; the extra 1 is the margin to the edge. Width 14 gives k of about 5.95.
    const double k = lineWidth * 0.5 / 1.414 + 1;
    // With ratio 1 on an 80 x 80 canvas the arms run from about 5.95 to 74.05. A smaller ratio
    // shortens them, while shift moves the centre without shortening them.
    const double hx = (size.width - 2 * k) / 2 * ratio, hy = (size.height - 2 * k) / 2 * ratio;
    const double cx = size.width / 2 + shift.x, cy = size.height / 2 + shift.y;
    gfx::Path cross;
    cross.moveTo({cx + hx, cy + hy});
    cross.lineTo({cx - hx, cy - hy});
    cross.moveTo({cx - hx, cy + hy});
    cross.lineTo({cx + hx, cy - hy});
    strokeWith(c, cross, color, lineWidth, gfx::LineCap::Butt);
    return imageAfterEndContext(c);
}

gfx::Image CustomImageMaker::customImageV_lineWidth_color_margin_vRatio_vShift(
    gfx::Size size, double lineWidth, const gfx::Color& color, float margin, float vRatio,
    gfx::Point shift) {
    gfx::Context c = contextAfterBeginContext(size);
    const double v = vRatio, m = margin, L = lineWidth;
    const double a = (size.width - 2 * m - L / std::sqrt(2.0)) / (1 + v);
    const double cx = size.width / 2 + shift.x, cy = size.height / 2 + shift.y;
    // Centres the mark vertically for ratios of 1 or more. The mitred corner reaches L / sqrt(2)
    // below p2, but the butt end only half of that above p3, so the mark moves up by half the
    // difference. For L = 14 this is about 2.5 points, and the mark then spans about 9.9 to 70.1
    // of 80.
    const double o = -L / (4 * std::sqrt(2.0));
    const gfx::Point p1{cx - a * (1 + v) / 2, cy + a * v / 2 - a + o};
    const gfx::Point p2{p1.x + a, cy + a * v / 2 + o};
    const gfx::Point p3{cx + a * (1 + v) / 2, cy - a * v / 2 + o};
    gfx::Path mark;
    mark.moveTo(p1);
    mark.lineTo(p2);
    mark.lineTo(p3);
    // The offset above counts on the pointed corner a mitre join gives; strokeWith leaves the join
    // as set here.
    c.setLineJoin(gfx::LineJoin::Miter);
    strokeWith(c, mark, color, L, gfx::LineCap::Butt);
    return imageAfterEndContext(c);
}

gfx::Image CustomImageMaker::customImage_phoneSideSize_bodyColor_state(gfx::Size canvas,
                                                                       gfx::Size side,
                                                                       const gfx::Color& body,
                                                                       int state) {
    // The body is centred on the canvas, but the controls are placed at fractions of the side
    // height counted from the canvas top. The two line up only if the side is as tall as the
    // canvas.
    gfx::Context c = contextAfterBeginContext(canvas);
    const double W = canvas.width, H = canvas.height, sw = side.width, sh = side.height;
    const double cx = W / 2, h = sw / 2, q = h / 2;
    // For a body of white 0.5 these are greys of 0.25 and 0.75.
    const gfx::Color dark = color_Adjust(body, -0.5f), light = color_Adjust(body, 0.5f);

    fillWith(c, gfx::Path::roundedRect({cx - h, H / 2 - sh / 2, sw, sh}, std::min(sw, sh) / 6),
             body);
    // The ring/silent switch: a cleared slot with its lever.
    const double slotTop = 0.18 * sh - 0.45 * sw;
    // For a 50 x 700 side the slot runs from y 103.5 to 148.5, centred on 0.18 of the height. It
    // is cut after the body is filled and before the lever is drawn into it.
    clearShape(c,
               gfx::Path::roundedRect({cx - q, slotTop, h, 0.9 * sw}, 0.2 * std::min(h, 0.9 * sw)));
    // The lever lies right of the middle. Its ends stop h / 3 short of the slot's ends; the round
    // caps take back h / 6, so a gap of h / 6 stays clear.
    strokeWith(
        c,
        gfx::Path::line({cx + h / 6, slotTop + h / 3}, {cx + h / 6, 0.18 * sh + 0.45 * sw - h / 3}),
        dark, h / 3, gfx::LineCap::Round);
    // The volume buttons, each a disc with a cleared edge and its sign.
    const double edge = std::min(0.06 * sw, 5.0);
    // A 50-wide side gives a 2-point sign; the lower limit keeps the sign at least one point thick
    // on narrow sides.
    const double signWidth = std::max(0.08 * h, 1.0);
    for (const double y : {0.28 * sh, 0.37 * sh}) {
        fillWith(c, gfx::Path::circle({cx, y}, h / 2), dark);
        // The stroke is centred on the disc's rim, so it eats half its width into the disc and
        // half into the body. This transparent ring is what sets the button apart.
        clearStroke(c, gfx::Path::circle({cx, y}, h / 2), edge, gfx::LineCap::Butt);
        strokeWith(c, gfx::Path::line({cx - q / 2, y}, {cx + q / 2, y}), light, signWidth,
                   gfx::LineCap::Butt);
        // Both buttons have the horizontal bar. Only the upper one, at 0.28 of the height, passes
        // this test and gets the upright that turns its minus into a plus.
        if (y < 0.3 * sh)
            strokeWith(c, gfx::Path::line({cx, y - q / 2}, {cx, y + q / 2}), light, signWidth,
                       gfx::LineCap::Butt);
    }
    if (state > 0) {
        double yc = 0, radius = 0;
        switch (state) {
            case 1:
                // The centre is raised by 12 so that the disc also takes in the arrow above the
                // slot. For a 50 x 700 side it spans y 59.5 to 168.5, with the arrow at 86.5.
                yc = 0.18 * sh - 12;
                radius = 0.45 * sw + 32;
                break;
            case 2:
                yc = 0.28 * sh;
                radius = q + 20;
                break;
            case 3:
                yc = 0.37 * sh;
                radius = q + 20;
                break;
            case 4:
                // Midway between the two volume buttons. The radius adds half their distance,
                // 0.045 of the height, so both fit: at 50 x 700 that is 64 points around y 227.5.
                yc = 0.325 * sh;
                radius = q + 0.045 * sh + 20;
                break;
            default:
                break;
        }
        gfx::Color highlight = CustomSetting::customColor(14);
        highlight.a = 0.5;
        // An unknown positive state leaves the radius at 0 and gets no highlight. The disc is
        // painted after the controls and is half transparent, so they show through.
        if (radius > 0) fillWith(c, gfx::Path::circle({cx, yc}, radius), highlight);
    }
    if (state == 1) {
        // A double arrow above the switch.
        const double ya = 0.18 * sh - 0.45 * sw - 17;
        const double left = cx - 0.375 * sw, right = cx + 0.375 * sw;
        gfx::Path arrow;
        arrow.moveTo({left, ya});
        arrow.lineTo({right, ya});
        arrow.moveTo({left + 7, ya - 7});
        arrow.lineTo({left, ya});
        arrow.lineTo({left + 7, ya + 7});
        arrow.moveTo({right - 7, ya - 7});
        arrow.lineTo({right, ya});
        arrow.lineTo({right - 7, ya + 7});
        // Affects the arrow only, as nothing else is stroked after it. The arrow follows the
        // highlight so that it stays fully white.
        c.setLineJoin(gfx::LineJoin::Round);
        strokeWith(c, arrow, gfx::Color::white(), 2, gfx::LineCap::Round);
    }
    return imageAfterEndContext(c);
}

gfx::Image CustomImageMaker::customImage_phoneSize_color_contentMode_shift(
    gfx::Size canvas, gfx::Size phone, const gfx::Color& color, int contentMode, double shift) {
    // The sleep-button helpers read this size after drawing a phone. The call takes the instance's
    // mutex, so no caller may hold it.
    sharedInstance().setLastPhoneSize(phone);
    gfx::Context c = contextAfterBeginContext(canvas);
    const double W = canvas.width, H = canvas.height, pw = phone.width, ph = phone.height;
    double cx = W / 2, cy = H / 2;
    // The two axes are settled separately: a mode that names one edge leaves the other axis
    // centred. The shift moves the phone inwards from the named edge and has no effect on a
    // centred axis. On a 720-high canvas a 670-high phone has its top at 0 in mode 5 and at 50 in
    // mode 6.
    if (contentMode == 7 || contentMode == 9 || contentMode == 11) cx = pw / 2 + shift;
    if (contentMode == 8 || contentMode == 10 || contentMode == 12) cx = W - pw / 2 - shift;
    if (contentMode == 5 || contentMode == 9 || contentMode == 10) cy = ph / 2 + shift;
    if (contentMode == 6 || contentMode == 11 || contentMode == 12) cy = H - ph / 2 - shift;
    const double T = cy - ph / 2;

    const gfx::Path body =
        gfx::Path::roundedRect({cx - pw / 2, T, pw, ph}, 0.13 * std::min(pw, ph));
    fillWith(c, body, color);
    strokeWith(c, body, color, 1, gfx::LineCap::Round);
    // The screen opening leaves 7.6% of the width at each side, 8.8% of the height above and 17.6%
    // below. At 336 x 670 it is about 285 x 493.
    clearShape(c, gfx::Path::roundedRect(
                      {cx - pw / 2 + 0.076 * pw, T + 0.088 * ph, pw - 0.152 * pw, ph - 0.264 * ph},
                      0.022 * std::min(pw, ph)));
    // The margin under the screen is 2 * b high, so a square of side b starting 1.5 * b above the
    // bottom edge sits in its middle.
    const double b = 0.088 * ph;
    clearShape(c, gfx::Path::roundedRect({cx - b / 2, T + ph - 1.5 * b, b, b}, 0.266 * b));
    // A small round hole and the slot beside it share the centre line of the top margin. The hole
    // ends 30 points left of the slot, a fixed distance that does not grow with the phone.
    const double d = 0.088 * ph / 3;
    clearShape(c, gfx::Path::ellipse({cx - pw / 8 - 30 - d, T + 0.044 * ph - d / 2, d, d}));
    clearStroke(c, gfx::Path::line({cx - pw / 8, T + 0.044 * ph}, {cx + pw / 8, T + 0.044 * ph}),
                0.022 * ph, gfx::LineCap::Butt);
    return imageAfterEndContext(c);
}

gfx::Image CustomImageMaker::customImageSideFingerWithState_fromTop(int state, bool fromTop) {
    // A picture that fails to load is handled by fingerOverDisc, which then does not call the
    // lambda.
    const gfx::Image finger = gfx::Image::named("checkup_finger_side.png");
    return fingerOverDisc(
        finger,
        [&](gfx::Context& c, gfx::Size size) {
            // Turned about the centre, and pushed 25 points along its own axis when pressed.
            c.translate(size.width / 2, size.height / 2);
            c.rotate(fromTop ? 0 : -kPi / 2);
            // The 25 points are added in the turned coordinates, so one value serves both the top
            // and the side position. The disc is already painted and does not move with the
            // finger.
            c.translate(-size.width / 2, -size.height / 2 + (state == 1 ? 25 : 0));
            c.drawImage(finger, {0, 0, size.width, size.height});
        },
        state);
}

gfx::Image CustomImageMaker::customImageFrontFingerWithState(int state) {
    const gfx::Image finger = gfx::Image::named("checkup_finger_front.png");
    gfx::Image drawn = fingerOverDisc(
        finger,
        [&](gfx::Context& c, gfx::Size size) {
            // Pressing shrinks the finger by 10 points on each side: a 120 x 120 picture goes from
            // {0, 10, 120, 120} to {10, 20, 100, 100}.
            const double i = state == 1 ? 10 : 0, j = state == 1 ? 20 : 10;
            c.drawImage(finger, {i, j, size.width - 2 * i, size.height - 2 * i});
        },
        state);
    if (state != 1) return drawn;
    // Pressed: two arcs above the finger tip.
    const gfx::Size size = drawn.size();
    // The arcs go into a second context because fingerOverDisc has already returned a finished
    // image. There they are not confined to the disc, as the finger is.
    gfx::Context c = contextAfterBeginContext(size);
    c.drawImage(drawn, {0, 0, size.width, size.height});
    // Both angles have a negative sine, which points upwards here, and they lie evenly on either
    // side of 1.5 pi, so the arcs are symmetric about the finger. Their centre is 10 points below
    // the middle.
    for (const double radius : {60.0, 80.0})
        strokeWith(c,
                   gfx::Path::arc({size.width / 2, size.height / 2 + 10}, radius, 1.1 * kPi,
                                  1.9 * kPi, true),
                   gfx::Color::white(0.5), 10, gfx::LineCap::Butt);
    return imageAfterEndContext(c);
}

gfx::Image CustomImageMaker::customImageTestCompassBackgroundSize(double x) {
    // Each length below is a fraction of x, so the big and small dials are the same picture at two
    // sizes.
    gfx::Context c = contextAfterBeginContext({x, x});
    c.setFillColor(gfx::Color::white());
    c.fillEllipse({0.05 * x, 0.05 * x, 0.9 * x, 0.9 * x});
    const gfx::Point centre{x / 2, x / 2};
    for (int degrees = 0; degrees < 360; degrees += 10) {
        const double angle = degrees / 180.0 * kPi;
        // Of the 36 marks, those at 0, 90, 180 and 270 degrees are longer and darker. At x = 1024
        // all start about 171 from the centre; the long ones end at about 242, the others at about
        // 222.
        const bool major = degrees % 90 == 0;
        const double inner = x / 6, outer = x / 6 + (major ? 0.07 : 0.05) * x;
        const gfx::Point from{centre.x + inner * std::cos(angle),
                              centre.y + inner * std::sin(angle)};
        const gfx::Point to{centre.x + outer * std::cos(angle), centre.y + outer * std::sin(angle)};
        strokeWith(c, gfx::Path::line(from, to), gfx::Color::white(major ? 0.8 : 0.9), 0.02 * x,
                   gfx::LineCap::Round);
    }
    return imageAfterEndContext(c);
}

gfx::Image CustomImageMaker::customImageTestCompassPointerSize(double x) {
    gfx::Context c = contextAfterBeginContext({x, x});
    const gfx::Color ink = CustomSetting::customColor(14);
    const double mid = x / 2;
    fillWith(c, gfx::Path::circle({mid, mid}, 0.045 * x), ink);
    // The needle's base is as wide as the hub disc and its tip points down to x - 2, for example
    // 510 at x = 512. Those last two points leave room for the outline stroked around it.
    const gfx::Path needle = gfx::Path::polygon(
        {{mid + 0.045 * x, mid}, {mid - 0.045 * x, mid}, {mid, mid + (x - 4) / 2}});
    fillWith(c, needle, ink);
    strokeWith(c, needle, ink, 1, gfx::LineCap::Round);
    // Punched last, because the needle's base runs through the centre and would otherwise cover
    // the hole. A ring of 30% of the hub's radius remains.
    clearShape(c, gfx::Path::circle({mid, mid}, 0.0315 * x));
    return imageAfterEndContext(c);
}

// ---- the named pictograms ---------------------------------------------------------------------

gfx::Image CustomImageMaker::customImageTestResultPass() {
    // The pass, fail and skip discs share size and margin and differ only in palette colour, so a
    // change of shape has to be made in all three.
    return customImageO_edgeMargin_fillColor({300, 300}, 1, CustomSetting::customColor(26));
}

gfx::Image CustomImageMaker::customImageTestResultFail() {
    return customImageO_edgeMargin_fillColor({300, 300}, 1, CustomSetting::customColor(27));
}

gfx::Image CustomImageMaker::customImageTestResultSkip() {
    return customImageO_edgeMargin_fillColor({300, 300}, 1, CustomSetting::customColor(25));
}

gfx::Image CustomImageMaker::customImageTestResultPassGeneral() {
    return customImageV_lineWidth_color_margin_vRatio_vShift(
        {80, 80}, 14, gfx::Color::rgb255(31, 122, 183), 1, 2, {0, 0});
}

gfx::Image CustomImageMaker::customImageTestResultFailGeneral() {
    return customImageX_lineWidth_color_ratio_shift({80, 80}, 14, gfx::Color::rgb255(214, 14, 14),
                                                    1, {0, 0});
}

gfx::Image CustomImageMaker::customImageTestResultPassPro() {
    return customImageV_lineWidth_color_margin_vRatio_vShift(
        {80, 80}, 14, CustomSetting::customColor(15), 1, 2, {0, 0});
}

gfx::Image CustomImageMaker::customImageTestResultFailPro() {
    return customImageX_lineWidth_color_ratio_shift({80, 80}, 14, gfx::Color::rgb255(255, 128, 128),
                                                    1, {0, 0});
}

gfx::Image CustomImageMaker::customImageTestHomeButtonClick0() {
    // State -1 leaves out the finger, but its half-transparent disc is still drawn over the home
    // button.
    return homeButtonClick(-1);
}

gfx::Image CustomImageMaker::customImageTestHomeButtonClick1() {
    return homeButtonClick(0);
}

gfx::Image CustomImageMaker::customImageTestHomeButtonClick2() {
    return homeButtonClick(1);
}

gfx::Image CustomImageMaker::customImageTestSleepButtonClickTop1() {
    return sleepButtonTop(1);
}

gfx::Image CustomImageMaker::customImageTestSleepButtonClickTop2() {
    return sleepButtonTop(2);
}

gfx::Image CustomImageMaker::customImageTestSleepButtonClickSide1() {
    return sleepButtonSide(1);
}

gfx::Image CustomImageMaker::customImageTestSleepButtonClickSide2() {
    return sleepButtonSide(2);
}

gfx::Image CustomImageMaker::customImageTestSleepButtonClickBothSide1() {
    return sleepButtonBothSides(1);
}

gfx::Image CustomImageMaker::customImageTestSleepButtonClickBothSide2() {
    return sleepButtonBothSides(2);
}

gfx::Image CustomImageMaker::customImageTestMuteButton() {
    return phoneSide(1);
}

gfx::Image CustomImageMaker::customImageTestAudioController() {
    // Draws the same picture as customImageTestVolume, the side view without a highlight; each
    // name has its own file in the cache.
    return phoneSide(0);
}

gfx::Image CustomImageMaker::customImageTestVolumeUpButton() {
    return phoneSide(2);
}

gfx::Image CustomImageMaker::customImageTestVolumeDownButton() {
    return phoneSide(3);
}

gfx::Image CustomImageMaker::customImageTestVolumeButtons() {
    return phoneSide(4);
}

gfx::Image CustomImageMaker::customImageTestVolume() {
    return phoneSide(0);
}

gfx::Image CustomImageMaker::customImageTestDeadZoneBox() {
    gfx::Context c = contextAfterBeginContext({300, 300});
    const gfx::Path box = gfx::Path::roundedRect({5, 5, 293, 293}, 20);
    fillWith(c, box, {0.788, 0.855, 0.914});
    // Stroked after the fill, so the inner half of the white border lies on top of the box colour.
    strokeWith(c, box, gfx::Color::white(), 5, gfx::LineCap::Butt);
    return imageAfterEndContext(c);
}

gfx::Image CustomImageMaker::customImageTestCompassBackgroundBig() {
    return customImageTestCompassBackgroundSize(1024);
}

gfx::Image CustomImageMaker::customImageTestCompassBackgroundSmall() {
    return customImageTestCompassBackgroundSize(512);
}

gfx::Image CustomImageMaker::customImageTestCompassPointerBig() {
    return customImageTestCompassPointerSize(1024);
}

gfx::Image CustomImageMaker::customImageTestCompassPointerSmall() {
    return customImageTestCompassPointerSize(512);
}

gfx::Image CustomImageMaker::customImageTestCloseButton() {
    // With a 12-point line on 66 x 66 the arms run from about 5.24 to 60.76, which keeps the
    // corners of their ends one point inside the canvas.
    return customImageX_lineWidth_color_ratio_shift({66, 66}, 12, gfx::Color::white(), 1, {0, 0});
}
