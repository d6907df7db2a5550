#pragma once
// What the check tab's home screen and its recycle-kiosk edition share: the page view holding the
// one-tap page and the single-test list (turned only by the screen, never by a swipe), page changes
// that lock the controls while they run, the lock of a one-tap run, the exam-mode switch, the
// deferred screen edges and the administrator console's commands. Each edition builds its own bars
// and appearance around it.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "console/ConsoleCommandDelegate.h"
#include "core/CheckTypes.h"
#include "flows/CheckOneTapViewController.h"
#include "gfx/Geometry.h"
#include "shell/MCPageIndicator.h"
#include "ui/PageViewController.h"
#include "ui/ViewController.h"

class CheckListViewController;
class TestViewController;

namespace ui {
class Button;
class GradientLayer;
}  // namespace ui

class CheckHomeViewController : public ui::ViewController,
                                public ui::PageViewControllerDelegate,
                                public CheckOneTapViewControllerDelegate,
                                public MCPageIndicatorDelegate,
                                public ConsoleViewControllerAddtionalCommandDelegate {
  public:
    // Flags that hold for the whole process, not per screen.
    struct ProcessFlags {
        // The professional-member offer has been made once.
        std::atomic<bool> memberOfferShown{false};
        // A layout pass has given the one-tap page its height.
        std::atomic<bool> oneTapHeightSet{false};
    };
    static std::shared_ptr<ProcessFlags> makeProcessFlags();
    static ProcessFlags& processFlags();

    // The bottom bar's height, which both pages leave free at the bottom of their scroll areas.
    static constexpr double kBottomBarHeight = 60;
    // How long after a run the controls come back.
    static constexpr double kRunUnlockDelay = 1.0;

    CheckHomeViewController();
    ~CheckHomeViewController() override;

    // ---- pages ----
    // Switches to the other page (editions decide when a request is honoured).
    virtual void changeCheckPage();
    void showOneTapCheckViewAndSetObjectsEnabled(bool lock);
    void showSingleCheckViewAndSetObjectsEnabled(bool lock);
    // Shows the first of `pages`; direction 0 forward, 1 reverse. With `lock` the controls are off
    // until the transition has finished.
    void showViewControllers_direction_setEnabled(
        const std::vector<std::shared_ptr<ui::ViewController>>& pages, int64_t direction,
        bool lock);
    virtual void updateObjects();

    // ---- locks ----
    virtual void setEnabledForObjectsExceptExamItem(bool enabled);
    void setObjectsEnabled(bool enabled);
    void setPageViewEnabled(bool enabled);

    // ---- exam mode ----
    void changeExamMode(ExamMode mode);
    virtual void setupObjectsWithExamMode(ExamMode mode) { (void)mode; }

    // ---- the one-tap page's contract ----
    void startOneTap() override;
    void endOneTap() override;
    void needToUpdateScreenEdgesDeferringSystemGestures(uint64_t edges) override;
    void testFinished(int32_t position) override;
    uint64_t preferredScreenEdgesDeferringSystemGestures() const override { return screenEdges_; }

    // ---- page view, page indicator, console ----
    void pageViewController_didFinishAnimating_previousViewControllers_transitionCompleted(
        ui::PageViewController& pageViewController, bool finished,
        const std::vector<std::shared_ptr<ui::ViewController>>& previous, bool completed) override;
    void mcPageIndicator_didChangePage_fromPage(MCPageIndicator& indicator, uint64_t page,
                                                uint64_t fromPage) override;
    std::vector<std::string> consoleCommands() override;
    bool runConsoleCommand(const std::string& title) override;

    // ---- state for editions and tests ----
    int32_t currentPage() const { return currentPage_; }
    gfx::Size viewSize() const { return viewSize_; }
    const std::shared_ptr<ui::PageViewController>& pageVC() const { return pageVC_; }
    const std::shared_ptr<CheckOneTapViewController>& checkOneTapViewController() const {
        return checkOneTapViewController_;
    }
    const std::shared_ptr<CheckListViewController>& checkListViewController() const {
        return checkListViewController_;
    }
    const std::vector<std::shared_ptr<ui::ViewController>>& viewControllers() const {
        return viewControllers_;
    }
    const std::shared_ptr<ui::View>& toolView() const { return toolView_; }
    const std::shared_ptr<MCPageIndicator>& pageIndicator() const { return pageIndicator_; }
    const std::shared_ptr<ui::Button>& resetBtn() const { return resetBtn_; }
    const std::shared_ptr<ui::Button>& jumpButton() const { return jumpButton_; }
    const std::shared_ptr<ui::GradientLayer>& gradientBGLayer() const { return gradientBGLayer_; }

  protected:
    // The gradient under everything, four white stops until the exam mode recolours it.
    void setupBackgroundGradient();
    // The tool bar across the top of the content area, with the exam switch and the inert reset.
    void setupToolView(double width, double height);
    // The page view in `frame` and both pages in it; the one-tap page is shown first.
    void setupPages(const gfx::Rect& frame, float oneTapHeight);
    // Whether `page` is the one-tap page.
    bool isOneTapPage(const ui::ViewController* page) const;
    // Called in the queued step that starts a page change, before the transition; the kiosk
    // edition asks its question here.
    virtual void willShowPage(const std::shared_ptr<ui::ViewController>& page) { (void)page; }
    // The title and image of the page switch for the page about to be shown.
    virtual void updatePageButtonForPage(bool oneTap) { (void)oneTap; }
    // The test screen open over the single-test list, if any.
    std::shared_ptr<TestViewController> screenOverList() const;
    bool runExamSettings();

    std::shared_ptr<ui::PageViewController> pageVC_;
    gfx::Size viewSize_;
    gfx::Rect screenBounds_;
    std::shared_ptr<ui::View> toolView_;
    std::shared_ptr<MCPageIndicator> pageIndicator_;
    std::shared_ptr<ui::Button> resetBtn_;
    // The page switch; the kiosk edition has none.
    std::shared_ptr<ui::Button> jumpButton_;
    // The bar under the pages that a run hides.
    std::shared_ptr<ui::View> bottomBar_;
    std::shared_ptr<ui::GradientLayer> gradientBGLayer_;
    std::shared_ptr<CheckOneTapViewController> checkOneTapViewController_;
    std::shared_ptr<CheckListViewController> checkListViewController_;
    std::vector<std::shared_ptr<ui::ViewController>> viewControllers_;
    int32_t currentPage_ = 0;
    uint64_t screenEdges_ = 0;
};
