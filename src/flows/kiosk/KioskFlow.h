#pragma once
// What the recycle-kiosk screens share: their storyboard, the way out of the flow (the kiosk's
// presentation dismissed, then the exam mode from before the flow restored), the blank at the top
// of notched models, the bottom tab bar of the kiosk home and the SIM step, and their body text.
#include <functional>
#include <memory>
#include <string>

#include "gfx/Color.h"
#include "gfx/Geometry.h"

namespace ui {
class Button;
class Label;
class View;
class ViewController;
}  // namespace ui

class KioskFlow {
  public:
    KioskFlow() = delete;

    static constexpr double kTabBarHeight = 92;
    // Lines under the kiosk screens' bars and the titles of disabled tabs.
    static constexpr gfx::Color kLineGrey = gfx::Color::rgb255(194, 194, 194);
    static constexpr const char* kTabTitleFormat = "LOCALIZE_ATM_RECYCLE_TAB_TITLE_0%d";
    static constexpr const char* kTabImageFormat = "tab_btn_atm_normal_0%d";

    // Registers the kiosk screens under the storyboard the browser's kiosk commands use. Once, at
    // launch, on the main thread.
    static void registerInStoryboard();

    // Dismisses the presentation that holds `screen` (animated) and, once it is gone, sets the
    // exam mode back to the one saved when the flow began.
    static void leave(ui::ViewController& screen);
    // Sets the exam mode back to the one saved when the flow began.
    static void restoreExamMode();

    // Points of the blank at the top centre of the screen on a model with a notch or a Dynamic
    // Island, truncated; 0 on other models. The kiosk's pages are asked for with it (`margin`).
    static int topCenterBlank();
    // Where the bar of the app's own kiosk steps begins: below the blank, or on a model without
    // one below the status bar, whose clock would stand over the step's title.
    static int stepBarTop();

    // The bottom tab bar (grey 246, three equal slots) across the bottom of a screen of `screen`.
    static std::shared_ptr<ui::View> makeTabBar(const gfx::Rect& screen);
    // A tab button for `slot` of `tabBar`, titled and pictured by the given indexes; `pressed`
    // gets the button (its tag is the slot).
    static std::shared_ptr<ui::Button> addTabButton(ui::View& tabBar, int slot, int titleIndex,
                                                    int imageIndex,
                                                    std::function<void(ui::Button&)> pressed);
    // A label of left-aligned lines of the localised text of `key`, in the scaled system font of
    // `fontSize`, lines `lineSpacing` points apart, as many lines as it takes.
    static std::shared_ptr<ui::Label> makeBodyText(const gfx::Rect& frame, const std::string& key,
                                                   double fontSize, double lineSpacing);
    // Enables or disables a tab button; its title is black when enabled, grey 194 when not.
    static void setTabButtonEnabled(ui::Button& button, bool enabled);
};
