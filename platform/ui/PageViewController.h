#pragma once
// Pages of view controllers: one page on screen at a time; setViewControllers changes it (with
// a direction, an animation and a completion); a swipe asks the data source for the page before
// or after and tells the delegate.
#include <functional>
#include <memory>
#include <vector>

#include "ui/GestureRecognizers.h"
#include "ui/ViewController.h"

namespace ui {

class PageViewController;

enum class PageTransitionStyle { PageCurl, Scroll };
enum class PageNavigationOrientation { Horizontal, Vertical };
enum class PageNavigationDirection { Forward, Reverse };

class PageViewControllerDataSource {
  public:
    virtual ~PageViewControllerDataSource() = default;
    virtual std::shared_ptr<ViewController> pageViewController_viewControllerBeforeViewController(
        PageViewController& pageViewController, ViewController& viewController) = 0;
    virtual std::shared_ptr<ViewController> pageViewController_viewControllerAfterViewController(
        PageViewController& pageViewController, ViewController& viewController) = 0;
};

class PageViewControllerDelegate {
  public:
    virtual ~PageViewControllerDelegate() = default;
    virtual void pageViewController_willTransitionToViewControllers(
        PageViewController&, const std::vector<std::shared_ptr<ViewController>>&) {}
    virtual void pageViewController_didFinishAnimating_previousViewControllers_transitionCompleted(
        PageViewController&, bool finished,
        const std::vector<std::shared_ptr<ViewController>>& previous, bool completed) {
        (void)finished, (void)previous, (void)completed;
    }
};

class PageViewController : public ViewController {
  public:
    explicit PageViewController(
        PageTransitionStyle style = PageTransitionStyle::Scroll,
        PageNavigationOrientation orientation = PageNavigationOrientation::Horizontal,
        double interPageSpacing = 0);

    PageTransitionStyle transitionStyle() const { return style_; }
    PageNavigationOrientation navigationOrientation() const { return orientation_; }
    double interPageSpacing() const { return spacing_; }

    const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return pages_; }
    // Shows the first of `controllers` (the others are kept as given). A change asked while a
    // page turn is under way runs when it has ended.
    void setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers,
                            PageNavigationDirection direction, bool animated,
                            std::function<void(bool finished)> completion = {});

    void setDataSource(std::weak_ptr<PageViewControllerDataSource> d) {
        dataSource_ = std::move(d);
    }
    std::shared_ptr<PageViewControllerDataSource> dataSource() const { return dataSource_.lock(); }
    void setDelegate(std::weak_ptr<PageViewControllerDelegate> d) { delegate_ = std::move(d); }
    std::shared_ptr<PageViewControllerDelegate> delegate() const { return delegate_.lock(); }
    // The swipe that turns pages (only with a data source).
    const std::shared_ptr<PanGestureRecognizer>& panGestureRecognizer() const { return pan_; }

    // Turns to the page after (forward) or before (reverse) the current one as a swipe would;
    // false when the data source has none.
    bool turnPage(PageNavigationDirection direction, bool animated = true);

    void loadView() override;
    // Internal: keeps the page filling the view.
    void layoutPage();

  private:
    void show(std::shared_ptr<ViewController> to, PageNavigationDirection direction, bool animated,
              std::function<void(bool)> done);
    void handlePan(PanGestureRecognizer& pan);

    PageTransitionStyle style_;
    PageNavigationOrientation orientation_;
    double spacing_;
    std::vector<std::shared_ptr<ViewController>> pages_;
    std::shared_ptr<ViewController> shown_;
    std::weak_ptr<PageViewControllerDataSource> dataSource_;
    std::weak_ptr<PageViewControllerDelegate> delegate_;
    std::shared_ptr<PanGestureRecognizer> pan_;
    bool turning_ = false;
    std::vector<std::function<void()>> pending_;
};

}  // namespace ui
