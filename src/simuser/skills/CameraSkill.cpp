#include "simuser/skills/CameraSkill.h"

#include <algorithm>
#include <cmath>

#include "simuser/SimulatedUser.h"
#include "tester/Tester.h"
#include "ui/Label.h"

namespace simuser {

namespace {

constexpr int kGrid = 12;

// The picture above the question's panel, as a person takes it in: the brightness of each cell of
// a coarse grid (0 ... 255). Empty when the question is not on screen.
std::vector<double> lookAtPreview(const SimulatedUser& person) {
    auto& tester = person.tester();
    auto question = tester.findByText(person.words().text("LOCALIZE_CAMERATEST_ITEM01"), false);
    if (!question || !question->superview() || !tester.window()) return {};
    const ui::View* panel = question->superview();
    const gfx::Rect inWindow = panel->convertRect(panel->bounds(), tester.window());
    // The person takes in a coarse grid, not single pixels: a picture of a pixel a point shows
    // them the same.
    const gfx::Image shot = tester.screenshot(1);
    const double scale = shot.scale() > 0 ? shot.scale() : 1;
    const double top = inWindow.minY() * 0.25, bottom = inWindow.minY() - 4;
    const double left = inWindow.minX(), width = inWindow.width();
    if (bottom <= top || width <= 0) return {};
    std::vector<double> cells;
    for (int row = 0; row < kGrid; ++row)
        for (int column = 0; column < kGrid; ++column) {
            double sum = 0;
            int count = 0;
            for (int dy = 0; dy < 3; ++dy)
                for (int dx = 0; dx < 3; ++dx) {
                    const double x = left + width * (column + (dx + 0.5) / 3) / kGrid;
                    const double y = top + (bottom - top) * (row + (dy + 0.5) / 3) / kGrid;
                    const gfx::Color c =
                        shot.pixel(static_cast<int>(x * scale), static_cast<int>(y * scale));
                    sum += 255 * (0.299 * c.r + 0.587 * c.g + 0.114 * c.b);
                    ++count;
                }
            cells.push_back(sum / count);
        }
    return cells;
}

// The question's panel names the camera being tested.
bool namesFrontCamera(const SimulatedUser& person) {
    const std::string front = person.words().text("LOCALIZE_CHECKLIST_CAMERA_FRONT_TITLE");
    auto question =
        person.tester().findByText(person.words().text("LOCALIZE_CAMERATEST_ITEM01"), false);
    if (!question || !question->superview() || front.empty()) return false;
    for (const auto& view : question->superview()->subviews())
        if (auto label = std::dynamic_pointer_cast<ui::Label>(view);
            label && label->text() == front)
            return true;
    return false;
}

// A cell that moves by more than this (0 ... 255) is a change a person notices.
constexpr double kChanged = 8;
// How many looks a person gives a picture to settle before waving anyway.
constexpr int kSettleLooks = 12;

double largestChange(const std::vector<double>& before, const std::vector<double>& after) {
    double change = 0;
    for (size_t i = 0; i < std::min(before.size(), after.size()); ++i)
        change = std::max(change, std::abs(after[i] - before[i]));
    return change;
}

void faceCamera(SimulatedUser& person, bool front, bool facing) {
    if (front)
        person.tester().faceFrontCamera(facing);
    else
        person.tester().pointBackCameraAtFace(facing);
}

}  // namespace

void CameraSkill::answer(SimulatedUser& person) {
    const auto yes = person.tester().findByText(person.words().text("LOCALIZE_COMMON_YES"));
    const auto no = person.tester().findByText(person.words().text("LOCALIZE_COMMON_NO"));
    std::vector<double> now = yes && no ? lookAtPreview(person) : std::vector<double>{};
    if (now.empty()) {
        if (step_ == Step::Waved) faceCamera(person, front_, false);
        step_ = Step::Away;
        return;
    }
    switch (step_) {
        case Step::Away:
            // The first look only finds the screen; the picture may still be coming.
            before_ = std::move(now);
            settleLooks_ = 0;
            step_ = Step::Seen;
            return;
        case Step::Seen: {
            // The screen may still be fading in, or the camera starting: the face is waved only
            // before a picture that has settled, else the change seen would be the screen's.
            const bool settling = largestChange(before_, now) > kChanged;
            before_ = std::move(now);
            if (settling && ++settleLooks_ < kSettleLooks) return;
            // The camera named beside the question decides where the face goes.
            front_ = namesFrontCamera(person);
            faceCamera(person, front_, true);
            step_ = Step::Waved;
            return;
        }
        case Step::Waved:
            break;
    }
    faceCamera(person, front_, false);
    double mean = 0;
    for (double cell : now) mean += cell / static_cast<double>(now.size());
    const bool fine = mean > 12 && largestChange(before_, now) > kChanged;
    step_ = Step::Away;
    // Pictured as they saw it, and said once the answer was felt.
    const std::string seen = person.glance();
    if (person.press(fine ? *yes : *no))
        person.note(fine ? person.say("LOCALIZE_REPORT_USER_CAMERA_FINE",
                                      "saw the camera's picture and answered Yes")
                         : person.say("LOCALIZE_REPORT_USER_CAMERA_BROKEN",
                                      "saw a black or frozen picture and answered No"),
                    seen);
}

void FaceDetectionSkill::answer(SimulatedUser& person) {
    // The instruction, not the test's name: the run's list names every test all along.
    const bool front = person.showing("LOCALIZE_FRONTFACETEST_HINT");
    const bool back = person.showing("LOCALIZE_BACKFACETEST_HINT");
    if (front != front_) {
        person.tester().faceFrontCamera(front);
        if (front)
            person.note(person.say("LOCALIZE_REPORT_USER_FACED_FRONT",
                                   "looked into the front camera, as asked"));
        front_ = front;
    }
    if (back != back_) {
        person.tester().pointBackCameraAtFace(back);
        if (back)
            person.note(person.say("LOCALIZE_REPORT_USER_FACED_BACK",
                                   "pointed the rear camera at a face, as asked"));
        back_ = back;
    }
}

}  // namespace simuser
