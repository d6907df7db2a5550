#pragma once
// The shape of a screen that waits for one event under a countdown: a button pressed, a plug
// inserted, the phone turned. It sets itself up when it first appears (base view over its own
// frame, its texts, the action-test layout with the countdown, its picture), then begins watching;
// the event ends it with `testPassed`, the countdown's end fails it through the base.
//
// A new screen defines `initString` (its texts through `setupString`), may draw in `drawPicture`
// and starts watching in `beginTest`; `stopTest` (the base's first) ends what it watches.
#include <memory>
#include <string>

#include "framework/TestViewController.h"
#include "gfx/Geometry.h"

namespace ui {
class Label;
}

class ActionTestViewController : public TestViewController {
  public:
    // The base's, then the set-up on the first appearance (or on each, when the screen asks so).
    void viewWillAppear(bool animated) override;
    // Stops what the screen watches (`stopTest`), then the base's close.
    void closePressed() override;

    // Base view over the view's frame, `initString`, the layout, `drawPicture`, `beginTest`.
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
    // Screens whose preparation is asked anew at every appearance answer true.
    virtual bool setsUpAtEveryAppearance() const { return false; }

  private:
    bool setUp_ = false;
    std::shared_ptr<ui::Label> instructionLabel_;
};
