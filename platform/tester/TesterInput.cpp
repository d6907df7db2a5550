// The Tester's gestures, typing, alerts, links and device buttons, built on its touches.
#include <algorithm>
#include <cmath>

#include "tester/Tester.h"
#include "ui/AlertContentView.h"
#include "ui/Application.h"
#include "ui/Keyboard.h"
#include "ui/WebView.h"

namespace ui {

// ---- gestures -----------------------------------------------------------------------------------

std::shared_ptr<View> Tester::swipe(Point start, Direction direction, double distance,
                                    double seconds) {
    acted();
    Point d;
    // The y axis grows downward, so up is negative: a swipe up by 100 from (50, 300) gets d = (0,
    // -100) and ends at (50, 200).
    switch (direction) {
        case Direction::Left:
            d = {-distance, 0};
            break;
        case Direction::Right:
            d = {distance, 0};
            break;
        case Direction::Up:
            d = {0, -distance};
            break;
        case Direction::Down:
            d = {0, distance};
            break;
    }
    return drag(start, start + d, seconds, 5);
}

std::shared_ptr<View> Tester::swipe(const View& view, Direction direction, double distance) {
    // The aim point is worked out before acted() is called. A view that yields no point gets no
    // touch, and the result is null.
    const auto aim = aimAt(view);
    acted();
    return aim ? swipe(*aim, direction, distance) : nullptr;
}

std::shared_ptr<View> Tester::drawStroke(const std::vector<Point>& points, double seconds) {
    acted();
    // This check must come before front(), which is undefined on an empty vector.
    if (points.empty()) return nullptr;
    uint64_t id = touchDown(points.front());
    // The time is shared among the gaps between points, not the points: 5 points in 1 s have 4
    // gaps of 0.25 s. A single point has no gap, so the step is 0, the loop is skipped and the
    // stroke becomes a touch down and up in place.
    double step = points.size() > 1 ? seconds / static_cast<double>(points.size() - 1) : 0;
    for (size_t i = 1; i < points.size(); ++i) {
        wait(step);
        touchMove(id, points[i]);
    }
    touchUp(id);
    return touchedView(id);
}

void Tester::multiDrag(const std::vector<Point>& from, const std::vector<Point>& to, double seconds,
                       int steps) {
    acted();
    // Fingers are paired by index, and points beyond the end of the shorter list are ignored.
    size_t n = std::min(from.size(), to.size());
    // At least one step keeps the divisions below from dividing by zero and makes sure the fingers
    // reach their targets.
    steps = std::max(1, steps);
    std::vector<uint64_t> ids;
    // Every finger goes down before the first wait, so the touches overlap and can be seen as one
    // gesture.
    for (size_t i = 0; i < n; ++i) ids.push_back(touchDown(from[i]));
    for (int s = 1; s <= steps; ++s) {
        wait(seconds / steps);
        // Each position is worked out from the start point rather than added to the last one, so
        // rounding does not build up. From 0 to 100 in 4 steps a finger visits 25, 50, 75 and 100.
        // The last t is exactly 1. The fingers all move within a step without a wait between them.
        double t = static_cast<double>(s) / steps;
        for (size_t i = 0; i < n; ++i) touchMove(ids[i], from[i] + (to[i] - from[i]) * t);
    }
    for (uint64_t id : ids) touchUp(id);
}

void Tester::pinch(Point center, double fromDistance, double toDistance, double seconds,
                   int steps) {
    acted();
    // The fingers lie on a horizontal line, each half the distance from the center. Around x =
    // 200, going from 100 to 200 apart moves them from 150 and 250 to 100 and 300, which spreads
    // them; a smaller toDistance closes them.
    const double a = fromDistance / 2, b = toDistance / 2;
    multiDrag({{center.x - a, center.y}, {center.x + a, center.y}},
              {{center.x - b, center.y}, {center.x + b, center.y}}, seconds, steps);
}

void Tester::rotate(Point center, double radius, double radians, double seconds, int steps) {
    acted();
    steps = std::max(1, steps);
    // The side is -1 or 1 and puts the two fingers at opposite ends of a diameter. As y grows
    // downward, positive radians turn clockwise on the screen: around (100, 100) with radius 50, a
    // turn of pi / 2 takes the first finger from (50, 100) to (100, 50) and the second from (150,
    // 100) to (100, 150).
    auto at = [&](double angle, double side) {
        return Point{center.x + side * radius * std::cos(angle),
                     center.y + side * radius * std::sin(angle)};
    };
    const uint64_t first = touchDown(at(0, -1));
    const uint64_t second = touchDown(at(0, 1));
    for (int s = 1; s <= steps; ++s) {
        wait(seconds / steps);
        const double angle = radians * s / steps;
        touchMove(first, at(angle, -1));
        touchMove(second, at(angle, 1));
    }
    touchUp(first);
    touchUp(second);
}

std::shared_ptr<View> Tester::tapWithFingers(Point point, int fingers, int taps) {
    acted();
    std::shared_ptr<View> hit;
    // Counts below one are raised to one, for taps and fingers alike. The given point is the
    // leftmost finger and the others lie 20 apart to its right, so three fingers at x = 100 touch
    // 100, 120 and 140. This loop adds no wait between taps, which keeps them close enough to
    // count as a multiple tap.
    for (int t = 0; t < std::max(1, taps); ++t) {
        std::vector<uint64_t> ids;
        for (int f = 0; f < std::max(1, fingers); ++f)
            ids.push_back(touchDown({point.x + 20.0 * f, point.y}));
        for (uint64_t id : ids) touchUp(id);
        // The result is the view under the first finger, from the first tap that reported one;
        // later taps do not replace it.
        if (!hit && !ids.empty()) hit = touchedView(ids.front());
    }
    return hit;
}

std::shared_ptr<View> Tester::doubleTap(const View& view) {
    const auto aim = aimAt(view);
    acted();
    return aim ? tapWithFingers(*aim, 1, 2) : nullptr;
}

// ---- typing -------------------------------------------------------------------------------------

bool Tester::typeText(const std::string& text) {
    acted();
    Window* w = window();
    // Checked ahead of the loop so that even an empty text returns false when no text input has
    // the focus.
    if (!w || !dynamic_cast<TextInput*>(w->firstResponder())) return false;
    for (size_t i = 0; i < text.size();) {
        // The first responder is looked up again for each character, because an insertion can move
        // or drop the focus. The rest of the text then goes to the new input. If there is none,
        // the result is false, though the characters before that point have been typed.
        auto* input = dynamic_cast<TextInput*>(w->firstResponder());
        if (!input) return false;
        size_t n = 1;
        auto c = static_cast<unsigned char>(text[i]);
        // The lead byte of a UTF-8 sequence tells its length, so a character is inserted whole and
        // not byte by byte: "é" starts with 0xC3 and takes 2 bytes, "€" starts with 0xE2 and takes
        // 3. If the text ends in the middle of a sequence, substr stops at the end and the loop
        // finishes.
        if (c >= 0xF0)
            n = 4;
        else if (c >= 0xE0)
            n = 3;
        else if (c >= 0xC0)
            n = 2;
        input->insertText(text.substr(i, n));
        i += n;
    }
    return true;
}

bool Tester::enterText(const View& field, const std::string& text) {
    acted();
    if (!tap(field)) return false;
    Window* w = window();
    // A tap that lands does not prove that editing began, so the focus is checked too. It is
    // enough that some text input has it; it is not compared with the field.
    if (!w || !dynamic_cast<TextInput*>(w->firstResponder())) return false;
    return typeText(text);
}

bool Tester::deleteBackward(int count) {
    acted();
    Window* w = window();
    auto* input = w ? dynamic_cast<TextInput*>(w->firstResponder()) : nullptr;
    if (!input) return false;
    // The input is looked up once, so all deletions go to the same one. A count of zero or less
    // deletes nothing and still returns true.
    for (int i = 0; i < count; ++i) input->deleteBackward();
    return true;
}

void Tester::dismissKeyboard() {
    acted();
    if (Window* w = window()) w->endEditing(true);
}

// ---- alerts -------------------------------------------------------------------------------------

std::shared_ptr<AlertContentView> Tester::frontAlert() const {
    // The first alert in the order of the current look's views wins. The returned pointer shares
    // ownership with the view's own pointer, so the alert stays alive for the caller after the
    // look is released.
    const auto seen = currentLook();
    for (const auto& v : seen->views)
        if (auto* a = dynamic_cast<AlertContentView*>(v.get()))
            return std::shared_ptr<AlertContentView>(v, a);
    return nullptr;
}

std::string Tester::alertTitle() const {
    auto a = frontAlert();
    // An empty string can mean either no alert or an alert without a title; frontAlert tells the
    // two apart.
    return a ? a->titleText() : std::string();
}

std::string Tester::alertMessage() const {
    auto a = frontAlert();
    return a ? a->messageText() : std::string();
}

std::vector<std::string> Tester::alertActionTitles() const {
    auto a = frontAlert();
    return a ? a->buttonTitles() : std::vector<std::string>{};
}

bool Tester::tapAlertAction(const std::string& title) {
    acted();
    auto a = frontAlert();
    if (!a) return false;
    // The title must match exactly, and hidden buttons are passed over. Only the first match is
    // tapped, and success means that the tap reported that very button: if another view took the
    // touch, the result is false.
    for (auto& b : a->buttons())
        if (b->currentTitle() == title && isVisible(*b)) {
            return tap(*b) == b;
        }
    return false;
}

bool Tester::typeIntoAlertField(size_t index, const std::string& text) {
    acted();
    auto a = frontAlert();
    if (!a || index >= a->textFields().size()) return false;
    return enterText(*a->textFields()[index], text);
}

// ---- web ----------------------------------------------------------------------------------------

bool Tester::followLink(const std::string& textOrURL) {
    acted();
    // The web views are asked in turn, and the first that accepts the link ends the search, so the
    // link is followed once at most.
    for (auto& web : findAll<WebView>())
        if (web->clickLink(textOrURL)) return true;
    return false;
}

std::optional<Rect> Tester::linkFrame(const std::string& textOrURL) const {
    // The frame comes in the web view's own coordinates and has to be converted before it means
    // anything outside that view.
    for (auto& web : findAll<WebView>())
        if (const auto frame = web->linkFrame(textOrURL)) return web->convertRect(*frame, nullptr);
    return std::nullopt;
}

std::vector<std::string> Tester::linkTexts() const {
    std::vector<std::string> texts;
    // Links without text are left out, so the list can be shorter than the number of links.
    for (auto& web : findAll<WebView>())
        for (const auto& link : web->links())
            if (!link.text.empty()) texts.push_back(link.text);
    return texts;
}

// ---- device buttons -----------------------------------------------------------------------------

void Tester::returnToApp() {
    acted();
    Application::shared().enterForeground();
}

bool Tester::isAppInFront() const {
    // Any state other than Background counts as being in front.
    return Application::shared().applicationState() != ApplicationState::Background;
}

}  // namespace ui
