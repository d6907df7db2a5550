#pragma once
// The shape of a screen that waits for one event under a countdown: a button pressed, a plug
// inserted, the phone turned. It sets itself up each time it is about to appear while its test
// runs (base view over its own frame, its texts, the action-test layout with the countdown, its
// picture), then begins watching; the event ends it with `testPassed`, the countdown's end fails
// it through the base. A screen with something to do only once guards it itself.
//
// A new screen defines `initString` (its texts through `setupString`), may draw in `drawPicture`
// and starts watching in `beginTest`; `stopTest` (the base's first) ends what it watches.
#include <memory>
#include <string>
#include <vector>

#include "framework/TestViewController.h"
#include "gfx/Geometry.h"

namespace ui {
class Label;
class Layer;
class View;
}  // namespace ui

class ActionTestViewController : public TestViewController {
  public:
    // The base's, then the set-up.
    void viewWillAppear(bool animated) override;
    // Stops what the screen watches (`stopTest`), then the base's close.
    void closePressed() override;

    // Base view over the view's frame, `initString`, the layout, `drawPicture`, `beginTest`; the
    // views and layers those two added last time are taken away first.
    virtual void setupView();
    bool isSetUp() const { return setUp_; }

    // A square `ratio` of the view's width wide, centred across, its top two thirds of the way
    // down the space above it: where the screens' pictograms sit.
    gfx::Rect pictogramFrame(double ratio = 0.9) const;
    // The instruction text, wrapped and centred 10 points below the pictogram; the label is made
    // on the first call.
    void setInstructionText(const std::string& text);
    const std::shared_ptr<ui::Label>& instructionLabel() const { return instructionLabel_; }

  protected:
    // Hands the screen's texts to `setupString`.
    virtual void initString() {}
    // The layout; the action-test layout (title, countdown, the countdown started) by default.
    virtual void setupLayout() { setupActionTest(); }
    virtual void drawPicture() {}
    // Starts watching for the event.
    virtual void beginTest() {}

  private:
    bool setUp_ = false;
    std::shared_ptr<ui::Label> instructionLabel_;
    std::vector<std::shared_ptr<ui::View>> pictureViews_;
    std::vector<std::shared_ptr<ui::Layer>> pictureLayers_;
};
