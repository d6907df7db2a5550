/*
 * Draws the guide pictures for the button and plug screens from simple vector shapes. Each picture
 * gets its own context, is laid out in fractions of the requested size and is handed back through
 * finish, so no drawing state passes between calls. Some pictures build on others: the top-jack
 * headset is the plug picture flipped, and the ear frames reuse a half-size phone front.
 */
#include "hwtests/buttons/ButtonTestPictures.h"

#include <algorithm>

#include "gfx/Color.h"
#include "gfx/Context.h"
#include "gfx/Path.h"

namespace buttonpictures {

namespace {

const gfx::Color kBody = gfx::Color::white(0.55);
const gfx::Color kAccent = gfx::Color(0.96, 0.52, 0.42);

gfx::Image finish(gfx::Context& context) {
    return context.takeImage();
}

void outline(gfx::Context& c, const gfx::Rect& body) {
    c.setStrokeColor(kBody);
    // The line grows with the phone but never drops below 2: a body 200 wide gets 6, one 50 wide
    // gets 2 instead of 1.5.
    c.setLineWidth(std::max(2.0, body.width() * 0.03));
    c.stroke(gfx::Path::roundedRect(body, body.width() * 0.14));
}

gfx::Image phoneWithPlug(double side, bool headset) {
    gfx::Context c({side, side}, 2);
    // The lower part of the phone fills the top two thirds; the plug comes up from below.
    const gfx::Rect body{side * 0.25, -side * 0.4, side * 0.5, side * 0.9};
    outline(c, body);
    c.setFillColor(kBody);
    // For a side of 100 the body runs from -40 to 50, so its top is cut off by the picture's edge
    // and the plug has the space below 50.
    const double bottom = body.maxY();
    c.fillRect({side * 0.47, bottom - side * 0.02, side * 0.06, side * 0.015});
    // The headset plug is thin and sits near the phone's left edge; the cable plug is wider and
    // centred on the port slot.
    const double plugX = headset ? side * 0.32 : side * 0.5;
    const double plugW = headset ? side * 0.04 : side * 0.09;
    c.setFillColor(kAccent);
    c.fill(gfx::Path::roundedRect({plugX - plugW / 2, bottom + side * 0.04, plugW, side * 0.14},
                                  plugW * 0.3));
    c.setStrokeColor(kAccent);
    c.setLineWidth(side * 0.02);
    // The cord starts where the plug ends and runs off the lower edge: from 68 to 100 for a side
    // of 100.
    c.strokeLine({plugX, bottom + side * 0.18}, {plugX, side});
    // The arrow: into the port.
    c.setLineWidth(side * 0.012);
    // This is the arrow's tip. Since y grows downwards, the shaft starts below it and points up at
    // the phone.
    const double ax = plugX + side * 0.12, ay = bottom + side * 0.06;
    c.strokeLine({ax, ay + side * 0.14}, {ax, ay});
    c.strokeLine({ax - side * 0.03, ay + side * 0.04}, {ax, ay});
    c.strokeLine({ax + side * 0.03, ay + side * 0.04}, {ax, ay});
    return finish(c);
}

}  // namespace

gfx::Image phoneWithHeadset(double side, bool jackOnTop) {
    if (!jackOnTop) return phoneWithPlug(side, true);
    // The same phone and plug turned upside down: the jack is on the top edge.
    gfx::Context c({side, side}, 2);
    // The shift must come before the flip: together they map y to side - y, so a plug at 54 to 68
    // of 100 lands at 32 to 46. In the other order everything would fall outside the picture.
    c.translate(0, side);
    c.scaleBy(1, -1);
    c.drawImage(phoneWithPlug(side, true), {0, 0, side, side});
    return finish(c);
}

bool headphoneJackOnTop(const std::string& modelIdentifier) {
    // The tablets match by prefix, the phone only by its exact identifier.
    return modelIdentifier.starts_with("iPad") || modelIdentifier == "iPhone4,1";
}

gfx::Image phoneWithCable(double side) {
    return phoneWithPlug(side, false);
}

gfx::Image phoneFront(double width, double height) {
    gfx::Context c({width, height}, 2);
    const gfx::Rect body{width * 0.05, height * 0.02, width * 0.9, height * 0.96};
    outline(c, body);
    c.setFillColor(kBody);
    c.fill(gfx::Path::roundedRect({width * 0.38, height * 0.06, width * 0.24, height * 0.015},
                                  height * 0.007));
    c.setFillColor(kAccent);
    c.fillEllipse({width * 0.68, height * 0.055, width * 0.05, width * 0.05});
    return finish(c);
}

gfx::Image hand(double width, double height) {
    gfx::Context c({width, height}, 2);
    // Slightly translucent, so the phone shows through when the hand slides over it.
    const gfx::Color skin = gfx::Color(0.93, 0.76, 0.62, 0.9);
    c.setFillColor(skin);
    c.fillEllipse({width * 0.2, height * 0.35, width * 0.6, height * 0.45});
    for (int f = 0; f < 4; ++f) {
        // At a width of 100 the fingers start at 22, 36.5, 51 and 65.5, each 11 wide. The two
        // outer ones sit lower, and all reach into the palm.
        const double x = width * (0.22 + f * 0.145);
        c.fill(gfx::Path::roundedRect({x, height * 0.12 + (f == 0 || f == 3 ? height * 0.06 : 0),
                                       width * 0.11, height * 0.35},
                                      width * 0.055));
    }
    c.fill(gfx::Path::roundedRect({width * 0.05, height * 0.45, width * 0.25, width * 0.1},
                                  width * 0.05));
    c.fillRect({width * 0.3, height * 0.75, width * 0.4, height * 0.25});
    return finish(c);
}

std::vector<gfx::Image> earFrames(double width, double height, int count) {
    std::vector<gfx::Image> frames;
    const gfx::Image phone = phoneFront(width * 0.5, height * 0.5);
    for (int i = 0; i < count; ++i) {
        // Runs evenly from 0 to 1: seven frames step by a sixth. A single frame takes 1, the end
        // position, which also avoids dividing by zero. A count of 0 gives an empty list, so a
        // caller that uses back() must ask for at least one.
        const double t = count > 1 ? static_cast<double>(i) / (count - 1) : 1;
        gfx::Context c({width, height}, 2);
        // The ear on the right; the phone slides towards it.
        c.setFillColor(gfx::Color(0.93, 0.76, 0.62));
        c.fillEllipse({width * 0.62, height * 0.2, width * 0.3, height * 0.45});
        c.setFillColor(gfx::Color(0.85, 0.64, 0.52));
        c.fillEllipse({width * 0.7, height * 0.3, width * 0.14, height * 0.25});
        // Drawn after the ear so that the phone covers it. Its left edge moves from 0.05 to 0.45
        // of the width.
        c.drawImage(phone, {width * (0.05 + 0.4 * t), height * 0.22, width * 0.5, height * 0.5});
        frames.push_back(finish(c));
    }
    return frames;
}

gfx::Image homePhone(double side) {
    gfx::Context c({side, side}, 2);
    const gfx::Rect body{side * 0.25, side * 0.02, side * 0.5, side * 0.96};
    outline(c, body);
    c.setStrokeColor(kBody);
    c.setLineWidth(side * 0.012);
    c.strokeRect({side * 0.29, side * 0.14, side * 0.42, side * 0.68});
    c.strokeEllipse({side * 0.455, side * 0.845, side * 0.09, side * 0.09});
    return finish(c);
}

gfx::Image homeFinger(double side, bool pressed) {
    gfx::Context c({side, side}, 2);
    const gfx::Color skin = gfx::Color(0.93, 0.76, 0.62, 0.85);
    // At a side of 100 the fingertip is at 86 when pressed, within homePhone's button, and at 92
    // when lifted. Both pictures use the same square, so they line up when laid over each other.
    const double lift = pressed ? 0 : side * 0.06;
    c.setFillColor(skin);
    c.fill(gfx::Path::roundedRect({side * 0.445, side * 0.86 + lift, side * 0.11, side * 0.3},
                                  side * 0.055));
    if (pressed) {
        c.setStrokeColor(kAccent);
        c.setLineWidth(side * 0.01);
        c.strokeEllipse({side * 0.43, side * 0.825, side * 0.14, side * 0.14});
    }
    return finish(c);
}

}  // namespace buttonpictures
